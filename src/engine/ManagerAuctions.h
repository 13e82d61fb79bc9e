#pragma once
// The owner of the user's auctions: the main list the engine scans and the
// windows show, the deleted list and the removed list; the per-cycle scan that
// decides refreshes and bids; the status rules, bid-group limits and
// conditional bids; placing bids and queueing requests.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/AuctionStore.h"
#include "core/BaseItem.h"
#include "core/QVArray.h"
#include "core/SaveSchedule.h"
#include "core/Time.h"
#include "core/WebItem.h"
#include "engine/AuctionOptions.h"
#include "engine/AuctionRequestQueue.h"
#include "engine/AuctionTickState.h"

class CAuctionItem;
class CAddItem;
class CSellers;
class CGroupItem;
struct GroupValues;
struct GroupSummary;
struct ScanSnapshot;

// Results of CManagerAuctions::CheckBeforeBid.
enum CheckBeforeBidResult : int {
    CBB_OK = 0,
    CBB_GROUP_LIMIT = 1,
    CBB_DECLINED_BUY_IT_NOW = 2,
    CBB_BELOW_MINIMUM = 3,
    CBB_TOO_LATE = 4,
    CBB_UNKNOWN_HIGH_BIDDER = 6,
    CBB_NO_WEB_ACCOUNT = 7,
    CBB_TOO_MANY_WEB_SNIPES = 9,
};

// Reasons stored as an auction's last result when its pending bid is cancelled.
enum CancelReason : int {
    CANCEL_GROUP_HIGH_BID = 255,
    CANCEL_GROUP_LIMIT = 256,
    CANCEL_CONDITION_NOT_MET = 258,
    CANCEL_DEPENDENT_CONDITION = 259,
    CANCEL_GROUP_IN_FLIGHT = 281,
    CANCEL_GROUP_UNKNOWN = 283,
    CANCEL_CONDITION_UNKNOWN = 284,
    CANCEL_WEB_LIMIT = 287,
};

// View codes of SelectItems.
constexpr int VIEW_RECENT = 0xF100;
constexpr int VIEW_PENDING_BIDS = 0xF101;
constexpr int VIEW_NO_BID = 0xF102;
constexpr int VIEW_CONDITIONAL_BIDS = 0xF104;
constexpr int VIEW_OWN_LISTINGS = 0xF108;
constexpr int VIEW_DELETED = 0xF140;
constexpr int VIEW_ENDED_RECENTLY = 0xF180;
constexpr int VIEW_ALL = 0xFFFF;

// How long a purge waits for the grid to drop the rows of the records it frees.
constexpr int64_t kPurgeSendTimeoutMs = 5000;

// Pending web snipes the web-snipe service takes at most.
constexpr int kWebSnipeLimit = 50;

// The name of a conditional-bid kind ("auction is won" ...).
const char* GetConditionName(int kind);

// What the auction manager calls in the rest of the program. Each has a plain
// default so the manager runs headless; the program sets the real ones at start.
struct AuctionManagerHooks {
    // An event-log entry (kind, icon, flags, auction or null, text); alertWindow
    // also shows it in the alert messages window.
    std::function<void(int kind, int icon, int flags, const CAuctionItem* auction, const std::string& text,
                       bool alertWindow)>
        log;
    // Raises an alert of the kind for the auction; 1 when raised.
    std::function<int(int kind, CAuctionItem* auction)> buildAlert;
    // Non-zero when the alert kind is on for the auction.
    std::function<int(int kind, const CAuctionItem* auction)> alertSetting;
    // Asks the user; true for OK / Yes.
    std::function<bool(const std::string& text, const std::string& title)> ask;
    // True when name is one of the user's eBay accounts.
    std::function<bool(const std::string& name)> isAccountName;
    // Domain flag of the account's eBay site; -1 when the account is unknown.
    std::function<int(const std::string& name)> accountDomain;
    // True when the member-service account has a user name and a password.
    std::function<bool()> haveWebAccount;
};

