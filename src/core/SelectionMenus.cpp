/*
 * Builds and refreshes the menu models for the current selection. MakeItemMenu lays out the
 * bid-group popup and the command rows. UpdateItemMenu fills the selection summary through
 * SelectionSummary::Collect, enables each row through Enabled, and rebuilds the popup's group
 * entries only when GroupsShown finds them out of step. BuildFavouritesMenu keeps the leading
 * fixed entries and appends the favourites under the lists lock. CollectSelectedItems copies the
 * chosen auctions into an array. Positions carry meaning: entry 0 of the item menu is the popup,
 * and the first three popup entries are fixed.
 */
#include "core/SelectionMenus.h"

#include <strings.h>

#include <algorithm>

#include "core/AuctionItem.h"
#include "core/GroupItem.h"
#include "core/ImportRecords.h"
#include "core/ItemRecords.h"
#include "core/PersistentLists.h"
#include "core/Syncronize.h"

namespace {

// Entries MakeItemMenu puts first in the group popup (no group, new group, separator); group
// entries always start after them.
constexpr int kFixedGroupItems = 3;
// Leading entries of a favourites menu that BuildFavouritesMenu never removes.
constexpr int kFixedFavouriteItems = 3;

struct CommandRow {
    int command;
    const char* text;
};

// Command rows in menu order after the popup. MakeItemMenu appends them, and UpdateItemMenu
// enables each by its command. A row added here stays enabled unless Enabled has a case for it.
const CommandRow kItemCommands[] = {
    {CMD_CANCEL_PENDING_BIDS, "&Cancel pending bid(s)"},
    {CMD_BID_ON_AUCTIONS, "&Bid on auction(s)\tEnter"},
    {CMD_BID_MINIMUM, "Bid &minimum\tCtrl+M"},
    {CMD_GRID_BID, ""},
    {CMD_LEAVE_FEEDBACK, "Leave &feedback(s)"},
    {CMD_REFRESH_ITEMS, "&Refresh item(s)\tF5"},
    {CMD_COPY_ITEM_NUMBERS, "Copy item number(s)\tCtrl+C"},
};

// Maps a command to the summary's flags and counts. For example, leave feedback needs a won or
// high-bidder auction: wonCount 0 + highBidderCount 1 > 0 enables it. Commands without a case are
// enabled.
bool Enabled(int command, const CAuctionArray& s) {
    switch (command) {
        case CMD_CANCEL_PENDING_BIDS:
            return s.bidFlag != 0;
        case CMD_BID_ON_AUCTIONS:
        case CMD_BID_MINIMUM:
        case CMD_GRID_BID:
            return s.anyOpenFlag != 0;
        case CMD_LEAVE_FEEDBACK:
            return s.wonCount + s.highBidderCount > 0;
        case CMD_REFRESH_ITEMS:
            return s.recentFlag != 0;
        default:
            return true;
    }
}

// True when the popup's group items (from position 3 on) name the groups in order.
bool GroupsShown(const MenuModel& popup, const CGroupManager& groups) {
    // The size is checked first: with 2 groups the popup must have exactly 5 entries, so an added
    // or removed group forces a rebuild before any entry is compared.
    if (popup.entries.size() != static_cast<size_t>(groups.GetSize() + kFixedGroupItems))
        return false;
    for (int i = 0; i < groups.GetSize(); ++i) {
        const CGroupItem* g = groups.GetGroupAt(i);
        const MenuEntry& e = popup.entries[static_cast<size_t>(i + kFixedGroupItems)];
        // A null group, another id or another name means the shown list is stale.
        if (!g || e.command != kBidGroupCommandBase + g->id || e.text != g->name)
            return false;
    }
    return true;
}

}  // namespace

// Searches one level only. Separators and popup entries are skipped even when their command
// matches, so FindCommand(0) cannot return a popup, whose command is left at 0.
MenuEntry* MenuModel::FindCommand(int command) {
    for (MenuEntry& e : entries)
        if (!e.separator && !e.popup && e.command == command)
            return &e;
    return nullptr;
}

const MenuEntry* MenuModel::FindCommand(int command) const {
    // Reuses the non-const search; nothing is modified through the cast.
    return const_cast<MenuModel*>(this)->FindCommand(command);
}

// The returned reference is valid only until the next append to this menu, because the vector may
// reallocate.
MenuEntry& MenuModel::Append(const std::string& text, int command) {
    MenuEntry e;
    e.text = text;
    e.command = command;
    entries.push_back(std::move(e));
    return entries.back();
}

MenuEntry& MenuModel::AppendPopup(const std::string& text, std::shared_ptr<MenuModel> popup) {
    MenuEntry e;
    e.text = text;
    e.popup = std::move(popup);
    entries.push_back(std::move(e));
    return entries.back();
}

MenuModel MakeItemMenu() {
    MenuModel menu;
    auto groups = std::make_shared<MenuModel>();
    // "No bid group" takes the base itself, the same base + id form that the group entries
    // appended by UpdateItemMenu use.
    groups->Append("No bid group", kBidGroupCommandBase);
    groups->Append("New bid group", 0);
    // The separator is the third fixed entry; the fields are text, command, enabled, separator,
    // popup.
    groups->entries.push_back(MenuEntry{"", 0, true, true, nullptr});
    menu.AppendPopup("Add to bid group", groups);
    for (const CommandRow& row : kItemCommands) menu.Append(row.text, row.command);
    return menu;
}

