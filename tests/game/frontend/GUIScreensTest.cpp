// The bases of the game's menu screens and the main menu: the frame's fade,
// which script screen ticks and draws, the version text, and what the main
// menu calls and opens.
#include "FrontendTesting.h"
#include "game/frontend/BlankScreens.h"
#include "game/frontend/FrontEndOverlayManager.h"
#include "game/frontend/GUIOverlayManager.h"
#include "game/frontend/MainMenuScreen.h"
#include "game/frontend/PDAScreens.h"
#include "game/frontend/SPMasterScreen.h"
#include "game/frontend/ShadyBar.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/app/InputMapper.h"
#include "engine/app/InputMessages.h"
#include "engine/gui/Window.h"
#include "engine/resources/INIFile.h"
#include "engine/resources/ResourceManager.h"
#include "engine/script/Args.h"
#include "engine/script/Package.h"
#include "engine/utils/NativeTime.h"
#include "game/core/GameVersion.h"
#include "support/CallLog.h"
#include "support/GraphicsTesting.h"
#include "support/RunningGame.h"
#include "support/TestClock.h"

// A frame for the tests; the game's own frames have screens of their own.
class qcTestGUIOverlayManager : public qiGUIOverlayManager
{
    KM_DECLARE_CLASS(qcTestGUIOverlayManager);
};
KM_DEFINE_CLASS(qcTestGUIOverlayManager, qiGUIOverlayManager);

// A screen of another kind than the script screens.
class qcTestBlankScreen : public qiBlankScreen
{
    KM_DECLARE_CLASS(qcTestBlankScreen);
};
KM_DEFINE_CLASS(qcTestBlankScreen, qiBlankScreen);

namespace
{
typedef std::vector<std::string> tLog;

void MainMenuScript(KcArgs& args, KcScriptTask&)
{
    KcCallLog::Add("main menu");
    args.SetReturnValue(KtQuillValue::FromBool(true));
}

class GUIScreensTest : public ::testing::Test
{
protected:
    GUIScreensTest()
    {
        m_script.SetName("qfrontendgui");
        m_script.RegisterNative("MainMenuScreen", &MainMenuScript);
        KcRegistry::Instance().FinishInstanceRegistration();
        KcApp::m_class_name = "KcRunningGame";
        KcGame::m_full_screen = false;
        KcApp::Create();
        KcRunningGame::Instance().Run();
        // The game's configuration has set the search paths by now.
        KcResourceManager::Instance().AddSearchPath(QSmallFontFolder().c_str());
        KnTimeWin32::AppTimerStart();
        for (int i = 0; i < 40; ++i) {
            Step();
        }
        KcCallLog::Clear();
    }
    ~GUIScreensTest() override
    {
        KcApp::Destroy();
        KcApp::m_class_name = "";
        KcGame::m_full_screen = true;
        qcShadyBar::Vertical() = qcShadyBar();
        qcShadyBar::RHS() = qcShadyBar();
        KcCallLog::Clear();
        KcResourceManager::Instance().OnPropertiesChanged();
        KPurgeTestResources();
    }
    void Step()
    {
        m_clock.Advance(100);
        KnTimeWin32::Tick();
    }
    // One frame of the game at 0.1 s.
    void Frame()
    {
        m_clock.Advance(100);
        m_device->Forget();
        Game().Tick();
    }
    static KcGame& Game() { return KcRunningGame::Instance(); }
    static tLog Screens()
    {
        tLog names;
        for (auto* node = Game().Screens().Head(); node; node = KcStack<KiScreen*>::Next(node)) {
            names.push_back(KcStack<KiScreen*>::Value(node)->ClassName());
        }
        return names;
    }
    qiGUIOverlayManager& Manager() const { return *KObjectCast<qiGUIOverlayManager>(Game().CurrentScreen()); }
    // The recorded texts that read as the game's version.
    std::vector<KcRecordingGraphicsDevice::sPrimitive> VersionTexts() const
    {
        KcString version;
        QVersionString(version);
        std::vector<KcRecordingGraphicsDevice::sPrimitive> found;
        for (const auto& primitive : m_device->Primitives()) {
            if (primitive.m_type == KcGraphicsEngine::PT_TriangleList && KDecodeText(primitive) == version.CString()) {
                found.push_back(primitive);
            }
        }
        return found;
    }

