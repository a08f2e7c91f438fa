// The launcher modes of the customisation screen over the sample universe's
// heavy corvette: magazine slots, categories the stock can fill, magazine
// types, fill all and the built-in magazine.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "game/player/LoadoutCustomiseTesting.h"

namespace
{
const char* const quadpack = "ini:/subsims/systems/player/missile_launcher_quadpack";
const char* const countermeasures = "ini:/subsims/systems/player/countermeasure_launcher";

using L = qcLoadoutCustomiseScreen;

// The tests drive the screen as a player would: Open enters a mode for one mount, Choose picks a
// list entry by its id, and the results are read from the list's ids and icons and from the
// loadout underneath. Ids from 0 up are slots or options; in the launcher view -1 is the built-in
// magazine and -2 is fill all.
class LoadoutCustomiseMissilesTest : public FittingScreenTest
{
protected:
    // Captions and ids run parallel by list position, while Choose wants the id, so the caption's
    // position is looked up first. The result is false when the category is not on offer.
    bool ChooseCaption(const std::string& caption)
    {
        const std::vector<std::string> captions = Captions();
        for (unsigned position = 0; position < captions.size(); ++position) {
            if (captions[position] == caption) {
                return Choose(Ids()[position]);
            }
        }
        return false;
    }
    // From the launcher view: the slot (or fill all), the category, the
    // first magazine type listed.
    void Load(int slot, const std::string& category)
    {
        // A failed assertion here leaves this helper but not the test that called it, so later
        // checks in the test can fail as a consequence.
        ASSERT_TRUE(Choose(slot));
        ASSERT_TRUE(ChooseCaption(category));
        // Puts the cues so far behind, so that the check for cue 5, played when the fit changes,
        // speaks for the next choice alone.
        Cues();
        ASSERT_TRUE(Choose(0));
        EXPECT_EQ(Mode(), L::CM_MissileLauncherView);
        EXPECT_TRUE(CuePlayed(5));
    }
    // The baseline for counting magazines: a filled slot adds one subsim beyond those of the
    // corvette's template.
    unsigned TemplateCount() const { return m_loadout->m_template_subsims[qcLoadout::S_HeavyCorvette].Count(); }
};

TEST_F(LoadoutCustomiseMissilesTest, ACountermeasureLauncherOffersOnlyFlares)
{
    Stock(C_Seekers, 8);
    Stock(C_Flares, 20);
    Fit(countermeasure_mount, countermeasures, C_Countermeasures);
    Fit(launcher_mount, twinpack, C_Twinpack);
    Open(L::CM_MissileLauncherView, countermeasure_mount);
    EXPECT_EQ(Ids(), (std::vector<int>{0, 1, -2, L::back_entry})) << "no built-in magazine owned";
    EXPECT_EQ(Icons(), (std::vector<int>{4, 4, 3, 2}));
    ASSERT_TRUE(Choose(0));
    EXPECT_EQ(Mode(), L::CM_MissileCategoriesView);
    // Dogfight and the disruptor fire seekers; the flare keeps its position.
    EXPECT_EQ(Ids(), (std::vector<int>{2, L::none_entry, L::back_entry}));
    EXPECT_EQ(Captions(), (std::vector<std::string>{"FLARES", "NONE", "BACK"}));

    Open(L::CM_MissileLauncherView, launcher_mount);
    ASSERT_TRUE(Choose(0));
    EXPECT_EQ(Ids(), (std::vector<int>{0, 1, 2, L::none_entry, L::back_entry}));
    // Without rounds a category is not offered.
    Stock(C_Seekers, 0);
    // The launcher is opened again so that the list is built from the changed stock. Two
    // categories fire seekers, so 1 and 2 vanish together and 0 keeps its id.
    Open(L::CM_MissileLauncherView, launcher_mount);
    ASSERT_TRUE(Choose(0));
    EXPECT_EQ(Ids(), (std::vector<int>{0, L::none_entry, L::back_entry}));
}

// A part-filled magazine counts as one: 6 rounds make one of 4 and one of 2, so two are fitted.
// With 100 rounds the quadpack's 4 slots are the limit.
TEST_F(LoadoutCustomiseMissilesTest, FillAllFitsAsManyMagazinesAsTheRoundsAllowInPlaceOfThoseFitted)
{
    // A seeker magazine holds 4 rounds; the quadpack takes 4 magazines.
    const struct
    {
        int m_rounds;
        unsigned m_fitted;
    } cases[] = {{1, 1}, {6, 2}, {8, 2}, {100, 4}};
    Fit(large_external_mount, quadpack, C_Quadpack);
    for (const auto& c : cases) {
        Stock(C_Seekers, c.m_rounds);
        Stock(C_Rockets, 8);
        Open(L::CM_MissileLauncherView, large_external_mount);
        // A rocket magazine goes in first so that fill all has something to replace; afterwards
        // neither its entry nor its subsim may remain.
        Load(0, "ROCKETS");
        EXPECT_EQ(Magazines(large_external_mount), std::vector<std::string>{player_rockets});
        Load(-2, "DOGFIGHT");
        EXPECT_EQ(Magazines(large_external_mount), std::vector<std::string>(c.m_fitted, player_seekers)) << c.m_rounds;
        EXPECT_EQ(m_loadout->m_fitted_subsims.Count(), TemplateCount() + c.m_fitted);
        EXPECT_EQ(m_screen->m_customise_levels.Count(), 2u);
        // Builds the expected row: for two magazines it is 3, 3, 4, 4 for the slots, then 3 for
        // fill all and 2 for back.
        std::vector<int> icons(4, 4);
        std::fill(icons.begin(), icons.begin() + c.m_fitted, 3);
        icons.insert(icons.end(), {3, 2});
        EXPECT_EQ(Icons(), icons) << "filled slots show occupied";
        // Fill all with None empties the launcher.
        ASSERT_TRUE(Choose(-2));
        ASSERT_TRUE(Choose(L::none_entry));
        EXPECT_EQ(Mode(), L::CM_MissileLauncherView);
        EXPECT_TRUE(Magazines(large_external_mount).empty());
        EXPECT_EQ(m_loadout->m_fitted_subsims.Count(), TemplateCount());
    }
}

TEST_F(LoadoutCustomiseMissilesTest, ChoosingTheMagazineTypeAlreadyInASlotChangesNothing)
{
    Stock(C_Seekers, 20);
    Fit(launcher_mount, twinpack, C_Twinpack);
    Open(L::CM_MissileLauncherView, launcher_mount);
    Load(0, "DOGFIGHT");
    const int magazine = m_loadout->m_launcher_magazines[launcher_mount].Head()->m_value;
    const unsigned subsims = m_loadout->m_fitted_subsims.Count();
    // The id tells whether the magazine was rebuilt, which an unchanged index and count would not
    // show.
    const unsigned id = m_loadout->m_fitted_subsims[static_cast<unsigned>(magazine)]->ID();
    ASSERT_TRUE(Choose(0));
    ASSERT_TRUE(ChooseCaption("DOGFIGHT"));
    EXPECT_EQ(Icons(), (std::vector<int>{1, 2, 2})) << "the fitted type is chosen, None is not";
    Cues();
    ASSERT_TRUE(Choose(0));
    EXPECT_EQ(Mode(), L::CM_MissileLauncherView);
    EXPECT_FALSE(CuePlayed(5));
    EXPECT_EQ(m_loadout->m_launcher_magazines[launcher_mount].Head()->m_value, magazine);
    EXPECT_EQ(m_loadout->m_fitted_subsims.Count(), subsims);
    EXPECT_EQ(m_loadout->m_fitted_subsims[static_cast<unsigned>(magazine)]->ID(), id) << "not made again";
}

// The seeker magazine is fitted before the rockets, so its subsim comes first in the array.
// Removing it moves the rockets down by one, and the index kept by the other launcher has to
// follow or it would point at the wrong subsim.
TEST_F(LoadoutCustomiseMissilesTest, NoneRemovesAFilledSlotsMagazineAndLeavesAnEmptySlotsListEmpty)
{
    Stock(C_Seekers, 20);
    Stock(C_Rockets, 20);
    Fit(launcher_mount, twinpack, C_Twinpack);
    Fit(large_external_mount, quadpack, C_Quadpack);
    Open(L::CM_MissileLauncherView, launcher_mount);
    Load(0, "DOGFIGHT");
    Open(L::CM_MissileLauncherView, large_external_mount);
    Load(0, "ROCKETS");
    const int rocket = m_loadout->m_launcher_magazines[large_external_mount].Head()->m_value;

    Open(L::CM_MissileLauncherView, launcher_mount);
    ASSERT_TRUE(Choose(0));
    ASSERT_TRUE(Choose(L::none_entry));
    EXPECT_EQ(Mode(), L::CM_MissileLauncherView);
    EXPECT_EQ(m_screen->m_customise_levels.Count(), 2u);
    EXPECT_TRUE(Magazines(launcher_mount).empty());
    // The other launcher's magazine moved down with the subsims after it.
    EXPECT_EQ(m_loadout->m_launcher_magazines[large_external_mount].Head()->m_value, rocket - 1);
    EXPECT_EQ(Magazines(large_external_mount), std::vector<std::string>{player_rockets});
    EXPECT_EQ(m_loadout->m_fitted_subsims.Count(), TemplateCount() + 1);

    // Slot 1 never held a magazine, so None has nothing to remove: it leads to a magazine list
    // with just the back entry instead of returning to the launcher view.
    ASSERT_TRUE(Choose(1));
    ASSERT_TRUE(Choose(L::none_entry));
    EXPECT_EQ(Mode(), L::CM_MissileMagazineView);
    EXPECT_EQ(Ids(), std::vector<int>{L::back_entry});
    EXPECT_EQ(Captions(), std::vector<std::string>{"BACK"});
}

// Entry -1 works as a switch. Fitting raises the twinpack from 2 slots to 4 and uses up one item
// and one cargo slot; taking it out gives both back and drops the two magazines that no longer
// fit. Cues 8, 9 and 3 go with fitting, removing and refusing.
TEST_F(LoadoutCustomiseMissilesTest, TheBuiltInMagazineRefreshesTheLaunchersSlots)
{
    Stock(C_Seekers, 40);
    Stock(C_InternalMagazine, 1);
    Fit(launcher_mount, twinpack, C_Twinpack);
    const int slots = m_loadout->m_unused_internal_cargo_slots;
    Open(L::CM_MissileLauncherView, launcher_mount);
    EXPECT_EQ(Ids(), (std::vector<int>{0, 1, -1, -2, L::back_entry}));
    EXPECT_EQ(Icons()[2], 6) << "owned, not fitted";

    Cues();
    ASSERT_TRUE(Choose(-1));
    EXPECT_TRUE(CuePlayed(8));
    EXPECT_EQ(Mode(), L::CM_MissileLauncherView);
    EXPECT_EQ(m_screen->m_customise_levels.Count(), 2u) << "refreshed in place";
    EXPECT_EQ(Ids(), (std::vector<int>{0, 1, 2, 3, -1, -2, L::back_entry}));
    EXPECT_EQ(Icons()[4], 5);
    EXPECT_EQ(Held(C_InternalMagazine), 0);
    EXPECT_EQ(m_loadout->m_unused_internal_cargo_slots, slots - 1);
    Load(-2, "DOGFIGHT");
    EXPECT_EQ(Magazines(launcher_mount).size(), 4u);

    // Taken out again, it drops the magazines past the smaller capacity.
    Cues();
    ASSERT_TRUE(Choose(-1));
    EXPECT_TRUE(CuePlayed(9));
    EXPECT_EQ(Ids(), (std::vector<int>{0, 1, -1, -2, L::back_entry}));
    EXPECT_EQ(Magazines(launcher_mount).size(), 2u);
    EXPECT_EQ(m_loadout->m_fitted_subsims.Count(), TemplateCount() + 2);
    EXPECT_EQ(Held(C_InternalMagazine), 1);
    EXPECT_EQ(m_loadout->m_unused_internal_cargo_slots, slots);

    // Without a free cargo slot it is refused and explained in red.
    m_loadout->m_unused_internal_cargo_slots = 0;
    // Focus takes a list position where Choose takes an id; position 2 is the built-in magazine's
    // entry, -1.
    Focus(2);
    EXPECT_TRUE(m_loadout->CargoSpaceWarning());
    EXPECT_TRUE(Explained());
    Cues();
    ASSERT_TRUE(Choose(-1));
    EXPECT_TRUE(CuePlayed(3));
    EXPECT_EQ(Ids(), (std::vector<int>{0, 1, -1, -2, L::back_entry}));
    EXPECT_EQ(Held(C_InternalMagazine), 1);
    EXPECT_EQ(m_loadout->m_unused_internal_cargo_slots, 0);
}

// A filled slot points the manifest at its magazine, whose tag is the launcher's id with the
// magazine's name added. An empty slot and fill all, at position 2, point at the launcher itself,
// and fill all has no explanation.
TEST_F(LoadoutCustomiseMissilesTest, ExplanationsNameTheMagazineAndFollowItInTheManifest)
{
    Stock(C_Seekers, 20);
    Fit(launcher_mount, twinpack, C_Twinpack);
    Open(L::CM_MissileLauncherView, launcher_mount);
    Load(0, "DOGFIGHT");
    const unsigned launcher = m_loadout->m_fitted_subsims[launcher_mount]->ID();
    const struct
    {
        int m_position;
        KcString m_tag;
        bool m_text;
    } cases[] = {{1, KcString(std::to_string(launcher).c_str()), true},
                 {0, KcString((std::to_string(launcher) + "_seeker_missiles").c_str()), true},
                 {2, KcString(std::to_string(launcher).c_str()), false}};
    // Choosing rebuilt the manifest; the focus moves from the slot chosen.
    // The page's tags are lower case.
    for (const auto& c : cases) {
        Focus(c.m_position);
        ASSERT_NE(m_manifest->FocusedTarnTag(), nullptr) << c.m_position;
        EXPECT_EQ(m_manifest->FocusedTarnTag()->Link(), "-" + c.m_tag) << c.m_position;
        EXPECT_EQ(Explained(), c.m_text) << c.m_position;
    }
}
// The template is replaced before the launcher is opened. With two items held, a second choice
// could wrongly fit the other one and raise the slots to 6. It has to take the first out instead,
// so the held count goes from 2 to 1 and back to 2.
TEST_F(LoadoutCustomiseMissilesTest, ABuiltInMagazineWhoseTemplateSetsNoFlagIsNeverFittedTwice)
{
    m_templates.WriteTemplate("subsims/systems/player/subsystems/internal_magasine",
                              "[Class]\nname=qcMissileLauncher\n[Properties]\nmissile_capacity=+2\ncargo_space=+1\n");
    Stock(C_InternalMagazine, 2);
    Fit(launcher_mount, twinpack, C_Twinpack);
    Open(L::CM_MissileLauncherView, launcher_mount);
    ASSERT_TRUE(Choose(-1));
    EXPECT_EQ(Icons()[4], 5);
    EXPECT_EQ(Held(C_InternalMagazine), 1);
    ASSERT_TRUE(Choose(-1));
    EXPECT_EQ(Ids(), (std::vector<int>{0, 1, -1, -2, L::back_entry}));
    EXPECT_EQ(Held(C_InternalMagazine), 2);
}
}  // namespace
