/*
 * Checks the console's single instance, the routing of trace lines into it, its ring of 400 lines
 * with a movable view, and the band of text it draws. The trace tests replace the debug settings
 * provider and put it back afterwards. The ring tests print numbered lines, so a line's text tells
 * which print it came from, and read the drawing back from a recording device. Both fixtures
 * restore the global state they change, since the console, developer mode and trace settings are
 * shared by the whole process.
 */
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/app/Console.h"
#include "engine/app/InputMessages.h"
#include "engine/gui/Font.h"
#include "engine/render/GraphicsEngine.h"
#include "engine/resources/ResourceManager.h"
#include "engine/utils/Debug.h"
#include "engine/utils/DebugSettings.h"
#include "engine/utils/DeveloperMode.h"
#include "support/GraphicsTesting.h"
#include "support/TempFolder.h"

namespace
{
// The settings provider takes no arguments, so the wanted flag reaches it through this variable.
bool s_to_console = false;

KcDebugSettings ConsoleSettings()
{
    KcDebugSettings settings;
    settings.trace_to_console = s_to_console;
    return settings;
}

// Routes trace lines with the console flag as given, then puts trace back.
class ConsoleTraceTest : public ::testing::Test
{
protected:
    // To be called once in each test, before anything is traced. A second call would save
    // ConsoleSettings itself as the provider to restore, and without a call TearDown would put
    // back a null one.
    void Route(bool to_console)
    {
        s_to_console = to_console;
        m_developer_mode = KcDeveloperMode::IsEnabled();
        m_previous = KDebugSetSettingsProvider(ConsoleSettings);
        KDebugResetTrace();
    }
    void TearDown() override
    {
        // The console goes first, so that the purge finds its resources released; the trace is
        // reset before the former provider returns.
        KcConsole::Destroy();
        KPurgeTestResources();
        KDebugResetTrace();
        KDebugSetSettingsProvider(m_previous);
        KcDeveloperMode::Enable(m_developer_mode);
    }

private:
    KDebugSettingsProvider m_previous = nullptr;
    bool m_developer_mode = false;
};
}

TEST(ConsoleTest, OneInstanceFromCreateToDestroy)
{
    EXPECT_EQ(KcConsole::Instance(), nullptr);
    KcConsole* console = KcConsole::Create();
    EXPECT_EQ(KcConsole::Instance(), console);
    // A second Create hands back the existing console instead of replacing it.
    EXPECT_EQ(KcConsole::Create(), console);
    console->Print("a\n");
    console->Print("b");
    EXPECT_EQ(console->ScrollBack(), "a\nb");
    KcConsole::Destroy();
    EXPECT_EQ(KcConsole::Instance(), nullptr);
    KPurgeTestResources();
}

TEST_F(ConsoleTraceTest, TraceLinesReachTheConsoleWhenRoutedThere)
{
    Route(true);
    KcConsole::Create();
    KTrace(0, "to the console %d\n", 7);
    const KcString& text = KcConsole::Instance()->ScrollBack();
    // The start line is in a console created after Route, so the trace begins with the first line
    // traced and not with the reset.
    EXPECT_TRUE(text.Contains("Tarn trace output started\n"));
    EXPECT_TRUE(text.Contains("TARN:     [unknown] to the console 7\n"));
}

TEST_F(ConsoleTraceTest, TraceLinesStayOutOfTheConsoleOtherwise)
{
    Route(false);
    KcConsole::Create();
    KTrace(0, "elsewhere\n");
    EXPECT_TRUE(KcConsole::Instance()->ScrollBack().IsEmpty());
}

TEST_F(ConsoleTraceTest, NoConsoleNoHarm)
{
    // Tracing to the console while there is none must neither fail nor create one.
    Route(true);
    KTrace(0, "nobody listens\n");
    EXPECT_EQ(KcConsole::Instance(), nullptr);
}

