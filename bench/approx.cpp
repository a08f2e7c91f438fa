/*
 * Times KApproxSin, KApproxCos and KApproxSqrt against the standard library on the same inputs.
 * Each benchmark builds its 4096 floats before the timed loop starts. Run then sums the function
 * over them, so paired results differ only in the function called.
 */
#include "engine/utils/Approx.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace
{
// Arguments spread over several turns, both signs, so that every table entry
// and the mirrored lookup are exercised.
std::vector<float> Angles()
{
    std::vector<float> angles(4096);
    // Steps of 40/4096 run from -20 to just below 20, about 3.2 turns each way.
    for (size_t i = 0; i < angles.size(); ++i)
        angles[i] = -20.0f + 40.0f * float(i) / float(angles.size());
    return angles;
}

std::vector<float> Magnitudes()
{
    std::vector<float> values(4096);
    // Growing by 1% a step from 1e-6, the last value is about 5e11, well within float range.
    float x = 1e-6f;
    for (float& v : values) {
        v = x;
        x *= 1.01f;
    }
    return values;
}

template<float (*F)(float)>
void Run(benchmark::State& state, const std::vector<float>& inputs)
{
    for (auto _ : state) {
        float sum = 0.0f;
        for (float x : inputs)
            sum += F(x);
        // Using the sum keeps the compiler from dropping the calls.
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(inputs.size()));
}

float StdSin(float x)
{
    return std::sin(x);
}
float StdCos(float x)
{
    return std::cos(x);
}
float StdSqrt(float x)
{
    return std::sqrt(x);
}

void BM_ApproxSin(benchmark::State& state)
{
    Run<KApproxSin>(state, Angles());
}
void BM_StdSin(benchmark::State& state)
{
    Run<StdSin>(state, Angles());
}
void BM_ApproxCos(benchmark::State& state)
{
    Run<KApproxCos>(state, Angles());
}
void BM_StdCos(benchmark::State& state)
{
    Run<StdCos>(state, Angles());
}
void BM_ApproxSqrt(benchmark::State& state)
{
    Run<KApproxSqrt>(state, Magnitudes());
}
void BM_StdSqrt(benchmark::State& state)
{
    Run<StdSqrt>(state, Magnitudes());
}
}  // namespace

BENCHMARK(BM_ApproxSin);
BENCHMARK(BM_StdSin);
BENCHMARK(BM_ApproxCos);
BENCHMARK(BM_StdCos);
BENCHMARK(BM_ApproxSqrt);
BENCHMARK(BM_StdSqrt);
