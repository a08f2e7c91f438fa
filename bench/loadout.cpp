// The loadout manifest of the heavy corvette fitted with the sample
// universe's systems, weapons, magazines, programs and both turret fighters,
// against concatenating the page's own lines: the difference is what reading
// the record and its templates costs. Run with --benchmark_repetitions=9
// --benchmark_enable_random_interleaving=true and compare the medians.
#include <benchmark/benchmark.h>

#include <vector>

#include "engine/resources/ResourceManager.h"
#include "engine/utils/Debug.h"
#include "engine/world/Sim.h"
#include "engine/world/Subsim.h"
#include "game/core/Cargo.h"
#include "game/player/Inventory.h"
#include "game/player/Loadout.h"
#include "support/TempFolder.h"

namespace
{
// What the presets fit and the sample has no template for yet.
const char* const upgrades[][2] = {
    {"bench/cooler", "[Class]\nname=qcHeatSink\n[Properties]\nname=cargo_turretfighter\ncapacity=*1.2\n"},
    {"bench/plating", "[Class]\nname=qcShip\n[Properties]\nname=cargo_remotefighter\nhit_points=+50\n"},
    {"bench/barrel", "[Class]\nname=qcCannon\n[Properties]\nname=cargo_dockonautoturret\nrefire_delay=*0.9\n"}};

const char* const magazine = "ini:/subsims/weapons/fighter_seeker_magazine";
const char* const flares = "ini:/subsims/weapons/fighter_countermeasure_magazine";

// The heavy corvette's mounts in order, each with what is fitted there.
const char* const fitted[] = {"ini:/sims/systems/fighter_heat_sink",
                              "ini:/sims/systems/fighter_reactor",
                              "ini:/subsims/mountpoints/eps",
                              "ini:/sims/systems/fighter_thrusters",
                              "ini:/sims/systems/fighter_drive",
                              "ini:/sims/systems/fighter_sensor",
                              "ini:/sims/systems/fighter_active_sensor",
                              "ini:/sims/systems/fighter_lds_drive",
                              "ini:/sims/systems/fighter_capsule_drive",
                              "ini:/sims/systems/fighter_cpu",
                              "ini:/sims/systems/fighter_lda",
                              "ini:/subsims/systems/autorepair",
                              "ini:/subsims/weapons/aggressor_shield",
                              "ini:/subsims/weapons/turret",
                              "ini:/subsims/mountpoints/dock_on_turret",
                              "ini:/subsims/weapons/beam_projector",
                              "ini:/subsims/weapons/fighter_launcher",
                              "ini:/subsims/weapons/fighter_cannon",
                              "ini:/subsims/weapons/fighter_cannon",
                              "ini:/subsims/weapons/fighter_cannon",
                              "ini:/subsims/weapons/fighter_launcher",
                              magazine,
                              magazine,
                              magazine,
                              magazine,
                              flares,
                              flares};
constexpr unsigned launcher = 16;
constexpr unsigned countermeasure_launcher = 20;

class BenchLoadout : public qcLoadout
{
public:
    BenchLoadout()
    {
        m_ship = S_HeavyCorvette;
        for (unsigned i = 0; i < sizeof(fitted) / sizeof(fitted[0]); ++i) {
            m_loadout_template.SetValue("Subsims", "template", i, fitted[i]);
        }
        m_loadout_template.SetValue("Subsims", "null", 18u, "pylon1");
        m_loadout_template.SetValue("Subsims", "null", 19u, "pylon2");
        m_loadout_template.SetValue("Modifiers", "template", 0u, "ini:/bench/plating");
        m_loadout_template.SetValue("Modifiers", "template", 1u, "ini:/subsims/programs/stealth");
        CreateSubsimsArray(m_fitted_subsims, m_loadout_template);
        for (unsigned i = 0; i < sizeof(fitted) / sizeof(fitted[0]); ++i) {
            m_system_upgrades.Add(KcList<KcString>());
            m_launcher_magazines.Add(KcList<int>());
        }
        m_system_upgrades[0].AddTail("ini:/bench/cooler");
        m_system_upgrades[0].AddTail("ini:/bench/cooler");
        for (unsigned cannon = 17; cannon < 20; ++cannon) {
            m_system_upgrades[cannon].AddTail("ini:/bench/barrel");
        }
        for (int i : {21, 22, 23, 24}) {
            m_launcher_magazines[launcher].AddTail(i);
        }
        m_launcher_magazines[countermeasure_launcher].AddTail(25);
        m_launcher_magazines[countermeasure_launcher].AddTail(26);
        for (const char* program : {"engine_management", "military_tracking", "pursuit", "remote_link", "zoom"}) {
            m_programs.AddTail(KcString("ini:/subsims/programs/") + program);
        }
        m_remote_fighter_mounted = true;
        for (unsigned f = 0; f < 2; ++f) {
            m_turret_fighter_present[f] = true;
            m_turret_fighter_templates[f].SetValue("Subsims", "template", 0u, "ini:/subsims/weapons/fighter_cannon");
            for (unsigned i = 1; i < m_turret_fighter_num_subsims; ++i) {
                m_turret_fighter_templates[f].SetValue("Subsims", "template", i, "ini:/subsims/mountpoints/cpu");
            }
            m_turret_fighter_templates[f].SetValue("Subsims", "template", 9u, magazine);
            m_turret_fighter_templates[f].SetValue("Subsims", "template", 10u, magazine);
        }
        SetCargo(ore);
    }

