// Preset loadouts: systems by mount type and preference, upgrades, magazines
// dealt out from the missile mix, flares, programs, pylons and the turret and
// remote fighters, over small ship templates and presets the tests write.
#include <gtest/gtest.h>

#include <dirent.h>
#include <dlfcn.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "engine/resources/ResourceManager.h"
#include "engine/utils/NativeFileSystem.h"
#include "engine/world/ObjectTemplate.h"
#include "engine/world/Sim.h"
#include "engine/world/Subsim.h"
#include "game/core/Cargo.h"
#include "game/core/Ship.h"
#include "game/player/Inventory.h"
#include "game/player/Loadout.h"
#include "game/player/LoadoutTesting.h"
#include "game/universe/Factions.h"
#include "support/CargoTable.h"
#include "support/SimTesting.h"

namespace
{
// The folders this program lists, by the name each was opened by.
std::mutex g_listing_mutex;
std::map<std::string, unsigned> g_listings;

std::map<std::string, unsigned> TakeListings()
{
    const std::lock_guard<std::mutex> lock(g_listing_mutex);
    return std::exchange(g_listings, {});
}
}  // namespace

// Every listing the file layer makes opens its folder here first.
extern "C" DIR* opendir(const char* name)
{
    using tOpen = DIR* (*)(const char*);
    static const tOpen next = reinterpret_cast<tOpen>(dlsym(RTLD_NEXT, "opendir"));
    {
        const std::lock_guard<std::mutex> lock(g_listing_mutex);
        ++g_listings[name];
    }
    return next(name);
}

namespace
{
class PresetProbe : public LoadoutProbe
{
public:
    std::string At(unsigned i) const
    {
        return m_loadout_template.NumberedString("Subsims", "template", i, "").CString();
    }
    std::string NullAt(unsigned i) const
    {
        return m_loadout_template.NumberedString("Subsims", "null", i, "").CString();
    }
    // The templates of the magazines feeding the launcher at i.
    std::vector<std::string> Magazines(unsigned i) const
    {
        std::vector<std::string> urls;
        if (i < m_launcher_magazines.Count()) {
            for (int k : m_launcher_magazines[i]) {
                urls.push_back(At(static_cast<unsigned>(k)));
            }
        }
        return urls;
    }
    std::vector<std::string> Upgrades(unsigned i) const
    {
        std::vector<std::string> urls;
        if (i < m_system_upgrades.Count()) {
            for (const KcString& url : m_system_upgrades[i]) {
                urls.emplace_back(url.CString());
            }
        }
        return urls;
    }
    int Override(unsigned i, const char* name) const
    {
        int value = -1;
        if (i < m_property_overrides.Count()) {
            for (const sPropertyOverride& entry : m_property_overrides[i]) {
                value = entry.m_name == KcString(name) ? entry.m_value.Int(true) : value;
            }
        }
        return value;
    }
};

const char* const mounts = "ini:/subsims/mountpoints/";
// Guns need a bullet to fire.
const std::string bullet = "projectile_template=ini:/sims/munitions/bullet\n";

// A mount point of the tests' own ships by short name, or a template URL.
std::string Mount(const std::string& name)
{
    return name.rfind("ini:", 0) == 0 ? name : mounts + name;
}

// The universe's mount points and dock ports, and an inventory whose cargo
// types the tests add one per template.
class LoadoutPresetTest : public ::testing::Test
{
protected:
    LoadoutPresetTest()
    {
        Recache();
        for (const char* folder : {"subsims/mountpoints", "subsims/dockports", "sims/munitions"}) {
            std::filesystem::create_directories(m_templates.Folder().Path() / folder);
            std::filesystem::copy(std::filesystem::path(TARN_UNIVERSE_CONTENT) / "resource" / folder,
                                  m_templates.Folder().Path() / folder, std::filesystem::copy_options::recursive);
        }
        qcInventory::Create();
        const char* const vital[][2] = {{"heat_sink", "qcHeatSink"},
                                        {"drive", "qcDrive"},
                                        {"thrusters", "qcThrusters"},
                                        {"sensor", "qcSensor"},
                                        {"lds", "qcLDSDrive"}};
        for (const auto& system : vital) {
            System(system[0], system[1]);
        }
        for (int fighter : {qcLoadout::turret_fighter_cargo, qcLoadout::remote_fighter_cargo}) {
            qcInventory::Instance()->AddCargoType(
                *new qcCargo(fighter, "fighter", true, 1, false, 0, true, 1, "", "", true));
        }
    }
    ~LoadoutPresetTest() override
    {
        qcInventory::Destroy();
        KcResourceManager::Instance().PurgeUnreferencedResources();
        KiSim::DestroyCache();
        KiSim::SetAvatarLoading(true);
    }

