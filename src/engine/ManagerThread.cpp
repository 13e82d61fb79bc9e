/*
 * Runs the worker threads that take requests from the manager queue, carry them out and log them.
 * Start launches the configured number of general workers plus one bid-only worker; the bid-only
 * workers share a BidCrew count, and when all of them are busy another one starts, up to
 * kMaxBidWorkers. Each worker loops in WorkingThread: it waits for a signal or the idle poll, asks
 * the queue for its next request, runs it through RunRequest with its own executor, and hands it
 * back through RequestDone. RunRequest marks the auction busy, logs the start, holds a timed bid
 * until its release tick, executes it, applies the result, and decides on diagnostics and notices.
 * Stop first clears the crew's grow hook, then stops every worker, keeping any that are still
 * inside a request as stragglers to join later.
 */
#include "engine/ManagerThread.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <functional>
#include <mutex>

#include "core/AuctionItem.h"
#include "core/Utilities.h"
#include "core/ControlServices.h"
#include "core/ResultCodes.h"
#include "core/Syncronize.h"
#include "engine/AuctionEngineBridge.h"
#include "engine/BidFacts.h"
#include "engine/ManagerAuctions.h"
#include "engine/ManagerQueue.h"
#include "engine/QVMain.h"
#include "platform/Clock.h"

namespace {

// An idle worker looks into the queue at least this often.
constexpr uint32_t kIdlePollMs = 40000;

// Only auction request types carry a CAuctionItem as their object; for any other type this returns
// null, and the code below treats null as "no auction".
CAuctionItem* AuctionOf(const CRequest& r) {
    return IsAuctionType(r.type) ? static_cast<CAuctionItem*>(r.object) : nullptr;
}

// Returns empty when no bid moment is set or it cannot be converted to local time; otherwise it
// gives day.month.year hour:minute:second, such as 05.03.2024 14:07:09.
std::string BidMomentText(const CAuctionItem& a) {
    CTime moment = a.GetBidTime();
    SystemTime t;
    if (moment == AuctionNullTime() || !moment.GetLocal(t))
        return {};
    return StringPrintf("%02d.%02d.%04d %02d:%02d:%02d", t.day, t.month, t.year, t.hour, t.minute, t.second);
}

// Without an auction only the number is shown, for example "219". With an auction, the auction's
// own text for the result is formatted under its item lock.
std::string ResultText(CAuctionItem* auction, int result) {
    if (!auction)
        return StringPrintf("%d", result);
    ItemLockScope lock(auction, 1);
    return auction->FormatResultMessage(nullptr, result);
}

// The log entry's subKind is the request type and its flags are the request's Source. kind and
// icon are chosen by the caller.
void Fill(RequestLogEntry& e, int kind, int icon, const CRequest& r, CAuctionItem* auction,
          std::string text) {
    e.kind = kind;
    e.subKind = r.type;
    e.auction = auction;
    e.thread = r.worker;
    e.icon = icon;
    e.flags = r.Source;
    e.text = std::move(text);
}

// counter decides where the number in a dump name comes from: the environment's per-type counter
// when true, the worker index when false.
struct DumpNaming {
    const char* typeName;
    const char* letter;
    bool counter;
};

// Adding, after-bid and ended refreshes are all named as refreshes; only the ended refresh is
// counted. An unknown type has no name and the letter "?", so NameRequestDump falls back to the
// type number.
DumpNaming NamingOf(int type) {
    switch (type) {
        case GET_DATETIME:
            return {"GET_DATETIME", "d", false};
        case GET_REFRESH_ITEM:
        case ADD_ITEM:
        case REFRESH_AFTER_BID:
            return {"GET_REFRESH_ITEM", "r", false};
        case REFRESH_ENDED_ITEM:
            return {"GET_REFRESH_ITEM", "r", true};
        case EBAY_SIGN_IN:
            return {"EBAY_SIGN_IN", "s", true};
        case BID_ITEM:
            return {"BID_ITEM", "b", true};
        case BUY_IT_NOW_ITEM:
            return {"BUY_IT_NOW_ITEM", "u", true};
        case PRE_BID:
            return {"PRE_BID", "p", true};
        case ADD_WATCH_LIST:
            return {"ADD_WATCH_LIST", "w", false};
        case EBAY_SIGN_IN_TEST:
            return {"EBAY_SIGN_IN_TEST", "s", false};
        default:
            return {nullptr, "?", false};
    }
}

bool IsSignInCheck(int type) {
    return type == EBAY_SIGN_IN_TEST || type == EBAY_SIGN_IN;
}

}  // namespace