// Counts every non-null auction. Open states are split into high bidder, outbid and bid placed;
// closed states into won and lost. The deleted and removed marks are counted whatever else is set.
// The flags are then derived, e.g. openCount 2 gives anyOpenFlag 1 and severalOpenFlag 1.
void SelectionSummary::Collect(CAuctionArray& s) {
    // Every count and flag is reset first, so values from an earlier call on the same array do not
    // add up. The spare counts are cleared but not filled here.
    s.recentFlag = s.anyOpenFlag = s.bidFlag = s.severalOpenFlag = 0;
    s.openCount = s.highBidderCount = s.outbidCount = s.spareCount1 = s.spareCount2 = 0;
    s.bidPlacedCount = s.closedCount = s.wonCount = s.lostCount = s.spareCount3 = s.deletedMarkCount = 0;
    for (int i = 0; i < s.GetSize(); ++i) {
        const auto* a = static_cast<const CAuctionItem*>(s.GetAt(i));
        if (!a)
            continue;
        const int state = a->state;
        // recentFlag is set by any auction whose end IsEndRecent reports, open or closed.
        if (a->IsEndRecent())
            s.recentFlag = 1;
        if (state & STATE_BIT_OPEN) {
            ++s.openCount;
            if (state == STATE_HIGH_BIDDER)
                ++s.highBidderCount;
            if (state == STATE_OUTBID)
                ++s.outbidCount;
            if (state == STATE_OPEN_BID_PLACED || state == STATE_PENDING_BID)
                ++s.bidPlacedCount;
        }
        if (state & STATE_BIT_CLOSED) {
            ++s.closedCount;
            if (state == STATE_WON)
                ++s.wonCount;
            if (state == STATE_LOST)
                ++s.lostCount;
        }
        // One count for either mark bit, so an auction carrying both is counted once.
        if (state & (STATE_BIT_DELETED | STATE_BIT_REMOVED))
            ++s.deletedMarkCount;
    }
    s.anyOpenFlag = s.openCount > 0;
    s.severalOpenFlag = s.openCount > 1;
    // For example, a single outbid auction gives 1 + 0 + 0 > 0, which enables cancelling pending
    // bids.
    s.bidFlag = s.outbidCount + s.highBidderCount + s.bidPlacedCount > 0;
}

void UpdateItemMenu(MenuModel& menu, CAuctionArray& summary, const CGroupManager& groups) {
    SelectionSummary::Collect(summary);
    // Guarded by size, so a menu with fewer entries is not indexed past its end.
    if (menu.entries.size() > 1)
        menu.entries[1].enabled = true;
    // Commands this menu lacks are skipped.
    for (const CommandRow& row : kItemCommands)
        if (MenuEntry* e = menu.FindCommand(row.command))
            e->enabled = Enabled(row.command, summary);

    // Without a popup at position 0, only the enabling above is done.
    if (menu.entries.empty() || !menu.entries[0].popup)
        return;
    MenuModel& popup = *menu.entries[0].popup;
    // Rebuilt whenever the groups differ, not only when their number does: a
    // renamed group, or one removed and another added, must not keep a stale
    // name or the id of a group that is gone.
    if (GroupsShown(popup, groups))
        return;
    // The old group entries are dropped while the three fixed ones stay, and the current groups
    // are appended in manager order. A null group is left out, so the sizes differ on the next
    // call and the popup is rebuilt again.
    if (popup.entries.size() > kFixedGroupItems)
        popup.entries.resize(kFixedGroupItems);
    for (int i = 0; i < groups.GetSize(); ++i)
        if (const CGroupItem* g = groups.GetGroupAt(i))
            popup.Append(g->name, kBidGroupCommandBase + g->id);
}

void BuildFavouritesMenu(MenuModel& menu, std::vector<std::unique_ptr<CFavourite>>& favourites, int type) {
    // The menu is trimmed before the lock is taken. When the lock is not obtained, the menu keeps
    // only its fixed entries.
    if (menu.entries.size() > kFixedFavouriteItems)
        menu.entries.resize(kFixedFavouriteItems);
    // A scheduled import may add favourites meanwhile: sorted and read in one hold of the lists lock.
    ScopedGlobalLock lock(LOCK_LISTS);
    if (!lock)
        return;
    // Sorts the caller's vector in place, so its order changes for every other user of the list.
    SortFavourites(favourites);
    for (const auto& f : favourites) {
        // Only top-level favourites of the requested type are taken; children are reached through
        // their folder.
        if (!f || f->type != type || f->parent != 0)
            continue;
        if (f->folder == 0) {
            menu.Append(f->name, kFavouriteCommandBase + f->ID());
            continue;
        }
        // A folder becomes a popup of its direct children, matched by parent ID whatever their
        // type or folder flag, each as a plain item. A folder without children gives an empty
        // popup, and the child != f check keeps a self-parented folder out of its own popup.
        auto popup = std::make_shared<MenuModel>();
        for (const auto& child : favourites)
            if (child && child != f && child->parent == f->ID())
                popup->Append(child->name, kFavouriteCommandBase + child->ID());
        menu.AppendPopup(f->name, popup);
    }
}

int CollectSelectedItems(const std::vector<CAuctionItem*>& rows, CQVArray& out, bool oneItemPerSeller) {
    out.RemoveAll();
    for (CAuctionItem* a : rows) {
        if (!a)
            continue;
        if (oneItemPerSeller) {
            bool seen = false;
            // Each candidate is compared with every auction kept so far, so n rows cost up to
            // n*(n-1)/2 comparisons. The first auction of a seller in row order is the one kept.
            for (int i = 0; i < out.GetSize() && !seen; ++i)
                seen = static_cast<CAuctionItem*>(out.GetAt(i))->seller.str() == a->seller.str();
            if (seen)
                continue;
        }
        out.Add(a);
    }
    return out.GetSize();
}
