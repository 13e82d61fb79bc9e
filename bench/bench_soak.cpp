// The whole headless program for about ten minutes of real time: 2,000
// auctions in the list, 800 of them ending during the run, 300 snipes in four
// bid groups (two with winning limits, two that never refresh on their own),
// routine refreshes every two minutes, the fake eBay answering in 50-300 ms.
// Every 30 s it prints the process's resident memory (its anonymous part,
// heap and stacks, and its file part, the program's and libraries' pages),
// the allocator's bytes in use and free, open files, threads, and what could
// grow with uptime: the drip feed, the waiting requests, the event log's
// entries, the recent bids, the parked and retired requests, the auctions'
// result texts and side records, and the bids the fake eBay recorded. At the
// end: every snipe posted once inside its window [-1 s, +5 s] or cancelled by
// its group's rule, every ended auction closed within a minute of its end,
// the drip feed never longer than auctions times the two load request types.
//
// Warm-up. The event log keeps its newest 20,000 entries; this run adds about
// three a second, so it would fill only after an hour and a half or more,
// growing some 700 bytes an entry until then. The run starts with the log
// full, as in a program that has run that long (QV_SOAK_EMPTY_LOG=1 starts it
// empty, to see the filling). Memory growth is then the trend of the second
// half's samples, after the start-up. The drip feed lets one refresh in a second,
// fewer than the 17 a second that 2,000 auctions due every two minutes ask
// for, so it never drains here: it stays below its bound and is printed with
// every sample. Last line:
// "rss_growth_mb_per_h=<n> drip_max=<n> ended_open_after_60s=<n> snipes_ok=<n>/<n>".
//
// The allocator is set up as the program's main sets it up (a capped number
// of arenas), and the engine hands free memory back while no bid is near;
// each time it does is printed with what it took.
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "core/GroupItem.h"
#include "core/Logs.h"
#include "engine/ProgramHarness.h"
#include "platform/Memory.h"

namespace {

constexpr int kAuctions = 2000;
constexpr int kSnipes = 300;
constexpr int kEndingOthers = 500;
constexpr int kGroups = 4;
constexpr int64_t kLeadSeconds = 5;
constexpr int64_t kFirstEndSeconds = 80;
constexpr int64_t kLastEndSeconds = 530;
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
    double anonMb = 0;      // of rss: heap and stacks
    double fileMb = 0;      // of rss: the program's and libraries' pages
    double heapUsedMb = 0;  // what the allocator counts in use, the threads' own caches included
    double heapFreeMb = 0;  // what it holds free inside its arenas
    size_t logEntries = 0;
    int recentBids = 0;
    int parked = 0;
    int retired = 0;
    double auctionTextsKb = 0;  // result texts and side records of the auctions
    size_t bidPosts = 0;        // bids the fake eBay recorded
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

void ReadHeap(Sample& s) {
    const struct mallinfo2 m = mallinfo2();
    s.heapUsedMb = static_cast<double>(m.uordblks + m.hblkhd) / (1024.0 * 1024.0);
    s.heapFreeMb = static_cast<double>(m.fordblks) / (1024.0 * 1024.0);
}

// The bytes an auction record holds outside its fixed fields.
size_t AuctionTextBytes(CAuctionItem* a) {
    ItemLockScope lock(a, 1);
    size_t bytes = a->resultText.capacity();
    if (a->HasExtras()) {
        const CAuctionExtras& x = a->Extras();
        bytes += sizeof(CAuctionExtras) + x.bidPageText1.capacity() + x.bidPageText2.capacity() +
                 x.statusText.capacity();
    }
    return bytes;
}

// A number of /proc/self/status, such as "Threads:" or "RssAnon:" (in kB).
long StatusField(const std::string& name) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(name, 0) == 0)
            return std::stol(line.substr(name.size()));
    return 0;
}

// Whether the event log starts full (see the warm-up above).
const bool kFillLog = [] {
    const char* empty = std::getenv("QV_SOAK_EMPTY_LOG");
    return !(empty && std::string(empty) == "1");
}();

void FillEventLog(CManagerLog& log) {
    CLogItem entry;
    for (size_t i = log.EntryCount(); i < CManagerLog::kKeptEntries; ++i) {
        FillLogItem(&entry, LOG_REFRESH, 0, nullptr, 0, 0, 0, "Earlier entry %zu", i);
        log.AddEntry(&entry, true);
    }
}

