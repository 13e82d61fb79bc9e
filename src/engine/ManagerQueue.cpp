/*
 * Holds the program's request queue between the engine and its workers, keyed so that one type,
 * object and worker affinity is waiting at most once. Requests to load or refresh an auction take
 * a detour: before OnUserLogins they are parked, afterwards they join a drip feed ordered by
 * auction end time that the feeder thread lets into the waiting list one per second. Workers take
 * requests with GetNextRequest, which holds them in the in-progress list until RequestDone queues
 * any chained request and deletes them. Bid moments recorded in releases_ keep routine refreshes
 * back shortly before a bid, and Throttle and BackOff pace throttled request types per worker.
 */
#include "engine/ManagerQueue.h"

#include <algorithm>
#include <cstdio>

#include "core/AuctionItem.h"
#include "core/Syncronize.h"
#include "platform/Clock.h"

namespace {

// Process-wide sign-in activity state, read without the queue lock through GetSigninActivityState.
std::atomic<int> g_signinActivity{SIGNIN_ACTIVITY_NONE};
// The registered queue; the destructor clears it only when it still points at the queue being
// destroyed.
std::atomic<CManagerQueue*> g_queue{nullptr};

CTime Now() {
    return CTime::GetCurrentTime();
}

CRequest* At(const CQVArray& list, int i) {
    return static_cast<CRequest*>(list.GetAt(i));
}

// Holds the queue lock when asked; Locked() is false when it could not be taken.
class QueueLockScope {
public:
    // With take false nothing is locked and Locked() reports true, so callers that already hold
    // the queue lock pass false.
    explicit QueueLockScope(bool take) : taken_(take && LockQueue()), ok_(!take || taken_) {}
    ~QueueLockScope() {
        if (taken_)
            UnlockQueue();
    }
    QueueLockScope(const QueueLockScope&) = delete;
    QueueLockScope& operator=(const QueueLockScope&) = delete;
    bool Locked() const { return ok_; }

private:
    bool taken_;
    bool ok_;
};

}  // namespace

int GetSigninActivityState() {
    return g_signinActivity.load();
}

CManagerQueue* GetManagerQueue() {
    return g_queue.load();
}
void SetManagerQueue(CManagerQueue* queue) {
    g_queue.store(queue);
}

void ClearQueuedRequests(bool alsoRecentBids) {
    if (CManagerQueue* queue = GetManagerQueue())
        queue->ClearQueued(alsoRecentBids);
}

// lastActivity_ starts at construction, so the sign-in activity timeout in AddRequest counts from
// here until the first request.
CManagerQueue::CManagerQueue(bool startFeeder) : lastActivity_(Now()) {
    SetOwnsItems(true);
    if (startFeeder)
        feeder_ = std::thread([this] { FeederThread(); });
}

CManagerQueue::~CManagerQueue() {
    // The feeder stops at its next look at the stop event; it never runs a request itself.
    feederStop_.Set();
    if (feeder_.joinable())
        feeder_.join();
    if (GetManagerQueue() == this)
        SetManagerQueue(nullptr);
}

