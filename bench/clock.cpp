// One reading of the engine's clock against one reading of the monotonic
// clock it follows.
#include <benchmark/benchmark.h>

#include <ctime>

#include "engine/utils/CycleClock.h"
#include "engine/utils/NativeTime.h"

static void BM_EngineClock(benchmark::State& state)
{
    for (auto _ : state) {
        benchmark::DoNotOptimize(KnTimeWin32::SystemCycles());
    }
}
BENCHMARK(BM_EngineClock);

static void BM_ClockGettime(benchmark::State& state)
{
    for (auto _ : state) {
        timespec now;
        clock_gettime(CLOCK_MONOTONIC, &now);
        benchmark::DoNotOptimize(now);
    }
}
BENCHMARK(BM_ClockGettime);

static void BM_CounterTicks(benchmark::State& state)
{
    for (auto _ : state) {
        benchmark::DoNotOptimize(KnCycleClock::CounterTicks());
    }
}
BENCHMARK(BM_CounterTicks);