    KcTestClock m_clock;
    KcRecordingDeviceScope m_device;
    KcPackage m_script;
};

// A frame that carries out screen operations has no application time, so
// the bar grows (150 pixels a frame at 1500 a second) from the frame after;
// once it has settled the fade climbs by 3 a second.
TEST_F(GUIScreensTest, AScriptScreenFadesInOnlyAfterTheBarsSettle)
{
    Game().PushScreen("qcTestGUIOverlayManager");
    Frame();
    EXPECT_FLOAT_EQ(Manager().Fade(), 1.0f);
    Game().AddOverlayScreen("qcNotYetImplementedScreen");
    qcShadyBar::Vertical().SetTargetWidth(300);
    Frame();
    EXPECT_FLOAT_EQ(Manager().Fade(), 0.0f) << "restarted";
    Frame();
    EXPECT_EQ(qcShadyBar::Vertical().Width(), 150);
    EXPECT_FLOAT_EQ(Manager().Fade(), 0.0f) << "the bar is still growing";
    for (float expected : {0.3f, 0.6f, 0.9f, 1.0f, 1.0f}) {
        Frame();
        EXPECT_NEAR(Manager().Fade(), expected, 1e-5f);
    }
    EXPECT_EQ(qcShadyBar::Vertical().Width(), 300);
    Game().AddOverlayScreen("qcTestBlankScreen");
    Frame();
    EXPECT_FLOAT_EQ(Manager().Fade(), 1.0f) << "not a script screen";
    Game().AddOverlayScreen("qcMainMenuScreen");
    Frame();
    EXPECT_FLOAT_EQ(Manager().Fade(), 0.0f) << "restarted";
    Frame();
    EXPECT_NEAR(Manager().Fade(), 0.3f, 1e-5f);
    Game().RemoveLastOverlay();
    Frame();
    EXPECT_NEAR(Manager().Fade(), 0.3f, 1e-5f) << "a screen of another kind on top: no restart";
    Game().RemoveLastOverlay();
    Frame();
    EXPECT_FLOAT_EQ(Manager().Fade(), 0.0f) << "a script screen on top again";
}

// The bars' pictures stay while any screen holds them: a screen deleted once
// the frame is active (as a screen retired in a nested frame is) leaves them
// to the frame, a frame activated again holds them once, and they go with
// the last holder.
TEST_F(GUIScreensTest, TheBarPicturesStayWhileAScreenHoldsThemAndGoWithTheLast)
{
    const auto pictured = [this] {
        const auto& drawn = m_device->Primitives();
        return std::any_of(drawn.begin(), drawn.end(), [](const KcRecordingGraphicsDevice::sPrimitive& p) {
            return p.m_texture == "texture:/images/gui/bar_detail";
        });
    };
    auto* pda = new qcSPMainPDAScreen();
    Game().PushScreen("qcTestGUIOverlayManager");
    qcShadyBar::Vertical().SetWidth(300);
    qcShadyBar::Vertical().SetTargetWidth(300);
    Frame();
    delete pda;
    Frame();
    EXPECT_TRUE(pictured()) << "the frame still holds them";
    Game().AddOverlayScreen("qcTestBlankScreen");
    Frame();
    Game().RemoveLastOverlay();
    Frame();
    Frame();
    EXPECT_TRUE(pictured()) << "activated again";
    Game().PopScreen();
    Frame();
    m_device->Forget();
    qcShadyBar::Vertical().Render(false, false);
    EXPECT_FALSE(pictured()) << "gone with the frame";
}

// The lower screen's window would scroll if it ticked, and its version text
// would show if it drew.
TEST_F(GUIScreensTest, AScriptScreenBelowTheTopOverlayNeitherTicksNorDraws)
{
    Game().PushScreen("qcTestGUIOverlayManager");
    Game().AddOverlayScreen("qcNotYetImplementedScreen");
    Game().AddOverlayScreen("qcNotYetImplementedScreen");
    Frame();
    const KcList<KiScreen*>& overlays = Manager().Overlays();
    ASSERT_EQ(overlays.Count(), 2u);
    KcGUIScreen* lower = KObjectCast<KcGUIScreen>(KcList<KiScreen*>::Value(overlays.Head()));
    KcGUIScreen* upper = KObjectCast<KcGUIScreen>(KcList<KiScreen*>::Value(overlays.Tail()));
    ASSERT_NE(upper->TopWindow(), nullptr);
    EXPECT_EQ(lower->TopWindow(), nullptr) << "deactivated when the upper one came";
    // Given windows all the same, it leaves them alone.
    lower->OnActivate();
    ASSERT_NE(lower->TopWindow(), nullptr);
    for (KcGUIScreen* screen : {lower, upper}) {
        screen->TopWindow()->SetCanvas({0, 0, 640, 4000});
        screen->TopWindow()->SetDesiredViewOffset({0, 2000});
    }
    Frame();
    EXPECT_GT(upper->TopWindow()->ViewOffset().y, 0) << "the top screen ticks";
    EXPECT_EQ(lower->TopWindow()->ViewOffset().y, 0);
    const auto texts = VersionTexts();
    ASSERT_EQ(texts.size(), 1u) << "only the top screen draws";
}

TEST_F(GUIScreensTest, TheVersionEndsFivePixelsFromTheRightFifteenFromTheBottom)
{
    Game().SetScreen("qcNotYetImplementedScreen");
    Frame();
    const auto texts = VersionTexts();
    ASSERT_EQ(texts.size(), 1u);
    const KcRect<float> bounds = KBoundsOf(texts[0]);
    EXPECT_FLOAT_EQ(bounds.right, 635.0f);
    EXPECT_FLOAT_EQ(KTextOrigin(texts[0]).y, 465.0f);
}

// The developer bypass sets the master screen alone, which opens the new
// game's flight screen itself: one flight screen, not two.
TEST_F(GUIScreensTest, TheMainMenuCallsItsScriptAndTheBypassSetsTheMasterScreen)
{
    Game().SetScreen("qcMainMenuScreen");
    Frame();
    EXPECT_EQ(KcCallLog::Calls(), tLog{"main menu"});
    EXPECT_EQ(Screens(), tLog{"qcMainMenuScreen"});
    Game().CurrentScreen()->OnMessage(new KmInputButton(1, 0x1));
    Frame();
    EXPECT_EQ(Screens(), tLog{"qcMainMenuScreen"}) << "another command";
    Game().CurrentScreen()->OnMessage(new KmInputButton(0, 0x1));
    Frame();
    EXPECT_EQ(Screens(), (tLog{"qcSpaceFlightScreen", "qcSPMasterScreen"}));
    Game().ClearAllScreens();
    Frame();
}
// Only the developers' scheme binds the bypass; the menu takes it there.
TEST_F(GUIScreensTest, TheDevelopersSchemeBindsTheBypassForTheMainMenu)
{
    for (const char* scheme : {"default.ini", "developer.ini"}) {
        const std::string file = std::string(TARN_UNIVERSE_CONTENT) + "/configs/" + scheme;
        ASSERT_TRUE(KcInputMapper::Instance().LoadScheme(file.c_str())) << scheme;
        Game().SetScreen("qcMainMenuScreen");
        Frame();
        const KcInputMapper::sCommand* command = KcInputMapper::Instance().FindCommand("MainMenu.DevBypass");
        const bool developer = std::string(scheme) == "developer.ini";
        EXPECT_EQ(command && command->m_bindings[0].m_device != 0, developer) << scheme;
        EXPECT_EQ(KcInputMapper::Instance().IsRegistered(Game().CurrentScreen()->ID(), "MainMenu.DevBypass"), developer)
            << scheme;
        Game().ClearAllScreens();
        Frame();
    }
    KcInputMapper::Instance().ApplyScheme(KcINIFile());
}

// The game starts on the front end's frame, which opens the main menu
// between the two bars, the version under it; what its rows open over it
// stays in the frame, and it opens no second menu when it comes back on top.
TEST_F(GUIScreensTest, TheFrontEndFramesTheMainMenuBetweenBothBars)
{
    Game().SetScreen("qcFrontEndOverlayManager");
    for (int i = 0; i < 10; ++i) {
        Frame();
    }
    EXPECT_EQ(KcCallLog::Calls(), tLog{"main menu"});
    EXPECT_EQ(Screens(), tLog{"qcFrontEndOverlayManager"});
    ASSERT_EQ(Manager().Overlays().Count(), 1u);
    EXPECT_TRUE(Manager().Top()->IsKindOf(qcMainMenuScreen::StaticClass()));
    EXPECT_FLOAT_EQ(Manager().Fade(), 1.0f);
    EXPECT_EQ(qcShadyBar::Vertical().Height(), 480);
    EXPECT_EQ(qcShadyBar::RHS().Height(), 480);
    EXPECT_EQ(VersionTexts().size(), 1u);

    Game().AddOverlayScreen("qcNotYetImplementedScreen");
    Frame();
    EXPECT_EQ(Manager().Overlays().Count(), 2u);
    Game().PushScreen("qcTestGUIOverlayManager");
    Frame();
    Game().PopScreen();
    Frame();
    EXPECT_EQ(Screens(), tLog{"qcFrontEndOverlayManager"});
    EXPECT_EQ(Manager().Overlays().Count(), 2u);
    EXPECT_EQ(KcCallLog::Calls(), tLog{"main menu"});
}
}  // namespace
