// The frames around flight and the PDA: the pause screen's text, the PDA's
// backdrop and scan band, the pop-up comms panel's slide and the script
// screen's dimming while it is open.
#include "FrontendTesting.h"
#include "game/frontend/BaseScreens.h"
#include "game/frontend/PDAOverlayManager.h"
#include "game/frontend/PopUpCommsScreen.h"
#include "game/frontend/ShadyBar.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/resources/LocalisedText.h"
#include "engine/resources/ResourceManager.h"
#include "engine/script/Package.h"
#include "engine/utils/NativeTime.h"
#include "game/player/Comms.h"
#include "game/player/Conversation.h"
#include "support/CallLog.h"
#include "support/GraphicsTesting.h"
#include "support/RunningGame.h"
#include "support/TempFolder.h"
#include "support/TestClock.h"

namespace
{
typedef KcRecordingGraphicsDevice::sPrimitive tPrimitive;

class PDAFramesTest : public ::testing::Test
{
protected:
    PDAFramesTest()
    {
        m_folder.Write("text/pausetest.csv", "pda_paused,Paused,\r\n");
        KcRegistry::Instance().FinishInstanceRegistration();
        KcResourceManager::Instance().AddSearchPath(m_folder.Path("").c_str());
        KcApp::m_class_name = "KcRunningGame";
        KcGame::m_full_screen = false;
        KcApp::Create();
        KcRunningGame::Instance().Run();
        KcResourceManager::Instance().AddSearchPath(QSmallFontFolder().c_str());
        KcLocalisedText::Instance().Add("csv:/text/pausetest");
        KnTimeWin32::AppTimerStart();
        Steps(40, 100);
    }
    ~PDAFramesTest() override
    {
        KcLocalisedText::Instance().Remove("csv:/text/pausetest");
        KcApp::Destroy();
        KcApp::m_class_name = "";
        KcGame::m_full_screen = true;
        qcPDAOverlayManager::SetMovie(nullptr, true);
        qcShadyBar::Vertical() = qcShadyBar();
        qcShadyBar::RHS() = qcShadyBar();
        KcCallLog::Clear();
        KcResourceManager::Instance().OnPropertiesChanged();
        KPurgeTestResources();
    }
    // Steps of the clock alone, which the frame time is the average of.
    void Steps(int count, unsigned milliseconds)
    {
        for (int i = 0; i < count; ++i) {
            m_clock.Advance(milliseconds);
            KnTimeWin32::Tick();
        }
    }
    void Frame()
    {
        m_clock.Advance(100);
        m_device->Forget();
        Game().Tick();
    }
    static KcGame& Game() { return KcRunningGame::Instance(); }
    unsigned Texts(const std::string& text) const
    {
        unsigned count = 0;
        for (const tPrimitive& primitive : m_device->Primitives()) {
            count += primitive.m_type == KcGraphicsEngine::PT_TriangleList && KDecodeText(primitive) == text;
        }
        return count;
    }
    // Primitives covering the rectangle to within the half pixel that
    // filled shapes reach out by.
    unsigned Covering(const KcRect<float>& rect) const
    {
        unsigned count = 0;
        for (const tPrimitive& primitive : m_device->Primitives()) {
            const KcRect<float> bounds = KBoundsOf(primitive);
            count += std::fabs(bounds.left - rect.left) <= 0.5f && std::fabs(bounds.top - rect.top) <= 0.5f &&
                     std::fabs(bounds.right - rect.right) <= 0.5f && std::fabs(bounds.bottom - rect.bottom) <= 0.5f;
        }
        return count;
    }

