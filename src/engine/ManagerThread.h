#pragma once
// The worker threads: N ordinary workers ("WorkingThreads", 4 by default, at
// most 6) and bid-only workers that take only bids and prepare-bids, so a bid
// never waits behind refreshes. There is one bid-only worker at the start;
// whenever all of them are busy another one starts (up to kMaxBidWorkers), so
// that every bid due in the same second has a worker waiting for its moment.
// A bid with a release tick is held by its worker until the ticks reach it. Around each request a worker marks the auction busy,
// logs the start and the failure, runs the operation, applies the result,
// keeps diagnostics, notifies the request's window and tells the queue.
#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/BaseItem.h"
#include "engine/EngineEnvironment.h"
#include "engine/Request.h"
#include "platform/Sync.h"

class CManagerQueue;
struct BidCrew;

class CWorkThreadItem : public CBaseItem {
public:
    CWorkThreadItem(int index, bool bidOnly) : index(index), bidOnly(bidOnly) {}
    ~CWorkThreadItem() override;
    bool IsRunning() const { return running.load(); }
    // Seconds since 1970 of the worker's last look into the queue.
    int64_t LastPollSeconds() const { return lastPoll.load(); }

    std::thread thread;
    const int index;
    const bool bidOnly;
    std::atomic<int64_t> lastPoll{0};
    std::atomic<bool> running{false};
    qv::Event finished{true, false};
    // The bid-only workers' count of busy ones (bid-only workers only).
    std::shared_ptr<BidCrew> crew;
};

constexpr int kDefaultWorkingThreads = 4;
constexpr int kMaxWorkingThreads = 6;
// How long Stop waits for each worker before leaving it to the process exit.
constexpr int64_t kWorkerStopGraceMs = 500;
// Bid-only workers at most (each holds one bid until its moment).
constexpr int kMaxBidWorkers = 64;

class CManagerThread : public CBaseManager, public CBaseInterface {
public:
    explicit CManagerThread(CManagerQueue& queue) : queue_(queue) {}
    ~CManagerThread() override;

    // Starts N + 1 workers; 211 when a thread cannot be made (those made keep running).
    int Start(int = 0, int = 0) override;
    // After the exit event: waits for each worker up to its grace time.
    int Stop(int = 0, int = 0) override;
    // Waits up to ms in all for the workers that had not stopped within their
    // grace time, and frees those that ended. True when none is left running:
    // only then may the queue and the rest they use go.
    bool WaitStragglers(int64_t ms);
    int Idle(int = 0, int = 0) override { return 0; }

    int WorkerCount() const { return workerCount_; }
    // Bid-only workers started so far.
    int BidWorkerCount() const;
    CWorkThreadItem* Worker(int index) const;
    // Workers that had not stopped within their grace time (still running, or not yet waited for).
    int Stragglers() const { return static_cast<int>(stragglers_.size()); }

private:
    // A worker touches only its item, the queue and the environment, so one
    // left running past its grace time never reaches into this object.
    static void WorkingThread(CManagerQueue* queue, CWorkThreadItem* item);
    static void RunRequest(CManagerQueue& queue, CWorkThreadItem* item, CRequest* request,
                           IRequestExecutor& executor);
    // Starts a worker thread for the item; false when no thread could be made.
    static bool Launch(CManagerQueue* queue, CWorkThreadItem* item);
    // Starts one more bid-only worker (called by a bid-only worker under the crew's lock).
    void GrowBidCrew();
    void StopWorker(CWorkThreadItem* item);

    CManagerQueue& queue_;
    std::shared_ptr<BidCrew> crew_;
    std::vector<std::unique_ptr<CWorkThreadItem>> grown_;  // bid-only workers started later
    int workerCount_ = 0;
    std::vector<std::unique_ptr<CWorkThreadItem>> stragglers_;
};

// Fills a request's start or end log entry; false when there is nothing to log.
bool LogRequestText(bool start, RequestLogEntry& entry, const CRequest& request, int result);
// The name of a request's diagnostic archive.
std::string NameRequestDump(const CRequest& request, int result, const CAuctionItem* auction, int workerIndex,
                            const std::string& label);
