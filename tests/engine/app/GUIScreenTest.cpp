/*
 * Runs a game over a recording graphics device to check when a GUI screen builds its windows,
 * drops them and limits the frame rate. The tests push, pop or overlay screens, run a Frame and
 * then look at the current GUI screen. KcCountingGUIScreen counts its Initialise calls, which
 * tells a rebuild from a screen that is merely still there. The game's class name and display mode
 * are static settings, so the fixture sets them before it creates the game and changes them back
 * afterwards.
 */
#include <gtest/gtest.h>

#include "engine/app/GUIScreen.h"
#include "engine/app/Game.h"
#include "engine/app/InputMessages.h"
#include "engine/app/System.h"
#include "engine/gui/Button.h"
#include "engine/gui/WindowFrame.h"
#include "engine/gui/WindowManager.h"
#include "engine/resources/Config.h"
#include "engine/utils/Debug.h"
#include "support/GraphicsTesting.h"
#include "support/RecordingScreen.h"
#include "support/RunningGame.h"
#include "support/TestClock.h"

namespace
{
// Counts its builds and puts one button in its top window.
class KcCountingGUIScreen : public KcGUIScreen
{
    KM_DECLARE_CLASS(KcCountingGUIScreen);

public:
    bool Initialise() override
    {
        ++m_builds;
        auto* button = new KcButton(WindowManager());
        button->Set(TopWindow(), {10, 10, 100, 40});
        return true;
    }
    bool Command0() const { return Command0Pressed(); }

    static int m_builds;
};
KM_DEFINE_CLASS(KcCountingGUIScreen, KcGUIScreen);
int KcCountingGUIScreen::m_builds = 0;

// A running game over the recording graphics device.
class GUIScreenTest : public ::testing::Test
{
protected:
    // The class name must be set before Create, which makes the game from it. m_device and m_clock
    // are members, so they exist before this body runs and outlive the game that the destructor
    // body destroys. The build count is static and would otherwise keep the previous test's value.
    GUIScreenTest()
    {
        KcApp::m_class_name = "KcRunningGame";
        KcGame::m_full_screen = false;
        KcApp::Create();
        Game().Run();
        KcCountingGUIScreen::m_builds = 0;
    }
    ~GUIScreenTest() override
    {
        KcApp::Destroy();
        KcApp::m_class_name = "";
        KcGame::m_full_screen = true;
        KPurgeTestResources();
    }
    // A frame long enough for the GUI's frame-rate limit.
    void Frame()
    {
        // At 60 frames per second a frame takes about 16.7 ms, so 20 ms gets past the limit.
        m_clock.Advance(20);
        Game().Tick();
    }
    static KcRunningGame& Game() { return KcRunningGame::Instance(); }
    // The cast is unchecked, so the result may be used only while the current GUI screen is a
    // KcCountingGUIScreen. It is null when there is no current GUI screen.
    static KcCountingGUIScreen* Screen() { return static_cast<KcCountingGUIScreen*>(KcGUIScreen::CurrentScreen()); }

    KcRecordingDeviceScope m_device;
    KcTestClock m_clock;
};
}  // namespace

TEST_F(GUIScreenTest, ReactivationRebuildsTheDisplayAndRunsInitialiseAgain)
{
    Game().PushScreen("KcCountingGUIScreen");
    Frame();
    ASSERT_NE(Screen(), nullptr);
    ASSERT_NE(Screen()->WindowManager(), nullptr);
    EXPECT_EQ(KcCountingGUIScreen::m_builds, 1);
    EXPECT_EQ(Screen()->WindowFrame()->Size(), KcRect<int>(0, 0, 640, 480));
    EXPECT_EQ(Screen()->TopWindow()->ChildCount(), 1u);
    EXPECT_TRUE(Screen()->WindowManager()->InputsEnabled());
    EXPECT_FLOAT_EQ(Game().FrameRateLimit(), 60.0f) << "a windowed game";
    Frame();
    EXPECT_EQ(KcCountingGUIScreen::m_builds, 1);
    // Kept because CurrentScreen() returns null once another screen covers this one. The object
    // itself stays, without its window manager, and comes back after the pop.
    KcGUIScreen* gui = Screen();
    Game().PushScreen("KcScreenA");
    Frame();
    EXPECT_STREQ(Game().CurrentScreen()->ClassName(), "KcScreenA");
    EXPECT_EQ(KcGUIScreen::CurrentScreen(), nullptr);
    EXPECT_EQ(gui->WindowManager(), nullptr);
    EXPECT_FLOAT_EQ(Game().FrameRateLimit(), 0.0f);
    Game().PopScreen();
    Frame();
    ASSERT_EQ(Screen(), gui);
    EXPECT_NE(gui->WindowManager(), nullptr);
    EXPECT_EQ(KcCountingGUIScreen::m_builds, 2);
    // One child after two builds shows that the second Initialise filled a fresh top window
    // instead of adding to the old one.
    EXPECT_EQ(gui->TopWindow()->ChildCount(), 1u);
}