    KcTestClock m_clock;
    KcRecordingDeviceScope m_device;
    KcTempFolder m_folder;
};

TEST_F(PDAFramesTest, ThePauseTextShowsOnlyOnceTheBarHasStoppedGrowing)
{
    Game().SetScreen("qcPauseScreen");
    Frame();
    int moving_frames = 0;
    while (qcShadyBar::Vertical().IsMoving() && moving_frames < 50) {
        EXPECT_EQ(Texts("Paused"), 0u) << "frame " << moving_frames;
        Frame();
        ++moving_frames;
    }
    ASSERT_GT(moving_frames, 0) << "the bar grows from clear";
    ASSERT_FALSE(qcShadyBar::Vertical().IsMoving());
    EXPECT_EQ(qcShadyBar::Vertical().Width(), 640) << "over the whole screen";
    Frame();
    EXPECT_EQ(Texts("Paused"), 1u);
}

// With the flag cleared there is no movie, no fade, no scan wash and no
// flicker: nothing covers the screen, as the scan wash does with the flag.
TEST_F(PDAFramesTest, WithTheShowMovieFlagClearedOnlyTheBarsAndOverlaysDraw)
{
    const KcRect<float> screen(0.0f, 0.0f, 640.0f, 480.0f);
    Game().SetScreen("qcPDAOverlayManager");
    Game().AddOverlayScreen("qcNotYetImplementedScreen");
    Frame();
    Frame();
    EXPECT_GE(Covering(screen), 1u) << "the scan wash";
    qcPDAOverlayManager::SetMovie(nullptr, false);
    Frame();
    EXPECT_EQ(Covering(screen), 0u);
    EXPECT_FALSE(m_device->Primitives().empty()) << "the overlay still draws";
}

// The band's 37-pixel rising half starts at its top, which comes back to
// the same place every 3 seconds and is half the sweep on after 1.5.
TEST_F(PDAFramesTest, TheScanBandSweepsDownTheScreenEveryThreeSeconds)
{
    auto band_top = [this] {
        m_device->Forget();
        KcGraphicsEngine::Instance().SetPixelState();
        QDrawScanLayer(1.0f);
        for (const tPrimitive& primitive : m_device->Primitives()) {
            const KcRect<float> bounds = KBoundsOf(primitive);
            if (bounds.right - bounds.left == 640.0f && std::fabs(bounds.bottom - bounds.top - 37.0f) < 0.01f) {
                return bounds.top;
            }
        }
        ADD_FAILURE() << "no band";
        return 0.0f;
    };
    Steps(1, 100);
    const float first = band_top();
    const unsigned start = KnTimeWin32::AppTime();
    Steps(15, 100);
    const float half = band_top();
    Steps(15, 100);
    const float again = band_top();
    ASSERT_EQ(KnTimeWin32::AppTime() - start, 3000u);
    EXPECT_FLOAT_EQ(again, first);
    const float sweep = 480.0f + 40.0f;
    EXPECT_NEAR(std::fmod(half - first + sweep, sweep), sweep / 2.0f, 0.01f);
}

// 213 pixels in half a second: the panel's top edge goes from -200 to 13
// in five frames of a tenth of a second, 42.6 pixels each (the edge drawn
// at the whole pixel towards 0), and back.
TEST_F(PDAFramesTest, ThePopUpPanelSlidesToThirteenPixelsInHalfASecond)
{
    qcPopUpCommsScreen panel;
    qcPopUpCommsScreen::SetInstance(&panel);
    EXPECT_FLOAT_EQ(panel.Speed(), 426.0f);
    qcPopUpCommsScreen::Open();
    for (int expected : {-157, -114, -72, -29, 13}) {
        EXPECT_EQ(panel.State(), qcPopUpCommsScreen::S_Opening);
        Steps(1, 100);
        panel.Tick();
        EXPECT_EQ(panel.Position(), expected);
    }
    EXPECT_EQ(panel.State(), qcPopUpCommsScreen::S_Open);
    m_device->Forget();
    panel.Render();
    EXPECT_GE(Covering({26.0f, 26.0f, 240.0f, 200.0f}), 1u) << "the border 7 pixels round the portrait's box";
    qcPopUpCommsScreen::Close();
    for (int frame = 0; frame < 5; ++frame) {
        Steps(1, 100);
        panel.Tick();
    }
    EXPECT_EQ(panel.Position(), -200);
    EXPECT_EQ(panel.State(), qcPopUpCommsScreen::S_Closed);
    qcPopUpCommsScreen::SetInstance(nullptr);
}

// 0.4 of opacity in 0.5 s each way, as game time runs.
TEST_F(PDAFramesTest, AScriptScreenDimsWhileThePopUpConversationRuns)
{
    qcComms::Create();
    KnTimeWin32::GameTimerStart();
    Game().SetScreen("qcSPBaseScreen");
    Frame();
    auto* screen = KObjectCast<qiSPGUIScreen>(Game().CurrentScreen());
    ASSERT_NE(screen, nullptr);
    EXPECT_FLOAT_EQ(screen->Opacity(), 1.0f);
    qcConversation* conversation = qcComms::Instance()->CreateConversation(0, false);
    ASSERT_TRUE(conversation && conversation->Begin());
    for (float expected : {0.92f, 0.84f, 0.76f, 0.68f, 0.6f, 0.6f}) {
        Frame();
        EXPECT_NEAR(screen->Opacity(), expected, 1e-4f);
    }
    qcComms::Instance()->Abort(false);
    for (int frame = 0; frame < 20; ++frame) {
        Frame();
    }
    EXPECT_FLOAT_EQ(screen->Opacity(), 1.0f) << "back once the panel has closed";
    Game().ClearAllScreens();
    Frame();
    qcComms::Destroy();
}
}  // namespace