// Fills e for the start (start true) or the end of a request. A false return means no entry is
// written: this happens for SAVE_SETTINGS always, for a prepare bid ending in 400, and for the
// delete, save-favorites and resort requests when they end.
bool LogRequestText(bool start, RequestLogEntry& e, const CRequest& r, int result) {
    EngineEnvironment& env = GetEngineEnvironment();
    CAuctionItem* auction = AuctionOf(r);
    switch (r.type) {
        case GET_DATETIME:
        case EBAY_TIME_PROBE: {
            // The probe reads eBay's time page whichever clock the user chose.
            const char* which = r.type == EBAY_TIME_PROBE || env.UseEBayTimeServer() ? "eBay" : "official";
            if (start)
                Fill(e, 16, 27, r, nullptr, StringPrintf("Synchronizing with %s time ", which));
            else
                Fill(e, 16, 62, r, nullptr, StringPrintf("Synchronizing with %s time failed %d", which, result));
            return true;
        }
        case GET_REFRESH_ITEM:
        case ADD_ITEM:
        case REFRESH_AFTER_BID:
        case REFRESH_ENDED_ITEM:
            if (start)
                Fill(e, 8, 34, r, auction, r.type == ADD_ITEM ? "Adding" : "Refreshing");
            else
                Fill(e, 8, 34, r, auction,
                     StringPrintf("Refresh failed (%s)", ResultText(auction, result).c_str()));
            return true;
        case GET_ITEM_IMAGE:
            Fill(e, 32, 72, r, auction, "Get auction image");
            return true;
        case EBAY_SIGN_IN_TEST:
        case EBAY_SIGN_IN: {
            const char* what = r.type == EBAY_SIGN_IN_TEST ? "Check SignIn" : "SignIn";
            std::string account = env.SignInAccountName(r.object);
            CAuctionItem* signInAuction = env.SignInAuction(r.object);
            std::string text;
            if (signInAuction) {
                std::string number;
                {
                    ItemLockScope lock(signInAuction, 1);
                    number = signInAuction->itemNumber;
                }
                text = StringPrintf("%s %s for %s ", what, account.c_str(), number.c_str());
            } else {
                text = StringPrintf("%s %s ", what, account.c_str());
            }
            if (!start)
                text += StringPrintf("failed (%d)", result);
            Fill(e, 16, 66, r, signInAuction, text);
            return true;
        }
        case BID_ITEM:
        case BUY_IT_NOW_ITEM:
        case PRE_BID: {
            if (!start && r.type == PRE_BID && result == 400)
                return false;
            if (start) {
                std::string number, moment;
                double maxBid = 0;
                int quantity = 0;
                if (auction) {
                    ItemLockScope lock(auction, 1);
                    number = auction->itemNumber;
                    // maxBid is held in hundredths, so a stored 1250 is shown as 12.50.
                    maxBid = auction->maxBid / 100.0;
                    quantity = auction->bidQuantity;
                    moment = BidMomentText(*auction);
                }
                std::string text = r.type == PRE_BID
                                       ? StringPrintf("Prepare bid on auction %s %.2f %d [%s]", number.c_str(),
                                                maxBid, quantity, moment.c_str())
                                       : StringPrintf("%s on auction %s %.2f %d [%s]",
                                                r.type == BID_ITEM ? "Now - bidding" : "Now - buying",
                                                number.c_str(), maxBid, quantity, moment.c_str());
                Fill(e, 1, 29, r, auction, text);
            } else {
                // Result 500 gives icon 29 for a bid or buy and -1 for a prepare bid; any other
                // result gives 68. " (*)" is added while bit 0 of the auction's preparing state is
                // set.
                bool preparing = auction && (auction->IsPreparing() & 1);
                int icon = result == 500 ? (r.type == PRE_BID ? -1 : 29) : 68;
                Fill(e, 1, icon, r, auction, ResultText(auction, result) + (preparing ? " (*)" : ""));
            }
            return true;
        }
        case DELETE_ITEM: {
            if (!start)
                return false;
            std::string title;
            if (auction) {
                ItemLockScope lock(auction, 1);
                title = auction->title;
            }
            Fill(e, 16, 65, r, auction, StringPrintf("Delete auction ( %s )", title.c_str()));
            // Delete entries carry no worker thread (-1) in place of the request's worker.
            e.thread = -1;
            return true;
        }
        case DELETE_BLOCKED_SELLER_ITEM: {
            if (!start)
                return false;
            std::string number, seller;
            if (auction) {
                ItemLockScope lock(auction, 1);
                number = auction->itemNumber;
                seller = auction->seller;
            }
            Fill(e, 16, 65, r, auction,
                 StringPrintf("Deleting auction ( %s ) - Blocked Seller ( %s )", number.c_str(), seller.c_str()));
            e.thread = -1;
            return true;
        }
        case GET_CURRENCY_RATES:
            Fill(e, 32, 73, r, nullptr, "Initializing currency conversion rates");
            return true;
        case SAVE_FAVORITES:
            if (!start)
                return false;
            Fill(e, 16, 27, r, nullptr, "Saved favorites");
            return true;
        case RESORT_GRID:
            if (!start)
                return false;
            Fill(e, 16, 27, r, nullptr, "Resort grid");
            return true;
        case SAVE_SETTINGS:
            return false;
        case ADD_WATCH_LIST:
            if (start)
                Fill(e, 8, 41, r, auction, "Send to My eEay Watch list");
            else
                Fill(e, 8, 41, r, auction,
                     StringPrintf("Send to My eEay Watch list - failed (%s)", ResultText(auction, result).c_str()));
            return true;
        case GET_WEB_BID_RESULT:
            if (start)
                Fill(e, 8, 34, r, auction, "Refreshing bid result");
            else
                Fill(e, 8, 34, r, auction,
                     StringPrintf("Refresh bid result failed (%s)", ResultText(auction, result).c_str()));
            return true;
        default:
            Fill(e, 4, 62, r, nullptr, StringPrintf("default request %ld", static_cast<long>(r.type)));
            return true;
    }
}

