/*
 * Keeps the program's auction records, with the manager itself as the main list, plus three side
 * lists: deleted (the deleted view, restorable), removed (hidden) and purging (waiting to be
 * freed). A record moves from the main list to deleted or removed through DeleteItems and
 * EmptyDeletedItems, then to purging through the timed sweeps, and FreePurgedItems frees it only
 * after the grid has dropped its rows; RestoreDeletedItems takes records back from any side list.
 * List edits happen under the LOCK_ITEMS global lock. A per-auction bid serial, kept under its own
 * mutex, lets a bid in flight learn that its auction was deleted. Logging, alert settings and
 * account lookups go through the hooks_ set in the constructor.
 */
#include "engine/ManagerAuctions.h"

#include <strings.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "core/AuctionItem.h"
#include "core/AuctionServices.h"
#include "core/DialogServices.h"
#include "core/Globals.h"
#include "core/GroupItem.h"
#include "core/ItemRecords.h"
#include "core/Logs.h"
#include "core/MainWindowServices.h"
#include "core/Syncronize.h"

namespace {

// What GetManagerAuctions returns; set by SetManagerAuctions and cleared by the destructor only
// while it still points at that manager.
CManagerAuctions* g_manager = nullptr;

// Every list here holds CAuctionItem records, so the element is cast without a check.
CAuctionItem* AuctionAt(const CQVArray& list, int i) {
    return static_cast<CAuctionItem*>(list.GetAt(i));
}

// Whole minutes from an earlier time to a later one.
int64_t WholeMinutesSince(CTime then, CTime now) {
    return (now - then) / 60;
}

}  // namespace

CManagerAuctions* GetManagerAuctions() {
    return g_manager;
}
void SetManagerAuctions(CManagerAuctions* manager) {
    g_manager = manager;
}

// With no manager it falls back to AuctionOptions().autoRefresh instead of a per-auction interval.
int GetItemRefreshInterval(const CAuctionItem* auction) {
    if (CManagerAuctions* m = GetManagerAuctions())
        return m->GetRefreshInterval(auction);
    return AuctionOptions().autoRefresh;
}

// The three sweep times start unset, so SweepDeletedLists and a daily DeleteOldAuction run their
// first pass at once. Registering as the group manager's auction store is undone by the
// destructor.
CManagerAuctions::CManagerAuctions() {
    lastOldSweep_ = AuctionNullTime();
    lastDeletedSweep_ = AuctionNullTime();
    lastRemovedSweep_ = AuctionNullTime();
    GetGroupManager().SetAuctionStore(this);
    // Plain lines go to WriteLog; lines meant for the alert window are built into a CLogItem and
    // handed to AddLogItem instead.
    hooks_.log = [](int kind, int icon, int flags, const CAuctionItem* auction, const std::string& text,
                    bool alertWindow) {
        auto* item = const_cast<CAuctionItem*>(auction);
        if (!alertWindow) {
            WriteLog(kind, 0, item, 0, icon, flags, "%s", text.c_str());
            return;
        }
        CLogItem entry;
        FillLogItem(&entry, kind, 0, item, 0, icon, flags, "%s", text.c_str());
        AddLogItem(&entry, true, true);
    };
    hooks_.alertSetting = [](int kind, const CAuctionItem* auction) {
        return GetAuctionServices().getAlertSetting(kind, auction);
    };
    // Case-insensitive match on the users' names, taken under the users lock; false while the
    // globals are not available.
    hooks_.isAccountName = [](const std::string& name) {
        CGlobals* globals = GetGlobalsPtr();
        if (!globals)
            return false;
        auto lock = globals->LockUsers();
        for (auto& user : globals->Users())
            if (strcasecmp(user->userName.c_str(), name.c_str()) == 0)
                return true;
        return false;
    };
    // The site domain flag of the first user whose name matches case-insensitively; -1 when there
    // are no globals or no match.
    hooks_.accountDomain = [](const std::string& name) {
        CGlobals* globals = GetGlobalsPtr();
        if (!globals)
            return -1;
        auto lock = globals->LockUsers();
        for (auto& user : globals->Users())
            if (strcasecmp(user->userName.c_str(), name.c_str()) == 0)
                return globals->GetSiteDomainFlag(user->siteIndex);
        return -1;
    };
    // True only when both the member user and the password are non-empty.
    hooks_.haveWebAccount = [] {
        MemberCredentials member = GetMemberCredentials();
        return !member.user.empty() && !member.password.empty();
    };
}

// Copies the auction options from the globals, turning int switches into bools with != 0. Returns
// 1 even when the globals are missing, in which case options_ is left as it was.
int CManagerAuctions::LoadSettings() {
    CGlobals* g = GetGlobalsPtr();
    if (!g)
        return 1;
    options_.autoRefresh = g->AutoRefreshSeconds();
    options_.randomizeRefreshTime = g->randomizeRefreshTime != 0;
    options_.refreshFixedLess = g->refreshFixedLess != 0;
    options_.refreshBeforeBid = g->refreshBeforeBid;
    options_.onUnknownStatus = g->onUnknownStatus;
    options_.closeOutOfStock = g->closeOutOfStock != 0;
    options_.spineTime = g->spineTime;
    options_.importPicture = g->importPicture != 0;
    options_.autoDeleteDays = g->autoDeleteDays;
    options_.autoDeleteType = g->autoDeleteType;
    options_.deletedItemsDays = g->deletedItemsDays;
    options_.recentAuctionDays = g->recentAuctionDays;
    return 1;
}

