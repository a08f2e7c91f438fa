// The world's collision pass over mobile spheres, and its broad phase alone,
// beside two passes that find the same overlapping pairs without the world:
// every pair, and sort and sweep.

#include "engine/utils/Random.h"
#include "engine/world/Sim.h"
#include "engine/world/SphereCollider.h"
#include "engine/world/World.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

// Reaches the world's private passes.
class KcWorldTestAccess
{
public:
    static void CullSims(KcWorld& world) { world.CullSims(); }
    static void BuildCollideeLists(KcWorld& world) { world.BuildCollideeLists(); }
    static bool CheckCollisions(KcWorld& world) { return world.CheckCollisions(); }
    static unsigned CollisionCount(const KcWorld& world) { return world.m_collisions.Count(); }
    static bool BuildBroadPhase(KcWorld& world)
    {
        return world.m_broad_phase.Build(world.m_static_collidees, world.m_mobile_collidees,
                                         world.m_potential_collision_range);
    }
    static std::size_t CandidateCount(const KcWorld& world) { return world.m_broad_phase.MobilePairs().size(); }
};

namespace
{

using tPosition = KcGenericVector<double>;
using tVector = KcGenericVector<float>;

class KcSphereSim : public KiSim
{
public:
    KcSphereSim(const tPosition& position, float radius)
    {
        SetSimFlag(sim_keep_position);
        AttachCollider(new KcSphereCollider(radius));
        SetRadius(radius);
        SetPosition(position);
        SetVelocity(tVector(1, 0, 0));
    }
};

struct sSphere
{
    tPosition m_centre;
    float m_radius;
};

// Spheres of radius 2 to 10 in a cube whose size keeps the density, and so
// the share of touching pairs, the same for every count.
std::vector<sSphere> MakeSpheres(unsigned count)
{
    KcRandom random(77);
    const float side = 40.0f * std::cbrt(static_cast<float>(count));
    std::vector<sSphere> spheres;
    for (unsigned i = 0; i < count; ++i) {
        const tPosition centre(random.Float(0, side), random.Float(0, side), random.Float(0, side));
        spheres.push_back({centre, random.Float(2, 10)});
    }
    return spheres;
}

bool Touch(const sSphere& a, const sSphere& b)
{
    const double reach = a.m_radius + b.m_radius;
    return (a.m_centre - b.m_centre).LengthSquared() <= reach * reach;
}

// A world of the spheres, ready for its collision pass.
void Populate(KcWorld& world, unsigned count)
{
    world.SetAsActiveWorld();
    for (const sSphere& sphere : MakeSpheres(count)) {
        world.AddSim(new KcSphereSim(sphere.m_centre, sphere.m_radius));
    }
    KcWorldTestAccess::CullSims(world);
    KcWorldTestAccess::BuildCollideeLists(world);
}

void BM_WorldCheckCollisions(benchmark::State& state)
{
    KcWorld world;
    Populate(world, static_cast<unsigned>(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(KcWorldTestAccess::CheckCollisions(world));
    }
    state.counters["pairs"] = KcWorldTestAccess::CollisionCount(world);
}

// The candidate pairs alone, found by box tests: the part of the pass that
// does what the passes below do. The pass then calls both sims of each
// candidate, runs their colliders' exact test under the statistics' timers
// and records each collision, which the passes below do not.
void BM_WorldBroadPhase(benchmark::State& state)
{
    KcWorld world;
    Populate(world, static_cast<unsigned>(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(KcWorldTestAccess::BuildBroadPhase(world));
    }
    state.counters["candidates"] = static_cast<double>(KcWorldTestAccess::CandidateCount(world));
}

void BM_BruteForcePairs(benchmark::State& state)
{
    const std::vector<sSphere> spheres = MakeSpheres(static_cast<unsigned>(state.range(0)));
    unsigned pairs = 0;
    for (auto _ : state) {
        pairs = 0;
        for (std::size_t i = 0; i < spheres.size(); ++i) {
            for (std::size_t j = i + 1; j < spheres.size(); ++j) {
                pairs += Touch(spheres[i], spheres[j]);
            }
        }
        benchmark::DoNotOptimize(pairs);
    }
    state.counters["pairs"] = pairs;
}

// Sorted by the low end of each sphere's x extent; only spheres whose extents
// overlap on x are compared. The sort is part of every pass, as it would be
// for moving spheres.
void BM_SortAndSweepPairs(benchmark::State& state)
{
    const std::vector<sSphere> spheres = MakeSpheres(static_cast<unsigned>(state.range(0)));
    std::vector<const sSphere*> order(spheres.size());
    unsigned pairs = 0;
    for (auto _ : state) {
        for (std::size_t i = 0; i < spheres.size(); ++i) {
            order[i] = &spheres[i];
        }
        std::sort(order.begin(), order.end(), [](const sSphere* a, const sSphere* b) {
            return a->m_centre.x - a->m_radius < b->m_centre.x - b->m_radius;
        });
        pairs = 0;
        for (std::size_t i = 0; i < order.size(); ++i) {
            const double right = order[i]->m_centre.x + order[i]->m_radius;
            for (std::size_t j = i + 1; j < order.size() && order[j]->m_centre.x - order[j]->m_radius <= right; ++j) {
                pairs += Touch(*order[i], *order[j]);
            }
        }
        benchmark::DoNotOptimize(pairs);
    }
    state.counters["pairs"] = pairs;
}

}  // namespace

BENCHMARK(BM_WorldCheckCollisions)->RangeMultiplier(2)->Range(125, 8000);
BENCHMARK(BM_WorldBroadPhase)->RangeMultiplier(2)->Range(125, 8000);
BENCHMARK(BM_BruteForcePairs)->Arg(100)->Arg(1000);
BENCHMARK(BM_SortAndSweepPairs)->RangeMultiplier(2)->Range(125, 8000);
