/*
 * Keeps one shared entry per grid column plus four column sets, each an ordered list of every
 * column with its own shown, width and bold values. Construction and LoadSettings rebuild the sets
 * from the built-in specs. LoadSettings then lays each set's stored per-position keys over them
 * and selects the stored view mode, and SaveSettings writes the same keys back. StoreHeaderLayout
 * takes order and widths from the live header, and SetViewMode copies the current set's bold flags
 * into the shared entries that GetColumn returns.
 */
#include "mainwindow/ColumnSet.h"

#include <algorithm>
#include <cstdio>

#include "core/SettingsStore.h"

namespace {

// The shown columns of the compact and seller sets, in order.
const std::vector<int> kCompactColumns = {COL_PICTURE,    COL_ITEM_NUMBER,    COL_FLAG,     COL_DESCRIPTION,
                                          COL_MY_BID,     COL_HIGH_BID,       COL_SHIPPING, COL_BIDS,
                                          COL_AVAILABLE,  COL_TIME_REMAINING, COL_SELLER,   COL_PAYPAL,
                                          COL_HIGH_BIDDER};
const std::vector<int> kSellerColumns = {COL_PICTURE,   COL_ITEM_NUMBER, COL_FLAG,           COL_DESCRIPTION,
                                         COL_HIGH_BID,  COL_BIDS,        COL_TIME_REMAINING, COL_HIGH_BIDDER,
                                         COL_ITEM_COST, COL_EBAY_FEES,   COL_PROFIT,         COL_WATCHERS};

// A null spec gives every column shown in table order, except Picture, which is hidden. With a
// spec, its ids come first and shown, then every other column hidden in table order; the seller
// spec gives its 12 columns followed by the other 18.
ColumnSet BuildSet(const std::vector<int>* spec) {
    ColumnSet set;
    std::vector<bool> taken(kGridColumnCount, false);
    if (spec) {
        for (int id : *spec) {
            set.push_back(std::make_unique<CHeaderItem>(FindGridColumn(id)));
            taken[id] = true;
        }
    }
    for (const GridColumn& column : GridColumnTable()) {
        if (taken[column.id])
            continue;
        auto entry = std::make_unique<CHeaderItem>(&column);
        entry->shown = !spec;
        if (column.id == COL_PICTURE && !spec) {
            entry->shown = false;
            set.insert(set.begin(), std::move(entry));
        } else {
            set.push_back(std::move(entry));
        }
    }
    return set;
}

}  // namespace

CGridHeaderManager::CGridHeaderManager() {
    BuildSets();
}

std::string CGridHeaderManager::Key(int set, const char* key, int position) {
    char buffer[64];
    if (set == 0)
        std::snprintf(buffer, sizeof buffer, "%s#%d", key, position);
    else
        std::snprintf(buffer, sizeof buffer, "%02d%s#%d", set, key, position);
    return buffer;
}

void CGridHeaderManager::BuildSets() {
    columns_.clear();
    for (const GridColumn& column : GridColumnTable())
        columns_.push_back(std::make_unique<CHeaderItem>(&column));
    // Default and extended start out identical; only stored settings tell them apart.
    sets_[0] = BuildSet(nullptr);
    sets_[1] = BuildSet(&kCompactColumns);
    sets_[2] = BuildSet(&kSellerColumns);
    sets_[3] = BuildSet(nullptr);
}

// Position i's stored id defaults to column i, so with no stored keys the set takes table order
// while each entry keeps its built shown, width and bold as defaults. Entries already moved into
// placed are null in set, so a repeated id finds nothing and is skipped; from remembers where each
// placed entry came from.
void CGridHeaderManager::ApplyStoredLayout(int s) {
    ColumnSet& set = sets_[s];
    ColumnSet placed;
    std::vector<size_t> from;
    for (int i = 0; i < static_cast<int>(set.size()); ++i) {
        const int id = ReadSettingInt(kSection, Key(s, "GrdColumn", i), GridColumnTable()[i].id);
        auto it = std::find_if(set.begin(), set.end(), [id](const auto& e) { return e && e->Id() == id; });
        if (it == set.end())
            continue;
        CHeaderItem& entry = **it;
        entry.shown = ReadSettingInt(kSection, Key(s, "GrdColUse", i), entry.shown ? 1 : 0) != 0;
        entry.width = ReadSettingInt(kSection, Key(s, "GrdColSize", i), entry.width);
        entry.bold = ReadSettingInt(kSection, Key(s, "GrdColBold", i), entry.bold ? 1 : 0) != 0;
        from.push_back(static_cast<size_t>(it - set.begin()));
        placed.push_back(std::move(*it));
    }
    if (placed.size() == set.size()) {
        set = std::move(placed);
        return;
    }
    // A layout that names a column twice or an unknown column keeps the built
    // order, with the values read for the positions that were placed.
    for (size_t k = 0; k < placed.size(); ++k) set[from[k]] = std::move(placed[k]);
}

