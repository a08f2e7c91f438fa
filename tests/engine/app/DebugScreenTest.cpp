/*
 * Checks the debug pages for statistics, profile, frame rate and tasks: which commands switch
 * them, what they draw, and that they draw only in developer mode. A page is rendered into a
 * recording device, and the primitives are decoded back into text, positions and shades. The
 * simpler tests use a page by itself, while the frame rate tests start a whole game because that
 * page lists the game's screen stack. A test clock moves time by hand, so frame times are exact.
 */
#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/app/DebugScreen.h"
#include "engine/app/Game.h"
#include "engine/app/InputMessages.h"
#include "engine/gui/Font.h"
#include "engine/render/GraphicsEngine.h"
#include "engine/resources/ResourceManager.h"
#include "engine/utils/DeveloperMode.h"
#include "engine/utils/NativeTime.h"
#include "engine/utils/Statistic.h"
#include "support/GraphicsTesting.h"
#include "support/RecordingScreen.h"
#include "support/RunningGame.h"
#include "support/TempFolder.h"
#include "support/TestClock.h"

namespace
{
typedef KcRecordingGraphicsDevice::sPrimitive tPrimitive;

// The pages draw with the test font, in developer mode unless a test says
// otherwise.
class DebugScreenTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        m_p_folder = new KcTempFolder();
        std::filesystem::create_directories(m_p_folder->Path("fonts"));
        // Written under the name the pages ask for, so their text is drawn with glyphs that
        // KDecodeText can turn back into characters.
        ASSERT_TRUE(KMakeTestFont()->WriteToFile(m_p_folder->Path("fonts/ocrb_8pt.frf").c_str()));
        KcResourceManager::Instance().AddSearchPath(m_p_folder->Path("").c_str());
        KPurgeTestResources();
    }
    static void TearDownTestSuite()
    {
        delete m_p_folder;
        m_p_folder = nullptr;
    }
    // Remembers the mode before switching it on; the destructor puts it back, so a test may switch
    // it freely.
    DebugScreenTest() : m_developer_mode(KcDeveloperMode::IsEnabled()) { KcDeveloperMode::Enable(true); }
    ~DebugScreenTest() override
    {
        KcDeveloperMode::Enable(m_developer_mode);
        KPurgeTestResources();
    }
    std::vector<tPrimitive> Rendered(KiScreen& page)
    {
        // Drops what was drawn before, so that the result belongs to this page and this call.
        m_device->Forget();
        page.Render();
        return m_device->Primitives();
    }
    // Gives one string for each primitive, in drawing order.
    static std::vector<std::string> Texts(const std::vector<tPrimitive>& drawn)
    {
        std::vector<std::string> texts;
        for (const tPrimitive& primitive : drawn) {
            texts.push_back(KDecodeText(primitive));
        }
        return texts;
    }
    // Sends command 0, which switches a page on or, for the profile page, on to its next mode.
    static void Press(KiScreen& page) { page.SendMessage(new KmInputButton(0, 0x1)); }

    static KcTempFolder* m_p_folder;
    KcRecordingDeviceScope m_device;
    bool m_developer_mode;
};
KcTempFolder* DebugScreenTest::m_p_folder = nullptr;

// Looks for a whole text that is equal, not for a part of one.
bool Contains(const std::vector<std::string>& texts, const std::string& text)
{
    for (const std::string& t : texts) {
        if (t == text) {
            return true;
        }
    }
    return false;
}
}  // namespace

TEST_F(DebugScreenTest, HoldsTheFourPagesBottomToTop)
{
    KcDebugScreen screen;
    std::vector<std::string> names;
    for (const KiScreen* page : screen.Overlays()) {
        names.push_back(page->ClassName());
    }
    EXPECT_EQ(names, (std::vector<std::string>{"KcDebugScreenStatistics", "KcDebugScreenProfile", "KcDebugScreenFPS",
                                               "KcDebugScreenTasks"}));
}