// Takes ownership of next on every path: it is chained into a new request or deleted on return.
// Returns the new waiting request, the merged duplicate when its priority was raised, or null when
// nothing new entered the waiting list (duplicate, drip-fed, parked, failed lock or an image
// already being fetched).
CRequest* CManagerQueue::AddRequest(int source, int type, void* object, qv::MessageTarget* window,
                                    int priority, int id, CRequest* next, int message, int argument1,
                                    int value, bool lock, int argument2, int options, uint64_t releaseTick) {
    // From here on an early return deletes the chained request, so a merged duplicate keeps its
    // own chain and loses this one.
    std::unique_ptr<CRequest> chained(next);
    QueueLockScope scope(lock);
    if (!scope.Locked())
        return nullptr;

    // Duplicates: same type, object and worker affinity among the waiting requests.
    CRequest* duplicate = nullptr;
    CRequest* result = nullptr;
    // Read before any insert or removal below, so the activity check sees the sign-in requests
    // that were already waiting.
    int signinWaiting = signInWaiting_;
    if (auto found = waitingIndex_.find({type, object, id}); found != waitingIndex_.end()) {
        auto it = found->second;
        duplicate = it->second.get();
        // A duplicate takes the larger priority value; removing and re-adding is needed because
        // the priority is part of the waiting list's sort key.
        if (duplicate->Priority < priority) {
            // The request keeps its age among the requests of its new priority.
            uint64_t sequence = it->first.sequence;
            std::unique_ptr<CRequest> moved = RemoveWaiting(it);
            moved->Priority = priority;
            result = moved.get();
            AddWaiting(std::move(moved), sequence);
        }
    }

    // Loads reach the waiting list directly only when ready and marked REQOPT_QUEUE_DIRECT, which
    // is how FeedOne and nothing else in this file sends them.
    bool isLoad = type == GET_REFRESH_ITEM || type == ADD_ITEM;
    // An equal load already in the drip feed absorbs this one, again keeping the larger priority
    // value.
    if (isLoad && !duplicate && ready_ && !(options & REQOPT_QUEUE_DIRECT)) {
        // Already drip-fed: merged as a waiting duplicate would be.
        if (auto found = dripIndex_.find({type, object, id}); found != dripIndex_.end()) {
            CRequest* fed = found->second->second.get();
            if (fed->Priority < priority)
                fed->Priority = priority;
            return nullptr;
        }
    }
    if (isLoad && !duplicate && (!ready_ || !(options & REQOPT_QUEUE_DIRECT))) {
        auto request = std::make_unique<CRequest>(source, type, object, window, priority, id, message,
                                                  argument1, argument2, chained.release());
        request->options = options;
        request->value = value;
        // Before OnUserLogins every load is parked whatever its options; OnUserLogins replays them
        // once the queue is ready.
        if (!ready_) {
            parked_.Add(request.release());
        } else {
            auto* auction = static_cast<CAuctionItem*>(object);
            int64_t endKey = 0;
            if (auction) {
                auction->SetRequestState(4, 1);
                ItemLockScope itemLock(auction, 1);
                // The drip feed is ordered by this end time, so the auction that ends first is let
                // in first; a null object sorts under key 0.
                endKey = auction->endTime.GetTime();
            }
            // dripSince_ marks when the feed became non-empty, and the event wakes the feeder from
            // its idle wait.
            if (dripFeed_.empty()) {
                dripSince_ = qv::GetClock().TickMs();
                dripAdded_.Set();
            }
            // Duplicate end times are kept side by side; dripIndex_ stores the iterator so merging
            // and removal need no scan.
            auto it = dripFeed_.emplace(endKey, std::move(request));
            dripIndex_[{type, object, id}] = it;
        }
        return nullptr;
    }

    CTime now = Now();
    // Any sign-in request, or one arriving while sign-ins wait, marks activity as recent;
    // otherwise the state falls back to none once the integer division gives more than 3, that is
    // after four whole minutes (239 seconds gives 3 and keeps it).
    if (IsSignInActivityType(type) || signinWaiting > 0) {
        g_signinActivity = SIGNIN_ACTIVITY_RECENT;
        lastActivity_ = now;
    } else if ((now - lastActivity_) / 60 > 3) {
        g_signinActivity = SIGNIN_ACTIVITY_NONE;
        lastActivity_ = now;
    }
    // Activity is tracked even for a merged duplicate, but nothing further is queued for it.
    if (duplicate)
        return result;

    switch (type) {
        case GET_REFRESH_ITEM:
        case ADD_ITEM:
        case BID_ITEM:
        case REFRESH_AFTER_BID:
        case PRE_BID:
            if (object)
                static_cast<CAuctionItem*>(object)->SetRequestState(4, 1);
            if (type == ADD_ITEM)
                ++addedCount_;
            break;
        // Waiting image requests were merged above; this also refuses one while the same object's
        // picture is being fetched.
        case GET_ITEM_IMAGE:
            for (CObject* o : inProgress_) {
                auto* r = static_cast<CRequest*>(o);
                if (r->type == GET_ITEM_IMAGE && r->object == object)
                    return nullptr;
            }
            break;
        // A deletion first clears every other request for the object, including chained ones of
        // running requests, so nothing touches it after it is gone.
        case DELETE_ITEM:
        case DELETE_BLOCKED_SELLER_ITEM:
            ++deleteCount_;
            DropRequestsOf(object);
            break;
        default:
            break;
    }

    auto* request = new CRequest(source, type, object, window, priority, id, message, argument1, argument2,
                                 chained.release());
    request->created = now;
    request->value = value;
    request->options = options;
    // Only BID_ITEM moments enter releases_, which drives the quiet window before a bid; other
    // timed types just carry their tick.
    if (IsTimedType(type) && releaseTick) {
        request->releaseTick = releaseTick;
        if (type == BID_ITEM)
            releases_.insert(releaseTick);
    }
    // Recorded after created is set, since AddRecentBid prunes and keeps copies by that time.
    if (IsBidWorkerType(type))
        AddRecentBid(*request, now);
    AddWaiting(std::unique_ptr<CRequest>(request), nextSequence_++);
    // The signal's flag is true for bid-worker types and timed requests, the kinds a bid-only
    // worker serves.
    SignalRequest(IsBidWorkerType(type) || request->releaseTick);
    return request;
}

