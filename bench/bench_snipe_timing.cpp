// How close to their bid moments the program's bids reach eBay under load:
// 500 snipes ending within the same minute on the fake eBay, whose answers
// take 100-300 ms, while 1,000 other auctions ending in the same minute are
// refreshed once they ended. The whole
// headless program runs in real time: the engine thread's one-second cycle,
// the auction scan, the request queue with its drip feed and throttle, the
// workers, the executor with the real page readers, over TLS on loopback.
// The auctions are in the list from the start, as the data file loads them;
// each snipe has a lead of 5 s. eBay's seconds start 437 ms after the
// computer's, so a program that knows eBay's clock only to the second is seen.
// Runs about two and a half minutes. The last line reads "inside=<percent>
// median_ms=<n> p99_ms=<n> phase_ms=<n> queue_wait_p99_ms=<n>" (error =
// arrival at the fake minus the bid moment; inside = within [-1 s, +5 s];
// phase = where in eBay's second the engine's scans ran, median; queue wait =
// from the later of the bid's moment and its queueing to a worker starting it).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "engine/ProgramHarness.h"
#include "engine/RequestTypes.h"

namespace {

constexpr int kSnipes = 500;
constexpr int kOthers = 1000;
constexpr int64_t kLeadSeconds = 5;
// The first bid moment, seconds after the auctions are loaded: time for the preparations 45 s before.
constexpr int64_t kFirstMomentSeconds = 75;
// Requests the fake serves at once: far more than the program sends at once.
constexpr int kFakeServerThreads = 256;
// eBay's clock against the computer's.
constexpr int64_t kEbayAheadMs = 437;

int64_t Percentile(std::vector<int64_t> v, double p) {
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    size_t i = static_cast<size_t>(p * static_cast<double>(v.size() - 1) + 0.5);
    return v[std::min(i, v.size() - 1)];
}


// When each snipe's bid was queued by the scan, started by a worker and done.
struct BidTimeline {
    int64_t queuedMs = 0, startMs = 0, doneMs = 0;
};

// What the run saw: the bids' timelines and the scans' phases. Owned by the
// benchmark and shared with the environment and its executors, so it outlives
// the program (read after it stopped) and any worker still finishing a request.
class TimingRecord {
public:
    // The snipes and their bid moments (ms on eBay's clock), before the engine scans them.
    void Watch(const std::vector<std::pair<CAuctionItem*, int64_t>>& snipes) {
        std::lock_guard<std::mutex> lock(mutex_);
        for (const auto& [a, moment] : snipes) moments_[a] = moment;
    }
    std::map<const CAuctionItem*, BidTimeline> Timelines() {
        std::lock_guard<std::mutex> lock(mutex_);
        return timelines_;
    }
    std::vector<int64_t> ScanPhases() {
        std::lock_guard<std::mutex> lock(mutex_);
        return phases_;
    }

    // A scan that began at `began` and ended at `now`: the watched bids it queued get their queueing time.
    void NoteScan(int64_t began, int64_t now, const std::function<bool(CAuctionItem*)>& isQueued) {
        std::lock_guard<std::mutex> lock(mutex_);
        phases_.push_back(began % 1000);
        for (const auto& [a, moment] : moments_) {
            BidTimeline& t = timelines_[a];
            if (t.queuedMs == 0 && now > moment - 3000 && now < moment + 8000 &&
                isQueued(const_cast<CAuctionItem*>(a)))
                t.queuedMs = now;
        }
    }
    void NoteBid(const CAuctionItem* a, int64_t startMs, int64_t doneMs) {
        std::lock_guard<std::mutex> lock(mutex_);
        BidTimeline& t = timelines_[a];
        t.startMs = startMs;
        t.doneMs = doneMs;
    }

private:
    std::mutex mutex_;
    std::vector<int64_t> phases_;
    std::map<const CAuctionItem*, int64_t> moments_;
    std::map<const CAuctionItem*, BidTimeline> timelines_;
};

// The program's environment, noting the bids' timelines on the way.
class TimingEnvironment : public ProgramEnvironment {
public:
    // Times are read on eBay's clock (the fake's).
    TimingEnvironment(const ProgramObjects& objects, CManagerQueue& queue, std::function<int64_t()> ebayMs,
                      std::shared_ptr<TimingRecord> record)
        : ProgramEnvironment(objects), queue_(queue), ebayMs_(std::move(ebayMs)), record_(std::move(record)) {}

    void RunScan(EngineCycleState& state) override {
        const int64_t began = ebayMs_();
        ProgramEnvironment::RunScan(state);
        record_->NoteScan(began, ebayMs_(), [this](CAuctionItem* a) { return queue_.IsBidQueued(a, BID_ITEM); });
    }

