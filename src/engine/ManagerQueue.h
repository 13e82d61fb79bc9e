#pragma once
// The one request queue between the producers (engine cycle, auction manager,
// windows) and the worker threads: lowest priority number first, duplicates
// merged, add and refresh requests parked until the first sign-in checks are
// queued and then drip-fed one per second, refreshes throttled per worker,
// recent bids remembered, chained requests queued on completion.
#include <atomic>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "core/BaseItem.h"
#include "core/QVArray.h"
#include "engine/Request.h"
#include "platform/Sync.h"

class CAuctionItem;

// Sign-in activity state read by the HTTP layer's cookie saving.
constexpr int SIGNIN_ACTIVITY_RECENT = 1;  // sign-in or bid work queued in the last 3 minutes
constexpr int SIGNIN_ACTIVITY_NONE = 2;
int GetSigninActivityState();

constexpr int kMaxThrottledWorkers = 6;

class CManagerQueue : public CBaseManager {
public:
    // Starts the feeder thread unless startFeeder is false (tests drive FeedOne themselves).
    explicit CManagerQueue(bool startFeeder = true);
    ~CManagerQueue() override;

    // Queues a request. The chained request `next` always becomes the queue's:
    // it is deleted when no new request is made. Returns the new waiting request,
    // the waiting duplicate whose priority was changed, or null (duplicate kept
    // as it was, parked, drip-fed, refused picture download, lock not available).
    // The pointer is only a token: the request belongs to the queue.
    // A bid with a release tick is taken only by a bid-only worker, which
    // sends it when the ticks reach it.
    CRequest* AddRequest(int source, int type, void* object, qv::MessageTarget* window, int priority, int id,
                         CRequest* next, int message, int argument1, int value, bool lock, int argument2,
                         int options, uint64_t releaseTick = 0);
    // The next request for a worker, now in the in-progress list; null when none.
    CRequest* GetNextRequest(int workerIndex, bool signalled, bool bidOnly);
    // Queues the chained request (when asked) and deletes the finished request.
    void RequestDone(int workerIndex, CRequest* request, int result, bool queueNext);
    // Takes a running request's chained request away (under the queue lock).
    CRequest* DetachNext(CRequest* request);
    // Releases the parked requests to the drip feed; once.
    void OnUserLogins();
    // Moves the earliest-ending drip-fed request to the waiting list; false when none moved.
    bool FeedOne();
    bool IsBidQueued(const CAuctionItem* auction, int type);
    // Requests of the type waiting or running.
    int CountOfType(int type);
    int CountGroupBidRequests(int groupId, const CAuctionItem* leaveOut);
    // Drops the requests of each auction and collects the auctions into out; -1 without the lock.
    int RetireAuctions(const CQVArray& auctions, CQVArray& out);
    // Drops the auction's waiting bid, Buy It Now and prepare-bid requests; its
    // other requests stay. Returns how many went, -1 without the lock.
    int DropBidRequests(CAuctionItem* auction);
    // Takes the auction's plain refresh back out of the drip feed. True when
    // no other request stands for the auction (its request state is then 0,
    // also when a stale mark was all there was).
    bool TakeBackDripFed(CAuctionItem* auction);
    void DescribeRequest(const CRequest* request, std::string& out, bool withItem);
    void MarkSigninActivity(bool lock);
    void ClearQueued(bool alsoRecentBids);

