// The player's ship loadout: the template subsims of the five ship types,
// choosing a ship, emptying it back into the inventory, the launch check and
// the saved game's record.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/resources/INIFile.h"
#include "engine/resources/ResourceManager.h"
#include "engine/world/ObjectTemplate.h"
#include "engine/world/Sim.h"
#include "engine/world/Subsim.h"
#include "game/core/Cargo.h"
#include "game/player/Inventory.h"
#include "game/player/Loadout.h"
#include "game/player/LoadoutTesting.h"
#include "game/systems/DockPort.h"
#include "game/systems/HeatSink.h"
#include "game/systems/MountPoint.h"
#include "support/ArchiveTesting.h"
#include "support/SimTesting.h"

namespace
{
using archive_testing::Deserialise;
using archive_testing::FileBytes;
using archive_testing::Serialised;

const char* const fighter_heat_sink = "ini:/sims/systems/fighter_heat_sink";
const char* const drive = "ini:/sims/systems/fighter_drive";
const char* const thrusters = "ini:/sims/systems/fighter_thrusters";
const char* const passive_sensor = "ini:/sims/systems/fighter_sensor";
const char* const lds_drive = "ini:/sims/systems/fighter_lds_drive";
const char* const active_sensor = "ini:/sims/systems/fighter_active_sensor";
const char* const fighter_cannon = "ini:/subsims/weapons/fighter_cannon";
const char* const cooler = "ini:/upgrades/cooler";
const char* const plating_upgrade = "ini:/upgrades/plating";
const char* const empty_lds_mount = "ini:/subsims/mountpoints/lds";

// The cargo types the tests stock, by the ship system template they are.
struct sStock
{
    int m_type;
    const char* m_template;
    int m_units;
};
const sStock stock[] = {{10, fighter_heat_sink, 2},
                        {11, drive, 1},
                        {12, cooler, 3},
                        {13, plating_upgrade, 1},
                        {14, fighter_cannon, 2},
                        {qcLoadout::turret_fighter_cargo, "", 2},
                        {qcLoadout::remote_fighter_cargo, "", 1}};

// The sample universe's resources, an inventory of the stock above, and the
// loadout made after them.
class LoadoutTest : public LoadoutContentTest
{
protected:
    LoadoutTest()
    {
        qcInventory* inventory = qcInventory::Create();
        for (const sStock& item : stock) {
            inventory->AddCargoType(*new qcCargo(item.m_type, "cargo_name", true, 1, false, 0, true, 1, item.m_template,
                                                 "", *item.m_template != '\0'));
            inventory->Add(item.m_type, item.m_units, false);
        }
    }
    static std::vector<int> Totals()
    {
        std::vector<int> totals;
        for (const sStock& item : stock) {
            totals.push_back(qcInventory::Instance()->NumberOfCargoType(item.m_type));
        }
        return totals;
    }
    // Fitting takes the item out of the inventory.
    static void Take(int type) { ASSERT_TRUE(qcInventory::Instance()->Remove(type, 1)); }
};

TEST_F(LoadoutTest, TheFiveShipTypesTemplateSubsimsAreTheirEmptyMountsWithTheVitalOnesAmongThem)
{
    LoadoutProbe loadout;
    EXPECT_TRUE(KiSim::AvatarLoading()) << "switched on again";
    const int vital_mounts[] = {1, 256, 8, 32, 64};
    for (unsigned ship = 0; ship < qcLoadout::ship_count; ++ship) {
        KcINIFile ini;
        bool found = false;
        ASSERT_TRUE(KLoadObjectTemplate(qcLoadout::m_template_ini[ship], ini, found)) << ship;
        const qcLoadout::tSubsims& subsims = loadout.m_template_subsims[ship];
        ASSERT_EQ(subsims.Count(), ini.CountNumber("Subsims", "template")) << ship;
        int mount_types = 0;
        for (unsigned i = 0; i < subsims.Count(); ++i) {
            const auto* mount = dynamic_cast<const qcMountPoint*>(subsims[i]);
            // A hatch lets a ship that has no turret mount for a port dock.
            if (!mount && dynamic_cast<const qcDockPort*>(subsims[i])) {
                continue;
            }
            ASSERT_NE(mount, nullptr) << ship << " " << i;
            EXPECT_EQ(mount->TemplateName(), ini.NumberedString("Subsims", "template", i, "")) << ship << " " << i;
            if (!mount->IsHardPoint()) {
                mount_types |= mount->Type();
            }
        }
        for (int type : vital_mounts) {
            EXPECT_NE(mount_types & type, 0) << "ship " << ship << " lacks a mount of type " << type;
        }
    }
    EXPECT_EQ(loadout.Ship(), qcLoadout::S_CommandSection);
    EXPECT_TRUE(loadout.m_fitted_subsims.Count() == 0 && !loadout.GoodToGo()) << "empty until a loadout is made";
    EXPECT_EQ(loadout.CurrentLoadout(), qcLoadout::L_Standard);
}

TEST_F(LoadoutTest, TemplateSubsimsAreBuiltWithoutAvatarsAndAMissingTemplateGivesNone)
{
    m_templates.WriteTemplate("avatars/pylon", "[Class]\nname=KcSceneNode\n");
    m_templates.WriteTemplate("subsims/mountpoints/shown", "[Class]\nname=qcMountPoint\n[Properties]\ntype=1\n"
                                                           "[Avatar]\nname=ini:/avatars/pylon\n");
    m_templates.WriteTemplate("sims/ships/player/keelpod",
                              "[Class]\nname=qcShip\n[Subsims]\ntemplate[0]=ini:/subsims/mountpoints/shown\n");
    std::filesystem::remove(m_templates.Folder().Path() / "sims/ships/player/tug.ini");
    std::unique_ptr<KcSubsim> shown(KcSubsim::Create("ini:/subsims/mountpoints/shown"));
    ASSERT_NE(shown->Avatar(), nullptr) << "the mount has an avatar while avatars load";

    LoadoutProbe loadout;
    ASSERT_EQ(loadout.m_template_subsims[qcLoadout::S_CommandSection].Count(), 1u);
    EXPECT_EQ(loadout.m_template_subsims[qcLoadout::S_CommandSection][0]->Avatar(), nullptr);
    EXPECT_EQ(loadout.m_template_subsims[qcLoadout::S_Tug].Count(), 0u);
    EXPECT_GT(loadout.m_template_subsims[qcLoadout::S_SeaWren].Count(), 0u);
    EXPECT_TRUE(KiSim::AvatarLoading());

    KiSim::SetAvatarLoading(false);
    LoadoutProbe quiet;
    EXPECT_FALSE(KiSim::AvatarLoading()) << "a setting made elsewhere is kept";
}

TEST_F(LoadoutTest, NamesOfTheShipsAndNothingOutsideThem)
{
    qcLoadout loadout;
    const struct
    {
        unsigned m_ship;
        const char* m_name;
        const char* m_type_name;
    } cases[] = {{0, "ship_type_command_section", "ship_type_command_section"},
                 {1, "ship_type_tug", "ship_type_tug"},
                 {2, "ship_type_fast_attack_ship", "name_advanced_warden"},
                 {3, "ship_type_heavy_corvette", "ship_type_heavy_corvette"},
                 {4, "ship_type_sea_wren", "ship_type_sea_wren"},
                 {5, "", ""},
                 {0xFFFFFFFF, "", ""}};
    for (const auto& c : cases) {
        const auto ship = static_cast<qcLoadout::eShip>(c.m_ship);
        EXPECT_EQ(loadout.ShipName(ship), KcString(c.m_name)) << c.m_ship;
        EXPECT_EQ(loadout.ShipTypeName(ship), KcString(c.m_type_name)) << c.m_ship;
    }
}

TEST_F(LoadoutTest, SetShipTakesOnlyAnOwnedShipAndTheCurrentOneAtOnce)
{
    qcInventory& inventory = *qcInventory::Instance();
    inventory.AddTug();
    const struct
    {
        unsigned m_ship;
        bool m_result;
    } cases[] = {{qcLoadout::S_SeaWren, false}, {5, false}, {0xFFFFFFFF, false}, {qcLoadout::S_Tug, true}};
    for (const auto& c : cases) {
        LoadoutProbe loadout;
        Take(10);
        loadout.Fit(0, fighter_heat_sink);
        EXPECT_EQ(loadout.SetShip(static_cast<qcLoadout::eShip>(c.m_ship)), c.m_result) << c.m_ship;
        EXPECT_EQ(loadout.Ship(), c.m_result ? c.m_ship : qcLoadout::S_CommandSection) << c.m_ship;
        // A ship taken is emptied, and the standard preset leaves it its own
        // empty mounts here, where nothing it names is held.
        EXPECT_EQ(loadout.m_fitted_subsims.Count(), c.m_result ? loadout.m_template_subsims[c.m_ship].Count() : 1u)
            << c.m_ship << ": emptied only when taken";
        EXPECT_EQ(inventory.NumberOfCargoType(10), c.m_result ? 2 : 1) << c.m_ship;
        if (!c.m_result) {
            inventory.Add(10, 1, false);
        }
    }

    // The current ship, even one no longer owned, is kept as it is.
    LoadoutProbe loadout;
    loadout.Fit(0, fighter_heat_sink);
    inventory.RemoveCommandSection();
    EXPECT_TRUE(loadout.SetShip(qcLoadout::S_CommandSection));
    EXPECT_EQ(loadout.m_fitted_subsims.Count(), 1u);
    // The new ship gets the choice recorded for it; emptying the old one
    // brings its own choice back to the standard loadout.
    loadout.m_ship_loadouts[qcLoadout::S_CommandSection].m_id = qcLoadout::L_Custom;
    loadout.m_ship_loadouts[qcLoadout::S_Tug].m_id = qcLoadout::L_Stealth;
    ASSERT_TRUE(loadout.SetShip(qcLoadout::S_Tug));
    EXPECT_EQ(loadout.CurrentLoadout(), qcLoadout::L_Stealth);
    EXPECT_EQ(loadout.m_ship_loadouts[qcLoadout::S_CommandSection].m_id, qcLoadout::L_Standard);
    // Without an inventory no other ship is owned.
    qcInventory::Destroy();
    EXPECT_FALSE(loadout.SetShip(qcLoadout::S_CommandSection));
    EXPECT_TRUE(loadout.SetShip(qcLoadout::S_Tug));
}

TEST_F(LoadoutTest, EmptyingTheShipReturnsEverythingFittedOnce)
{
    const std::vector<int> before = Totals();
    LoadoutProbe loadout;
    loadout.SetCargo(7);
    loadout.m_loadout_active = true;
    loadout.m_unused_internal_cargo_slots = 3;
    loadout.m_salvo_fire = 1;
    loadout.Fit(0, fighter_heat_sink);
    loadout.Fit(1, drive);
    loadout.Fit(2, empty_lds_mount);
    loadout.Fit(3, fighter_heat_sink);
    for (int type : {10, 11, 10}) {
        Take(type);
    }
    loadout.AddUpgrade(0, cooler);
    loadout.AddUpgrade(3, cooler);
    loadout.AddUpgrade(3, cooler);
    loadout.AddShipUpgrade(plating_upgrade);
    for (int type : {12, 12, 12, 13}) {
        Take(type);
    }
    // Fighter 1's cannon stays with it: the fighter is not aboard.
    loadout.CarryTurretFighter(0, fighter_cannon, true);
    loadout.CarryTurretFighter(1, fighter_cannon, false);
    loadout.m_remote_fighter_mounted = true;
    for (int type : {qcLoadout::turret_fighter_cargo, 14, qcLoadout::remote_fighter_cargo}) {
        Take(type);
    }
    loadout.m_vital_systems = qcLoadout::VS_HeatSink;
    loadout.m_pylon_mountpoints[1] = 2;
    loadout.m_programs.AddTail("ini:/subsims/programs/zoom");
    loadout.m_ship_loadouts[0].m_id = qcLoadout::L_Custom;
    ASSERT_NE(Totals(), before);

    for (int round = 0; round < 2; ++round) {
        loadout.EmptyShip();
        EXPECT_EQ(Totals(), before) << "round " << round;
    }
    EXPECT_EQ(loadout.m_fitted_subsims.Count(), 0u);
    EXPECT_EQ(loadout.m_loadout_template.Sections().Count(), 0u);
    EXPECT_EQ(loadout.m_system_upgrades.Count() + loadout.m_programs.Count(), 0u);
    EXPECT_EQ(loadout.m_turret_fighter_templates[1].Sections().Count(), 0u);
    EXPECT_FALSE(loadout.m_turret_fighter_present[0] || loadout.RemoteFighterMounted());
    EXPECT_EQ(loadout.m_vital_systems, 0);
    EXPECT_EQ(loadout.m_pylon_mountpoints[1], -1);
    EXPECT_EQ(loadout.CurrentLoadout(), qcLoadout::L_Standard);
    // What is not fitted stays.
    EXPECT_EQ(loadout.Cargo(), 7);
    EXPECT_TRUE(loadout.LoadoutActive());
    EXPECT_EQ(loadout.UnusedInternalCargoSlots(), 3u);
    EXPECT_EQ(loadout.m_salvo_fire, 1);
}

TEST_F(LoadoutTest, EmptyingExchangesTheTurretFighterNamesAndConstructionRestoresThem)
{
    LoadoutProbe loadout;
    const KcString first = qcLoadout::m_turret_fighter_names[0];
    const KcString second = qcLoadout::m_turret_fighter_names[1];
    EXPECT_EQ(first, KcString("name_ysolde"));
    EXPECT_EQ(second, KcString("name_odrik"));
    loadout.EmptyShip();
    EXPECT_EQ(qcLoadout::m_turret_fighter_names[0], second);
    EXPECT_EQ(qcLoadout::m_turret_fighter_names[1], first);
    loadout.CalculateLoadout(qcLoadout::L_Assault);
    EXPECT_EQ(qcLoadout::m_turret_fighter_names[0], first);
    loadout.EmptyShip();
    LoadoutProbe fresh;
    EXPECT_EQ(qcLoadout::m_turret_fighter_names[0], first);
}

TEST_F(LoadoutTest, CalculatingALoadoutEmptiesTheShipAndRecordsTheChoice)
{
    for (int preset = qcLoadout::L_None; preset < qcLoadout::loadout_count; ++preset) {
        LoadoutProbe loadout;
        Take(10);
        loadout.Fit(0, fighter_heat_sink);
        loadout.CalculateLoadout(static_cast<qcLoadout::eLoadout>(preset));
        EXPECT_EQ(loadout.CurrentLoadout(), preset);
        EXPECT_EQ(qcInventory::Instance()->NumberOfCargoType(10), 2) << preset;
        EXPECT_TRUE(KiSim::AvatarLoading()) << preset;
        if (preset == qcLoadout::L_None || preset == qcLoadout::L_Custom) {
            EXPECT_EQ(loadout.m_fitted_subsims.Count(), 0u) << preset << " leaves the ship empty";
        }
    }
}

TEST_F(LoadoutTest, GoodToGoByTheBitsOrByTheFittedClasses)
{
    const char* const vital[] = {fighter_heat_sink, drive, thrusters, passive_sensor, lds_drive};
    const struct
    {
        int m_bits;
        int m_missing;  // index into vital, -1 none
        const char* m_instead;
        bool m_good;
    } cases[] = {
        {0, -1, nullptr, true},
        {qcLoadout::all_vital_systems - 1, -1, nullptr, true},
        {0, 0, nullptr, false},
        {0, 1, nullptr, false},
        {0, 2, nullptr, false},
        {0, 3, nullptr, false},
        {0, 4, nullptr, false},
        {0, 1, lds_drive, false},
        {0, 3, active_sensor, false},
        {0, 0, empty_lds_mount, false},
        {qcLoadout::all_vital_systems, 0, nullptr, true},
    };
    for (const auto& c : cases) {
        LoadoutProbe loadout;
        loadout.m_vital_systems = c.m_bits;
        unsigned at = 0;
        for (int i = 0; i < 5; ++i) {
            if (i != c.m_missing) {
                loadout.Fit(at++, vital[i]);
            } else if (c.m_instead) {
                loadout.Fit(at++, c.m_instead);
            }
        }
        EXPECT_EQ(loadout.GoodToGo(), c.m_good) << c.m_bits << " " << c.m_missing;
        EXPECT_EQ(loadout.m_vital_systems, c.m_bits) << "unchanged";
    }
    LoadoutProbe empty;
    EXPECT_FALSE(empty.GoodToGo());
    empty.m_vital_systems = qcLoadout::all_vital_systems;
    EXPECT_TRUE(empty.GoodToGo());
}

// The loadout's record written field by field, as a saved game holds it.
struct sChunk
{
    unsigned m_ship = qcLoadout::S_HeavyCorvette;
    KcINIFile m_template;
    KcINIFile m_fighters[2];
    std::vector<std::vector<std::pair<KcString, KcValue>>> m_overrides = {
        {{"power", KcValue(2.5f)}}, {}, {{"name", KcValue(KcString("x"))}, {"hit_points", KcValue(9)}}};
    std::vector<std::vector<KcString>> m_upgrades = {{cooler, cooler}, {}, {plating_upgrade}};
    int m_cargo = 42;
    std::vector<std::pair<unsigned, KcString>> m_ship_loadouts = {{2, "a"}, {5, "b"}, {0, "c"}, {3, "d"}, {1, "e"}};
    int m_vital = 9;
    unsigned m_reserved[2] = {0, 0};
    std::vector<KcString> m_programs = {"ini:/subsims/programs/zoom", "ini:/subsims/programs/stealth"};
    std::vector<std::vector<int>> m_magazines = {{}, {2, 0}};
    int m_unused = 7;
    bool m_salvo = true;
    int m_pylons[2] = {2, -1};
    std::vector<KcString> m_avatars = {"", "gun_model"};
    bool m_active = true;
    bool m_remote = true;
    bool m_fighter_present[2] = {false, true};