namespace
{
typedef KcGraphicsEngine E;

// In the tests below, number 0 shows or hides the console, 1 moves the view up a line and 3 moves
// it down a line.
KmInputButton* Command(unsigned number)
{
    return new KmInputButton(number, 0x1);
}

// A console over an 800 × 600 viewport whose font is 8 pixels high, in
// developer mode; drawing goes to the recording device.
class ConsoleRingTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        m_p_folder = new KcTempFolder();
        std::filesystem::create_directories(m_p_folder->Path("fonts"));
        std::unique_ptr<KcFont> font = KMakeTestFont();
        // Without a descent the font is 8 pixels high, which the positions expected below rest on.
        font->SetDescent(0);
        ASSERT_TRUE(font->WriteToFile(m_p_folder->Path("fonts/console_eight.frf").c_str()));
        KcResourceManager::Instance().AddSearchPath(m_p_folder->Path("").c_str());
    }
    static void TearDownTestSuite()
    {
        delete m_p_folder;
        m_p_folder = nullptr;
    }
    // The font address and the mode are saved by the initialisers, before the body changes them.
    // The recording device, being a member, already exists when the console is created and
    // outlasts the destructor's body.
    ConsoleRingTest() : m_font_url(KcConsole::m_font_url), m_developer_mode(KcDeveloperMode::IsEnabled())
    {
        KcConsole::m_font_url = "font:/fonts/console_eight";
        KcDeveloperMode::Enable(true);
        m_console = KcConsole::Create();
        KcGraphicsEngine::Instance().SetViewport({0, 0, 800, 600}, false);
    }
    ~ConsoleRingTest() override
    {
        KcConsole::Destroy();
        KPurgeTestResources();
        KcConsole::m_font_url = m_font_url;
        KcDeveloperMode::Enable(m_developer_mode);
        KcGraphicsEngine::Instance().SetViewportToWindow();
    }
    // Each number is a Print of its own and so takes one line of the ring; both ends are included.
    void PrintNumbered(int first, int last)
    {
        for (int i = first; i <= last; ++i) {
            m_console->Print(std::to_string(i).c_str());
        }
    }
    std::vector<KcRecordingGraphicsDevice::sPrimitive> Rendered()
    {
        // Forgets earlier drawing, so that the result holds this one Render alone.
        m_device->Forget();
        m_console->Render();
        return m_device->Primitives();
    }

    static KcTempFolder* m_p_folder;
    KcRecordingDeviceScope m_device;
    KcString m_font_url;
    bool m_developer_mode;
    KcConsole* m_console = nullptr;
};
KcTempFolder* ConsoleRingTest::m_p_folder = nullptr;
}  // namespace

TEST_F(ConsoleRingTest, TheFourHundredAndFirstLineOverwritesTheFirst)
{
    PrintNumbered(1, 401);
    EXPECT_EQ(m_console->LineCount(), 400u);
    EXPECT_EQ(m_console->Line(0), "401");
    EXPECT_EQ(m_console->Line(1), "2");
    EXPECT_EQ(m_console->ViewIndex(), 0);
    // More steps than the ring has lines: the view goes back from slot 0 through 399 and stops at
    // slot 1, the oldest line and the next to be overwritten.
    for (int i = 0; i < 500; ++i) {
        m_console->ScrollLineUp();
    }
    EXPECT_EQ(m_console->ViewIndex(), m_console->WriteIndex());
    EXPECT_EQ(m_console->Line(m_console->ViewIndex()), "2");
}

TEST_F(ConsoleRingTest, ScrollingUpStopsAtTheFirstLineOfARingNotYetFull)
{
    // The view starts at index 2, so five steps up stop at 0 and three steps down stop at 2 again.
    PrintNumbered(1, 3);
    for (int i = 0; i < 5; ++i) {
        m_console->ScrollLineUp();
    }
    EXPECT_EQ(m_console->ViewIndex(), 0);
    m_console->ScrollLineDown();
    m_console->ScrollLineDown();
    m_console->ScrollLineDown();
    EXPECT_EQ(m_console->ViewIndex(), 2);
}

TEST_F(ConsoleRingTest, TheViewFollowsNewLinesOnlyAtTheEnd)
{
    PrintNumbered(1, 5);
    EXPECT_EQ(m_console->ViewIndex(), 4);
    m_console->ScrollLineUp();
    PrintNumbered(6, 7);
    EXPECT_EQ(m_console->ViewIndex(), 3);
    m_console->ScrollToEnd();
    EXPECT_EQ(m_console->ViewIndex(), 6);
    PrintNumbered(8, 8);
    EXPECT_EQ(m_console->ViewIndex(), 7);
}

TEST_F(ConsoleRingTest, AFinalLineEndIsStoredAsABlank)
{
    // Only a line end at the very end turns into a blank; one inside the text is kept, and
    // printing nothing still uses up a line.
    m_console->Print("one\n");
    m_console->Print("two\nthree");
    m_console->Print("");
    EXPECT_EQ(m_console->Line(0), "one ");
    EXPECT_EQ(m_console->Line(1), "two\nthree");
    EXPECT_EQ(m_console->Line(2), "");
}

