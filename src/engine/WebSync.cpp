/*
 * Builds and carries out one web-snipe synchronisation run. Receive collects the program's pending
 * web snipes and fetches the service's list into received_. It turns both lists, plus the
 * web-snipe events, into rows_, one row per item number, each with an action chosen by
 * DecideWebSyncAction or by the kind of source. Send then works through the rows in order: send
 * and cancel rows are queued and sent in one request, take rows become local snipes, and items
 * made along the way go to the auction list at the end. Finish logs a failed run, and Stop may
 * come from another thread at any time because each request checks it first.
 */
#include "engine/WebSync.h"

#include <strings.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "core/AuctionItem.h"
#include "core/DialogServices.h"
#include "core/Globals.h"
#include "core/Logs.h"
#include "core/Syncronize.h"
#include "core/TextCoding.h"
#include "core/Utilities.h"
#include "engine/Exec.h"
#include "engine/ManagerAuctions.h"
#include "engine/RequestDump.h"
#include "engine/RequestTypes.h"

namespace {

// Receive fills in kWebSyncRowLimit here when any row ended up limited.
constexpr const char* kLimitMessage = "Web snipes are currently limited to %d pending bids per user";
// The source passed to the executor and to every auction-manager call made in this file.
constexpr int kSource = 0;

// The mark seen at the previous run of the program (a failed run is logged
// only when web snipes changed since).
std::atomic<int> g_seenChangeMark{0};

// Case-insensitive, so user names that differ only in case count as the same snipe user.
bool SameUser(const std::string& a, const std::string& b) { return strcasecmp(a.c_str(), b.c_str()) == 0; }

// Every run summary and error in this file goes to the system log through here, with the same
// fixed arguments each time.
void LogLine(const std::string& text) { WriteLog(LOG_SYSTEM, 0, nullptr, -1, 29, 0, "%s", text.c_str()); }

// Linear search by exact item number that returns null when nothing matches; it is used on
// created_, whose items are not yet in the auction list.
CAuctionItem* FindByNumber(const CQVArray& list, const char* number) {
    for (CObject* o : list)
        if (std::strcmp(static_cast<CAuctionItem*>(o)->itemNumber.c_str(), number) == 0)
            return static_cast<CAuctionItem*>(o);
    return nullptr;
}

// The service holds the auction's snipe now; true when the auction was still
// marked as not synchronised (a mark the data file keeps).
bool MarkSynchronised(CAuctionItem* a) {
    // The flag is read and cleared under the item's lock, so the returned value is the one that
    // was cleared.
    ItemLockScope lock(a, 1);
    const bool wasUnsynced = (a->itemFlags & IF_WEB_SNIPE_UNSYNCED) != 0;
    a->itemFlags &= ~IF_WEB_SNIPE_UNSYNCED;
    return wasUnsynced;
}

}  // namespace

// The rules apply in order. An event for the number decides alone, and an item missing locally is
// taken from the web. Equal set times keep things unless bid, quantity or user differ, and
// otherwise the newer side wins. Example: local set 10:00:05 against web 10:00:00 with a local
// snipe gives SEND; swapping the times makes the difference negative, below 1, which gives TAKE.
WebSyncDecision DecideWebSyncAction(const WebSyncFacts& f) {
    WebSyncDecision d;
    if (f.haveEvent) {
        // An event no later than the web set time leaves the web snipe as the newer one, which the
        // user still has to confirm. A later event cancels the pending web snipe.
        if (f.eventTime - f.webSetTime < 1) {
            d.needsChoice = true;
            d.action = WEB_ACTION_TAKE;
        } else {
            d.action = WEB_ACTION_CANCEL_PENDING;
        }
        return d;
    }
    if (!f.loaded) {
        d.action = WEB_ACTION_TAKE;
        return d;
    }
    // Pushing the local state to the web means sending it when the local bid is a snipe, and
    // cancelling the web snipe otherwise.
    const int towardsWeb = f.localBidType == BIDTYPE_SNIPE ? WEB_ACTION_SEND : WEB_ACTION_CANCEL_PENDING;
    if (f.localSetTime == f.webSetTime) {
        d.action = WEB_ACTION_NO_CHANGE;
        // Equal set times with different values is a conflict the user must settle; the proposed
        // action favours the local side.
        if (f.localMaxBid != f.webMaxBid || f.localQuantity != f.webQuantity || !SameUser(f.localUser, f.webUser)) {
            d.needsChoice = true;
            d.action = towardsWeb;
        }
        return d;
    }
    // Equal times were handled above, so a local set time earlier than the web one takes the web
    // snipe.
    d.action = f.localSetTime - f.webSetTime < 1 ? WEB_ACTION_TAKE : towardsWeb;
    return d;
}