    sChunk()
    {
        m_template.SetValue("Subsims", "template", 0u, fighter_heat_sink);
        m_template.SetValue("Subsims", "template", 1u, "ini:/no/such/system");
        m_template.SetValue("Subsims", "template", 2u, empty_lds_mount);
        m_template.SetValue("Subsims", "null", 2u, "pylon1");
        m_template.SetValue("Modifiers", "template", 0u, plating_upgrade);
        m_fighters[1].SetValue("Subsims", "template", 0u, fighter_cannon);
    }

    std::string Bytes()
    {
        return FileBytes([this](KcArchive& archive) {
            archive << m_ship;
            m_template.Serialise(archive);
            m_fighters[0].Serialise(archive);
            m_fighters[1].Serialise(archive);
            unsigned count = static_cast<unsigned>(m_overrides.size());
            archive << count;
            for (auto& list : m_overrides) {
                count = static_cast<unsigned>(list.size());
                archive << count;
                for (auto& entry : list) {
                    archive << entry.first << entry.second;
                }
            }
            count = static_cast<unsigned>(m_upgrades.size());
            archive << count;
            for (auto& list : m_upgrades) {
                WriteStrings(archive, list);
            }
            archive << m_cargo;
            count = static_cast<unsigned>(m_ship_loadouts.size());
            archive << count;
            for (auto& entry : m_ship_loadouts) {
                archive << entry.first << entry.second;
            }
            archive << m_vital << m_reserved[0] << m_reserved[1];
            WriteStrings(archive, m_programs);
            count = static_cast<unsigned>(m_magazines.size());
            archive << count;
            for (auto& list : m_magazines) {
                count = static_cast<unsigned>(list.size());
                archive << count;
                for (int& index : list) {
                    archive << index;
                }
            }
            archive << m_unused << m_salvo << m_pylons[0] << m_pylons[1];
            WriteStrings(archive, m_avatars);
            archive << m_active << m_remote << m_fighter_present[0] << m_fighter_present[1];
        });
    }

