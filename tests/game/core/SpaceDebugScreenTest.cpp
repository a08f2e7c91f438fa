// The developer's flight overlays on the recording device. (Named to run
// after the game's start-up tests: the input mapper, made on first use,
// reads the schemes of the folder it is made in.)
#include "game/core/DebugScreen.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/app/InputMessages.h"
#include "engine/gui/Font.h"
#include "engine/render/GraphicsEngine.h"
#include "engine/render/SceneNode.h"
#include "engine/resources/ResourceManager.h"
#include "engine/utils/DeveloperMode.h"
#include "engine/world/Subsim.h"
#include "engine/world/World.h"
#include "game/DirectorTesting.h"
#include "game/ai/AIPilot.h"
#include "game/core/Game.h"
#include "game/core/Ship.h"
#include "game/hud/Director.h"
#include "game/player/PlayerContactList.h"
#include "game/universe/Station.h"
#include "support/ColliderTesting.h"
#include "support/GraphicsTesting.h"
#include "support/TempFolder.h"

namespace
{
using namespace KnColliderTesting;
typedef KcGraphicsEngine E;
typedef KcRecordingGraphicsDevice::sPrimitive tPrimitive;

// Shared by the constructor, which writes both files, and by MissingFontsDrawNothing, which
// deletes them.
const char* const font_files[] = {"fonts/ocrb_8pt.frf", "fonts/ocrb_18pt.frf"};

// The screens find the test font under both debug fonts' names. The
// director's camera looks along +z from 10 in front of the active world's
// focus into a 640 x 480 viewport; the application is the game.
class qcDebugScreenTest : public ::testing::Test
{
protected:
    // The developer mode is saved before the body switches it on, so that the destructor can put
    // back what it found.
    qcDebugScreenTest() : m_developer_mode(KcDeveloperMode::IsEnabled())
    {
        std::filesystem::create_directories(Folder().Path("fonts"));
        for (const char* file : font_files)
            EXPECT_TRUE(KMakeTestFont()->WriteToFile(Folder().Path(file).c_str()));
        // The class name has to be set before Create, which makes the application from it. Game()
        // casts to qcGame without a check and depends on this.
        KcApp::m_class_name = "qcGame";
        KcApp::Create();
        // Remembers whether this call started the resource manager, so that the destructor shuts
        // it down in that case alone.
        m_resources_started = KcResourceManager::Instance().Initialise();
        KcResourceManager::Instance().AddSearchPath(Folder().Path("").c_str());
        Reload();
        qcPlayerContactList::Create();
        E::sCamera view;
        view.m_eye = tVector(0, 0, -10);
        qcDirector* director = qcDirector::Create();
        qcDirectorTestAccess::SetCamera(*director, director->Camera(), new FixedCamera(view));
        m_world.SetAsActiveWorld();
        // Matched by the Pop in the destructor; the viewport is set after the push.
        m_engine.Push(E::D_TransformGroup);
        m_engine.SetViewport(E::sViewport{0, 0, 640, 480}, false);
        KcDeveloperMode::Enable(true);
    }
    ~qcDebugScreenTest() override
    {
        // m_sims is declared after m_world and is therefore freed first. Without this loop the
        // world would be left with pointers to sims that no longer exist.
        for (tSim& sim : m_sims)
            m_world.RemoveSim(sim.get());
        m_engine.Pop();
        KcDeveloperMode::Enable(m_developer_mode);
        qcDirector::Destroy();
        qcPlayerContactList::Destroy();
        KcApp::Destroy();
        KcApp::m_class_name = "";
        // The test resources are purged while the resource manager is still running, ahead of
        // Terminate.
        KPurgeTestResources();
        if (m_resources_started)
            KcResourceManager::Instance().Terminate();
    }

    // One folder for the suite: the resource manager keeps what it learnt of
    // a folder by its name.
    static KcTempFolder& Folder()
    {
        // The folder outlives the single test, so the constructor writes the font files anew and
        // undoes what a test removed or overwrote.
        static KcTempFolder folder;
        return folder;
    }
    // The application's console may hold a font of the same name.
    static void Reload()
    {
        KPurgeTestResources();
        KcResourceManager::Instance().ReloadModifiedResources();
    }
    static qcGame& Game() { return *static_cast<qcGame*>(KcApp::Instance()); }
    // Command 0, the default, is the one that moves the bounds page on to its next mode; the page
    // ignores command 1.
    static void Press(KiScreen& screen, unsigned command = 0) { screen.SendMessage(new KmInputButton(command, 0x1)); }