// Each detach happens only while the registration still names this manager, so a newer manager's
// registration is not cleared.
CManagerAuctions::~CManagerAuctions() {
    if (GetGroupManager().GetAuctionStore() == this)
        GetGroupManager().SetAuctionStore(nullptr);
    if (GetManagerAuctions() == this)
        SetManagerAuctions(nullptr);
    // The deleted list does not own its records, and none of them is in the main list.
    deleted_.DeleteAllObjects();
}

bool CManagerAuctions::EbayNow(CTime* now) const {
    return GetAuctionServices().getEbayNow(now);
}

// With no log hook the line is dropped.
void CManagerAuctions::Log(int kind, int icon, int flags, const CAuctionItem* auction,
                           const std::string& text, bool alertWindow) const {
    if (hooks_.log)
        hooks_.log(kind, icon, flags, auction, text, alertWindow);
}

// The list's address is sent synchronously, with a timeout of 5000, so the grid reads the caller's
// array during the call. A missing grid or an empty list sends nothing.
void CManagerAuctions::SendGrid(int code, const CQVArray& list) {
    if (grid_ && !list.IsEmpty())
        grid_->SendMessage(MSG_GRID_COMMAND, static_cast<qv::WPARAM>(code),
                           reinterpret_cast<qv::LPARAM>(&list), 5000);
}

void CManagerAuctions::PostMain(int code) {
    if (qv::MessageTarget* main = NotifyWindow())
        main->PostMessage(MSG_ENGINE_NOTIFY, static_cast<qv::WPARAM>(code), 0);
}

// 0 for an auction that was never bumped.
uint32_t CManagerAuctions::GetBidSerial(const CAuctionItem* auction) const {
    std::lock_guard<std::mutex> guard(serialMutex_);
    auto it = bidSerials_.find(auction);
    return it == bidSerials_.end() ? 0 : it->second;
}

// operator[] inserts 0 before the increment, so the first bump gives 1.
void CManagerAuctions::BumpBidSerial(const CAuctionItem* auction) {
    std::lock_guard<std::mutex> guard(serialMutex_);
    ++bidSerials_[auction];
}

void CManagerAuctions::ForgetBidSerial(const CAuctionItem* auction) {
    std::lock_guard<std::mutex> guard(serialMutex_);
    bidSerials_.erase(auction);
}

// A bid is still wanted only when the auction has a bid type, is open, is neither deleted nor
// removed, and its serial equals the one the caller took. Any BumpBidSerial in between, as
// DeleteItems does, makes it false. The serial mutex is taken while the item lock is held.
bool CManagerAuctions::IsBidStillWanted(const CAuctionItem* auction, uint32_t serial) const {
    if (!auction)
        return false;
    ItemLockScope scope(auction, 1);
    if (auction->bidType == BIDTYPE_NONE)
        return false;
    if (!(auction->state & STATE_BIT_OPEN) || (auction->state & STATE_BITS_DELETED_OR_REMOVED))
        return false;
    return GetBidSerial(auction) == serial;
}

// When the lock cannot be taken nothing changes. deleteRecords chooses between freeing the main
// list's records and only dropping their pointers; the deleted list's records are freed either
// way, and the bid serials are cleared.
void CManagerAuctions::RemoveAllItems(bool deleteRecords) {
    ScopedGlobalLock lock(LOCK_ITEMS);
    if (!lock)
        return;
    {
        std::lock_guard<std::mutex> guard(serialMutex_);
        bidSerials_.clear();
    }
    if (deleteRecords)
        DeleteAllObjects();
    else
        RemoveAll();
    deleted_.DeleteAllObjects();
    GetGroupManager().Clear();
}

void CManagerAuctions::NotifyListReloaded() {
    // The owner window re-selects every auction of the first view.
    if (qv::MessageTarget* main = NotifyWindow())
        main->PostMessage(qv::WM_APP + 1, 43, 0xFFFF);
}

// Linear scan with an exact, case-sensitive compare; a null list means the main list. Returns the
// first match.
CAuctionItem* CManagerAuctions::FindItemInList(const char* number, const CQVArray* list) const {
    const CQVArray& walk = list ? *list : *this;
    for (CObject* o : walk) {
        auto* a = static_cast<CAuctionItem*>(o);
        if (std::strcmp(a->itemNumber, number) == 0)
            return a;
    }
    return nullptr;
}