// Every waiting request has both an entry ordered by priority then sequence and an index entry;
// the sign-in counter follows the same adds and removals.
void CManagerQueue::AddWaiting(std::unique_ptr<CRequest> request, uint64_t sequence) {
    CRequest* r = request.get();
    auto it = waiting_.emplace(WaitKey{r->Priority, sequence}, std::move(request)).first;
    waitingIndex_[{r->type, r->object, r->ID}] = it;
    if (IsSignInActivityType(r->type))
        ++signInWaiting_;
}

// The index entry is erased while the request is still alive, since its key is read from the
// request's fields.
std::unique_ptr<CRequest> CManagerQueue::RemoveWaiting(WaitingList::iterator it) {
    std::unique_ptr<CRequest> request = std::move(it->second);
    waitingIndex_.erase({request->type, request->object, request->ID});
    if (IsSignInActivityType(request->type))
        --signInWaiting_;
    waiting_.erase(it);
    return request;
}

// Deletes everything held for the object except requests already running and the recent-bid
// copies.
void CManagerQueue::DropRequestsOf(void* object) {
    // Running requests keep running, but queue nothing after them for this object.
    for (CObject* o : inProgress_) {
        auto* r = static_cast<CRequest*>(o);
        if (r->Next && r->Next->object == object)
            delete r->DetachNext();
    }
    for (auto it = waiting_.begin(); it != waiting_.end();) {
        auto current = it++;
        if (current->second->object == object)
            RemoveWaiting(current);
    }
    // Requests not yet let in would otherwise reach the worker after the auction is gone.
    for (auto it = dripFeed_.begin(); it != dripFeed_.end();) {
        auto current = it++;
        if (current->second->object == object)
            EraseDripFed(current);
    }
    // Walked backwards so RemoveAt does not shift entries still to be checked; parked_ does not
    // delete on removal, so the request is deleted here.
    for (int i = parked_.GetSize() - 1; i >= 0; --i) {
        CRequest* r = At(parked_, i);
        if (r->object == object) {
            parked_.RemoveAt(i);
            delete r;
        }
    }
}

// Index first, while the request the map entry owns is still alive to give its key.
void CManagerQueue::EraseDripFed(DripFeed::iterator it) {
    const CRequest& r = *it->second;
    dripIndex_.erase({r.type, r.object, r.ID});
    dripFeed_.erase(it);
}

// Scans every holding list but the recent-bid copies; the caller holds the queue lock.
bool CManagerQueue::HasRequestFor(const void* object) const {
    auto inList = [object](const CQVArray& list) {
        for (CObject* o : list)
            if (static_cast<CRequest*>(o)->object == object)
                return true;
        return false;
    };
    auto inMap = [object](const auto& map) {
        for (const auto& entry : map)
            if (entry.second->object == object)
                return true;
        return false;
    };
    return inMap(waiting_) || inList(inProgress_) || inMap(dripFeed_) || inList(parked_);
}