const char* WebSyncActionText(int action) {
    switch (action) {
    case WEB_ACTION_SEND: return "QV -> Web";
    case WEB_ACTION_CANCEL_PENDING: return "Web Cancel pending";
    case WEB_ACTION_TAKE: return "Web -> QV";
    case WEB_ACTION_NO_CHANGE: return "No change";
    case WEB_ACTION_LIMITED: return "Web limited auction";
    default: return "";
    }
}

// Zero and the auction null time both mean unset and give empty text, as does a failed local-time
// conversion.
std::string WebSyncTimeText(CTime time) {
    if (time.GetTime() == 0 || time == AuctionNullTime())
        return {};
    const std::time_t t = static_cast<std::time_t>(time.GetTime());
    std::tm local{};
    if (!localtime_r(&t, &local))
        return {};
    // 32 bytes hold the 19-character stamp with room to spare.
    char text[32];
    std::strftime(text, sizeof text, "%Y.%m.%d %H:%M:%S", &local);
    return text;
}

// Callers in this file hold the auction's lock while this reads it.
void FillWebItemFromAuction(CWEBItem& row, const CAuctionItem& a) {
    row.itemNumber = a.itemNumber.c_str();
    std::string user = a.snipeAccount.str();
    std::string password = a.Extras().snipePassword.str();
    // Without a per-auction snipe password, the snipe user's account password is used; an unknown
    // user leaves it empty.
    if (password.empty())
        if (CUsers* account = TheGlobals().FindUser(user, false, ""))
            password = account->password;
    // User and password are stored URL-encoded.
    row.account = UrlEncode(user).c_str();
    row.password = UrlEncode(password).c_str();
    row.bidValues[WEB_VALUE_S] = 0;
    row.bidValues[WEB_VALUE_T] = a.snipeLeadSeconds;
    row.bidValues[WEB_VALUE_Q] = a.bidQuantity;
    row.bidValues[WEB_VALUE_P] = a.maxBid;
    row.time = a.bidSetTime;
    row.bidGroup = a.bidGroup;
}

// While the marker is set, 1 is returned without counting, so the marker alone makes the count
// nonzero.
int CountPendingBidAuctions(CManagerAuctions& auctions) {
    if (auctions.WebSyncMarker())
        return 1;
    return auctions.CountPendingWebSnipes();
}

// ---------------------------------------------------------------- session

CWebSyncSession::CWebSyncSession(CManagerAuctions& auctions, bool automatic)
    : auctions_(auctions), automatic_(automatic) {}

// Deletes the objects still held in created_ when the session ends.
CWebSyncSession::~CWebSyncSession() { created_.DeleteAllObjects(); }

void CWebSyncSession::Status(const std::string& text) {
    if (onStatus)
        onStatus(text);
}

// stopped_ is set under execMutex_, so Request either sees it before registering its executor or
// has already registered one, which is stopped here.
void CWebSyncSession::Stop() {
    std::lock_guard lock(execMutex_);
    stopped_ = true;
    if (exec_)
        exec_->Stop();
}

// A set requester replaces the executor completely, and then no dump is written.
int CWebSyncSession::Request(int type, CWebSyncRecord& record, const char* dumpName) {
    if (stopped_)
        return RC_TRANSFER_STOPPED;
    if (requester_)
        return requester_(type, record, dumpName);
    RequestDump dump;
    std::vector<std::string> secrets{GetMemberCredentials().password};
    for (const auto& user : TheGlobals().Users())
        secrets.push_back(user->password);
    dump.SetSecrets(std::move(secrets));
    int result;
    {
        CExec exec(&dump);
        {
            // The check is repeated under the mutex: a Stop that came after the first check would
            // otherwise find no executor, and the request would run to its end.
            std::lock_guard lock(execMutex_);
            if (stopped_)
                return RC_TRANSFER_STOPPED;
            exec_ = &exec;
        }
        result = exec.ExecuteCommand(nullptr, type, &record, kSource, 0, 0);
        // exec_ is cleared before exec goes out of scope, so Stop never reaches a destroyed
        // executor.
        std::lock_guard lock(execMutex_);
        exec_ = nullptr;
    }
    // The dump is written after the executor is gone, with the request's result recorded in it.
    dump.SetError(result);
    dump.Write(dumpName);
    return result;
}

