// What the headless program costs while it has nothing to do: the whole
// program in real time against the fake eBay, with 2,000 and with 20 auctions
// in the list, all ending days away, no snipes, no routine refresh due. After
// a warm-up (eBay's clock read, held-back requests let go) it is left alone
// for a measured window, and the process's CPU time and voluntary context
// switches (each one a thread that went to sleep, so a wake-up) are taken
// over that window. A third row has the fake eBay holding every answer until
// the transfer time-out: a peer that never answers must not make the program
// wake more. The busiest threads of each row are listed with their wake-ups.
//
// Two more rows run the real main window offscreen over the program's own
// engine (20 and 2,000 auctions in the data file, nothing due); the window
// thread must sleep as the engine does (its one-second countdown aside).
//
// Durations: --warmup=<s> and --measure=<s> (or QV_IDLE_WARMUP_S and
// QV_IDLE_MEASURE_S); defaults 10 s and 60 s. The last line reads
// "cpu_pct=<n> wakeups_per_s=<n> ..." for the 2,000-auction row first, then
// the other rows' figures under their own names.
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "engine/ProgramHarness.h"

#ifdef QV_IDLE_WINDOW
#include <QApplication>
#include <QEventLoop>
#include <QTimer>

#include "core/UserFile.h"
#include "engine/ProgramGlobals.h"
#include "engine/QVMain.h"
#include "mainwindow/AuctionGrid.h"
#include "mainwindow/LoopbackSites.h"
#include "mainwindow/MainEngine.h"
#include "mainwindow/QuorvaneDlg.h"
#include "mainwindow/SilentAsk.h"
#endif

namespace {

// A request's transfer time-out (the program's default).
constexpr int kTransferTimeoutSeconds = 40;

int g_warmupSeconds = 10;
int g_measureSeconds = 60;

struct Row {
    double cpuPct = -1;
    double wakeupsPerSecond = -1;
};
std::map<std::string, Row> g_rows;

struct Usage {
    double cpuSeconds = 0;
    long voluntarySwitches = 0;
};

Usage ProcessUsage() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    Usage out;
    out.cpuSeconds = static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
                     static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
    out.voluntarySwitches = u.ru_nvcsw;
    return out;
}

// Voluntary context switches of each thread of the process, by thread id.
std::map<int, long> ThreadSwitches() {
    std::map<int, long> out;
    DIR* d = opendir("/proc/self/task");
    if (!d)
        return out;
    while (dirent* e = readdir(d)) {
        if (e->d_name[0] == '.')
            continue;
        std::ifstream status(std::string("/proc/self/task/") + e->d_name + "/status");
        std::string line;
        while (std::getline(status, line))
            if (line.rfind("voluntary_ctxt_switches:", 0) == 0)
                out[std::atoi(e->d_name)] = std::atol(line.c_str() + 24);
    }
    closedir(d);
    return out;
}

// Where a thread sleeps (the kernel's wait channel), to tell the threads apart.
std::string WaitChannel(int tid) {
    std::ifstream f("/proc/self/task/" + std::to_string(tid) + "/wchan");
    std::string s;
    std::getline(f, s);
    return s;
}

void PrintBusiestThreads(const std::map<int, long>& before, const std::map<int, long>& after, double seconds) {
    std::vector<std::pair<long, int>> deltas;
    for (const auto& [tid, n] : after) {
        auto found = before.find(tid);
        deltas.push_back({n - (found == before.end() ? 0 : found->second), tid});
    }
    std::sort(deltas.rbegin(), deltas.rend());
    std::printf("  threads=%zu; busiest (wake-ups per second, thread id, sleeping in):", after.size());
    for (size_t i = 0; i < deltas.size() && i < 6; ++i)
        std::printf(" %.1f/%d/%s", static_cast<double>(deltas[i].first) / seconds, deltas[i].second,
                    WaitChannel(deltas[i].second).c_str());
    std::printf("\n");
}

// What the program asked eBay for while it had nothing to do.
void PrintRequests(const std::vector<fakes::RecordedRequest>& requests) {
    std::map<std::string, int> byPath;
    for (const fakes::RecordedRequest& r : requests) ++byPath[r.method + " " + r.path];
    std::printf("  requests to the fake eBay in the window=%zu", requests.size());
    int shown = 0;
    for (const auto& [path, n] : byPath)
        if (shown++ < 8)
            std::printf(" %s:%d", path.c_str(), n);
    std::printf("\n");
}