// With a label the name is the label plus the number, such as "Bid3". Without one it is
// subject_letter_result_number: a plain refresh of item 1234 on worker 2 that failed with 219
// gives "1234_r_219_2". A counted type takes its number from the environment's counter even when a
// label is given.
std::string NameRequestDump(const CRequest& r, int result, const CAuctionItem* auction, int workerIndex,
                            const std::string& label) {
    DumpNaming naming = NamingOf(r.type);
    int n = naming.counter ? GetEngineEnvironment().NextRequestCounter(r.type) : workerIndex;
    if (!label.empty())
        return StringPrintf("%s%d", label.c_str(), n);
    std::string subject;
    if (auction) {
        ItemLockScope lock(auction, 1);
        subject = auction->itemNumber;
    } else {
        subject = naming.typeName ? naming.typeName : StringPrintf("%d", r.type);
    }
    return StringPrintf("%s_%s_%ld_%ld", subject.c_str(), naming.letter, static_cast<long>(result),
                  static_cast<long>(n));
}

// The exit event is set before Stop so that workers still inside a request see it during the stop
// grace time. Wait(0) below only polls whether a straggler has finished.
CManagerThread::~CManagerThread() {
    SetExitEvent();
    Stop();
    // A worker still running now is left to the process exit, and its record with it.
    for (auto& item : stragglers_) {
        if (item->finished.Wait(0)) {
            item->thread.join();
            continue;
        }
        item->thread.detach();
        (void)item.release();
    }
}