// Searches the service's list from the last receive by exact item number.
CAuctionItem* CWebSyncSession::Received(const char* number) const {
    for (CObject* o : received_.list)
        if (std::strcmp(static_cast<CAuctionItem*>(o)->itemNumber.c_str(), number) == 0)
            return static_cast<CAuctionItem*>(o);
    return nullptr;
}

// Rows are matched by exact item number; this keeps one row per number across the three row-adding
// steps.
CWEBItem* CWebSyncSession::RowOf(const char* number) const {
    for (const auto& row : rows_)
        if (std::strcmp(row->itemNumber.c_str(), number) == 0)
            return row.get();
    return nullptr;
}

int CWebSyncSession::Receive() {
    Status("Receiving ...");
    // Holds the pointers only, without owning the auctions.
    CQVArray local(false);
    {
        // If the items lock cannot be taken, nothing is selected and localCount_ ends at 0, which
        // also keeps Finish from logging.
        ScopedGlobalLock lock(LOCK_ITEMS);
        CQVArray pending(false);
        if (lock)
            auctions_.SelectItems(pending, VIEW_PENDING_BIDS, 0, 0, nullptr, true, nullptr, nullptr);
        // Only pending bids that carry the web-snipe flag take part.
        for (CObject* o : pending)
            if (static_cast<CAuctionItem*>(o)->itemFlags & IF_WEB_SNIPE)
                local.Add(o);
    }
    localCount_ = local.GetSize();

    const int result = Request(WEB_GET_ITEMS, received_, "QVWebGetImtes");
    // A result of 0 after Stop is still reported as stopped.
    if (stopped_)
        return result != 0 ? result : RC_TRANSFER_STOPPED;  // nobody waits for the rows any more
    message_ = received_.message;
    if (result != 0) {
        receiveError_ = StringPrintf("Receive error: %s / %d", message_.c_str(), result);
        Status(receiveError_);
        return result;
    }
    // The order matters: received rows come first, so a local snipe or an event for the same
    // number adds no second row.
    AddReceivedRows();
    AddLocalRows(local);
    AddEventRows();

    if (rows_.empty()) {
        Status("Nothing for synchronization");
        return 0;
    }
    message_.clear();
    // Limited rows stay in the grid, but their pending bids are cancelled in the program at once.
    if (limited_) {
        message_ = StringPrintf(kLimitMessage, kWebSyncRowLimit);
        CQVArray over(false);
        for (const auto& row : rows_)
            if (row->action == WEB_ACTION_LIMITED)
                if (CAuctionItem* a = auctions_.FindItem(row->itemNumber.c_str()))
                    over.Add(a);
        auctions_.CancelPendingBids(kSource, over, true, CANCEL_WEB_LIMIT, true, false, nullptr);
    }
    Status(message_);
    return 0;
}

void CWebSyncSession::AddReceivedRows() {
    // Each received snipe gets a row whose action comes from the facts gathered here, and whose
    // second text shows both set times and the user change.
    for (CObject* o : received_.list) {
        const auto* w = static_cast<CAuctionItem*>(o);
        auto row = std::make_unique<CWEBItem>();
        row->itemNumber = w->itemNumber.c_str();
        WebSyncFacts facts;
        facts.webSetTime = w->timeAdded;
        facts.webMaxBid = w->maxBid;
        facts.webQuantity = w->bidQuantity;
        facts.webUser = w->snipeAccount.str();
        CWebEvent event;
        facts.haveEvent = auctions_.FindWebEvent(w->itemNumber.c_str(), &event);
        facts.eventTime = event.time;
        CTime localSet;
        std::string localUser;
        // The local item is read under its lock. When it is missing, facts.loaded stays false and
        // the decision is TAKE unless an event exists.
        if (CAuctionItem* l = auctions_.FindItem(w->itemNumber.c_str())) {
            ItemLockScope lock(l, 1);
            facts.loaded = true;
            facts.localSetTime = l->bidSetTime;
            facts.localMaxBid = l->maxBid;
            facts.localQuantity = l->bidQuantity;
            facts.localUser = l->snipeAccount.str();
            facts.localBidType = l->bidType;
            row->bidGroup = l->bidGroup;
            row->title = l->title.c_str();
            localSet = l->bidSetTime;
            localUser = facts.localUser;
        }
        const WebSyncDecision decision = DecideWebSyncAction(facts);
        row->action = decision.action;
        // changed marks a row the user still has to decide; in a manual run Send stops at it.
        row->changed = decision.needsChoice ? 1 : 0;
        row->texts[1] = StringPrintf("Web set time: %s\nQV  set time: %s\n%s -> %s", WebSyncTimeText(w->timeAdded).c_str(),
                               WebSyncTimeText(localSet).c_str(), facts.webUser.c_str(), localUser.c_str())
                            .c_str();
        rows_.push_back(std::move(row));
    }
}