// Clears the auction's request state 4 only when no request for it remains anywhere; the caller
// holds the queue lock.
void CManagerQueue::SettleRequestState(CAuctionItem* auction) {
    if (!auction || HasRequestFor(auction))
        return;
    ItemLockScope itemLock(auction, 1);
    if (auction->requestState == 4)
        auction->requestState = 0;
}

// Only waiting bid and buy requests go; a running one finishes. Returns -1 when the lock could not
// be taken.
int CManagerQueue::DropBidRequests(CAuctionItem* auction) {
    QueueLockScope scope(true);
    if (!scope.Locked())
        return -1;
    int dropped = 0;
    for (auto it = waiting_.begin(); it != waiting_.end();) {
        auto current = it++;
        if (current->second->object == auction && IsBidOrBuyType(current->second->type)) {
            RemoveWaiting(current);
            ++dropped;
        }
    }
    SettleRequestState(auction);
    return dropped;
}

// True only when the auction is left with no request at all. A drip-fed refresh with a chained
// request is kept and false returned; with no drip-fed refresh at all the result still depends on
// the other lists.
bool CManagerQueue::TakeBackDripFed(CAuctionItem* auction) {
    QueueLockScope scope(true);
    if (!scope.Locked())
        return false;
    if (auto found = dripIndex_.find({GET_REFRESH_ITEM, auction, -1}); found != dripIndex_.end()) {
        if (found->second->second->Next)
            return false;
        EraseDripFed(found->second);
    }
    if (HasRequestFor(auction))
        return false;
    SettleRequestState(auction);
    return true;
}

// Copies expire after three whole minutes, pruned here on each new bid; the copy's bid time is the
// auction's at queueing, which IsBidQueued compares against.
void CManagerQueue::AddRecentBid(const CRequest& request, CTime now) {
    for (int i = recentBids_.GetSize() - 1; i >= 0; --i) {
        CRequest* r = At(recentBids_, i);
        if ((now - r->created) / 60 >= 3) {
            recentBids_.RemoveAt(i);
            r->Next = nullptr;  // shared with the queued request, never owned by the copy
            delete r;
        }
    }
    // A detached copy: its Next is cleared so it never follows or frees the queued request's
    // chain.
    auto* copy = new CRequest(request.Source);
    copy->Copy(request);
    copy->Next = nullptr;
    copy->created = request.created;
    if (auto* auction = static_cast<CAuctionItem*>(request.object)) {
        ItemLockScope itemLock(auction, 1);
        copy->bidTime = auction->GetBidTime();
    }
    recentBids_.Add(copy);
}

// True while a copy of this type for the auction was recorded under its current bid time; once the
// bid time changes the old copy no longer matches.
bool CManagerQueue::IsBidQueued(const CAuctionItem* auction, int type) {
    QueueLockScope scope(true);
    if (!scope.Locked() || !auction)
        return false;
    CTime bidTime;
    {
        ItemLockScope itemLock(auction, 1);
        bidTime = auction->GetBidTime();
    }
    for (CObject* o : recentBids_) {
        auto* r = static_cast<CRequest*>(o);
        if (r->type == type && r->object == auction && r->bidTime == bidTime)
            return true;
    }
    return false;
}

// Allows each worker at most two throttled takes in any 5000-tick window: takes at 0 and 1000
// refuse one at 3000, and at 5000 the first has aged out so a third goes through. Indexes outside
// the tracked range are never throttled.
bool CManagerQueue::Throttle(int workerIndex) {
    if (workerIndex < 0 || workerIndex >= kMaxThrottledWorkers)
        return true;
    auto& ticks = throttleTicks_[workerIndex];
    uint32_t now = qv::GetClock().TickCount();
    while (!ticks.empty() && TickDiff(ticks.front(), now) >= 5000) ticks.pop_front();
    if (ticks.size() >= 2)
        return false;
    ticks.push_back(now);
    return true;
}

// Drops bid moments already passed, then returns the time until the next one if it lies within
// kQuietBeforeBidMs, else -1; a moment exactly at now counts as passed. Caller holds the queue
// lock.
int64_t CManagerQueue::QuietTimeLeftLocked(uint64_t now) {
    while (!releases_.empty() && *releases_.begin() <= now) releases_.erase(releases_.begin());
    if (releases_.empty() || *releases_.begin() - now > kQuietBeforeBidMs)
        return -1;
    return static_cast<int64_t>(*releases_.begin() - now);
}