// Every item in the base collection is a CWorkThreadItem, so this cast matches what Start adds.
CWorkThreadItem* CManagerThread::Worker(int index) const {
    return static_cast<CWorkThreadItem*>(GetAt(index));
}

// Shared by the manager and every bid-only worker. total and busy are read and changed only under
// mutex, and grow is called while that lock is held.
struct BidCrew {
    std::mutex mutex;
    int total = 0;  // bid-only workers started
    int busy = 0;   // ... of which are running (or holding) a request
    std::function<void()> grow;  // cleared when the workers stop
};

CWorkThreadItem::~CWorkThreadItem() = default;

// Returns 0 before Start has created the crew.
int CManagerThread::BidWorkerCount() const {
    if (!crew_)
        return 0;
    std::lock_guard<std::mutex> lock(crew_->mutex);
    return crew_->total;
}

// lastPoll is set before the thread starts. If the thread cannot be created, running is reset and
// false is returned; the item stays with the caller.
bool CManagerThread::Launch(CManagerQueue* queue, CWorkThreadItem* item) {
    item->lastPoll = AuctionFarTime().GetTime();
    item->running = true;
    try {
        item->thread = std::thread([queue, item] { WorkingThread(queue, item); });
    } catch (const std::system_error&) {
        item->running = false;
        return false;
    }
    return true;
}

// Creates n+1 workers: indexes 0 to n-1 are general workers and index n is the first bid-only
// worker. For example, n = 4 gives general workers 0–3 and bid worker 4. The loop returns 211 at
// the first launch that fails, and the workers added before it stay in the list.
int CManagerThread::Start(int, int) {
    int n = GetEngineEnvironment().WorkingThreads();
    if (n <= 0)
        n = kDefaultWorkingThreads;
    if (n > kMaxWorkingThreads)
        n = kMaxWorkingThreads;
    workerCount_ = n;
    crew_ = std::make_shared<BidCrew>();
    // The hook captures this; Stop clears it under the crew mutex, so no worker can grow the crew
    // after stopping has begun.
    crew_->grow = [this] { GrowBidCrew(); };
    for (int index = 0; index <= n; ++index) {
        auto* item = new CWorkThreadItem(index, index == n);
        Add(item);
        if (item->bidOnly) {
            item->crew = crew_;
            std::lock_guard<std::mutex> lock(crew_->mutex);
            crew_->total = 1;
        }
        if (!Launch(&queue_, item))
            return 211;
    }
    return 0;
}

// Runs from NoteBidTaken with the crew mutex already held, which is why total and grown_ are used
// without locking again. New indexes follow on after the first bid worker: with n = 4 and total 1,
// the new worker gets index 5. These records are kept in grown_, not in the base collection.
void CManagerThread::GrowBidCrew() {
    if (crew_->total >= kMaxBidWorkers)
        return;
    auto item = std::make_unique<CWorkThreadItem>(workerCount_ + crew_->total, true);
    item->crew = crew_;
    if (!Launch(&queue_, item.get()))
        return;
    ++crew_->total;
    grown_.push_back(std::move(item));
}

// An item whose thread never started is deleted at once. Otherwise the worker gets
// kWorkerStopGraceMs to set finished before it is joined and deleted.
void CManagerThread::StopWorker(CWorkThreadItem* item) {
    if (!item->thread.joinable()) {
        delete item;
        return;
    }
    if (item->finished.Wait(kWorkerStopGraceMs)) {
        item->thread.join();
        delete item;
    } else {
        // Still inside a request: it stops at its next look at the exit event.
        // Its record stays alive for it, and its thread is joined once it ended
        // (WaitStragglers).
        stragglers_.emplace_back(item);
    }
}