void CWebSyncSession::AddLocalRows(const CQVArray& local) {
    for (CObject* o : local) {
        auto* p = static_cast<CAuctionItem*>(o);
        if (RowOf(p->itemNumber.c_str()))
            continue;
        auto row = std::make_unique<CWEBItem>();
        {
            ItemLockScope lock(p, 1);
            FillWebItemFromAuction(*row, *p);
            row->title = p->title.c_str();
        }
        // rows_ already holds the received rows, so the limit counts them too: with 50 rows
        // present, the next local snipe becomes limited.
        if (rows_.size() + 1 < kWebSyncRowLimit + 1) {
            row->action = WEB_ACTION_SEND;
        } else {
            row->action = WEB_ACTION_LIMITED;
            limited_ = true;
        }
        // row->time was set from the auction's bid set time by FillWebItemFromAuction.
        row->texts[1] = StringPrintf("QV  set time: %s", WebSyncTimeText(row->time).c_str()).c_str();
        rows_.push_back(std::move(row));
    }
}

void CWebSyncSession::AddEventRows() {
    for (const CWebEvent& event : auctions_.WebEvents()) {
        // Placed events and numbers that already have a row are skipped. Every other event
        // proposes cancelling the web snipe, with details filled in only while the auction is
        // still in the list.
        if (event.kind == WEB_EVENT_PLACED || RowOf(event.itemNumber.c_str()))
            continue;
        auto row = std::make_unique<CWEBItem>();
        row->itemNumber = event.itemNumber.c_str();
        row->action = WEB_ACTION_CANCEL_PENDING;
        if (CAuctionItem* a = auctions_.FindItem(event.itemNumber.c_str())) {
            ItemLockScope lock(a, 1);
            FillWebItemFromAuction(*row, *a);
            row->title = a->title.c_str();
            row->texts[1] = StringPrintf("QV  set time: %s", WebSyncTimeText(row->time).c_str()).c_str();
        }
        rows_.push_back(std::move(row));
    }
}

// Out-of-range rows and limited rows are left unchanged. Any accepted choice clears changed, so
// Send no longer stops at that row.
void CWebSyncSession::SetRowAction(size_t row, int action) {
    if (row >= rows_.size() || rows_[row]->action == WEB_ACTION_LIMITED)
        return;
    rows_[row]->action = action;
    rows_[row]->changed = 0;
}

// Turns the received web snipe into a local snipe; texts[0] carries the outcome shown for the row,
// and false leaves the row pending.
bool CWebSyncSession::TakeWebSnipe(CWEBItem& row) {
    const char* number = row.itemNumber.c_str();
    CAuctionItem* w = Received(number);
    if (!w) {
        row.texts[0] = StringPrintf("Invalid auction %s", number).c_str();
        return false;
    }
    CUsers* account = TheGlobals().FindUser(w->snipeAccount.str(), false, "");
    if (!account) {
        row.texts[0] = StringPrintf("Invalid user %s on auction %s", w->snipeAccount.c_str(), number).c_str();
        return false;
    }
    CAuctionItem* l = auctions_.FindItem(number);
    // A run that stopped at a row needing a choice may have made it already;
    // the list takes what was made once a run goes through to its end.
    if (!l)
        l = FindByNumber(created_, number);
    if (!l) {
        l = new CAuctionItem();
        l->SetItemNumber(number);
        l->bidGroup = row.bidGroup;
        created_.Add(l);
        ++createdCount_;
    }
    // On a lock failure nothing is changed, and the row reports the error.
    if (!l->Lock()) {
        row.texts[0] = StringPrintf("System Lock Error auction %s", number).c_str();
        return false;
    }
    auctions_.PlaceBid(l, BIDTYPE_SNIPE, kSource, w->maxBid, w->bidQuantity, w->snipeLeadSeconds,
                       account->userName.c_str(), account->password.c_str(), false, false, true);
    // Copying the web set time makes the next comparison see equal set times, so the row then
    // decides No change when the values also match.
    l->bidSetTime = w->timeAdded;
    l->itemFlags &= ~IF_WEB_SNIPE_UNSYNCED;
    l->Unlock();
    row.texts[0] = "OK";
    row.pending = 0;
    return true;
}

