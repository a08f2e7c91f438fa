// The customisation screen's machine on a headless GUI screen: the level
// stack, the breadcrumb over the option list, the explanation and the
// manifest that follows the focus.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/app/GUIScreen.h"
#include "engine/app/Game.h"
#include "engine/gui/Button.h"
#include "engine/gui/Font.h"
#include "engine/gui/HtmlParagraph.h"
#include "engine/gui/ListBox.h"
#include "engine/gui/Scrollbar.h"
#include "engine/gui/SplitterWindow.h"
#include "engine/gui/StaticWindow.h"
#include "engine/gui/TextWindow.h"
#include "engine/render/TextureImage.h"
#include "engine/resources/Config.h"
#include "engine/resources/LocalisedText.h"
#include "engine/utils/NativeTime.h"
#include "engine/world/Sim.h"
#include "game/core/Cargo.h"
#include "game/frontend/CustomisableWindowAvatar.h"
#include "game/player/Inventory.h"
#include "game/player/Loadout.h"
#include "game/player/LoadoutCustomiseTesting.h"
#include "game/systems/MountPoint.h"
#include "game/systems/Reactor.h"
#include "support/GraphicsTesting.h"
#include "support/RunningGame.h"
#include "support/SimTesting.h"
#include "support/TestClock.h"