namespace {
// The refreshes that keep the list fresh, as opposed to those a bid waits for
// (before the bid moment, condition checks).
bool IsRoutineRefresh(const CRequest& r) {
    return (IsRefreshType(r.type) || r.type == ADD_ITEM || r.type == GET_ITEM_IMAGE) &&
           r.Priority >= PRIORITY_REFRESH_ENDING_SOON;
}
}  // namespace

// Returns the first eligible request in waiting order and moves it to the in-progress list, which
// owns it until RequestDone. Bid-only workers never see a quiet window, since quietMs stays -1 for
// them.
CRequest* CManagerQueue::GetNextRequest(int workerIndex, bool signalled, bool bidOnly) {
    CRequest* chosen = nullptr;
    bool throttled = false;
    bool stillWaiting = false;
    int64_t quietMs = -1;
    {
        QueueLockScope scope(true);
        if (!scope.Locked())
            return nullptr;
        if (!bidOnly)
            quietMs = QuietTimeLeftLocked(qv::GetClock().TickMs());
        auto chosenIt = waiting_.end();
        for (auto it = waiting_.begin(); it != waiting_.end(); ++it) {
            CRequest* r = it->second.get();
            // ID -1 means any worker may take the request; any other value pins it to that worker
            // index.
            if (r->ID != -1 && r->ID != workerIndex)
                continue;
            if (bidOnly && !IsBidWorkerType(r->type) && !r->releaseTick)
                continue;
            // A bid with its moment goes to a bid-only worker, which can wait for it.
            if (!bidOnly && r->releaseTick)
                continue;
            if (quietMs >= 0 && IsRoutineRefresh(*r))
                continue;
            chosen = r;
            chosenIt = it;
            break;  // serving order: the first eligible one has the smallest number and is the oldest
        }
        // A refused throttled request stays waiting for another worker or a later look.
        if (chosen && !bidOnly && IsThrottledType(chosen->type) && !Throttle(workerIndex)) {
            chosen = nullptr;
            throttled = true;
        }
        // SOURCE_TAKEN and the worker index mark the request as running for DescribeRequest and
        // whoever reads it later.
        if (chosen) {
            chosen->AddSourceBits(SOURCE_TAKEN);
            chosen->worker = workerIndex;
            inProgress_.Add(RemoveWaiting(chosenIt).release());
        }
        // Timed bids are no work for an ordinary worker: asking another one to look would only echo.
        stillWaiting = std::any_of(waiting_.begin(), waiting_.end(), [bidOnly](const auto& entry) {
            return bidOnly || !entry.second->releaseTick;
        });
    }
    // Nothing could be taken because of the quiet window: this worker waits until one tick past
    // the bid moment, then wakes another worker to look again.
    if (!chosen && quietMs >= 0 && stillWaiting) {
        // Looked at again once the bid is out.
        BackOff(quietMs + 1);
        SignalRequest(false);
        return nullptr;
    }
    // Another worker is asked to look before this one backs off: asked after
    // the back-off, this worker would mostly take its own signal back and the
    // request would wait out the throttle while other workers sit idle.
    if ((!chosen && signalled && stillWaiting) || throttled)
        SignalRequest(false);
    if (throttled)
        BackOff(ThrottleSleepMs(workerIndex));
    return chosen;
}

// Registers the back-off's end so CountWaitingOnClock can see it, waits up to ms unless the exit
// event is set, then unregisters. With no exit event it does not wait at all.
void CManagerQueue::BackOff(int64_t ms) {
    qv::Clock& clock = qv::GetClock();
    std::multiset<uint64_t>::iterator entry;
    {
        std::lock_guard lock(backOffMutex_);
        entry = backOffEnds_.insert(clock.TickMs() + static_cast<uint64_t>(std::max<int64_t>(ms, 0)));
    }
    if (qv::Event* exitEvent = GetSyncronize().GetExitEvent())
        clock.WaitEvent(*exitEvent, ms);
    std::lock_guard lock(backOffMutex_);
    backOffEnds_.erase(entry);
}

