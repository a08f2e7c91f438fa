/*
 * Checks the loadout natives against a loadout and an inventory that the tests install as the
 * global instances. Most tests share a fixture that installs both and takes them away again; the
 * later ones run with no loadout at all, or build their own set-up from the sample universe's
 * content. The natives work on whatever instance is current, so it has to be set before a call and
 * cleared before the object behind it goes. The last test compares two ways of filling an
 * inventory by turning each result into lines of text.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/gui/ListBox.h"
#include "engine/gui/SplitterWindow.h"
#include "engine/gui/TextWindow.h"
#include "engine/gui/WindowManager.h"
#include "engine/resources/ResourceManager.h"
#include "engine/script/Args.h"
#include "engine/script/ScriptEngine.h"
#include "engine/world/Sim.h"
#include "game/core/Cargo.h"
#include "game/core/CoreTesting.h"
#include "game/player/Inventory.h"
#include "game/player/Loadout.h"
#include "game/universe/Factions.h"
#include "support/ArchiveTesting.h"
#include "support/CargoTable.h"
#include "support/GraphicsTesting.h"
#include "support/PackageTesting.h"
#include "support/SimTesting.h"

namespace
{
using C = cNativeCaller;

// The loadout's record, open to the tests.
class LoadoutRecord : public qcLoadout
{
public:
    using qcLoadout::m_launcher_magazines;
    using qcLoadout::m_loadout_active;
    using qcLoadout::m_turret_fighter_present;

    // Adds up the lists of all launchers, so 0 means that no launcher holds a magazine.
    unsigned MagazineCount() const
    {
        unsigned count = 0;
        for (const KcList<int>& magazines : m_launcher_magazines) {
            count += magazines.Count();
        }
        return count;
    }
};

class LoadoutPackageTest : public ::testing::Test
{
protected:
    LoadoutPackageTest()
    {
        // The loadout is a member and so is already constructed here, before there is an
        // inventory. Natives that ask what the player owns need both in place.
        qcInventory::Create();
        qcLoadout::SetInstance(&m_loadout);
    }
    // The screen's fonts stay cached until purged.
    ~LoadoutPackageTest() override
    {
        // The global pointer is cleared while m_loadout still exists, since members are destroyed
        // only after this body has run.
        qcLoadout::SetInstance(nullptr);
        qcInventory::Destroy();
        KPurgeTestResources();
    }

    LoadoutRecord m_loadout;
    cNativeCaller m_natives{"qLoadout"};
};

TEST_F(LoadoutPackageTest, PresetNumbersAndNamesOutsideTheirRangeGiveNone)
{
    ASSERT_NE(m_natives.Package(), nullptr);
    EXPECT_EQ(m_natives.Package()->NativeCount(), 30u);
    // Presets run from 1 to 5. The numbers just outside, 0 and 6, and the negative one all give
    // preset 0 and an empty name.
    const struct
    {
        int m_n;
        int m_loadout;
        const char* m_name;
    } cases[] = {{-1, 0, ""},
                 {0, 0, ""},
                 {1, 1, "loadoutmenu_standard"},
                 {4, 4, "loadoutmenu_ecm"},
                 {5, 5, "loadoutmenu_custom"},
                 {6, 0, ""}};
    for (const auto& c : cases) {
        EXPECT_EQ(m_natives.Call("LoadoutFromInt", {C::Int(c.m_n)}).m_int, c.m_loadout) << c.m_n;
        const KcScriptString* name = m_natives.CallForString("LoadoutName", {C::Int(c.m_n)});
        // A number out of range still gives a string, an empty one, and not a null.
        ASSERT_NE(name, nullptr) << c.m_n;
        EXPECT_EQ(name->String(), c.m_name) << c.m_n;
    }
}

TEST_F(LoadoutPackageTest, TheRecordsMembersReadAndChangeThroughTheNatives)
{
    m_natives.Call("SetCargo", {C::Int(42)});
    EXPECT_EQ(m_natives.Call("Cargo").m_int, 42);
    EXPECT_EQ(m_loadout.Cargo(), 42);
    m_natives.Call("CalculateLoadout", {C::Int(qcLoadout::L_Custom)});
    EXPECT_EQ(m_natives.Call("CurrentLoadout").m_int, qcLoadout::L_Custom);
    // The tug is not owned: the ship stays, and nothing is returned.
    EXPECT_EQ(m_natives.Call("SetShip", {C::Int(qcLoadout::S_Tug)}).m_unsigned, 0u);
    EXPECT_EQ(m_natives.Call("Ship").m_int, qcLoadout::S_CommandSection);
    // Owning the tug is the only thing that changes between the two SetShip calls, so it is what
    // lets the second one succeed.
    qcInventory::Instance()->AddTug();
    m_natives.Call("SetShip", {C::Int(qcLoadout::S_Tug)});
    EXPECT_EQ(m_natives.Call("Ship").m_int, qcLoadout::S_Tug);
    EXPECT_EQ(m_natives.CallForString("ShipTypeName", {C::Int(qcLoadout::S_Tug)})->String(), "ship_type_tug");
    // No ship type has the number 9, and its name comes back empty.
    EXPECT_EQ(m_natives.CallForString("ShipTypeName", {C::Int(9)})->String(), "");
    EXPECT_EQ(m_natives.Call("CustomisedLoadoutMode").m_int, 0);
    EXPECT_EQ(m_natives.Call("OnCustomiseScreenBack").m_unsigned, 0u) << "already at the top mode";
}

TEST_F(LoadoutPackageTest, AHandleOfNoShipReachesTheLoadoutAsANull)
{
    GameWorld world;
    qcShip* ysolde = world.Add(new qcShip());
    // The loadout tells its turret fighters apart by these names. The third ship gets neither name
    // and so counts as a stranger.
    ysolde->SetName("name_ysolde");
    qcShip* odrik = world.Add(new qcShip());
    odrik->SetName("name_odrik");
    qcShip* other = world.Add(new qcShip());
    qiSim* rock = world.Add(MakeTarget());
    KcRegistry::Instance().FinishInstanceRegistration();
    // The list names the fighters that are still there, and those missing from it lose their flag.
    // Slot 0 belongs to ysolde and slot 1 to odrik. In the first case the rock arrives as a null
    // and ysolde is listed, so slot 0 is kept and slot 1 is cleared. In the third both are listed
    // and both stay.
    const struct
    {
        unsigned m_ships[2];
        bool m_kept[2];
    } cases[] = {
        {{rock->ID(), ysolde->ID()}, {true, false}},
        {{0, odrik->ID()}, {false, true}},
        {{ysolde->ID(), odrik->ID()}, {true, true}},
        // A ship that is no fighter of the loadout ends the strip at once.
        {{other->ID(), ysolde->ID()}, {true, true}},
    };
    for (const auto& c : cases) {
        // A call may clear either flag, so both are set again before each case.
        m_loadout.m_turret_fighter_present[0] = m_loadout.m_turret_fighter_present[1] = true;
        m_natives.Call("StripTurretFighters", {m_natives.List({c.m_ships[0], c.m_ships[1]})});
        EXPECT_EQ(m_loadout.m_turret_fighter_present[0], c.m_kept[0]);
        EXPECT_EQ(m_loadout.m_turret_fighter_present[1], c.m_kept[1]);
    }
    m_loadout.m_turret_fighter_present[0] = m_loadout.m_turret_fighter_present[1] = false;
    // Id 0 names nothing and the rock is a sim but no ship. Both reach the loadout as a null, and
    // rearming from either gives 0.
    for (const unsigned ship : {0u, rock->ID()}) {
        EXPECT_EQ(m_natives.Call("RearmFromRusk", {C::Id(ship)}).m_unsigned, 0u);
        EXPECT_EQ(m_natives.Call("RearmFromThirdParty", {C::Id(ship), C::Float(1)}).m_unsigned, 0u);
    }
    EXPECT_EQ(m_natives.Call("RearmFromRusk", {C::Id(ysolde->ID())}).m_int, qcLoadout::RS_NoneLacking);
    // The flag is set by hand so that the test can see whether a strip took place: it stays for
    // the rock and is cleared for a real ship.
    m_loadout.m_loadout_active = true;
    m_natives.Call("StripShip", {C::Id(rock->ID())});
    EXPECT_EQ(m_natives.Call("LoadoutActive").m_unsigned, 1u) << "no ship was stripped";
    m_natives.Call("StripShip", {C::Id(other->ID())});
    EXPECT_EQ(m_natives.Call("LoadoutActive").m_unsigned, 0u);
}

// The screen lays out its levels in the splitter the first handle names.
TEST_F(LoadoutPackageTest, OnlyASplitterAsTheFirstWindowTakesTheCustomisationScreen)
{
    KcWindowManager manager(nullptr, "", KcColour(1.0f, 1.0f, 1.0f));
    auto* box = new KcListBox(&manager);
    box->Set(nullptr, {0, 0, 220, 200}, KcListBox::SELECT_SINGLE, {});
    auto* splitter = new KcSplitterWindow(&manager, 2, KcSplitterWindow::SS_Horizontal);
    splitter->Set(nullptr, {0, 0, 220, 200}, 20);
    auto* text = new KcTextWindow(&manager);
    text->Set(nullptr, {240, 0, 400, 200}, "");
    // The natives find the windows by id, so all three must be registered before the first call.
    KcRegistry::Instance().FinishInstanceRegistration();

    // A list box is a window but not a splitter, so the screen does not start. The select that
    // follows must then do nothing, and both the box and the unused splitter stay empty.
    m_natives.Call("StartCustomisedLoadout", {C::Id(box->ID()), C::Id(text->ID())});
    m_natives.Call("OnCustomiseScreenSelect");
    EXPECT_EQ(box->FirstChild(), nullptr);
    EXPECT_EQ(box->NumEntries(), 0u);
    EXPECT_EQ(splitter->TopWindow()->FirstChild(), nullptr);

    m_natives.Call("StartCustomisedLoadout", {C::Id(splitter->ID()), C::Id(text->ID())});
    ASSERT_NE(splitter->TopWindow(), nullptr);
    // A child in the top pane shows that the screen was built this time, since the same pane was
    // empty after the first attempt.
    EXPECT_NE(splitter->TopWindow()->FirstChild(), nullptr) << "the breadcrumb";
    m_natives.Call("EndCustomisedLoadout");
    // Leaving the screen makes the custom preset the current one.
    EXPECT_EQ(m_natives.Call("CurrentLoadout").m_int, qcLoadout::L_Custom);
    // The windows are deleted here, while the manager they were made with still exists; as a local
    // declared first, it is destroyed after this.
    delete text;
    delete splitter;
    delete box;
}

// This test stays outside the fixture because the fixture would install a loadout.
TEST(LoadoutPackageWithoutLoadoutTest, NativesGiveNothing)
{
    cNativeCaller natives("qLoadout");
    // The checks below mean nothing if an earlier test left its loadout installed, so this is
    // asserted first.
    ASSERT_EQ(qcLoadout::Instance(), nullptr);
    EXPECT_EQ(natives.Call("LoadoutFromInt", {C::Int(3)}).m_unsigned, 0u);
    EXPECT_EQ(natives.Call("LoadoutName", {C::Int(1)}).m_unsigned, 0u);
    // The call passes no windows either, and it must not create a loadout as a side effect.
    natives.Call("StartCustomisedLoadout");
    EXPECT_EQ(qcLoadout::Instance(), nullptr);
}

// The sample universe's standard preset over the sample act's cargo fits
// magazines only for the round types the base scripts registered.
TEST(LoadoutPackageContentTest, RegisteredRoundsFillTheStandardPresetsMagazines)
{
    // The cache is dropped and made afresh, so that nothing kept from earlier tests stands in for
    // the content copied below.
    KiSim::DestroyCache();
    KiSim::CreateCache();
    KcTemplateFolder templates;
    std::filesystem::copy(std::filesystem::path(TARN_UNIVERSE_CONTENT) / "resource", templates.Folder().Path(),
                          std::filesystem::copy_options::recursive);
    qcFactions::Create();
    qcFactions::Instance()->CreateFaction("navy", 1);
    qcFactions::Instance()->CreateFaction("raiders", 2);
    qcInventory::Create();
    cNativeCaller natives("qLoadout");
    {
        // The inner scope ends the loadout's life before the inventory and the factions are
        // destroyed. The instance is cleared as the scope's last step, so the global pointer never
        // outlives the object.
        LoadoutRecord loadout;
        qcLoadout::SetInstance(&loadout);
        ASSERT_TRUE(MakeTableCargo());
        // A ship has to be owned before SetShip accepts it, as the tug shows in the test above.
        qcInventory::Instance()->AddHeavyCorvette();
        natives.Call("SetShip", {C::Int(qcLoadout::S_HeavyCorvette)});
        natives.Call("CalculateLoadout", {C::Int(qcLoadout::L_Standard)});
        EXPECT_EQ(loadout.MagazineCount(), 0u) << "no round type is registered";
        // Every magazine named in the priority list of each missile category is registered, so
        // whichever round the preset prefers is then allowed.
        for (const KcString& category : qcLoadout::m_missile_categories) {
            for (const KcString& magazine : loadout.Priorities("Priority", category)) {
                natives.Call("RegisterAmmoType", {natives.Text(magazine.CString())});
            }
        }
        // Registering types does not fill the launchers by itself; the preset is worked out again
        // to use them.
        natives.Call("CalculateLoadout", {C::Int(qcLoadout::L_Standard)});
        EXPECT_GT(loadout.MagazineCount(), 0u);
        EXPECT_EQ(natives.Call("GoodToGo").m_unsigned, 1u);
        // The loadout goes back to no preset while it is still installed and the inventory still
        // exists.
        natives.Call("CalculateLoadout", {C::Int(qcLoadout::L_None)});
        qcLoadout::SetInstance(nullptr);
    }
    qcInventory::Destroy();
    qcFactions::Destroy();
    KcResourceManager::Instance().PurgeUnreferencedResources();
    KiSim::DestroyCache();
}
// What a session's cargo set-up gave the inventory: each cargo type with
// its values, template, kind and the units held, then the inventory's saved
// form (holdings, categories, supersets and trades).
std::vector<std::string> CargoOf(qcInventory& inventory)
{
    std::vector<std::string> lines;
    for (int type = 0; type < inventory.NumberOfCargoTypes(); ++type) {
        // Numbers without a cargo type are skipped. Each line starts with its type number, so a
        // gap in one inventory still shows up as a difference.
        if (const qcCargo* cargo = inventory.FindCargoType(type)) {
            // A flag and its value are written without a space between them. A cargo of type 3 and
            // value 50 that can be recycled for 5 and cannot be manufactured, with value 0, starts
            // "3 50 15 00". The flag is a single digit, so the text stays unambiguous.
            lines.push_back(std::to_string(type) + " " + std::to_string(cargo->Value()) + " " +
                            std::to_string(cargo->CanRecycle()) + std::to_string(cargo->RecycleValue()) + " " +
                            std::to_string(cargo->CanManufacture()) + std::to_string(cargo->ManufactureValue()) + " " +
                            cargo->ShipSystemTemplate().CString() + " " + std::to_string(cargo->PlayerSystem()) + " " +
                            std::to_string(inventory.NumberOfCargoType(type)) + " in " +
                            std::to_string(inventory.CategoryContaining(type)));
        }
    }
    lines.push_back(archive_testing::Serialised(inventory));
    return lines;
}

// The tests' cargo table is the sample act's cargo: what the act's
// "MakeCargo" makes through the natives, the table makes alike.
TEST(CargoTableContentTest, TheTableMakesWhatTheSampleActMakes)
{
    // The search path must be in place before the call, because the sample act's script is found
    // through it.
    KcResourceManager::Instance().AddSearchPath(TARN_UNIVERSE_CONTENT "/resource");
    qcFactions::Create();
    qcFactions::Instance()->CreateFaction("navy", 1);
    qcFactions::Instance()->CreateFaction("raiders", 2);
    KcArgs none;
    ASSERT_TRUE(KcScriptEngine::Instance().CallFunction("qsampleact.MakeCargo", none));
    // No inventory is created here beforehand, so this relies on one existing once MakeCargo has
    // run.
    const std::vector<std::string> act = CargoOf(*qcInventory::Instance());
    // A new inventory is used for the table, so that nothing the act made can help the second
    // result to match.
    qcInventory::Destroy();
    qcInventory::Create();
    ASSERT_TRUE(MakeTableCargo());
    // Two empty inventories would compare equal. One line is the saved form, so more than 50 lines
    // means at least 50 cargo types.
    EXPECT_GT(act.size(), 50u);
    EXPECT_EQ(CargoOf(*qcInventory::Instance()), act);
    qcInventory::Destroy();
    qcFactions::Destroy();
    // The act's script states are dropped before the purge, which only removes resources that
    // nothing refers to any more.
    KcScriptEngine::Instance().DestroyAllStates();
    KcResourceManager::Instance().PurgeUnreferencedResources();
    KcResourceManager::Instance().OnPropertiesChanged();
}
}  // namespace
