// How close to their bid moments the executor's bids reach eBay under load:
// 500 snipes ending within the same minute on the fake eBay, whose answers
// take 100-300 ms, while 1,000 other auctions are refreshed. Each snipe is
// prepared 43 s before its bid moment (lead 5 s) and sent at the moment by a
// pool of bid workers; a scan thread queues due work every 50 ms. Runs in real
// time (about two minutes). The last line reads
// "inside=<percent> median_ms=<n> p99_ms=<n>" (error = arrival at the fake
// minus the bid moment; inside = within [-1 s, +5 s]).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <queue>
#include <string>
#include <thread>
#include <vector>

#include "core/AuctionItem.h"
#include "core/Globals.h"
#include "core/Sites.h"
#include "ebay/BidResultPage.h"
#include "ebay/CookieLock.h"
#include "ebay/Http.h"
#include "engine/Exec.h"
#include "engine/RequestTypes.h"
#include "fakes/BidRoutes.h"
#include "fakes/FakeEbay.h"
#include "platform/AtomicFile.h"

namespace {

constexpr int kSnipes = 500;
constexpr int kOthers = 1000;
constexpr int kBidWorkers = 16;
constexpr int kRefreshWorkers = 2;
constexpr int64_t kLeadMs = 5000;
constexpr int64_t kPrepareAheadMs = 43000;

int64_t NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Item-page reading for the run: the price and the place-bid link.
int ReadItemPage(std::string& page, CAuctionItem& auction, int) {
    size_t p = page.find("\"bidPrice\":\"US $");
    if (p == std::string::npos) return 205;
    auction.UpdateCurrentPrice(static_cast<int>(std::stod(page.substr(p + 16)) * 100 + 0.5));
    return 0;
}

struct Snipe {
    std::unique_ptr<CAuctionItem> auction;
    int64_t bidMomentMs = 0;
    int64_t prepareMs = 0;
    bool prepareQueued = false;
    bool bidQueued = false;
    // Timeline of the bid.
    int64_t queuedMs = 0;
    int64_t startMs = 0;
    int64_t doneMs = 0;
    int result = 0;
};

struct Work {
    int64_t dueMs;
    int type;
    Snipe* snipe;
    bool operator<(const Work& o) const {
        // Bids before preparations, then the earliest first.
        if ((type == BID_ITEM) != (o.type == BID_ITEM)) return o.type == BID_ITEM;
        return dueMs > o.dueMs;
    }
};

class WorkQueue {
public:
    void Push(Work w) {
        {
            std::lock_guard<std::mutex> l(m_);
            q_.push(w);
        }
        cv_.notify_one();
    }
    bool Pop(Work& w, const std::atomic<bool>& stop) {
        std::unique_lock<std::mutex> l(m_);
        while (q_.empty()) {
            if (stop) return false;
            cv_.wait_for(l, std::chrono::milliseconds(20));
        }
        w = q_.top();
        q_.pop();
        return true;
    }

private:
    std::mutex m_;
    std::condition_variable cv_;
    std::priority_queue<Work> q_;
};

int64_t Percentile(std::vector<int64_t> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    size_t i = static_cast<size_t>(p * (v.size() - 1) + 0.5);
    return v[std::min(i, v.size() - 1)];
}

struct Summary {
    double insidePercent = 0;
    int64_t medianAbsMs = 0;
    int64_t p99AbsMs = 0;
};
Summary g_summary;

void BM_SnipeTiming(benchmark::State& state) {
    for (auto _ : state) {
        char tmpl[] = "/tmp/qv-bench-snipe-XXXXXX";
        if (!mkdtemp(tmpl)) {
            state.SkipWithError("no temporary folder");
            return;
        }
        std::filesystem::path root = tmpl;
        setenv("HOME", root.c_str(), 1);
        setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);

        fakes::FakeEbay site;
        fakes::BidRoutes routes(site);
        if (!site.Start()) {
            state.SkipWithError("fake eBay did not start");
            return;
        }
        routes.SetDelayRangeMs(100, 300);
        HttpSettings settings = DefaultHttpSettings();
        settings.caBundle = site.CaFile();
        settings.connectTo = site.ConnectToEntries();
        SetHttpSettings(settings);
        SetSignInActivityState(2);
        CGlobals globals;
        auto user = std::make_unique<CUsers>();
        user->userName = "bob";
        user->password = "secret";
        user->isDefault = 1;
        user->siteIndex = -1;
        globals.Users().push_back(std::move(user));
        qv::WriteFileAtomic(std::filesystem::path(globals.GetCommFolder()) / "bob.ZT2user",
                            "# Netscape HTTP Cookie File\n\n.ebay.com\tTRUE\t/\tTRUE\t4070908800\tsession\tx\n");
        ExecServices services;
        services.parseItemPage = ReadItemPage;
        services.parsePlaceBidUrl = fakes::FakePlaceBidAddress;
        SetExecServices(services);

        // 500 snipes whose auctions end within one minute, from 50 s on.
        const int64_t t0 = NowMs();
        std::vector<Snipe> snipes(kSnipes);
        for (int i = 0; i < kSnipes; ++i) {
            Snipe& s = snipes[i];
            std::string number = std::to_string(200000000000LL + i);
            int64_t end = t0 + 50000 + (60000LL * i) / kSnipes;
            fakes::BidItem item;
            item.number = number;
            item.endMs = end;
            routes.AddItem(item);
            s.auction = std::make_unique<CAuctionItem>();
            s.auction->SetItemNumber(number.c_str());
            s.auction->SetSnipeUser("bob", false);
            s.auction->maxBid = 2000;
            s.auction->bidQuantity = 1;
            s.auction->quantity = 1;
            s.bidMomentMs = end - kLeadMs;
            s.prepareMs = s.bidMomentMs - kPrepareAheadMs;
        }
        std::vector<std::unique_ptr<CAuctionItem>> others;
        for (int i = 0; i < kOthers; ++i) {
            std::string number = std::to_string(300000000000LL + i);
            fakes::BidItem item;
            item.number = number;
            item.endMs = t0 + 3600000;
            routes.AddItem(item);
            auto a = std::make_unique<CAuctionItem>();
            a->SetItemNumber(number.c_str());
            a->SetSnipeUser("bob", false);
            a->quantity = 1;
            others.push_back(std::move(a));
        }

        std::atomic<bool> stop{false};
        WorkQueue bids;
        std::atomic<int> refreshed{0};
        std::vector<std::thread> threads;
        // The scan: queues preparations and bids as they fall due.
        threads.emplace_back([&] {
            while (!stop) {
                int64_t now = NowMs();
                for (Snipe& s : snipes) {
                    if (!s.prepareQueued && now >= s.prepareMs) {
                        s.prepareQueued = true;
                        bids.Push({s.prepareMs, PRE_BID, &s});
                    }
                    if (!s.bidQueued && now >= s.bidMomentMs) {
                        s.bidQueued = true;
                        s.queuedMs = NowMs();
                        bids.Push({s.bidMomentMs, BID_ITEM, &s});
                    }
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
        });
        for (int w = 0; w < kBidWorkers; ++w) {
            threads.emplace_back([&, w] {
                CExec exec(w, nullptr);
                Work work;
                while (bids.Pop(work, stop)) {
                    if (work.type == BID_ITEM) work.snipe->startMs = NowMs();
                    int r = exec.ExecuteCommand(nullptr, work.type, work.snipe->auction.get(), 0, 0, 0);
                    if (work.type == BID_ITEM) {
                        work.snipe->doneMs = NowMs();
                        work.snipe->result = r;
                    }
                }
            });
        }
        for (int w = 0; w < kRefreshWorkers; ++w) {
            threads.emplace_back([&, w] {
                CExec exec(kBidWorkers + w, nullptr);
                for (size_t i = w; !stop; i += kRefreshWorkers) {
                    exec.ExecuteCommand(nullptr, GET_REFRESH_ITEM, others[i % others.size()].get(), 0, 0, 0);
                    ++refreshed;
                }
            });
        }
        const int64_t lastMoment = snipes.back().bidMomentMs;
        while (NowMs() < lastMoment + 8000) std::this_thread::sleep_for(std::chrono::milliseconds(200));
        stop = true;
        for (auto& t : threads) t.join();

        std::map<std::string, int64_t> arrival;
        std::map<std::string, int> postCount;
        for (const fakes::BidPost& p : routes.BidPosts()) {
            if (!arrival.count(p.item)) arrival[p.item] = p.arrivalMs;
            ++postCount[p.item];
        }
        std::vector<int64_t> errors, absErrors, scanToQueue, queueToStart, startToSend, sendToResponse;
        int inside = 0, twice = 0, accepted = 0;
        for (Snipe& s : snipes) {
            auto found = arrival.find(s.auction->itemNumber.str());
            if (s.result == 500) ++accepted;
            if (found == arrival.end()) continue;
            if (postCount[found->first] > 1) ++twice;
            int64_t error = found->second - s.bidMomentMs;
            errors.push_back(error);
            absErrors.push_back(error < 0 ? -error : error);
            if (error >= -1000 && error <= 5000) ++inside;
            scanToQueue.push_back(s.queuedMs - s.bidMomentMs);
            queueToStart.push_back(s.startMs - s.queuedMs);
            startToSend.push_back(found->second - s.startMs);
            sendToResponse.push_back(s.doneMs - found->second);
        }
        g_summary.insidePercent = 100.0 * inside / kSnipes;
        g_summary.medianAbsMs = Percentile(absErrors, 0.5);
        g_summary.p99AbsMs = Percentile(absErrors, 0.99);
        std::printf("bids posted=%zu accepted=%d posted-twice=%d refreshes=%d\n", arrival.size(), accepted, twice,
                    refreshed.load());
        std::printf("error ms: median=%lld p99=%lld min=%lld max=%lld\n",
                    static_cast<long long>(Percentile(errors, 0.5)), static_cast<long long>(Percentile(errors, 0.99)),
                    static_cast<long long>(Percentile(errors, 0)), static_cast<long long>(Percentile(errors, 1)));
        auto line = [](const char* name, const std::vector<int64_t>& v) {
            std::printf("%-16s median=%lld p99=%lld max=%lld ms\n", name, static_cast<long long>(Percentile(v, 0.5)),
                        static_cast<long long>(Percentile(v, 0.99)), static_cast<long long>(Percentile(v, 1)));
        };
        line("scan to queue", scanToQueue);
        line("queue to start", queueToStart);
        line("start to send", startToSend);
        line("send to response", sendToResponse);
        state.counters["inside_percent"] = g_summary.insidePercent;
        state.counters["median_abs_ms"] = static_cast<double>(g_summary.medianAbsMs);
        state.counters["p99_abs_ms"] = static_cast<double>(g_summary.p99AbsMs);

        SetExecServices({});
        SetHttpSettings(DefaultHttpSettings());
        site.Stop();
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }
}
BENCHMARK(BM_SnipeTiming)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("inside=%.1f median_ms=%lld p99_ms=%lld\n", g_summary.insidePercent,
                static_cast<long long>(g_summary.medianAbsMs), static_cast<long long>(g_summary.p99AbsMs));
    return 0;
}
