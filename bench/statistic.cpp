// What a statistic timer costs the code it wraps on the frame path, and how
// fast a delimited text line is taken apart and a tree searched.
#include <benchmark/benchmark.h>

#include <vector>

#include "engine/utils/DelimitedField.h"
#include "engine/utils/Statistic.h"
#include "engine/utils/Tree.h"

namespace
{
void BM_TimerStartStop(benchmark::State& state)
{
    KcStatisticTimer timer("bench", KcStatisticRegistry::Instance().UserTimer());
    for (auto _ : state) {
        timer.Start();
        timer.Stop();
    }
    benchmark::DoNotOptimize(timer.Value());
}
BENCHMARK(BM_TimerStartStop);

void BM_RunningTimerValue(benchmark::State& state)
{
    KcStatisticTimer timer("bench", KcStatisticRegistry::Instance().UserTimer());
    timer.Start();
    for (auto _ : state)
        benchmark::DoNotOptimize(timer.Value());
}
BENCHMARK(BM_RunningTimerValue);

// A line of a localised text table: key, quoted text holding the delimiter,
// comment.
void BM_ExtractDelimitedFields(benchmark::State& state)
{
    const KcString source("MENU_START_GAME,\"Start a new game, or continue\",main menu entry,12");
    const KcString comma(",");
    for (auto _ : state) {
        KcString line = source;
        while (!line.IsEmpty())
            benchmark::DoNotOptimize(KExtractDelimitedField(line, comma));
    }
}
BENCHMARK(BM_ExtractDelimitedFields);

// The deepest node of a tree with the given fan-out and depth.
void BM_MinimalPath(benchmark::State& state)
{
    const int fan_out = static_cast<int>(state.range(0));
    KcTree root;
    std::vector<KcTree*> level{&root};
    for (int depth = 0; depth < 4; ++depth) {
        std::vector<KcTree*> next;
        for (KcTree* parent : level) {
            for (int i = 0; i < fan_out; ++i) {
                next.push_back(new KcTree());
                parent->AddChild(next.back());
            }
        }
        level = next;
    }
    // Children are prepended, so the first one made is searched last.
    KcTree* target = level.front();
    for (auto _ : state)
        benchmark::DoNotOptimize(root.MinimalPath(target));
}
BENCHMARK(BM_MinimalPath)->Arg(4)->Arg(8);
}  // namespace
