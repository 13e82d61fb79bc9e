// List import figures: reading large result pages through every layout reader
// (time per MB, and how it grows from 1 MB to 2 MB), and importing 10,000 found
// items into a list that already holds 100,000 auctions. The last line reads
// "page_ms_per_mb=<n> import_10k_ms=<n>".
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/AuctionItem.h"
#include "core/Globals.h"
#include "core/SettingsStore.h"
#include "ebay/ImportFilter.h"
#include "ebay/ImportSearchParser.h"
#include "engine/ImportRun.h"
#include "engine/ManagerAuctions.h"
#include "fakes/ListRoutes.h"

namespace {

using Clock = std::chrono::steady_clock;

double MsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// A page of about `bytes` in no layout the readers know, with many near
// misses of their markers (every reader scans it to the end).
std::string UnknownPage(size_t bytes) {
    std::string page = "<html><body>";
    const char* misses[] = {"<span class=\"s-item__link\">x</span>",
                            "<p class=\"s-item__info\">y</p>",
                            "<i listingId=\"1\">z</i>",
                            "<b class=\"li nol\">w</b>",
                            "<em class=\"lyr\">v</em>",
                            "<div class=\"ittl\">no link</div>",
                            "<tr class=\"single\"><td>row</td></tr>"};
    for (size_t i = 0; page.size() < bytes; ++i) {
        page += misses[i % 7];
        page += "<div class=\"filler\">some ordinary text of a result page</div>\n";
    }
    return page + "</body></html>";
}

// A page of about `bytes` in the layout with bid counts (read by the fifth reader).
std::string InfoPage(size_t bytes) {
    fakes::ListResult result;
    result.layout = fakes::ListLayout::Info;
    result.pages.emplace_back();
    std::string probe = fakes::ListRoutes::ResultPage(result, 1, "/sch/i.html?_nkw=x");
    const size_t perItem = 330;
    for (size_t i = 0; probe.size() + result.pages[0].size() * perItem < bytes; ++i) {
        fakes::ListItem item;
        item.number = std::to_string(300000000000ULL + i);
        item.bids = static_cast<int>(i % 7) - 1;
        result.pages[0].push_back(item);
    }
    return fakes::ListRoutes::ResultPage(result, 1, "/sch/i.html?_nkw=x");
}

double ParseMs(const std::string& page, int rounds, size_t* items) {
    CImportSearchParser parser;
    CImportItems job;
    double best = 1e18;
    for (int r = 0; r < rounds; ++r) {
        std::string copy = page;
        ImportItemList list;
        const auto start = Clock::now();
        *items = static_cast<size_t>(parser.ParsePage(copy, list, job));
        best = std::min(best, MsSince(start));
    }
    return best;
}

}  // namespace

int main() {
    const std::filesystem::path home = std::filesystem::temp_directory_path() / "qv_bench_import";
    std::filesystem::create_directories(home);
    ::setenv("XDG_DATA_HOME", home.c_str(), 1);
    ::setenv("HOME", home.c_str(), 1);

    // ---- pages ----
    constexpr size_t kMB = 1 << 20;
    size_t items = 0;
    const double unknown1 = ParseMs(UnknownPage(kMB), 3, &items);
    const double unknown2 = ParseMs(UnknownPage(2 * kMB), 3, &items);
    std::printf("unknown layout: 1 MB %.1f ms, 2 MB %.1f ms (growth x%.2f)\n", unknown1, unknown2,
                unknown2 / std::max(unknown1, 0.001));
    const double info2 = ParseMs(InfoPage(2 * kMB), 3, &items);
    std::printf("bid-count layout: 2 MB %.1f ms, %zu items\n", info2, items);
    const double pageMsPerMb = std::max(unknown2, info2) / 2.0;

    // ---- import ----
    CGlobals globals;
    globals.Init(nullptr, nullptr);
    globals.importPicture = 0;
    CManagerAuctions manager;
    manager.Options().importPicture = 0;
    SetManagerAuctions(&manager);
    for (int i = 0; i < 100000; ++i) {
        auto* a = new CAuctionItem();
        a->SetItemNumber(std::to_string(100000000000LL + i).c_str());
        manager.Add(a);
    }
    CImportItems job;
    job.sheduled = 1;
    ImportItemList found;
    for (int i = 0; i < 10000; ++i) {
        auto item = std::make_unique<CImportItem>();
        // Every tenth one is already loaded.
        const long long number = i % 10 == 0 ? 100000000000LL + i : 200000000000LL + i;
        item->SetItemNumber(std::to_string(number));
        item->bidCount = 1;
        found.push_back(std::move(item));
    }
    const auto start = Clock::now();
    AuctionNumberIndex index(&manager);
    FilterImportedItems(IMPORT_SEARCH, found, job, index.Function());
    ConfirmAndAddImported(job);
    const double importMs = MsSince(start);
    std::printf("import: %d of 10000 added to 100000 auctions in %.1f ms\n", job.addedAuctions, importMs);
    SetManagerAuctions(nullptr);
    manager.RemoveAllItems(true);
    std::filesystem::remove_all(home);

    std::printf("page_ms_per_mb=%.1f import_10k_ms=%.1f\n", pageMsPerMb, importMs);
    return 0;
}