TEST_F(DebugScreenTest, ThreeProfilePressesGiveRunTimeLoadTimeOff)
{
    KcDebugScreenProfile page;
    // Activating the page does not turn it on; it draws nothing until the first press.
    page.OnActivate();
    EXPECT_TRUE(Rendered(page).empty());
    Press(page);
    EXPECT_EQ(page.Mode(), KcDebugScreenProfile::M_RunTime);
    EXPECT_TRUE(Contains(Texts(Rendered(page)), "Run-time profile"));
    Press(page);
    EXPECT_EQ(page.Mode(), KcDebugScreenProfile::M_LoadTime);
    EXPECT_TRUE(Contains(Texts(Rendered(page)), "Load-time profile"));
    Press(page);
    EXPECT_EQ(page.Mode(), KcDebugScreenProfile::M_Off);
    EXPECT_TRUE(Rendered(page).empty());
}

// "Other:" is the frame time the user timers leave unaccounted, shown in the
// same unit as the timers above it.
TEST_F(DebugScreenTest, TheProfileShowsUntimedFrameTimeLikeItsTimers)
{
    // The clock is replaced before the timer starts, so the first frame is already measured in
    // test time.
    KcTestClock clock;
    KnTimeWin32::AppTimerStart();
    // Enough even frames to fill the frame-time smoothing.
    for (int frame = 0; frame < 16; ++frame) {
        clock.Advance(20);
        KnTimeWin32::Tick();
    }
    ASSERT_EQ(KnTimeWin32::AppDeltaTime(), 20u);
    // Reset after the warm-up frames, so that the timers hold only the 5 ms measured next.
    KcStatisticRegistry::Instance().ResetAllTimers();
    KcStatisticTimer work("Test work", KcStatisticRegistry::Instance().UserTimer());
    work.Start();
    clock.Advance(5);
    work.Stop();

    KcDebugScreenProfile page;
    Press(page);
    const std::vector<std::string> texts = Texts(Rendered(page));
    const auto other = std::find(texts.begin(), texts.end(), "Other:");
    ASSERT_NE(other, texts.end());
    // Takes the first text from the label onwards that ends in ms with something in front of it.
    // The frame took 20 ms and the user timer 5, which leaves 15.
    const auto value = std::find_if(other, texts.end(), [](const std::string& text) {
        return text.size() > 2 && text.compare(text.size() - 2, 2, "ms") == 0;
    });
    ASSERT_NE(value, texts.end());
    EXPECT_EQ(*value, "15ms");
}

TEST_F(DebugScreenTest, TogglesWorkInAnyModeAndDrawOnlyInDeveloperMode)
{
    KcDebugScreenStatistics statistics;
    KcDebugScreenTasks tasks;
    // Off before the presses: the switches change all the same, and only the drawing is held back
    // until the mode is on again.
    KcDeveloperMode::Enable(false);
    Press(statistics);
    Press(tasks);
    EXPECT_TRUE(statistics.IsShown());
    EXPECT_TRUE(tasks.IsShown());
    EXPECT_TRUE(Rendered(statistics).empty());
    KcDeveloperMode::Enable(true);
    EXPECT_TRUE(Contains(Texts(Rendered(statistics)), "Statistics:"));
    Press(statistics);
    EXPECT_FALSE(statistics.IsShown());
    EXPECT_TRUE(Rendered(statistics).empty());
}

TEST_F(DebugScreenTest, OtherMessagesAndCommandsLeaveTheSwitchAlone)
{
    KcDebugScreenStatistics statistics;
    statistics.SendMessage(new KmInputButton(1, 0x1));
    // A null message has to be ignored too.
    statistics.SendMessage(nullptr);
    EXPECT_FALSE(statistics.IsShown());
}

