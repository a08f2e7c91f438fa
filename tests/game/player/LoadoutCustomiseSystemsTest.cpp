// The customisation screen's category and system views over the sample
// universe's heavy corvette, fitted from the standard preset and the sample
// act's cargo: choosing, replacing and removing systems mount by mount.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "engine/gui/Button.h"
#include "engine/resources/LocalisedText.h"
#include "engine/script/Args.h"
#include "engine/script/ScriptTask.h"
#include "engine/world/ObjectTemplate.h"
#include "engine/world/Sim.h"
#include "engine/world/Subsim.h"
#include "game/core/Ship.h"
#include "game/frontend/CustomisableWindowAvatar.h"
#include "game/player/Inventory.h"
#include "game/player/LoadoutCustomiseTesting.h"
#include "game/systems/Crew.h"
#include "game/systems/DockPort.h"
#include "game/systems/Magazine.h"
#include "game/systems/MountPoint.h"
#include "game/systems/ShipSystem.h"
#include "game/systems/WeaponLink.h"
#include "game/universe/Factions.h"
#include "support/CargoTable.h"
#include "support/TextPatterns.h"

namespace
{
using A = qcCustomisableWindowAvatar;

// One key and its text per row. Some texts end in a blank, which Has strips before it searches, so
// the ammunition text followed by 200 is looked for as "Rounds:200".
const char* const texts = "customise_propulsion,Propulsion\ncustomise_offensive,Offensive\n"
                          "customise_defensive,Defensive\ncustomise_general,General\n"
                          "customise_none,None\nencyclopaedia_back,Back\ncustomise_on,On\n"
                          "customise_nosystemmounted,No system mounted\n"
                          "customise_cannotflywithoutsystem,Cannot fly without it\n"
                          "customise_usedcargospace,Cargo slots used:\n"
                          "customise_requiredcargospace,Cargo slots needed: \n"
                          "customise_insufficientcargospace,Not enough cargo space\n"
                          "customise_memoryslots,Memory slots: \ncustomise_ammunition,Rounds: \n"
                          "customise_pyloncannonmountpoint,Pylon cannon\n"
                          "e_salvofiremode,Salvo fire\ne_chainfiremode,Chain fire\n";

// These addresses serve two ways: matched character by character against a fitted subsim's
// template name, and turned into a cargo type when stock is counted. A changed spelling would
// therefore break both.
const char* const heat_sink = "ini:/subsims/systems/player/heat_sink";
const char* const heavy_heat_sink = "ini:/subsims/systems/player/heavy_heat_sink";
const char* const heat_exchanger = "ini:/subsims/systems/player/subsystems/heat_exchanger";
const char* const assault_ring = "ini:/subsims/systems/player/assault_cannon_ring";
const char* const capsule_drive = "ini:/subsims/systems/player/capsule_drive";

// Mounts of the heavy corvette.
constexpr unsigned heat_sink_mount = 0;
constexpr unsigned thrusters_mount = 3;
constexpr unsigned active_sensors_mount = 6;
constexpr unsigned capsule_drive_mount = 8;
constexpr unsigned cpu_mount = 9;
constexpr unsigned large_internal_mount = 16;
constexpr unsigned medium_internal_mount = 17;
// Signed, because it is used as an entry id, while the mounts above are indices into the fitted
// subsims. The numbers are the same in both roles: entry 18 is fitted subsim 18, and the second
// pylon is 19.
constexpr int first_pylon = 18;

// Units in the inventory, not counting what is fitted to the ship: fitting one lowers the figure
// by one and removing it raises it again.
int Held(const char* item_template)
{
    const qcInventory* inventory = qcInventory::Instance();
    return inventory->NumberOfCargoType(inventory->CargoTypeFromShipSystemTemplate(item_template));
}

std::string Text(const char* key)
{
    return KcLocalisedText::Instance().Field(key, 0).CString();
}

// Has compares case by case, so a line the screen shows in capitals must be looked for through
// this and one shown as stored through Text.
std::string Upper(const char* key)
{
    KcString text = KcLocalisedText::Instance().Field(key, 0);
    text.MakeUpperCase();
    return text.CString();
}

bool Contains(const std::vector<int>& values, int value)
{
    return std::find(values.begin(), values.end(), value) != values.end();
}

// The standard preset's fit of the heavy corvette from the sample act's cargo,
// the screen's cues recorded.
class LoadoutCustomiseSystemsTest : public CustomiseScreenTest
{
protected:
    // Runs before each test, so each starts from the same stock and the same fit. The checks are
    // EXPECT and not ASSERT because a fatal assertion returns from its function, which googletest
    // does not allow in a constructor.
    LoadoutCustomiseSystemsTest()
    {
        UseSampleUniverse();
        qcFactions::Create();
        qcFactions::Instance()->CreateFaction("navy", 1);
        qcFactions::Instance()->CreateFaction("raiders", 2);
        qcInventory::Create();
        EXPECT_TRUE(MakeTableCargo());
        qcInventory::Instance()->AddHeavyCorvette();
        AddTextTable("customise_systems_test", texts);
        OpenScreen();
        // Taken before the preset fits anything, so it is the stock that belongs to an empty ship.
        // Taken after CalculateLoadout it would already lack the fitted systems, and the soak's
        // closing comparison would fail.
        m_before = Stock();
        // As the loadout package will before a preset asks for rounds.
        RegisterFittableAmmoTypes(*m_loadout, *qcInventory::Instance());
        EXPECT_TRUE(m_loadout->SetShip(qcLoadout::S_HeavyCorvette));
        m_loadout->CalculateLoadout(qcLoadout::L_Standard);
        EXPECT_TRUE(m_loadout->GoodToGo());
    }
    ~LoadoutCustomiseSystemsTest() override
    {
        // The static pointer is cleared before the loadout it may refer to is destroyed, so
        // nothing can reach a dead object through it. The inventory and the factions go last, once
        // the loadout is gone.
        qcLoadout::SetInstance(nullptr);
        m_loadout.reset();
        qcInventory::Destroy();
        qcFactions::Destroy();
    }