// A number found in the main (or given) list is not new and leaves count alone; one found only in
// the deleted list, when checkDeleted is set, adds one to count.
bool CManagerAuctions::IsNewItemNumber(const char* number, const CQVArray* list, bool checkDeleted,
                                       int* count) const {
    if (FindItemInList(number, list))
        return false;
    if (checkDeleted && FindItemInList(number, &deleted_)) {
        if (count)
            ++*count;
        return false;
    }
    return true;
}

// Takes no lock itself. A number already in the main list sets add->alreadyLoaded and returns null
// instead of a second record.
CAuctionItem* CManagerAuctions::CreateItem(CAddItem* add, const char* account, const char* password) {
    if (FindItemInList(add->itemNumber, nullptr)) {
        add->alreadyLoaded = 1;
        return nullptr;
    }
    return CreateNewItem(add, account, password);
}

// Checks for no duplicate; callers do. The account and password are stored only for a non-empty
// account. The new record is appended to the main list and also returned through
// add->createdAuction.
CAuctionItem* CManagerAuctions::CreateNewItem(CAddItem* add, const char* account, const char* password) {
    auto* auction = new CAuctionItem(true);
    if (CGlobals* globals = GetGlobalsPtr())
        auction->siteCode = globals->GetSiteDomainFlag(add->site);
    auction->SetItemNumber(add->itemNumber);
    auction->bidGroup = add->bidGroup;
    auction->flagMark = add->flagMark;
    auction->lastUpdate = CTime::GetCurrentTime();
    ScheduleNextRefresh(auction, nullptr);
    if (account && *account) {
        auction->SetSnipeUser(account, true);
        auction->SetExtraText(&CAuctionExtras::snipePassword, password);
    }
    Add(auction);
    add->createdAuction = auction;
    return auction;
}

// Clears out, then creates one record for each number not yet loaded and returns 0; the result is
// in out. The account is the record's own user name, else accountName, else empty. Example: lead
// -1 picks bid-now and, being at most 0, becomes spineTime or 15; lead 0 with spineTime 0 gives a
// snipe with lead 15.
int CManagerAuctions::AddItems(int source, const CQVArray& list, CQVArray& out, const char* accountName,
                               bool placeBids, int tag) {
    out.RemoveAll();
    CQVArray duplicates;
    {
        ScopedGlobalLock lock(LOCK_ITEMS);
        if (!lock)
            return 0;
        // The loaded numbers, so a long list is not compared with every auction per record.
        std::unordered_map<std::string, CAuctionItem*> loaded;
        loaded.reserve(static_cast<size_t>(GetSize()));
        for (CObject* o : *this) {
            auto* a = static_cast<CAuctionItem*>(o);
            loaded.emplace(a->itemNumber.str(), a);
        }
        for (CObject* o : list) {
            auto* add = static_cast<CAddItem*>(o);
            const char* account = add->userName[0] ? add->userName : (accountName ? accountName : "");
            const int bidType = add->lead == -1 ? BIDTYPE_BID_NOW : BIDTYPE_SNIPE;
            int lead = add->lead;
            if (lead <= 0)
                lead = options_.spineTime != 0 ? options_.spineTime : 15;
            // Each new record joins loaded at once, so a number listed twice creates one record
            // and the second entry is treated as already loaded.
            if (auto found = loaded.find(add->itemNumber); found != loaded.end()) {
                add->alreadyLoaded = 1;
                duplicates.Add(found->second);
                continue;
            }
            CAuctionItem* auction = CreateNewItem(add, account, nullptr);
            loaded.emplace(auction->itemNumber.str(), auction);
            out.Add(auction);
            auction->gridMark = tag;
            // A bid needs a positive maximum and a non-empty account, and is placed while
            // LOCK_ITEMS is still held.
            if (placeBids && add->maxBid > 0 && *account)
                PlaceBid(auction, bidType, source, add->maxBid, 1, lead, account, nullptr, false, false,
                         false);
        }
    }
    // Only new records get a refresh and a view update; duplicates are only redrawn.
    if (!out.IsEmpty()) {
        pendingSave_.NoteChange();
        QueueRefresh(source, out, 0, 0, true, 0, 60);
        PostMain(EN_REFRESH_VIEW);
    }
    SendGrid(GC_REDRAW_ITEMS, duplicates);
    return 0;
}

