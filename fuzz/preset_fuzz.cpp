// Fuzzed INI text as a preset loadout, the command section's ship template and
// a system upgrade (three parts split by lines of "%%"), over the sample
// universe's mount points, dock ports and munitions and a stock of systems,
// magazines, programs, fighters and the upgrade, all held with their rounds.
// Every preset is calculated and the ship emptied: no crash, and the
// inventory must hold exactly what it held before.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/resources/ResourceManager.h"
#include "engine/world/Sim.h"
#include "game/core/Cargo.h"
#include "game/player/Inventory.h"
#include "game/player/Loadout.h"
#include "support/SimTesting.h"

namespace
{
struct sSystem
{
    const char* m_name;
    const char* m_text;
};

const char* const bullet = "projectile_template=ini:/sims/munitions/bullet\n";
const sSystem systems[] = {
    {"heat_sink", "[Class]\nname=qcHeatSink\n"},
    {"drive", "[Class]\nname=qcDrive\n"},
    {"thrusters", "[Class]\nname=qcThrusters\n"},
    {"sensor", "[Class]\nname=qcSensor\n"},
    {"lds", "[Class]\nname=qcLDSDrive\n"},
    {"reactor", "[Class]\nname=qcReactor\n"},
    {"cpu", "[Class]\nname=qcCPU\n[Properties]\nmemory_slots=2\n"},
    {"bulky", "[Class]\nname=qcSensor\n[Properties]\ncargo_space=3\n"},
    {"cannon", "[Class]\nname=qcCannon\n[Properties]\nprojectile_template=ini:/sims/munitions/bullet\n"
               "[Avatar]\nname=gun_effects\n"},
    {"slug", "[Class]\nname=qcSlugThrower\n[Properties]\nmax_ammo_count=20\n"
             "projectile_template=ini:/sims/munitions/bullet\n"},
    {"launcher", "[Class]\nname=qcMissileLauncher\n[Properties]\nmissile_capacity=3\n[Avatar]\nname=pod_effects\n"},
    {"turret", "[Class]\nname=qcTurret\n[Properties]\nprojectile_template=ini:/sims/munitions/bullet\n"},
    {"program", "[Class]\nname=qcProgram\n[Properties]\nprogram_id=4\n"},
    {"memory", "[Class]\nname=qcCPU\n[Properties]\nmemory_slots=+1\n"},
    {"hull", "[Modifiers]\nhit_points=+1\n"},
};
// Magazines hold rounds only: no cargo type of their own.
const sSystem magazines[] = {
    {"seeker", "[Class]\nname=qcMissileMagazine\n[Properties]\nmax_ammo_count=4\n"
               "projectile_template=ini:/sims/munitions/seeker\n"},
    {"flare", "[Class]\nname=qcCounterMeasureMagazine\n[Properties]\nmax_ammo_count=0\n"
              "projectile_template=ini:/sims/munitions/flare\n"},
};
const char* const rounds[] = {"ini:/sims/munitions/bullet", "ini:/sims/munitions/seeker", "ini:/sims/munitions/flare"};
const char* const turret_fighter = "[Class]\nname=qcTurretShip\n[Subsims]\n"
                                   "template[0]=ini:/subsims/mountpoints/turret_fighter_cannon_mount\n"
                                   "template[1]=ini:/subsims/systems/player/missile_launcher_twinpack\n";

struct sSession
{
    sSession()
    {
        for (const char* folder : {"subsims/mountpoints", "subsims/dockports", "sims/munitions"}) {
            std::filesystem::create_directories(m_templates.Folder().Path() / folder);
            std::filesystem::copy(std::filesystem::path(TARN_UNIVERSE_CONTENT) / "resource" / folder,
                                  m_templates.Folder().Path() / folder, std::filesystem::copy_options::recursive);
        }
        for (const sSystem& system : systems) {
            m_templates.WriteTemplate(std::string("t/") + system.m_name, system.m_text);
        }
        for (const sSystem& magazine : magazines) {
            m_templates.WriteTemplate(std::string("t/") + magazine.m_name, magazine.m_text);
        }
        m_templates.WriteTemplate("sims/ships/player/turret_fighter", turret_fighter);
        m_templates.WriteTemplate("subsims/systems/player/missile_launcher_twinpack", systems[10].m_text);
    }

    // Two of each system and the upgrade, and rounds for a few magazines.
    static void Stock(qcInventory& inventory)
    {
        int type = 0;
        auto add = [&](const std::string& url, int units) {
            inventory.AddCargoType(*new qcCargo(type, "cargo", true, 1, false, 0, true, 1, url.c_str(), "", true));
            inventory.Add(type++, units, false);
        };
        for (const sSystem& system : systems) {
            add(std::string("ini:/t/") + system.m_name, 2);
        }
        add("ini:/t/upgrade", 2);
        for (const char* round : rounds) {
            add(round, 30);
        }
        for (int fighter : {qcLoadout::turret_fighter_cargo, qcLoadout::remote_fighter_cargo}) {
            type = fighter;
            add("", 1);
        }
    }

    KcTemplateFolder m_templates;
};

std::vector<std::string> Parts(const std::string& input)
{
    std::vector<std::string> parts(1);
    size_t start = 0;
    while (parts.size() < 3) {
        const size_t split = input.find("\n%%\n", start);
        if (split == std::string::npos) {
            break;
        }
        parts.back() = input.substr(start, split - start);
        parts.emplace_back();
        start = split + 4;
    }
    parts.back() = input.substr(start);
    parts.resize(3);
    return parts;
}

std::vector<int> Holdings(const qcInventory& inventory)
{
    std::vector<int> held;
    for (int type = 0; type < inventory.NumberOfCargoTypes(); ++type) {
        held.push_back(inventory.NumberOfCargoType(type));
    }
    return held;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (size_t{1} << 14)) {
        return 0;
    }
    static sSession* session = new sSession();
    const std::vector<std::string> parts = Parts(std::string(reinterpret_cast<const char*>(data), size));
    for (const char* preset : {"standard", "assault", "stealth", "ecm"}) {
        session->m_templates.WriteTemplate(std::string("loadouts/") + preset, parts[0]);
    }
    session->m_templates.WriteTemplate("sims/ships/player/keelpod", parts[1]);
    session->m_templates.WriteTemplate("t/upgrade", parts[2]);
    KiSim::DestroyCache();
    KiSim::CreateCache();

    qcInventory& inventory = *qcInventory::Create();
    sSession::Stock(inventory);
    const std::vector<int> before = Holdings(inventory);
    {
        qcLoadout loadout;
        for (const sSystem& magazine : magazines) {
            loadout.RegisterAmmoType((std::string("ini:/t/") + magazine.m_name).c_str());
        }
        loadout.RegisterAmmoType("ini:/t/slug");
        for (int preset = qcLoadout::L_Standard; preset <= qcLoadout::L_ECM; ++preset) {
            loadout.CalculateLoadout(static_cast<qcLoadout::eLoadout>(preset));
            loadout.GoodToGo();
            loadout.AvailableAmmo("ini:/t/seeker");
        }
        loadout.CalculateLoadout(qcLoadout::L_None);
    }
    if (Holdings(inventory) != before) {
        std::abort();
    }
    qcInventory::Destroy();
    KcResourceManager::Instance().PurgeUnreferencedResources();
    return 0;
}