    // The position in the result is the cargo type, so two stocks compare unit by unit with ==,
    // and a test can raise one type's expected count by indexing with that type.
    static std::vector<int> Stock()
    {
        std::vector<int> units;
        const qcInventory& inventory = *qcInventory::Instance();
        for (int type = 0; type < inventory.NumberOfCargoTypes(); ++type) {
            units.push_back(inventory.NumberOfCargoType(type));
        }
        return units;
    }

    // From the root: the category, then the mount.
    void OpenMount(qcLoadoutCustomiseScreen::eCustomisationCategory category, unsigned mount)
    {
        Start();
        Choose(category);
        // A mount's entry id is its index among the fitted subsims, so the cast is all the
        // translation needed. Choose works by id, not by position in the list.
        Choose(static_cast<int>(mount));
    }
    // The template name at the index, or an empty string for a null subsim. A mount whose system
    // was removed does not give an empty string: it holds the ship's own mount point again, and
    // that one's name comes back. The index must lie within the fitted subsims.
    std::string Fitted(unsigned index) const
    {
        const KcSubsim* subsim = m_loadout->m_fitted_subsims[index];
        return subsim ? subsim->TemplateName().CString() : "";
    }
    // The entry id of the template in the standard preset's list for the
    // mount's type.
    int OptionId(const char* type_name, const char* url) const
    {
        // The id is the place in the whole priority list, not among the entries on show, so it
        // stays the same whichever options are listed. An address that is not in the list fails
        // the test without stopping it and gives -1.
        const KcArray<KcString> options = m_loadout->Priorities("Priority", type_name);
        for (unsigned j = 0; j < options.Count(); ++j) {
            if (options[j] == url) {
                return static_cast<int>(j);
            }
        }
        ADD_FAILURE() << url << " is not a " << type_name << " option";
        return -1;
    }
    // The explanation shows the text, blanks aside; only in red when asked.
    bool Has(std::string text, bool red_only = false) const
    {
        // Blanks and line breaks go, so the wrapping of the explanation does not matter. What
        // remains is searched for as a substring: the text may stand anywhere in the explanation,
        // with more before or after it.
        text.erase(std::remove_if(text.begin(), text.end(), [](char c) { return c == ' ' || c == '\n'; }), text.end());
        return Explanation(red_only).find(text) != std::string::npos;
    }
    // The upgrade table may be shorter than the list of fitted subsims; an index past its end
    // counts as a mount without upgrades.
    std::vector<std::string> UpgradesAt(unsigned index) const
    {
        std::vector<std::string> upgrades;
        if (index < m_loadout->m_system_upgrades.Count()) {
            for (const KcString& upgrade : m_loadout->m_system_upgrades[index]) {
                upgrades.push_back(upgrade.CString());
            }
        }
        return upgrades;
    }