namespace
{
typedef qcCustomisableWindowAvatar A;

// Rows are key,text. The tests expect the captions in upper case, so "Ship upgrades" here is
// compared as "SHIP UPGRADES" there. Propulsion is the one category given instruction rows, which
// is why tests that look for an explanation focus it.
const char* const customise_texts =
    "customise_propulsion,Propulsion\ncustomise_offensive,Offensive\n"
    "customise_defensive,Defensive\ncustomise_general,General\n"
    "customise_shipupgrades,Ship upgrades\ncustomise_none,None\nencyclopaedia_back,Back\n"
    "customise_propulsioninstructions_1,Pick the engines\n"
    "customise_propulsioninstructions_2,Then the drives\n"
    "ship_type_command_section,Command section\n";

constexpr int hull_cargo = 30;
// The value m_manifest_update_time holds while no rebuild of the manifest is pending. It does not
// fit in a signed int, hence the unsigned type and suffix.
constexpr unsigned no_update = 4000000000u;

// The screen over a standard preset whose only ship upgrade is the hull.
class LoadoutCustomiseTest : public CustomiseScreenTest
{
protected:
    // The hull is tied together by its URL: the preset's ship[0], the template written at t/hull
    // and the cargo type all name ini:/t/hull, so a change to one must be made to the others. The
    // cargo type is added before OpenScreen, which calls qcInventory::Create again, and the tests
    // rely on the type still being there afterwards.
    LoadoutCustomiseTest()
    {
        m_templates.WriteTemplate("loadouts/standard", "[Upgrades]\nship[0]=ini:/t/hull\n");
        m_templates.WriteTemplate("t/hull", "[Class]\nname=qcPlainShipSystem\n[Properties]\nname=upg_hull\n");
        AddTextTable("customise_test", customise_texts);
        qcInventory::Create()->AddCargoType(
            *new qcCargo(hull_cargo, "cargo_hull", true, 1, false, 0, true, 1, "ini:/t/hull", "", true));
        OpenScreen();
    }
};

// The root list's captions in the order of their ids, 0 to 3. Tests compare whole lists against
// this, so the order matters.
const std::vector<std::string> categories = {"PROPULSION", "OFFENSIVE", "DEFENSIVE", "GENERAL"};

TEST_F(LoadoutCustomiseTest, StartShowsTheCategoriesAndShipUpgradesOnlyWhenOneIsOwnedOrFitted)
{
    const struct
    {
        bool m_owned;
        bool m_fitted;
        // True when the fifth entry should appear, which takes either ownership or fitting. The
        // second case has the hull in the inventory alone, the third has it in the loadout
        // template alone.
        bool m_offered;
    } cases[] = {{false, false, false}, {true, false, true}, {false, true, true}};
    for (const auto& c : cases) {
        qcInventory::Instance()->Add(hull_cargo, c.m_owned ? 1 : 0, false);
        m_loadout->m_loadout_template.SetValue("Modifiers", "template", 0u, c.m_fitted ? "ini:/t/hull" : "");
        Start();
        EXPECT_FALSE(KiSim::AvatarLoading());
        EXPECT_EQ(m_screen->CustomisedLoadoutMode(), qcLoadoutCustomiseScreen::CM_ShipOverview);
        std::vector<std::string> expected = categories;
        // Ids run parallel to the captions: the four categories take 0 to 3 and ship upgrades,
        // when offered, is appended to both vectors as 4.
        std::vector<int> ids = {0, 1, 2, 3};
        if (c.m_offered) {
            expected.push_back("SHIP UPGRADES");
            ids.push_back(4);
        }
        EXPECT_EQ(Captions(), expected) << c.m_owned << c.m_fitted;
        EXPECT_EQ(Ids(), ids);
        EXPECT_EQ(List()->FocusedEntry(), 0);
        for (unsigned i = 0; i < List()->NumEntries(); ++i) {
            A* avatar = A::Of(Entry(i));
            ASSERT_NE(avatar, nullptr);
            A::sIcon icon;
            EXPECT_TRUE(avatar->AlphaMappedIcon(icon, 0));
            // Full width, as the list has no scroll bar here. The overflow test expects 180 for
            // the same entries once a bar stands beside them.
            EXPECT_EQ(Entry(i)->ViewArea().Width(), 196);
            EXPECT_EQ(avatar->StateTextureArea(3), KcRect<int>(11, 69, 12, 85));
            EXPECT_EQ(Entry(i)->OnLeftMouseUpFunction(), KcString(""));
            EXPECT_EQ(Entry(i)->ControlFocusCancelFunction(), KcString("qBaseGUI.SPCustomiseScreen_OnBackButton"));
        }
        // The cases share one fixture, so the cargo is taken out and the customisation ended
        // before the next Start. Otherwise an owned hull would carry over into the case where it
        // is just fitted.
        qcInventory::Instance()->Remove(hull_cargo, qcInventory::Instance()->NumberOfCargoType(hull_cargo));
        m_screen->EndCustomisedLoadout();
    }
}

TEST_F(LoadoutCustomiseTest, TheBreadcrumbHasOneStripPerLevelOverTheList)
{
    Start();
    const qcLoadoutCustomiseScreen::eCustomisationMode modes[] = {qcLoadoutCustomiseScreen::CM_ShipOverview,
                                                                  qcLoadoutCustomiseScreen::CM_CategoryView,
                                                                  qcLoadoutCustomiseScreen::CM_SystemView};
    // Start has already made level 1, so a mode is pushed only from the second pass on, and
    // modes[levels - 1] is the mode of the newest level.
    for (unsigned levels = 1; levels <= 3; ++levels) {
        if (levels > 1) {
            m_screen->ChangeCustomisationMode(1, modes[levels - 1]);
        }
        // Each strip is 13 high and 14 more are kept below them, so the split moves from 27 to 40
        // to 53 as levels are added.
        EXPECT_EQ(m_splitter->Split(), 13 * levels + 14);
        const std::vector<KcStaticWindow*> strips = Children<KcStaticWindow>(m_splitter->TopWindow());
        ASSERT_EQ(strips.size(), levels);
        for (unsigned k = 0; k < levels; ++k) {
            // The newest child comes first.
            KcStaticWindow* strip = strips[levels - 1 - k];
            EXPECT_EQ(strip->OffsetIntoParent().y, static_cast<int>(13 * k));
            EXPECT_EQ(strip->ViewArea().Height(), 13);
            A* avatar = A::Of(strip);
            ASSERT_NE(avatar, nullptr);
            // The root strip is indented by 9 and has no texture. Deeper strips are indented by 22
            // and carry the gui texture.
            EXPECT_EQ(avatar->TextOffset(), k == 0 ? 9u : 22u);
            EXPECT_EQ(avatar->NeutralColour(), KcColour(1.0f, 0.749f, 0.0f));
            EXPECT_EQ(avatar->StateTexture() ? avatar->StateTexture()->Name() : KcString(),
                      KcString(k == 0 ? "" : "texture:/images/gui/gui"));
        }
        // As the newest child is first, the last one is the root strip, which bears the ship's
        // name whatever the depth.
        EXPECT_EQ(strips.back()->Title(), KcString("COMMAND SECTION"));
        ASSERT_NE(List(), nullptr);
        EXPECT_EQ(List()->ControlFocusLeftFunction(), KcString("qBaseGUI.SPCustomiseScreen_OnBackButton"));
        EXPECT_EQ(List()->ControlFocusRightFunction(), KcString("qBaseGUI.SPCustomiseScreen_OnSelect"));
        EXPECT_EQ(List()->ControlFocusCancelFunction(), KcString("qBaseGUI.SPCustomiseScreen_OnBackButton"));
    }
    // Below the root every list ends with Back.
    EXPECT_EQ(Captions().back(), "BACK");
    EXPECT_EQ(Ids().back(), qcLoadoutCustomiseScreen::back_entry);
}

TEST_F(LoadoutCustomiseTest, BackAtTheRootAnswersFalseAndChangesNothing)
{
    Start();
    Focus(2);
    // The window's ID is kept rather than a pointer, so that a list torn down and built again with
    // the same entries would still be noticed.
    const unsigned list = List()->ID();
    EXPECT_FALSE(m_screen->OnCustomiseScreenBack());
    EXPECT_EQ(List()->ID(), list);
    EXPECT_EQ(List()->FocusedEntry(), 2);
    EXPECT_EQ(m_screen->m_customise_levels.Count(), 1u);
    EXPECT_EQ(m_screen->CustomisedLoadoutMode(), qcLoadoutCustomiseScreen::CM_ShipOverview);

    // A select with nothing focused does nothing either.
    List()->SetFocusedEntry(-1);
    m_screen->OnCustomiseScreenSelect();
    EXPECT_EQ(m_screen->m_customise_levels.Count(), 1u);
}

TEST_F(LoadoutCustomiseTest, GoingBackRefocusesTheEntryLeftWhileItStillExists)
{
    qcInventory::Instance()->Add(hull_cargo, 1, false);
    Start();
    Focus(2);
    m_screen->OnCustomiseScreenSelect();
    EXPECT_EQ(m_screen->CustomisedLoadoutMode(), qcLoadoutCustomiseScreen::CM_CategoryView);
    // The position focused at the moment of the select is stored with the level. Going back reads
    // it to restore the focus, which is what the check on position 2 below relies on.
    EXPECT_EQ(m_screen->m_customise_levels.Head()->m_value.m_index, 2);
    // Back by its entry.
    Focus(0);
    m_screen->OnCustomiseScreenSelect();
    EXPECT_EQ(m_screen->CustomisedLoadoutMode(), qcLoadoutCustomiseScreen::CM_ShipOverview);
    EXPECT_EQ(List()->FocusedEntry(), 2);

    // The ship upgrades entry is gone when the level comes back.
    Focus(4);
    m_screen->OnCustomiseScreenSelect();
    EXPECT_EQ(m_screen->CustomisedLoadoutMode(), qcLoadoutCustomiseScreen::CM_ShipUpgrades);
    qcInventory::Instance()->Remove(hull_cargo, 1);
    EXPECT_TRUE(m_screen->OnCustomiseScreenBack());
    EXPECT_EQ(Captions(), categories);
    EXPECT_EQ(List()->FocusedEntry(), 0);
}

TEST_F(LoadoutCustomiseTest, FocusingBackNoneOrNothingEmptiesTheExplanationAndCancelsTheManifestFocus)
{
    // The links' tarn_key values are the categories' keys in lower case. Focusing a category can
    // highlight its link in the manifest, and that highlight is what ManifestFocused looks for.
    m_manifest->SetText("<HTML><BODY><A tarn_key=propulsion>Propulsion</A><BR><A tarn_key=offensive>Offensive</A>"
                        "</BODY></HTML>");
    Start();
    m_screen->ChangeCustomisationMode(0, qcLoadoutCustomiseScreen::CM_CategoryView);
    m_screen->AddCustomisedNoneButton(true);
    EXPECT_EQ(Ids(), (std::vector<int>{qcLoadoutCustomiseScreen::back_entry, qcLoadoutCustomiseScreen::none_entry}));
    m_screen->OnCustomiseScreenBack();
    // The two rounds differ in the entry focused one level down: -1 stands for None, which sits at
    // position 1 after Back, and 0 is Back itself.
    const int blanks[] = {-1, 0};
    for (const int blank : blanks) {
        // Propulsion has both instructions and a link, so both checks hold first. Without this the
        // later EXPECT_FALSE checks could pass on windows that had been blank all along.
        Focus(0);
        EXPECT_TRUE(Explained());
        EXPECT_TRUE(ManifestFocused());
        m_screen->ChangeCustomisationMode(0, qcLoadoutCustomiseScreen::CM_CategoryView);
        m_screen->AddCustomisedNoneButton(false);
        Focus(blank == -1 ? 1 : 0);
        EXPECT_FALSE(Explained()) << blank;
        EXPECT_FALSE(ManifestFocused()) << blank;
        m_screen->OnCustomiseScreenBack();
    }
    // Nothing focused or selected.
    Focus(1);
    EXPECT_TRUE(ManifestFocused());
    Focus(-1);
    EXPECT_FALSE(Explained());
    EXPECT_FALSE(ManifestFocused());
}

TEST_F(LoadoutCustomiseTest, AnOverflowingListSwitchesOnceToThinButtonsWithAScrollBar)
{
    Start();
    m_screen->ChangeCustomisationMode(0, qcLoadoutCustomiseScreen::CM_CategoryView);
    std::vector<std::string> captions = {"BACK"};
    std::vector<int> ids = {qcLoadoutCustomiseScreen::back_entry};
    // With Back this makes 15 rows, more than the pane can hold at full size. The switch to thin
    // buttons happens partway through the loop, so the captions and ids checked below also show
    // that rows added before it keep their order.
    for (int i = 0; i < 14; ++i) {
        const std::string caption = "option " + std::to_string(i);
        // Odd options are marked as fitted and even ones get no icon, so the rebuilt rows can be
        // checked for keeping their own icons.
        m_screen->AddCustomisedLoadoutButton(10 + i, caption.c_str(), i % 2 ? A::I_Fitted : A::I_None);
        captions.push_back("OPTION " + std::to_string(i));
        ids.push_back(10 + i);
    }
    EXPECT_TRUE(m_screen->m_customise_scrollbar);
    EXPECT_EQ(Captions(), captions);
    EXPECT_EQ(Ids(), ids);
    const std::vector<KcVerticalScrollbar*> bars = Children<KcVerticalScrollbar>(m_splitter->BottomWindow());
    ASSERT_EQ(bars.size(), 1u);
    const KcRect<int> pane = m_splitter->BottomWindow()->ClientAreaAtOrigin();
    EXPECT_EQ(bars[0]->ViewAreaInParent().Width(), 13);
    EXPECT_EQ(bars[0]->ViewAreaInParent().right, pane.right);
    EXPECT_EQ(bars[0]->WindowToScroll(), List());
    EXPECT_EQ(List()->ViewArea().Width(), 180);
    for (unsigned i = 0; i < List()->NumEntries(); ++i) {
        EXPECT_EQ(Entry(i)->ViewArea().Width(), 180);
        A::sIcon icon;
        A::Of(Entry(i))->AlphaMappedIcon(icon, 1);
        // Row i holds option i - 1, so even rows from 2 on are the fitted ones: row 2 is option 1.
        // Row 0 is Back, which has an icon of its own.
        const bool iconed = i == 0 || i % 2 == 0;
        EXPECT_EQ(icon.m_area.Width() > 0, iconed) << i;
        if (iconed) {
            EXPECT_EQ(icon.m_position.x, 180 - A::IconOffset());
        }
    }
}

TEST_F(LoadoutCustomiseTest, TheCargoSpaceWarningRebuildsTheManifestHalfASecondLater)
{
    Start();
    // The explanation is current: a change of focus would switch the
    // warning off.
    m_screen->UpdateCustomisedLoadoutTextBox();
    // The empty loadout's page, without links, replaces a stale one.
    const auto stale = [this] { m_manifest->SetText("<HTML><BODY><A tarn_key=stale>stale</A></BODY></HTML>"); };
    // The stale page has one link and the empty loadout's page has none, so an empty hotspot list
    // means the page was replaced.
    const auto rebuilt = [this] { return m_manifest->Hotspots().empty(); };
    stale();
    m_screen->SetCargoSpaceWarning(true);
    EXPECT_TRUE(m_loadout->CargoSpaceWarning());
    EXPECT_EQ(m_screen->m_manifest_update_time, KnTimeWin32::AppTime() + 500);
    // Copied because the field goes back to no_update when the rebuild runs, and the loop must
    // compare against the original time.
    const unsigned due = m_screen->m_manifest_update_time;
    // Each pass looks at the page before updating it, so an update made ahead of the due time that
    // rebuilt too early would be caught on the next pass. The update after the loop runs past the
    // due time and must rebuild.
    while (KnTimeWin32::AppTime() <= due) {
        EXPECT_FALSE(rebuilt());
        m_screen->UpdateCustomisedLoadoutTextBox();
        Frame(50);
    }
    m_screen->UpdateCustomisedLoadoutTextBox();
    EXPECT_TRUE(rebuilt());
    EXPECT_EQ(m_screen->m_manifest_update_time, no_update);

    // Off with no rebuild pending rebuilds at once; off while one is
    // pending cancels it.
    stale();
    m_screen->SetCargoSpaceWarning(false);
    EXPECT_TRUE(rebuilt());
    stale();
    m_screen->SetCargoSpaceWarning(true);
    m_screen->SetCargoSpaceWarning(false);
    EXPECT_EQ(m_screen->m_manifest_update_time, no_update);
    // The stale page is still there: cancelling a pending rebuild does not replace it with an
    // immediate one.
    EXPECT_FALSE(rebuilt());
}

TEST_F(LoadoutCustomiseTest, EndRecordsTheCustomLoadoutAndTurnsAvatarLoadingBackOn)
{
    Start();
    // Ending from the second level shows that the whole stack is dropped, not just its top.
    m_screen->ChangeCustomisationMode(0, qcLoadoutCustomiseScreen::CM_CategoryView);
    m_screen->EndCustomisedLoadout();
    EXPECT_TRUE(KiSim::AvatarLoading());
    EXPECT_EQ(m_loadout->CurrentLoadout(), qcLoadout::L_Custom);
    EXPECT_EQ(m_screen->m_customise_levels.Count(), 0u);
    // Nothing is left to select or go back to.
    m_screen->OnCustomiseScreenSelect();
    EXPECT_FALSE(m_screen->OnCustomiseScreenBack());
}

TEST_F(LoadoutCustomiseTest, WindowsOfAnotherClassOrDestroyedAreNotUsed)
{
    // In this order each window is of the wrong class for its place, so no list is built. The
    // update and the select that follow must cope with having none.
    m_screen->StartCustomisedLoadout(m_text, m_splitter);
    EXPECT_EQ(List(), nullptr);
    m_screen->UpdateCustomisedLoadoutTextBox();
    m_screen->OnCustomiseScreenSelect();
    Start();
    // The screen was given the manifest's ID, not its pointer, so it has to find the window
    // missing when it looks it up. The fixture's own pointers are cleared because they now dangle.
    delete m_manifest;
    m_manifest = nullptr;
    delete m_text;
    m_text = nullptr;
    Focus(1);
    m_screen->SetCargoSpaceWarning(true);
    m_screen->SetCargoSpaceWarning(false);
    EXPECT_EQ(Captions().size(), 4u);
}
TEST_F(LoadoutCustomiseTest, ASeededRunOfRandomMovesEndsBackAtTheRootUnharmed)
{
    qcInventory::Instance()->Add(hull_cargo, 1, false);
    Start();
    // A fixed seed gives the same sequence of moves on every run, so a failure can be repeated.
    std::mt19937 random(65);
    for (int move = 0; move < 10000; ++move) {
        const int entries = static_cast<int>(List()->NumEntries());
        switch (random() % 3) {
        // Picks from -1, meaning no focus, up to the last entry: with five entries, random() % 6 -
        // 1 gives -1 to 4. The count is read anew on each move because selecting and going back
        // change the list.
        case 0: Focus(static_cast<int>(random() % static_cast<unsigned>(entries + 1)) - 1); break;
        case 1: m_screen->OnCustomiseScreenSelect(); break;
        default: m_screen->OnCustomiseScreenBack(); break;
        }
        // The root level must survive any move, and the split must match the depth after each one,
        // so a strip left over or lost shows at once.
        ASSERT_GE(m_screen->m_customise_levels.Count(), 1u);
        ASSERT_EQ(m_splitter->Split(), 13 * m_screen->m_customise_levels.Count() + 14);
    }
    // Back answers false at the root, which ends the loop after it has unwound whatever depth the
    // random moves reached.
    while (m_screen->OnCustomiseScreenBack()) {
    }
    EXPECT_EQ(m_screen->CustomisedLoadoutMode(), qcLoadoutCustomiseScreen::CM_ShipOverview);
    EXPECT_EQ(Captions().size(), 5u);
}
TEST_F(LoadoutCustomiseTest, TemplateSubsimsAreClassedByTheirMountPointType)
{
    const struct
    {
        int m_type;
        qcLoadoutCustomiseScreen::eCustomisationCategory m_category;
        bool m_vital;
    } cases[] = {
        {1, qcLoadoutCustomiseScreen::CC_Propulsion, true},       {2, qcLoadoutCustomiseScreen::CC_Propulsion, false},
        {256, qcLoadoutCustomiseScreen::CC_Propulsion, true},     {512, qcLoadoutCustomiseScreen::CC_Propulsion, false},
        {128, qcLoadoutCustomiseScreen::CC_Defensive, false},     {4096, qcLoadoutCustomiseScreen::CC_Offensive, false},
        {0x20000, qcLoadoutCustomiseScreen::CC_Offensive, false}, {32, qcLoadoutCustomiseScreen::CC_General, true},
        {0x8000, qcLoadoutCustomiseScreen::CC_General, false},    {3, qcLoadoutCustomiseScreen::CC_General, false}};
    qcLoadout::tSubsims& subsims = m_loadout->m_template_subsims[m_loadout->Ship()];
    // The ship's template may already hold subsims, so the cases are appended and addressed from
    // this offset. SubsimCategory takes an index into the same array.
    const unsigned first = subsims.Count();
    for (const auto& c : cases) {
        subsims.Add(new qcMountPoint(c.m_type, 0));
    }
    // A reactor is not a mount point. It is still classed under Propulsion, but it does not count
    // as the mount point of a vital system.
    subsims.Add(new qcReactor);
    for (unsigned i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(m_screen->SubsimCategory(first + i), cases[i].m_category) << cases[i].m_type;
        EXPECT_EQ(CustomiseProbe::MountPointOfVitalSystem(subsims[first + i]), cases[i].m_vital) << cases[i].m_type;
    }
    const unsigned reactor = first + static_cast<unsigned>(std::size(cases));
    EXPECT_EQ(m_screen->SubsimCategory(reactor), qcLoadoutCustomiseScreen::CC_Propulsion);
    EXPECT_FALSE(CustomiseProbe::MountPointOfVitalSystem(subsims[reactor]));
    // Past the template: an extra subsim.
    EXPECT_EQ(m_screen->SubsimCategory(reactor + 1), qcLoadoutCustomiseScreen::CC_General);
}
}  // namespace
