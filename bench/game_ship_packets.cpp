// A client's update packet of its own ship, written against its memento and
// read by the server's copy, beside copying the same fields into a plain
// struct and out to the copy. The yoke and the motion change every time, so
// every part of the packet goes.
#include <benchmark/benchmark.h>

#include <memory>

#include "engine/utils/BitArchive.h"
#include "engine/world/SimMemento.h"
#include "engine/world/SimNetwork.h"
#include "game/ScriptedPilot.h"
#include "game/core/Ship.h"

namespace
{
using tVector = KcGenericVector<float>;
using tPosition = KcGenericVector<double>;
using tQuaternion = KcGenericUnitQuaternion<float>;

// The writer is a client, the reader the server.
class BenchSession : public KiSimNetwork
{
public:
    // Install hands back the network that was active before, and the destructor puts it back, so
    // sessions must end in the reverse order of their creation.
    BenchSession() : m_p_previous(KiSimNetwork::Install(this)) {}
    ~BenchSession() { KiSimNetwork::Install(m_p_previous); }
    // A copy would hold the same previous network, and its destructor would reinstall that while
    // the original was still in use.
    BenchSession(const BenchSession&) = delete;
    BenchSession& operator=(const BenchSession&) = delete;

    // Both answers come from one flag, so the session is always exactly one of the two, and
    // flipping m_server changes sides for everything in the process.
    bool IsServerSession() const override { return m_server; }
    bool IsClientSession() const override { return !m_server; }
    // The session keeps no mementos or proxies. The benchmark passes its memento to
    // WriteUpdatePacket itself.
    KiSimMemento* MementoFromSim(eSide, unsigned) const override { return nullptr; }
    unsigned ResolveProxyID(eSide, unsigned) const override { return 0; }
    bool OnSimDestruction(eSide, KiSim&) override { return false; }
    void OnCollision(eSide, KiSim&, KiSim&, const tPosition&, const tVector&) override {}
    void RemoveFromProxyTable(KiSim&) override {}

    // Starts as the client, which is the side in force while sPair sets up its ships and takes the
    // memento.
    bool m_server = false;

private:
    KiSimNetwork* m_p_previous;
};

// Everything the packet carries.
struct sPlainUpdate
{
    float m_brightness;
    tVector m_velocity;
    tVector m_angular_velocity;
    tPosition m_position;
    tQuaternion m_orientation;
    float m_throttle;
    unsigned m_direct_mode;
    float m_lateral;
    float m_vertical;
    float m_direct_thrust;
    bool m_self_killed;
};

struct sPair
{
    // The roles make the two ships the two ends of one: the client's own ship and the server's
    // copy of it. The memento is taken last, once the writer has its role and its pilot.
    sPair()
    {
        m_writer.SetNetRole(KiSim::net_role_client_owned);
        m_writer.AttachPilot(m_p_pilot);
        m_reader.SetNetRole(KiSim::net_role_client_copy);
        m_memento.reset(m_writer.CreateMemento());
    }

    // A new yoke and a step of motion, as each tick brings.
    void Change()
    {
        // The sign flips on every call, so the values swing between two settings and always differ
        // from those of the call before. The first call makes the step -0.125 and the throttle
        // 0.375, the second gives 0.125 and 0.625.
        m_step = -m_step;
        qiPilot::sYoke& yoke = m_writer.Yoke();
        yoke.m_throttle = 0.5f + m_step;
        yoke.m_lateral = m_step;
        yoke.m_vertical = -m_step;
        yoke.m_direct_thrust = 0.25f + m_step;
        yoke.m_direct_mode ^= 1;
        m_writer.SetVelocity(tVector(10 + m_step, 0, 100));
        m_writer.SetAngularVelocity(tVector(0, m_step, 0));
        // Unlike the other values, the position keeps moving on and does not swing back. After
        // 1000 calls it is (1000, 0, 10000) from where it began.
        m_writer.SetPosition(m_writer.Position() + tPosition(1, 0, 10));
        m_writer.SetOrientation(tQuaternion(0.6f, m_step, 0.8f, 0));
    }

    // Declared first, so it is installed before the ships are constructed and stays installed
    // until they and the memento are destroyed.
    BenchSession m_session;
    qcShip m_writer;
    qcShip m_reader;
    qcScriptedPilot* m_p_pilot = new qcScriptedPilot();
    std::unique_ptr<KiSimMemento> m_memento;
    float m_step = 0.125f;
};

void BM_ShipUpdatePacket(benchmark::State& state)
{
    sPair pair;
    KcBitArchive store(KcArchive::Store);
    KcBitArchive load(KcArchive::Load);
    for (auto _ : state) {
        pair.Change();
        // Writer and reader share one process and one session, so the flag must say client before
        // the write and server before the read.
        pair.m_session.m_server = false;
        // Empties the archive, so that each packet holds only its own bits.
        store.Reset();
        bool complete = false;
        pair.m_writer.WriteUpdatePacket(store, *pair.m_memento, complete);
        pair.m_session.m_server = true;
        // The length is passed in bits because a packet need not end on a whole byte.
        load.SetBits(store.Bytes(), store.BitCount());
        pair.m_reader.ReadUpdatePacket(load, 1);
        benchmark::DoNotOptimize(pair.m_reader.Yoke().m_throttle);
    }
}
BENCHMARK(BM_ShipUpdatePacket);

void BM_PlainStructCopy(benchmark::State& state)
{
    sPair pair;
    sPlainUpdate plain{};
    for (auto _ : state) {
        pair.Change();
        const qcShip& writer = pair.m_writer;
        plain.m_brightness = writer.Brightness();
        plain.m_velocity = writer.Velocity();
        plain.m_angular_velocity = writer.AngularVelocity();
        plain.m_position = writer.Position();
        plain.m_orientation = writer.Orientation();
        plain.m_throttle = writer.Yoke().m_throttle;
        plain.m_direct_mode = writer.Yoke().m_direct_mode;
        plain.m_lateral = writer.Yoke().m_lateral;
        plain.m_vertical = writer.Yoke().m_vertical;
        plain.m_direct_thrust = writer.Yoke().m_direct_thrust;
        plain.m_self_killed = writer.IsSelfKilled();
        // Letting the address escape makes the compiler really fill the struct. Otherwise it could
        // carry the values straight from writer to reader and drop the copy being measured.
        benchmark::DoNotOptimize(&plain);
        qcShip& reader = pair.m_reader;
        reader.SetBrightness(plain.m_brightness);
        reader.SetVelocity(plain.m_velocity);
        reader.SetAngularVelocity(plain.m_angular_velocity);
        reader.SetPosition(plain.m_position);
        reader.SetOrientation(plain.m_orientation);
        qiPilot::sYoke& yoke = reader.Yoke();
        yoke.m_throttle = plain.m_throttle;
        yoke.m_direct_mode = plain.m_direct_mode;
        yoke.m_lateral = plain.m_lateral;
        yoke.m_vertical = plain.m_vertical;
        yoke.m_direct_thrust = plain.m_direct_thrust;
        // Nothing here destroys the writer, so the flag stays false and only the test is timed.
        if (plain.m_self_killed)
            reader.Destroy();
        benchmark::DoNotOptimize(reader.Yoke().m_throttle);
    }
}
BENCHMARK(BM_PlainStructCopy);

// What both of the others spend on the changes alone.
void BM_ChangeOnly(benchmark::State& state)
{
    sPair pair;
    for (auto _ : state) {
        pair.Change();
        benchmark::DoNotOptimize(pair.m_writer.Yoke().m_throttle);
    }
}
BENCHMARK(BM_ChangeOnly);
}  // namespace