    std::vector<int> m_before;
};

// A task of its own resolves a name as the script engine's would.
bool CallScript(const KcString& name)
{
    KcScriptTask task;
    KcArgs args;
    return task.Call(name, args);
}

TEST_F(LoadoutCustomiseSystemsTest, TheFunctionsTheListAndItsButtonsNameReachTheScriptsRecorders)
{
    Start();
    EXPECT_TRUE(CallScript(List()->ControlFocusRightFunction()));
    EXPECT_EQ(CustomiseSelectCalls(), 1u);
    EXPECT_TRUE(CallScript(Entry(0)->ControlFocusCancelFunction()));
    EXPECT_TRUE(CallScript(List()->ControlFocusLeftFunction()));
    // The counter stands at two because the cancel function of an entry and the left function of
    // the list both lead back, each adding one.
    EXPECT_EQ(CustomiseBackCalls(), 2u);
}

TEST_F(LoadoutCustomiseSystemsTest, ACategoryListsItsMountsAndEachEntryLeadsToItsView)
{
    Start();
    Choose(qcLoadoutCustomiseScreen::CC_Propulsion);
    EXPECT_EQ(m_screen->CustomisedLoadoutMode(), qcLoadoutCustomiseScreen::CM_CategoryView);
    // Heat sink, reactor, eps, thrusters, drive, lds and capsule drive.
    EXPECT_EQ(Ids(), (std::vector<int>{0, 1, 2, 3, 4, 7, 8, qcLoadoutCustomiseScreen::back_entry}));
    ASSERT_TRUE(m_screen->OnCustomiseScreenBack());

    Choose(qcLoadoutCustomiseScreen::CC_Offensive);
    const std::vector<int> offensive = Ids();
    // The turret fighter docks on the first pylon; the second carries a
    // launcher and a cannon mount.
    EXPECT_EQ(m_loadout->m_pylon_mountpoints[0], -1);
    // This array holds, for each pylon, the index of its cannon mount among the fitted subsims, or
    // -1 for none. The check is fatal because the value is used as an entry id further down.
    ASSERT_NE(m_loadout->m_pylon_mountpoints[1], -1);
    EXPECT_TRUE(Contains(offensive, m_loadout->m_pylon_mountpoints[1]));
    // Captions are held by list position, so the entry id has to go through PositionOf first.
    EXPECT_EQ(Captions()[static_cast<unsigned>(PositionOf(first_pylon))], Upper("customise_turretfighter"));
    // Magazines are fitted subsims with indices of their own, so they could turn up as entries.
    // Each one is looked for, since they are to be reached through their launcher only.
    for (unsigned i = 0; i < m_loadout->m_fitted_subsims.Count(); ++i) {
        if (KObjectCast<qcMagazine>(m_loadout->m_fitted_subsims[i])) {
            EXPECT_FALSE(Contains(offensive, static_cast<int>(i))) << "magazine " << i;
        }
    }
    // The id -2 is the fire mode entry, which has no mount behind it. It appears once a weapon
    // link is in the inventory, as the fire mode test arranges.
    EXPECT_FALSE(Contains(offensive, -2)) << "no weapon link is owned";
    // The pylons lead to their own view, a launcher's mount to the system view.
    const struct
    {
        int m_id;
        qcLoadoutCustomiseScreen::eCustomisationMode m_mode;
    } leads[] = {{first_pylon, qcLoadoutCustomiseScreen::CM_PylonView},
                 {14, qcLoadoutCustomiseScreen::CM_DockOnArms},
                 {static_cast<int>(large_internal_mount), qcLoadoutCustomiseScreen::CM_SystemView},
                 {m_loadout->m_pylon_mountpoints[1], qcLoadoutCustomiseScreen::CM_SystemView}};
    for (const auto& lead : leads) {
        Choose(lead.m_id);
        EXPECT_EQ(m_screen->CustomisedLoadoutMode(), lead.m_mode) << lead.m_id;
        // The head of the levels is the view now open, and its index is the id that led there.
        // Going back must succeed before the next turn, as each choice is made from the category
        // list.
        EXPECT_EQ(m_screen->m_customise_levels.Head()->m_value.m_index, lead.m_id);
        ASSERT_TRUE(m_screen->OnCustomiseScreenBack());
        EXPECT_EQ(List()->FocusedEntry(), PositionOf(lead.m_id)) << "refocused";
    }
}

TEST_F(LoadoutCustomiseSystemsTest, ReplacingASystemReturnsTheOldOneAndItsUpgradesBeforeTakingTheNewOne)
{
    ASSERT_EQ(Fitted(heat_sink_mount), heat_sink);
    ASSERT_EQ(UpgradesAt(heat_sink_mount), std::vector<std::string>{heat_exchanger});
    // The heavy sink's count depends on the sample cargo, so it is compared with what was there
    // before. The standard sink and the exchanger must start at 0, so that the 1 found later can
    // only be the unit that came off the ship.
    const int heavy_before = Held(heavy_heat_sink);
    ASSERT_EQ(Held(heat_sink), 0);
    ASSERT_EQ(Held(heat_exchanger), 0);
    const int slots = m_loadout->m_unused_internal_cargo_slots;
    OpenMount(qcLoadoutCustomiseScreen::CC_Propulsion, heat_sink_mount);
    const int fitted_id = OptionId("heatsink", heat_sink);
    const int heavy_id = OptionId("heatsink", heavy_heat_sink);
    EXPECT_EQ(Ids(), (std::vector<int>{fitted_id, heavy_id, qcLoadoutCustomiseScreen::back_entry}));
    // The result is dropped on purpose: the call clears the cues recorded while navigating, so
    // that the later one reports only what the choice itself played.
    Cues();
    // A page without anchors is put in place first, so an anchor found afterwards proves that the
    // choice wrote the manifest anew.
    m_manifest->SetText("<HTML><BODY>stale</BODY></HTML>");

    Choose(heavy_id);
    EXPECT_EQ(Fitted(heat_sink_mount), heavy_heat_sink);
    // One unit moves each way: the heavy sink's count falls by one, while the old sink and its
    // exchanger go from 0 to 1. The upgrade must come back with its system, or it would be lost
    // from the stock.
    EXPECT_EQ(Held(heavy_heat_sink), heavy_before - 1);
    EXPECT_EQ(Held(heat_sink), 1);
    EXPECT_EQ(Held(heat_exchanger), 1);
    EXPECT_TRUE(UpgradesAt(heat_sink_mount).empty());
    EXPECT_EQ(m_loadout->m_unused_internal_cargo_slots, slots);
    EXPECT_TRUE(Contains(Cues(), 5));
    // The page anchors the new system (a key link is held with a dash).
    const std::string anchor = std::to_string(m_loadout->m_fitted_subsims[heat_sink_mount]->ID());
    bool anchored = false;
    for (const KcHotspot& hotspot : m_manifest->Hotspots()) {
        anchored = anchored || hotspot.Link() == KcString(("-" + anchor).c_str());
    }
    EXPECT_TRUE(anchored);
    // The exchanger, owned again, is an upgrade option.
    EXPECT_EQ(m_screen->CustomisedLoadoutMode(), qcLoadoutCustomiseScreen::CM_UpgradeView);
}

TEST_F(LoadoutCustomiseSystemsTest, AChoiceNeedingMoreCargoSlotsThanAreFreeIsRefusedAndChangesNothing)
{
    ASSERT_EQ(Held(assault_ring), 1) << "the preset prefers the tripack";
    const std::string fitted = Fitted(large_internal_mount);
    const std::vector<int> stock = Stock();
    // Set by hand so that the refusal does not hang on how many slots the preset left, and before
    // the mount is opened so that the view works from this number.
    m_loadout->m_unused_internal_cargo_slots = 1;
    OpenMount(qcLoadoutCustomiseScreen::CC_Offensive, large_internal_mount);
    const unsigned levels = m_screen->m_customise_levels.Count();
    const std::vector<int> ids = Ids();
    const int ring = OptionId("large_internal_weapon_mount", assault_ring);
    // Its explanation says how many slots it needs.
    Focus(PositionOf(ring));
    EXPECT_TRUE(Has(Text("customise_requiredcargospace") + "1")) << Plain(m_text);
    EXPECT_FALSE(m_loadout->CargoSpaceWarning());
    Cues();

    // The ring already has the focus, so the selection is made directly. After the refusal the
    // fit, the stock, the free slots, the open levels and the listed entries are each compared
    // with their earlier values, which shows that nothing was half done.
    m_screen->OnCustomiseScreenSelect();
    EXPECT_EQ(KcWindow::QueuedSoundCue(), KcWindow::S_Refused);
    EXPECT_EQ(Fitted(large_internal_mount), fitted);
    EXPECT_EQ(Stock(), stock);
    EXPECT_EQ(m_loadout->m_unused_internal_cargo_slots, 1);
    EXPECT_EQ(m_screen->m_customise_levels.Count(), levels);
    EXPECT_EQ(Ids(), ids);

    // With no slot free the explanation warns, in red, and so does the
    // manifest.
    m_loadout->m_unused_internal_cargo_slots = 0;
    // The focus moves to Back and then to the ring again so that the explanation is built anew
    // from the changed slot count.
    Focus(PositionOf(qcLoadoutCustomiseScreen::back_entry));
    Focus(PositionOf(ring));
    EXPECT_TRUE(Has(Upper("customise_insufficientcargospace"), true));
    EXPECT_TRUE(m_loadout->CargoSpaceWarning());
}

TEST_F(LoadoutCustomiseSystemsTest, ReselectingTheFittedSystemOnlyNavigates)
{
    const struct
    {
        qcLoadoutCustomiseScreen::eCustomisationCategory m_category;
        unsigned m_mount;
        const char* m_type;
        qcLoadoutCustomiseScreen::eCustomisationMode m_mode;
    } cases[] = {
        // Upgrades are fitted or owned, the computer's first, a launcher's
        // magazines, nothing more to choose.
        {qcLoadoutCustomiseScreen::CC_Propulsion, heat_sink_mount, "heatsink",
         qcLoadoutCustomiseScreen::CM_UpgradeView},
        {qcLoadoutCustomiseScreen::CC_General, cpu_mount, "cpu", qcLoadoutCustomiseScreen::CM_CPUOptions},
        {qcLoadoutCustomiseScreen::CC_Offensive, medium_internal_mount, "medium_internal_weapon_mount",
         qcLoadoutCustomiseScreen::CM_MissileLauncherView},
        {qcLoadoutCustomiseScreen::CC_Propulsion, thrusters_mount, "thrusters",
         qcLoadoutCustomiseScreen::CM_CategoryView},
    };
    // Stock and fit are read afresh for every case, so each is measured against its own start.
    // Ending the customisation at the bottom of the loop lets the next case open from the root.
    for (const auto& c : cases) {
        const std::vector<int> stock = Stock();
        const std::string fitted = Fitted(c.m_mount);
        OpenMount(c.m_category, c.m_mount);
        Cues();
        Choose(OptionId(c.m_type, fitted.c_str()));
        EXPECT_EQ(m_screen->CustomisedLoadoutMode(), c.m_mode) << c.m_mount;
        EXPECT_EQ(Fitted(c.m_mount), fitted);
        EXPECT_EQ(Stock(), stock) << c.m_mount;
        const std::vector<int> cues = Cues();
        // Cue 5 is the one heard when a system is replaced, as the heat sink test shows. Choosing
        // what is already fitted must play neither it nor cue 3.
        EXPECT_FALSE(Contains(cues, 3) || Contains(cues, 5)) << c.m_mount;
        m_screen->EndCustomisedLoadout();
    }
}

TEST_F(LoadoutCustomiseSystemsTest, AVitalMountOffersNoNoneAndWhenEmptyShowsTheRedLine)
{
    OpenMount(qcLoadoutCustomiseScreen::CC_Propulsion, heat_sink_mount);
    EXPECT_FALSE(Contains(Ids(), qcLoadoutCustomiseScreen::none_entry));
    m_screen->EndCustomisedLoadout();

    // The list offers no None for this mount, so the only way to empty it here is to call the
    // screen's removal directly.
    m_screen->RemoveSubsim(heat_sink_mount);
    Start();
    Choose(qcLoadoutCustomiseScreen::CC_Propulsion);
    Focus(PositionOf(static_cast<int>(heat_sink_mount)));
    EXPECT_TRUE(Has(Upper("customise_nosystemmounted"))) << Plain(m_text);
    EXPECT_TRUE(Has(Upper("customise_cannotflywithoutsystem"), true));
    Choose(static_cast<int>(heat_sink_mount));
    EXPECT_FALSE(Contains(Ids(), qcLoadoutCustomiseScreen::none_entry)) << "still no None";

    // A mount the ship flies without: no red line, and None is offered.
    m_screen->RemoveSubsim(active_sensors_mount);
    Start();
    Choose(qcLoadoutCustomiseScreen::CC_General);
    Focus(PositionOf(static_cast<int>(active_sensors_mount)));
    EXPECT_FALSE(Has(Upper("customise_cannotflywithoutsystem"), true));
    Choose(static_cast<int>(active_sensors_mount));
    EXPECT_TRUE(Contains(Ids(), qcLoadoutCustomiseScreen::none_entry));
}

TEST_F(LoadoutCustomiseSystemsTest, ACapsuleDriveMountLosesNoneOnceADriveIsListed)
{
    ASSERT_EQ(Fitted(capsule_drive_mount), capsule_drive);
    const struct
    {
        bool m_fitted;
        int m_owned;
        bool m_none;
    } cases[] = {{true, 0, false}, {false, 1, false}, {false, 0, true}};
    // The fitted case has to come first, since the loop takes the drive off but never puts it
    // back. In the three cases the list holds the fitted drive, then the owned one, then None,
    // each followed by Back.
    const int type = qcInventory::Instance()->CargoTypeFromShipSystemTemplate(capsule_drive);
    for (const auto& c : cases) {
        if (!c.m_fitted && Fitted(capsule_drive_mount) == capsule_drive) {
            m_screen->RemoveSubsim(capsule_drive_mount);
        }
        // Removing the drive puts a unit into the stock, so the count is first brought to zero and
        // then raised to the case's number. Without this the second case would own two drives and
        // the third one.
        qcInventory::Instance()->Remove(type, Held(capsule_drive));
        qcInventory::Instance()->Add(type, c.m_owned, false);
        OpenMount(qcLoadoutCustomiseScreen::CC_Propulsion, capsule_drive_mount);
        EXPECT_EQ(Contains(Ids(), qcLoadoutCustomiseScreen::none_entry), c.m_none) << c.m_fitted << c.m_owned;
        EXPECT_EQ(Ids().size(), 2u) << "the drive or None, then Back";
        m_screen->EndCustomisedLoadout();
    }
}

TEST_F(LoadoutCustomiseSystemsTest, TheFireModeEntryTogglesChainAndSalvoInPlace)
{
    qcInventory::Instance()->Add(qcLoadout::weapon_link_cargo, 1, false);
    Start();
    Choose(qcLoadoutCustomiseScreen::CC_Offensive);
    const int position = PositionOf(-2);
    ASSERT_NE(position, -1);
    EXPECT_EQ(Captions()[static_cast<unsigned>(position)], Upper("E_ChainFireMode"));
    const unsigned list = List()->ID();
    // The loadout starts in chain fire, so the first choice gives 1 for salvo and the second
    // returns to 0.
    for (const int salvo : {1, 0}) {
        Choose(-2);
        EXPECT_EQ(m_loadout->m_salvo_fire, salvo);
        EXPECT_EQ(m_screen->CustomisedLoadoutMode(), qcLoadoutCustomiseScreen::CM_CategoryView);
        // The list keeps its window id, which shows that the entry was retitled in place and the
        // list not rebuilt.
        EXPECT_EQ(List()->ID(), list) << "the list stays";
        const char* key = salvo ? "E_SalvoFireMode" : "E_ChainFireMode";
        EXPECT_EQ(Entry(static_cast<unsigned>(position))->Title(), KcLocalisedText::Instance().Field(key, 0));
        EXPECT_TRUE(Has(KcLocalisedText::Instance().Field(key, 0).CString()));
    }
}

TEST_F(LoadoutCustomiseSystemsTest, ACategoryEntrysExplanationNamesItsSubjectAndWhereItSits)
{
    const int cannon_mount = m_loadout->m_pylon_mountpoints[1];
    ASSERT_NE(cannon_mount, -1);
    const auto name = [this](unsigned index) {
        KcString text = KcLocalisedText::Instance().Field(m_loadout->m_fitted_subsims[index]->Name(), 0);
        text.MakeUpperCase();
        return std::string(text.CString());
    };
    // The name is taken from the ship's template subsims, because the fitted slot holds a system
    // and no longer the mount point itself.
    const auto mount_name = [this](unsigned index) {
        const auto* mount = KObjectCast<qcMountPoint>(m_loadout->m_template_subsims[m_loadout->Ship()][index]);
        KcString text = mount->LocalisedMountPointName();
        text.MakeUpperCase();
        return std::string(text.CString());
    };
    const struct
    {
        int m_id;
        std::vector<std::string> m_lines;
        // Index 19 is the second pylon, which carries the cannon mount. A null anchor means that
        // the manifest link is expected to be the fitted subsim's own id; the turret fighter has a
        // named anchor instead.
        const char* m_anchor;
    } cases[] = {
        {cannon_mount, {name(static_cast<unsigned>(cannon_mount)), Text("customise_on") + name(19)}, nullptr},
        {first_pylon, {Upper("customise_turretfighter")}, "-turret_fighter_0"},
        {14, {Upper("customise_dockedarmaments"), Text("Cargo_DockOnAutoTurret")}, nullptr},
        {static_cast<int>(large_internal_mount),
         {name(large_internal_mount), Text("customise_on") + mount_name(large_internal_mount)},
         nullptr},
    };
    // Focusing an entry also moves the manifest to the matching anchor, so the manifest needs a
    // page with anchors before the walk begins.
    m_manifest->SetText(m_loadout->LoadoutDescription());
    Start();
    Choose(qcLoadoutCustomiseScreen::CC_Offensive);
    for (const auto& c : cases) {
        Focus(PositionOf(c.m_id));
        for (const std::string& line : c.m_lines) {
            EXPECT_TRUE(Has(line)) << c.m_id << ": " << line << " in " << Plain(m_text);
        }
        const KcHotspot* focused = m_manifest->FocusedTarnTag();
        ASSERT_NE(focused, nullptr) << c.m_id;
        const std::string link = focused->Link().CString();
        const std::string own = "-" + std::to_string(m_loadout->m_fitted_subsims[static_cast<unsigned>(c.m_id)]->ID());
        EXPECT_EQ(link, c.m_anchor ? std::string(c.m_anchor) : own) << c.m_id;
    }
}

TEST_F(LoadoutCustomiseSystemsTest, AnEmptyDockOnTurretMountIsNamedByTheRemoteFighterWhenItIsMounted)
{
    constexpr int dock_on_mount = 14;
    m_screen->RemoveSubsim(dock_on_mount);
    const struct
    {
        bool m_mounted;
        const char* m_caption;
        int m_icon;
        const char* m_line;
    } cases[] = {{true, "Cargo_RemoteFighter", A::I_Occupied, "Cargo_RemoteFighter"},
                 {false, "customise_dockedarmaments", A::I_Empty, "customise_nosystemmounted"}};
    m_manifest->SetText(m_loadout->LoadoutDescription());
    for (const auto& c : cases) {
        // The flag is set before the view is opened, because caption and icon are read from the
        // list that is built then.
        m_loadout->m_remote_fighter_mounted = c.m_mounted;
        Start();
        Choose(qcLoadoutCustomiseScreen::CC_Offensive);
        const int position = PositionOf(dock_on_mount);
        ASSERT_NE(position, -1);
        EXPECT_EQ(Captions()[static_cast<unsigned>(position)], Upper(c.m_caption));
        A::sIcon icon;
        ASSERT_TRUE(A::Of(Entry(static_cast<unsigned>(position)))->AlphaMappedIcon(icon, 0));
        A::sIcon expected;
        // The expected icon comes from a second avatar given the same icon for all three states,
        // so the comparison of areas does not depend on which state the entry is in.
        A probe;
        const auto shown = static_cast<A::eIcon>(c.m_icon);
        probe.SetStateIcons(shown, shown, shown);
        probe.AlphaMappedIcon(expected, 0);
        EXPECT_EQ(icon.m_area, expected.m_area) << c.m_mounted;
        Focus(position);
        EXPECT_TRUE(Has(Upper("customise_dockedarmaments")));
        // The remote fighter's name is shown as stored, whereas the line for an empty mount is in
        // capitals, so the two cases look for their text differently.
        EXPECT_TRUE(Has(c.m_mounted ? Text(c.m_line) : Upper(c.m_line))) << Plain(m_text);
        m_screen->EndCustomisedLoadout();
    }
    m_loadout->m_remote_fighter_mounted = false;
}

TEST_F(LoadoutCustomiseSystemsTest, ASystemsExplanationCountsItsRoundsAndMemorySlots)
{
    const int cannon_mount = m_loadout->m_pylon_mountpoints[1];
    ASSERT_NE(cannon_mount, -1);
    const char* const slug = "ini:/subsims/systems/player/slug_thrower";
    const struct
    {
        int m_rounds;
        std::string m_shown;
        bool m_red;
    } cases[] = {{400, "200", false}, {150, "150", true}};
    const int bullets = qcInventory::Instance()->CargoTypeFromShipSystemTemplate("ini:/sims/munitions/bullet");
    for (const auto& c : cases) {
        // The stock is emptied first so that the thrower sees exactly the case's number. With 400
        // rounds the line shows 200, and with 150 it shows 150 in red: the figure follows the
        // stock up to 200 and turns red when it falls short.
        qcInventory::Instance()->Remove(bullets, qcInventory::Instance()->NumberOfCargoType(bullets));
        qcInventory::Instance()->Add(bullets, c.m_rounds, false);
        OpenMount(qcLoadoutCustomiseScreen::CC_Offensive, static_cast<unsigned>(cannon_mount));
        Focus(PositionOf(OptionId("pylon_cannon_mount", slug)));
        EXPECT_TRUE(Has(Text("customise_ammunition") + c.m_shown)) << Plain(m_text);
        EXPECT_EQ(Has(c.m_shown, true), c.m_red) << c.m_rounds;
        m_screen->EndCustomisedLoadout();
    }
    OpenMount(qcLoadoutCustomiseScreen::CC_General, cpu_mount);
    Focus(PositionOf(OptionId("cpu", "ini:/subsims/systems/player/cpu")));
    EXPECT_TRUE(Has(Text("customise_memoryslots") + "3")) << Plain(m_text);
}

TEST_F(LoadoutCustomiseSystemsTest, RemovingAnExtraSubsimShiftsEveryIndexPastIt)
{
    LoadoutProbe& loadout = *m_loadout;
    ASSERT_NE(loadout.m_pylon_mountpoints[1], -1);
    // The index lies beyond the ship's template subsims, so this subsim was added by the loadout.
    // Removing such an extra deletes its slot and moves the later ones down, while removing from a
    // template mount leaves the slot in place.
    const unsigned removed = static_cast<unsigned>(loadout.m_pylon_mountpoints[1]);
    ASSERT_GE(removed, loadout.m_template_subsims[loadout.Ship()].Count()) << "an extra subsim";
    // A second cannon mount past the magazines, so that a pylon index moves.
    const unsigned later = loadout.m_fitted_subsims.Count();
    loadout.SetLoadoutSubsim(later, "ini:/subsims/mountpoints/pylon_cannon_mount", "pylon1_missile");
    loadout.m_pylon_mountpoints[0] = static_cast<int>(later);
    const unsigned count = loadout.m_fitted_subsims.Count();
    // A copy, since the removal rewrites the loadout's own template and the old numbering is
    // needed for the comparison.
    const KcINIFile before = loadout.m_loadout_template;
    const std::string removed_system = Fitted(removed);
    const int held = Held(removed_system.c_str());
    std::vector<std::string> fitted;
    for (unsigned i = 0; i < count; ++i) {
        fitted.push_back(Fitted(i));
    }
    // Launcher index to the indices of its magazines. Launchers without magazines get no entry, so
    // the check below proves that there is something to shift.
    std::map<unsigned, std::vector<int>> magazines;
    for (unsigned i = 0; i < loadout.m_launcher_magazines.Count(); ++i) {
        for (const int magazine : loadout.m_launcher_magazines[i]) {
            magazines[i].push_back(magazine);
        }
    }
    ASSERT_FALSE(magazines.empty());
    const unsigned overrides = loadout.m_property_overrides.Count();
    ASSERT_GT(overrides, removed);

    m_screen->RemoveSubsim(removed);
    ASSERT_EQ(loadout.m_fitted_subsims.Count(), count - 1);
    for (unsigned i = 0; i + 1 < count; ++i) {
        // The index this slot had before the removal. If 25 is removed, slot 24 is still the old
        // 24 and slot 25 is the old 26. Template keys and null keys must follow the same rule as
        // the subsims, or they would describe the wrong slot.
        const unsigned was = i < removed ? i : i + 1;
        EXPECT_EQ(Fitted(i), fitted[was]) << i;
        EXPECT_EQ(loadout.m_loadout_template.NumberedString("Subsims", "template", i, ""),
                  before.NumberedString("Subsims", "template", was, ""))
            << i;
        EXPECT_EQ(loadout.m_loadout_template.NumberedString("Subsims", "null", i, ""),
                  before.NumberedString("Subsims", "null", was, ""))
            << i;
    }
    EXPECT_EQ(loadout.m_property_overrides.Count(), overrides - 1);
    EXPECT_EQ(loadout.m_pylon_mountpoints[0], static_cast<int>(later) - 1);
    EXPECT_EQ(loadout.m_pylon_mountpoints[1], -1);
    for (const auto& [launcher, indices] : magazines) {
        std::vector<int> expected;
        // The removed index itself drops out, higher ones fall by one and lower ones stay. With 25
        // removed, magazines 24 and 27 become 24 and 26.
        for (const int magazine : indices) {
            if (magazine != static_cast<int>(removed)) {
                expected.push_back(magazine > static_cast<int>(removed) ? magazine - 1 : magazine);
            }
        }
        std::vector<int> shifted;
        for (const int magazine : loadout.m_launcher_magazines[launcher]) {
            shifted.push_back(magazine);
        }
        EXPECT_EQ(shifted, expected) << launcher;
    }
    EXPECT_EQ(Held(removed_system.c_str()), held + 1) << "the pylon's cannon goes back";

    // A launcher takes its magazines with it; they were never the
    // inventory's.
    unsigned launcher = 0;
    while (launcher < loadout.m_launcher_magazines.Count() && loadout.m_launcher_magazines[launcher].Count() == 0) {
        ++launcher;
    }
    ASSERT_LT(launcher, loadout.m_launcher_magazines.Count());
    const std::vector<int> stock = Stock();
    const std::string launcher_system = Fitted(launcher);
    const unsigned with_magazines = loadout.m_fitted_subsims.Count();
    const unsigned carried = loadout.m_launcher_magazines[launcher].Count();
    // What must return to the stock is the launcher and its upgrades. The magazines are left out,
    // so the exact comparison of stocks below would show it if any were credited.
    std::vector<std::string> returned = UpgradesAt(launcher);
    returned.push_back(launcher_system);
    m_screen->RemoveSubsim(launcher);
    // The launcher's own slot remains and gets its mount point back, so the number of fitted
    // subsims falls by the magazines alone.
    EXPECT_EQ(loadout.m_fitted_subsims.Count(), with_magazines - carried);
    EXPECT_EQ(loadout.m_launcher_magazines[launcher].Count(), 0u);
    EXPECT_EQ(Fitted(launcher), loadout.m_template_subsims[loadout.Ship()][launcher]->TemplateName().CString());
    std::vector<int> expected = stock;
    for (const std::string& item : returned) {
        ++expected[static_cast<unsigned>(qcInventory::Instance()->CargoTypeFromShipSystemTemplate(item.c_str()))];
    }
    EXPECT_EQ(Stock(), expected);
    // Several slots have gone at once, so the remaining records are followed to their targets: an
    // index shifted wrongly would lie out of range or point at something that is not a magazine.
    for (const KcList<int>& list : loadout.m_launcher_magazines) {
        for (const int magazine : list) {
            ASSERT_LT(static_cast<unsigned>(magazine), loadout.m_fitted_subsims.Count());
            EXPECT_NE(KObjectCast<qcMagazine>(loadout.m_fitted_subsims[static_cast<unsigned>(magazine)]), nullptr);
        }
    }
}

// What a loadout's fitted subsims hold in line with its template and records.
void ExpectConsistent(const LoadoutProbe& loadout)
{
    // The assertions here are fatal, but they leave only this function. A caller that wants to
    // stop has to ask HasFatalFailure afterwards, as the soak does.
    const unsigned count = loadout.m_fitted_subsims.Count();
    ASSERT_EQ(loadout.m_loadout_template.CountNumber("Subsims", "template"), count);
    ASSERT_GE(loadout.m_unused_internal_cargo_slots, 0);
    // Compared as signed numbers, so that the -1 of a pylon without a cannon passes.
    for (const int pylon_cannon : loadout.m_pylon_mountpoints) {
        ASSERT_LT(pylon_cannon, static_cast<int>(count));
    }
    for (const KcList<int>& magazines : loadout.m_launcher_magazines) {
        for (const int magazine : magazines) {
            ASSERT_TRUE(magazine >= 0 && static_cast<unsigned>(magazine) < count);
            ASSERT_NE(KObjectCast<qcMagazine>(loadout.m_fitted_subsims[static_cast<unsigned>(magazine)]), nullptr);
        }
    }
}

TEST_F(LoadoutCustomiseSystemsTest, ASeededSoakOfRandomMovesGivesEverythingBackWhenTheShipIsEmptied)
{
    qcInventory::Instance()->Add(qcLoadout::weapon_link_cargo, 1, false);
    // The link was added after the stock was recorded, so the record is raised by the same unit to
    // keep the final comparison exact.
    ++m_before[qcLoadout::weapon_link_cargo];
    Start();
    // A fixed seed with plain remainders gives the same moves on every run and platform. The
    // standard distributions may differ between libraries.
    std::mt19937 random(65);
    unsigned changes = 0;
    std::set<int> modes;
    for (int move = 0; move < 10000; ++move) {
        const unsigned entries = List()->NumEntries();
        // Going back less often than choosing takes the walk down to the
        // deepest modes.
        switch (random() % 5) {
        case 0:
        // Gives -1 up to the last position; with four entries the remainder runs from 0 to 4 and
        // the focus from -1 to 3. The moves thus include a selection made after a focus of -1.
        case 1: Focus(static_cast<int>(random() % (entries + 1)) - 1); break;
        case 2:
        case 3: {
            // Held by value, because the selection may rewrite the template's keys and the old
            // list must outlive that.
            const KcINIFile::Values fitted = m_loadout->m_loadout_template.StringKeys("Subsims", "template");
            m_screen->OnCustomiseScreenSelect();
            const KcINIFile::Values& now = m_loadout->m_loadout_template.StringKeys("Subsims", "template");
            // The counts are compared first, so that equal is reached only for lists of the same
            // length and cannot read past the end of the old one. The truth value adds one for
            // each move that altered the fit.
            changes += now.Count() != fitted.Count() || !std::equal(now.begin(), now.end(), fitted.begin());
            break;
        }
        default: m_screen->OnCustomiseScreenBack(); break;
        }
        ASSERT_GE(m_screen->m_customise_levels.Count(), 1u);
        modes.insert(m_screen->CustomisedLoadoutMode());
        // Checked on moves 0, 50, 100 and so on, 200 times in all, so a broken record is reported
        // within 50 moves of its cause.
        if (move % 50 == 0) {
            ExpectConsistent(*m_loadout);
            ASSERT_FALSE(HasFatalFailure()) << "move " << move;
        }
    }
    EXPECT_GT(changes, 20u) << "the moves refit the ship";
    // Guards the walk itself: if a mode was never reached, the soak would pass without having
    // tried it.
    for (int mode = 0; mode < qcLoadoutCustomiseScreen::customisation_mode_count; ++mode) {
        EXPECT_TRUE(modes.count(mode)) << "mode " << mode << " never shown";
    }
    // Going back returns false once the root is reached, which ends the loop. Only then is the
    // ship emptied, and every unit taken by the preset or the moves must be in the stock again.
    while (m_screen->OnCustomiseScreenBack()) {
    }
    EXPECT_EQ(m_screen->CustomisedLoadoutMode(), qcLoadoutCustomiseScreen::CM_ShipOverview);
    m_loadout->EmptyShip();
    EXPECT_EQ(Stock(), m_before);
}

// The ship's systems of the kinds the manifest lists by their own anchors.
std::vector<std::string> ListedSystems(qcShip& ship)
{
    std::vector<std::string> systems;
    for (const KcSubsim* subsim : ship.SubsimArray()) {
        // Magazines, dock ports, crew and weapon links are ship systems too, but they have no
        // numbered anchor in the manifest, so they are left out to make the two lists comparable.
        if (KObjectCast<qiShipSystem>(subsim) && !KObjectCast<qcMagazine>(subsim) && !KObjectCast<qcDockPort>(subsim) &&
            !KObjectCast<qcCrew>(subsim) && !KObjectCast<qcWeaponLink>(subsim)) {
            systems.push_back(subsim->TemplateName().CString());
        }
    }
    // Sorted because ship and manifest may list in different orders. Duplicates are kept, so two
    // systems of one kind must also appear twice on the other side.
    std::sort(systems.begin(), systems.end());
    return systems;
}

TEST_F(LoadoutCustomiseSystemsTest, AfterASessionOfChangesTheBuiltShipsSystemsAreTheManifestsLines)
{
    // A heavier heat sink, no active sensors, a slug thrower for the
    // second pylon's cannon.
    OpenMount(qcLoadoutCustomiseScreen::CC_Propulsion, heat_sink_mount);
    Choose(OptionId("heatsink", heavy_heat_sink));
    OpenMount(qcLoadoutCustomiseScreen::CC_General, active_sensors_mount);
    Choose(qcLoadoutCustomiseScreen::none_entry);
    // The index is read after the earlier changes and not kept from before them, since removing a
    // subsim can move the ones behind it.
    const unsigned cannon = static_cast<unsigned>(m_loadout->m_pylon_mountpoints[1]);
    OpenMount(qcLoadoutCustomiseScreen::CC_Offensive, cannon);
    Choose(OptionId("pylon_cannon_mount", "ini:/subsims/systems/player/slug_thrower"));
    m_screen->EndCustomisedLoadout();
    ASSERT_EQ(Fitted(active_sensors_mount), "ini:/subsims/mountpoints/active_sensors");
    ASSERT_NE(m_loadout->m_pylon_mountpoints[1], -1);
    ASSERT_EQ(Fitted(static_cast<unsigned>(m_loadout->m_pylon_mountpoints[1])),
              "ini:/subsims/systems/player/slug_thrower");

    std::vector<std::string> lines;
    const std::string page = m_loadout->LoadoutDescription().CString();
    // Only anchors made of digits match, as in tarn_key=123>, so named ones such as the turret
    // fighter's are passed over. The captured number is then looked up among the fitted subsims by
    // id.
    for (const std::vector<std::string>& anchor : PatternMatches(page, "tarn_key=([0-9]+)>")) {
        const unsigned id = static_cast<unsigned>(std::stoul(anchor[1]));
        for (const KcSubsim* subsim : m_loadout->m_fitted_subsims) {
            if (subsim && subsim->ID() == id) {
                lines.push_back(subsim->TemplateName().CString());
            }
        }
    }
    std::sort(lines.begin(), lines.end());
    // The caller owns the ship that is built, so the pointer deletes it at the end of the test.
    const std::unique_ptr<qcShip> ship(m_loadout->CreatePlayerShip());
    ASSERT_NE(ship, nullptr);
    EXPECT_EQ(ListedSystems(*ship), lines);
    // Two empty lists would also be equal, so this makes sure that the comparison had something to
    // compare.
    EXPECT_FALSE(lines.empty());
}
}  // namespace
