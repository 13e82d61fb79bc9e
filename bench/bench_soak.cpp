// The whole headless program for about five minutes of real time: 2,000
// auctions in the list, 800 of them ending during the run, 300 snipes in four
// bid groups (two with winning limits, two that never refresh on their own),
// routine refreshes every two minutes, the fake eBay answering in 50-300 ms.
// Every 30 s it prints the process's resident memory, open files, threads and
// the drip feed's length. At the end: every snipe posted once inside its
// window [-1 s, +5 s] or cancelled by its group's rule, every ended auction
// closed within a minute of its end, the drip feed never longer than auctions
// times the two load request types; memory growth is taken over the second
// half of the run, after the start-up and the first round of refreshes. Last line:
// "rss_growth_mb_per_h=<n> drip_max=<n> ended_open_after_60s=<n> snipes_ok=<n>/<n>".
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "core/GroupItem.h"
#include "engine/ProgramHarness.h"

namespace {

constexpr int kAuctions = 2000;
constexpr int kSnipes = 300;
constexpr int kEndingOthers = 500;
constexpr int kGroups = 4;
constexpr int64_t kLeadSeconds = 5;
constexpr int64_t kFirstEndSeconds = 80;
constexpr int64_t kLastEndSeconds = 230;
constexpr int64_t kRunSeconds = kLastEndSeconds + 70;
constexpr int kRefreshSeconds = 120;
constexpr int kLoadTypes = 2;  // refreshes and adds go through the drip feed

struct Sample {
    double seconds = 0;
    double rssMb = 0;
    int fds = 0;
    int threads = 0;
    int drip = 0;
    int waiting = 0;
    int endedOpen = 0;
};

struct Summary {
    double rssGrowthMbPerHour = 0;
    int dripMax = 0;
    int endedOpenAfter60s = 0;
    int snipesOk = 0;
};
Summary g_summary;

double RssMb() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

int CountEntries(const char* folder) {
    int n = 0;
    if (DIR* d = opendir(folder)) {
        while (readdir(d)) ++n;
        closedir(d);
    }
    return n - 2;
}

int Threads() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("Threads:", 0) == 0)
            return std::stoi(line.substr(8));
    return 0;
}

bool IsCancelReason(int code) {
    return (code >= 255 && code <= 259) || (code >= 281 && code <= 287);
}