TEST_F(GUIScreenTest, AFactoryClassThatIsNoFactoryLeavesAnInertScreen)
{
    for (const char* name : {"KcWindow", "NoSuchClass"}) {
        KcConfig::Instance().SetValue("Game", "GUIAvatarFactory", KcString(name));
        // Reads off any earlier error, so that the value checked after the frame belongs to this
        // push.
        KDebugLastError();
        Game().PushScreen("KcCountingGUIScreen");
        Frame();
        EXPECT_EQ(KDebugLastError(), unsigned(error_no_avatar_factory)) << name;
        ASSERT_NE(Screen(), nullptr);
        EXPECT_EQ(Screen()->WindowManager(), nullptr);
        EXPECT_EQ(KcCountingGUIScreen::m_builds, 0);
        // Drops what was recorded so far, so that the next frame alone shows whether the inert
        // screen draws.
        m_device->Forget();
        Frame();
        EXPECT_TRUE(m_device->Primitives().empty());
        Game().PopScreen();
        Frame();
    }
    // The configuration outlives the loop, so the unusable name has to be replaced before a screen
    // can build again.
    KcConfig::Instance().SetValue("Game", "GUIAvatarFactory", KcString(""));
    Game().PushScreen("KcCountingGUIScreen");
    Frame();
    EXPECT_NE(Screen()->WindowManager(), nullptr) << "empty means the engine's factory";
}

TEST_F(GUIScreenTest, CommandZeroPressedIsRememberedUntilTheNextActivation)
{
    Game().PushScreen("KcCountingGUIScreen");
    Frame();
    KcCountingGUIScreen* screen = Screen();
    // Neither of these two counts: the first is for command 0 but carries 0x101 instead of 0x1,
    // the second carries 0x1 but is for command 1.
    screen->OnMessage(new KmInputButton(0, 0x101));
    screen->OnMessage(new KmInputButton(1, 0x1));
    EXPECT_FALSE(screen->Command0());
    screen->OnMessage(new KmInputButton(0, 0x1));
    EXPECT_TRUE(screen->Command0());
    screen->OnDeactivate();
    screen->OnActivate();
    EXPECT_FALSE(screen->Command0());
}

TEST_F(GUIScreenTest, TheCurrentScreenIsTheTopOverlayOfAManager)
{
    Game().PushScreen("KcScreenOverlayManager");
    Game().AddOverlayScreen("KcScreenA");
    Game().AddOverlayScreen("KcCountingGUIScreen");
    Frame();
    ASSERT_NE(Screen(), nullptr);
    EXPECT_STREQ(Screen()->ClassName(), "KcCountingGUIScreen");
    // The overlay added last is the top one. Removing it uncovers KcScreenA, which is no GUI
    // screen, so none is current.
    Game().RemoveLastOverlay();
    Frame();
    EXPECT_EQ(KcGUIScreen::CurrentScreen(), nullptr);
}

TEST_F(GUIScreenTest, AFullScreenGameKeepsItsFrameRateUnlimited)
{
    // Set before the push, because the limit is chosen when the screen becomes active.
    KcGame::m_full_screen = true;
    Game().PushScreen("KcCountingGUIScreen");
    Frame();
    ASSERT_NE(Screen(), nullptr);
    EXPECT_FLOAT_EQ(Game().FrameRateLimit(), 0.0f);
}