    std::vector<tPrimitive> Rendered(KiScreen& screen)
    {
        // Forgetting first limits the result to what this one render draws. The primitives are
        // returned by value, so a test can keep one drawing and compare it with a later one.
        m_device->Forget();
        screen.Render();
        return m_device->Primitives();
    }

    // The sim becomes the player's target.
    static void Target(const qiSim& sim)
    {
        qcContact contact;
        contact.m_id = sim.ID();
        // The contact list is filled in its normal order, before, during and after processing, and
        // then told to target the sim. Just the sim's ID is passed on, which lets a test delete
        // the sim afterwards and see the target go dead.
        qcPlayerContactList::Instance()->PreProcess();
        qcPlayerContactList::Instance()->Process(contact);
        qcPlayerContactList::Instance()->PostProcess();
        qcPlayerContactList::Instance()->TargetSim(sim.ID());
    }

    // A sim of the active world, drawn by the world's sim list.
    KcPlacedSim& AddSim(KiCollider* collider, const tPosition& position)
    {
        m_sims.push_back(Sim(1));
        // The reference is to the sim itself and not to the vector's element, so it stays good
        // when later calls make the vector grow. The fixture owns the sim and takes it out of the
        // world at the end.
        KcPlacedSim& sim = *m_sims.back();
        sim.AttachCollider(collider);
        sim.AttachAvatar(new KcSceneNode());
        m_world.AddSim(&sim);
        sim.Place(position);
        return sim;
    }

    static std::vector<const tPrimitive*> OfType(const std::vector<tPrimitive>& drawn, E::ePrimitiveType type,
                                                 bool wanted = true)
    {
        // The pointers lead into the caller's vector, which has to outlive the result; a temporary
        // must not be passed. With wanted false the filter is reversed and keeps everything except
        // the given type.
        std::vector<const tPrimitive*> found;
        for (const tPrimitive& primitive : drawn)
            if ((primitive.m_type == type) == wanted)
                found.push_back(&primitive);
        return found;
    }

