// Cost of the settings store: one read, one changed write, and saving every
// option at once (what the engine's settings save does).
#include <benchmark/benchmark.h>

#include "core/Globals.h"
#include "core/SettingsStore.h"
#include "core/TempHome.h"

static void BM_ReadSettingInt(benchmark::State& state) {
    TempHome home;
    CGlobals g;
    g.Init(nullptr, nullptr);
    g.SaveSettingsAll(true, true);
    for (auto _ : state) benchmark::DoNotOptimize(ReadSettingInt("Options\\Advanced", "WorkingThreads", 4));
}
BENCHMARK(BM_ReadSettingInt);

static void BM_WriteSettingIntChanged(benchmark::State& state) {
    TempHome home;
    CGlobals g;
    g.Init(nullptr, nullptr);
    g.SaveSettingsAll(true, true);
    int i = 0;
    for (auto _ : state) WriteSettingInt("Options\\Advanced", "WorkingThreads", ++i);
}
BENCHMARK(BM_WriteSettingIntChanged)->Unit(benchmark::kMicrosecond);

static void BM_SaveSettingsAllChanged(benchmark::State& state) {
    TempHome home;
    CGlobals g;
    g.Init(nullptr, nullptr);
    int i = 0;
    for (auto _ : state) {
        g.spineTime = ++i;  // at least one value differs each time
        g.SaveSettingsAll(true, true);
    }
}
BENCHMARK(BM_SaveSettingsAllChanged)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