// listStable_ is 0 while the lists change and 1 again on every return after it. toRemoved false
// parks records in the deleted list with the deleted bit; true moves them to the removed list,
// swapping that bit for the removed one. Returns how many DELETE_ITEM requests were queued, 0
// without a queue.
int CManagerAuctions::DeleteItems(int source, const CQVArray& list, int argument1, int value, bool toRemoved,
                                  bool notifyGrid) {
    if (list.IsEmpty())
        return 0;
    listStable_ = 0;
    std::vector<std::string> webDeleted;
    {
        ScopedGlobalLock lock(LOCK_ITEMS);
        if (!lock) {
            listStable_ = 1;
            return 0;
        }
        const CTime now = CTime::GetCurrentTime();
        for (CObject* o : list) {
            auto* a = static_cast<CAuctionItem*>(o);
            // Only an open web snipe that still has a bid type is reported to the service.
            if ((a->itemFlags & IF_WEB_SNIPE) && a->bidType != BIDTYPE_NONE && !(a->state & STATE_BIT_CLOSED))
                webDeleted.push_back(a->itemNumber.str());
            int index = IndexOf(a);
            if (index >= 0)
                RemoveAt(index);
            if (!toRemoved) {
                if (deleted_.IndexOf(a) < 0)
                    deleted_.Add(a);
                a->state |= STATE_BIT_DELETED;
            } else {
                int d = deleted_.IndexOf(a);
                if (d >= 0)
                    deleted_.RemoveAt(d);
                if (removed_.IndexOf(a) < 0)
                    removed_.Add(a);
                a->state = (a->state & ~STATE_BIT_DELETED) | STATE_BIT_REMOVED;
            }
            // Starts the five-minute grace the sweeps wait for before purging.
            a->deletionTime = now;
        }
    }
    // A deleted auction's web snipe must not come back from the service.
    for (const std::string& number : webDeleted) RecordWebEvent(number.c_str(), WEB_EVENT_CANCELLED);
    pendingSave_.NoteChange();
    int count = 0;
    // Bumping the serial after the lock is released makes any bid already in flight for these
    // records see IsBidStillWanted as false.
    for (CObject* o : list) {
        auto* a = static_cast<CAuctionItem*>(o);
        a->DeleteFiles();
        BumpBidSerial(a);
        if (queue_ && queue_->AddRequest(source, DELETE_ITEM, a, grid_, 20, 0, argument1, value, 0, {}))
            ++count;
    }
    PostMain(EN_REFRESH_VIEW);
    if (notifyGrid)
        SendGrid(GC_REMOVE_ITEMS, list);
    listStable_ = 1;
    return count;
}

// Only takes the pointer out of the main list: the record joins no side list and is not freed.
// Returns 0.
int CManagerAuctions::RemoveItem(CAuctionItem* auction) {
    bool removed = false;
    {
        ScopedGlobalLock lock(LOCK_ITEMS);
        int index = IndexOf(auction);
        if (index >= 0) {
            RemoveAt(index);
            removed = true;
        }
    }
    if (removed)
        PostMain(EN_REFRESH_VIEW);
    return 0;
}

// Moves the whole deleted list to the removed list, swapping the deleted bit for the removed one.
// deletionTime is kept, so a record deleted more than five minutes earlier is purged by the next
// removed sweep.
int CManagerAuctions::EmptyDeletedItems() {
    Log(LOG_SYSTEM, 65, 32, nullptr, "Delete all deleted items");
    {
        ScopedGlobalLock lock(LOCK_ITEMS);
        if (!lock)
            return 0;
        for (CObject* o : deleted_) {
            auto* a = static_cast<CAuctionItem*>(o);
            a->state = (a->state & ~STATE_BIT_DELETED) | STATE_BIT_REMOVED;
            removed_.Add(a);
        }
        deleted_.RemoveAll();
    }
    pendingSave_.NoteChange();
    PostMain(EN_REFRESH_VIEW);
    return 0;
}

// The first pass puts back into the main list each record not already there, clearing its deleted
// and removed bits; the second takes every listed record out of all three side lists. Returns the
// list's size, not the number put back; on a failed lock nothing moves, yet the change is still
// noted and the views told.
int CManagerAuctions::RestoreDeletedItems(const CQVArray& list) {
    listStable_ = 0;
    {
        ScopedGlobalLock lock(LOCK_ITEMS);
        if (lock) {
            for (CObject* o : list) {
                auto* a = static_cast<CAuctionItem*>(o);
                if (IndexOf(a) >= 0)
                    continue;
                a->state &= ~STATE_BITS_DELETED_OR_REMOVED;
                Add(a);
            }
            for (CObject* o : list) {
                int d = deleted_.IndexOf(o);
                if (d >= 0)
                    deleted_.RemoveAt(d);
                int r = removed_.IndexOf(o);
                if (r >= 0)
                    removed_.RemoveAt(r);  // taken out, not deleted: it is back in the main list
                int p = purging_.IndexOf(o);
                if (p >= 0)
                    purging_.RemoveAt(p);  // a purge whose rows were not dropped yet
            }
        }
    }
    listStable_ = 1;
    pendingSave_.NoteChange();
    PostMain(EN_REFRESH_VIEW);  // the views count the deleted list
    return list.GetSize();
}

