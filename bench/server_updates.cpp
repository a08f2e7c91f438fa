// The server's world updates: one pass to every client over a world of 200
// transmitted sims, half of them moving (or all at rest), through the
// capture device, beside a reference that writes the same update packets
// straight into one archive per client. Figures are read per client as the
// ratio of the two, at 2, 8 and 32 clients. And the pass to 32 clients over
// 64 of the sample universe's multiplayer fighters, half of them moving,
// against the same pass over as many test sims: what the game's ships cost
// the server beyond a plain sim.
#include <benchmark/benchmark.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/net/NetworkMessages.h"
#include "engine/net/Server.h"
#include "engine/resources/Config.h"
#include "engine/resources/ResourceManager.h"
#include "engine/utils/BitArchive.h"
#include "engine/world/Sim.h"
#include "engine/world/SimMemento.h"
#include "engine/world/World.h"
#include "game/core/Ship.h"
#include "support/CaptureNetworkDevice.h"

namespace
{
constexpr unsigned sim_count = 200;

class BenchMemento : public KiSimMemento
{
public:
    using KiSimMemento::KiSimMemento;
    void Simulate(float dt) override { KiSimMemento::Simulate(dt); }
};

class BenchSim : public KiSim
{
public:
    KiSimMemento* CreateMemento() const override { return new BenchMemento(*this); }
};

void Place(KiSim& sim, unsigned i)
{
    sim.SetPosition(KiSim::tPosition(i * 100.0, 1e6, -i * 3.0));
    sim.SetOrientation(KiSim::tQuaternion(0.6f, 0, 0.8f, 0));
}

// Moving sims take a step no memento foresees, as steered ships do.
bool IsMoving(unsigned i, bool half_moving)
{
    return half_moving && i % 2 == 0;
}

void Advance(const std::vector<KiSim*>& sims, bool half_moving)
{
    for (unsigned i = 0; i < sims.size(); ++i)
        if (IsMoving(i, half_moving))
            sims[i]->SetPosition(sims[i]->Position() + KiSim::tPosition(1, 0, 0));
}

class BenchServer : public KcServer
{
public:
    KcWorld* CreateWorld(const KcString&) override { return new KcWorld(); }
};

// The i-th sim of a world.
typedef std::function<KiSim*(unsigned)> tMaker;

KiSim* MakeBenchSim(unsigned)
{
    return new BenchSim();
}

// A hosting server with the clients in the game and the world's sims known
// to them all.
struct sHost
{
    sHost(unsigned clients, bool half_moving, unsigned sims = sim_count, const tMaker& make = MakeBenchSim)
        : m_half_moving(half_moving)
    {
        KcList<KcString> protocols;
        protocols.AddTail("UDP");
        m_device.SetProtocols(protocols);
        KcConfig::Instance().SetValue("KcServer", "query_address", "127.0.0.1");
        KcServer::StaticClass()->LoadConfiguration();
        KcServer::SetQueryPort(0);
        m_up = m_server.Initialise("benchworld", "", "bench", 0);
        for (unsigned i = 0; m_up && i < sims; ++i) {
            KiSim* sim = make(i);
            if (!sim) {
                m_up = false;
                break;
            }
            sim->SetNetRole(KiSim::net_role_server_sim);
            Place(*sim, i);
            m_server.World()->AddSim(sim);
            m_sims.push_back(sim);
        }
        for (unsigned i = 0; i < clients; ++i) {
            const unsigned char player = static_cast<unsigned char>(2 + i);
            m_device.InjectDeviceMessage(KcPtr<KmBase>(new KmNetworkClientJoin(0, player)));
            m_device.Update();
            KcServer::Client* client = m_server.FindClient(player);
            client->m_state = KcServer::client_in_game;
            client->m_object_id = (unsigned(player) << 24) | 1;
        }
        Pass();
    }
    ~sHost() { m_server.Terminate(); }

    void Pass()
    {
        Advance(m_sims, m_half_moving);
        // A device sends each message as it comes: the capture keeps none
        // beyond the client's.
        for (unsigned i = 0; KcServer::Client* client = m_server.ClientAt(i); ++i) {
            m_server.UpdateWorldToClient(*client);
            m_device.ClearSent();
        }
    }

    bool m_half_moving;
    KcCaptureNetworkDevice m_device;
    BenchServer m_server;
    std::vector<KiSim*> m_sims;
    bool m_up;
};

void ServerPass(benchmark::State& state)
{
    const unsigned clients = unsigned(state.range(0));
    sHost host(clients, state.range(1) != 0);
    if (!host.m_up) {
        state.SkipWithError("no server");
        return;
    }
    for (auto _ : state)
        host.Pass();
    state.SetItemsProcessed(int64_t(state.iterations()) * clients);
}
BENCHMARK(ServerPass)->ArgNames({"clients", "moving"})->ArgsProduct({{2, 8, 32}, {0, 1}});

constexpr unsigned fleet_clients = 32;
constexpr unsigned fleet_sims = 64;

// The sample universe's templates, and the prototypes its guns take their
// rounds from, as a running game has them.
KiSim* MakeFighter(unsigned)
{
    static const bool ready = [] {
        KcResourceManager::Instance().AddSearchPath(TARN_UNIVERSE_CONTENT "/resource");
        KiSim::CreateCache();
        return true;
    }();
    return ready ? dynamic_cast<qcShip*>(KiSim::Create("ini:/sims/ships/multiplayer/sea_wren")) : nullptr;
}

// Argument 0: test sims; 1: the multiplayer fighter.
void ServerPassOfFleet(benchmark::State& state)
{
    const bool fighters = state.range(0) != 0;
    sHost host(fleet_clients, true, fleet_sims, fighters ? tMaker(MakeFighter) : tMaker(MakeBenchSim));
    if (!host.m_up) {
        state.SkipWithError("no server or no fighter");
        return;
    }
    for (auto _ : state)
        host.Pass();
    state.SetItemsProcessed(int64_t(state.iterations()) * fleet_clients);
}
BENCHMARK(ServerPassOfFleet)->ArgName("fighters")->Arg(0)->Arg(1);

// The reference: every client's update packets of the same sims written
// against its own mementos into one archive per client.
void ArchivePerClient(benchmark::State& state)
{
    const unsigned clients = unsigned(state.range(0));
    const bool half_moving = state.range(1) != 0;
    std::vector<std::unique_ptr<BenchSim>> sims;
    std::vector<KiSim*> moved;
    for (unsigned i = 0; i < sim_count; ++i) {
        sims.push_back(std::make_unique<BenchSim>());
        Place(*sims.back(), i);
        moved.push_back(sims.back().get());
    }
    std::vector<std::vector<std::unique_ptr<KiSimMemento>>> mementos(clients);
    std::vector<KcBitArchive> archives(clients, KcBitArchive(KcArchive::Store));
    for (unsigned c = 0; c < clients; ++c)
        for (auto& sim : sims)
            mementos[c].emplace_back(sim->CreateMemento());
    for (auto _ : state) {
        Advance(moved, half_moving);
        for (unsigned c = 0; c < clients; ++c) {
            archives[c].Reset();
            for (unsigned i = 0; i < sim_count; ++i) {
                bool complete = false;
                sims[i]->WriteUpdatePacket(archives[c], *mementos[c][i], complete);
            }
            benchmark::DoNotOptimize(archives[c].Bytes());
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * clients);
}
BENCHMARK(ArchivePerClient)->ArgNames({"clients", "moving"})->ArgsProduct({{2, 8, 32}, {0, 1}});
}  // namespace