int CManagerQueue::CountBackingOff() const {
    std::lock_guard lock(backOffMutex_);
    return static_cast<int>(backOffEnds_.size());
}

// True when the latest registered back-off ends after now; entries whose time passed but whose
// worker has not woken do not count.
bool CManagerQueue::BackOffAfter(uint64_t now) const {
    std::lock_guard lock(backOffMutex_);
    return !backOffEnds_.empty() && *backOffEnds_.rbegin() > now;
}

// The chained request is detached under the lock because a deletion may remove it meanwhile; it is
// requeued with worker affinity -1 and its own chain, and its shell is deleted. Removing the
// request from the in-progress list deletes it, so the caller must not use it afterwards.
void CManagerQueue::RequestDone(int workerIndex, CRequest* request, int result, bool queueNext) {
    if (!request)
        return;
    CRequest* next = nullptr;
    {
        // A deletion may cut the chained request off while the request runs.
        QueueLockScope scope(true);
        if (scope.Locked())
            next = request->DetachNext();
    }
    if (next) {
        // Without REQOPT_QUEUE_DIRECT a chained load goes through the drip feed like any other.
        if (queueNext) {
            AddRequest(next->Source, next->type, next->object, next->window, next->Priority, -1,
                       next->DetachNext(), next->Message, next->argument1, 0, true, next->argument2,
                       next->options);
        }
        delete next;
    }
    QueueLockScope scope(true);
    if (!scope.Locked())
        return;
    inProgress_.RemoveItem(request);  // owned: deleted
}

CRequest* CManagerQueue::DetachNext(CRequest* request) {
    QueueLockScope scope(true);
    return scope.Locked() && request ? request->DetachNext() : nullptr;
}

// Moves the drip feed's earliest-ending request into the waiting list; REQOPT_QUEUE_DIRECT makes
// AddRequest bypass the feed this time. The extracted shell is deleted at return.
bool CManagerQueue::FeedOne() {
    QueueLockScope scope(true);
    if (!scope.Locked() || dripFeed_.empty())
        return false;
    auto first = dripFeed_.begin();
    dripIndex_.erase({first->second->type, first->second->object, first->second->ID});
    auto node = dripFeed_.extract(first);
    std::unique_ptr<CRequest> r = std::move(node.mapped());
    AddRequest(r->Source, r->type, r->object, r->window, r->Priority, -1, r->DetachNext(), r->Message,
               r->argument1, 0, true, r->argument2, r->options | REQOPT_QUEUE_DIRECT);
    return true;
}

// Lets one drip-fed request in a second, on the seconds of its own start: a
// request drip-fed at any moment goes in at the next of those seconds. With
// nothing to let in it sleeps until a request is drip-fed, looking again at
// least this often.
void CManagerQueue::FeederThread() {
    constexpr uint64_t kFeedMs = 1000;
    constexpr int64_t kIdleLookMs = 40000;
    qv::Clock& clock = qv::GetClock();
    qv::Event* exitEvent = GetSyncronize().GetExitEvent();
    const uint64_t start = clock.TickMs();
    // The first second boundary after tick counted from start, strictly later: with start 500,
    // tick 2300 gives 2500 and tick 2500 gives 3500.
    const auto secondAfter = [start](uint64_t tick) {
        return start + ((std::max(tick, start) - start) / kFeedMs + 1) * kFeedMs;
    };
    uint64_t lastFed = start;
    for (;;) {
        // Reset before looking at the feed, so a request drip-fed after this point still wakes the
        // wait below.
        dripAdded_.Reset();
        int64_t ms = kIdleLookMs;
        {
            QueueLockScope scope(true);
            if (!scope.Locked())
                ms = kFeedMs;
            else if (!dripFeed_.empty()) {
                // Due a second boundary after the later of when the feed filled and the last feed:
                // with start 0, a request added at 12300 goes in at 13000, the next one at 14000.
                const uint64_t due = secondAfter(std::max(dripSince_, lastFed));
                const uint64_t now = clock.TickMs();
                ms = due > now ? static_cast<int64_t>(due - now) : 0;
            }
        }
        if (ms == 0) {
            FeedOne();
            lastFed = clock.TickMs();
            continue;
        }
        // A result of 0, feederStop_ being the first event given, ends the thread; the destructor
        // sets it.
        if (clock.WaitAnyEvent({&feederStop_, &dripAdded_}, ms) == 0)
            break;
        if (exitEvent && exitEvent->IsSet())
            break;
    }
}