void BM_Soak(benchmark::State& state) {
    for (auto _ : state) {
        ProgramHarness program(true);
        program.routes.SetDelayRangeMs(50, 300);
        if (!program.Start(kMaxWorkingThreads)) {
            state.SkipWithError("the program did not start");
            return;
        }
        if (!ProgramHarness::Eventually(
                [&] { return program.ebayTime->IsSynchronized() && program.queue->IsReady(); }, 20000)) {
            state.SkipWithError("eBay's clock was not read");
            return;
        }
        program.auctions->Options().autoRefresh = kRefreshSeconds;

        std::vector<CGroupItem*> groups;
        for (int g = 0; g < kGroups; ++g) {
            CGroupItem* group = GetGroupManager().AddGroup();
            group->name = "group " + std::to_string(g);
            group->winningLimit = g == 0 ? 2 : g == 1 ? 3 : 0;
            group->refreshInterval = g == 2 ? 60 : g == 1 ? 0 : -1;
            groups.push_back(group);
        }

        CTime ebayNow;
        program.ebayTime->GetEbayNow(ebayNow);
        const int64_t fakeNowMs = program.site.NowMs() / 1000 * 1000;
        unsigned seed = 12345;
        auto next = [&seed](int range) {
            seed = seed * 1103515245u + 12345u;
            return static_cast<int>((seed >> 16) % static_cast<unsigned>(range));
        };
        struct Watched {
            CAuctionItem* auction;
            std::string number;
            int64_t endMs;
            bool snipe;
        };
        std::vector<Watched> watched;
        for (int i = 0; i < kAuctions; ++i) {
            const std::string number = "18" + std::to_string(1000000000 + i);
            int64_t endIn;
            if (i < kSnipes)
                endIn = kFirstEndSeconds + i * (kLastEndSeconds - kFirstEndSeconds) / kSnipes;
            else if (i < kSnipes + kEndingOthers)
                endIn =
                    kFirstEndSeconds - 20 + next(static_cast<int>(kLastEndSeconds - kFirstEndSeconds + 20));
            else
                endIn = 7200 + next(48 * 3600);
            fakes::BidItem item;
            item.number = number;
            item.endMs = fakeNowMs + endIn * 1000;
            program.routes.AddItem(item);
            CAuctionItem* a = program.LoadAuction(number, ebayNow + endIn, next(kRefreshSeconds));
            watched.push_back({a, number, item.endMs, i < kSnipes});
        }
        for (int i = 0; i < kSnipes; ++i) {
            CAuctionItem* a = watched[i].auction;
            {
                ItemLockScope lock(a, 1);
                a->bidGroup = groups[i % kGroups]->id;
            }
            program.auctions->PlaceBid(a, BIDTYPE_SNIPE, 0, 1500, 1, kLeadSeconds, ProgramHarness::kAccount,
                                       nullptr, true, false, false);
        }

        const auto began = std::chrono::steady_clock::now();
        std::vector<Sample> samples;
        int repeatedFetches = 0, itemFetches = 0;
        std::map<std::string, int64_t> lastFetch;
        for (int64_t t = 30; t <= kRunSeconds; t += 30) {
            while (std::chrono::steady_clock::now() - began < std::chrono::seconds(t)) {
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
                g_summary.dripMax = std::max(g_summary.dripMax, program.queue->CountDripFeed());
            }
            // Item pages fetched since the last sample; the same auction again within 10 s is a repeat.
            for (const fakes::RecordedRequest& r : program.site.Requests()) {
                if (r.path.rfind("/itm/-/", 0) != 0)
                    continue;
                ++itemFetches;
                auto found = lastFetch.find(r.path);
                if (found != lastFetch.end() && r.arrivalMs - found->second < 10000)
                    ++repeatedFetches;
                lastFetch[r.path] = r.arrivalMs;
            }
            program.site.ClearRequests();

            Sample s;
            s.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
            s.rssMb = RssMb();
            s.fds = CountEntries("/proc/self/fd");
            s.threads = Threads();
            s.drip = program.queue->CountDripFeed();
            s.waiting = program.queue->CountWaiting();
            const int64_t nowMs = program.site.NowMs();
            for (const Watched& w : watched)
                if (nowMs - w.endMs > 60000 && (ProgramHarness::State(w.auction) & STATE_BIT_OPEN))
                    ++s.endedOpen;
            g_summary.dripMax = std::max(g_summary.dripMax, s.drip);
            g_summary.endedOpenAfter60s = std::max(g_summary.endedOpenAfter60s, s.endedOpen);
            samples.push_back(s);
            std::printf(
                "t=%4.0f s rss=%.1f MB fds=%d threads=%d drip=%d waiting=%d ended_open_after_60s=%d\n",
                s.seconds, s.rssMb, s.fds, s.threads, s.drip, s.waiting, s.endedOpen);
            std::fflush(stdout);
        }

        // Each snipe: posted once inside its window, or cancelled by its group's rule.
        std::map<std::string, std::vector<int64_t>> posts;
        for (const fakes::BidPost& p : program.routes.BidPosts()) posts[p.item].push_back(p.arrivalMs);
        int postedOnce = 0, cancelled = 0, twice = 0, outside = 0, missed = 0;
        for (int i = 0; i < kSnipes; ++i) {
            const Watched& w = watched[i];
            const int64_t momentMs = w.endMs - kLeadSeconds * 1000;
            const auto& p = posts[w.number];
            int kept;
            {
                ItemLockScope lock(w.auction, 1);
                kept = w.auction->keptResult;
            }
            if (p.size() == 1 && p[0] >= momentMs - 1000 && p[0] <= momentMs + 5000) {
                ++postedOnce;
            } else if (p.empty() && IsCancelReason(kept)) {
                ++cancelled;
            } else {
                twice += p.size() > 1;
                outside += p.size() == 1;
                missed += p.empty();
            }
        }
        g_summary.snipesOk = postedOnce + cancelled;
        // Growth once the program settled: over the second half of the run.
        const Sample& first = samples[samples.size() / 2];
        const Sample& last = samples.back();
        const double hours = (last.seconds - first.seconds) / 3600.0;
        g_summary.rssGrowthMbPerHour = hours > 0 ? (last.rssMb - first.rssMb) / hours : 0;
        std::printf(
            "snipes: posted once in window=%d cancelled by group rule=%d posted twice=%d outside window=%d "
            "missed=%d; item pages fetched=%d, same auction again within 10 s=%.1f %%; drip bound=%d\n",
            postedOnce, cancelled, twice, outside, missed, itemFetches,
            itemFetches ? 100.0 * repeatedFetches / itemFetches : 0.0, kAuctions * kLoadTypes);
        program.Stop();
        state.counters["drip_max"] = g_summary.dripMax;
        state.counters["snipes_ok"] = g_summary.snipesOk;
    }
}

}  // namespace

BENCHMARK(BM_Soak)->Iterations(1)->Unit(benchmark::kSecond);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("rss_growth_mb_per_h=%.1f drip_max=%d ended_open_after_60s=%d snipes_ok=%d/%d\n",
                g_summary.rssGrowthMbPerHour, g_summary.dripMax, g_summary.endedOpenAfter60s,
                g_summary.snipesOk, kSnipes);
    return 0;
}