    std::unique_ptr<IRequestExecutor> MakeExecutor(int workerIndex) override {
        return std::make_unique<Timed>(ebayMs_, record_, ProgramEnvironment::MakeExecutor(workerIndex));
    }

private:
    // Holds its own copies of the clock and the record: a worker left running
    // past its stop never reaches into the environment.
    class Timed : public IRequestExecutor {
    public:
        Timed(std::function<int64_t()> ebayMs, std::shared_ptr<TimingRecord> record,
              std::unique_ptr<IRequestExecutor> inner)
            : ebayMs_(std::move(ebayMs)), record_(std::move(record)), inner_(std::move(inner)) {}
        int ExecuteCommand(qv::MessageTarget* window, int type, void* object, int source, int argument1,
                           int argument2) override {
            const int64_t start = ebayMs_();
            const int result = inner_->ExecuteCommand(window, type, object, source, argument1, argument2);
            if (type == BID_ITEM)
                record_->NoteBid(static_cast<CAuctionItem*>(object), start, ebayMs_());
            return result;
        }

    private:
        std::function<int64_t()> ebayMs_;
        std::shared_ptr<TimingRecord> record_;
        std::unique_ptr<IRequestExecutor> inner_;
    };

    CManagerQueue& queue_;
    std::function<int64_t()> ebayMs_;
    std::shared_ptr<TimingRecord> record_;
};

struct Summary {
    double insidePercent = 0;
    int64_t medianMs = 0;
    int64_t p99Ms = 0;
    int64_t phaseMs = 0;
    int64_t queueWaitP99Ms = 0;
};
Summary g_summary;

// An auction as the data file leaves it: open, its end time known.
CAuctionItem* LoadAuction(ProgramHarness& program, const std::string& number, CTime ebayEnd) {
    return program.LoadAuction(number, ebayEnd, 3600);  // no routine refresh during the run
}

void BM_SnipeTiming(benchmark::State& state) {
    for (auto _ : state) {
        ProgramHarness program(true);
        program.routes.SetDelayRangeMs(100, 300);
        program.site.SetServerThreads(kFakeServerThreads);
        program.SetEbayClock({}, kEbayAheadMs);
        auto timing = std::make_shared<TimingRecord>();
        program.makeEnvironment = [&](const ProgramObjects& objects) {
            return std::make_unique<TimingEnvironment>(
                objects, *objects.queue, [&program] { return program.site.NowMs(); }, timing);
        };
        if (!program.Start(kMaxWorkingThreads)) {
            state.SkipWithError("the program did not start");
            return;
        }
        const auto began = std::chrono::steady_clock::now();
        // Wait for eBay's clock and the release of held-back requests.
        if (!ProgramHarness::Eventually(
                [&] { return program.ebayTime->IsSynchronized() && program.queue->IsReady(); }, 20000)) {
            state.SkipWithError("eBay's clock was not read");
            return;
        }

        // eBay's clock and the fake's, at one moment (whole seconds).
        CTime ebayNow;
        program.ebayTime->GetEbayNow(ebayNow);
        const int64_t fakeNowMs = program.site.NowMs() / 1000 * 1000;
        std::map<std::string, int64_t> momentMs;  // item -> bid moment on the fake's clock
        std::vector<CAuctionItem*> snipes;
        // The records by item number, noted as they are made: the workers rewrite them while the run lasts.
        std::map<std::string, CAuctionItem*> byNumber;
        std::vector<std::pair<CAuctionItem*, int64_t>> watched;
        for (int i = 0; i < kSnipes; ++i) {
            const std::string number = "15" + std::to_string(1000000000 + i);
            const int64_t endIn = kFirstMomentSeconds + kLeadSeconds + i * 60 / kSnipes;
            fakes::BidItem item;
            item.number = number;
            item.endMs = fakeNowMs + endIn * 1000;
            program.routes.AddItem(item);
            momentMs[number] = item.endMs - kLeadSeconds * 1000;
            snipes.push_back(LoadAuction(program, number, ebayNow + endIn));
            byNumber[number] = snipes.back();
            watched.emplace_back(snipes.back(), momentMs[number]);
        }
        timing->Watch(watched);
        // The others end in the same minute without a bid: each is refreshed once
        // more after its end, while the bids go out.
        for (int i = 0; i < kOthers; ++i) {
            const std::string number = "16" + std::to_string(1000000000 + i);
            const int64_t endIn = kFirstMomentSeconds + kLeadSeconds + i * 60 / kOthers;
            fakes::BidItem item;
            item.number = number;
            item.endMs = fakeNowMs + endIn * 1000;
            program.routes.AddItem(item);
            LoadAuction(program, number, ebayNow + endIn);
        }
        for (CAuctionItem* a : snipes)
            program.auctions->PlaceBid(a, BIDTYPE_SNIPE, 0, 1500, 1, kLeadSeconds, ProgramHarness::kAccount,
                                       nullptr, true, false, false);

        // Until every snipe posted, or 30 s after the last bid moment.
        const int64_t lastMomentMs = fakeNowMs + (kFirstMomentSeconds + 60) * 1000;
        while (program.site.NowMs() < lastMomentMs + 30000 && program.routes.BidPosts().size() < kSnipes)
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        const double wallSeconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();

        std::map<std::string, int> postsPerItem;
        std::vector<int64_t> errors, absErrors;
        int inside = 0, accepted = 0;
        for (const fakes::BidPost& post : program.routes.BidPosts()) {
            if (++postsPerItem[post.item] > 1)
                continue;
            const int64_t error = post.arrivalMs - momentMs[post.item];
            errors.push_back(error);
            absErrors.push_back(std::llabs(error));
            inside += error >= -1000 && error <= 5000;
            accepted += post.tokenValid;
        }
        // Where the time goes, per bid: bid moment to the scan that queued it,
        // queue to a worker's start, start to the post's arrival, arrival to the
        // operation's end (the fake's answer and the result page's reading).
        const auto timelines = timing->Timelines();
        std::vector<int64_t> momentToQueue, queueToStart, startToSend, sendToDone, queueWait;
        std::map<std::string, bool> seen;
        for (const fakes::BidPost& post : program.routes.BidPosts()) {
            if (seen[post.item])
                continue;
            seen[post.item] = true;
            auto found = timelines.find(byNumber[post.item]);
            if (found == timelines.end() || !found->second.queuedMs || !found->second.startMs)
                continue;
            const BidTimeline& t = found->second;
            momentToQueue.push_back(t.queuedMs - momentMs[post.item]);
            queueToStart.push_back(t.startMs - t.queuedMs);
            queueWait.push_back(t.startMs - std::max(t.queuedMs, momentMs[post.item]));
            startToSend.push_back(post.arrivalMs - t.startMs);
            sendToDone.push_back(t.doneMs - post.arrivalMs);
        }
        int twice = 0;
        for (const auto& [item, n] : postsPerItem) twice += n > 1;
        int refreshes = 0, snipePages = 0, reviews = 0;
        for (const fakes::RecordedRequest& r : program.site.Requests()) {
            refreshes += r.path.rfind("/itm/-/16", 0) == 0;
            snipePages += r.path.rfind("/itm/-/15", 0) == 0;
            reviews += r.path.rfind("/bfl/placebid/", 0) == 0;
        }
        const int bidWorkers = program.threads->BidWorkerCount();
        const int64_t uncertaintyMs = program.ebayTime->SubSecondUncertaintyMs();
        program.Stop();

        g_summary.insidePercent = 100.0 * inside / kSnipes;
        g_summary.medianMs = Percentile(absErrors, 0.5);
        g_summary.p99Ms = Percentile(absErrors, 0.99);
        g_summary.phaseMs = Percentile(timing->ScanPhases(), 0.5);
        g_summary.queueWaitP99Ms = Percentile(queueWait, 0.99);
        std::printf(
            "wall=%.0f s, snipes=%d, bids posted=%zu accepted=%d posted-twice=%d preparations=%d "
            "item pages read: snipes=%d others=%d\n",
            wallSeconds, kSnipes, errors.size(), accepted, twice, reviews, snipePages, refreshes);
        std::printf(
            "error ms (arrival - bid moment): median=%lld p99=%lld min=%lld max=%lld; "
            "absolute: median=%lld p99=%lld\n",
            static_cast<long long>(Percentile(errors, 0.5)), static_cast<long long>(Percentile(errors, 0.99)),
            static_cast<long long>(errors.empty() ? 0 : *std::min_element(errors.begin(), errors.end())),
            static_cast<long long>(errors.empty() ? 0 : *std::max_element(errors.begin(), errors.end())),
            static_cast<long long>(g_summary.medianMs), static_cast<long long>(g_summary.p99Ms));
        const auto row = [](const char* name, const std::vector<int64_t>& v) {
            std::printf("%-22s median=%lld p99=%lld ms (n=%zu)\n", name,
                        static_cast<long long>(Percentile(v, 0.5)),
                        static_cast<long long>(Percentile(v, 0.99)), v.size());
        };
        row("moment to queue", momentToQueue);
        row("queue to start", queueToStart);
        row("start to send", startToSend);
        row("send to done", sendToDone);
        row("queue wait", queueWait);
        std::printf("bid-only workers started: %d; eBay clock known to within %lld ms\n",
                    bidWorkers,
                    static_cast<long long>(uncertaintyMs));
        state.counters["inside_percent"] = g_summary.insidePercent;
        state.counters["median_abs_ms"] = static_cast<double>(g_summary.medianMs);
    }
}

}  // namespace

BENCHMARK(BM_SnipeTiming)->Iterations(1)->Unit(benchmark::kSecond);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("inside=%.1f median_ms=%lld p99_ms=%lld phase_ms=%lld queue_wait_p99_ms=%lld\n",
                g_summary.insidePercent, static_cast<long long>(g_summary.medianMs),
                static_cast<long long>(g_summary.p99Ms), static_cast<long long>(g_summary.phaseMs),
                static_cast<long long>(g_summary.queueWaitP99Ms));
    return 0;
}