// The least-squares slope of a sample's field over time, per hour.
double TrendPerHour(const std::vector<Sample>& samples, double Sample::*field) {
    const double n = static_cast<double>(samples.size());
    double sumT = 0, sumV = 0;
    for (const Sample& s : samples) sumT += s.seconds, sumV += s.*field;
    double covariance = 0, variance = 0;
    for (const Sample& s : samples) {
        covariance += (s.seconds - sumT / n) * (s.*field - sumV / n);
        variance += (s.seconds - sumT / n) * (s.seconds - sumT / n);
    }
    return variance > 0 ? covariance / variance * 3600.0 : 0;
}

// The program's environment, noting when the engine gives free memory back.
class NotingEnvironment : public ProgramEnvironment {
public:
    using ProgramEnvironment::ProgramEnvironment;
    void ReturnFreeMemory() override {
        const double before = RssMb();
        const auto began = std::chrono::steady_clock::now();
        ProgramEnvironment::ReturnFreeMemory();
        const double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - began).count();
        std::printf("the engine returned free memory: rss %.1f -> %.1f MB in %.2f ms\n", before, RssMb(), ms);
        std::fflush(stdout);
    }
};

bool IsCancelReason(int code) {
    return (code >= 255 && code <= 259) || (code >= 281 && code <= 287);
}

void BM_Soak(benchmark::State& state) {
    for (auto _ : state) {
        ProgramHarness program(true);
        program.makeEnvironment = [](const ProgramObjects& objects) {
            return std::make_unique<NotingEnvironment>(objects);
        };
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
        if (kFillLog)
            FillEventLog(*program.log);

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
            s.threads = static_cast<int>(StatusField("Threads:"));
            s.anonMb = static_cast<double>(StatusField("RssAnon:")) / 1024.0;
            s.fileMb = static_cast<double>(StatusField("RssFile:")) / 1024.0;
            s.drip = program.queue->CountDripFeed();
            s.waiting = program.queue->CountWaiting();
            ReadHeap(s);
            s.logEntries = program.log->EntryCount();
            s.recentBids = program.queue->CountRecentBids();
            s.parked = program.queue->CountParked();
            s.retired = program.main->RetiredCount();
            s.bidPosts = program.routes.BidPosts().size();
            const int64_t nowMs = program.site.NowMs();
            size_t textBytes = 0;
            for (const Watched& w : watched) {
                if (nowMs - w.endMs > 60000 && (ProgramHarness::State(w.auction) & STATE_BIT_OPEN))
                    ++s.endedOpen;
                textBytes += AuctionTextBytes(w.auction);
            }
            s.auctionTextsKb = static_cast<double>(textBytes) / 1024.0;
            g_summary.dripMax = std::max(g_summary.dripMax, s.drip);
            g_summary.endedOpenAfter60s = std::max(g_summary.endedOpenAfter60s, s.endedOpen);
            samples.push_back(s);
            std::printf(
                "t=%4.0f s rss=%.1f MB (anon %.1f, files %.1f) heap_used=%.1f MB heap_free=%.1f MB fds=%d "
                "threads=%d drip=%d "
                "waiting=%d log=%zu recent_bids=%d parked=%d retired=%d auction_texts=%.0f KB bid_posts=%zu "
                "ended_open_after_60s=%d\n",
                s.seconds, s.rssMb, s.anonMb, s.fileMb, s.heapUsedMb, s.heapFreeMb, s.fds, s.threads, s.drip,
                s.waiting, s.logEntries, s.recentBids, s.parked, s.retired, s.auctionTextsKb, s.bidPosts,
                s.endedOpen);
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
        // How much of the resident memory the allocator only holds free (a
        // diagnostic: the program itself never trims).
        const double beforeTrim = RssMb();
        malloc_trim(0);
        std::printf("rss before malloc_trim=%.1f MB, after=%.1f MB\n", beforeTrim, RssMb());
        // Growth once the program settled: the trend of the second half's
        // samples (least squares; one sample at either end moves it little),
        // of the resident memory and, to tell the program's data from what the
        // allocator holds, of the bytes in use.
        const std::vector<Sample> settled(samples.begin() + static_cast<std::ptrdiff_t>(samples.size() / 2),
                                          samples.end());
        g_summary.rssGrowthMbPerHour = TrendPerHour(settled, &Sample::rssMb);
        std::printf("second half: rss %.1f -> %.1f MB, trend %.1f MB/h; heap in use trend %.1f MB/h\n",
                    settled.front().rssMb, settled.back().rssMb, g_summary.rssGrowthMbPerHour,
                    TrendPerHour(settled, &Sample::heapUsedMb));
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
    qv::LimitAllocatorArenas();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("rss_growth_mb_per_h=%.1f drip_max=%d ended_open_after_60s=%d snipes_ok=%d/%d\n",
                g_summary.rssGrowthMbPerHour, g_summary.dripMax, g_summary.endedOpenAfter60s,
                g_summary.snipesOk, kSnipes);
    return 0;
}