    // Guns find their bullets among the cached prototypes; templates written
    // anew are read afresh.
    static void Recache()
    {
        KiSim::DestroyCache();
        KiSim::CreateCache();
    }
    // "t/<name>" of the class with the extra properties; answers its URL.
    std::string System(const std::string& name, const std::string& class_name, const std::string& properties = "",
                       const std::string& more = "")
    {
        m_templates.WriteTemplate("t/" + name, KcTemplateFolder::ClassSection(class_name) +
                                                   "[Properties]\nname=" + name + "\n" + properties + more);
        return "ini:/t/" + name;
    }
    // The next cargo type, made from the template, with units held.
    int Stock(const std::string& url, int units)
    {
        const int type = m_next_type++;
        auto* cargo = new qcCargo(type, "cargo", true, 1, false, 0, true, 1, url.c_str(), "", true);
        qcInventory::Instance()->AddCargoType(*cargo);
        qcInventory::Instance()->Add(type, units, false);
        return type;
    }
    static int Held(int type) { return qcInventory::Instance()->NumberOfCargoType(type); }
    // The ship type's template: its mounts (each "name" or "name@null") and
    // cargo space.
    void Ship(const char* ship, const std::vector<std::string>& mount_list, int cargo_space = 10)
    {
        std::string text =
            "[Class]\nname=qcShip\n[Properties]\ncargo_space=" + std::to_string(cargo_space) + "\n[Subsims]\n";
        for (size_t i = 0; i < mount_list.size(); ++i) {
            const size_t at = mount_list[i].find('@');
            text += "template[" + std::to_string(i) + "]=" + Mount(mount_list[i].substr(0, at)) + "\n";
            if (at != std::string::npos) {
                text += "null[" + std::to_string(i) + "]=" + mount_list[i].substr(at + 1) + "\n";
            }
        }
        m_templates.WriteTemplate(std::string("sims/ships/player/") + ship, text);
    }
    // Each "key=value" line of the text is the key's next value in its
    // section.
    void Preset(const std::string& text, const char* name = "standard")
    {
        std::map<std::string, int> counts;
        std::string numbered;
        std::string section;
        std::istringstream lines(text);
        for (std::string line; std::getline(lines, line);) {
            const size_t equals = line.find('=');
            if (line.empty() || line[0] == '[' || equals == std::string::npos) {
                section = line;
                numbered += line + "\n";
                continue;
            }
            const std::string key = line.substr(0, equals);
            numbered += key + "[" + std::to_string(counts[section + key]++) + "]" + line.substr(equals) + "\n";
        }
        m_templates.WriteTemplate(std::string("loadouts/") + name, numbered);
    }
    struct sAmmunition
    {
        std::string m_url;
        int m_rounds;
    };
    // A magazine (or slug thrower) of the capacity whose rounds are a cargo
    // type with the units held.
    sAmmunition Ammunition(const std::string& name, const std::string& class_name, int capacity, int rounds)
    {
        const std::string projectile =
            m_templates.WriteTemplate("t/" + name + "_round", "[Class]\nname=qcBullet\n").CString();
        const int rounds_type = Stock(projectile, rounds);
        return {System(name, class_name,
                       "max_ammo_count=" + std::to_string(capacity) + "\nprojectile_template=" + projectile + "\n"),
                rounds_type};
    }

