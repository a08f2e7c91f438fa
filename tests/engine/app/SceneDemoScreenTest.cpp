/*
 * Runs the scene demo screen inside a game that draws to a recording device, and checks it through
 * its accessors and the recorded calls. The suite writes a font, a mesh and a scene once into a
 * temporary folder on the resource search path. For each test the fixture then names a scene in
 * the configuration and starts a game. Tests push the screen, step a test clock one frame at a
 * time and hand button messages straight to the screen. Scene and logo settings are process-wide,
 * so they are set before the screen is pushed and cleared after the test.
 */
#include <gtest/gtest.h>

#include "engine/app/DemoApp.h"
#include "engine/app/Game.h"
#include "engine/app/InputMessages.h"
#include "engine/app/SceneDemoScreen.h"
#include "engine/render/GraphicsEngine.h"
#include "engine/render/SceneNode.h"
#include "engine/resources/Config.h"
#include "engine/resources/ResourceManager.h"
#include "support/GraphicsTesting.h"
#include "support/LWSWriter.h"
#include "support/RunningGame.h"
#include "support/SupportScript.h"
#include "support/TempFolder.h"
#include "support/TestClock.h"

#include <algorithm>
#include <filesystem>

namespace
{
typedef KcSceneDemoScreen::tVector tVector;

// A running game over the recording device, with a demo scene, its font and
// the demo section of the configuration.
class SceneDemoScreenTest : public ::testing::Test
{
protected:
    // The order matters: the folder joins the search path first, and an empty file is written into
    // each subfolder so that it exists before a script is given a path in it. An empty string from
    // a script counts as success.
    static void SetUpTestSuite()
    {
        m_p_folder = new KcTempFolder();
        KcResourceManager::Instance().AddSearchPath(m_p_folder->Path("").c_str());
        m_p_folder->Write("fonts/made", "");
        EXPECT_EQ(RunSupportScript("font_file.py", "write '" + m_p_folder->Path("fonts") + "'"), "");
        // The same font data is offered under a second name. copy_file throws if the source is
        // absent or the target is already there, so it has to follow the font script and relies on
        // a fresh folder.
        std::filesystem::copy_file(m_p_folder->Path("fonts/fixed.frf"), m_p_folder->Path("fonts/ocrb_10pt.frf"));
        m_p_folder->Write("demo/made", "");
        EXPECT_EQ(RunSupportScript("make_tmo.py", "bump '" + m_p_folder->Path("demo/hull.tmo") + "'"), "");
        KcLWSWriter scene;
        // The scene names the object as Objects\Hull.lwo while the mesh on disk is demo/hull.tmo,
        // so the tests that expect a prototype with a radius above zero also depend on the loader
        // getting from one name to the other.
        scene.AddObject("Objects\\Hull.lwo", 0, {sLWSKey::Pose(0, 0, 0, 0)});
        m_p_folder->Write("demo/ship.lws", scene.Text());
    }
    static void TearDownTestSuite()
    {
        delete m_p_folder;
        m_p_folder = nullptr;
    }
    SceneDemoScreenTest()
    {
        // The class name has to be set before Create, which makes the application from it, and
        // Game() is usable only after that. The scene set here is a default that a test may
        // replace before it pushes the screen.
        SetScene("demo/ship");
        KcApp::m_class_name = "KcRunningGame";
        KcApp::Create();
        Game().Run();
    }
    // Undoes the process-wide settings so that the next test starts from the same state. The game
    // is destroyed first, while the configuration and resources it was using are still in place.
    ~SceneDemoScreenTest() override
    {
        KcApp::Destroy();
        KcApp::m_class_name = "";
        KcSceneDemoScreen::m_no_logos = false;
        KcConfig::Instance().RemoveSection("Demo");
        KPurgeTestResources();
    }
    // Removing the section first means that a null scene leaves no Scene value at all, and that
    // nothing from an earlier call survives.
    static void SetScene(const char* scene)
    {
        KcConfig::Instance().RemoveSection("Demo");
        if (scene) {
            KcConfig::Instance().SetValue("Demo", "Scene", scene);
        }
    }
    static KcRunningGame& Game() { return KcRunningGame::Instance(); }
    // Gives null both when there is no current screen and when another class of screen is on top,
    // so tests can use null to mean that the demo has gone.
    KcSceneDemoScreen* Demo() const
    {
        KiScreen* screen = Game().CurrentScreen();
        return screen && screen->IsKindOf(KcSceneDemoScreen::StaticClass()) ? static_cast<KcSceneDemoScreen*>(screen)
                                                                            : nullptr;
    }
    // The clock moves before the tick, so the tick sees the given time as elapsed.
    void Frame(unsigned milliseconds = 20)
    {
        m_clock.Advance(milliseconds);
        Game().Tick();
    }
    // Pushes the demo and runs its loading frame.
    KcSceneDemoScreen* Start()
    {
        Game().PushScreen("KcSceneDemoScreen");
        Frame();
        return Demo();
    }
    // Goes around the input devices and calls the screen's handler directly. The tests send events
    // 2 for commands that act once, 4 for a zoom held down, and 0 for a message that must change
    // nothing.
    static void Press(KcSceneDemoScreen& demo, unsigned command, unsigned events)
    {
        demo.OnMessage(KcPtr<KmBase>(new KmInputButton(command, events)));
    }
    std::vector<std::string> Controls() const
    {
        std::vector<std::string> out;
        for (const std::string& call : m_device->Calls()) {
            // rfind with position 0 can match only at the start, which makes this a prefix test.
            // The calls keep their recorded order.
            if (call.rfind("Control ", 0) == 0) {
                out.push_back(call);
            }
        }
        return out;
    }
    std::vector<std::string> Texts() const
    {
        std::vector<std::string> out;
        for (const auto& primitive : m_device->Primitives()) {
            // Text is told from other primitives by its texture, whose name contains "fonts". Each
            // such primitive gives one string, so a line drawn as one primitive can be compared
            // whole.
            if (primitive.m_texture.find("fonts") != std::string::npos) {
                out.push_back(KDecodeText(primitive));
            }
        }
        return out;
    }
    std::vector<float> CopyPositions(KcSceneDemoScreen& demo) const
    {
        std::vector<float> out;
        // The copies are the children of the model root's first child. The root and that child
        // must exist, so call this only when a scene has loaded.
        auto* group = static_cast<KiSceneNode*>(demo.ModelRoot()->FirstChild());
        for (KcTree* copy = group->FirstChild(); copy; copy = copy->NextSibling()) {
            out.push_back(static_cast<KiSceneNode*>(copy)->Position().x);
        }
        // Sorted so that the expected values don't depend on the order of the siblings in the
        // tree.
        std::sort(out.begin(), out.end());
        return out;
    }