int CWebSyncSession::Send(int* stoppedAt) {
    if (stoppedAt)
        *stoppedAt = -1;
    if (stopped_)
        return RC_TRANSFER_STOPPED;
    sendError_.clear();
    CWebSyncRecord send;
    std::vector<CWEBItem*> queued;
    int result = 0;
    // Rows before a stopping row are already handled: their take actions have run, but nothing has
    // been sent yet.
    for (size_t i = 0; i < rows_.size(); ++i) {
        CWEBItem& row = *rows_[i];
        // In an automatic run an undecided row is skipped instead of stopping the send.
        if (row.changed) {
            if (automatic_)
                continue;
            if (stoppedAt)
                *stoppedAt = static_cast<int>(i);
            return 0;
        }
        switch (row.action) {
        case WEB_ACTION_SEND: {
            CAuctionItem* a = auctions_.FindItem(row.itemNumber.c_str());
            if (!a) {
                Status(StringPrintf("Cannot find the auction %s", row.itemNumber.c_str()));
                break;
            }
            ItemLockScope lock(a, 1);
            // A snipe that no longer has a bid locally, or whose auction closed, is cancelled on
            // the web instead of sent.
            if (a->bidType == BIDTYPE_NONE || (a->state & STATE_BIT_CLOSED))
                row.action = WEB_ACTION_CANCEL_PENDING;
            FillWebItemFromAuction(row, *a);
            queued.push_back(&row);
            break;
        }
        case WEB_ACTION_CANCEL_PENDING: queued.push_back(&row); break;
        case WEB_ACTION_TAKE: TakeWebSnipe(row); break;
        default: break;
        }
    }
    int sent = 0;
    bool learnt = false;
    if (!queued.empty()) {
        // The request gets copies, so the service's answers land in send.list while the grid rows
        // keep their own data until the answers are read back.
        for (CWEBItem* row : queued) send.list.Add(new CWEBItem(*row));
        result = Request(WEB_SEND_ITEMS, send, "QVWebSetImtes");
        if (result != 0) {
            sendError_ = send.message;
            if (automatic_)
                LogLine(StringPrintf("Web Bid Synchronization send error: %s / %d<br>Unable to place Web Snipe!!!",
                               send.message.c_str(), result));
            return result;
        }
        // Answers are read by position: the i-th entry of send.list is taken as the answer for
        // queued[i].
        for (size_t i = 0; i < queued.size(); ++i) {
            CWEBItem& row = *queued[i];
            const auto* answer = static_cast<const CWEBItem*>(send.list.GetAt(static_cast<int>(i)));
            if (answer->errorCode != 0) {
                row.texts[0] = answer->errorText.c_str();
                continue;
            }
            // Only rows the service accepted count as sent, stop being pending and lose the
            // unsynchronised mark.
            ++sent;
            row.pending = 0;
            if (row.action == WEB_ACTION_CANCEL_PENDING)
                auctions_.OnWebItemState(row.itemNumber.c_str(), 1);
            if (CAuctionItem* a = auctions_.FindItem(row.itemNumber.c_str()))
                learnt |= MarkSynchronised(a);
        }
    }
    // That the service holds a snipe now is saved as soon as a user's change.
    if (learnt)
        auctions_.PendingSave().NoteChange();
    LogLine(StringPrintf("%sSynchronized -> send %d / receive %d ", automatic_ ? "Automatically " : "", sent,
                   static_cast<int>(rows_.size())));
    Status("Complete");
    if (!created_.IsEmpty()) {
        CQVArray added(false);
        // The ones the list takes belong to it now; the rest are freed with the session.
        auctions_.AddImportedItems(kSource, created_, added, 0);
    }
    // The marker is cleared only after a send that did not fail, so a failed or stopped run keeps
    // the pending count at 1.
    auctions_.SetWebSyncMarker(0);
    return 0;
}

int CWebSyncSession::Finish(int result) {
    const int mark = auctions_.WebChangeMark();
    // Example: a failed run with local web snipes logs once, and the next failed run logs again
    // only if WebChangeMark differs from the mark stored below.
    if (result != 0 && localCount_ > 0 && mark != g_seenChangeMark.load())
        LogLine(StringPrintf("Web Bid Synchronization error<br>%s / %d", sendError_.empty() ? message_.c_str() : sendError_.c_str(),
                       result));
    g_seenChangeMark = mark;
    return result;
}

bool CWebSyncSession::UnsynchronisedRowsRemain() const {
    for (const auto& row : rows_)
        if (row->action != WEB_ACTION_NO_CHANGE && row->action != WEB_ACTION_LIMITED && (row->changed || row->pending))
            return true;
    return false;
}
