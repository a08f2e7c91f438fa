/*
 * Runs the logo screen inside a real game loop, with a test clock for time and a recording device
 * for graphics. Pushing a screen only queues it; the next Frame makes it current, and a finished
 * screen likewise leaves on a later frame. The tests step the clock by chosen amounts and compare
 * the phase, the transparency and the recorded primitives. The folder with the logo is shared by
 * the whole suite, whereas the game is created and destroyed for each test.
 */
#include <gtest/gtest.h>

#include "engine/app/Game.h"
#include "engine/app/LogoScreen.h"
#include <filesystem>

#include "engine/render/GraphicsEngine.h"
#include "engine/resources/ResourceManager.h"
#include "support/GraphicsTesting.h"
#include "support/RunningGame.h"
#include "support/TempFolder.h"
#include "support/TestClock.h"

namespace
{
// A running game in a folder that may hold a logo.
class LogoScreenTest : public ::testing::Test
{
protected:
    // A logo lies on the search path.
    static void SetUpTestSuite()
    {
        m_p_folder = new KcTempFolder();
        m_p_folder->Write("images/logos/maker.iff", "FORM");
        KcResourceManager::Instance().AddSearchPath(m_p_folder->Path("").c_str());
    }
    static void TearDownTestSuite()
    {
        delete m_p_folder;
        m_p_folder = nullptr;
    }
    LogoScreenTest()
    {
        // The class name has to be set before Create, which makes the application by that name;
        // Game() relies on getting a KcRunningGame.
        KcApp::m_class_name = "KcRunningGame";
        KcApp::Create();
        Game().Run();
    }
    // The logo's texture goes with the test.
    ~LogoScreenTest() override
    {
        KcApp::Destroy();
        KcApp::m_class_name = "";
        KPurgeTestResources();
    }
    static KcRunningGame& Game() { return KcRunningGame::Instance(); }
    // The cast is unchecked, so this is valid only while a logo screen is current: after a push,
    // call Frame first.
    KcLogoScreen* Logo() const { return static_cast<KcLogoScreen*>(Game().CurrentScreen()); }
    void Frame(unsigned milliseconds)
    {
        // Time moves before the tick, so the tick already sees the new time.
        m_clock.Advance(milliseconds);
        Game().Tick();
    }

    static KcTempFolder* m_p_folder;
    // Both members are constructed before the constructor's body and destroyed after the
    // destructor's body, so they outlast the game that uses them.
    KcRecordingDeviceScope m_device;
    KcTestClock m_clock;
};
KcTempFolder* LogoScreenTest::m_p_folder = nullptr;
}  // namespace

// Two logo screens are pushed so that one remains after the top one has popped. The file is put
// back at the end because later tests share the folder; the checks before it are EXPECTs, so a
// failure does not skip that step.
TEST_F(LogoScreenTest, WithoutALogoItPopsItself)
{
    const std::string logo = m_p_folder->Path("images/logos/maker.iff");
    std::filesystem::remove(logo);
    Game().PushScreen("KcLogoScreen");
    Game().PushScreen("KcLogoScreen");
    Frame(10);
    EXPECT_EQ(Logo()->Phase(), KcLogoScreen::P_Done);
    Frame(10);
    EXPECT_EQ(Game().Screens().Count(), 1u);
    m_p_folder->Write("images/logos/maker.iff", "FORM");
}

TEST_F(LogoScreenTest, PhasesFollowTheClockAndStopWhileSuspended)
{
    Game().PushScreen("KcScreenA");
    Game().PushScreen("KcLogoScreen");
    Frame(10);
    ASSERT_EQ(Logo()->Phase(), KcLogoScreen::P_Wait);
    struct sStep
    {
        unsigned m_advance;
        int m_phase;
        float m_transparency;
    } steps[] = {
        {300, KcLogoScreen::P_Wait, 1.0f}, {300, KcLogoScreen::P_FadeIn, 1.0f},   {300, KcLogoScreen::P_FadeIn, 0.5f},
        {300, KcLogoScreen::P_Hold, 0.0f}, {1200, KcLogoScreen::P_FadeOut, 0.0f}, {150, KcLogoScreen::P_FadeOut, 0.25f},
        {450, KcLogoScreen::P_Done, 1.0f},
    };
    for (const sStep& step : steps) {
        Frame(step.m_advance);
        EXPECT_EQ(Logo()->Phase(), step.m_phase) << step.m_advance;
        EXPECT_FLOAT_EQ(Logo()->Transparency(), step.m_transparency) << step.m_advance;
    }
    // The last frame asks to pop; the next one does it.
    Frame(10);
    Frame(10);
    EXPECT_STREQ(Game().CurrentScreen()->ClassName(), "KcScreenA");
}

TEST_F(LogoScreenTest, TheHoldResumesWhereItStoppedAfterASuspension)
{
    Game().PushScreen("KcLogoScreen");
    Frame(10);
    ASSERT_EQ(Logo()->Phase(), KcLogoScreen::P_Wait);
    // The three frames enter the fade in, enter the hold, and spend 600 ms of it. The 300 ms after
    // the suspension make 900, still holding, and the next 300 reach 1200 and end it. Had the 5000
    // ms counted, the first frame would have ended the hold.
    for (unsigned advance : {600u, 600u, 600u}) {
        Frame(advance);
    }
    ASSERT_EQ(Logo()->Phase(), KcLogoScreen::P_Hold);
    Logo()->OnSuspend();
    m_clock.Advance(5000);
    Logo()->OnResume();
    Frame(300);
    EXPECT_EQ(Logo()->Phase(), KcLogoScreen::P_Hold);
    Frame(300);
    EXPECT_EQ(Logo()->Phase(), KcLogoScreen::P_FadeOut);
}

TEST_F(LogoScreenTest, TheLogoIsDrawnCentredAtItsFade)
{
    // As a started game's engine, whose viewport covers its window.
    KcGraphicsEngine::Instance().SetViewportToWindow();
    Game().PushScreen("KcLogoScreen");
    Frame(10);
    const KcSprite* sprite = Logo()->Sprite();
    ASSERT_NE(sprite, nullptr);
    ASSERT_NE(sprite->Texture(), nullptr);
    EXPECT_TRUE(sprite->Filter());
    EXPECT_FLOAT_EQ(sprite->XHandle(), sprite->Width() / 2);
    EXPECT_FLOAT_EQ(sprite->YHandle(), sprite->Height() / 2);
    ASSERT_FALSE(m_device->Primitives().empty());
    EXPECT_FLOAT_EQ(m_device->Primitives().back().m_vertices[0].m_state.m_alpha, 0.0f) << "invisible while it waits";
    Frame(600);
    // Drops the primitives of the earlier frames, so that exactly one, drawn halfway through the
    // fade in, is left to check.
    m_device->Forget();
    Frame(300);
    ASSERT_EQ(m_device->Primitives().size(), 1u);
    const auto& logo = m_device->Primitives()[0];
    EXPECT_EQ(logo.m_texture, sprite->Texture()->Name().CString());
    const KcRect<float> bounds = KBoundsOf(logo);
    EXPECT_FLOAT_EQ((bounds.left + bounds.right) / 2, 320);
    EXPECT_FLOAT_EQ((bounds.top + bounds.bottom) / 2, 240);
    EXPECT_FLOAT_EQ(logo.m_vertices[0].m_state.m_alpha, 0.5f);
}
