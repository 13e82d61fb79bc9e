// Costs of the sign-in hand-over: one command and reply over the shared-memory
// channel (a page of up to 2 MB each way), and converting a browser cookie
// database into a cookie file.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <thread>

#include "channel/SharedTextChannel.h"
#include "ebay/BrowserCookies.h"

namespace {

// Times one command-and-reply: the main side sends "WAIT", and a second thread on the browser side
// answers each command with a page of range(0) bytes. The channel name carries the process id, so
// two benchmark processes running at once open separate channels.
void BM_ChannelRoundTrip(benchmark::State& state) {
    const std::string name = "bench" + std::to_string(getpid());
    SharedTextChannel main;
    // A nonzero result from Open counts as failure, and the benchmark is skipped.
    if (main.Open(SharedTextChannel::kRoleMain, name) != 0) {
        state.SkipWithError("channel not opened");
        return;
    }
    const std::string page(static_cast<size_t>(state.range(0)), 'p');
    // The thread captures page and name by reference, so it must be joined before they leave
    // scope.
    std::thread browser([&] {
        SharedTextChannel side;
        side.Open(SharedTextChannel::kRoleBrowser, name);
        std::string cmd;
        while (side.Receive(cmd, 5000) > 0 && cmd != "EXIT") side.Send(page);
    });
    std::string reply;
    for (auto _ : state) {
        main.Send("WAIT");
        main.Receive(reply, 5000);
        benchmark::DoNotOptimize(reply.data());
    }
    // Without "EXIT", the browser loop would end only when Receive times out, holding up the join
    // for up to 5 s.
    main.Send("EXIT");
    browser.join();
    // Only reply bytes are counted. For example, 1,000 iterations at 200,000 bytes report 200 MB.
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
// Real time is used because most of the work runs on the browser thread.
BENCHMARK(BM_ChannelRoundTrip)->Arg(64)->Arg(200'000)->Arg(1'999'999)->UseRealTime();

void BM_ReinitCookie(benchmark::State& state) {
    namespace fs = std::filesystem;
    fs::path dir = fs::temp_directory_path() / ("qvbenchcookies" + std::to_string(getpid()));
    fs::create_directories(dir);
    sqlite3* db = nullptr;
    sqlite3_open((dir / "Cookies").c_str(), &db);
    sqlite3_exec(db,
                 "CREATE TABLE cookies(host_key TEXT, name TEXT, value TEXT, path TEXT, expires_utc INTEGER,"
                 " is_secure INTEGER, is_httponly INTEGER)",
                 nullptr, nullptr, nullptr);
    // Wrapping the inserts in one transaction makes 1,000 rows commit once rather than once per
    // row.
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    for (int i = 0; i < state.range(0); ++i) {
        std::string sql = "INSERT INTO cookies VALUES('.ebay.com','c" + std::to_string(i) +
                          "','" + std::string(120, 'v') + "','/',13537929600000000,1,1)";
        sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
    }
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    int rows = 0;
    // Each call writes to the same output path; the rows counter reports the value left by the
    // last call.
    for (auto _ : state) ReinitCookie(dir / "Cookies", dir / "bench.ZT2user", rows);
    state.counters["rows"] = rows;
    fs::remove_all(dir);
}
BENCHMARK(BM_ReinitCookie)->Arg(50)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