    static KcTempFolder* m_p_folder;
    // Members are built before the constructor body and destroyed after the destructor body, so
    // the recording device is there for the whole life of the game.
    KcRecordingDeviceScope m_device{800, 600};
    KcTestClock m_clock;
};
KcTempFolder* SceneDemoScreenTest::m_p_folder = nullptr;
}  // namespace

TEST_F(SceneDemoScreenTest, WithoutASceneTheScreenPopsOnItsFirstRender)
{
    // Replaces the scene the fixture has set. KcScreenA goes underneath so that the test can see
    // one screen popped and the one below uncovered.
    SetScene(nullptr);
    Game().PushScreen("KcScreenA");
    Game().PushScreen("KcSceneDemoScreen");
    Frame();
    ASSERT_NE(Demo(), nullptr);
    // The first frame leaves the screen in place but finished, and it takes the second frame to
    // pop it.
    EXPECT_EQ(Demo()->Mode(), KcSceneDemoScreen::M_Finished);
    Frame();
    EXPECT_STREQ(Game().CurrentScreen()->ClassName(), "KcScreenA");
}

TEST_F(SceneDemoScreenTest, ASceneThatDoesNotLoadShowsLoadingThenNothing)
{
    SetScene("demo/absent");
    KcSceneDemoScreen* demo = Start();
    ASSERT_NE(demo, nullptr);
    EXPECT_EQ(Texts(), std::vector<std::string>{"Loading..."});
    EXPECT_EQ(demo->Prototype(), nullptr);
    EXPECT_EQ(demo->ModelRoot(), nullptr);
    // More copies of nothing are still nothing, and no frame draws a model.
    Press(*demo, 21, 2);
    // Drops the record of the loading frame, whose "Loading..." text would otherwise spoil the
    // check that no text is drawn.
    m_device->Forget();
    for (int i = 0; i < 3; ++i) {
        Frame();
    }
    EXPECT_EQ(demo->ModelRoot(), nullptr);
    EXPECT_TRUE(m_device->SurfaceDraws().empty());
    EXPECT_TRUE(Texts().empty());
}