    KcTemplateFolder m_templates;
    int m_next_type = 20;
};

const std::string vital_preset = "[Priority]\nheatsink=ini:/t/heat_sink\ndrive=ini:/t/drive\n"
                                 "thrusters=ini:/t/thrusters\npassive_sensors=ini:/t/sensor\nlds=ini:/t/lds\n";

TEST_F(LoadoutPresetTest, EachMountGetsTheFirstHeldCandidateAndTheInventoryLosesExactlyThat)
{
    Ship("keelpod", {"heatsink", "drive", "thrusters", "passive_sensors", "lds", "light_cannon_mount",
                     "light_cannon_mount", "active_sensors"});
    const int heat_sink = Stock("ini:/t/heat_sink", 1);
    const int drive = Stock("ini:/t/drive", 1);
    const int thrusters = Stock("ini:/t/thrusters", 1);
    const int sensor = Stock("ini:/t/sensor", 2);
    const int lds = Stock("ini:/t/lds", 1);
    const std::string best = System("best_cannon", "qcCannon", bullet);
    const std::string plain = System("plain_cannon", "qcCannon", bullet);
    const std::string unheld = System("unheld_cannon", "qcCannon", bullet);
    const int best_type = Stock(best, 1);
    const int plain_type = Stock(plain, 3);
    Stock(unheld, 0);
    Preset(vital_preset + "light_cannon_mount=ini:/t/unheld_cannon\nlight_cannon_mount=ini:/t/none\n"
                          "light_cannon_mount=ini:/t/best_cannon\nlight_cannon_mount=ini:/t/plain_cannon\n");
    PresetProbe loadout;
    loadout.CalculateLoadout(qcLoadout::L_Standard);

    const char* const expected[] = {
        "ini:/t/heat_sink", "ini:/t/drive",       "ini:/t/thrusters",    "ini:/t/sensor",
        "ini:/t/lds",       "ini:/t/best_cannon", "ini:/t/plain_cannon", "ini:/subsims/mountpoints/active_sensors"};
    ASSERT_EQ(loadout.m_fitted_subsims.Count(), 8u);
    for (unsigned i = 0; i < 8; ++i) {
        EXPECT_EQ(loadout.At(i), expected[i]) << i;
        EXPECT_EQ(loadout.m_fitted_subsims[i]->TemplateName(), KcString(expected[i])) << i;
    }
    EXPECT_EQ(loadout.CurrentLoadout(), qcLoadout::L_Standard);
    EXPECT_TRUE(loadout.GoodToGo());
    EXPECT_TRUE(KiSim::AvatarLoading());
    const int left[][2] = {{heat_sink, 0}, {drive, 0},     {thrusters, 0}, {sensor, 1},
                           {lds, 0},       {best_type, 0}, {plain_type, 2}};
    for (const auto& item : left) {
        EXPECT_EQ(Held(item[0]), item[1]) << item[0];
    }

    // Emptying gives every item back.
    loadout.CalculateLoadout(qcLoadout::L_None);
    EXPECT_EQ(Held(sensor), 2);
    EXPECT_EQ(Held(plain_type), 3);
    EXPECT_EQ(Held(best_type), 1);
}

TEST_F(LoadoutPresetTest, ASystemNeedingCargoSpaceIsFittedOnlyWhereTheFreeSlotsTakeIt)
{
    const std::string bulky = System("bulky", "qcSensor", "cargo_space=3\n");
    const std::string slim = System("slim", "qcSensor");
    const struct
    {
        int m_cargo_space;
        const char* m_fitted;
        int m_left;
    } cases[] = {{2, "ini:/t/slim", 2}, {3, "ini:/t/bulky", 0}, {5, "ini:/t/bulky", 2}};
    const int bulky_type = Stock(bulky, 1);
    Stock(slim, 1);
    Preset("[Priority]\npassive_sensors=ini:/t/bulky\npassive_sensors=ini:/t/slim\n");
    for (const auto& c : cases) {
        Ship("keelpod", {"passive_sensors"}, c.m_cargo_space);
        Recache();
        PresetProbe loadout;
        loadout.CalculateLoadout(qcLoadout::L_Standard);
        EXPECT_EQ(loadout.At(0), c.m_fitted) << c.m_cargo_space;
        EXPECT_EQ(loadout.m_unused_internal_cargo_slots, c.m_left) << c.m_cargo_space;
        EXPECT_EQ(Held(bulky_type), std::string(c.m_fitted) == bulky ? 0 : 1) << c.m_cargo_space;
        loadout.CalculateLoadout(qcLoadout::L_None);
    }
}

TEST_F(LoadoutPresetTest, UpgradesApplyToTheirClassAndItsDerivedOnesAndAsOftenAsTheyAreHeld)
{
    Ship("keelpod", {"eps", "heatsink"});
    Stock(System("capacitor", "qcCapacitor"), 1);
    Stock("ini:/t/heat_sink", 1);
    const struct
    {
        const char* m_name;
        const char* m_class;
        int m_held;
        unsigned m_fitted;
    } upgrades[] = {{"base", "qiShipSystem", 2, 2},
                    {"same", "qcCapacitor", 1, 1},
                    {"derived", "qcEPS", 1, 0},
                    {"unrelated", "qcDrive", 1, 0},
                    {"unknown", "qcNoSuchSystem", 1, 0}};
    std::string preset = "[Priority]\neps=ini:/t/capacitor\nheatsink=ini:/t/heat_sink\n[Upgrades]\n";
    std::vector<int> types;
    for (const auto& upgrade : upgrades) {
        m_templates.WriteTemplate(std::string("t/") + upgrade.m_name,
                                  KcTemplateFolder::ClassSection(upgrade.m_class) + "[Properties]\nhit_points=+1\n");
        types.push_back(Stock(std::string("ini:/t/") + upgrade.m_name, upgrade.m_held));
        preset += std::string("eps=ini:/t/") + upgrade.m_name + "\n";
    }
    // Listed twice: fitted as often as held.
    preset += "eps=ini:/t/base\nheatsink=ini:/t/same\n";
    Preset(preset);
    PresetProbe loadout;
    loadout.CalculateLoadout(qcLoadout::L_Standard);
    EXPECT_EQ(loadout.Upgrades(0), (std::vector<std::string>{"ini:/t/base", "ini:/t/same", "ini:/t/base"}));
    EXPECT_TRUE(loadout.Upgrades(1).empty()) << "the heat sink is no capacitor";
    for (unsigned i = 0; i < types.size(); ++i) {
        EXPECT_EQ(Held(types[i]), upgrades[i].m_held - static_cast<int>(upgrades[i].m_fitted)) << upgrades[i].m_name;
    }
    loadout.CalculateLoadout(qcLoadout::L_None);
    EXPECT_EQ(Held(types[0]), 2);
}

TEST_F(LoadoutPresetTest, AnUpgradeIsFittedOnlyWhereTheFreeSlotsTakeItsGrowthAndTheReactorIsUpgradedFirst)
{
    Ship("keelpod", {"heatsink"}, 2);
    Stock("ini:/t/heat_sink", 1);
    m_templates.WriteTemplate("t/rack", "[Class]\nname=qcHeatSink\n[Properties]\ncargo_space=+2\n");
    m_templates.WriteTemplate("t/big_rack", "[Class]\nname=qcHeatSink\n[Properties]\ncargo_space=+3\n");
    const int rack = Stock("ini:/t/rack", 2);
    const int big_rack = Stock("ini:/t/big_rack", 1);
    Preset(vital_preset + "[Upgrades]\nheatsink=ini:/t/big_rack\nheatsink=ini:/t/rack\nheatsink=ini:/t/rack\n");
    PresetProbe loadout;
    loadout.CalculateLoadout(qcLoadout::L_Standard);
    EXPECT_EQ(loadout.Upgrades(0), (std::vector<std::string>{"ini:/t/rack"}));
    EXPECT_EQ(loadout.m_unused_internal_cargo_slots, 0);
    EXPECT_EQ(Held(rack), 1);
    EXPECT_EQ(Held(big_rack), 1);
}

TEST_F(LoadoutPresetTest, ASlugThrowerIsChosenOnlyWhenItsWholeCapacityOfRoundsIsFree)
{
    Ship("keelpod", {"light_cannon_mount"});
    const sAmmunition slug = Ammunition("slug", "qcSlugThrower", 50, 0);
    Stock(slug.m_url, 1);
    Stock(System("cannon", "qcCannon", bullet), 1);
    Preset("[Priority]\nlight_cannon_mount=ini:/t/slug\nlight_cannon_mount=ini:/t/cannon\n");
    const struct
    {
        int m_rounds;
        bool m_registered;
        const char* m_fitted;
    } cases[] = {{49, true, "ini:/t/cannon"}, {50, true, "ini:/t/slug"}, {500, false, "ini:/t/cannon"}};
    for (const auto& c : cases) {
        qcInventory::Instance()->Add(slug.m_rounds, c.m_rounds - Held(slug.m_rounds), false);
        PresetProbe loadout;
        if (c.m_registered) {
            loadout.RegisterAmmoType(slug.m_url.c_str());
        }
        loadout.CalculateLoadout(qcLoadout::L_Standard);
        EXPECT_EQ(loadout.At(0), c.m_fitted) << c.m_rounds;
        EXPECT_EQ(loadout.Override(0, "ammo_count"), loadout.At(0) == slug.m_url ? 0 : -1) << "fitted empty";
        EXPECT_EQ(Held(slug.m_rounds), c.m_rounds) << "rounds stay in the inventory";
        loadout.CalculateLoadout(qcLoadout::L_None);
    }
}

// Launchers on a medium mount (capacity 4) and a countermeasure mount
// (capacity 2), and magazines of four categories.
class PresetMagazineTest : public LoadoutPresetTest
{
protected:
    PresetMagazineTest()
    {
        Ship("keelpod", {"medium_internal_weapon_mount", "internal_countermeasure_mount"});
        Stock(System("launcher", "qcMissileLauncher", "missile_capacity=4\n"), 1);
        Stock(System("flare_launcher", "qcMissileLauncher", "missile_capacity=2\n"), 1);
        m_seeker = Ammunition("seeker", "qcMissileMagazine", 4, 100);
        m_rocket = Ammunition("rocket", "qcMissileMagazine", 4, 100);
        m_mine = Ammunition("mine", "qcMissileMagazine", 4, 0);
        m_flare = Ammunition("flare", "qcCounterMeasureMagazine", 4, 100);
    }
    void Calculate(PresetProbe& loadout, const std::string& mix)
    {
        for (const sAmmunition* magazine : {&m_seeker, &m_rocket, &m_mine, &m_flare}) {
            loadout.RegisterAmmoType(magazine->m_url.c_str());
        }
        Preset("[Priority]\nmedium_internal_weapon_mount=ini:/t/launcher\n"
               "internal_countermeasure_mount=ini:/t/flare_launcher\ndogfight=ini:/t/seeker\n"
               "rocket=ini:/t/rocket\nmine=ini:/t/mine\nflare=ini:/t/flare\n[Mix]\n" +
               mix);
        loadout.CalculateLoadout(qcLoadout::L_Standard);
    }