// The sweep time is stamped before the lock, so a failed lock still waits a day for the next pass.
// The walk runs backwards so RemoveAt does not shift entries not yet visited. Returns what
// FreePurgedItems frees, which may include records purged earlier.
int CManagerAuctions::DeleteDeletedItems() {
    const CTime now = CTime::GetCurrentTime();
    lastDeletedSweep_ = now;
    Log(LOG_SYSTEM, 65, 32, nullptr,
        "Deleted items : Automatically delete auctions after " + std::to_string(options_.deletedItemsDays) +
            " days");
    bool swept = false;
    {
        ScopedGlobalLock lock(LOCK_ITEMS);
        if (!lock)
            return 0;
        for (int i = deleted_.GetSize() - 1; i >= 0; --i) {
            CAuctionItem* a = AuctionAt(deleted_, i);
            // Example: with deletedItemsDays 30, an auction that ended 29 days and 23 hours ago
            // gives 29 and stays; one that ended 30 days ago goes, if it was deleted at least 360
            // seconds ago.
            const bool endOldEnough = (now - a->endTime) / 86400 >= options_.deletedItemsDays;
            if (!endOldEnough || WholeMinutesSince(a->deletionTime, now) <= 5)
                continue;
            deleted_.RemoveAt(i);
            purging_.Add(a);
            swept = true;
        }
    }
    if (swept)
        PostMain(EN_REFRESH_VIEW);  // the views count the deleted list
    return FreePurgedItems();
}

// Only the five-minute grace matters here, not the end time. Returns 0.
int CManagerAuctions::DeleteRemovedItems() {
    const CTime now = CTime::GetCurrentTime();
    lastRemovedSweep_ = now;
    {
        ScopedGlobalLock lock(LOCK_ITEMS);
        if (!lock)
            return 0;
        for (int i = removed_.GetSize() - 1; i >= 0; --i) {
            CAuctionItem* a = AuctionAt(removed_, i);
            if (WholeMinutesSince(a->deletionTime, now) <= 5)
                continue;
            removed_.RemoveAt(i);  // the list owns its records, but RemoveAt only takes the pointer out
            purging_.Add(a);
        }
    }
    FreePurgedItems();
    return 0;
}

// The deleted list is swept at most once a day (86400 seconds) and the removed list at most every
// 300 seconds; the gate is strict, and unset times start both at once.
void CManagerAuctions::SweepDeletedLists() {
    const CTime now = CTime::GetCurrentTime();
    const auto due = [&](CTime last, int64_t gate) { return last == AuctionNullTime() || now - last > gate; };
    if (due(lastDeletedSweep_, 86400))
        DeleteDeletedItems();
    if (due(lastRemovedSweep_, 300))
        DeleteRemovedItems();
}

// True without a grid, since nothing paints the rows; false when the send fails; otherwise whether
// the grid answered non-zero.
bool CManagerAuctions::GridDroppedRows(const CQVArray& list) {
    if (!grid_)
        return true;
    qv::LRESULT result = 0;
    if (!grid_->SendMessage(MSG_GRID_COMMAND, static_cast<qv::WPARAM>(GC_REMOVE_ITEMS),
                            reinterpret_cast<qv::LPARAM>(&list), kPurgeSendTimeoutMs, &result))
        return false;
    return result != 0;
}

// Copies the purge list under the lock, asks the grid with the lock released, then frees, under
// the lock again, only records still waiting to be purged. Returns the number freed.
int CManagerAuctions::FreePurgedItems() {
    CQVArray batch;
    {
        ScopedGlobalLock lock(LOCK_ITEMS);
        if (!lock)
            return 0;
        for (CObject* o : purging_) batch.Add(o);
    }
    if (batch.IsEmpty())
        return 0;
    // The grid may still paint these records: they are freed only once it has
    // dropped their rows. Without an answer they wait for the next pass, or
    // for the manager's end when no window is left to read them.
    if (!GridDroppedRows(batch)) {
        Log(LOG_SYSTEM, 65, 32, nullptr,
            std::to_string(batch.GetSize()) + " purged auction(s) kept until the auction list lets them go");
        return 0;
    }
    ScopedGlobalLock lock(LOCK_ITEMS);
    if (!lock)
        return 0;
    int count = 0;
    for (CObject* o : batch) {
        auto* a = static_cast<CAuctionItem*>(o);
        const int index = purging_.IndexOf(a);
        if (index < 0)
            continue;  // restored while the grid was told
        purging_.RemoveAt(index);
        // The serial map is keyed by address, so it is dropped before the delete; a new record
        // placed at the same address would otherwise inherit the old serial.
        ForgetBidSerial(a);
        delete a;
        ++count;
    }
    return count;
}

// daily limits runs to one per 1440 whole minutes; otherwise it always runs. Picked: closed
// records with a set end time at least autoDeleteDays old; type 1 keeps only no-bid records not
// won, type 2 only lost ones, other types all. They go to the deleted list with source 32. Returns
// 1 even on a failed lock.
int CManagerAuctions::DeleteOldAuction(bool daily) {
    const CTime now = CTime::GetCurrentTime();
    if (daily && lastOldSweep_ != AuctionNullTime() && WholeMinutesSince(lastOldSweep_, now) < 1440)
        return 0;
    lastOldSweep_ = now;
    Log(LOG_SYSTEM, 65, 32, nullptr,
        "Automatically delete closed auctions after " + std::to_string(options_.autoDeleteDays) + " days");
    CQVArray old;
    {
        ScopedGlobalLock lock(LOCK_ITEMS);
        if (!lock)
            return 1;
        for (CObject* o : *this) {
            auto* a = static_cast<CAuctionItem*>(o);
            if (a->state & STATE_BIT_OPEN)
                continue;
            if (a->endTime == AuctionNullTime() || a->endTime == AuctionFarTime())
                continue;
            if ((now - a->endTime) / 86400 < options_.autoDeleteDays)
                continue;
            bool match = true;
            if (options_.autoDeleteType == 1)
                match = a->bidType == BIDTYPE_NONE && a->state != STATE_WON;
            if (options_.autoDeleteType == 2)
                match = a->state == STATE_LOST;
            if (match)
                old.Add(a);
        }
    }
    DeleteItems(32, old, 0, 1, false, true);
    return 1;
}