void RunIdle(benchmark::State& state, const std::string& name, int auctionCount, bool peerHolds) {
    for (auto _ : state) {
        ProgramHarness program(true);
        // Nothing due: no refresh of the whole list at start, routine refreshes a day apart.
        program.makeEnvironment = [](const ProgramObjects& objects) {
            objects.globals->refreshItemsOnStart = 0;
            objects.globals->autoRefreshMinutes = 24 * 60;
            return std::make_unique<ProgramEnvironment>(objects);
        };
        if (!program.Start(kMaxWorkingThreads)) {
            state.SkipWithError("the program did not start");
            return;
        }
        if (!ProgramHarness::Eventually(
                [&] { return program.ebayTime->IsSynchronized() && program.queue->IsReady(); }, 20000)) {
            state.SkipWithError("eBay's clock was not read");
            return;
        }
        CTime ebayNow;
        program.ebayTime->GetEbayNow(ebayNow);
        const int64_t fakeNowMs = program.site.NowMs() / 1000 * 1000;
        for (int i = 0; i < auctionCount; ++i) {
            const std::string number = "19" + std::to_string(1000000000 + i);
            // Ending two to five days away, their routine refreshes a day away.
            const int64_t endIn = 2 * 86400 + (i * 7919) % (3 * 86400);
            fakes::BidItem item;
            item.number = number;
            item.endMs = fakeNowMs + endIn * 1000;
            program.routes.AddItem(item);
            program.LoadAuction(number, ebayNow + endIn, 86400);
        }
        if (peerHolds)
            program.site.SetResponseDelayMs(kTransferTimeoutSeconds * 1000);

        std::this_thread::sleep_for(std::chrono::seconds(g_warmupSeconds));
        const Usage before = ProcessUsage();
        const std::map<int, long> threadsBefore = ThreadSwitches();
        program.site.ClearRequests();
        const auto began = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(std::chrono::seconds(g_measureSeconds));
        const Usage after = ProcessUsage();
        const std::map<int, long> threadsAfter = ThreadSwitches();
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();

        Row row;
        row.cpuPct = 100.0 * (after.cpuSeconds - before.cpuSeconds) / seconds;
        // The measuring thread's own sleep and wake-up are not the program's.
        row.wakeupsPerSecond =
            static_cast<double>(std::max(0L, after.voluntarySwitches - before.voluntarySwitches - 1)) / seconds;
        g_rows[name] = row;
        std::printf("%s: auctions=%d cpu=%.3f %% of a core, wake-ups=%.1f per second over %.0f s\n",
                    name.c_str(), auctionCount, row.cpuPct, row.wakeupsPerSecond, seconds);
        PrintBusiestThreads(threadsBefore, threadsAfter, seconds);
        PrintRequests(program.site.Requests());
        std::fflush(stdout);
        program.site.SetResponseDelayMs(0);
        program.Stop();
        state.counters["cpu_pct"] = row.cpuPct;
        state.counters["wakeups_per_s"] = row.wakeupsPerSecond;
    }
}

void BM_Idle2000(benchmark::State& state) { RunIdle(state, "engine_2000", 2000, false); }
void BM_Idle20(benchmark::State& state) { RunIdle(state, "engine_20", 20, false); }
void BM_Idle2000PeerHolds(benchmark::State& state) { RunIdle(state, "engine_2000_peer_holds", 2000, true); }

#ifdef QV_IDLE_WINDOW
using QuietAsk = SilentAsk;

// Lets the window's thread handle events (and sleep between them) for ms.
void RunEvents(int64_t ms) {
    QEventLoop loop;
    QTimer::singleShot(static_cast<int>(ms), &loop, &QEventLoop::quit);
    loop.exec();
}

// The data file with count open auctions ending two to five days away, their
// routine refreshes a day away, each served by the fake.
void WriteIdleDataFile(int count, LoopbackSites& sites) {
    ProgramGlobals g;
    g.InstallEnvironment();
    g.main->QVInit(nullptr, nullptr, nullptr);
    const CTime now = CTime::GetCurrentTime();
    const int64_t fakeNowMs = sites.site.NowMs() / 1000 * 1000;
    for (int i = 0; i < count; ++i) {
        const std::string number = "29" + std::to_string(1000000000 + i);
        const int64_t endIn = 2 * 86400 + (i * 7919) % (3 * 86400);
        auto* a = new CAuctionItem();
        a->SetItemNumber(number.c_str());
        a->SetTitle(("Idle item " + number).c_str());
        a->SetEndTime(now + endIn);
        a->state = STATE_OPEN;
        a->listingKind = LISTING_AUCTION;
        a->currentPrice = 1000;
        a->quantity = 1;
        a->SetNextUpdateTime(now + 86400, 0);
        g.auctions->Add(a);
        fakes::BidItem item;
        item.number = number;
        item.endMs = fakeNowMs + endIn * 1000;
        sites.routes.AddItem(item);
    }
    g.userFile->MarkModified();
    g.userFile->Save(true, false);
}

