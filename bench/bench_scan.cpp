// The per-cycle scan over a large auction list: every auction is read, most
// need nothing, a few are due for a refresh.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "core/AuctionItem.h"
#include "core/AuctionServices.h"
#include "engine/ManagerAuctions.h"

namespace {

// Accepts every request and remembers nothing, so the scan itself is measured.
class NullQueue : public IAuctionRequestQueue {
public:
    bool AddRequest(int, int, CAuctionItem*, qv::MessageTarget*, int, int, int, int, int,
                    const std::vector<RequestLink>&, uint64_t) override {
        return true;
    }
    bool IsBidQueued(CAuctionItem*, int) override { return false; }
    int CountGroupBidRequests(int, CAuctionItem*) override { return 0; }
    int DropBidRequests(CAuctionItem*) override { return 0; }
};

void BM_ScanCycle(benchmark::State& state) {
    ResetAuctionServices();
    GetAuctionServices().getEbayNow = [](CTime* now) {
        if (now)
            *now = CTime::GetCurrentTime();
        return true;
    };
    const CTime now = CTime::GetCurrentTime();
    NullQueue queue;
    CManagerAuctions manager;
    manager.SetQueue(&queue);
    const int count = static_cast<int>(state.range(0));
    for (int i = 0; i < count; ++i) {
        auto* a = new CAuctionItem();
        char number[16];
        std::snprintf(number, sizeof number, "1%011d", i);
        a->SetItemNumber(number);
        a->state = STATE_OPEN;
        a->endTime = now + 600 + i * 13;
        a->nextUpdate = now + 3600;
        if (i % 50 == 0) {  // every 50th a snipe
            a->bidType = BIDTYPE_SNIPE;
            a->snipeLeadSeconds = 8;
            a->maxBid = 5000;
        }
        if (i % 10 == 0)
            a->state = STATE_WON;  // some closed
        manager.Add(a);
    }
    AuctionTickState tick;
    tick.cycleCount = 100;
    for (auto _ : state) benchmark::DoNotOptimize(manager.OnCycle(&tick));
    state.SetItemsProcessed(state.iterations() * count);
    ResetAuctionServices();
}
BENCHMARK(BM_ScanCycle)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
