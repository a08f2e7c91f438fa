// Loads fuzzed INI text as the template of one of the game's sim classes (the
// first byte picks it) and flies the sim for 300 ticks of a world beside a
// plain sim it may touch and a gunship, killing it half way. A second part
// after a line of "%%" is the reactor explosion's template, which the death
// may create. A template that loads must hold finite numbers only. A ship
// carries one system of every class and is flown by random yokes drawn from
// the input; it must never reach a non-finite position or velocity. The
// gunship, and a fuzzed ship, carry one weapon of every class whose
// projectile (or beam) is the fuzzed template, and a ramming shield, at
// targets drawn from the input each tick; a weapon that cannot fire that
// template is left off. The ship's sensor refreshes its contacts every tick.
// A turret platform docks on the gunship, a corvette, and aims at a sim of
// the world or by its sensor. A dolly travels from the plain sim towards the
// gunship in a time and ramp drawn from the input. Avatars are not loaded
// (the avatar target reads them), so the universe's templates, which name
// hulls this folder does not hold, make their sims too.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "GameSingletons.h"
#include "engine/resources/ResourceManager.h"
#include "engine/utils/NativeTime.h"
#include "engine/utils/Random.h"
#include "engine/utils/Registry.h"
#include "engine/world/SphereCollider.h"
#include "engine/world/Subsim.h"
#include "engine/world/World.h"
#include "game/ScriptedPilot.h"
#include "game/core/Dolly.h"
#include "game/core/Ship.h"
#include "game/systems/Cannon.h"
#include "game/systems/DockPort.h"
#include "game/systems/Magazine.h"
#include "game/systems/MissileLauncher.h"
#include "game/systems/Sensor.h"
#include "game/systems/TurretShip.h"
#include "game/systems/WeaponLink.h"
#include "support/SimTesting.h"
#include "support/TestClock.h"

