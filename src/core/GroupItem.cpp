/*
 * Keeps the list of bid groups and answers questions about them. New ids are one above the highest
 * in use, and Check renumbers any repeated id the same way. Threads other than the window's read
 * copies (GroupValues) taken under the list's recursive lock. RecountItems and GetGroupSummary
 * walk the auction store's main list and count each group's auctions by their bidGroup field.
 * FormatGroupSummary turns the counts into text: either a compact block that leaves out zero
 * counts or a full tabbed table, never longer than the size it is given.
 */
#include "core/GroupItem.h"

#include <strings.h>

#include <cstdio>
#include <cstring>

#include "core/AuctionItem.h"
#include "core/AuctionStore.h"
#include "core/Syncronize.h"

CGroupItem::CGroupItem() {
    // Reset gives every field its default, so a new group's refresh moment is the moment it was
    // built.
    Reset();
}

// Delegates to the default constructor first, so the alert options, colour and timestamp keep
// Reset's defaults and only id, name and tag are taken.
CGroupItem::CGroupItem(int id, const std::string& name, int tag) : CGroupItem() {
    this->id = id;
    this->name = name;
    this->tag = tag;
}

void CGroupItem::Reset() {
    name.clear();
    id = 0;
    winningLimit = 0;
    refreshInterval = -1;
    timeStamp = CTime::GetCurrentTime();
    treeItem = 0;
    auctionCount = 0;
    colour = -1;
    tag = -1;
}

void CGroupItem::GetDisplayName(std::string& out) const {
    // The count is the one RecountItems last stored, so it can lag behind the store; for example,
    // "Cameras" holding 3 auctions shows as "Cameras (3)".
    if (auctionCount == 0) {
        out = name;
        return;
    }
    out = name + " (" + std::to_string(auctionCount) + ")";
}

void CGroupItem::SetAlertSettings(const CAlertOptions* options) {
    if (options)
        alertOptions = *options;
}

CGroupManager::CGroupManager() = default;

CGroupManager::~CGroupManager() = default;

int CGroupManager::HighestId() const {
    // Starts at 0, so an empty list gives 0 and the first group added gets id 1; negative ids
    // never raise it.
    int highest = 0;
    for (CObject* o : Items()) highest = std::max(highest, static_cast<CGroupItem*>(o)->id);
    return highest;
}

CGroupItem* CGroupManager::AddGroup() {
    // The lock spans HighestId and Add, so two threads adding at once cannot take the same id; for
    // example, ids 1, 4, 2 give the new group 5.
    auto lock = ListLock();
    auto* group = new CGroupItem();
    group->id = HighestId() + 1;
    Add(group);
    return group;
}

namespace {
// Copies only what a reader away from the window thread needs; the counts, colour, tag and tree
// node are left out.
GroupValues ValuesOf(const CGroupItem& g) {
    GroupValues v;
    v.id = g.id;
    v.name = g.name;
    v.winningLimit = g.winningLimit;
    v.refreshInterval = g.refreshInterval;
    v.timeStamp = g.timeStamp;
    v.alertOptions = g.alertOptions;
    return v;
}
}  // namespace

bool CGroupManager::GetValues(int id, GroupValues* out) const {
    auto lock = ListLock();
    const CGroupItem* group = FindById(id);
    if (!group)
        return false;
    *out = ValuesOf(*group);
    return true;
}

std::vector<GroupValues> CGroupManager::GetAllValues() const {
    auto lock = ListLock();
    std::vector<GroupValues> all;
    all.reserve(static_cast<size_t>(GetSize()));
    for (CObject* o : Items()) all.push_back(ValuesOf(*static_cast<CGroupItem*>(o)));
    return all;
}

bool CGroupManager::DeleteGroup(CGroupItem* group) {
    // Only the removal runs under the list lock. The record is freed, when the list does not own
    // its items, and NoteChanged runs after the lock is released, so the store is never called
    // while the group lock is held.
    bool removed;
    {
        auto lock = ListLock();
        removed = RemoveItem(group);
    }
    if (removed && !OwnsItems())
        delete group;
    if (removed)
        NoteChanged();
    return removed;
}

void CGroupManager::NoteChanged() {
    // With no store registered, the change is noted nowhere.
    if (store_)
        store_->NoteGroupsChanged();
}

void CGroupManager::Clear() {
    auto lock = ListLock();
    DeleteAllObjects();
}

CGroupItem* CGroupManager::FindById(int id) const {
    auto lock = ListLock();
    for (CObject* o : Items()) {
        auto* group = static_cast<CGroupItem*>(o);
        if (group->id == id)
            return group;
    }
    return nullptr;
}

int CGroupManager::Check() {
    auto lock = ListLock();
    // Each group is compared with every group before it in list order. The first holder of an id
    // keeps it, and each later repeat gets the next number above the highest. For example, ids 1,
    // 3, 1, 3 become 1, 3, 4, 5; fresh ids exceed every original, so they never clash.
    int next = HighestId();
    const int n = GetSize();
    for (int i = 1; i < n; ++i) {
        CGroupItem* group = GetGroupAt(i);
        for (int j = 0; j < i; ++j) {
            if (GetGroupAt(j)->id == group->id) {
                group->id = ++next;
                break;
            }
        }
    }
    return 1;
}

void CGroupManager::SortGroups() {
    auto lock = ListLock();
    SortItems([](CObject* a, CObject* b) {
        // Orders case-insensitively by name.
        return strcasecmp(static_cast<CGroupItem*>(a)->name.c_str(),
                          static_cast<CGroupItem*>(b)->name.c_str());
    });
}

