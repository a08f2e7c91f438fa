// A client in game applying one pass of 500 UpdateSims from its server,
// against the same 500 proxies reading the same packets straight from their
// bytes: the difference is what the client's routing, tables and stamp
// checks cost. Figures are read as the ratio of the two; run with
// --benchmark_repetitions=9 --benchmark_enable_random_interleaving=true and
// compare the medians.
#include <benchmark/benchmark.h>

#include <vector>

#include "engine/net/Client.h"
#include "engine/net/ControlMessages.h"
#include "engine/net/NetworkMessages.h"
#include "engine/resources/ResourceManager.h"
#include "engine/utils/BitArchive.h"
#include "engine/world/Sim.h"
#include "engine/world/SimMemento.h"
#include "engine/world/World.h"
#include "support/CaptureNetworkDevice.h"
#include "support/TempFolder.h"

namespace
{
constexpr unsigned proxy_count = 500;
constexpr unsigned char server_player = 1;
constexpr unsigned server_object = (1u << 24) | 7;

class BenchMemento : public KiSimMemento
{
public:
    using KiSimMemento::KiSimMemento;
    void Simulate(float dt) override { KiSimMemento::Simulate(dt); }
};

// The server's sims as the client mirrors them: every proxy keeps a memento.
class BenchProxySim : public KiSim
{
    KM_DECLARE_CLASS(BenchProxySim);

public:
    KiSimMemento* CreateMemento() const override { return new BenchMemento(*this); }
};
KM_DEFINE_CLASS(BenchProxySim, KiSim);

class BenchClient : public KcClient
{
public:
    BenchClient() { SetInstance(this); }
    unsigned ProtocolVersion() const override { return 17; }
    KcWorld* CreateWorld(const KcString&, const KcString&) override { return new KcWorld(); }
};

template<class M>
KcPtr<KmBase> FromServer(M* message)
{
    message->SetSenderPlayer(server_player);
    return KcPtr<KmBase>(message);
}

// One packet of a moving server sim: everything changed since the last.
KcBitArchive UpdatePacket(unsigned i)
{
    BenchProxySim source;
    BenchMemento sent(source);
    source.SetPosition(KiSim::tPosition(i * 10.0, 5, -3));
    source.SetVelocity(KiSim::tVector(10, 0, 1));
    source.SetOrientation(KiSim::tQuaternion(0.6f, 0, 0.8f, 0));
    KcBitArchive archive(KcArchive::Store);
    bool complete = true;
    source.WriteUpdatePacket(archive, sent, complete);
    return archive;
}

// A joined client in game with 500 proxies of the server's sims, and one
// pass of their updates.
struct sSession
{
    sSession()
    {
        m_folder.Write("multiplayer/packages/bench.ini", "[Default]\r\nPackageName=bench\r\n");
        m_folder.Write("sims/bench.ini", "[Class]\r\nname=BenchProxySim\r\n");
        KcResourceManager::Instance().AddSearchPath(m_folder.Path().string().c_str());
        m_client.InitialiseMultiPlayer(0);
        m_client.Start();
        m_device.InjectDeviceMessage(new KmNetworkClientJoin(0, 5));
        m_client.Tick();
        KmMultiplayWorldInfo info(server_object, 17, "arena", "bench", false);
        m_device.Inject(server_player, info);
        m_client.Tick();
        m_client.Tick();
        for (unsigned i = 0; i < proxy_count; ++i) {
            const unsigned server_id = (1u << 24) | (100 + i);
            KcBitArchive create(KcArchive::Store);
            BenchProxySim source;
            BenchMemento sent(source);
            source.WriteCreatePacket(create);
            bool complete = true;
            source.WriteUpdatePacket(create, sent, complete);
            m_client.OnMessage(FromServer(new KmMultiplayCreateSim(server_id, 1.0f, "ini:/sims/bench", true, create)));
            m_proxies.push_back(
                dynamic_cast<KiSim*>(KcRegistry::Instance().FindInstance(m_client.ResolveProxyID(server_id))));
            auto* update = new KmMultiplayUpdateSim(server_id, 2.0f, 0.05f, false, UpdatePacket(i));
            m_updates.push_back(FromServer(update));
            m_packets.push_back(&update->Data());
        }
    }
    ~sSession() { m_client.Terminate(); }

    bool Ready() const
    {
        for (KiSim* proxy : m_proxies)
            if (!proxy || !m_client.MementoFromSim(proxy->ID()))
                return false;
        return m_client.State() == KcClient::state_in_game;
    }

    KcTempFolder m_folder;
    KcCaptureNetworkDevice m_device;
    BenchClient m_client;
    std::vector<KiSim*> m_proxies;
    std::vector<KcPtr<KmBase>> m_updates;
    std::vector<const KcArray<unsigned char>*> m_packets;
};

void ClientAppliesUpdates(benchmark::State& state)
{
    sSession session;
    if (!session.Ready()) {
        state.SkipWithError("the client did not reach the game");
        return;
    }
    for (auto _ : state) {
        for (const KcPtr<KmBase>& update : session.m_updates)
            session.m_client.OnMessage(update);
        benchmark::DoNotOptimize(session.m_proxies.back()->Velocity());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * proxy_count);
}
BENCHMARK(ClientAppliesUpdates);

// The reference: each proxy reads its packet itself.
void ProxiesReadPackets(benchmark::State& state)
{
    sSession session;
    if (!session.Ready()) {
        state.SkipWithError("the client did not reach the game");
        return;
    }
    KcBitArchive archive(KcArchive::Load);
    for (auto _ : state) {
        for (unsigned i = 0; i < proxy_count; ++i) {
            const KcArray<unsigned char>& data = *session.m_packets[i];
            archive.SetBits(&data[0], data.Count() * 8);
            session.m_proxies[i]->ReadUpdatePacket(archive, 2.0f);
        }
        benchmark::DoNotOptimize(session.m_proxies.back()->Velocity());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * proxy_count);
}
BENCHMARK(ProxiesReadPackets);
}  // namespace