    static constexpr int ore = 30;
};

// The sample universe's resources with the bench's upgrades beside them,
// the prototype caches the game keeps, and an inventory naming the cargo.
class Fixture
{
public:
    Fixture()
    {
        KDebugSuppressErrors(true);
        for (const auto& upgrade : upgrades) {
            m_folder.Write(std::string(upgrade[0]) + ".ini", upgrade[1]);
        }
        KcResourceManager::Instance().AddSearchPath(TARN_UNIVERSE_CONTENT "/resource");
        KcResourceManager::Instance().AddSearchPath(m_folder.Path("").c_str());
        KiSim::CreateCache();
        KcSubsim::CreateCache();
        qcInventory* inventory = qcInventory::Create();
        inventory->AddCargoType(
            *new qcCargo(BenchLoadout::ore, "cargo_turretfighter", true, 1, false, 0, true, 1, "", "", false));
        inventory->AddCargoType(*new qcCargo(qcLoadout::turret_fighter_cargo, "cargo_turretfighter", true, 1, false, 0,
                                             true, 1, "", "", false));
    }
    ~Fixture()
    {
        qcInventory::Destroy();
        KcSubsim::DestroyCache();
        KiSim::DestroyCache();
    }
    Fixture(const Fixture&) = delete;
    Fixture& operator=(const Fixture&) = delete;

private:
    KcTempFolder m_folder;
};

Fixture& Resources()
{
    static Fixture fixture;
    return fixture;
}

// The page, once made, warms the description cache and the prototypes.
void BM_LoadoutDescription(benchmark::State& state)
{
    Resources();
    BenchLoadout loadout;
    benchmark::DoNotOptimize(loadout.LoadoutDescription());
    for (auto _ : state) {
        benchmark::DoNotOptimize(loadout.LoadoutDescription());
    }
    state.counters["bytes"] = static_cast<double>(loadout.LoadoutDescription().Length());
}
BENCHMARK(BM_LoadoutDescription)->Unit(benchmark::kMicrosecond);

// The reference: the same page put together from its lines.
void BM_ConcatenateLines(benchmark::State& state)
{
    Resources();
    const KcString page = BenchLoadout().LoadoutDescription();
    std::vector<KcString> lines;
    unsigned start = 0;
    for (unsigned i = 0; i < page.Length(); ++i) {
        if (page.GetAt(i) == '\n') {
            lines.push_back(page.Mid(start, i + 1 - start));
            start = i + 1;
        }
    }
    for (auto _ : state) {
        KcString joined;
        for (const KcString& line : lines) {
            joined += line;
        }
        benchmark::DoNotOptimize(joined.CString());
    }
    state.counters["lines"] = static_cast<double>(lines.size());
}
BENCHMARK(BM_ConcatenateLines)->Unit(benchmark::kMicrosecond);
}  // namespace
