// Page scanning on item-page-sized texts: the page readers cut elements out of
// pages of several hundred kilobytes many times per refresh.
#include <benchmark/benchmark.h>

#include <string>

#include "core/QVArray.h"
#include "ebay/Forms.h"
#include "ebay/HtmlHelpers.h"

namespace {

// About 500 KB: nested divs, list rows and a form near the end.
std::string MakePage() {
    // The page opens with a head and title, then about 4,000 rows, then the target element and the
    // form at the very end, so lookups for either must scan past every row first.
    std::string page = "<html><head><title>Item | eBay</title></head><body>";
    // Each row is about 135 bytes (a numbered span, a hidden div, a paragraph with an entity and a
    // CRLF line end), so 4,000 rows come to roughly 540 KB.
    for (int i = 0; i < 4000; ++i) {
        page += "<div class=\"row\"><div><span class=\"x\">cell " + std::to_string(i) +
                "</span></div><div class=\"dspn\">hidden</div><p>some text &amp; more text here</p></div>\r\n";
    }
    // The target holds a nested div, so the first "</div>" after the begin marker is the inner
    // one's, not the target's own.
    page += "<div id=\"target\"><div>inner</div><span>12.50</span></div>";
    // One hidden input has an empty value and the other a value with a space in it.
    page += "<form name=\"reviewbid\" action=\"/bid\"><input type=\"hidden\" name=\"maxbid\" value=\"\">"
            "<input type=\"hidden\" name=\"t\" value=\"a b\"></form></body></html>";
    return page;
}

// Built on the first call and shared by every benchmark after that.
const std::string& Page() {
    static const std::string page = MakePage();
    return page;
}

void BM_ExtractElementNearEnd(benchmark::State& state) {
    // Reused across iterations, so its storage is kept from one call to the next.
    std::string out;
    for (auto _ : state) {
        ExtractHtmlElement(Page(), out, "id=\"target\"", "</div>");
        benchmark::DoNotOptimize(out);
    }
    // Throughput is counted as the whole page per iteration, even when a lookup stops before the
    // end.
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(Page().size()));
}
BENCHMARK(BM_ExtractElementNearEnd);

void BM_WalkAllRows(benchmark::State& state) {
    std::string out;
    for (auto _ : state) {
        // pos is fed back as the start of the next lookup; rows counts the calls that return 0,
        // and the loop ends at the first call that returns anything else.
        int pos = 0, rows = 0;
        while (TextBetween(Page(), out, "<span class=\"x\">", "</span>", &pos, pos) == 0) ++rows;
        benchmark::DoNotOptimize(rows);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(Page().size()));
}
BENCHMARK(BM_WalkAllRows);

void BM_PreparePageText(benchmark::State& state) {
    for (auto _ : state) {
        // The copy is inside the timed loop, so its cost is in the figure; each call gets the
        // untouched page.
        std::string copy = Page();
        PreparePageText(copy);
        benchmark::DoNotOptimize(copy);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(Page().size()));
}
BENCHMARK(BM_PreparePageText)->Unit(benchmark::kMillisecond);

void BM_IsSignInPage(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(IsSignInPage(Page()));
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(Page().size()));
}
BENCHMARK(BM_IsSignInPage);

void BM_FindPlaceBidForm(benchmark::State& state) {
    std::string action, body;
    // No byte count is set here, so this row reports time only.
    for (auto _ : state) benchmark::DoNotOptimize(FindPlaceBidForm(Page(), 1250, action, body));
}
BENCHMARK(BM_FindPlaceBidForm);

// A page of a megabyte of begin markers and no end marker: every lookup that
// retries at the next begin marker must still scan the page only once.
const std::string& OpenMarkersPage() {
    // Five-byte markers are added until the size reaches 1 << 20: 209,716 copies, 1,048,580 bytes.
    static const std::string page = [] {
        std::string p;
        while (p.size() < (1u << 20)) p += "<div>";
        return p;
    }();
    return page;
}

void BM_FittingBufferWithoutEndMarker(benchmark::State& state) {
    // The buffer's size matches the 16 passed to the call.
    char buf[16];
    for (auto _ : state) benchmark::DoNotOptimize(TextBetweenFittingBuffer(OpenMarkersPage(), buf, "<div", "</div>", 16));
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(OpenMarkersPage().size()));
}
BENCHMARK(BM_FittingBufferWithoutEndMarker)->Unit(benchmark::kMillisecond);

void BM_WithMarkersWithoutEndMarker(benchmark::State& state) {
    std::string out;
    for (auto _ : state)
        benchmark::DoNotOptimize(TextBetweenWithMarkers(OpenMarkersPage(), out, "<div", "</div>", nullptr, 0, true));
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(OpenMarkersPage().size()));
}
BENCHMARK(BM_WithMarkersWithoutEndMarker)->Unit(benchmark::kMillisecond);

void BM_ElementOfTagWithoutEndMarker(benchmark::State& state) {
    std::string out;
    for (auto _ : state) benchmark::DoNotOptimize(ExtractElementOfTag(OpenMarkersPage(), out, "<div", "</div>"));
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(OpenMarkersPage().size()));
}
BENCHMARK(BM_ElementOfTagWithoutEndMarker)->Unit(benchmark::kMillisecond);

}  // namespace

// Supplies main, which runs every registered benchmark.
BENCHMARK_MAIN();
