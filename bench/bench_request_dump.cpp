// Writing the diagnostic archive of one failed request (a 300 KB item page,
// its trace and the header texts) with the secrets masked, as a worker does
// after every bid and every failed refresh.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <random>
#include <string>

#include "engine/RequestDump.h"

namespace {

std::string ItemPage() {
    std::mt19937 random(11);
    std::string page = "<html><head><title>Brass lamp | eBay</title></head><body>";
    const char* words[] = {"price", "bid", "lamp", "brass", "shipping", "seller", "<div class=\"x\">",
                           "</div>"};
    while (page.size() < 300000) {
        page += words[random() % 8];
        page += ' ';
    }
    return page + "</body></html>";
}

void BM_WriteRequestDump(benchmark::State& state) {
    char tmpl[] = "/tmp/qv-bench-dump-XXXXXX";
    const std::filesystem::path folder = mkdtemp(tmpl);
    const std::string page = ItemPage();
    int n = 0;
    for (auto _ : state) {
        RequestDump dump;
        dump.Dump().SetFolder(folder.string());
        dump.Dump().Reset(713);
        dump.AddTrace(
            "ST_STREAM\r\ntype=2\tcmode=1\ttout=30\tstop=0\r\nhttps://www.ebay.com/itm/-/"
            "1\r\n\r\n\r\nres=0\r\n",
            page);
        dump.AppendHeader("Bid\tp=0\ttime=812\r\n");
        dump.Dump().headerText = "time=812\r\n";
        dump.SetSecrets({"pa ss&word", "mail secret"});
        benchmark::DoNotOptimize(dump.Write(("Bid" + std::to_string(n++ % 6)).c_str()));
    }
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_WriteRequestDump)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
