// Load and save of a data file with 100,000 auctions, and the memory each
// loaded auction takes.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <stdlib.h>

#include <filesystem>

#include "core/AuctionItem.h"
#include "core/AuctionStore.h"
#include "core/GroupItem.h"
#include "core/SettingsStore.h"
#include "core/UserFile.h"

namespace {

// Each benchmark fills or expects exactly this many auctions; a load that yields any other count
// is reported as an error.
constexpr int kAuctions = 100000;

// Minimal store handed to CUserFile: two lists, with the reload notice doing nothing.
class Store : public IAuctionStore {
public:
    CQVArray& MainList() override { return main; }
    CQVArray& DeletedList() override { return deleted; }
    // Empties both lists whatever the flag; the load benchmark calls it between iterations with
    // timing paused.
    void RemoveAllItems(bool) override {
        main.Clear();
        deleted.Clear();
    }
    void NotifyListReloaded() override {}
    CQVArray main{true};
    CQVArray deleted{true};
};

// A temporary data and settings folder and the data file's path, set in the environment before any
// file is written.
struct Env {
    Env() {
        char tmpl[] = "/tmp/qv-bench-datafile-XXXXXX";
        root = mkdtemp(tmpl);
        setenv("XDG_DATA_HOME", root.c_str(), 1);
        std::filesystem::create_directories(root / "Settings");
        SetSettingsFolder((root / "Settings").string());
        path = (root / "Bench.qv3").string();
    }
    ~Env() { std::filesystem::remove_all(root); }
    std::filesystem::path root;
    std::string path;
};

// Built on first use, so both benchmarks write and read the same file; the folder is removed when
// the static is destroyed at exit.
Env& TheEnv() {
    static Env env;
    return env;
}

void Fill(Store& store) {
    for (int i = 0; i < kAuctions; ++i) {
        auto* a = new CAuctionItem(false);
        char number[16];
        // Twelve-character numbers, e.g. i = 42 gives "100000000042", so every number is distinct.
        std::snprintf(number, sizeof number, "1%011d", i);
        a->SetItemNumber(number);
        a->SetTitle("Vintage film camera with original leather case and two lenses, tested");
        CopyFieldText(a->seller, kLongTextSize, "camera_shop_2024");
        CopyFieldText(a->location, kLongTextSize, "Portland, Oregon, United States");
        CopyFieldText(a->shipsTo, kLongTextSize, "Worldwide");
        CopyFieldText(a->pictureUrl, kLongTextSize, "https://i.ebayimg.com/images/g/abcdefghijkl/s-l500.jpg");
        a->SetHighBidderName("b***r");
        // Prices, bid counts and end times vary per row, and every tenth auction gets a maximum
        // bid and a snipe user, so those fields are saved too.
        a->currentPrice = 1000 + i % 5000;
        a->bidCount = i % 30;
        a->endTime = CTime(1800000000 + i * 37);
        a->timeAdded = CTime(1700000000);
        a->maxBid = (i % 10 == 0) ? 5000 : 0;
        a->SetSnipeUser(i % 10 == 0 ? "MyUser" : "", false);
        store.main.Add(a);
    }
}

// Heap bytes in use: small blocks from the arena plus separately mapped large blocks, so large
// allocations are counted as well.
size_t HeapInUse() {
    struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

void BM_SaveDataFile(benchmark::State& state) {
    Store store;
    CGroupManager groups;
    Fill(store);
    CUserFile file(&store, &groups);
    file.SetFileName(TheEnv().path);
    for (auto _ : state) {
        if (file.Save(true, false) != 0) state.SkipWithError("save failed");
    }
    // The saved file's size, reported beside the save time.
    state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(TheEnv().path));
}
BENCHMARK(BM_SaveDataFile)->Unit(benchmark::kMillisecond)->Iterations(5);

// The file is written once before timing, so only Load is measured.
void BM_LoadDataFile(benchmark::State& state) {
    {
        Store store;
        CGroupManager groups;
        Fill(store);
        CUserFile file(&store, &groups);
        file.SetFileName(TheEnv().path);
        file.Save(true, false);
    }
    double perAuction = 0;
    for (auto _ : state) {
        Store store;
        CGroupManager groups;
        CUserFile file(&store, &groups);
        file.SetFileName(TheEnv().path);
        // Read just before Load so the difference covers only what this load allocates.
        const size_t before = HeapInUse();
        if (file.Load(false, false) != 0 || store.main.GetSize() != kAuctions) state.SkipWithError("load failed");
        // Heap growth divided by the auction count; each iteration overwrites it, so the last
        // iteration's figure is reported.
        perAuction = static_cast<double>(HeapInUse() - before) / kAuctions;
        state.PauseTiming();
        store.RemoveAllItems(true);
        state.ResumeTiming();
    }
    state.counters["heap_bytes_per_auction"] = perAuction;
}
BENCHMARK(BM_LoadDataFile)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
