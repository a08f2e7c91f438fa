// The customisation screen's upgrade and program modes, reached through its
// machine: a computer on mount 0 with two upgrades, programs that take
// memory and one that does not, and two ship upgrades.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/gui/ListBox.h"
#include "engine/gui/Window.h"
#include "game/core/Cargo.h"
#include "game/frontend/CustomisableWindowAvatar.h"
#include "game/player/Inventory.h"
#include "game/player/Loadout.h"
#include "game/player/LoadoutCustomiseTesting.h"
#include "game/systems/MountPoint.h"

namespace
{
// Drives the customisation screen by list position and checks what a selection does to the
// loadout, the inventory and the list itself. The fixture writes templates, gives each a cargo
// type, opens the screen and fits a computer on mount 0; tests then add units, enter a mode and
// select entries. Results are read from the cue that Select returns, the entry's icon, the stock
// left and the loadout's own members. Units are added before a mode is entered, because its list
// shows what is owned or fitted. The last test calls the removal directly, without the list.
typedef qcCustomisableWindowAvatar A;

// The tests compare these texts in changed forms. Captions come back in capitals, so Memory module
// is expected as MEMORY MODULE, and Explanation drops blanks, so Uses cargo followed by a 1 is
// searched as Usescargo1. A text changed here has to be changed in those expectations too.
const char* const upgrade_texts =
    "customise_none,None\nencyclopaedia_back,Back\ncustomise_upgrades,Upgrades\n"
    "customise_programs,Programs\ncustomise_cpuoptions,Computer\n"
    "customise_shipupgrades,Ship upgrades\ncustomise_requiredcargospace,Needs cargo\n"
    "customise_usedcargospace,Uses cargo\ncustomise_insufficientcargospace,No cargo room\n"
    "customise_memoryslots,Memory\ncustomise_remainingmemoryslots,Free memory\n"
    "customise_cannotloadprogram,No memory left\n"
    "customise_cpuprogramsinstructions_1,Load programs\n"
    "customise_cpuprogramsinstructions_2,Each takes memory\n"
    "upg_memory,Memory module\nupg_rack,Rack\nupg_hull,Hull\nupg_plating,Plating\n"
    "prog_track,Tracking\nprog_zoom,Zoom\nprog_free,Free\nprog_pursuit,Pursuit\n";

struct sItem
{
    const char* m_path;
    int m_cargo;
    // A value with a plus sign is added to the fitted system's own: memory_slots=+1 on a computer
    // with 2 gives 3, and missile_capacity=+2 on a launcher with 2 gives 4.
    const char* m_text;
};
// The memory module is known by its place. Programs in priority order: tracking (bit 6), zoom (bit 5), free (bit 3)
// and pursuit (bit 2).
const sItem items[] = {
    {"t/cpu", 40, "[Class]\nname=qcCPU\n[Properties]\nname=player_cpu\nmemory_slots=2\ncargo_space=0\n"},
    {"subsims/systems/player/subsystems/memory_module", 41,
     "[Class]\nname=qcCPU\n[Properties]\nname=upg_memory\nmemory_slots=+1\n"},
    {"t/rack", 42, "[Class]\nname=qcCPU\n[Properties]\nname=upg_rack\ncargo_space=+1\n"},
    {"t/hull", 43, "[Class]\nname=qcPlainShipSystem\n[Properties]\nname=upg_hull\n"},
    {"t/plating", 44, "[Class]\nname=qcPlainShipSystem\n[Properties]\nname=upg_plating\n"},
    {"t/track", 45, "[Class]\nname=qcProgram\n[Properties]\nname=prog_track\nprogram_id=64\n"},
    {"t/zoom", 46, "[Class]\nname=qcProgram\n[Properties]\nname=prog_zoom\nprogram_id=32\n"},
    {"t/free", 47, "[Class]\nname=qcProgram\n[Properties]\nname=prog_free\nprogram_id=8\n"},
    {"t/pursuit", 48, "[Class]\nname=qcProgram\n[Properties]\nname=prog_pursuit\nprogram_id=4\n"},
    {"subsims/systems/player/subsystems/internal_magasine", 49,
     "[Class]\nname=qcMissileLauncher\n[Properties]\nname=upg_magazine\nmissile_capacity=+2\ncargo_space=+1\n"},
    {"t/launcher", 50, "[Class]\nname=qcMissileLauncher\n[Properties]\nname=launcher\nmissile_capacity=2\n"},
    {"t/magazine", 51,
     "[Class]\nname=qcMissileMagazine\n[Properties]\nname=magazine\nmax_ammo_count=4\n"
     "projectile_template=ini:/t/missile\n"},
    {"t/missile", 52, "[Class]\nname=qcMissile\n[Properties]\nname=missile\n"},
};
// Indices into items, so both lists must keep the same order. An entry put into one alone would
// make Url, Held and Give speak of the wrong template.
enum eItem
{
    cpu,
    memory,
    rack,
    hull,
    plating,
    track,
    zoom,
    free_program,
    pursuit,
    internal_magazine,
    launcher,
    magazine,
    missile
};
constexpr unsigned computer = 0;

std::string Url(eItem item)
{
    return std::string("ini:/") + items[item].m_path;
}

class LoadoutCustomiseUpgradesTest : public CustomiseScreenTest
{
protected:
    // The order of the steps matters: templates are written before cargo types point at them, the
    // loadout exists only after OpenScreen, and the mount has to be there before the computer is
    // fitted on it. Start comes last so that the screen opens on a loadout with its computer.
    LoadoutCustomiseUpgradesTest()
    {
        // The Priority numbers order the programs in the list, decide which is unloaded first and
        // become the entry ids: pursuit keeps id 3 even when the free program, number 2, is not
        // listed. The Upgrades lists name what the computer and the ship may take, in list order.
        m_templates.WriteTemplate(
            "loadouts/standard",
            "[Priority]\nprogram[0]=ini:/t/track\nprogram[1]=ini:/t/zoom\n"
            "program[2]=ini:/t/free\nprogram[3]=ini:/t/pursuit\n"
            "[Upgrades]\ncpu[0]=ini:/subsims/systems/player/subsystems/memory_module\ncpu[1]=ini:/t/rack\n"
            "ship[0]=ini:/t/hull\nship[1]=ini:/t/plating\n");
        for (const sItem& item : items) {
            const KcString url = m_templates.WriteTemplate(item.m_path, item.m_text);
            qcInventory::Create()->AddCargoType(
                *new qcCargo(item.m_cargo, "cargo", true, 1, false, 0, true, 1, url, "", true));
        }
        AddTextTable("customise_test", upgrade_texts);
        OpenScreen();
        m_loadout->m_template_subsims[m_loadout->Ship()].Add(new qcMountPoint(0x8000, 0));
        m_loadout->Fit(computer, Url(cpu).c_str());
        Start();
    }
    static int Held(eItem item) { return qcInventory::Instance()->NumberOfCargoType(items[item].m_cargo); }
    static void Give(eItem item, int units = 1) { qcInventory::Instance()->Add(items[item].m_cargo, units, false); }
    std::vector<std::string> Programs() const
    {
        std::vector<std::string> urls;
        for (const KcString& url : m_loadout->m_programs) {
            urls.emplace_back(url.CString());
        }
        return urls;
    }
    // The program bits that the computer is overridden with, or -1 when it has no such override;
    // 64 | 32 means that tracking and zoom are loaded. The expectation fails on a second programs
    // entry, since the bits must be kept in a single one.
    int ProgramBits()
    {
        int bits = -1;
        for (const auto& entry : m_loadout->m_property_overrides[computer]) {
            EXPECT_TRUE(bits == -1 || entry.m_name != KcString("programs")) << "one programs override";
            bits = entry.m_name == KcString("programs") ? entry.m_value.Int(true) : bits;
        }
        return bits;
    }
    // Position 1 of the computer's options is Programs. The ASSERT only leaves this helper, so a
    // test goes on after a failure here and its later expectations may fail as well.
    void OpenPrograms()
    {
        m_screen->ChangeCustomisationMode(static_cast<int>(computer), qcLoadoutCustomiseScreen::CM_CPUOptions);
        Select(1);
        ASSERT_EQ(m_screen->CustomisedLoadoutMode(), qcLoadoutCustomiseScreen::CM_CPUPrograms);
    }
};

TEST_F(LoadoutCustomiseUpgradesTest, FittingThenRemovingAnUpgradeLeavesTheInventoryAndSlotsAsBefore)
{
    Give(memory);
    Give(rack);
    m_loadout->m_unused_internal_cargo_slots = 1;
    m_screen->ChangeCustomisationMode(static_cast<int>(computer), qcLoadoutCustomiseScreen::CM_CPUOptions);
    EXPECT_EQ(Captions(), (std::vector<std::string>{"UPGRADES", "PROGRAMS", "BACK"}));
    Select(0);
    ASSERT_EQ(m_screen->CustomisedLoadoutMode(), qcLoadoutCustomiseScreen::CM_UpgradeView);
    EXPECT_EQ(List()->SelectionType(), KcListBox::SELECT_MULTIPLE);
    EXPECT_EQ(Captions(), (std::vector<std::string>{"MEMORY MODULE", "RACK", "BACK"}));
    EXPECT_EQ(Ids(), (std::vector<int>{0, 1, qcLoadoutCustomiseScreen::back_entry}));

    // m_slots_used is what the count of free slots falls by while the item is fitted: the module
    // leaves it at 1, the rack takes it to 0. m_line is the part of the explanation expected
    // before fitting.
    const struct
    {
        int m_position;
        eItem m_item;
        int m_slots_used;
        const char* m_line;
    } cases[] = {{0, memory, 0, "Memory+1"}, {1, rack, 1, "Needscargo1"}};
    for (const auto& c : cases) {
        Focus(c.m_position);
        EXPECT_NE(Explanation().find(c.m_line), std::string::npos) << Explanation();
        EXPECT_EQ(Icon(static_cast<unsigned>(c.m_position)), A::I_NotFitted);
        // Cue 8 goes with fitting and 9 with removal, for computer and ship upgrades alike; 3 is
        // heard when an entry is refused.
        EXPECT_EQ(Select(c.m_position), 8);
        EXPECT_EQ(Icon(static_cast<unsigned>(c.m_position)), A::I_Fitted);
        EXPECT_EQ(Held(c.m_item), 0);
        EXPECT_EQ(m_loadout->m_unused_internal_cargo_slots, 1 - c.m_slots_used);
        ASSERT_EQ(m_loadout->m_system_upgrades[computer].Count(), 1u);
        EXPECT_EQ(m_loadout->m_system_upgrades[computer].Head()->m_value, KcString(Url(c.m_item).c_str()));
        // Fitted, a cargo upgrade names the slot it uses.
        Focus(-1);
        Focus(c.m_position);
        if (c.m_slots_used != 0) {
            EXPECT_NE(Explanation().find("Usescargo1"), std::string::npos) << Explanation();
        }

        EXPECT_EQ(Select(c.m_position), 9);
        EXPECT_EQ(Icon(static_cast<unsigned>(c.m_position)), A::I_NotFitted);
        EXPECT_EQ(Held(c.m_item), 1);
        EXPECT_EQ(m_loadout->m_unused_internal_cargo_slots, 1);
        EXPECT_EQ(m_loadout->m_system_upgrades[computer].Count(), 0u);
        EXPECT_EQ(m_screen->CustomisedLoadoutMode(), qcLoadoutCustomiseScreen::CM_UpgradeView);
    }

    // Without a free slot the rack is refused and nothing changes.
    m_loadout->m_unused_internal_cargo_slots = 0;
    // The slot count was set directly in the loadout, so the focus first goes elsewhere and then
    // to the rack, to have its explanation written for the new count.
    Focus(0);
    Focus(1);
    EXPECT_NE(Explanation().find("NOCARGOROOM"), std::string::npos) << Explanation();
    EXPECT_TRUE(m_loadout->CargoSpaceWarning());
    EXPECT_EQ(Select(1), 3);
    EXPECT_EQ(Held(rack), 1);
    EXPECT_EQ(m_loadout->m_unused_internal_cargo_slots, 0);
    EXPECT_EQ(m_loadout->m_system_upgrades[computer].Count(), 0u);
    EXPECT_EQ(Icon(1), A::I_NotFitted);
}

// The computer has 2 memory slots and the module adds 1, so three programs fit. When the module
// goes, three programs face 2 slots and one must be unloaded, chosen by priority and not by
// loading order.
TEST_F(LoadoutCustomiseUpgradesTest, RemovingTheMemoryModuleWithEverySlotUsedUnloadsTheLowestLoadedProgram)
{
    for (eItem item : {memory, track, zoom, pursuit}) {
        Give(item);
    }
    m_loadout->m_unused_internal_cargo_slots = 0;
    m_screen->ChangeCustomisationMode(static_cast<int>(computer), qcLoadoutCustomiseScreen::CM_UpgradeView);
    EXPECT_EQ(Select(0), 8);
    OpenPrograms();
    EXPECT_EQ(Captions(), (std::vector<std::string>{"TRACKING", "ZOOM", "PURSUIT", "BACK"}));
    EXPECT_EQ(Ids(), (std::vector<int>{0, 1, 3, qcLoadoutCustomiseScreen::back_entry}));
    // Pursuit (lowest), then tracking, then zoom fill the three slots.
    for (int position : {2, 0, 1}) {
        EXPECT_EQ(Select(position), 6);
        EXPECT_EQ(Icon(static_cast<unsigned>(position)), A::I_Fitted);
    }
    EXPECT_EQ(ProgramBits(), 64 | 32 | 4);
    EXPECT_EQ(Programs(), (std::vector<std::string>{Url(pursuit), Url(track), Url(zoom)}));

    // Going back leaves the programs list, so that position 0 means the memory module again and
    // not the tracking program.
    EXPECT_TRUE(m_screen->OnCustomiseScreenBack());
    EXPECT_TRUE(m_screen->OnCustomiseScreenBack());
    m_screen->ChangeCustomisationMode(static_cast<int>(computer), qcLoadoutCustomiseScreen::CM_UpgradeView);
    EXPECT_EQ(Select(0), 9);
    EXPECT_EQ(Held(memory), 1);
    // Pursuit is last in priority among the loaded ones, though loaded first.
    EXPECT_EQ(ProgramBits(), 64 | 32);
    EXPECT_EQ(Programs(), (std::vector<std::string>{Url(track), Url(zoom)}));
    EXPECT_EQ(Held(pursuit), 1);

    // With memory to spare, nothing is unloaded.
    EXPECT_EQ(Select(0), 8);
    EXPECT_EQ(Select(0), 9);
    EXPECT_EQ(ProgramBits(), 64 | 32);
}

// Starting from 2 slots, bits 64 and 32 cost one each and bit 8 costs nothing. The refusal depends
// only on no slot being left, not on what the program would take.
TEST_F(LoadoutCustomiseUpgradesTest, AProgramOfAFreeBitTakesNoMemoryYetIsRefusedWithoutAnyLeft)
{
    for (eItem item : {track, zoom, free_program}) {
        Give(item);
    }
    OpenPrograms();
    EXPECT_EQ(Captions(), (std::vector<std::string>{"TRACKING", "ZOOM", "FREE", "BACK"}));
    const struct
    {
        int m_position;
        int m_cue;
        int m_bits;
        const char* m_left;
    } steps[] = {
        {2, 6, 8, "Freememory2"},  // the free program leaves both slots
        {0, 6, 8 | 64, "Freememory2"},  // shown before it was loaded
        {1, 6, 8 | 64 | 32, "Freememory1"},  // the last slot
        {2, 7, 64 | 32, "Freememory0"},  // unloaded, it is refused at 0 left
        {2, 3, 64 | 32, "NOMEMORYLEFT"},    {0, 7, 32, "Freememory0"},
    };
    for (const auto& step : steps) {
        // The explanation is written when the entry gains focus, so it shows the memory before the
        // selection that follows; each row of steps expects that earlier number.
        Focus(-1);
        Focus(step.m_position);
        EXPECT_NE(Explanation().find(step.m_left), std::string::npos) << step.m_position << Explanation();
        EXPECT_EQ(Select(step.m_position), step.m_cue) << step.m_position;
        EXPECT_EQ(ProgramBits(), step.m_bits);
    }
    EXPECT_EQ(Programs(), (std::vector<std::string>{Url(zoom)}));
    EXPECT_EQ(m_screen->CustomisedLoadoutMode(), qcLoadoutCustomiseScreen::CM_CPUPrograms);
}

TEST_F(LoadoutCustomiseUpgradesTest, WithNoProgramOwnedOrLoadedTheListOffersAChosenNoneThatGoesBack)
{
    OpenPrograms();
    EXPECT_EQ(Ids(), (std::vector<int>{qcLoadoutCustomiseScreen::none_entry, qcLoadoutCustomiseScreen::back_entry}));
    EXPECT_EQ(Icon(0), A::I_Chosen);
    Select(0);
    EXPECT_EQ(m_screen->CustomisedLoadoutMode(), qcLoadoutCustomiseScreen::CM_CPUOptions);
}

TEST_F(LoadoutCustomiseUpgradesTest, ShipUpgradesFitAndReturn)
{
    Give(hull);
    Give(plating);
    // Run again so that the root list is built with the upgrades already owned. Its position 4 is
    // Ship upgrades.
    Start();
    Select(4);
    ASSERT_EQ(m_screen->CustomisedLoadoutMode(), qcLoadoutCustomiseScreen::CM_ShipUpgrades);
    EXPECT_EQ(Captions(), (std::vector<std::string>{"HULL", "PLATING", "BACK"}));
    EXPECT_EQ(Select(1), 8);
    EXPECT_EQ(Select(0), 8);
    EXPECT_EQ(Held(hull), 0);
    EXPECT_EQ(Held(plating), 0);
    EXPECT_EQ(m_loadout->m_loadout_template.StringKeys("Modifiers", "template").Count(), 2u);
    // The manifest follows: the upgrade just fitted is in focus.
    EXPECT_TRUE(ManifestFocused());
    EXPECT_EQ(Icon(0), A::I_Fitted);

    // Owned no more, the fitted ones are still listed.
    EXPECT_TRUE(m_screen->OnCustomiseScreenBack());
    Select(4);
    EXPECT_EQ(Captions(), (std::vector<std::string>{"HULL", "PLATING", "BACK"}));
    EXPECT_EQ(Select(1), 9);
    EXPECT_EQ(Icon(1), A::I_NotFitted);
    EXPECT_EQ(Held(plating), 1);
    const auto& fitted = m_loadout->m_loadout_template.StringKeys("Modifiers", "template");
    ASSERT_EQ(fitted.Count(), 1u);
    EXPECT_EQ(fitted[0], KcString(Url(hull).c_str()));
    EXPECT_EQ(Select(0), 9);
    EXPECT_EQ(Held(hull), 1);
    EXPECT_EQ(m_loadout->m_loadout_template.StringKeys("Modifiers", "template").Count(), 0u);
}
}  // namespace