namespace {

// The deleted and removed bits are stripped, so records in the deleted view match by their former
// state. Filters 1 and 4096 are bit tests; the named views have their own rules; any other filter
// must equal the state, unless statusSet turns it into the pending-states test.
bool KeptByView(const CAuctionItem* a, int filter, bool statusSet, CTime now, int recentDays) {
    const int s = a->state & ~STATE_BITS_DELETED_OR_REMOVED;
    switch (filter) {
        case 1:
        case 4096:
            return (s & filter) != 0;
        case 3:
            return (s & STATE_BIT_OPEN) && (a->itemFlags & IF_MY_BID_HIGH);
        case VIEW_PENDING_BIDS:
            return (s == STATE_OUTBID || s == STATE_HIGH_BIDDER || s == STATE_PENDING_BID) &&
                   a->bidType == BIDTYPE_SNIPE;
        case VIEW_NO_BID:
            return (s & STATE_BIT_OPEN) && a->bidType == BIDTYPE_NONE;
        case VIEW_OWN_LISTINGS:
            return s == STATE_OPEN_SELLING || s == STATE_CLOSED_SELLING;
        case VIEW_DELETED:
        case VIEW_ALL:
            return true;
        case VIEW_CONDITIONAL_BIDS:
            return (s & STATE_BIT_OPEN) && a->conditionalKind != 0;
        // Example: recentDays 7 keeps a record added 7 days and 23 hours ago (7) and drops one
        // added 8 days ago. A future time gives a negative difference that truncates toward zero,
        // so it is kept.
        case VIEW_RECENT:
            // Whole days; a time in the future counts as recent.
            return (now - a->timeAdded) / 86400 <= recentDays;
        case VIEW_ENDED_RECENTLY: {
            // The end time, or for an unset one: now for an open auction, else the time added.
            const bool unset = a->endTime == AuctionNullTime() || a->endTime == AuctionFarTime();
            const CTime reference = !unset ? a->endTime : (s & STATE_BIT_OPEN) ? now : a->timeAdded;
            return (now - reference) / 86400 <= recentDays;
        }
        default:
            if (statusSet) {
                bool pending = s == STATE_OUTBID || s == STATE_HIGH_BIDDER || s == STATE_PENDING_BID;
                if (filter & VIEW_PENDING_BIDS)
                    pending = pending && a->bidType == BIDTYPE_SNIPE;
                return pending;
            }
            return s == filter;
    }
}

}  // namespace

// Appends to out without clearing it and returns out's full size. The deleted view always walks
// the deleted list and ignores source. Each kept record is keyed by its index in the walked list.
// Web snipes among kept records are counted, and unsynced ones are counted separately. Takes no
// lock.
int CManagerAuctions::SelectItems(CQVArray& out, int filter, int group, int kind, const CQVArray* source,
                                  bool statusSet, int* pendingCount, int* pendingMarkedCount) {
    const CQVArray& walk = filter == VIEW_DELETED ? deleted_ : (source ? *source : *this);
    const CTime now = CTime::GetCurrentTime();
    for (int i = 0; i < walk.GetSize(); ++i) {
        CAuctionItem* a = AuctionAt(walk, i);
        if (group > 0 && a->bidGroup != group)
            continue;
        if ((kind == 1 || kind == 2) && a->listingKind != kind)
            continue;
        if (!KeptByView(a, filter, statusSet, now, options_.recentAuctionDays))
            continue;
        out.AddWithKey(i, a);
        if (a->itemFlags & IF_WEB_SNIPE) {
            if (pendingCount)
                ++*pendingCount;
            if (pendingMarkedCount && (a->itemFlags & IF_WEB_SNIPE_UNSYNCED))
                ++*pendingMarkedCount;
        }
    }
    return out.GetSize();
}

// The number of pending web snipes not yet synced; 0 when the lock fails.
int CManagerAuctions::CountPendingWebSnipes() {
    ScopedGlobalLock lock(LOCK_ITEMS);
    if (!lock)
        return 0;
    CQVArray kept;
    int marked = 0;
    SelectItems(kept, VIEW_PENDING_BIDS, 0, 0, nullptr, true, nullptr, &marked);
    return marked;
}