class CManagerAuctions : public CBaseManager, public IAuctionStore {
public:
    CManagerAuctions();
    ~CManagerAuctions() override;

    // Wiring (set before the engine runs).
    void SetQueue(IAuctionRequestQueue* queue) { queue_ = queue; }
    IAuctionRequestQueue* GetQueue() const { return queue_; }
    void SetGridWnd(qv::MessageTarget* grid) { grid_ = grid; }
    qv::MessageTarget* GetGridWnd() const { return grid_; }
    AuctionOptions& Options() { return options_; }
    AuctionManagerHooks& Hooks() { return hooks_; }
    // Seeds the refresh jitter (tests).
    void SeedRandom(uint32_t seed) { random_.seed(seed); }

    // ---- IAuctionStore ----
    CQVArray& MainList() override { return *this; }
    CQVArray& DeletedList() override { return deleted_; }
    CQVArray& RemovedList() { return removed_; }
    void RemoveAllItems(bool deleteRecords) override;
    void NotifyListReloaded() override;
    void NoteGroupsChanged() override { pendingSave_.NoteChange(); }

    // Takes the refresh, bid-rule and purge options from the program's options; returns 1.
    int LoadSettings() override;
    int SaveSettings() override { return 1; }

    // ---- the scan (AuctionScan.cpp) ----
    // Walks every auction once, queues what is due; returns whole minutes to the next bid.
    int OnCycle(void* context) override;
    int GetRefreshInterval(const CAuctionItem* auction) const;
    int ScheduleNextRefresh(CAuctionItem* auction, const CTime* from);
    void RescheduleRefresh(CGroupItem* group);
    void OnRefreshSettingsChanged();
    // The automatic refresh of all auctions counts its period from now again.
    void RestartRefreshCountdown() { countdownCounter_ = 0; }

    // ---- status, group limits, conditional bids (AuctionStatus.cpp) ----
    int UpdateItemStatus(CAuctionItem* auction, bool lock, bool notify, int base, int source, bool applyMark);
    int CancelPendingBids(int source, const CQVArray& list, bool lock, int reason, bool notifyGrid,
                          bool onlyActive, CAuctionItem* other);
    bool TestCondition(CAuctionItem* auction, CAuctionItem* other, int source);
    int CheckCondition(const CQVArray* list, CAuctionItem* auction, int source);
    void ReevaluateDependentBids(const CQVArray& list, bool onlyClosed, int source);
    void ReevaluateConditionalBids(int source);
    int CheckGroupLimit(const CQVArray* aboutToBid, CAuctionItem* auction, int source);
    // Cancels the group's open snipes once it has won its limit; false when there is no such group.
    bool CheckGroupWonLimit(int groupId, int source);
    // 0 when another snipe of the group conflicts with a bid moment lead seconds before the end.
    int CheckGroupTiming(const CAuctionItem* auction, const GroupValues* group, int lead);
    bool IsOwnUserName(const CAuctionItem* auction, const char* name, bool alsoAccounts) const;
    bool IsConditionTarget(const CAuctionItem* auction) const;
    bool CollectUnknownHighBidder(const CQVArray& list, CQVArray& out) const;
    // The text logged for a cancellation reason.
    std::string CancelReasonText(int reason, const CAuctionItem* auction, const CAuctionItem* other) const;

    // A bid, Buy It Now or prepare-bid request carries the auction's bid serial
    // (executor argument 2) from the time it was queued; cancelling, resetting or
    // deleting the bid moves the serial on. The worker asks this just before it
    // posts: false means the bid was taken back and must not be placed.
    uint32_t GetBidSerial(const CAuctionItem* auction) const;
    bool IsBidStillWanted(const CAuctionItem* auction, uint32_t serial) const;