    // Declared first, so the recording device is in place before the engine is fetched and goes
    // away after the other members.
    KcRecordingDeviceScope m_device;
    E& m_engine = E::Instance();
    KcWorld m_world;
    std::vector<tSim> m_sims;
    bool m_developer_mode;
    // Stays false when the resource manager was already running, and the destructor then leaves it
    // running.
    bool m_resources_started = false;
};

TEST_F(qcDebugScreenTest, HoldsTheShipPageUnderTheBoundsPage)
{
    qcDebugScreen screen;
    std::vector<std::string> names;
    for (const KiScreen* overlay : screen.Overlays())
        names.push_back(overlay->ClassName());
    // Comparing the vectors checks the order too: the ship page comes before the bounds page.
    EXPECT_EQ(names, (std::vector<std::string>{"qcDebugScreenShip", "qcDebugScreenBounds"}));
}

TEST_F(qcDebugScreenTest, TheBoundsCommandCyclesItsModes)
{
    qcDebugScreenBounds bounds;
    Press(bounds, 1);
    EXPECT_EQ(bounds.Mode(), 0u) << "another command number";
    std::vector<unsigned> modes;
    for (int press = 0; press < 6; ++press) {
        Press(bounds);
        modes.push_back(bounds.Mode());
    }
    // The mode is a set of bits. The cycle goes through bit 0, bit 1, both together, bit 2 and bit
    // 3, and the sixth press returns to 0; 5, 6 and 7 do not occur. Other tests count their
    // presses by this list: three for mode 3, four for mode 4 and five for mode 8.
    EXPECT_EQ(modes, (std::vector<unsigned>{1, 2, 3, 4, 8, 0}));
}

TEST_F(qcDebugScreenTest, TheShipPageDrawsNothingOutsideDeveloperMode)
{
    qcShip ship;
    ship.SetName("Heron");
    Target(ship);
    // Target and debug mode are set before both renders, so the developer mode is the one thing
    // that differs between the empty drawing and the full one.
    Game().SetDebugMode(qcGame::DM_Systems);
    qcDebugScreenShip page;
    KcDeveloperMode::Enable(false);
    EXPECT_TRUE(Rendered(page).empty());
    KcDeveloperMode::Enable(true);
    const std::vector<tPrimitive> drawn = Rendered(page);
    ASSERT_FALSE(drawn.empty());
    EXPECT_EQ(KDecodeText(drawn.front()), "Heron");
    EXPECT_EQ(KTextOrigin(drawn.front()).x, 350);
}

TEST_F(qcDebugScreenTest, TheShipPageNeedsALiveTargetAndAMode)
{
    qcDebugScreenShip page;
    EXPECT_TRUE(Rendered(page).empty()) << "no target";
    // Held by pointer so that the ship can be deleted in the middle of the test while the page
    // still has it as target.
    auto ship = std::make_unique<qcShip>();
    ship->SetName("Heron");
    Target(*ship);
    Game().SetDebugMode(qcGame::DM_NameOnly);
    // A line of text is a single primitive, so the name alone gives exactly one.
    EXPECT_EQ(Rendered(page).size(), 1u);
    Game().SetDebugMode(qcGame::DM_None);
    EXPECT_TRUE(Rendered(page).empty());
    // A mode that draws is set again before the ship goes. Otherwise the last check would pass
    // because of DM_None and say nothing about the lost target.
    Game().SetDebugMode(qcGame::DM_NameOnly);
    ship.reset();
    EXPECT_TRUE(Rendered(page).empty()) << "the target is gone";
}

TEST_F(qcDebugScreenTest, TheFactionsModeShowsOnlyTheNameOfAStation)
{
    Game().SetDebugMode(qcGame::DM_Factions);
    qcDebugScreenShip page;
    qcStation station;
    station.SetName("Anchorage");
    Target(station);
    const std::vector<tPrimitive> drawn = Rendered(page);
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(KDecodeText(drawn[0]), "Anchorage");

    // The mode stays the same and the new target replaces the station, so the extra lines come
    // from the target being a ship.
    qcShip ship;
    Target(ship);
    EXPECT_GT(Rendered(page).size(), 1u) << "a ship's factions page";
}

// Bit 0 draws each collider, bit 1 each again and the segment and cross of a
// line collider in view.
TEST_F(qcDebugScreenTest, BoundsModeThreeDrawsCollidersTwiceAndLineCrossesInView)
{
    AddSim(new KcSphereCollider(1), tPosition(0, 0, 0));
    AddSim(new KcLineCollider(4), tPosition(2, 0, 0));
    // The camera stands at z = -10 and looks along +z, which puts this collider far behind it.
    AddSim(new KcLineCollider(4), tPosition(0, 0, -1000));
    qcDebugScreenBounds bounds;
    Press(bounds);
    // Mode 1 gives the measure: how many primitives one pass over the colliders takes. The counts
    // below are relative to it, so they do not depend on how a collider is drawn.
    const std::vector<tPrimitive> once = Rendered(bounds);
    ASSERT_FALSE(once.empty());
    EXPECT_TRUE(OfType(once, E::PT_LineList).empty());
    Press(bounds);
    Press(bounds);
    ASSERT_EQ(bounds.Mode(), 3u);
    const std::vector<tPrimitive> drawn = Rendered(bounds);

    // In mode 3 both bit 0 and bit 1 make a pass over the colliders, hence twice the count once
    // the line lists are set aside.
    EXPECT_EQ(OfType(drawn, E::PT_LineList, false).size(), 2 * once.size());
    const std::vector<const tPrimitive*> lines = OfType(drawn, E::PT_LineList);
    ASSERT_EQ(lines.size(), 1u) << "none for the line out of view";
    const tPrimitive& cross = *lines[0];
    ASSERT_EQ(cross.m_vertices.size(), 8u);
    EXPECT_EQ(cross.m_texture, "");
    // Four segments of two points: the collider's own line, 4 long along z, then a cross reaching
    // 1 each way on the three axes. The points are in the sim's own frame, so its place at x = 2
    // does not show in them.
    const float expected[][3] = {{0, 0, 0},  {0, 0, 4}, {-1, 0, 0}, {1, 0, 0},
                                 {0, -1, 0}, {0, 1, 0}, {0, 0, -1}, {0, 0, 1}};
    for (unsigned i = 0; i < 8; ++i) {
        const E::sVertex& vertex = cross.m_vertices[i];
        EXPECT_EQ(tVector(vertex.m_x, vertex.m_y, vertex.m_z), tVector(expected[i][0], expected[i][1], expected[i][2]))
            << i;
        EXPECT_EQ(vertex.m_state.m_r, 0);
        EXPECT_EQ(vertex.m_state.m_g, 0);
        EXPECT_EQ(vertex.m_state.m_b, 1);
    }
}

// Debug modes 1 to 3 show the target's pages, 4 its systems, below its name.
TEST_F(qcDebugScreenTest, TheDebugModesShowTheTargetsPages)
{
    qcShip ship;
    ship.SetName("Heron");
    Target(ship);
    qcDebugScreenShip page;
    // Each case pairs a text that must appear with one that must not, so a page that showed
    // everything would fail. The ship has no type set and still reports T_Waypoint.
    const struct
    {
        qcGame::eDebugMode mode;
        const char* first_line;
        const char* shown;
        const char* not_shown;
    } cases[] = {{qcGame::DM_DebugPage0, "[Page 1] (qcShip) T_Waypoint", "Health", "Hull Struct."},
                 {qcGame::DM_DebugPage1, "[Page 2] (qcShip) T_Waypoint", "Right", "Flags"},
                 {qcGame::DM_DebugPage2, "[Page 3] (qcShip) T_Waypoint", "World Velocity", "Attacker"},
                 {qcGame::DM_Systems, "Ship : ", "Hull Struct.", "World Position"}};
    for (const auto& c : cases) {
        Game().SetDebugMode(c.mode);
        std::vector<std::string> texts;
        for (const tPrimitive& primitive : Rendered(page))
            texts.push_back(KDecodeText(primitive));
        // Has to stop the test, since the second line is read by index just below.
        ASSERT_GE(texts.size(), 2u) << c.mode;
        EXPECT_EQ(texts[0], "Heron") << c.mode;
        // A reverse search limited to position 0 can match at the start alone, which makes this a
        // test for a prefix; the rest of the line is left open.
        EXPECT_EQ(texts[1].rfind(c.first_line, 0), 0u) << texts[1];
        EXPECT_NE(std::find(texts.begin(), texts.end(), c.shown), texts.end()) << c.mode;
        EXPECT_EQ(std::find(texts.begin(), texts.end(), c.not_shown), texts.end()) << c.mode;
    }
}

// Bit 3 draws the collider once and each subsim's axes; no line cross.
TEST_F(qcDebugScreenTest, BoundsModeEightDrawsCollidersAndSubsims)
{
    KcPlacedSim& sim = AddSim(new KcSphereCollider(1), tPosition(0, 0, 0));
    sim.AddSubsim(new KcSubsim());
    sim.AddSubsim(new KcSubsim());
    qcDebugScreenBounds bounds;
    Press(bounds);
    const std::vector<tPrimitive> once = Rendered(bounds);
    // Four more presses after the first go through 2, 3 and 4 to reach 8.
    for (int press = 0; press < 4; ++press)
        Press(bounds);
    ASSERT_EQ(bounds.Mode(), 8u);
    const std::vector<tPrimitive> drawn = Rendered(bounds);
    EXPECT_EQ(OfType(drawn, E::PT_LineList, false).size(), once.size());
    // Each axis is a line list of its own, so two subsims with three axes give six. In mode 3, by
    // contrast, a whole cross is one primitive.
    EXPECT_EQ(OfType(drawn, E::PT_LineList).size(), 6u) << "three axes a subsim";
}

// Bit 2 draws an AI pilot's line to its target in blue and its velocity in
// yellow, in the ship's frame.
TEST_F(qcDebugScreenTest, BoundsModeFourDrawsTheSteeringOfAIShips)
{
    qiSim target;
    // The ship stays at the origin without being turned, so the target has the same coordinates,
    // (0, 0, 100), in the ship's frame as in the world.
    target.SetPosition(tPosition(0, 0, 100));
    qcShip ship;
    ship.AttachAvatar(new KcSceneNode());
    m_world.AddSim(&ship);
    qcAIPilot* pilot = new qcAIPilot();
    ship.AttachPilot(pilot);
    pilot->Target().Data().SetTargetSim(target.ID());
    pilot->Target().Data().SetPositionTarget();
    // One round of thinking runs after the target has been set and before anything is rendered, so
    // the page draws from a pilot that has already worked on its target.
    pilot->Target().Think(0.1f);
    qcDebugScreenBounds bounds;
    for (int press = 0; press < 4; ++press)
        Press(bounds);
    ASSERT_EQ(bounds.Mode(), 4u);
    const std::vector<tPrimitive> drawn = Rendered(bounds);
    // The ship is a local and not in m_sims, so the destructor would not take it out. Removing it
    // ahead of the ASSERT lines covers a failing one as well, which leaves the test at once.
    m_world.RemoveSim(&ship);
    // The ship has no collider, and one line list holds both lines: points 0 and 1 run to the
    // target, points 2 and 3 show the velocity.
    ASSERT_EQ(drawn.size(), 1u);
    ASSERT_EQ(drawn[0].m_vertices.size(), 4u);
    const E::sVertex& tip = drawn[0].m_vertices[1];
    EXPECT_EQ(tVector(tip.m_x, tip.m_y, tip.m_z), tVector(0, 0, 100));
    EXPECT_EQ(tip.m_state.m_b, 1);
    // Green tells the two lines apart, as yellow contains it and pure blue does not.
    EXPECT_EQ(drawn[0].m_vertices[3].m_state.m_g, 1);
}

// Chosen: without its fonts a screen draws nothing at all.
TEST_F(qcDebugScreenTest, MissingFontsDrawNothing)
{
    for (const char* file : font_files)
        std::filesystem::remove(Folder().Path(file));
    // Deleting the files is not enough, because the fonts were already loaded by the constructor's
    // Reload or may be held elsewhere; the manager has to look at the folder again.
    Reload();
    // The collider, the target and the mode give both pages something to draw, so an empty result
    // can be put down to the fonts.
    AddSim(new KcSphereCollider(1), tPosition(0, 0, 0));
    qcShip ship;
    Target(ship);
    Game().SetDebugMode(qcGame::DM_NameOnly);
    qcDebugScreenShip page;
    qcDebugScreenBounds bounds;
    Press(bounds);
    EXPECT_TRUE(Rendered(page).empty());
    EXPECT_TRUE(Rendered(bounds).empty());
}

// The sample universe's fonts are the sizes they are named after.
TEST_F(qcDebugScreenTest, TheSampleUniverseHoldsBothFonts)
{
    // The macro gives the content folder as a path from the build, so the test reads the real font
    // files and not the made-up ones.
    const std::filesystem::path universe = std::filesystem::path(TARN_UNIVERSE_CONTENT) / "resource" / "fonts";
    for (const char* name : {"ocrb_8pt", "ocrb_18pt"})
        for (const char* extension : {".frf", ".lbm"})
            std::filesystem::copy_file(universe / (std::string(name) + extension),
                                       Folder().Path("fonts/" + std::string(name) + extension),
                                       std::filesystem::copy_options::overwrite_existing);
    Reload();
    const struct
    {
        const char* url;
        unsigned height;
    } fonts[] = {{"Font:/fonts/ocrb_8pt", 8}, {"font:/fonts/ocrb_18pt", 18}};
    // The two addresses spell the scheme with a capital and a small f, so the loop also shows that
    // its case does not matter.
    for (const auto& font : fonts) {
        KiResource* resource = KcResourceManager::Instance().Load(font.url);
        // Checks the class before the unchecked casts below, and stops the test when the font did
        // not load.
        ASSERT_TRUE(resource && resource->IsKindOf(KcFont::StaticClass())) << font.url;
        EXPECT_EQ(static_cast<KcFont*>(resource)->FontHeight(), font.height) << font.url;
        // 126 is the tilde, the last printable character of ASCII.
        EXPECT_EQ(static_cast<KcFont*>(resource)->LastChar(), 126u) << font.url;
    }
}
}  // namespace
