#pragma once
// Bid groups: auctions on which the user bids until a set number of them is won,
// with their own refresh interval, colour and alert settings.
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "core/AlertOptions.h"
#include "core/BaseItem.h"
#include "core/Time.h"

class IAuctionStore;

class CGroupItem : public CBaseItem {
public:
    CGroupItem();
    CGroupItem(int id, const std::string& name, int tag);

    void Reset() override;
    // "name (count)", or the plain name when the group holds no auction.
    void GetDisplayName(std::string& out) const;
    // Copies the whole record; null leaves the settings unchanged.
    void SetAlertSettings(const CAlertOptions* options);

    std::string name;
    int id = 0;
    int winningLimit = 0;      // won auctions after which the group is done; 0 = no limit
    int refreshInterval = -1;  // 0 = the program's setting, below 0 = never, above 0 = seconds
    int auctionCount = 0;
    int tag = -1;
    CTime timeStamp;  // the group's last refresh moment
    int colour = -1;
    intptr_t treeItem = 0;  // node of the views tree; 0 until shown
    CAlertOptions alertOptions;
};

// Counts of one group's auctions, filled by CGroupManager::GetGroupSummary.
struct GroupSummary {
    char name[512];
    int winningLimit;
    int auctions;
    int open;
    int outbid;
    int highBidder;
    int pendingBids;
    int closed;
    int won;
    int lost;
    int webSnipes;  // auctions carrying the web-snipe item flag
};

// A group's values as a thread other than the window's reads them: a copy
// taken under the group list's lock, so a rename or a delete never changes
// them while they are used.
struct GroupValues {
    int id = 0;
    std::string name;
    int winningLimit = 0;
    int refreshInterval = -1;
    CTime timeStamp;
    CAlertOptions alertOptions;
};

// The bid groups. The list and its records have one owner lock (ListLock):
// whoever adds, renames, changes or deletes a group holds it, and so does
// every reader outside the window's thread, which takes copies (GetValues)
// rather than keeping pointers. It is taken last, after the items and lists
// locks, and nothing else is locked while it is held.
class CGroupManager : public CBaseManager {
public:
    CGroupManager();
    ~CGroupManager() override;

    std::unique_lock<std::recursive_mutex> ListLock() const { return std::unique_lock(listMutex_); }
    // The group's values; false (out untouched) when there is no such group.
    bool GetValues(int id, GroupValues* out) const;
    // The values of every group, in list order.
    std::vector<GroupValues> GetAllValues() const;
    // Takes the group out of the list (under the lock) and frees it; the
    // change is noted (NoteChanged).
    bool DeleteGroup(CGroupItem* group);
    // Whoever adds or edits a group tells the list when done, so that the
    // data file saves the change within seconds, as it does the auctions'.
    void NoteChanged();
    void Clear() override;

    // Where the auctions are counted from; the auction manager registers itself.
    void SetAuctionStore(IAuctionStore* store) { store_ = store; }
    IAuctionStore* GetAuctionStore() const { return store_; }

    int LoadSettings() override { return 1; }
    // Gives every repeated id a fresh one; returns 1.
    int Check() override;
    int SaveSettings() override { return 1; }

    CGroupItem* GetGroupAt(int index) const { return static_cast<CGroupItem*>(GetAt(index)); }
    CGroupItem* AddGroup();
    CGroupItem* FindById(int id) const;
    // Counts each group's auctions and sorts the groups by name.
    void RecountItems();
    void SortGroups();
    // Counts the group's auctions; text (appended, at most size characters in all),
    // list and summary are each optional. Returns the group, null when there is none.
    CGroupItem* GetGroupSummary(int id, std::string* text, size_t size, bool compact, CQVArray* list,
                                GroupSummary* summary);

    int CountWithGroup() const { return withGroup_; }
    int CountWithoutGroup() const { return withoutGroup_; }

private:
    int HighestId() const;

    mutable std::recursive_mutex listMutex_;
    IAuctionStore* store_ = nullptr;
    int withGroup_ = 0;
    int withoutGroup_ = 0;
};

// Appends the summary text, never beyond size characters in all; returns 1.
int FormatGroupSummary(std::string& text, size_t size, bool compact, const GroupSummary& summary);

// The program's one group manager.
CGroupManager& GetGroupManager();