// Appends each snipe account of a record in an exact pending state, skipping names already in out
// (case-insensitive, including names that were there before). Returns out's size.
int CManagerAuctions::CollectSnipeUsers(std::vector<std::string>& out) const {
    for (CObject* o : *this) {
        auto* a = static_cast<CAuctionItem*>(o);
        if (a->state != STATE_OUTBID && a->state != STATE_HIGH_BIDDER && a->state != STATE_PENDING_BID)
            continue;
        if (!a->snipeAccount[0])
            continue;
        bool seen = std::any_of(out.begin(), out.end(), [&](const std::string& n) {
            return strcasecmp(n.c_str(), a->snipeAccount) == 0;
        });
        if (!seen)
            out.emplace_back(a->snipeAccount);
    }
    return static_cast<int>(out.size());
}

// Clears a bid group that the group manager no longer knows and notes a change to save; false only
// when the lock fails.
bool CManagerAuctions::DropMissingGroups(CQVArray* list) {
    ScopedGlobalLock lock(LOCK_ITEMS);
    if (!lock)
        return false;
    CQVArray& walk = list ? *list : *this;
    for (CObject* o : walk) {
        auto* a = static_cast<CAuctionItem*>(o);
        if (a->bidGroup != 0 && !GetGroupManager().FindById(a->bidGroup)) {
            a->bidGroup = 0;
            pendingSave_.NoteChange();
        }
    }
    return true;
}

// Picks the earliest bid time among unclosed snipes not excluded, with a set bid time and an end
// after the service's time; without that time none qualify. Example: bid at 10:00:00 and service
// time 09:58:30 give 90 seconds, and outTime is the local clock plus 90. A passed bid time returns
// 0; with no snipe it also returns 0, so outAuction tells the cases apart.
int64_t CManagerAuctions::GetNextSnipeTime(const CQVArray* exclude, CTime* outTime,
                                           CAuctionItem** outAuction) const {
    CTime ebayNow;
    const bool haveNow = EbayNow(&ebayNow);
    CAuctionItem* best = nullptr;
    CTime bestMoment;
    for (CObject* o : *this) {
        auto* a = static_cast<CAuctionItem*>(o);
        if (a->bidType != BIDTYPE_SNIPE || (a->state & STATE_BIT_CLOSED))
            continue;
        if (exclude && exclude->IndexOf(a) >= 0)
            continue;
        const CTime moment = a->GetBidTime();
        if (moment == AuctionNullTime() || !haveNow || a->endTime <= ebayNow)
            continue;
        if (!best || moment < bestMoment) {
            best = a;
            bestMoment = moment;
        }
    }
    if (outAuction)
        *outAuction = best;
    if (!best) {
        if (outTime)
            *outTime = AuctionFarTime();
        return 0;
    }
    const int64_t s = bestMoment - ebayNow;
    if (outTime)
        *outTime = CTime::GetCurrentTime() + s;
    return std::max<int64_t>(s, 0);
}

// Moves into the main list each record whose number is not loaded yet, checked after each add, so
// a second record with one number is skipped; the skipped ones stay in list for the caller. Flag
// 0x800 skips the refresh, 0x40 keeps closed records out of it, and 0x1000 skips the view update.
// Returns 0.
int CManagerAuctions::AddImportedItems(int source, CQVArray& list, CQVArray& out, int flags) {
    {
        ScopedGlobalLock lock(LOCK_ITEMS);
        if (!lock)
            return 0;
        for (CObject* o : list) {
            auto* a = static_cast<CAuctionItem*>(o);
            if (FindItemInList(a->itemNumber, nullptr))
                continue;
            Add(a);
            out.Add(a);
        }
    }
    if (!out.IsEmpty())
        pendingSave_.NoteChange();
    // The records taken over now belong to the main list; the rest stay the caller's.
    for (CObject* o : out) {
        int i = list.IndexOf(o);
        if (i >= 0)
            list.RemoveAt(i);
    }
    if (!(flags & 0x800)) {
        CQVArray refresh;
        for (CObject* o : out) {
            auto* a = static_cast<CAuctionItem*>(o);
            if ((flags & 0x40) && (a->state & STATE_BIT_CLOSED))
                continue;
            if (!a->IsEndRecent())
                continue;
            refresh.Add(a);
        }
        QueueRefresh(source, refresh, 0, 0, true, 0, 60);
    }
    if (!(flags & 0x1000) && !out.IsEmpty())
        PostMain(EN_REFRESH_VIEW);
    return 0;
}

// Source 128, bids placed, grid tag 1; returns the number of records created. With no globals the
// account is empty, so no bids are placed.
int CManagerAuctions::AddItemsForDefaultUser(const CQVArray& list) {
    std::string name;
    if (CGlobals* globals = GetGlobalsPtr())
        globals->GetDefaultUserName(name);
    CQVArray out;
    AddItems(128, list, out, name.c_str(), true, 1);
    return out.GetSize();
}

