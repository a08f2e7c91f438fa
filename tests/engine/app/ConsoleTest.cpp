#include <gtest/gtest.h>

#include "engine/app/Console.h"
#include "engine/utils/Debug.h"
#include "engine/utils/DebugSettings.h"
#include "engine/utils/DeveloperMode.h"

namespace
{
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
    void Route(bool to_console)
    {
        s_to_console = to_console;
        m_developer_mode = KcDeveloperMode::IsEnabled();
        m_previous = KDebugSetSettingsProvider(ConsoleSettings);
        KDebugResetTrace();
    }
    void TearDown() override
    {
        KcConsole::Destroy();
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
    EXPECT_EQ(KcConsole::Create(), console);
    console->Print("a\n");
    console->Print("b");
    EXPECT_EQ(console->ScrollBack(), "a\nb");
    KcConsole::Destroy();
    EXPECT_EQ(KcConsole::Instance(), nullptr);
}

TEST_F(ConsoleTraceTest, TraceLinesReachTheConsoleWhenRoutedThere)
{
    Route(true);
    KcConsole::Create();
    KTrace(0, "to the console %d\n", 7);
    const KcString& text = KcConsole::Instance()->ScrollBack();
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
    Route(true);
    KTrace(0, "nobody listens\n");
    EXPECT_EQ(KcConsole::Instance(), nullptr);
}