// Runs once: ready_ is set here and not cleared in this file. Parked loads are replayed through
// AddRequest with REQOPT_QUEUE_DIRECT cleared, so they enter the drip feed, and each shell is
// deleted.
void CManagerQueue::OnUserLogins() {
    QueueLockScope scope(true);
    if (!scope.Locked() || ready_)
        return;
    ready_ = true;
    // The parked requests are moved out first because AddRequest is called for each of them while
    // parked_ would otherwise still list them.
    CQVArray parked(false);
    for (CObject* o : parked_) parked.Add(o);
    parked_.RemoveAll();
    for (CObject* o : parked) {
        auto* r = static_cast<CRequest*>(o);
        AddRequest(r->Source, r->type, r->object, r->window, r->Priority, -1, r->DetachNext(), r->Message,
                   r->argument1, 0, true, r->argument2, r->options & ~REQOPT_QUEUE_DIRECT);
        delete r;
    }
}

// Deletes every waiting request; running, drip-fed and parked requests stay.
void CManagerQueue::ClearQueued(bool alsoRecentBids) {
    QueueLockScope scope(true);
    if (!scope.Locked())
        return;
    waitingIndex_.clear();
    waiting_.clear();
    signInWaiting_ = 0;
    if (alsoRecentBids) {
        // Next is cleared first so removing the copies leaves the queued requests' chains alone.
        for (CObject* o : recentBids_) static_cast<CRequest*>(o)->Next = nullptr;
        recentBids_.Clear();
    }
}

// Counts running and waiting bid and buy requests, not drip-fed or parked ones; groupId 0 counts
// them in every group. leaveOut and requests with no auction are skipped. Returns 0 when the lock
// fails.
int CManagerQueue::CountGroupBidRequests(int groupId, const CAuctionItem* leaveOut) {
    QueueLockScope scope(true);
    if (!scope.Locked())
        return 0;
    int count = 0;
    auto countOne = [&](const CRequest* r) {
        if (!IsBidOrBuyType(r->type))
            return;
        auto* auction = static_cast<CAuctionItem*>(r->object);
        if (!auction || auction == leaveOut)
            return;
        if (groupId != 0) {
            ItemLockScope itemLock(auction, 1);
            if (auction->bidGroup != groupId)
                return;
        }
        ++count;
    };
    for (CObject* o : inProgress_) countOne(static_cast<CRequest*>(o));
    for (const auto& entry : waiting_) countOne(entry.second.get());
    return count;
}

// Drops all requests of each auction and appends those not yet in out; the result is out's size
// including entries it already had, or -1 on a failed lock.
int CManagerQueue::RetireAuctions(const CQVArray& auctions, CQVArray& out) {
    QueueLockScope scope(true);
    if (!scope.Locked())
        return -1;
    for (CObject* auction : auctions) {
        DropRequestsOf(auction);
        if (out.IndexOf(auction) < 0)
            out.Add(auction);
    }
    return out.GetSize();
}

// Builds a one-line text of the request for logs: thread is the worker that took it and GetIt its
// bid time, left empty when that time cannot be converted to local time.
void CManagerQueue::DescribeRequest(const CRequest* r, std::string& out, bool withItem) {
    out.clear();
    if (!r)
        return;
    std::string item;
    if (withItem) {
        switch (r->type) {
            case GET_REFRESH_ITEM:
            case ADD_ITEM:
            case GET_ITEM_IMAGE:
            case BID_ITEM:
            case REFRESH_AFTER_BID:
            case PRE_BID:
            case REFRESH_ENDED_ITEM:
                if (auto* auction = static_cast<const CAuctionItem*>(r->object))
                    item = auction->itemNumber;
                break;
            default:
                break;  // sign-in records name their auction through the executor's record
        }
    }
    char when[32] = "";
    SystemTime t;
    if (r->bidTime.GetLocal(t))
        std::snprintf(when, sizeof when, "%04d.%02d.%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour,
                      t.minute, t.second);
    char buf[256];
    std::snprintf(buf, sizeof buf, "type=%d source=%d thread=%d priority=%d item=%s next=%d GetIt=%s ",
                  r->type, r->Source, r->worker, r->Priority, item.c_str(), r->Next ? 1 : 0, when);
    out = buf;
}