TEST_F(SceneDemoScreenTest, CopiesStandSideBySideAndNeverFallBelowOne)
{
    KcSceneDemoScreen* demo = Start();
    ASSERT_NE(demo, nullptr);
    ASSERT_NE(demo->Prototype(), nullptr);
    ASSERT_NE(demo->ModelRoot(), nullptr);
    EXPECT_EQ(CopyPositions(*demo), std::vector<float>{0.0f});
    // With one copy left, asking for fewer has no effect.
    Press(*demo, 22, 2);
    EXPECT_EQ(demo->Copies(), 1u);
    EXPECT_EQ(CopyPositions(*demo), std::vector<float>{0.0f});

    const float spacing = demo->Prototype()->WorldRadius() - 10.0f;
    Press(*demo, 21, 2);
    EXPECT_EQ(demo->Copies(), 2u);
    std::vector<float> two = CopyPositions(*demo);
    ASSERT_EQ(two.size(), 2u);
    // The second copy stands at minus the spacing. For a hull of radius below 10 the spacing is
    // negative and the copy lands on the positive side: a radius of 4 gives -6, so the sorted
    // positions are 0 and 6. The min and max cover both cases.
    EXPECT_FLOAT_EQ(two[0], std::min(-spacing, 0.0f));
    EXPECT_FLOAT_EQ(two[1], std::max(-spacing, 0.0f));
    Press(*demo, 21, 2);
    EXPECT_EQ(CopyPositions(*demo).size(), 3u);
    // Fewer copies reuse the clones and keep them alive for the next.
    Press(*demo, 22, 2);
    // Without events the command is ignored, so the count stays at the 2 left by the line before.
    Press(*demo, 22, 0);
    EXPECT_EQ(demo->Copies(), 2u);
    Frame();
}

TEST_F(SceneDemoScreenTest, TwoCopiesOfARadiusThirtyPrototypeStandAtMinusTwentyAndZero)
{
    // The hull scaled so that the prototype's world radius is 30.
    KcSceneDemoScreen* probe = Start();
    ASSERT_NE(probe, nullptr);
    ASSERT_NE(probe->Prototype(), nullptr);
    // The first screen serves to measure the hull at scale 1. It is popped before the second scene
    // is chosen, so that the next Start makes a new screen.
    const float radius = probe->Prototype()->WorldRadius();
    ASSERT_GT(radius, 0.0f);
    Game().PopScreen();
    Frame();
    KcLWSWriter scene;
    sLWSKey key = sLWSKey::Pose(0, 0, 0, 0);
    // Scaling by 30 / radius brings the radius to 30: a hull of 12 would be scaled by 2.5. The
    // spacing is then 30 - 10 = 20, which puts the second copy at -20.
    key.scale_x = key.scale_y = key.scale_z = 30.0f / radius;
    scene.AddObject("Objects\\Hull.lwo", 0, {key});
    m_p_folder->Write("demo/big.lws", scene.Text());
    SetScene("demo/big");
    KcSceneDemoScreen* demo = Start();
    ASSERT_NE(demo, nullptr);
    ASSERT_NEAR(demo->Prototype()->WorldRadius(), 30.0f, 1e-4f);
    Press(*demo, 21, 2);
    std::vector<float> two = CopyPositions(*demo);
    ASSERT_EQ(two.size(), 2u);
    EXPECT_NEAR(two[0], -20.0f, 1e-4f);
    EXPECT_NEAR(two[1], 0.0f, 1e-4f);
}