namespace
{
const char* const classes[] = {"qiSim",           "qcShip",           "qcExplosion",
                               "qcShockwave",     "qcBeam",           "qcInertSim",
                               "qcCargoPod",      "qcTimedWaypoint",  "qcBullet",
                               "qcRocket",        "qcCounterMeasure", "qcMissile",
                               "qcMine",          "qcLDSIMissile",    "qcSimTrackingMissile",
                               "qcRemoteMissile", "qcTurretShip",     "qcDolly",
                               "qcAlienSwarm",    "qcFieldSim",       "qcPowerUp",
                               "qcPowerUpBomb",   "qcStation",        "qcLagrangePointWaypoint"};
constexpr unsigned class_count = sizeof(classes) / sizeof(classes[0]);
const char* const system_classes[] = {"qcReactor",         "qcCapacitor",  "qcEPS",          "qcCapsuleDrive",
                                      "qcHeatSink",        "qcCPU",        "qcThrusters",    "qcDrive",
                                      "qcLDSDrive",        "qcAutorepair", "qcAILDA",        "qcCrew",
                                      "qcPlainShipSystem", "qcSensor",     "qcActiveSensor", "qcSensorDisruptor"};
const char* const system_properties = "power=10\nheat_rate=2\nhit_points=40\nrepair_rate=1\n";
const char* const reactor_properties = "output_power=400\nramp_up_time=2\nhit_points=60\nheat_rate=4\n";
const char* const weapon_classes[] = {"qcCannon",          "qcCannon",          "qcSlugThrower",
                                      "qcMagazine",        "qcMissileMagazine", "qcCounterMeasureMagazine",
                                      "qcMissileLauncher", "qcBeamProjector",   "qcAggressorShield"};
const char* const weapon_properties =
    "projectile_template=ini:/sims/fuzzed\nbeam_template=ini:/sims/fuzzed\nrefire_delay=0.1\n"
    "max_ammo_count=40\nammo_count=40\nlaunch_speed=40\ncapacity=10\nshot_energy_cost=1\n"
    "beam_power_drain=20\nmin_fire_energy=2\nduration=1\ncoverage=3\ndamage_factor=1\n"
    "horizontal_fire_arc=360\nvertical_fire_arc=360\nfire_position_translation=(0,0,5)\n";
constexpr unsigned ticks = 300;

// The templates' folder is the resource root; the clock moves 20 ms a tick.
struct sSession
{
    sSession()
    {
        StartGameSingletons();
        KiSim::SetAvatarLoading(false);
        for (const char* name : system_classes) {
            const std::string properties = std::string(name) == "qcReactor" ? reactor_properties : system_properties;
            m_templates.Write(std::string("subsims/") + name + ".ini",
                              std::string("[Class]\nname=") + name + "\n[Properties]\n" + properties);
        }
        for (const char* name : weapon_classes)
            m_templates.Write(std::string("subsims/weapons/") + name + ".ini",
                              std::string("[Class]\nname=") + name + "\n[Properties]\n" + weapon_properties);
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

// Every weapon that can fire the fuzzed template, automatic; the two cannons
// linked, the magazines on the launcher.
void FitWeapons(qcShip& ship)
{
    KcArray<qiWeapon*> weapons;
    for (const char* name : weapon_classes) {
        qiWeapon* weapon = dynamic_cast<qiWeapon*>(KcSubsim::Create(KcString("ini:/subsims/weapons/") + name));
        if (!weapon)
            continue;
        weapon->SetMode(qiWeapon::M_Automatic);
        ship.AddSubsim(weapon);
        weapons.Add(weapon);
    }
    qcMissileLauncher* launcher = nullptr;
    qcWeaponLink* link = new qcWeaponLink();
    ship.AddSubsim(link);
    for (unsigned i = 0; i < weapons.Count(); ++i) {
        if (dynamic_cast<qcCannon*>(weapons[i]))
            link->AddWeapon(*weapons[i]);
        if (!launcher)
            launcher = dynamic_cast<qcMissileLauncher*>(weapons[i]);
    }
    for (unsigned i = 0; launcher && i < weapons.Count(); ++i)
        launcher->AddMagazine(dynamic_cast<qcMagazine*>(weapons[i]));
}

// Nothing, a sim of the world or a subsim of the ship, some of the time a
// shot from the network.
void AimWeapons(KcRandom& random, KcWorld& world, qcShip& ship)
{
    KcArray<KcObject*> candidates;
    for (KcCompactArrayIterator<KiSim*> it = world.Sims(); !it.IsDone(); it.Next())
        candidates.Add(it.Current());
    for (KiSim::tSubsimIterator it = ship.Subsims(); !it.IsDone(); it.Next())
        candidates.Add(it.Current());
    for (KiSim::tSubsimIterator it = ship.Subsims(); !it.IsDone(); it.Next()) {
        qiWeapon* weapon = dynamic_cast<qiWeapon*>(it.Current());
        if (!weapon)
            continue;
        const int pick = random.Int(-1, static_cast<int>(candidates.Count()) - 1);
        weapon->SetTarget(pick < 0 ? 0 : candidates[static_cast<unsigned>(pick)]->ID());
        if (random.Int(0, 7) == 0)
            weapon->SetExplicitNetworkFiring();
    }
}

qcDockPort* AddDockPort(qiSim& sim)
{
    qcDockPort* port = new qcDockPort();
    port->SetType(1);
    sim.AddSubsim(port);
    return port;
}

// Whichever of the two has the higher docking priority carries the other.
void DockOnGunship(qiSim& sim, qcShip& gunship, qiSim& other, KcRandom& random)
{
    if (!dynamic_cast<qcTurretShip*>(&sim))
        return;
    gunship.SetType(qiSim::T_Corvette);
    qcDockPort* host = AddDockPort(gunship);
    host->Reserve(AddDockPort(sim));
    host->Dock();
    sim.ConfigureWeaponsForAI(random.Int(0, 1) ? &other : nullptr);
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

// The sim and the gunship may be gone from the world before the sim is
// killed.
void Fly(KcTestClock& clock, KcWorld& world, unsigned id, unsigned gunship, KcRandom& random)
{
    world.Start();
    for (unsigned tick = 0; tick < ticks; ++tick) {
        qiSim* sim = dynamic_cast<qiSim*>(KcRegistry::Instance().FindInstance(id));
        if (tick == ticks / 2 && sim)
            sim->Kill();
        qcShip* ship = dynamic_cast<qcShip*>(sim);
        if (ship && ship->Pilot())
            RandomYoke(random, static_cast<qcScriptedPilot&>(*ship->Pilot()));
        if (ship && ship->Sensor())
            ship->Sensor()->UpdateContacts();
        for (const unsigned shooter : {id, gunship}) {
            if (qcShip* armed = dynamic_cast<qcShip*>(KcRegistry::Instance().FindInstance(shooter)))
                AimWeapons(random, world, *armed);
        }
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
    if (qcShip* ship = dynamic_cast<qcShip*>(sim)) {
        FitEverySystem(*ship);
        FitWeapons(*ship);
    }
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
        qcShip* gunship = new qcShip();
        FitWeapons(*gunship);
        world.PlaceSim(gunship, KcGenericVector<double>(0, 40, -200));
        DockOnGunship(*sim, *gunship, *other, random);
        if (qcDolly* dolly = dynamic_cast<qcDolly*>(sim))
            dolly->SetMotion(other, gunship, random.Float(-1, 20), random.Float(-5, 5));
        Fly(session->m_clock, world, sim->ID(), gunship->ID(), random);
    }
    KcWorld::DeleteWorldlessSims();
    return 0;
}