    sAmmunition m_seeker;
    sAmmunition m_rocket;
    sAmmunition m_mine;
    sAmmunition m_flare;
};

TEST_F(PresetMagazineTest, MagazinesAreDealtFromTheMixAndFlaresGoOnlyToTheCountermeasureMount)
{
    const std::string s = "ini:/t/seeker";
    const std::string r = "ini:/t/rocket";
    const std::string f = "ini:/t/flare";
    const struct
    {
        const char* m_mix;
        int m_seeker_rounds;
        std::vector<std::string> m_magazines;
    } cases[] = {
        {"player_missiles=dogfight\nplayer_missiles=rocket\n", 100, {s, r, s, r}},
        // The empty category is passed for the next one, and the mix has
        // still moved on.
        {"player_missiles=mine\nplayer_missiles=rocket\nplayer_missiles=dogfight\n", 100, {r, s, r, s}},
        // Each magazine speaks for its capacity: 5 rounds make two of 4.
        {"player_missiles=dogfight\n", 5, {s, s}},
        {"player_missiles=flare\n", 100, {f, f, f, f}},
        {"", 100, {}},
    };
    for (const auto& c : cases) {
        qcInventory::Instance()->Add(m_seeker.m_rounds, c.m_seeker_rounds - Held(m_seeker.m_rounds), false);
        PresetProbe loadout;
        Calculate(loadout, c.m_mix);
        EXPECT_EQ(loadout.Magazines(0), c.m_magazines) << c.m_mix;
        EXPECT_EQ(loadout.Magazines(1), (std::vector<std::string>{f, f})) << c.m_mix;
        const unsigned count = loadout.m_fitted_subsims.Count();
        ASSERT_EQ(count, 2 + c.m_magazines.size() + 2) << c.m_mix;
        for (unsigned k = 2; k < count; ++k) {
            EXPECT_EQ(loadout.Override(k, "ammo_count"), 0) << k;
            EXPECT_EQ(loadout.m_fitted_subsims[k]->TemplateName(), KcString(loadout.At(k).c_str()));
        }
        EXPECT_EQ(Held(m_seeker.m_rounds), c.m_seeker_rounds) << "magazines only hold rounds";
        loadout.CalculateLoadout(qcLoadout::L_None);
    }
}

// Nothing of the ship's own systems or of the magazines came out of the
// inventory, so nothing of them goes back.
TEST_F(PresetMagazineTest, CalculatingAndEmptyingAgainGivesBackExactlyWhatWasTaken)
{
    Ship("keelpod", {"medium_internal_weapon_mount", "internal_countermeasure_mount", "ini:/t/heat_sink"});
    const int own = Stock("ini:/t/heat_sink", 0);
    const int seeker = Stock(m_seeker.m_url, 0);
    std::vector<int> before;
    for (int type = 0; type < qcInventory::Instance()->NumberOfCargoTypes(); ++type) {
        before.push_back(Held(type));
    }
    PresetProbe loadout;
    for (int round = 0; round < 2; ++round) {
        Calculate(loadout, "player_missiles=dogfight\n");
        EXPECT_EQ(loadout.Magazines(0).size(), 4u);
        EXPECT_EQ(loadout.At(2), "ini:/t/heat_sink");
        loadout.CalculateLoadout(qcLoadout::L_None);
    }
    for (int type = 0; type < qcInventory::Instance()->NumberOfCargoTypes(); ++type) {
        EXPECT_EQ(Held(type), before[static_cast<unsigned>(type)]) << type;
    }
    EXPECT_EQ(Held(own), 0);
    EXPECT_EQ(Held(seeker), 0);
}

TEST_F(LoadoutPresetTest, TheComputerLoadsHeldProgramsWhileItsMemoryLasts)
{
    Ship("keelpod", {"cpu"});
    Stock(System("cpu", "qcCPU", "memory_slots=2\n"), 1);
    m_templates.WriteTemplate("t/memory", "[Class]\nname=qcCPU\n[Properties]\nmemory_slots=+1\n");
    const int memory = Stock("ini:/t/memory", 0);
    std::string preset = "[Priority]\ncpu=ini:/t/cpu\n";
    const struct
    {
        const char* m_name;
        const char* m_class;
        int m_id;
        int m_held;
    } programs[] = {{"unheld", "qcProgram", 1, 0},
                    {"not_a_program", "qcHeatSink", 2, 1},
                    {"pursuit", "qcProgram", 4, 1},
                    {"engines", "qcProgram", 32, 1},
                    {"tracking", "qcProgram", 64, 1}};
    std::vector<int> types;
    for (const auto& program : programs) {
        types.push_back(
            Stock(System(program.m_name, program.m_class, "program_id=" + std::to_string(program.m_id) + "\n"),
                  program.m_held));
        preset += std::string("program=ini:/t/") + program.m_name + "\n";
    }
    Preset(preset + "[Upgrades]\ncpu=ini:/t/memory\n");
    const struct
    {
        int m_memory_held;
        std::vector<std::string> m_loaded;
        int m_mask;
    } cases[] = {{0, {"ini:/t/pursuit", "ini:/t/engines"}, 36},
                 {1, {"ini:/t/pursuit", "ini:/t/engines", "ini:/t/tracking"}, 100}};
    for (const auto& c : cases) {
        qcInventory::Instance()->Add(memory, c.m_memory_held, false);
        PresetProbe loadout;
        loadout.CalculateLoadout(qcLoadout::L_Standard);
        std::vector<std::string> loaded;
        for (const KcString& url : loadout.m_programs) {
            loaded.emplace_back(url.CString());
        }
        EXPECT_EQ(loaded, c.m_loaded) << c.m_memory_held;
        EXPECT_EQ(loadout.Override(0, "programs"), c.m_mask) << c.m_memory_held;
        for (int type : types) {
            EXPECT_EQ(Held(type), programs[type - types[0]].m_held) << "programs stay in the inventory";
        }
        loadout.CalculateLoadout(qcLoadout::L_None);
    }
}

// No preset file: the pylons still take the fighters, which carry nothing.
TEST_F(LoadoutPresetTest, PylonsTakeTurretFightersForTheSlotsTheirNullsName)
{
    m_templates.WriteTemplate("sims/ships/player/turret_fighter",
                              "[Class]\nname=qcTurretShip\n[Subsims]\n"
                              "template[0]=ini:/subsims/mountpoints/turret_fighter_cannon_mount\n");
    const std::string port = "ini:/subsims/dockports/general_port";
    const std::string pylon = "ini:/subsims/mountpoints/pylon_mount";
    const struct
    {
        const char* m_first_null;
        const char* m_second_null;
        int m_fighters;
        const char* m_first;
        const char* m_second;
        bool m_present[2];
    } cases[] = {{"pylon1", "pylon2", 2, port.c_str(), port.c_str(), {true, true}},
                 {"pylon1", "pylon2", 1, port.c_str(), pylon.c_str(), {true, false}},
                 {"pylon2", "pylon1", 1, port.c_str(), pylon.c_str(), {false, true}},
                 // A pylon naming no free slot keeps its pylon and the fighter.
                 {"pylon9", "pylon1", 2, pylon.c_str(), port.c_str(), {true, false}},
                 {"pylon1", "pylon1", 2, port.c_str(), pylon.c_str(), {true, false}},
                 {"pylon1", "pylon2", 0, pylon.c_str(), pylon.c_str(), {false, false}}};
    for (const auto& c : cases) {
        Ship("keelpod", {std::string("pylon_mount@") + c.m_first_null, std::string("pylon_mount@") + c.m_second_null});
        Recache();
        qcInventory::Instance()->Add(qcLoadout::turret_fighter_cargo, c.m_fighters, false);
        PresetProbe loadout;
        loadout.CalculateLoadout(qcLoadout::L_Standard);
        EXPECT_EQ(loadout.At(0), c.m_first) << c.m_first_null << " " << c.m_fighters;
        EXPECT_EQ(loadout.At(1), c.m_second) << c.m_first_null << " " << c.m_fighters;
        const int taken = (c.m_present[0] ? 1 : 0) + (c.m_present[1] ? 1 : 0);
        EXPECT_EQ(Held(qcLoadout::turret_fighter_cargo), c.m_fighters - taken);
        for (unsigned f = 0; f < 2; ++f) {
            EXPECT_EQ(loadout.m_turret_fighter_present[f], c.m_present[f]) << f;
            EXPECT_EQ(loadout.m_turret_fighter_templates[f].String("Properties", "name", ""),
                      c.m_present[f] ? qcLoadout::m_turret_fighter_names[f] : KcString())
                << f;
        }
        loadout.CalculateLoadout(qcLoadout::L_None);
        EXPECT_EQ(Held(qcLoadout::turret_fighter_cargo), c.m_fighters) << "every fighter comes back";
        qcInventory::Instance()->Remove(qcLoadout::turret_fighter_cargo, c.m_fighters);
    }
}

TEST_F(LoadoutPresetTest, TurretFightersGetACannonOnlyWhenHeldAndOneMagazinePerMixCategoryThatHasOne)
{
    m_templates.WriteTemplate("sims/ships/player/turret_fighter",
                              "[Class]\nname=qcTurretShip\n[Subsims]\n"
                              "template[0]=ini:/subsims/mountpoints/turret_fighter_cannon_mount\n"
                              "template[1]=ini:/subsims/systems/player/missile_launcher_twinpack\n");
    Ship("keelpod", {"pylon_mount@pylon1", "pylon_mount@pylon2"});
    qcInventory::Instance()->Add(qcLoadout::turret_fighter_cargo, 2, false);
    const int cannon = Stock(System("cannon", "qcCannon", bullet), 1);
    const sAmmunition seeker = Ammunition("seeker", "qcMissileMagazine", 4, 6);
    const sAmmunition mine = Ammunition("mine", "qcMissileMagazine", 4, 0);
    Preset("[Priority]\nturret_fighter_cannon_mount=ini:/t/cannon\ndogfight=ini:/t/seeker\nmine=ini:/t/mine\n"
           "[Mix]\nfighter_missiles=dogfight\nfighter_missiles=mine\n");
    PresetProbe loadout;
    loadout.RegisterAmmoType(seeker.m_url.c_str());
    loadout.RegisterAmmoType(mine.m_url.c_str());
    loadout.CalculateLoadout(qcLoadout::L_Standard);
    const KcINIFile& first = loadout.m_turret_fighter_templates[0];
    const KcINIFile& second = loadout.m_turret_fighter_templates[1];
    EXPECT_EQ(first.NumberedString("Subsims", "template", 0, ""), KcString("ini:/t/cannon"));
    EXPECT_EQ(second.NumberedString("Subsims", "template", 0, ""),
              KcString("ini:/subsims/mountpoints/turret_fighter_cannon_mount"))
        << "one cannon held";
    EXPECT_EQ(Held(cannon), 0);
    // 6 rounds: the first fighter's magazine of 4 leaves 2, still enough for
    // the second's; the mine slot stays empty.
    EXPECT_EQ(first.CountNumber("Subsims", "template"), 3u);
    EXPECT_EQ(second.CountNumber("Subsims", "template"), 3u);
    EXPECT_EQ(second.NumberedString("Subsims", "template", 2, ""), KcString("ini:/t/seeker"));
    EXPECT_EQ(loadout.AvailableAmmo(seeker.m_url.c_str()), 0u);

    loadout.CalculateLoadout(qcLoadout::L_None);
    EXPECT_EQ(Held(cannon), 1);
    EXPECT_EQ(Held(qcLoadout::turret_fighter_cargo), 2);
}

TEST_F(LoadoutPresetTest, AWeaponThePylonMountsGetsACannonMountBesideItRecordedForItsPylon)
{
    Ship("keelpod", {"pylon_mount@pylon2", "pylon_mount@pylon1", "large_external_weapon_mount"});
    const int launcher = Stock(System("launcher", "qcMissileLauncher"), 3);
    const int cannon = Stock(System("cannon", "qcCannon", bullet), 1);
    const std::string priorities = "[Priority]\npylon_mount=ini:/t/launcher\n"
                                   "large_external_weapon_mount=ini:/t/launcher\npylon_cannon_mount=ini:/t/cannon\n";
    for (const char* mountable : {"ini:/t/launcher", "ini:/t/cannon"}) {
        Preset(priorities + "[Pylon]\nmountable_weapons=" + mountable + "\n");
        PresetProbe loadout;
        loadout.CalculateLoadout(qcLoadout::L_Standard);
        const bool mounts = std::string(mountable) == "ini:/t/launcher";
        EXPECT_EQ(loadout.At(0), "ini:/t/launcher");
        EXPECT_EQ(loadout.At(1), "ini:/t/launcher");
        ASSERT_EQ(loadout.m_fitted_subsims.Count(), mounts ? 5u : 3u) << mountable;
        EXPECT_EQ(loadout.m_pylon_mountpoints[0], mounts ? 4 : -1);
        EXPECT_EQ(loadout.m_pylon_mountpoints[1], mounts ? 3 : -1);
        if (mounts) {
            EXPECT_EQ(loadout.NullAt(3), "pylon2_missile");
            EXPECT_EQ(loadout.NullAt(4), "pylon1_missile");
            EXPECT_EQ(loadout.At(3), "ini:/t/cannon") << "the new mounts are fitted too";
            EXPECT_EQ(loadout.At(4), "ini:/subsims/mountpoints/pylon_cannon_mount");
        }
        EXPECT_EQ(Held(launcher), 0);
        EXPECT_EQ(Held(cannon), mounts ? 0 : 1);
        loadout.CalculateLoadout(qcLoadout::L_None);
    }
}

TEST_F(LoadoutPresetTest, ExternalWeaponsNameTheirModelAndTheTugsPylonLaunchersTheTugsOne)
{
    qcInventory::Instance()->AddTug();
    Stock(System("pod", "qcMissileLauncher", "", "[Avatar]\nname=ini:/avatars/pod_effects\n"), 1);
    Stock(System("gun", "qcCannon", bullet, "[Avatar]\nname=ini:/avatars/gun_effects\n"), 1);
    Stock(System("bare", "qcMissileLauncher", "", "[Avatar]\nname=ini:/avatars/bare\n"), 1);
    const struct
    {
        qcLoadout::eShip m_ship;
        const char* m_mount;
        const char* m_system;
        const char* m_model;
    } cases[] = {{qcLoadout::S_Tug, "pylon_mount", "pod", "ini:/avatars/pod_tug"},
                 {qcLoadout::S_CommandSection, "pylon_mount", "pod", "ini:/avatars/pod"},
                 {qcLoadout::S_Tug, "large_external_weapon_mount", "pod", "ini:/avatars/pod"},
                 {qcLoadout::S_Tug, "pylon_mount", "gun", "ini:/avatars/gun"},
                 {qcLoadout::S_Tug, "pylon_cannon_mount", "gun", "ini:/avatars/gun"},
                 {qcLoadout::S_Tug, "large_internal_weapon_mount", "pod", ""},
                 {qcLoadout::S_Tug, "pylon_mount", "bare", ""}};
    for (const auto& c : cases) {
        Ship(c.m_ship == qcLoadout::S_Tug ? "tug" : "keelpod", {c.m_mount});
        Recache();
        Preset(std::string("[Priority]\n") + c.m_mount + "=ini:/t/" + c.m_system + "\n");
        PresetProbe loadout;
        loadout.SetShip(c.m_ship);
        loadout.CalculateLoadout(qcLoadout::L_Standard);
        EXPECT_EQ(loadout.At(0), std::string("ini:/t/") + c.m_system) << c.m_mount;
        const KcString model = loadout.m_subsim_avatars.Count() > 0 ? loadout.m_subsim_avatars[0] : KcString();
        EXPECT_EQ(model, KcString(c.m_model)) << c.m_ship << " " << c.m_mount << " " << c.m_system;
        loadout.CalculateLoadout(qcLoadout::L_None);
    }
}

// One remote fighter at most, and only one the inventory gave.
TEST_F(LoadoutPresetTest, TheRemoteFighterTakesTheFirstEmptyDockOnMountWhenOneIsHeld)
{
    Ship("keelpod", {"dock_on_turret", "dock_on_turret", "dock_on_turret"});
    const int turret = Stock(System("turret", "qcTurret", bullet), 1);
    Preset("[Priority]\ndock_on_turret=ini:/t/turret\n");
    for (int held : {0, 1, 2}) {
        qcInventory::Instance()->Add(qcLoadout::remote_fighter_cargo, held, false);
        PresetProbe loadout;
        loadout.CalculateLoadout(qcLoadout::L_Standard);
        EXPECT_EQ(loadout.At(0), "ini:/t/turret");
        EXPECT_EQ(loadout.RemoteFighterMounted(), held > 0) << held;
        EXPECT_EQ(Held(qcLoadout::remote_fighter_cargo), held > 0 ? held - 1 : 0) << held;
        EXPECT_EQ(Held(turret), 0);
        loadout.CalculateLoadout(qcLoadout::L_None);
        EXPECT_EQ(Held(qcLoadout::remote_fighter_cargo), held) << "emptying gives it back";
        qcInventory::Instance()->Remove(qcLoadout::remote_fighter_cargo, held);
    }
}

// Every held candidate is made and put back, too big for the cargo space,
// before the plain sensor fits; then the ship is made of what was fitted.
// Listings are forgotten before each build, so each starts by listing its
// folders; a folder written this moment is otherwise listed again at every
// look-up, once for each part made.
TEST_F(LoadoutPresetTest, ABuildListsEachFolderOnceHoweverManyPartsItMakes)
{
    constexpr unsigned mounts = 8;
    constexpr unsigned candidates = 40;
    Ship("keelpod", std::vector<std::string>(mounts, "passive_sensors"), 0);
    std::string preset = "[Priority]\n";
    for (unsigned i = 0; i < candidates; ++i) {
        const std::string name = "bulky_" + std::to_string(i);
        Stock(System(name, "qcSensor", "cargo_space=1\n"), 1);
        preset += "passive_sensors=ini:/t/" + name + "\n";
    }
    Stock("ini:/t/sensor", mounts);
    Preset(preset + "passive_sensors=ini:/t/sensor\n");
    PresetProbe loadout;
    std::unique_ptr<qcShip> ship;
    const std::pair<const char*, std::function<void()>> builds[] = {
        {"preset", [&] { loadout.CalculateLoadout(qcLoadout::L_Standard); }},
        {"ship", [&] { ship.reset(loadout.CreatePlayerShip()); }}};
    for (const auto& [what, build] : builds) {
        KnFileSystemWin32::ForgetFolderListings();
        TakeListings();
        build();
        unsigned template_listings = 0;
        for (const auto& [folder, times] : TakeListings()) {
            EXPECT_EQ(times, 1u) << what << " " << folder;
            const bool templates = folder.size() >= 3 && folder.compare(folder.size() - 3, 3, "/t/") == 0;
            template_listings += templates ? times : 0;
        }
        EXPECT_GE(template_listings, 1u) << what;
    }
    ASSERT_NE(ship, nullptr);
    EXPECT_EQ(loadout.At(mounts - 1), "ini:/t/sensor");
    loadout.StripShip(ship.get());
    loadout.CalculateLoadout(qcLoadout::L_None);
}

// The sample universe's presets over the sample act's cargo: every
// ship type comes out ready to launch from the standard preset, every preset
// names templates that make subsims, and emptying gives every item back.
TEST(LoadoutPresetContentTest, TheSamplePresetsFitEveryShipTypeFromTheActsCargo)
{
    KiSim::DestroyCache();
    KiSim::CreateCache();
    KcTemplateFolder templates;
    std::filesystem::copy(std::filesystem::path(TARN_UNIVERSE_CONTENT) / "resource", templates.Folder().Path(),
                          std::filesystem::copy_options::recursive);
    qcFactions::Create();
    qcFactions::Instance()->CreateFaction("navy", 1);
    qcFactions::Instance()->CreateFaction("raiders", 2);
    qcInventory& inventory = *qcInventory::Create();
    if (!MakeTableCargo()) {
        qcInventory::Destroy();
        qcFactions::Destroy();
        FAIL() << "the cargo table";
    }
    for (const char* preset : {"standard", "assault", "stealth", "ecm"}) {
        KcINIFile ini;
        bool found = false;
        ASSERT_TRUE(KLoadObjectTemplate((std::string("ini:/loadouts/") + preset).c_str(), ini, found)) << preset;
        for (const char* section : {"Priority", "Upgrades", "Mix", "Pylon"}) {
            EXPECT_TRUE(ini.ContainsSection(section)) << preset << " " << section;
        }
        for (const auto& key : ini.Sections().Lookup("Priority")) {
            for (const KcString& url : key.m_value) {
                std::unique_ptr<KcSubsim> made(KcSubsim::Create(url));
                EXPECT_NE(made, nullptr) << preset << " " << url.CString();
            }
        }
    }
    inventory.AddTug();
    inventory.AddFastAttackShip();
    inventory.AddHeavyCorvette();
    inventory.AddSeaWren();
    std::vector<int> before;
    for (int type = 0; type < inventory.NumberOfCargoTypes(); ++type) {
        before.push_back(inventory.NumberOfCargoType(type));
    }
    {
        qcLoadout loadout;
        for (unsigned ship = 0; ship < qcLoadout::ship_count; ++ship) {
            ASSERT_TRUE(loadout.SetShip(static_cast<qcLoadout::eShip>(ship)));
            loadout.CalculateLoadout(qcLoadout::L_Standard);
            EXPECT_TRUE(loadout.GoodToGo()) << ship;
            EXPECT_LT(inventory.NumberOfCargoType(300), before[300]) << ship << ": the heat sink is fitted";
        }
        loadout.CalculateLoadout(qcLoadout::L_None);
    }
    for (int type = 0; type < inventory.NumberOfCargoTypes(); ++type) {
        EXPECT_EQ(inventory.NumberOfCargoType(type), before[static_cast<unsigned>(type)]) << type;
    }
    qcInventory::Destroy();
    qcFactions::Destroy();
    KcResourceManager::Instance().PurgeUnreferencedResources();
    KiSim::DestroyCache();
}
}  // namespace