    // Counts for the engine, the trace window and tests (under the queue lock).
    int CountWaiting();
    int CountInProgress();
    // Running bids still held by their worker until their moment.
    int CountHeldBids();
    // Their release ticks, earliest first.
    std::vector<uint64_t> HeldReleaseTicks();
    // Waiting requests no worker starts before the clock moves on: routine
    // refreshes in the quiet time before a bid, and throttled refreshes while
    // a worker's back-off has time left.
    int CountWaitingOnClock();
    // Workers inside a back-off on the clock, from its start until each has
    // woken from it (also once its time has come).
    int CountBackingOff() const;
    // Sign-in, bid and prepare-bid requests still waiting for a worker.
    int CountSignInWaiting();
    // Requests in progress plus sign-in work still waiting, read at one moment.
    int CountInProgressOrSignInWaiting();
    int CountParked();
    int CountDripFeed();
    int CountRecentBids();
    int AddedCount() const { return addedCount_.load(); }
    int DeleteCount() const { return deleteCount_.load(); }
    bool IsReady() const { return ready_.load(); }
    // The worker's back-off after a refused throttled request, in ms.
    static int ThrottleSleepMs(int workerIndex) { return 150 * (workerIndex + 1); }
    // No routine refresh starts this close (ms) before a queued bid's release.
    static constexpr uint64_t kQuietBeforeBidMs = 300;
    // The ticks until the next queued bid's release when it is within the
    // quiet time before it, else -1 (under the queue lock).
    int64_t QuietTimeLeftLocked(uint64_t now);

private:
    // A worker's pause on the clock while requests wait that it may not take yet.
    void BackOff(int64_t ms);
    // Whether a worker's back-off lasts past the tick now.
    bool BackOffAfter(uint64_t now) const;
    // The waiting list, in serving order: lowest priority number first, then
    // the order of arrival. Each request is also found by its duplicate key.
    struct WaitKey {
        int priority;
        uint64_t sequence;
        auto operator<=>(const WaitKey&) const = default;
    };
    using WaitingList = std::map<WaitKey, std::unique_ptr<CRequest>>;
    struct DuplicateKey {
        int type;
        void* object;
        int id;
        bool operator==(const DuplicateKey&) const = default;
    };
    struct DuplicateHash {
        size_t operator()(const DuplicateKey& k) const {
            return std::hash<void*>()(k.object) ^ (static_cast<size_t>(k.type) << 8) ^
                   static_cast<size_t>(k.id);
        }
    };

    void AddWaiting(std::unique_ptr<CRequest> request, uint64_t sequence);
    std::unique_ptr<CRequest> RemoveWaiting(WaitingList::iterator it);
    bool Throttle(int workerIndex);
    void DropRequestsOf(void* object);
    // True when a waiting, running, drip-fed or parked request acts on the object.
    bool HasRequestFor(const void* object) const;
    // An auction marked queued that no request stands for any more is marked idle.
    void SettleRequestState(CAuctionItem* auction);
    using DripFeed = std::multimap<int64_t, std::unique_ptr<CRequest>>;
    void EraseDripFed(DripFeed::iterator it);
    void AddRecentBid(const CRequest& request, CTime now);
    void FeederThread();

    // Drip-feed list: by the auction's end time when it was queued, earliest
    // first; requests with equal end times keep their order.
    DripFeed dripFeed_;
    // At most one drip-fed request per type, object and worker affinity.
    std::unordered_map<DuplicateKey, DripFeed::iterator, DuplicateHash> dripIndex_;
    WaitingList waiting_;
    std::unordered_map<DuplicateKey, WaitingList::iterator, DuplicateHash> waitingIndex_;
    uint64_t nextSequence_ = 0;
    int signInWaiting_ = 0;
    CQVArray parked_{true};
    CQVArray inProgress_{true};
    CQVArray recentBids_{true};
    std::deque<uint32_t> throttleTicks_[kMaxThrottledWorkers];
    // Release ticks of the bids queued; passed ones are dropped as they are seen.
    std::multiset<uint64_t> releases_;
    CTime lastActivity_;
    std::atomic<int> addedCount_{0};
    std::atomic<int> deleteCount_{0};
    // When each back-off under way ends (ticks); a worker takes its entry out once it woke.
    mutable std::mutex backOffMutex_;
    std::multiset<uint64_t> backOffEnds_;
    std::atomic<bool> ready_{false};
    qv::Event feederStop_{true, false};
    // Set when the drip feed gains its first request, at the tick in dripSince_:
    // an empty drip feed leaves the feeder asleep until then.
    qv::Event dripAdded_{true, false};
    uint64_t dripSince_ = 0;
    std::thread feeder_;
};

// The program's queue (set by whoever builds the global objects); null before.
CManagerQueue* GetManagerQueue();
void SetManagerQueue(CManagerQueue* queue);
// Deletes every waiting request and, when asked, the recent-bid list (before a restore).
void ClearQueuedRequests(bool alsoRecentBids);