TEST_F(SceneDemoScreenTest, CopiesOfAGroupedSceneStandApartByTheRadiusOfAllItHolds)
{
    // A null holding the hull 40 units up: the prototype is a group of no
    // radius of its own, and everything in it reaches 40 + the hull's radius.
    KcSceneDemoScreen* probe = Start();
    ASSERT_NE(probe, nullptr);
    ASSERT_NE(probe->Prototype(), nullptr);
    const float hull = probe->Prototype()->WorldRadius();
    ASSERT_GT(hull, 0.0f);
    Game().PopScreen();
    Frame();
    KcLWSWriter scene;
    const unsigned root = scene.AddNull("Root");
    // The index returned for the null is passed as the parent, where the other scenes pass 0.
    scene.AddObject("Objects\\Hull.lwo", root, {sLWSKey::Pose(0, 0, 40, 0)});
    m_p_folder->Write("demo/grouped.lws", scene.Text());
    SetScene("demo/grouped");
    KcSceneDemoScreen* demo = Start();
    ASSERT_NE(demo, nullptr);
    Press(*demo, 21, 2);
    std::vector<float> two = CopyPositions(*demo);
    ASSERT_EQ(two.size(), 2u);
    // With a hull radius of 5 this is -(40 + 5 - 10) = -35. Taking the group's own radius of 0
    // instead would give a spacing of -10 and put the copy at +10.
    EXPECT_NEAR(two[0], -(40.0f + hull - 10.0f), 1e-3f);
    EXPECT_NEAR(two[1], 0.0f, 1e-4f);
}

TEST_F(SceneDemoScreenTest, HeldZoomInStopsAtTheLeastZoom)
{
    KcSceneDemoScreen* demo = Start();
    ASSERT_NE(demo, nullptr);
    EXPECT_FLOAT_EQ(demo->Zoom(), 4.0f);
    float last = demo->Zoom();
    // 200 frames of 20 ms hold the button for four seconds, enough to go from 4 down to 1 and stay
    // there. The held event is sent again before each frame, and the comparison allows equal
    // values because the zoom stops changing at its limit.
    for (int i = 0; i < 200; ++i) {
        Press(*demo, 25, 4);
        Frame(20);
        EXPECT_LE(demo->Zoom(), last);
        last = demo->Zoom();
    }
    EXPECT_FLOAT_EQ(demo->Zoom(), 1.0f);
    EXPECT_FLOAT_EQ(demo->ModelScale().x, 0.1f);
    EXPECT_FLOAT_EQ(demo->ModelScale().z, 0.1f);
}

TEST_F(SceneDemoScreenTest, WireframeTogglesTheModelFillButOverlaysAreSolid)
{
    KcSceneDemoScreen* demo = Start();
    ASSERT_NE(demo, nullptr);
    Press(*demo, 18, 2);
    EXPECT_EQ(demo->FillMode(), 2);
    m_device->Forget();
    Frame();
    const std::vector<std::string>& calls = m_device->Calls();
    const auto wire = std::find(calls.begin(), calls.end(), "SetWireframeFill");
    ASSERT_NE(wire, calls.end());
    // The search starts at the wireframe call, so it finds the switch back to solid and not one
    // made earlier in the frame.
    const auto solid = std::find(wire, calls.end(), "SetSolidFill");
    ASSERT_NE(solid, calls.end());
    // Every overlay primitive is drawn after the fill went back to solid.
    EXPECT_EQ(std::count(solid, calls.end(), "SetWireframeFill"), 0);
    // Makes sure that something was drawn after the switch. The count above would also pass on a
    // frame that drew no overlay.
    EXPECT_NE(std::find(solid, calls.end(), "DrawImmediate 5 4"), calls.end());
    Press(*demo, 18, 2);
    EXPECT_EQ(demo->FillMode(), 1);
    m_device->Forget();
    Frame();
    EXPECT_EQ(std::count(m_device->Calls().begin(), m_device->Calls().end(), "SetWireframeFill"), 0);
}

