// Update packets of 1000 sims, at rest and moving, written against their
// mementos and read back, beside a baseline that copies the full state of
// every sim into the archive.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "engine/utils/BitArchive.h"
#include "engine/world/Sim.h"
#include "engine/world/SimMemento.h"

namespace
{
// Both the number of packets in one round and the divisor of the per-sim counters below.
constexpr unsigned sim_count = 1000;

class BenchMemento : public KiSimMemento
{
public:
    using KiSimMemento::KiSimMemento;
    void Simulate(float dt) override { KiSimMemento::Simulate(dt); }
};

class BenchSim : public KiSim
{};

// Sim i and memento i belong together by index, so both vectors must be filled in the same order
// and keep the same length. They hold pointers, so growing a vector never moves a sim or a
// memento.
struct sFleet
{
    explicit sFleet(bool moving) : m_moving(moving)
    {
        for (unsigned i = 0; i < sim_count; ++i) {
            m_sims.push_back(std::make_unique<BenchSim>());
            BenchSim& sim = *m_sims.back();
            sim.SetPosition(KiSim::tPosition(i * 100.0, 1e6, -i * 3.0));
            // A unit quaternion: 0.6 squared plus 0.8 squared is 1.
            sim.SetOrientation(KiSim::tQuaternion(0.6f, 0, 0.8f, 0));
            // Ten units a second over a tenth of a second gives the one unit that Advance adds, so
            // position and velocity agree.
            sim.SetVelocity(KiSim::tVector(moving ? 10.0f : 0.0f, 0, 0));
            m_mementos.push_back(std::make_unique<BenchMemento>(sim));
            // The first packet is complete; the benchmark measures the ones
            // after it.
            KcBitArchive archive(KcArchive::Store);
            bool complete = false;
            sim.WriteUpdatePacket(archive, *m_mementos.back(), complete);
        }
    }

    // A tenth of a second of straight flight for every moving sim.
    void Advance()
    {
        if (!m_moving)
            return;
        for (auto& sim : m_sims)
            sim->SetPosition(sim->Position() + KiSim::tPosition(1, 0, 0));
    }

    // The archive is reset first, so the count returned covers this one round. The packets lie end
    // to end in index order, and a reader must take them in that order. The mementos carry over
    // from call to call, so what a round writes can depend on the rounds before it.
    unsigned Write(KcBitArchive& archive)
    {
        archive.Reset();
        for (unsigned i = 0; i < sim_count; ++i) {
            bool complete = false;
            m_sims[i]->WriteUpdatePacket(archive, *m_mementos[i], complete);
        }
        return archive.BitCount();
    }

    bool m_moving;
    std::vector<std::unique_ptr<BenchSim>> m_sims;
    std::vector<std::unique_ptr<BenchMemento>> m_mementos;
};

void WriteUpdatePackets(benchmark::State& state)
{
    // Built ahead of the loop, so creating the sims is not timed.
    sFleet fleet(state.range(0) != 0);
    KcBitArchive archive(KcArchive::Store);
    // Averaged over every packet, the complete tenth ones included.
    double bits = 0;
    for (auto _ : state) {
        fleet.Advance();
        bits += fleet.Write(archive);
        benchmark::DoNotOptimize(archive.Bytes());
    }
    // The sum runs over all iterations, so it is divided by both counts: 10 iterations of 50,000
    // bits give 500,000 / (10 * 1000) = 50 bits per sim.
    state.counters["bits_per_sim"] = bits / (double(state.iterations()) * sim_count);
    state.SetItemsProcessed(int64_t(state.iterations()) * sim_count);
}
BENCHMARK(WriteUpdatePackets)->ArgName("moving")->Arg(0)->Arg(1);

void ReadUpdatePackets(benchmark::State& state)
{
    sFleet fleet(state.range(0) != 0);
    // One step before the only write, so that a moving fleet's stored round has a change of
    // position to carry.
    fleet.Advance();
    KcBitArchive stored(KcArchive::Store);
    const unsigned bits = fleet.Write(stored);
    std::vector<std::unique_ptr<BenchSim>> receivers;
    for (unsigned i = 0; i < sim_count; ++i)
        receivers.push_back(std::make_unique<BenchSim>());
    KcBitArchive archive(KcArchive::Load);
    archive.SetBits(stored.Bytes(), bits);
    for (auto _ : state) {
        // Every iteration reads the same stored round, so the archive must be back at its start
        // before the first receiver reads.
        archive.Reset();
        for (auto& receiver : receivers)
            receiver->ReadUpdatePacket(archive, 1);
        benchmark::DoNotOptimize(receivers.back()->Position());
    }
    state.counters["bits_per_sim"] = double(bits) / sim_count;
    state.SetItemsProcessed(int64_t(state.iterations()) * sim_count);
}
BENCHMARK(ReadUpdatePackets)->ArgName("moving")->Arg(0)->Arg(1);

// Every value of every sim, every time: what delta coding saves on.
void CopyFullState(benchmark::State& state)
{
    sFleet fleet(state.range(0) != 0);
    KcBitArchive archive(KcArchive::Store);
    for (auto _ : state) {
        fleet.Advance();
        archive.Reset();
        for (auto& sim : fleet.m_sims) {
            KiSim::tVector velocity = sim->Velocity();
            KiSim::tVector spin = sim->AngularVelocity();
            KiSim::tPosition position = sim->Position();
            KiSim::tQuaternion q = sim->Orientation();
            archive << velocity.x << velocity.y << velocity.z << spin.x << spin.y << spin.z;
            archive << position.x << position.y << position.z << q.w << q.x << q.y << q.z;
        }
        benchmark::DoNotOptimize(archive.Bytes());
    }
    // The reset in each iteration leaves just the last round in the archive, so the division is by
    // the sims alone and not by the iterations.
    state.counters["bits_per_sim"] = double(archive.BitCount()) / sim_count;
    state.SetItemsProcessed(int64_t(state.iterations()) * sim_count);
}
BENCHMARK(CopyFullState)->ArgName("moving")->Arg(0)->Arg(1);
}  // namespace
