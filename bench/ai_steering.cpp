// AI steering's arithmetic: where a predicted path enters an obstacle's
// sphere, by bisection against the closed form, with the largest gap
// between them.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "game/ai/SteeringLaws.h"

namespace
{
typedef qcSteeringLaws::tVector tVector;

struct sCase
{
    tVector position;
    tVector velocity;
    float radius;
};

// Paths aimed at their spheres from outside, seeded.
const std::vector<sCase>& Cases()
{
    static const std::vector<sCase> cases = [] {
        std::mt19937 random(57);
        std::uniform_real_distribution<float> place(-1000, 1000);
        std::uniform_real_distribution<float> unit(-1, 1);
        std::uniform_real_distribution<float> size(5, 200);
        std::vector<sCase> made;
        while (made.size() < 4096) {
            sCase c{tVector(place(random), place(random), place(random)), tVector(0, 0, 0), size(random)};
            if (c.position.Length() <= c.radius)
                continue;
            c.velocity = c.position + tVector(unit(random), unit(random), unit(random)) * c.radius;
            c.velocity.Normalise();
            c.velocity = c.velocity * 100.0f;
            made.push_back(c);
        }
        return made;
    }();
    return cases;
}

// The entry time in single precision, as the steering would compute it.
float ClosedForm(const sCase& c)
{
    const float pv = c.position.Dot(c.velocity);
    const float vv = c.velocity.LengthSquared();
    const float discriminant = pv * pv - vv * (c.position.LengthSquared() - c.radius * c.radius);
    return discriminant < 0 ? -1.0f : (pv - std::sqrt(discriminant)) / vv;
}

void BM_Intercept(benchmark::State& state)
{
    const std::vector<sCase>& cases = Cases();
    double largest_gap = 0;
    for (auto _ : state) {
        float sum = 0;
        for (const sCase& c : cases) {
            float time = 0;
            tVector point;
            if (qcSteeringLaws::Intercept(c.position, c.velocity, c.radius, time, point))
                sum += time;
        }
        benchmark::DoNotOptimize(sum);
    }
    for (const sCase& c : cases) {
        float time = 0;
        tVector point;
        const float exact = ClosedForm(c);
        if (exact >= 0 && qcSteeringLaws::Intercept(c.position, c.velocity, c.radius, time, point))
            largest_gap = std::max(largest_gap, std::fabs(double(time) - exact) * c.velocity.Length());
    }
    state.counters["largest_gap_m"] = largest_gap;
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(cases.size()));
}
BENCHMARK(BM_Intercept);

void BM_InterceptClosedForm(benchmark::State& state)
{
    const std::vector<sCase>& cases = Cases();
    for (auto _ : state) {
        float sum = 0;
        for (const sCase& c : cases)
            sum += ClosedForm(c);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(cases.size()));
}
BENCHMARK(BM_InterceptClosedForm);
}  // namespace