TEST_F(SceneDemoScreenTest, ShaderModesSendAControlOnlyWhenTheyChange)
{
    // Cleared before the screen exists so that the controls sent by its construction are part of
    // the record.
    m_device->Forget();
    KcSceneDemoScreen* demo = Start();
    ASSERT_NE(demo, nullptr);
    // Construction resets the device and selects bump mapping; the first
    // load announces itself.
    EXPECT_EQ(Controls(), (std::vector<std::string>{"Control 0", "Control 1", "Control 666"}));
    // The steps run in order on one screen, each starting from the mode the last one left. The
    // first sends nothing because mode 1 is already selected, and so does a repeated 30. Commands
    // 32 and 16 send a control of their own but leave the mode at 3. A null m_sent stands for no
    // control at all.
    struct
    {
        unsigned m_command;
        int m_mode;
        const char* m_sent;
    } cases[] = {{29, 1, nullptr},     {27, 0, "Control 0"}, {28, 0, nullptr},     {31, 2, "Control 2"},
                 {30, 3, "Control 3"}, {30, 3, nullptr},     {32, 3, "Control 4"}, {16, 3, "Control 5"}};
    for (const auto& step : cases) {
        m_device->Forget();
        Press(*demo, step.m_command, 2);
        EXPECT_EQ(demo->ShaderMode(), step.m_mode) << step.m_command;
        EXPECT_EQ(Controls(), step.m_sent ? std::vector<std::string>{step.m_sent} : std::vector<std::string>())
            << step.m_command;
    }
    // A message without events does nothing.
    m_device->Forget();
    // The mode is 3 here, so command 27 with events would switch to 0 and send "Control 0".
    // Silence shows that the missing events stopped it.
    Press(*demo, 27, 0);
    EXPECT_EQ(demo->ShaderMode(), 3);
    EXPECT_TRUE(Controls().empty());
}

TEST_F(SceneDemoScreenTest, StatisticsStartBelowTheLogosOrAtTheTopWithoutThem)
{
    struct
    {
        bool m_no_logos;
        // With logos the text starts at 600 - 135 + 60 = 525, where 600 is the height of the
        // recording device. Without them it keeps the same offset of 60 from the top.
        float m_x, m_y;
    } cases[] = {{true, 8.0f, 60.0f}, {false, 76.0f, 600.0f - 135.0f + 60.0f}};
    for (const auto& step : cases) {
        KcSceneDemoScreen::m_no_logos = step.m_no_logos;
        KcSceneDemoScreen* demo = Start();
        ASSERT_NE(demo, nullptr);
        Press(*demo, 24, 2);
        m_device->Forget();
        Frame();
        const KcRecordingGraphicsDevice::sPrimitive* first = nullptr;
        for (const auto& primitive : m_device->Primitives()) {
            if (primitive.m_texture.find("fonts") != std::string::npos) {
                // Points into the device's own list, so it is used before the next frame adds to
                // that list.
                first = &primitive;
                break;
            }
        }
        ASSERT_NE(first, nullptr);
        // Compares the prefix alone, since the rate after it varies.
        EXPECT_EQ(KDecodeText(*first).rfind("FPS: ", 0), 0u) << KDecodeText(*first);
        const KcPoint<float> origin = KTextOrigin(*first);
        EXPECT_FLOAT_EQ(origin.x, step.m_x) << step.m_no_logos;
        EXPECT_FLOAT_EQ(origin.y, step.m_y) << step.m_no_logos;
        Game().PopScreen();
        Frame();
    }
}

TEST_F(SceneDemoScreenTest, QuitPopsTheScreenAndASecondScreenMakesItsOwnClones)
{
    KcSceneDemoScreen* demo = Start();
    ASSERT_NE(demo, nullptr);
    Press(*demo, 21, 2);
    // Command 37 quits. No other screen was pushed, so after the frame Demo() finds none.
    Press(*demo, 37, 2);
    Frame();
    EXPECT_EQ(Demo(), nullptr);
    // The clones of the first screen went with it; the second makes its own.
    demo = Start();
    ASSERT_NE(demo, nullptr);
    Press(*demo, 21, 2);
    Press(*demo, 21, 2);
    EXPECT_EQ(CopyPositions(*demo).size(), 3u);
    Frame();
}

TEST_F(SceneDemoScreenTest, TheDemoApplicationOpensOnTheDemoScreen)
{
    // The fixture's game has to make way before an application of another class is created.
    KcApp::Destroy();
    KcApp::m_class_name = "KcDemoApp";
    KcApp::Create();
    ASSERT_NE(KcApp::Instance(), nullptr);
    EXPECT_STREQ(KcApp::Instance()->ClassName(), "KcDemoApp");
    EXPECT_TRUE(KcApp::Instance()->IsKindOf(KcGame::StaticClass()));
    KcApp::Destroy();
    // Puts back an application of the class the fixture started with, so its destructor has one to
    // destroy as after the other tests.
    KcApp::m_class_name = "KcRunningGame";
    KcApp::Create();
}