void RunWindowIdle(benchmark::State& state, const std::string& name, int auctionCount) {
    for (auto _ : state) {
        TempHome home;
        LoopbackSites sites;
        if (!sites.Start()) {
            state.SkipWithError("the fake eBay did not start");
            return;
        }
        sites.StoreSettings();
        // Nothing due: no refresh of the whole list at start, routine refreshes a day apart.
        WriteSettingInt("Options\\General", "RefreshItemsOnStart", 0);
        WriteSettingInt("Options\\General", "AutoRefresh", 86400);
        WriteIdleDataFile(auctionCount, sites);
        {
            QuietAsk ask;
            ProgramGlobals globals;
            auto engine = MakeProgramEngine(globals);
            CQuorvaneDlg window(*engine, &ask);
            window.EnsureInitialized();
            window.resize(1000, 600);
            window.show();
            RunEvents(g_warmupSeconds * 1000LL);
            const Usage before = ProcessUsage();
            const std::map<int, long> threadsBefore = ThreadSwitches();
            sites.site.ClearRequests();
            const auto began = std::chrono::steady_clock::now();
            RunEvents(g_measureSeconds * 1000LL);
            const Usage after = ProcessUsage();
            const std::map<int, long> threadsAfter = ThreadSwitches();
            const double seconds =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
            Row row;
            row.cpuPct = 100.0 * (after.cpuSeconds - before.cpuSeconds) / seconds;
            row.wakeupsPerSecond =
                static_cast<double>(std::max(0L, after.voluntarySwitches - before.voluntarySwitches)) / seconds;
            g_rows[name] = row;
            std::printf("%s: auctions=%d rows=%d cpu=%.3f %% of a core, wake-ups=%.1f per second over %.0f s\n",
                        name.c_str(), auctionCount, window.Grid()->GetItemCount(), row.cpuPct,
                        row.wakeupsPerSecond, seconds);
            PrintBusiestThreads(threadsBefore, threadsAfter, seconds);
            PrintRequests(sites.site.Requests());
            std::fflush(stdout);
            state.counters["cpu_pct"] = row.cpuPct;
            state.counters["wakeups_per_s"] = row.wakeupsPerSecond;
            window.OnEndSession();
        }
        qv::ResetMessageShutdown();
    }
}

void BM_IdleWindow2000(benchmark::State& state) { RunWindowIdle(state, "window_2000", 2000); }
void BM_IdleWindow20(benchmark::State& state) { RunWindowIdle(state, "window_20", 20); }
#endif

}  // namespace

#ifdef QV_IDLE_WINDOW
BENCHMARK(BM_IdleWindow2000)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_IdleWindow20)->Iterations(1)->Unit(benchmark::kSecond);
#endif
BENCHMARK(BM_Idle2000)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_Idle20)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_Idle2000PeerHolds)->Iterations(1)->Unit(benchmark::kSecond);

int main(int argc, char** argv) {
    if (const char* v = std::getenv("QV_IDLE_WARMUP_S"))
        g_warmupSeconds = std::atoi(v);
    if (const char* v = std::getenv("QV_IDLE_MEASURE_S"))
        g_measureSeconds = std::atoi(v);
    // Our own flags are taken out before the benchmark library reads the rest.
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--warmup=", 9) == 0)
            g_warmupSeconds = std::atoi(argv[i] + 9);
        else if (std::strncmp(argv[i], "--measure=", 10) == 0)
            g_measureSeconds = std::atoi(argv[i] + 10);
        else
            argv[kept++] = argv[i];
    }
    argc = kept;
    g_measureSeconds = std::max(1, g_measureSeconds);
    g_warmupSeconds = std::max(0, g_warmupSeconds);
#ifdef QV_IDLE_WINDOW
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
#endif
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    double load[3] = {0, 0, 0};
    getloadavg(load, 3);
    std::printf("load average %.2f %.2f %.2f\n", load[0], load[1], load[2]);
    const auto figure = [](const std::string& name, bool cpu) {
        auto found = g_rows.find(name);
        return found == g_rows.end() ? -1.0 : cpu ? found->second.cpuPct : found->second.wakeupsPerSecond;
    };
    std::printf(
        "cpu_pct=%.3f wakeups_per_s=%.1f cpu_pct_20=%.3f wakeups_per_s_20=%.1f cpu_pct_peer_holds=%.3f "
        "wakeups_per_s_peer_holds=%.1f cpu_pct_window_2000=%.3f wakeups_per_s_window_2000=%.1f "
        "cpu_pct_window_20=%.3f wakeups_per_s_window_20=%.1f\n",
        figure("engine_2000", true), figure("engine_2000", false), figure("engine_20", true),
        figure("engine_20", false), figure("engine_2000_peer_holds", true),
        figure("engine_2000_peer_holds", false), figure("window_2000", true), figure("window_2000", false),
        figure("window_20", true), figure("window_20", false));
    return 0;
}