void CGroupManager::RecountItems() {
    withGroup_ = 0;
    withoutGroup_ = 0;
    // Workers add and remove auctions under the items lock, so walking the list
    // needs it too; always taken before the lists lock.
    ScopedGlobalLock items(LOCK_ITEMS);
    ScopedGlobalLock lists(LOCK_LISTS);
    auto lock = ListLock();
    // Every count is zeroed first, so a group with no auctions shows 0 rather than its old count.
    for (CObject* o : Items()) static_cast<CGroupItem*>(o)->auctionCount = 0;
    if (store_) {
        for (CObject* o : store_->MainList()) {
            const int groupId = static_cast<CAuctionItem*>(o)->bidGroup;
            // A bidGroup of 0 means no group. An auction whose id matches no listed group is still
            // counted in withGroup_, but in no group's count.
            if (groupId == 0) {
                ++withoutGroup_;
                continue;
            }
            ++withGroup_;
            if (CGroupItem* group = FindById(groupId))
                ++group->auctionCount;
        }
    }
    // SortGroups takes the recursive list lock again, which this thread already holds.
    SortGroups();
}

CGroupItem* CGroupManager::GetGroupSummary(int id, std::string* text, size_t size, bool compact,
                                           CQVArray* list, GroupSummary* summary) {
    auto lock = ListLock();
    CGroupItem* group = FindById(id);
    const bool wantCounts = text || summary;
    GroupSummary local;
    GroupSummary& s = summary ? *summary : local;
    // The summary, the caller's or a local one, is zeroed first. An unknown id therefore returns
    // null, and any text asked for still gets a block of zeros with an empty name.
    std::memset(&s, 0, sizeof s);
    if (group) {
        std::snprintf(s.name, sizeof s.name, "%s", group->name.c_str());
        s.winningLimit = group->winningLimit;
        CQVArray selected;
        if (store_) {
            for (CObject* o : store_->MainList())
                if (static_cast<CAuctionItem*>(o)->bidGroup == group->id)
                    selected.Add(o);
        }
        // The list is filled before the early return, so a call that wants only the list skips the
        // counting.
        if (list)
            list->AppendMissing(&selected);
        if (!wantCounts)
            return group;
        for (CObject* o : selected) {
            auto* auction = static_cast<CAuctionItem*>(o);
            // Open and closed are tested as bits of the state, while outbid, high bidder, won and
            // lost need the exact state value. An open auction whose bid type is snipe also counts
            // as a pending bid.
            const int state = auction->GetState(0);
            if (auction->GetItemFlags(0) & IF_WEB_SNIPE)
                ++s.webSnipes;
            ++s.auctions;
            if (state & STATE_BIT_OPEN) {
                ++s.open;
                if (auction->bidType == BIDTYPE_SNIPE)
                    ++s.pendingBids;
            }
            if (state & STATE_BIT_CLOSED)
                ++s.closed;
            if (state == STATE_OUTBID)
                ++s.outbid;
            if (state == STATE_HIGH_BIDDER)
                ++s.highBidder;
            if (state == STATE_WON)
                ++s.won;
            if (state == STATE_LOST)
                ++s.lost;
        }
    }
    if (text)
        FormatGroupSummary(*text, size, compact, s);
    return group;
}

namespace {

// Appends one formatted line with the count filled into its "%-3s".
void AppendLine(std::string& text, size_t size, const char* format, int count) {
    // The count is printed as text first, so the format's %-3s pads it to three columns (7 becomes
    // "7  "). The line is cut to the room left under size, and nothing is added once the text has
    // reached size.
    char number[16];
    std::snprintf(number, sizeof number, "%d", count);
    char line[128];
    std::snprintf(line, sizeof line, format, number);
    if (text.size() >= size)
        return;
    text.append(line, std::min(std::strlen(line), size - text.size()));
}

}  // namespace

int FormatGroupSummary(std::string& text, size_t size, bool compact, const GroupSummary& s) {
    struct Line {
        const char* compactFormat;
        const char* fullFormat;
        int count;
    };
    // Rows run in a fixed order: the group total, open items with their indented sub-counts, then
    // closed items with theirs.
    const Line lines[] = {
        {"\n%-3s Auctions in group", "%-3s\t Auctions in group\n", s.auctions},
        {"\n%-3s Open items", "%-3s\t Open items\n", s.open},
        {"\n    %-3s Outbid", "%-3s\t      Outbid\n", s.outbid},
        {"\n    %-3s High Bidder", "%-3s\t      High Bidder\n", s.highBidder},
        {"\n    %-3s Pending bids", "%-3s\t      Pending bids\n", s.pendingBids},
        {"\n%-3s Closed items", "%-3s\t Closed items\n", s.closed},
        {"\n    %-3s Won auctions", "%-3s\t      Won auctions\n", s.won},
        {"\n    %-3s Lost auctions", "%-3s\t      Lost auctions\n", s.lost},
    };
    auto append = [&](const std::string& piece) {
        // Appends at most size minus the current length, so the text never passes size.
        if (text.size() < size)
            text.append(piece, 0, size - text.size());
    };
    // Compact mode writes a rule, a header such as "Group: Cameras (2)" with the winning limit,
    // and only the non-zero rows. Full mode writes all eight rows, zeros included, with no header.
    if (compact) {
        append("\n____________________________");
        char header[600];
        // 600 bytes hold the 512-byte name field plus the label and the number.
        std::snprintf(header, sizeof header, "\nGroup: %s (%ld)", s.name, static_cast<long>(s.winningLimit));
        append(header);
        for (const Line& line : lines)
            if (line.count != 0)
                AppendLine(text, size, line.compactFormat, line.count);
    } else {
        for (const Line& line : lines) AppendLine(text, size, line.fullFormat, line.count);
    }
    return 1;
}

CGroupManager& GetGroupManager() {
    // A function-local static, so it is built on first call.
    static CGroupManager manager;
    return manager;
}
