// Text clean-up on page-sized texts: every step must stay linear in the length
// of the text however many references, price marks or escapes it holds.
#include <benchmark/benchmark.h>

#include <string>

#include "core/Currency.h"
#include "core/TextCoding.h"
#include "core/Values.h"

namespace {

// Appends whole copies of unit until the text holds at least size bytes, so it can overshoot by up
// to one unit minus one byte; unit "US $1" (5 bytes) with size 12 gives 15 bytes.
std::string Repeated(const std::string& unit, size_t size) {
    std::string text;
    while (text.size() < size) text += unit;
    return text;
}

void BM_DecodeHtmlTextManyReferences(benchmark::State& state) {
    const std::string page = Repeated("Tom&#39;s &#233;t&#233; ", static_cast<size_t>(state.range(0)));
    for (auto _ : state) {
        // Each pass decodes its own copy, so nothing the call does to text carries into the next
        // pass; the copy is inside the timed loop.
        std::string text = page;
        benchmark::DoNotOptimize(DecodeHtmlText(text, static_cast<int>(text.size())));
    }
    // Counting the page's bytes per pass gives a rate, and equal rates at both sizes show linear
    // cost.
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(page.size()));
}
// 64 << 10 is 65536 and 1 << 20 is 1048576, sixteen times larger, so linear code should take about
// sixteen times as long.
BENCHMARK(BM_DecodeHtmlTextManyReferences)->Arg(64 << 10)->Arg(1 << 20)->Unit(benchmark::kMillisecond);

void BM_ParsePriceTextRepeatedMarks(benchmark::State& state) {
    const std::string text = Repeated("US $1", static_cast<size_t>(state.range(0)));
    for (auto _ : state) {
        int cents = 0;
        benchmark::DoNotOptimize(ParsePriceText(&cents, text.c_str()));
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_ParsePriceTextRepeatedMarks)->Arg(64 << 10)->Arg(1 << 20)->Unit(benchmark::kMillisecond);

void BM_EscapeFieldTextManyBreaks(benchmark::State& state) {
    const std::string text = Repeated("line\r\n\t", static_cast<size_t>(state.range(0)));
    // Escaping and unescaping are timed together, but only the original text's bytes are counted.
    for (auto _ : state) benchmark::DoNotOptimize(UnescapeFieldText(EscapeFieldText(text)));
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_EscapeFieldTextManyBreaks)->Arg(64 << 10)->Arg(1 << 20)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