int CGridHeaderManager::LoadSettings() {
    current_ = Clamp(ReadSettingInt(kSection, "ViewMode", 0));
    // Rebuilding first means each load lays stored values over fresh defaults, not over what an
    // earlier load left.
    BuildSets();
    for (int s = 0; s < kColumnSetCount; ++s) ApplyStoredLayout(s);
    SetViewMode(current_);
    return 1;
}

int CGridHeaderManager::SaveSettings() {
    SettingsWriteBatch batch;
    WriteSettingInt(kSection, "ViewMode", current_);
    for (int s = 0; s < kColumnSetCount; ++s) {
        for (int i = 0; i < static_cast<int>(sets_[s].size()); ++i) {
            const CHeaderItem& e = *sets_[s][i];
            WriteSettingInt(kSection, Key(s, "GrdColumn", i), e.Id());
            WriteSettingInt(kSection, Key(s, "GrdColUse", i), e.shown ? 1 : 0);
            WriteSettingInt(kSection, Key(s, "GrdColSize", i), e.width);
            WriteSettingInt(kSection, Key(s, "GrdColBold", i), e.bold ? 1 : 0);
        }
    }
    return 1;
}

void CGridHeaderManager::SetViewMode(int set) {
    current_ = Clamp(set);
    // Entry ids are 0-29, so they index columns_ directly.
    for (const auto& entry : sets_[current_]) columns_[entry->Id()]->bold = entry->bold;
}

CHeaderItem* CGridHeaderManager::GetColumn(int id) {
    return id >= 0 && id < kGridColumnCount ? columns_[id].get() : nullptr;
}

CHeaderItem* CGridHeaderManager::FindEntry(int id, int set) {
    for (const auto& entry : sets_[Clamp(set)])
        if (entry->Id() == id)
            return entry.get();
    return nullptr;
}

// The entry's display index among the current set's shown columns, or -1 when it is not in that
// set. With Picture hidden and Item # and Flag shown ahead of it, Item Description gets 2.
int CGridHeaderManager::CountShownBefore(const CHeaderItem* entry) const {
    int count = 0;
    for (const auto& e : sets_[current_]) {
        if (e.get() == entry)
            return count;
        if (e->shown)
            ++count;
    }
    return -1;
}

void CGridHeaderManager::StoreHeaderLayout(const std::vector<std::pair<int, int>>& header) {
    ColumnSet& set = sets_[current_];
    for (auto& e : set) e->seen = false;
    std::vector<size_t> placedIndex;
    for (const auto& [id, width] : header) {
        // Each header pair claims the first unclaimed entry of its id, so an id repeated in the
        // header claims a second entry only if the set holds one.
        for (size_t j = 0; j < set.size(); ++j) {
            if (set[j]->Id() != id || set[j]->seen)
                continue;
            set[j]->width = width;
            set[j]->seen = true;
            placedIndex.push_back(j);
            break;
        }
    }
    // Header entries come first, in header order. Each remaining entry goes back at its old index
    // while that index is within the list, else at the end, and only header entries stay shown.
    // Set [A,B,C,D] with header [C,A] gives [C,A], then B at 1 and D at 3: [C,B,A,D], with B and D
    // hidden.
    ColumnSet order;
    for (size_t j : placedIndex) order.push_back(std::move(set[j]));
    for (size_t j = 0; j < set.size(); ++j) {
        if (!set[j])
            continue;
        if (j <= order.size())
            order.insert(order.begin() + static_cast<long>(j), std::move(set[j]));
        else
            order.push_back(std::move(set[j]));
    }
    for (auto& e : order) e->shown = e->seen;
    set = std::move(order);
}
