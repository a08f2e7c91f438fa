// The triangle queries of the hull collision tests, over fixed sets of random
// triangles in which some pairs meet and some do not.

#include "engine/world/Triangle.h"
#include "engine/utils/Line.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace
{
using Vector = KcGenericVector<float>;

constexpr int kCount = 1024;

// Draws from a cube, not a sphere: each coordinate lies between -range and range. The braces fix
// the order of the three draws as x, y, z, which call parentheses would not.
Vector RandomPoint(std::mt19937& rng, float range)
{
    std::uniform_real_distribution<float> uniform(-range, range);
    return {uniform(rng), uniform(rng), uniform(rng)};
}

// Each corner lies within 1 of the centre on every axis, and the centre within spread of the
// origin, so a larger spread makes two triangles less likely to meet.
KcTriangle RandomTriangle(std::mt19937& rng, float spread)
{
    const Vector centre = RandomPoint(rng, 1) * spread;
    const Vector v0 = centre + RandomPoint(rng, 1), v1 = centre + RandomPoint(rng, 1),
                 v2 = centre + RandomPoint(rng, 1);
    Vector normal = (v1 - v0).Cross(v2 - v0);
    normal.Normalise();
    // The plane's offset is chosen so that normal.p + offset is 0 on the triangle: with normal
    // (0,0,1) and v0 at height 2 it is -2. The normal must have been normalised by now, or offset
    // and normal would not share a scale.
    return KcTriangle(v0, v1, v2, KcGenericPlane<float>(normal, -normal.Dot(v0)));
}

std::vector<KcTriangle> Triangles(unsigned seed, float spread)
{
    std::mt19937 rng(seed);
    std::vector<KcTriangle> triangles;
    for (int i = 0; i < kCount; ++i)
        triangles.push_back(RandomTriangle(rng, spread));
    return triangles;
}

// Spread 0.3 makes about a quarter of the pairs meet; spread 3 makes most of
// them fall at the first plane test.
void TriangleTriangle(benchmark::State& state)
{
    // Benchmark arguments are integers, so the spread is given in tenths: 3 means 0.3 and 30 means
    // 3.
    const float spread = float(state.range(0)) / 10;
    // Different seeds, because equal ones would pair every triangle with its own copy.
    const std::vector<KcTriangle> a = Triangles(1, spread), b = Triangles(2, spread);
    int meets = 0;
    for (auto _ : state) {
        // Starts again in each iteration, so the counter after the loop is the share of a single
        // pass: 256 meetings of 1024 give 0.25.
        meets = 0;
        for (int i = 0; i < kCount; ++i)
            meets += KcTriangle::CalculateIntersection(a[i], b[i]);
        benchmark::DoNotOptimize(meets);
    }
    state.counters["meeting"] = double(meets) / kCount;
    state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(TriangleTriangle)->Arg(3)->Arg(30);

void SegmentTriangle(benchmark::State& state)
{
    // Spread 0 centres every triangle on the origin, within reach of segments whose ends lie up to
    // 2 away on each axis.
    const std::vector<KcTriangle> triangles = Triangles(3, 0);
    std::mt19937 rng(4);
    std::vector<KcLine> lines(kCount);
    for (KcLine& line : lines)
        line.Set(RandomPoint(rng, 2), RandomPoint(rng, 2));
    int hits = 0;
    for (auto _ : state) {
        hits = 0;
        for (int i = 0; i < kCount; ++i) {
            // Set anew for every pair, so that no value left by one test reaches the next.
            float t = 1;
            hits += triangles[i].IsIntersecting(lines[i], t);
        }
        benchmark::DoNotOptimize(hits);
    }
    state.counters["hitting"] = double(hits) / kCount;
    state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(SegmentTriangle);

void PointDistance(benchmark::State& state)
{
    const std::vector<KcTriangle> triangles = Triangles(5, 0);
    std::mt19937 rng(6);
    std::vector<Vector> points(kCount);
    for (Vector& p : points)
        p = RandomPoint(rng, 2);
    for (auto _ : state) {
        float sum = 0;
        for (int i = 0; i < kCount; ++i)
            sum += triangles[i].DistanceTo(points[i]);
        // The sum depends on every distance, so keeping it alive keeps all the calls.
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(PointDistance);

}  // namespace
