// Reads arbitrary bytes as the create and update packets of a sample ship
// or, with bit 5 of the first byte, a power-up (a bomb with bit 6 too), in a
// server session or a client one, in every network role: the first byte
// also picks the role (bits 0-1), the session (bit 2), whether the bytes
// come as a create packet with its update (bit 3) and whether the player
// flies the ship (bit 4). Whatever arrives, a ship's yoke stays within its
// range, its brightness within 0..1 and its numbers finite; the sim then
// writes its own packets and lives two ticks on what it read.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "GameSingletons.h"
#include "engine/utils/BitArchive.h"
#include "engine/utils/NativeTime.h"
#include "engine/world/SimMemento.h"
#include "engine/world/SimNetwork.h"
#include "engine/world/World.h"
#include "game/core/Ship.h"
#include "game/player/PlayerContactList.h"
#include "game/player/PlayerPilot.h"
#include "support/SimTesting.h"
#include "support/TestClock.h"

namespace
{
const KiSim::eNetRole roles[] = {KiSim::net_role_client_owned, KiSim::net_role_proxy, KiSim::net_role_server_sim,
                                 KiSim::net_role_client_copy};

const char* const ship_template = "[Class]\nname=qcShip\n[Properties]\nname=Sample\ntype=T_Fighter\n"
                                  "width=10\nheight=4\nlength=15\nacceleration=(60,60,120)\nspeed=(150,150,600)\n"
                                  "yaw_rate=90\npitch_rate=90\nroll_rate=180\nyaw_accel=180\npitch_accel=180\n"
                                  "roll_accel=360\nhit_points=400\nbrightness=0.3\n"
                                  "[Subsims]\ntemplate[0]=ini:/subsims/cannon\ntemplate[1]=ini:/subsims/cannon\n"
                                  "template[2]=ini:/subsims/crew\n";
const char* const power_up_properties = "[Properties]\ntype=\"T_PowerUp\"\nhit_points=50\nmax_hit_points=50\n"
                                        "width=4\nheight=4\nlength=4\nfly_through=1\nlife_time=60\n"
                                        "feature_life_time=10\n";
const char* const weapon_properties = "[Properties]\nrefire_delay=0.1\nmax_ammo_count=40\nammo_count=40\n";

// A session as the first byte asks for, installed while the ship reads.
class FuzzSession : public KiSimNetwork
{
public:
    bool IsServerSession() const override { return m_server; }
    bool IsClientSession() const override { return !m_server; }
    KiSimMemento* MementoFromSim(eSide, unsigned) const override { return nullptr; }
    unsigned ResolveProxyID(eSide, unsigned) const override { return 0; }
    bool OnSimDestruction(eSide, KiSim&) override { return false; }
    void OnCollision(eSide, KiSim&, KiSim&, const KcGenericVector<double>&, const KcGenericVector<float>&) override {}
    void RemoveFromProxyTable(KiSim&) override {}

    bool m_server = false;
};

struct sSession
{
    sSession()
    {
        StartGameSingletons();
        qcPlayerContactList::Create();
        qcPlayerPilot::Create();
        KiSimNetwork::Install(&m_network);
        m_templates.Write("sims/ship.ini", ship_template);
        m_templates.Write("subsims/cannon.ini", std::string("[Class]\nname=qcCannon\n") + weapon_properties);
        m_templates.Write("subsims/slug.ini", std::string("[Class]\nname=qcSlugThrower\n") + weapon_properties);
        m_templates.Write("subsims/crew.ini", "[Class]\nname=qcCrew\n");
        m_templates.Write("sims/powerup.ini", std::string("[Class]\nname=qcPowerUp\n") + power_up_properties);
        m_templates.Write("sims/bomb.ini", std::string("[Class]\nname=qcPowerUpBomb\n") + power_up_properties);
        KiSim::CreateCache();
    }

    KcTestClock m_clock;
    KcTemplateFolder m_templates;
    FuzzSession m_network;
};

bool Finite(const KcGenericVector<double>& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

bool InRange(float value, float low, float high)
{
    return value >= low && value <= high;
}

bool Sound(qcShip& ship)
{
    const qiPilot::sYoke& yoke = ship.Yoke();
    return InRange(yoke.m_throttle, -1, 1) && InRange(yoke.m_lateral, -1, 1) && InRange(yoke.m_vertical, -1, 1) &&
           InRange(yoke.m_direct_thrust, -1, 1) && InRange(ship.qiSim::Brightness(), 0, 1) &&
           std::isfinite(ship.HitPoints()) && Finite(ship.Position());
}

void Read(KiSim& sim, const uint8_t* data, unsigned size, bool create)
{
    KcBitArchive archive(KcArchive::Load);
    archive.SetBits(data, size * 8);
    if (create)
        sim.ReadCreatePacket(archive);
    sim.ReadUpdatePacket(archive, 1);
}

// Both sessions' packets of what the ship now holds.
void Write(sSession& session, KiSim& sim)
{
    std::unique_ptr<KiSimMemento> memento(sim.CreateMemento());
    if (!memento)
        return;
    for (const bool server : {false, true}) {
        session.m_network.m_server = server;
        KcBitArchive archive(KcArchive::Store);
        sim.WriteCreatePacket(archive);
        bool complete = false;
        sim.WriteUpdatePacket(archive, *memento, complete);
    }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0 || size > 1u << 16)
        return 0;
    static sSession* session = new sSession();
    const uint8_t mode = data[0];
    session->m_network.m_server = (mode & 4) != 0;
    {
        KcWorld world;
        world.SetAsActiveWorld();
        qiSim* beacon = new qiSim();
        beacon->SetName("beacon");
        world.PlaceSim(beacon, KcGenericVector<double>(0, 0, 300));
        const char* url = (mode & 32) ? ((mode & 64) ? "ini:/sims/bomb" : "ini:/sims/powerup") : "ini:/sims/ship";
        KiSim* sim = KiSim::Create(url);
        if (!sim)
            __builtin_trap();
        sim->SetNetRole(roles[mode & 3]);
        world.PlaceSim(sim, KcGenericVector<double>(0, 0, 0));
        qcShip* ship = dynamic_cast<qcShip*>(sim);
        if (ship && (mode & 16))
            ship->AttachPilot(qcPlayerPilot::Instance());
        Read(*sim, data + 1, static_cast<unsigned>(size - 1), (mode & 8) != 0);
        if (!sim->IsSimFlagSet(KiSim::sim_destroyed)) {
            if (ship && !Sound(*ship))
                __builtin_trap();
            Write(*session, *sim);
            world.Start();
            for (unsigned tick = 0; tick < 2; ++tick) {
                session->m_clock.Advance(20);
                KnTimeWin32::Tick();
                world.Tick();
            }
        }
    }
    KcWorld::DeleteWorldlessSims();
    return 0;
}
