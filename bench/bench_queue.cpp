// Request queue under load: adding and taking with 100,000 requests waiting,
// and the bookkeeping of one engine cycle (the scan itself is measured elsewhere).
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "core/AuctionItem.h"
#include "core/Syncronize.h"
#include "engine/ManagerQueue.h"
#include "engine/ManagerThread.h"
#include "engine/QVMain.h"

namespace {

constexpr int kQueued = 100000;

std::vector<std::unique_ptr<CAuctionItem>> MakeAuctions(int n) {
    std::vector<std::unique_ptr<CAuctionItem>> auctions;
    auctions.reserve(n);
    for (int i = 0; i < n; ++i) {
        auctions.push_back(std::make_unique<CAuctionItem>());
        auctions.back()->endTime = CTime(1'800'000'000 + i);
    }
    return auctions;
}

void FillQueue(CManagerQueue& queue, std::vector<std::unique_ptr<CAuctionItem>>& auctions, int n) {
    for (int i = 0; i < n; ++i)
        queue.AddRequest(0, REFRESH_AFTER_BID, auctions[i].get(), nullptr, PRIORITY_REFRESH_AFTER_BID, -1,
                         nullptr, 5, 0, 0, true, 0, 0);
}

void DrainSemaphores() {
    while (GetSyncronize().GetRequestSemaphore()->Wait(0)) {
    }
    while (GetSyncronize().GetBidRequestSemaphore()->Wait(0)) {
    }
}

// One add and one take-and-finish while 100,000 requests wait.
void BM_QueueAddTakeWith100kWaiting(benchmark::State& state) {
    CManagerQueue queue(false);
    queue.OnUserLogins();
    auto auctions = MakeAuctions(kQueued + 1);
    FillQueue(queue, auctions, kQueued);
    CAuctionItem* extra = auctions[kQueued].get();
    for (auto _ : state) {
        queue.AddRequest(0, REFRESH_AFTER_BID, extra, nullptr, PRIORITY_BID, -1, nullptr, 5, 0, 0, true, 0,
                         0);
        CRequest* r = queue.GetNextRequest(7, true, false);
        queue.RequestDone(7, r, 0, false);
    }
    state.counters["waiting"] = queue.CountWaiting();
    DrainSemaphores();
}
BENCHMARK(BM_QueueAddTakeWith100kWaiting)->Unit(benchmark::kMicrosecond);

// A bid through the bid-only worker's path while 100,000 requests wait (the
// recent-bid list keeps a copy of every bid for three minutes).
void BM_BidAddTakeWith100kWaiting(benchmark::State& state) {
    CManagerQueue queue(false);
    queue.OnUserLogins();
    auto auctions = MakeAuctions(kQueued + 1);
    FillQueue(queue, auctions, kQueued);
    CAuctionItem* extra = auctions[kQueued].get();
    for (auto _ : state) {
        queue.AddRequest(0, BID_ITEM, extra, nullptr, PRIORITY_BID, -1, nullptr, 19, 0, 0, true, 0, 0);
        CRequest* r = queue.GetNextRequest(7, true, true);
        queue.RequestDone(7, r, 0, false);
    }
    state.counters["recentBids"] = queue.CountRecentBids();
    DrainSemaphores();
}
BENCHMARK(BM_BidAddTakeWith100kWaiting)->Unit(benchmark::kMicrosecond)->Iterations(1000);

// Filling the queue with 100,000 distinct requests (each add checks for duplicates).
void BM_QueueFill100k(benchmark::State& state) {
    auto auctions = MakeAuctions(kQueued);
    for (auto _ : state) {
        CManagerQueue queue(false);
        queue.OnUserLogins();
        FillQueue(queue, auctions, kQueued);
        benchmark::DoNotOptimize(queue.CountWaiting());
    }
    DrainSemaphores();
}
BENCHMARK(BM_QueueFill100k)->Unit(benchmark::kMillisecond)->Iterations(1);

// Drip feed: 100,000 loads kept in end-time order, then one fed per second.
void BM_DripFeedAddAndFeed(benchmark::State& state) {
    CManagerQueue queue(false);
    queue.OnUserLogins();
    auto auctions = MakeAuctions(kQueued + 1);
    for (int i = 0; i < kQueued; ++i)
        queue.AddRequest(0, GET_REFRESH_ITEM, auctions[i].get(), nullptr, PRIORITY_REFRESH, -1, nullptr, 5, 0,
                         0, true, 0, 0);
    for (auto _ : state) {
        queue.AddRequest(0, GET_REFRESH_ITEM, auctions[kQueued].get(), nullptr, PRIORITY_REFRESH, -1, nullptr,
                         5, 0, 0, true, 0, 0);
        queue.FeedOne();
        CRequest* r = queue.GetNextRequest(7, false, false);
        queue.RequestDone(7, r, 0, false);
    }
    state.counters["dripfed"] = queue.CountDripFeed();
    DrainSemaphores();
}
BENCHMARK(BM_DripFeedAddAndFeed)->Unit(benchmark::kMicrosecond);

// One pass of the engine cycle without its sleep, with 100,000 requests waiting
// and the headless environment (no scan work).
void BM_EngineCycleBookkeeping(benchmark::State& state) {
    ResetExitEvent();
    CManagerQueue queue(false);
    CManagerThread threads(queue);
    CQVMain main(queue, threads);
    queue.OnUserLogins();
    auto auctions = MakeAuctions(kQueued);
    FillQueue(queue, auctions, kQueued);
    main.BeginCycles();
    for (auto _ : state) benchmark::DoNotOptimize(main.RunPass());
    state.counters["cycles"] = main.CycleCount();
    DrainSemaphores();
}
BENCHMARK(BM_EngineCycleBookkeeping)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