namespace
{
// A running game whose stack is [main menu, flight screen] with the flight
// screen an overlay manager holding HUD and menu, menu on top.
class FrameRatePageTest : public DebugScreenTest
{
protected:
    FrameRatePageTest()
    {
        // The name decides which class Create makes, so it has to be set first.
        KcApp::m_class_name = "KcRunningGame";
        KcApp::Create();
        KcRunningGame::Instance().Run();
        // Starting the game rebuilds the search list.
        KcResourceManager::Instance().AddSearchPath(m_p_folder->Path("").c_str());
        // A started game's engine covers its window, but this process made the
        // engine, purging the suite's resources, before the device existed.
        KcGraphicsEngine::Instance().SetViewportToWindow();
        auto* flight = new KcScreenOverlayManager;
        flight->Push(new KcScreenB);
        flight->Push(new KcScreenC);
        // The main menu goes in first and the flight screen on top of it, so the menu inside the
        // flight screen is the current one.
        KcRunningGame::Instance().PushScreen(new KcScreenA);
        KcRunningGame::Instance().PushScreen(flight);
        // Two ticks, 20 ms apart on the test clock, leave a frame time above zero, which the rate
        // test needs.
        for (int frame = 0; frame < 2; ++frame) {
            m_clock.Advance(20);
            KcRunningGame::Instance().Tick();
        }
    }
    ~FrameRatePageTest() override
    {
        // Stopping the game drops the cache without freeing what the test's page released.
        KPurgeTestResources();
        KcApp::Destroy();
        KcApp::m_class_name = "";
    }

    // As a member it is in place before the constructor's body starts the game, and it is still
    // there when the destructor's body destroys it.
    KcTestClock m_clock;
};
}  // namespace

TEST_F(FrameRatePageTest, ListsTheStackBottomToTopWithTheCurrentScreenWhite)
{
    KcDebugScreenFPS page;
    const auto drawn = Rendered(page);
    ASSERT_GE(drawn.size(), 4u);
    struct sLine
    {
        const char* m_name;
        float m_x, m_y, m_shade;
    };
    // Names stand 10 pixels apart, with the bottom of the stack at the largest y. The screens held
    // by the overlay manager are set in by 10, from 5 to 15, and only the innermost top screen is
    // white; the others are half grey.
    const sLine lines[] = {{"KcScreenA", 5, 465, 0.5f},
                           {"KcScreenOverlayManager", 5, 455, 0.5f},
                           {"KcScreenB", 15, 445, 0.5f},
                           {"KcScreenC", 15, 435, 1.0f}};
    // The stack is drawn last, so its four names are found from the end, whether or not a rate was
    // drawn before them.
    const size_t first = drawn.size() - 4;
    for (size_t i = 0; i < 4; ++i) {
        const tPrimitive& text = drawn[first + i];
        // The game's own pages hold the built-in font: one glyph per character.
        EXPECT_EQ(KDecodeText(text).size(), std::string(lines[i].m_name).size()) << lines[i].m_name;
        EXPECT_EQ(KTextOrigin(text), KcPoint<float>(lines[i].m_x, lines[i].m_y)) << lines[i].m_name;
        EXPECT_FLOAT_EQ(text.m_vertices[0].m_state.m_r, lines[i].m_shade) << lines[i].m_name;
    }
}

TEST_F(FrameRatePageTest, AFrameTimeOfZeroDrawsNoRate)
{
    KcDebugScreenFPS page;
    ASSERT_GT(KnTimeWin32::AppDeltaTimeSeconds(), 0.0f);
    const KcPoint<float> rate_origin(540, 5);
    const auto timed = Rendered(page);
    // The rate and the four names of the stack. Only the length of the rate's text is checked, as
    // the built-in font gives glyph counts and not characters.
    ASSERT_EQ(timed.size(), 5u);
    EXPECT_EQ(KTextOrigin(timed[0]), rate_origin);
    EXPECT_EQ(KDecodeText(timed[0]).size(), 7u);

    // The tick after the stop is what brings the frame time to zero. A rate is one divided by that
    // time, so there is none to show and only the names are left.
    KnTimeWin32::AppTimerStop();
    KnTimeWin32::Tick();
    ASSERT_EQ(KnTimeWin32::AppDeltaTimeSeconds(), 0.0f);
    const auto untimed = Rendered(page);
    ASSERT_EQ(untimed.size(), 4u);
    for (const tPrimitive& text : untimed) {
        EXPECT_NE(KTextOrigin(text), rate_origin);
    }
    // The timer is shared by the process, so it is started again for whatever runs next.
    KnTimeWin32::AppTimerStart();
}

TEST_F(FrameRatePageTest, DrawsNothingOutsideDeveloperMode)
{
    KcDebugScreenFPS page;
    // The base fixture's destructor puts the mode back.
    KcDeveloperMode::Enable(false);
    EXPECT_TRUE(Rendered(page).empty());
}