// Closed records in list are skipped. The first listed record named as the condition item of
// another open conditional auction sets asked and returns the answer to a single question; with no
// ask hook the answer is yes.
bool CManagerAuctions::ConfirmDeleteConditional(const CQVArray& list, int* asked) {
    if (asked)
        *asked = 0;
    for (CObject* o : list) {
        auto* a = static_cast<CAuctionItem*>(o);
        if (a->state & STATE_BIT_CLOSED)
            continue;
        bool named = false;
        for (CObject* d : *this) {
            auto* b = static_cast<CAuctionItem*>(d);
            if (b != a && (b->state & STATE_BIT_OPEN) && b->conditionalKind &&
                strcasecmp(b->Extras().conditionItem, a->itemNumber) == 0)
                named = true;
        }
        if (!named)
            continue;
        if (asked)
            *asked = 1;
        return !hooks_.ask ||
               hooks_.ask(
                   "This auction is set to triger conditional bid(s) that will be cancelled.\nDo you want to "
                   "continue ?",
                   "Warning");
    }
    return true;
}

// Case-insensitive seller match appended to out; returns out's size.
int CManagerAuctions::SelectBySeller(const char* seller, CQVArray& out) const {
    for (CObject* o : *this)
        if (strcasecmp(static_cast<CAuctionItem*>(o)->seller, seller) == 0)
            out.Add(o);
    return out.GetSize();
}

// Each record is compared with the first; an empty or one-record list gives true.
bool CManagerAuctions::HaveSameCurrency(const CQVArray& list) const {
    for (int i = 1; i < list.GetSize(); ++i)
        if (AuctionAt(list, i)->GetCurrencyId() != AuctionAt(list, 0)->GetCurrencyId())
            return false;
    return true;
}

namespace {

// Minutes are not wrapped into hours: 125 gives "2:05" and 3725 gives "62:05".
std::string MinutesSeconds(int64_t seconds) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%d:%02d", static_cast<int>(seconds / 60), static_cast<int>(seconds % 60));
    return buf;
}

}  // namespace

// Each call advances the counter by one; reaching autoRefresh resets it and, unless refresh times
// are randomized, refreshes everything. Example: autoRefresh 300 and a counter of 120 give "3:00".
// A named group with a positive interval shows its own time left, a negative one "--:--", and 0
// the global countdown.
int CManagerAuctions::GetRefreshCountdownText(const char* groupName, std::string& out) {
    if (++countdownCounter_ >= options_.autoRefresh) {
        countdownCounter_ = 0;
        if (!options_.randomizeRefreshTime)
            RefreshAll(256, nullptr, false);
    }
    const std::vector<GroupValues> groups = GetGroupManager().GetAllValues();
    const GroupValues* group = nullptr;
    if (groupName && *groupName)
        for (const GroupValues& g : groups)
            if (g.name == groupName)
                group = &g;
    const CTime now = CTime::GetCurrentTime();
    if (!group || group->refreshInterval == 0) {
        // Whole minutes within the day and seconds of what is left of the period.
        const int64_t left = options_.autoRefresh - countdownCounter_;
        out = MinutesSeconds(left % 86400);
    } else if (group->refreshInterval < 0) {
        out = "--:--";
    } else {
        const int64_t left = (group->timeStamp + group->refreshInterval) - now;
        out = left <= 0 ? "waiting" : MinutesSeconds(left);
    }
    // On every 30th count, including the reset to 0, each group whose interval has run out gets
    // its time stamp set to now under the list lock and is refreshed.
    if (countdownCounter_ % 30 == 0) {
        for (const GroupValues& g : groups) {
            if (g.refreshInterval <= 0 || now - g.timeStamp <= g.refreshInterval)
                continue;
            CGroupItem* live = nullptr;
            {
                auto lock = GetGroupManager().ListLock();
                live = GetGroupManager().FindById(g.id);
                if (live)
                    live->timeStamp = now;
            }
            if (live)
                RefreshAll(256, live, false);
        }
    }
    return 0;
}

// Uses the given path, else the picture folder plus the item number. No more than 7 attempts, at
// least 60 seconds apart. A cached file containing "<title>" or "nexpected error" is deleted; a
// missing file or one under 200 bytes stamps an attempt and queues GET_ITEM_IMAGE. Returns 0.
int CManagerAuctions::CheckItemPicture(CAuctionItem* auction, const char* path) {
    if (!auction)
        return 0;
    std::filesystem::path file = path && *path ? std::filesystem::path(path)
                                               : std::filesystem::path(GetAuctionServices().pictureFolder()) /
                                                     auction->itemNumber.c_str();
    int attempts = 0;
    const int64_t since = auction->SecondsSinceAttempt(&attempts);
    if (attempts >= 7 || (attempts > 0 && since < 60))
        return 0;
    std::error_code ec;
    if (std::filesystem::exists(file, ec)) {
        std::ifstream in(file, std::ios::binary);
        const std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (content.find("<title>") != std::string::npos ||
            content.find("nexpected error") != std::string::npos)
            std::filesystem::remove(file, ec);
    }
    const bool missing = !std::filesystem::exists(file, ec);
    if (missing || std::filesystem::file_size(file, ec) < 200) {
        auction->StampAttempt(1);
        if (queue_)
            queue_->AddRequest(0, GET_ITEM_IMAGE, auction, grid_, 70, 54, 0, 0, 0, {});
    }
    return 0;
}