// All stragglers share a single deadline, and each wait gets only the time that is left, clamped
// to 0. Stragglers that finished are joined and dropped. The return is true when none are left.
bool CManagerThread::WaitStragglers(int64_t ms) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (auto it = stragglers_.begin(); it != stragglers_.end();) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (!(*it)->finished.Wait(std::max<int64_t>(0, left.count()))) {
            ++it;
            continue;
        }
        (*it)->thread.join();
        it = stragglers_.erase(it);
    }
    return stragglers_.empty();
}

// The grow hook is cleared and grown_ is moved out under the crew lock first. This stops a worker
// that takes a bid during the stop from adding a thread that would then be missed.
int CManagerThread::Stop(int, int) {
    std::vector<std::unique_ptr<CWorkThreadItem>> grown;
    if (crew_) {
        // No worker starts another once the workers stop.
        std::lock_guard<std::mutex> lock(crew_->mutex);
        crew_->grow = nullptr;
        grown.swap(grown_);
    }
    for (CObject* o : Items()) StopWorker(static_cast<CWorkThreadItem*>(o));
    for (auto& item : grown) StopWorker(item.release());
    RemoveAll();
    return 0;
}

namespace {

// A bid-only worker took a request: when none of them is free any more, one more starts.
void NoteBidTaken(BidCrew& crew) {
    std::lock_guard<std::mutex> lock(crew.mutex);
    // Growth happens as soon as busy reaches total. With total 1, the first bid taken starts a
    // second bid-only worker, so a bid-only worker is free for the next timed bid.
    if (++crew.busy >= crew.total && crew.grow)
        crew.grow();
}

void NoteBidDone(BidCrew& crew) {
    std::lock_guard<std::mutex> lock(crew.mutex);
    --crew.busy;
}

// Holds a timed bid until its moment; false when the program is stopping first.
bool WaitForRelease(const CRequest& r) {
    qv::Clock& clock = qv::GetClock();
    for (;;) {
        const uint64_t now = clock.TickMs();
        // The loop repeats because the clock wait may return before the release tick without the
        // exit event being set; the tick is then checked again. With no exit event at all, the
        // hold gives up.
        if (now >= r.releaseTick)
            return true;
        qv::Event* exitEvent = GetSyncronize().GetExitEvent();
        if (!exitEvent)
            return false;
        if (clock.WaitEvent(*exitEvent, static_cast<int64_t>(r.releaseTick - now)))
            return false;
    }
}

}  // namespace

// Each worker owns its own executor for its whole life. When a wake-up is not a signalled request,
// the queue is asked only once kIdlePollMs (40 s) have passed since the last ask. The crew's busy
// count brackets RunRequest for bid-only workers. finished is set last, and StopWorker and
// WaitStragglers wait on it.
void CManagerThread::WorkingThread(CManagerQueue* queue, CWorkThreadItem* item) {
    EngineEnvironment& env = GetEngineEnvironment();
    std::unique_ptr<IRequestExecutor> executor = env.MakeExecutor(item->index);
    qv::Clock& clock = qv::GetClock();
    uint32_t lastPollTick = clock.TickCount();
    for (;;) {
        int wait = WaitRequest(item->bidOnly);
        if (wait == WAIT_RESULT_EXIT)
            break;
        uint32_t now = clock.TickCount();
        if (wait != WAIT_RESULT_TAKEN && TickDiff(lastPollTick, now) < kIdlePollMs)
            continue;
        lastPollTick = now;
        CRequest* request = queue->GetNextRequest(item->index, wait == WAIT_RESULT_TAKEN, item->bidOnly);
        item->lastPoll = CTime::GetCurrentTime().GetTime();
        if (!request)
            continue;
        if (item->crew)
            NoteBidTaken(*item->crew);
        RunRequest(*queue, item, request, *executor);
        if (item->crew)
            NoteBidDone(*item->crew);
    }
    item->running = false;
    item->finished.Set();
}