void CManagerQueue::MarkSigninActivity(bool lock) {
    QueueLockScope scope(lock);
    if (!scope.Locked())
        return;
    g_signinActivity = SIGNIN_ACTIVITY_RECENT;
    lastActivity_ = Now();
}

int CManagerQueue::CountWaiting() {
    QueueLockScope scope(true);
    return scope.Locked() ? static_cast<int>(waiting_.size()) : 0;
}

int CManagerQueue::CountInProgress() {
    QueueLockScope scope(true);
    return scope.Locked() ? inProgress_.GetSize() : 0;
}

// In-progress requests whose release tick is still ahead, that is timed requests a worker took and
// holds until their moment.
int CManagerQueue::CountHeldBids() {
    QueueLockScope scope(true);
    if (!scope.Locked())
        return 0;
    const uint64_t now = qv::GetClock().TickMs();
    int held = 0;
    for (CObject* o : inProgress_) held += static_cast<CRequest*>(o)->releaseTick > now;
    return held;
}

std::vector<uint64_t> CManagerQueue::HeldReleaseTicks() {
    std::vector<uint64_t> ticks;
    QueueLockScope scope(true);
    if (!scope.Locked())
        return ticks;
    const uint64_t now = qv::GetClock().TickMs();
    for (CObject* o : inProgress_)
        if (const uint64_t t = static_cast<CRequest*>(o)->releaseTick; t > now)
            ticks.push_back(t);
    std::sort(ticks.begin(), ticks.end());
    return ticks;
}

int CManagerQueue::CountOfType(int type) {
    QueueLockScope scope(true);
    if (!scope.Locked())
        return 0;
    int count = 0;
    for (const auto& entry : waiting_) count += entry.second->type == type;
    for (CObject* o : inProgress_) count += static_cast<CRequest*>(o)->type == type;
    return count;
}

// Waiting requests held back only by time: routine refreshes during the quiet window before a bid,
// and throttled types while a back-off lasts. Timed requests are left out, and one meeting both
// tests counts once.
int CManagerQueue::CountWaitingOnClock() {
    QueueLockScope scope(true);
    if (!scope.Locked())
        return 0;
    const uint64_t now = qv::GetClock().TickMs();
    const bool quiet = QuietTimeLeftLocked(now) >= 0;
    // A back-off whose time has come holds nothing back, though its worker may not have woken yet.
    const bool backingOff = BackOffAfter(now);
    int count = 0;
    for (const auto& entry : waiting_) {
        const CRequest& r = *entry.second;
        if (r.releaseTick)
            continue;  // a bid-only worker takes it at once
        count += (quiet && IsRoutineRefresh(r)) || (backingOff && IsThrottledType(r.type));
    }
    return count;
}

int CManagerQueue::CountSignInWaiting() {
    QueueLockScope scope(true);
    if (!scope.Locked())
        return 0;
    return signInWaiting_;
}

int CManagerQueue::CountInProgressOrSignInWaiting() {
    QueueLockScope scope(true);
    return scope.Locked() ? inProgress_.GetSize() + signInWaiting_ : 0;
}

int CManagerQueue::CountParked() {
    QueueLockScope scope(true);
    return scope.Locked() ? parked_.GetSize() : 0;
}

int CManagerQueue::CountDripFeed() {
    QueueLockScope scope(true);
    return scope.Locked() ? static_cast<int>(dripFeed_.size()) : 0;
}

int CManagerQueue::CountRecentBids() {
    QueueLockScope scope(true);
    return scope.Locked() ? recentBids_.GetSize() : 0;
}