TEST_F(ConsoleRingTest, TheBandCoversHalfTheLinesThatFit)
{
    // The results fit rows one pixel higher than the font and a half that is rounded up: 600 / 9
    // gives 66 rows and 33, 600 / 11 gives 54 and 27, 10 / 9 gives 1 and 1, and 5 pixels hold no
    // row.
    EXPECT_EQ(KcConsole::BandLines(600, 8), 33);
    EXPECT_EQ(KcConsole::BandLines(600, 10), 27);
    EXPECT_EQ(KcConsole::BandLines(10, 8), 1);
    EXPECT_EQ(KcConsole::BandLines(5, 8), 0);

    m_console->SendMessage(Command(0));
    PrintNumbered(1, 40);
    const auto drawn = Rendered();
    // The band comes first, then 33 lines from the newest upwards. Rows are 9 pixels apart, so the
    // band is 33 × 9 = 297 high plus half a pixel at each edge, 40 stands at 288 and 40 - 32 = 8
    // at 0.
    ASSERT_EQ(drawn.size(), 34u);
    EXPECT_EQ(KBoundsOf(drawn[0]), KcRect<float>(-0.5f, -0.5f, 800.5f, 297.5f));
    EXPECT_EQ(drawn[0].m_blend, E::B_AlphaPlusInvAlpha);
    EXPECT_FLOAT_EQ(drawn[0].m_vertices[0].m_state.m_r, 0.0f);
    EXPECT_FLOAT_EQ(drawn[0].m_vertices[0].m_state.m_alpha, 0.5f);
    EXPECT_EQ(KDecodeText(drawn[1]), "40");
    EXPECT_EQ(KTextOrigin(drawn[1]), KcPoint<float>(1, 288));
    EXPECT_EQ(drawn[1].m_blend, E::B_OnePlusOne);
    EXPECT_FLOAT_EQ(drawn[1].m_vertices[0].m_state.m_g, 1.0f);
    EXPECT_EQ(KDecodeText(drawn[33]), "8");
    EXPECT_EQ(KTextOrigin(drawn[33]), KcPoint<float>(1, 0));
}

TEST_F(ConsoleRingTest, TextStopsAtTheOldestLineAndAnEmptyRingDrawsTheBandAlone)
{
    m_console->SendMessage(Command(0));
    EXPECT_EQ(Rendered().size(), 1u);
    PrintNumbered(1, 3);
    const auto drawn = Rendered();
    // The band and three lines; the oldest stands two rows above the newest, at 288 - 2 × 9 = 270.
    ASSERT_EQ(drawn.size(), 4u);
    EXPECT_EQ(KDecodeText(drawn[3]), "1");
    EXPECT_EQ(KTextOrigin(drawn[3]), KcPoint<float>(1, 270));
}

TEST_F(ConsoleRingTest, OutsideDeveloperModeCommandsAreIgnoredAndNothingDrawnButLinesKept)
{
    PrintNumbered(1, 3);
    KcDeveloperMode::Enable(false);
    // Both the show command and the scroll command are ignored, so the console stays hidden and
    // the view stays on the third line.
    m_console->SendMessage(Command(0));
    m_console->SendMessage(Command(1));
    EXPECT_FALSE(m_console->IsVisible());
    EXPECT_EQ(m_console->ViewIndex(), 2);
    PrintNumbered(4, 4);
    EXPECT_EQ(m_console->LineCount(), 4u);
    EXPECT_TRUE(Rendered().empty());

    KcDeveloperMode::Enable(true);
    m_console->SendMessage(Command(0));
    EXPECT_TRUE(m_console->IsVisible());
    // The band and four lines, including the one printed while developer mode was off.
    EXPECT_EQ(Rendered().size(), 5u);
    m_console->SendMessage(Command(0));
    EXPECT_TRUE(Rendered().empty());
}

TEST_F(ConsoleRingTest, ScrollCommandsMoveTheView)
{
    PrintNumbered(1, 5);
    m_console->SendMessage(Command(1));
    m_console->SendMessage(Command(1));
    EXPECT_EQ(m_console->ViewIndex(), 2);
    m_console->SendMessage(Command(3));
    EXPECT_EQ(m_console->ViewIndex(), 3);
    // Command 2 takes the view from 3 to the newest line, at 4.
    m_console->SendMessage(Command(2));
    EXPECT_EQ(m_console->ViewIndex(), 4);
}