    // ---- placing bids and queueing (PlaceBid.cpp) ----
    int CheckBeforeBid(CAuctionItem* auction, int bidType, bool checkBuyItNow, int source, int maxBid,
                       int lead, const char* account, bool ask, bool web);
    int PlaceBid(CAuctionItem* auction, int bidType, int source, int maxBid, int quantity, int lead,
                 const char* account, const char* password, bool lock, bool noQueue, bool web);
    int QueueBids(int source, const CQVArray& list, int argument1, int value, bool bidNow);
    int QueueRefresh(int source, const CQVArray& list, int mode, int value, bool adding, int type,
                     int priority);
    void RefreshAll(int source, CGroupItem* group, bool force);
    int ResetItems(int source, const CQVArray& list, bool lock);

    // ---- the lists (ManagerAuctions.cpp) ----
    CAuctionItem* CreateItem(CAddItem* add, const char* account, const char* password);
    int AddItems(int source, const CQVArray& list, CQVArray& out, const char* accountName, bool placeBids,
                 int tag);
    bool IsNewItemNumber(const char* number, const CQVArray* list, bool checkDeleted, int* count) const;
    int AddImportedItems(int source, CQVArray& list, CQVArray& out, int flags);
    int AddItemsForDefaultUser(const CQVArray& list);
    // False when the user declines deleting an auction that other auctions' conditional bids name.
    bool ConfirmDeleteConditional(const CQVArray& list, int* asked);
    int DeleteItems(int source, const CQVArray& list, int argument1, int value, bool toRemoved,
                    bool notifyGrid);
    int RemoveItem(CAuctionItem* auction);
    int EmptyDeletedItems();
    int RestoreDeletedItems(const CQVArray& list);
    // The purges: auctions deleted (or removed) more than five minutes ago and
    // due leave their list, and are freed once the grid has dropped their rows
    // (see GC_REMOVE_ITEMS). DeleteDeletedItems returns how many were freed.
    int DeleteDeletedItems();
    int DeleteRemovedItems();
    // The engine's housekeeping of the two lists: the deleted list's purge once
    // more than a day passed since it last ran, the removed list's once more
    // than five minutes passed.
    void SweepDeletedLists();
    int DeleteOldAuction(bool daily);
    int SelectItems(CQVArray& out, int filter, int group, int kind, const CQVArray* source, bool statusSet,
                    int* pendingCount, int* pendingMarkedCount);
    int Select(CQVArray& out, int filter, int group, int kind) {
        return SelectItems(out, filter, group, kind, nullptr, false, nullptr, nullptr);
    }
    int SelectGroupItems(CQVArray& out, int group, const CQVArray* source) {
        return SelectItems(out, VIEW_ALL, group, 0, source, false, nullptr, nullptr);
    }
    int CollectSnipeUsers(std::vector<std::string>& out) const;
    // Mode 1: copies of the blocked sellers; otherwise one entry per seller of
    // the auctions (CollectSellers.cpp).
    int CollectSellers(std::vector<std::unique_ptr<CSellers>>& out, int mode) const;
    int SelectBySeller(const char* seller, CQVArray& out) const;
    bool HaveSameCurrency(const CQVArray& list) const;
    // The refresh countdown of the status bar, called once a second.
    int GetRefreshCountdownText(const char* groupName, std::string& out);
    // Fetches the auction's picture again when the file is missing, too small or an error page.
    int CheckItemPicture(CAuctionItem* auction, const char* path);
    CAuctionItem* FindItemInList(const char* number, const CQVArray* list) const;
    CAuctionItem* FindItem(const char* number) const { return FindItemInList(number, nullptr); }
    int GetCount() const { return GetSize(); }
    bool DropMissingGroups(CQVArray* list);
    int64_t GetNextSnipeTime(const CQVArray* exclude, CTime* outTime, CAuctionItem** outAuction) const;
    // Web snipes still to be handed to the web-snipe service: pending snipes
    // of every group that carry both web-snipe item flags.
    int CountPendingWebSnipes();
    // ---- web-snipe events (WebEvents.cpp) ----
    // Notes that the program changed a web snipe: the event is kept until its
    // cancel row reached the service, the web-sync marker is set and the
    // change mark moves on.
    void RecordWebEvent(const char* number, int kind);
    bool FindWebEvent(const char* number, CWebEvent* out) const;
    std::vector<CWebEvent> WebEvents() const;
    // A cancelled web snipe's row reached the service: its event is dropped.
    void OnWebItemState(const char* number, int state);
    // When set, a synchronisation is due whatever the auctions' flags say.
    int WebSyncMarker() const { return webSyncMarker_.load(); }
    void SetWebSyncMarker(int on) { webSyncMarker_ = on; }
    // Moves on with every change to a web snipe; 1 at construction.
    int WebChangeMark() const { return webChangeMark_.load(); }