// Takes ownership of r from GetNextRequest and always ends by passing it to RequestDone, which
// deletes it; r must not be used after that call.
void CManagerThread::RunRequest(CManagerQueue& queue, CWorkThreadItem* item, CRequest* r,
                                IRequestExecutor& executor) {
    EngineEnvironment& env = GetEngineEnvironment();
    const int type = r->type;
    CAuctionItem* auction = AuctionOf(*r);
    const bool workerOnly = IsWorkerOnlyType(type);
    // Quiet requests get no end log entry and no diagnostic dump.
    const bool quiet = type == SAVE_FAVORITES || type == SAVE_SETTINGS || type == RESORT_GRID;
    STR_MESSAGE message;

    // Before the operation: mark the auction busy and tell the grid.
    if (auction && (IsRefreshType(type) || IsBidOrBuyType(type))) {
        // Request state 1 marks a refresh and 2 marks a bid or buy. Both are reset to 0 after the
        // operation for these types.
        auction->SetRequestState(IsRefreshType(type) ? 1 : 2, 1);
        if (r->window) {
            ItemResultRecord record{auction, 0};
            SendStrMessage(&message, r->window, UIK_ITEM_UPDATED, &record, STRMSG_FROM_WORKER);
        }
    }

    RequestLogEntry entry;
    int64_t startEntry = 0;
    // startEntry stays 0 when no start entry was logged, and then no thread status is posted at
    // the end.
    if (LogRequestText(true, entry, *r, 0))
        startEntry = env.AddLogItem(entry);

    // A snapshot taken before the operation; it is compared afterwards to see whether the request
    // changed what is known about the bid.
    const BidFacts factsBefore = BidFactsOf(auction);
    // A timed bid waits here for its moment; its time on eBay starts then.
    const bool released = !r->releaseTick || WaitForRelease(*r);
    r->MarkBegin();
    int result = 0;
    bool queueNext = true;
    if (type == SAVE_FAVORITES) {
        ScopedGlobalLock lists(LOCK_LISTS);
        if (lists && GetListsChanged()) {
            env.SaveImportLists();
            SetListsChanged(0, false);
        }
    } else if (type == SAVE_SETTINGS) {
        env.SaveSettingsAll();
        SetSettingsChanged(0, true);
    } else if (!workerOnly) {
        // A bid cancelled, reset or changed after its request was queued is dropped here, at the last
        // moment before anything is posted.
        CManagerAuctions* manager = GetManagerAuctions();
        // If the program stops before a timed bid's moment, nothing is executed: result stays 0
        // and the chained request is not queued.
        if (!released)
            queueNext = false;
        else if (IsBidOrBuyType(type) && manager && !IsBidRequestWanted(*manager, *r))
            queueNext = false;
        else
            result =
                executor.ExecuteCommand(r->window, type, r->object, r->Source, r->argument1, r->argument2);
    }
    r->MarkEnd();
    // Timing is recorded only for requests that went through the executor path. Since MarkBegin
    // follows the release wait, a held bid's waiting time is not counted.
    if (!workerOnly)
        env.RecordTiming(type, r->GetElapsed());

    // After the operation: apply the result, decide on diagnostics.
    bool writeZip = false;
    bool endEntry = !quiet;
    std::string label;
    if (type == GET_DATETIME) {
        // A clock read writes a zip on result 204 or when the last clock difference is more than
        // 10 either way.
        writeZip = result == 204 || std::abs(env.LastClockDifference()) > 10;
        if (CQVMain* main = GetQVMain())
            main->OnClockRead();
    } else if (IsRefreshType(type) && auction) {
        auction->SetRequestState(0, 1);
        // For a blocked seller, the chained request is taken off and deleted so that RequestDone
        // does not queue it.
        if (auction->GetRuntimeFlags(1) & RF_BLOCKED_SELLER)
            delete queue.DetachNext(r);
        if (result == RC_ITEM_NUMBER_INCORRECT)
            queueNext = false;
        int statusMark;
        {
            ItemLockScope lock(auction, 1);
            statusMark = auction->statusMark;
        }
        // Item status is updated on success, on RC_BID_HISTORY_LOGIN, or whenever the auction has
        // a status mark, even after other failures.
        if (result == 0 || result == RC_BID_HISTORY_LOGIN || statusMark)
            env.UpdateItemStatus(auction, r->Source);
        if (type == ADD_ITEM)
            label = "Added", writeZip = true;
        if (type == REFRESH_ENDED_ITEM)
            label = "Closed", writeZip = true;
        if (result != 0) {
            // These results fail without forcing a zip; every other nonzero result writes one. The
            // last result is stored either way.
            bool quietFailure =
                result == 219 || result == 260 || result == 261 || result == 279 || result >= 7000;
            if (!quietFailure)
                writeZip = true;
            auction->SetLastResult(type, result, 1, false);
        }
    } else if (IsSignInCheck(type)) {
        // 293 counts as success for sign-in checks. Because the test is result <= 7000, a zip is
        // written for successful sign-ins too.
        if (result == 293)
            result = 0;
        writeZip = result <= 7000;
        if (result == 0)
            label = type == EBAY_SIGN_IN_TEST ? "Check SignIn" : "SignIn";
    } else if (IsBidOrBuyType(type) && auction) {
        auction->SetRequestState(0, 1);
        // These bid results get no label, so their dump name falls back to the item-number form.
        bool unlabelled = result == 443 || result == 480 || result == 490 || result == 580 || result == 590;
        if (!unlabelled)
            label = type == BID_ITEM ? "Bid" : type == BUY_IT_NOW_ITEM ? "BuyItNow" : "PreBid";
        if (result == 400 || result == 500)
            auction->SetLastResult(type, result, 1, false);
        writeZip = true;
    } else if (type == ADD_WATCH_LIST) {
        label = "SendToWatchList";
        writeZip = true;
    } else if (type == GET_WEB_BID_RESULT && result != 0) {
        label = "WebBidRes";
        writeZip = true;
    }

    // What the request learnt about the bid is saved as soon as a user's change.
    if (auction && BidFactsOf(auction) != factsBefore)
        if (CManagerAuctions* manager = GetManagerAuctions())
            manager->PendingSave().NoteChange();

    // An end entry is logged only for failures, and 293 is not treated as a failure for any type.
    if (endEntry && result != 0 && result != 293) {
        RequestLogEntry end;
        if (LogRequestText(false, end, *r, result))
            env.AddLogItem(end);
    }

    if (!quiet) {
        RequestDumpInfo dump;
        dump.name = NameRequestDump(*r, result, auction, item->index, label);
        dump.result = result;
        dump.type = type;
        dump.auction = auction;
        dump.elapsedMs = r->GetElapsed();
        dump.requestText = r->DumpText();
        bool asked = false;
        if (auction) {
            ItemLockScope lock(auction, 1);
            // RF_SAVE_PAGES is a one-time request and is cleared once read; RF_SAVE_PAGES_2 stays
            // set and asks for a zip on every request.
            asked = auction->runtimeFlags & (RF_SAVE_PAGES | RF_SAVE_PAGES_2);
            auction->runtimeFlags &= ~RF_SAVE_PAGES;
        }
        if (asked || writeZip)
            env.WriteDiagnosticZip(dump);
    }

    // The window is sent the request's own message, with the object and the result.
    if (r->window) {
        ItemResultRecord record{r->object, result};
        SendStrMessage(&message, r->window, r->Message, &record, STRMSG_FROM_WORKER);
    }
    if (startEntry)
        env.PostThreadStatus(startEntry, StringPrintf("res=%d (%.2f sec.)", result, r->GetElapsed() / 1000.0),
                             result);
    // This is done before RequestDone, because r is deleted there.
    if (IsSignInCheck(type) && env.SignInRecordOwnedByRequest(r->object))
        env.DeleteSignInRecord(r->object);
    // Worker-only types report -1 rather than a result, since nothing was executed for them.
    queue.RequestDone(item->index, r, workerOnly ? -1 : result, queueNext);
}
