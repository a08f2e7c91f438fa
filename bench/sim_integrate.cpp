#include <benchmark/benchmark.h>

#include "engine/utils/Matrix.h"
#include "engine/utils/Quaternion.h"
#include "engine/utils/Vector.h"
#include "engine/world/Sim.h"

// A sim whose integration step the benchmark can call directly.
class IntegrateBenchSim : public KiSim
{
public:
    using KiSim::Integrate;
};

namespace
{
constexpr int steps = 1000000;
constexpr float dt = 0.001f;

using tVector = KcGenericVector<float>;
using tPosition = KcGenericVector<double>;

// A spinning, accelerating body: a constant force and torque in its own frame.
void BM_SimIntegrate(benchmark::State& state)
{
    for (auto _ : state) {
        IntegrateBenchSim sim;
        sim.SetMass(2);
        sim.SetMomentOfInertia(KcGenericMatrix3x3<float>(1, 0, 0, 0, 2, 0, 0, 0, 3));
        sim.SetAngularVelocity(tVector(0.1f, 0.2f, 0.3f));
        sim.ApplyForce(tVector(1, 0, 0));
        sim.ApplyTorque(tVector(0, 0, 0.01f));
        for (int i = 0; i < steps; ++i) {
            sim.Integrate(dt);
        }
        benchmark::DoNotOptimize(sim.Position());
    }
    state.SetItemsProcessed(state.iterations() * steps);
}
BENCHMARK(BM_SimIntegrate)->Unit(benchmark::kMillisecond);

// The baseline: a point mass stepped by explicit Euler with the same force.
void BM_PlainEuler(benchmark::State& state)
{
    for (auto _ : state) {
        tPosition position(0, 0, 0);
        tVector velocity(0, 0, 0);
        const tVector acceleration(0.5f, 0, 0);
        for (int i = 0; i < steps; ++i) {
            velocity += acceleration * dt;
            KPositionAdd(position, velocity * dt);
            benchmark::ClobberMemory();
        }
        benchmark::DoNotOptimize(position);
    }
    state.SetItemsProcessed(state.iterations() * steps);
}
BENCHMARK(BM_PlainEuler)->Unit(benchmark::kMillisecond);
}  // namespace