    bool IsListStable() const { return listStable_ != 0; }
    // Changes to the list or to an auction's bid, group, notes or flag that
    // the data file does not hold yet (the engine saves them soon).
    CSaveSchedule& PendingSave() { return pendingSave_; }

private:
    // CreateItem without the check that the number is not loaded yet.
    CAuctionItem* CreateNewItem(CAddItem* add, const char* account, const char* password);
    // eBay time now; false when its offset is not known yet.
    bool EbayNow(CTime* now) const;
    void Log(int kind, int icon, int flags, const CAuctionItem* auction, const std::string& text,
             bool alertWindow = false) const;
    void SendGrid(int code, const CQVArray& list);
    // Sends GC_REMOVE_ITEMS for the list; true once the grid answered that the
    // rows are gone, or when there is no grid.
    bool GridDroppedRows(const CQVArray& list);
    // Frees the purged records the grid has let go; returns how many.
    int FreePurgedItems();
    void PostMain(int code);
    void BumpBidSerial(const CAuctionItem* auction);
    void ForgetBidSerial(const CAuctionItem* auction);
    void ScanAuction(AuctionTickState& tick, CAuctionItem* auction, const ScanSnapshot& snapshot);
    // Tells the user, once, that an ended auction's final state cannot be read.
    void ReportUnreadEnd(CAuctionItem* auction, int lastResult);

    CQVArray deleted_{false};
    CQVArray removed_{true};
    // Purged records waiting for the grid to drop their rows; owned, so the
    // ones still waiting are freed with the manager.
    CQVArray purging_{true};
    qv::MessageTarget* grid_ = nullptr;
    IAuctionRequestQueue* queue_ = nullptr;
    AuctionOptions options_;
    AuctionManagerHooks hooks_;
    int listStable_ = 1;
    CSaveSchedule pendingSave_;
    // Per-scan values, engine thread only.
    bool scanEbayValid_ = false;
    CTime scanNullTime_;
    CTime scanFarTime_;
    int refreshAllCounter_ = 0;
    int countdownCounter_ = 0;
    int rememberedFixedLess_ = 1;
    int rememberedAutoRefresh_ = 1800;
    int rememberedRandomize_ = 1;
    CTime lastOldSweep_;
    CTime lastDeletedSweep_;
    CTime lastRemovedSweep_;
    std::mt19937 random_{0x5eed};
    std::mutex randomMutex_;
    mutable std::mutex webEventsMutex_;
    std::vector<CWebEvent> webEvents_;
    std::atomic<int> webSyncMarker_{0};
    std::atomic<int> webChangeMark_{1};
    mutable std::mutex serialMutex_;
    std::unordered_map<const CAuctionItem*, uint32_t> bidSerials_;
};

// Seconds between automatic refreshes of an auction: the auction manager's rule
// when it exists, else the "AutoRefresh" default.
int GetItemRefreshInterval(const CAuctionItem* auction);

// The program's one auction manager, or null before it is made.
CManagerAuctions* GetManagerAuctions();
void SetManagerAuctions(CManagerAuctions* manager);