    static void WriteStrings(KcArchive& archive, std::vector<KcString>& strings)
    {
        unsigned count = static_cast<unsigned>(strings.size());
        archive << count;
        for (KcString& text : strings) {
            archive << text;
        }
    }
};

template<class T>
std::vector<T> Items(const KcList<T>& list)
{
    std::vector<T> items;
    for (const T& item : list) {
        items.push_back(item);
    }
    return items;
}

// Values and INI tables compared by their archive forms.
std::string Bytes(KcValue value)
{
    return FileBytes([&](KcArchive& archive) { archive << value; });
}

std::string Bytes(KcINIFile ini)
{
    return Serialised(ini);
}

// Every loaded member against the record it was read from.
void ExpectLoaded(const LoadoutProbe& loadout, const sChunk& chunk)
{
    EXPECT_EQ(loadout.Ship(), chunk.m_ship);
    EXPECT_EQ(Bytes(loadout.m_loadout_template), Bytes(chunk.m_template));
    for (unsigned f = 0; f < 2; ++f) {
        EXPECT_EQ(Bytes(loadout.m_turret_fighter_templates[f]), Bytes(chunk.m_fighters[f]));
        EXPECT_EQ(loadout.m_turret_fighter_present[f], chunk.m_fighter_present[f]);
    }
    ASSERT_EQ(loadout.m_property_overrides.Count(), chunk.m_overrides.size());
    for (unsigned i = 0; i < chunk.m_overrides.size(); ++i) {
        const auto overrides = Items(loadout.m_property_overrides[i]);
        ASSERT_EQ(overrides.size(), chunk.m_overrides[i].size());
        for (unsigned j = 0; j < overrides.size(); ++j) {
            EXPECT_EQ(overrides[j].m_name, chunk.m_overrides[i][j].first);
            EXPECT_EQ(Bytes(overrides[j].m_value), Bytes(chunk.m_overrides[i][j].second)) << i << " " << j;
        }
    }
    ASSERT_EQ(loadout.m_system_upgrades.Count(), chunk.m_upgrades.size());
    for (unsigned i = 0; i < chunk.m_upgrades.size(); ++i) {
        EXPECT_EQ(Items(loadout.m_system_upgrades[i]), chunk.m_upgrades[i]);
    }
    EXPECT_EQ(loadout.Cargo(), chunk.m_cargo);
    ASSERT_EQ(loadout.m_ship_loadouts.Count(), chunk.m_ship_loadouts.size());
    for (unsigned i = 0; i < chunk.m_ship_loadouts.size(); ++i) {
        EXPECT_EQ(loadout.m_ship_loadouts[i].m_id, static_cast<int>(chunk.m_ship_loadouts[i].first));
        EXPECT_EQ(loadout.m_ship_loadouts[i].m_name, chunk.m_ship_loadouts[i].second);
    }
    EXPECT_EQ(loadout.CurrentLoadout(), static_cast<int>(chunk.m_ship_loadouts[chunk.m_ship].first));
    EXPECT_EQ(loadout.m_vital_systems, chunk.m_vital);
    EXPECT_EQ(Items(loadout.m_programs), chunk.m_programs);
    ASSERT_EQ(loadout.m_launcher_magazines.Count(), chunk.m_magazines.size());
    for (unsigned i = 0; i < chunk.m_magazines.size(); ++i) {
        EXPECT_EQ(Items(loadout.m_launcher_magazines[i]), chunk.m_magazines[i]);
    }
    EXPECT_EQ(loadout.UnusedInternalCargoSlots(), static_cast<unsigned>(chunk.m_unused));
    EXPECT_EQ(loadout.m_salvo_fire, chunk.m_salvo ? 1 : 0);
    EXPECT_EQ(loadout.m_pylon_mountpoints[0], chunk.m_pylons[0]);
    EXPECT_EQ(loadout.m_pylon_mountpoints[1], chunk.m_pylons[1]);
    EXPECT_EQ(std::vector<KcString>(loadout.m_subsim_avatars.begin(), loadout.m_subsim_avatars.end()), chunk.m_avatars);
    EXPECT_EQ(loadout.LoadoutActive(), chunk.m_active);
    EXPECT_EQ(loadout.RemoteFighterMounted(), chunk.m_remote);
}

TEST_F(LoadoutTest, TheRecordLoadsFieldByFieldAndRebuildsTheFittedSubsims)
{
    sChunk chunk;
    chunk.m_reserved[0] = 0xDEADBEEF;
    chunk.m_reserved[1] = 7;
    const std::string with_reserved = chunk.Bytes();
    chunk.m_reserved[0] = chunk.m_reserved[1] = 0;
    const std::string bytes = chunk.Bytes();

    LoadoutProbe loadout;
    loadout.Fit(4, drive);
    loadout.AddUpgrade(6, cooler);
    Deserialise(loadout, with_reserved);
    ExpectLoaded(loadout, chunk);
    EXPECT_EQ(Serialised(loadout), bytes) << "the reserved fields are written as 0";
    ASSERT_EQ(loadout.m_fitted_subsims.Count(), 3u);
    EXPECT_NE(dynamic_cast<qcHeatSink*>(loadout.m_fitted_subsims[0]), nullptr);
    EXPECT_EQ(loadout.m_fitted_subsims[0]->TemplateName(), KcString(fighter_heat_sink));
    EXPECT_EQ(loadout.m_fitted_subsims[1], nullptr) << "a template that names nothing";
    EXPECT_NE(dynamic_cast<qcMountPoint*>(loadout.m_fitted_subsims[2]), nullptr);

    // Only 1 is salvo fire.
    for (int salvo : {0, 1, 2, -1}) {
        loadout.m_salvo_fire = salvo;
        chunk.m_salvo = salvo == 1;
        EXPECT_EQ(Serialised(loadout), chunk.Bytes()) << salvo;
    }
}

TEST_F(LoadoutTest, ALoadThatIsShortOrInconsistentChangesNothing)
{
    sChunk good;
    LoadoutProbe loadout;
    Deserialise(loadout, good.Bytes());
    const std::string before = Serialised(loadout);
    const KcSubsim* fitted = loadout.m_fitted_subsims[0];

    const std::string whole = good.Bytes();
    std::vector<std::pair<std::string, std::string>> cases = {{"cut short", whole.substr(0, whole.size() - 1)},
                                                              {"empty", std::string()}};
    const auto changed = [&](const char* name, auto&& change) {
        sChunk chunk;
        change(chunk);
        cases.emplace_back(name, chunk.Bytes());
    };
    changed("ship 5", [](sChunk& c) { c.m_ship = 5; });
    changed("ship -1", [](sChunk& c) { c.m_ship = 0xFFFFFFFF; });
    changed("magazine past the subsims", [](sChunk& c) { c.m_magazines[1][0] = 3; });
    changed("magazine -1", [](sChunk& c) { c.m_magazines[0].push_back(-1); });
    changed("pylon past the subsims", [](sChunk& c) { c.m_pylons[1] = 3; });
    changed("pylon -2", [](sChunk& c) { c.m_pylons[0] = -2; });
    changed("programs beyond the record", [](sChunk& c) {
        c.m_programs.assign(1, "p");
        c.m_avatars.clear();
    });
    // The programs' count claims more strings than follow.
    std::string claims = cases.back().second;
    const std::string one_program = archive_testing::Word(1) + archive_testing::Word(0x80000002) + "p" + '\0';
    const std::size_t at = claims.find(one_program);
    ASSERT_NE(at, std::string::npos);
    claims.replace(at, 4, archive_testing::Word(0x7FFFFFFF));
    cases.back().second = claims;

    for (const auto& c : cases) {
        Deserialise(loadout, c.second);
        EXPECT_EQ(Serialised(loadout), before) << c.first;
        EXPECT_EQ(loadout.m_fitted_subsims[0], fitted) << c.first;
    }

    // The bounds themselves load.
    sChunk edges;
    edges.m_ship = qcLoadout::S_SeaWren;
    edges.m_magazines = {{0, 2}};
    edges.m_pylons[0] = 0;
    edges.m_pylons[1] = 2;
    Deserialise(loadout, edges.Bytes());
    ExpectLoaded(loadout, edges);
}
}  // namespace
