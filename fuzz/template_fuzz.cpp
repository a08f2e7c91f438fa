// Loads fuzzed INI text as the template of one of the game's sim classes (the
// first byte picks it) and flies the sim for 120 ticks of a world beside a
// plain sim it may touch, killing it half way. A second part after a line of
// "%%" is the reactor explosion's template, which the death may create. A
// template that loads must hold finite numbers only. A ship carries one
// system of every class and is flown by random yokes drawn from the input; it
// must never reach a non-finite position or velocity.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "engine/resources/ResourceManager.h"
#include "engine/utils/NativeTime.h"
#include "engine/utils/Random.h"
#include "engine/utils/Registry.h"
#include "engine/world/SphereCollider.h"
#include "engine/world/Subsim.h"
#include "engine/world/World.h"
#include "game/ScriptedPilot.h"
#include "game/core/Ship.h"
#include "game/hud/Director.h"
#include "game/player/Log.h"
#include "game/visuals/VisualEffects.h"
#include "support/SimTesting.h"
#include "support/TestClock.h"

namespace
{
const char* const classes[] = {"qiSim",  "qcShip",     "qcExplosion", "qcShockwave",
                               "qcBeam", "qcInertSim", "qcCargoPod",  "qcTimedWaypoint"};
constexpr unsigned class_count = sizeof(classes) / sizeof(classes[0]);
const char* const system_classes[] = {
    "qcReactor",  "qcCapacitor",  "qcEPS",   "qcCapsuleDrive", "qcHeatSink",       "qcCPU", "qcThrusters", "qcDrive",
    "qcLDSDrive", "qcAutorepair", "qcAILDA", "qcCrew",         "qcPlainShipSystem"};
const char* const system_properties = "power=10\nheat_rate=2\nhit_points=40\nrepair_rate=1\n";
const char* const reactor_properties = "output_power=400\nramp_up_time=2\nhit_points=60\nheat_rate=4\n";
constexpr unsigned ticks = 120;

// The templates' folder is the resource root; the clock moves 20 ms a tick.
struct sSession
{
    sSession()
    {
        KnTimeWin32::GameTimerStart();
        qcLog::Create();
        qcDirector::Create();
        qcVisualEffects::Create();
        for (const char* name : system_classes) {
            const std::string properties = std::string(name) == "qcReactor" ? reactor_properties : system_properties;
            m_templates.Write(std::string("subsims/") + name + ".ini",
                              std::string("[Class]\nname=") + name + "\n[Properties]\n" + properties);
        }
    }

    KcTestClock m_clock;
    KcTemplateFolder m_templates;
};

bool IsFinite(const KcGenericVector<float>& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

bool IsFinite(const KcGenericVector<double>& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

bool HoldsFiniteNumbers(const qiSim& sim)
{
    bool finite = std::isfinite(sim.HitPoints()) && std::isfinite(sim.Armour()) && std::isfinite(sim.Mass()) &&
                  std::isfinite(sim.Radius()) && std::isfinite(sim.DockingPriority()) && IsFinite(sim.Velocity());
    if (const qiThrusterSim* thruster = dynamic_cast<const qiThrusterSim*>(&sim))
        finite = finite && IsFinite(thruster->MaxPosThrust()) && IsFinite(thruster->MaxTorque()) &&
                 IsFinite(thruster->BaseSpeed()) && std::isfinite(thruster->Width());
    return finite;
}

void FitEverySystem(qcShip& ship)
{
    for (const char* name : system_classes) {
        if (KcSubsim* system = KcSubsim::Create(KcString("ini:/subsims/") + name))
            ship.AddSubsim(system);
    }
    ship.AttachPilot(new qcScriptedPilot());
}

void RandomYoke(KcRandom& random, qcScriptedPilot& pilot)
{
    qiPilot::sYoke& yoke = pilot.m_yoke;
    yoke.m_turn = qcEuler(random.Float(-1, 1), random.Float(-1, 1), random.Float(-1, 1));
    yoke.m_lateral = random.Float(-1, 1);
    yoke.m_vertical = random.Float(-1, 1);
    yoke.m_direct_thrust = random.Float(-1, 1);
    yoke.m_throttle = random.Float(-1, 1);
    yoke.m_direct_mode = random.Int(0, 1);
    pilot.m_wants_lds = random.Int(0, 7) == 0;
}

// The sim may be gone from the world before it is killed.
void Fly(KcTestClock& clock, KcWorld& world, unsigned id, KcRandom& random)
{
    world.Start();
    for (unsigned tick = 0; tick < ticks; ++tick) {
        qiSim* sim = dynamic_cast<qiSim*>(KcRegistry::Instance().FindInstance(id));
        if (tick == ticks / 2 && sim)
            sim->Kill();
        qcShip* ship = dynamic_cast<qcShip*>(sim);
        if (ship && ship->Pilot())
            RandomYoke(random, static_cast<qcScriptedPilot&>(*ship->Pilot()));
        clock.Advance(20);
        KnTimeWin32::Tick();
        world.Tick();
        if (ship && KcRegistry::Instance().FindInstance(id) == ship &&
            !(IsFinite(ship->Position()) && IsFinite(ship->Velocity()))) {
            __builtin_trap();
        }
    }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0 || size > 1u << 16) {
        return 0;
    }
    static sSession* session = new sSession();
    const std::string input(reinterpret_cast<const char*>(data) + 1, size - 1);
    const std::size_t split = input.find("\n%%\n");
    const std::string sim_text = input.substr(0, split);
    const std::string reactor_text = split == std::string::npos ? std::string() : input.substr(split + 4);
    session->m_templates.Write("sims/fuzzed.ini", std::string("[Class]\nname=") + classes[data[0] % class_count] +
                                                      "\n[Properties]\n" + sim_text);
    session->m_templates.Write("sims/explosions/reactor_explosion.ini",
                               "[Class]\nname=qcShockwave\n[Properties]\n" + reactor_text);
    KcResourceManager::Instance().PurgeUnreferencedResources();
    KiSim* created = KiSim::Create("ini:/sims/fuzzed");
    qiSim* sim = dynamic_cast<qiSim*>(created);
    if (!sim) {
        delete created;
        return 0;
    }
    if (!HoldsFiniteNumbers(*sim)) {
        __builtin_trap();
    }
    if (qcShip* ship = dynamic_cast<qcShip*>(sim))
        FitEverySystem(*ship);
    KcRandom random(static_cast<unsigned>(std::hash<std::string>()(input)));
    {
        KcWorld world;
        world.SetAsActiveWorld();
        qiSim* other = new qiSim();
        other->SetType(qiSim::T_Asteroid);
        other->SetMass(10);
        other->SetMaxHitPoints(100);
        other->SetHitPoints(100);
        other->AttachCollider(new KcSphereCollider(5.0f));
        world.PlaceSim(other, KcGenericVector<double>(0, 0, 3));
        world.PlaceSim(sim, KcGenericVector<double>(0, 0, 0));
        Fly(session->m_clock, world, sim->ID(), random);
    }
    KcWorld::DeleteWorldlessSims();
    return 0;
}
