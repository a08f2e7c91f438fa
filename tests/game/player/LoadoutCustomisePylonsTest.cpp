// The customisation screen's modes for what hangs outside the sample
// universe's heavy corvette: its pylons, the turret fighters' cannons and
// magazines, and the dock-on mount.
#include <gtest/gtest.h>

#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "game/player/LoadoutCustomiseTesting.h"
#include "game/systems/DockPort.h"
#include "game/systems/MountPoint.h"
#include "game/systems/Turret.h"

namespace
{
const char* const pylon_cannon_mount = "ini:/subsims/mountpoints/pylon_cannon_mount";
const std::string turret_cannon = "ini:/subsims/systems/player/turret_fighter_cannon";
const std::string cannon_mount = "ini:/subsims/mountpoints/turret_fighter_cannon_mount";

using L = qcLoadoutCustomiseScreen;

// Pylon and dock-on changes show up in three places that have to agree: the items held, the
// loadout's fitted subsims and the fighter templates. The helpers read the last two directly,
// beside the list the screen shows.
class LoadoutCustomisePylonsTest : public FittingScreenTest
{
protected:
    // Looks at the type of the subsim fitted at the index, not at its template path, so an empty
    // mount and a dock port are told apart.
    template<class T>
    bool FittedIs(unsigned index) const
    {
        return KObjectCast<T>(m_loadout->m_fitted_subsims[index]) != nullptr;
    }
    std::string FighterName(unsigned fighter) const
    {
        return m_loadout->m_turret_fighter_templates[fighter].String("Properties", "name", "").CString();
    }
    // From the fighter view: the magazine slot and the option (or None).
    void LoadFighter(int slot, int option)
    {
        ASSERT_TRUE(Choose(slot));
        ASSERT_EQ(Mode(), L::CM_TurretFighterMagazineView);
        ASSERT_TRUE(Choose(option));
        EXPECT_EQ(Mode(), L::CM_TurretFighterView);
    }
    // A fighter's own systems fill the entries below m_turret_fighter_num_subsims, with the cannon
    // at 0; what follows are its magazines, packed without gaps.
    std::vector<std::string> FighterMagazines(unsigned fighter) const
    {
        std::vector<std::string> urls;
        for (unsigned i = qcLoadout::m_turret_fighter_num_subsims; i < FighterEntries(fighter); ++i) {
            urls.push_back(FighterEntry(fighter, i));
        }
        return urls;
    }
};

// Runs one round trip on either pylon: fighter on, cannon in, swapped for a weapon, fighter on
// again. In the pylon view icon 3 moves between the fighter's entry and the weapon's to show what
// the pylon is set to.
TEST_F(LoadoutCustomisePylonsTest, ATurretFighterGoesBackWithItsCannonAndComesAgainNamedAfterItsSlot)
{
    for (unsigned slot = 0; slot < 2; ++slot) {
        const unsigned pylon = pylons[slot];
        Stock(C_TurretFighter, 1);
        Stock(C_FighterCannon, 1);
        Open(L::CM_PylonView, static_cast<int>(pylon));
        EXPECT_EQ(Ids(), (std::vector<int>{1, 2, L::back_entry}));
        EXPECT_EQ(Icons(), (std::vector<int>{4, 3, 2}));
        ASSERT_TRUE(Choose(1));
        EXPECT_EQ(Mode(), L::CM_TurretFighterView);
        // In the fighter view the level's index is the fighter's slot, 0 or 1, and no longer the
        // pylon's subsim index with which the pylon view was opened.
        EXPECT_EQ(m_screen->m_customise_levels.Head()->m_value.m_index, static_cast<int>(slot));
        EXPECT_TRUE(FittedIs<qcDockPort>(pylon));
        EXPECT_EQ(Held(C_TurretFighter), 0);
        EXPECT_TRUE(m_loadout->m_turret_fighter_present[slot]);
        EXPECT_EQ(FighterName(slot), qcLoadout::m_turret_fighter_names[slot].CString());
        EXPECT_EQ(Ids(), (std::vector<int>{-1, 0, 1, L::back_entry}));
        EXPECT_EQ(Icons(), (std::vector<int>{4, 4, 4, 2}));

        ASSERT_TRUE(Choose(-1));
        EXPECT_EQ(Ids(), (std::vector<int>{0, L::none_entry, L::back_entry}));
        EXPECT_EQ(Icons(), (std::vector<int>{2, 1, 2}));
        ASSERT_TRUE(Choose(0));
        EXPECT_EQ(Mode(), L::CM_TurretFighterView);
        EXPECT_EQ(FighterEntry(slot, 0), turret_cannon);
        EXPECT_EQ(Held(C_FighterCannon), 0);

        ASSERT_TRUE(m_screen->OnCustomiseScreenBack());
        EXPECT_EQ(Icons(), (std::vector<int>{3, 4, 2}));
        // Choosing a weapon takes the fighter off at once, before a weapon is picked: hull and
        // cannon are already back in the inventory when the system list appears.
        ASSERT_TRUE(Choose(2));
        EXPECT_EQ(Mode(), L::CM_SystemView) << "the weapon is chosen next";
        EXPECT_EQ(Held(C_TurretFighter), 1);
        EXPECT_EQ(Held(C_FighterCannon), 1);
        EXPECT_FALSE(m_loadout->m_turret_fighter_present[slot]);
        EXPECT_EQ(FighterEntry(slot, 0), cannon_mount) << "a fresh fighter template";
        EXPECT_EQ(FighterName(slot), "name_ysolde");
        EXPECT_TRUE(FittedIs<qcMountPoint>(pylon));

        ASSERT_TRUE(m_screen->OnCustomiseScreenBack());
        EXPECT_EQ(Icons(), (std::vector<int>{4, 3, 2}));
        ASSERT_TRUE(Choose(1));
        EXPECT_EQ(Held(C_TurretFighter), 0);
        EXPECT_TRUE(m_loadout->m_turret_fighter_present[slot]);
        EXPECT_EQ(FighterName(slot), qcLoadout::m_turret_fighter_names[slot].CString());
        // The cannon from the first visit is not remembered; it went back to the inventory, and
        // the returning fighter starts with an empty cannon mount.
        EXPECT_EQ(FighterEntry(slot, 0), cannon_mount);
    }
}

// A weapon on a pylon can bring an extra cannon mount, placed here at the end of the array with
// its index kept in m_pylon_mountpoints. The fighter replaces both: the twinpack goes back, the
// index becomes -1, and the array and the template shrink together to their former length.
TEST_F(LoadoutCustomisePylonsTest, AFighterOnThePylonReturnsTheWeaponAndCannonMountThere)
{
    Stock(C_TurretFighter, 1);
    Fit(pylons[0], twinpack, C_Twinpack);
    const unsigned mount = m_loadout->m_fitted_subsims.Count();
    m_loadout->SetLoadoutSubsim(mount, pylon_cannon_mount, "pylon1_missile");
    m_loadout->m_pylon_mountpoints[0] = static_cast<int>(mount);
    Open(L::CM_PylonView, static_cast<int>(pylons[0]));
    ASSERT_TRUE(Choose(1));
    EXPECT_EQ(Held(C_Twinpack), 1);
    EXPECT_EQ(m_loadout->m_pylon_mountpoints[0], -1);
    EXPECT_EQ(m_loadout->m_fitted_subsims.Count(), mount);
    EXPECT_EQ(m_loadout->m_loadout_template.CountNumber("Subsims", "template"), mount);
    EXPECT_TRUE(FittedIs<qcDockPort>(pylons[0]));
}

// Magazines are kept packed, so emptying slot 0 while slot 1 is filled moves the remaining one
// into slot 0. Without that move a gap would be left in the numbered entries of the fighter's
// template.
TEST_F(LoadoutCustomisePylonsTest, RemovingSlotZerosMagazineMovesSlotOnesIntoItsEntry)
{
    Stock(C_TurretFighter, 1);
    Stock(C_Rockets, 40);
    Stock(C_Seekers, 40);
    Open(L::CM_PylonView, static_cast<int>(pylons[0]));
    ASSERT_TRUE(Choose(1));
    ASSERT_TRUE(Choose(0));
    // Rockets come before dogfight missiles.
    EXPECT_EQ(Ids(), (std::vector<int>{0, 1, L::none_entry, L::back_entry}));
    EXPECT_EQ(Icons(), (std::vector<int>{2, 2, 1, 2}));
    ASSERT_TRUE(Choose(0));
    LoadFighter(1, 1);
    EXPECT_EQ(FighterMagazines(0), (std::vector<std::string>{player_rockets, player_seekers}));
    EXPECT_EQ(Icons(), (std::vector<int>{4, 3, 3, 2}));

    const struct
    {
        int m_slot;
        int m_option;
        std::vector<std::string> m_before;
        std::vector<std::string> m_after;
    } cases[] = {{0, L::none_entry, {player_rockets, player_seekers}, {player_seekers}},
                 {1, L::none_entry, {player_seekers, player_rockets}, {player_seekers}},
                 {0, 0, {player_seekers}, {player_rockets}},
                 {1, 1, {player_rockets}, {player_rockets, player_seekers}},
                 {1, 0, {player_rockets, player_seekers}, {player_rockets, player_rockets}}};
    for (const auto& c : cases) {
        // The cases run on from one another, and just the second needs help: the first leaves one
        // seeker magazine, so rockets are put in slot 1 to reach its starting point.
        if (FighterMagazines(0) != c.m_before) {
            LoadFighter(1, 0);
        }
        ASSERT_EQ(FighterMagazines(0), c.m_before);
        LoadFighter(c.m_slot, c.m_option);
        EXPECT_EQ(FighterMagazines(0), c.m_after) << c.m_slot << " " << c.m_option;
    }
}

// Choosing what is already there returns to the fighter view without touching the stock: None on
// the empty mount leaves 2 cannons held, and the fitted cannon chosen again leaves 1.
TEST_F(LoadoutCustomisePylonsTest, TheCannonFittedOrNoneOnTheEmptyMountOnlyGoesUp)
{
    Stock(C_TurretFighter, 1);
    Stock(C_FighterCannon, 2);
    Open(L::CM_PylonView, static_cast<int>(pylons[1]));
    ASSERT_TRUE(Choose(1));
    const struct
    {
        int m_choice;
        int m_held;
        std::string m_entry;
    } cases[] = {{L::none_entry, 2, cannon_mount},
                 {0, 1, turret_cannon},
                 {0, 1, turret_cannon},
                 {L::none_entry, 2, cannon_mount}};
    for (const auto& c : cases) {
        ASSERT_TRUE(Choose(-1));
        ASSERT_TRUE(Choose(c.m_choice));
        EXPECT_EQ(Mode(), L::CM_TurretFighterView);
        EXPECT_EQ(Held(C_FighterCannon), c.m_held);
        EXPECT_EQ(FighterEntry(1, 0), c.m_entry);
    }
}

// Each case starts from what the one before left on the mount, and icon 1 marks that current
// choice. Going from the turret to the remote fighter returns the turret, and the reverse returns
// the fighter, so the ship never holds both. The third case chooses the fighter again and must not
// play the change cue.
TEST_F(LoadoutCustomisePylonsTest, TheDockOnMountHoldsTheTurretOrTheRemoteFighterAndGivesTheFirstBack)
{
    Stock(C_AutoTurret, 1);
    Stock(C_RemoteFighter, 1);
    const int slots = m_loadout->m_unused_internal_cargo_slots;
    const struct
    {
        int m_choice;
        std::vector<int> m_icons_before;
        bool m_turret;
        bool m_remote;
        bool m_changed;
    } cases[] = {{0, {2, 2, 1, 2}, true, false, true},
                 {1, {1, 2, 2, 2}, false, true, true},
                 {1, {2, 1, 2, 2}, false, true, false},
                 {0, {2, 1, 2, 2}, true, false, true},
                 {L::none_entry, {1, 2, 2, 2}, false, false, true}};
    for (const auto& c : cases) {
        Open(L::CM_DockOnArms, static_cast<int>(dock_on_mount));
        EXPECT_EQ(Ids(), (std::vector<int>{0, 1, L::none_entry, L::back_entry}));
        EXPECT_EQ(Icons(), c.m_icons_before) << c.m_choice;
        Cues();
        ASSERT_TRUE(Choose(c.m_choice));
        EXPECT_EQ(CuePlayed(5), c.m_changed) << c.m_choice;
        EXPECT_EQ(Mode(), L::CM_ShipOverview);
        EXPECT_EQ(FittedIs<qcTurret>(dock_on_mount), c.m_turret) << c.m_choice;
        // The remote fighter does not replace the subsim: the mount point stays and
        // RemoteFighterMounted tells the difference, while the turret does take the mount's place.
        EXPECT_EQ(FittedIs<qcMountPoint>(dock_on_mount), !c.m_turret);
        EXPECT_EQ(m_loadout->RemoteFighterMounted(), c.m_remote);
        EXPECT_EQ(Held(C_AutoTurret), c.m_turret ? 0 : 1);
        EXPECT_EQ(Held(C_RemoteFighter), c.m_remote ? 0 : 1);
        EXPECT_EQ(m_loadout->m_unused_internal_cargo_slots, slots);
    }
}
// The turret's template names a class that does not exist. Since the remote fighter must stay
// mounted, the turret has to be made successfully before the fighter is given back; the refusal
// plays cue 3 and leaves the screen where it was.
TEST_F(LoadoutCustomisePylonsTest, ATurretThatCannotBeMadeIsRefusedAndKeepsItsItem)
{
    m_templates.WriteTemplate("subsims/systems/player/dock_on_turret", "[Class]\nname=qcNoSuchClass\n");
    Stock(C_AutoTurret, 1);
    Stock(C_RemoteFighter, 1);
    Open(L::CM_DockOnArms, static_cast<int>(dock_on_mount));
    ASSERT_TRUE(Choose(1));
    Open(L::CM_DockOnArms, static_cast<int>(dock_on_mount));
    Cues();
    ASSERT_TRUE(Choose(0));
    EXPECT_TRUE(CuePlayed(3));
    EXPECT_EQ(Mode(), L::CM_DockOnArms);
    EXPECT_EQ(Held(C_AutoTurret), 1);
    EXPECT_TRUE(m_loadout->RemoteFighterMounted()) << "the fighter stays";
    EXPECT_EQ(Held(C_RemoteFighter), 0);
}
// Every choice the outer modes offer, at random, over a ship carrying
// launchers; emptying the ship afterwards gives the inventory back whole.
TEST_F(LoadoutCustomisePylonsTest, ASeededRunOfRandomMovesGivesEverythingBack)
{
    const int stock[][2] = {{C_Twinpack, 1},      {C_Quadpack, 1},   {C_Countermeasures, 1}, {C_InternalMagazine, 1},
                            {C_Seekers, 30},      {C_Rockets, 30},   {C_Flares, 30},         {C_FighterCannon, 2},
                            {C_TurretFighter, 2}, {C_AutoTurret, 1}, {C_RemoteFighter, 1}};
    for (const auto& item : stock) {
        Stock(item[0], item[1]);
    }
    Fit(launcher_mount, "ini:/subsims/systems/player/missile_launcher_twinpack", C_Twinpack);
    Fit(large_external_mount, "ini:/subsims/systems/player/missile_launcher_quadpack", C_Quadpack);
    Fit(countermeasure_mount, "ini:/subsims/systems/player/countermeasure_launcher", C_Countermeasures);
    const struct
    {
        qcLoadoutCustomiseScreen::eCustomisationMode m_mode;
        unsigned m_index;
    } entries[] = {{L::CM_MissileLauncherView, launcher_mount},
                   {L::CM_MissileLauncherView, large_external_mount},
                   {L::CM_MissileLauncherView, countermeasure_mount},
                   {L::CM_PylonView, pylons[0]},
                   {L::CM_PylonView, pylons[1]},
                   {L::CM_DockOnArms, dock_on_mount}};
    // The fixed seed makes a failure repeatable. The raw generator output with a remainder is the
    // same with any standard library, which the library's distributions do not promise.
    std::mt19937 random(65);
    Open(entries[0].m_mode, static_cast<int>(entries[0].m_index));
    for (int move = 0; move < 10000; ++move) {
        const unsigned entries_shown = List()->NumEntries();
        switch (random() % 3) {
        // The range runs from -1, meaning no entry, to the last entry: with 4 entries shown the
        // positions are -1 to 3.
        case 0: Focus(static_cast<int>(random() % (entries_shown + 1)) - 1); break;
        case 1: m_screen->OnCustomiseScreenSelect(); break;
        default: m_screen->OnCustomiseScreenBack(); break;
        }
        // Fewer than two levels means the moves have backed out of the mode, so another entry
        // point is opened at random to keep the run going.
        if (m_screen->m_customise_levels.Count() < 2) {
            const auto& entry = entries[random() % std::size(entries)];
            Open(entry.m_mode, static_cast<int>(entry.m_index));
        }
        // The split follows the depth of the level stack: two levels give 13 times 2 plus 14,
        // which is 40.
        ASSERT_EQ(m_splitter->Split(), 13 * m_screen->m_customise_levels.Count() + 14);
        ASSERT_GE(m_loadout->m_unused_internal_cargo_slots, 0);
    }
    // Backs out until the screen has no level left to leave, then ends the customised loadout and
    // empties the ship. Only after that can the held counts be compared, since fitted items are
    // missing from the stock until then.
    while (m_screen->OnCustomiseScreenBack()) {
    }
    m_screen->EndCustomisedLoadout();
    m_loadout->EmptyShip();
    for (const auto& item : stock) {
        EXPECT_EQ(Held(item[0]), item[1]) << item[0];
    }
}
}  // namespace