namespace
{
// Launcher capacity is 2, raised to 4 by the upgrade. Without it the magazines on 5 and 4 have to
// go; the index above them then moves down by two, so the system on 6 ends at 4 and seven fitted
// subsims become five.
TEST_F(LoadoutCustomiseUpgradesTest, RemovingTheInternalMagazineDropsTheMagazinesPastTheCapacityFromTheEnd)
{
    // A launcher on mount 1 whose four magazines (2 to 5) fill the upgraded
    // capacity; the last two hold rounds. A pylon cannon mount follows.
    m_loadout->m_template_subsims[m_loadout->Ship()].Add(new qcMountPoint(4096, 0));
    m_loadout->Fit(1, Url(launcher).c_str());
    for (unsigned i = 2; i < 6; ++i) {
        m_loadout->Fit(i, Url(magazine).c_str());
        m_loadout->m_launcher_magazines.SetSize(2);
        m_loadout->m_launcher_magazines[1].AddTail(static_cast<int>(i));
    }
    m_loadout->Fit(6, "ini:/t/cpu");
    m_loadout->m_pylon_mountpoints[0] = 6;
    // Sized to 6 so that the indices 4 and 5 exist. They get i - 1 rounds, 3 and 4, which is why 7
    // missiles are expected back.
    m_loadout->m_property_overrides.SetSize(6);
    for (unsigned i : {4u, 5u}) {
        m_loadout->m_property_overrides[i].AddTail({"ammo_count", KcValue(static_cast<int>(i) - 1)});
    }
    // Added straight to the loadout, without taking a unit from stock, so the one unit held
    // afterwards comes from the removal.
    m_loadout->AddUpgrade(1, Url(internal_magazine).c_str());
    m_loadout->m_unused_internal_cargo_slots = 0;

    m_screen->RemoveCustomisedSystemUpgrade(1, Url(internal_magazine).c_str());
    EXPECT_EQ(m_loadout->m_system_upgrades[1].Count(), 0u);
    EXPECT_EQ(Held(internal_magazine), 1);
    EXPECT_EQ(m_loadout->m_unused_internal_cargo_slots, 1);
    EXPECT_EQ(Held(missile), 3 + 4);
    // The rounds go back to stock but the magazines that held them do not.
    EXPECT_EQ(Held(magazine), 0);
    ASSERT_EQ(m_loadout->m_fitted_subsims.Count(), 5u);
    std::vector<int> left;
    for (int i : m_loadout->m_launcher_magazines[1]) {
        left.push_back(i);
    }
    EXPECT_EQ(left, (std::vector<int>{2, 3}));
    EXPECT_EQ(m_loadout->m_pylon_mountpoints[0], 4);
    EXPECT_EQ(m_loadout->m_loadout_template.NumberedString("Subsims", "template", 4, ""), KcString("ini:/t/cpu"));
    EXPECT_EQ(m_loadout->m_loadout_template.CountNumber("Subsims", "template"), 5u);
}
}  // namespace
