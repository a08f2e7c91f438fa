#include "engine/utils/NativeConsole.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <termios.h>
#include <unistd.h>

#include "engine/utils/Debug.h"
#include "engine/utils/DebugSettings.h"
#include "engine/utils/DeveloperMode.h"

namespace
{
// Puts two handles in the place of standard input and output for as long as
// it lives.
class cStandardHandles
{
public:
    cStandardHandles(int input, int output) : m_saved_input(dup(STDIN_FILENO)), m_saved_output(dup(STDOUT_FILENO))
    {
        std::fflush(stdout);
        dup2(input, STDIN_FILENO);
        dup2(output, STDOUT_FILENO);
    }
    ~cStandardHandles()
    {
        Restore(m_saved_input, STDIN_FILENO);
        Restore(m_saved_output, STDOUT_FILENO);
    }
    cStandardHandles(const cStandardHandles&) = delete;
    cStandardHandles& operator=(const cStandardHandles&) = delete;

private:
    // A handle that was closed before (CI may run without standard input)
    // is closed again.
    static void Restore(int saved, int handle)
    {
        if (saved < 0) {
            close(handle);
            return;
        }
        dup2(saved, handle);
        close(saved);
    }

    int m_saved_input;
    int m_saved_output;
};

// The console opened on two pipes: the keyboard, which the test types into,
// and the screen, which it reads without waiting.
class NativeConsoleTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        int keyboard[2];
        int screen[2];
        ASSERT_EQ(pipe2(keyboard, O_CLOEXEC), 0);
        ASSERT_EQ(pipe2(screen, O_CLOEXEC), 0);
        bool opened;
        {
            cStandardHandles standard(keyboard[0], screen[1]);
            opened = KnNativeConsoleWin32::Open();
        }
        close(keyboard[0]);
        close(screen[1]);
        m_keyboard = keyboard[1];
        m_screen = screen[0];
        fcntl(m_screen, F_SETFL, O_NONBLOCK);
        ASSERT_TRUE(opened);
        // Ends whatever line an earlier test left half typed.
        KcString ignored;
        Type("\n");
        ASSERT_GT(CallsUntilLine(ignored, 1000), 0);
        Screen();
    }

    void TearDown() override
    {
        KnNativeConsoleWin32::Close();
        EndTyping();
        close(m_screen);
    }

    void Type(const std::string& keys)
    {
        ASSERT_EQ(write(m_keyboard, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
    }

    void EndTyping()
    {
        if (m_keyboard >= 0)
            close(m_keyboard);
        m_keyboard = -1;
    }

    std::string Screen()
    {
        std::string text;
        char buffer[4096];
        ssize_t n;
        while ((n = read(m_screen, buffer, sizeof buffer)) > 0)
            text.append(buffer, static_cast<size_t>(n));
        return text;
    }

    // Feeds InputAsync one call per key until it reports a line.
    int CallsUntilLine(KcString& line, int limit)
    {
        for (int call = 1; call <= limit; ++call) {
            if (KnNativeConsoleWin32::InputAsync(line))
                return call;
        }
        return 0;
    }

    int m_keyboard = -1;
    int m_screen = -1;
};

TEST_F(NativeConsoleTest, OutputReachesTheScreen)
{
    EXPECT_TRUE(KnNativeConsoleWin32::IsOpen());
    KnNativeConsoleWin32::Output("plain ");
    KnNativeConsoleWin32::Output(KcString("string\n"));
    KnNativeConsoleWin32::Output(static_cast<const char*>(nullptr));
    // A pipe is no terminal and has no title to set.
    KnNativeConsoleWin32::SetTitle("title");
    EXPECT_EQ(Screen(), "plain string\n");
}

TEST_F(NativeConsoleTest, OpeningAgainKeepsTheConsole)
{
    EXPECT_TRUE(KnNativeConsoleWin32::Open());
    KnNativeConsoleWin32::Output("still here");
    EXPECT_EQ(Screen(), "still here");
}

TEST_F(NativeConsoleTest, AsyncInputTakesOneKeyPerCallAndEditsTheLine)
{
    KcString line = "untouched";
    EXPECT_FALSE(KnNativeConsoleWin32::InputAsync(line));
    EXPECT_EQ(line, "untouched");

    Type("ab\bc\r");
    // Four keys that complete nothing, then the carriage return.
    EXPECT_EQ(CallsUntilLine(line, 10), 5);
    EXPECT_EQ(line, "ac");
    EXPECT_EQ(Screen(), "ab\b \bc\r\n");

    Type("\x7f\x7fxy\x7fz\n");
    EXPECT_EQ(CallsUntilLine(line, 10), 7);
    EXPECT_EQ(line, "xz");
    // A backspace on an empty line is echoed but erases nothing.
    EXPECT_EQ(Screen(), "\b\bxy\b \bz\r\n");

    Type("\n");
    EXPECT_EQ(CallsUntilLine(line, 10), 1);
    EXPECT_EQ(line, "");
}

TEST_F(NativeConsoleTest, AsyncLineKeepsItsFirst256Characters)
{
    std::string typed;
    for (int i = 0; i < 300; ++i)
        typed += static_cast<char>('a' + i % 26);
    Type(typed + "\r");
    KcString line;
    EXPECT_EQ(CallsUntilLine(line, 400), 301);
    EXPECT_EQ(std::string(line.CString()), typed.substr(0, 256));
}

TEST_F(NativeConsoleTest, AsyncInputReportsNothingAtTheEndOfInput)
{
    Type("ab");
    EndTyping();
    KcString line;
    EXPECT_EQ(CallsUntilLine(line, 10), 0);
}

struct sConsoleLineCase
{
    const char* typed;
    const char* line;
};

TEST_F(NativeConsoleTest, BlockingInputReadsOneLineAtATime)
{
    Type("hello world\r\n\r\nlast");
    EndTyping();
    const sConsoleLineCase cases[] = {
        {"first line", "hello world"}, {"empty line", ""}, {"line ended by the end of input", "last"}};
    KcString line;
    for (const sConsoleLineCase& c : cases) {
        ASSERT_TRUE(KnNativeConsoleWin32::Input(line)) << c.typed;
        EXPECT_EQ(line, c.line) << c.typed;
    }
    EXPECT_FALSE(KnNativeConsoleWin32::Input(line));
}

TEST_F(NativeConsoleTest, BlockingInputLeavesTheRestOfALongLine)
{
    std::string typed(300, 'q');
    Type(typed + "\n");
    EndTyping();
    KcString line;
    ASSERT_TRUE(KnNativeConsoleWin32::Input(line));
    EXPECT_EQ(line.Length(), 256u);
    ASSERT_TRUE(KnNativeConsoleWin32::Input(line));
    EXPECT_EQ(line.Length(), 44u);
}

TEST_F(NativeConsoleTest, ClosedConsoleDoesNothing)
{
    EXPECT_TRUE(KnNativeConsoleWin32::Close());
    EXPECT_FALSE(KnNativeConsoleWin32::IsOpen());
    EXPECT_FALSE(KnNativeConsoleWin32::Close());

    KnNativeConsoleWin32::Output("lost");
    KnNativeConsoleWin32::SetTitle("lost");
    KcString line = "untouched";
    EXPECT_FALSE(KnNativeConsoleWin32::Input(line));
    EXPECT_FALSE(KnNativeConsoleWin32::InputAsync(line));
    EXPECT_EQ(line, "untouched");
    // The console let go of its copies of the pipes: nothing writes to the
    // screen and nothing reads the keyboard.
    char end;
    EXPECT_EQ(read(m_screen, &end, 1), 0);
    pollfd keyboard = {m_keyboard, 0, 0};
    ASSERT_EQ(poll(&keyboard, 1, 0), 1);
    EXPECT_TRUE(keyboard.revents & POLLERR);
}

TEST_F(NativeConsoleTest, TraceLinesReachTheConsoleWhileItIsOpen)
{
    // The default settings switch developer mode off; it is put back after.
    bool developer_mode = KcDeveloperMode::IsEnabled();
    const KDebugSettingsProvider previous = KDebugSetSettingsProvider(nullptr);
    KDebugResetTrace();
    KTrace(0, "to the console %d\n", 42);
    std::string screen = Screen();
    EXPECT_NE(screen.find("Tarn trace output started\n"), std::string::npos);
    EXPECT_NE(screen.find("TARN:     [unknown] to the console 42\n"), std::string::npos);

    KnNativeConsoleWin32::Close();
    KTrace(0, "nowhere\n");
    EXPECT_EQ(Screen(), "");
    KDebugResetTrace();
    KDebugSetSettingsProvider(previous);
    KcDeveloperMode::Enable(developer_mode);
}

// ---- on a terminal ---------------------------------------------------------

// A pseudo-terminal: the console opens on its terminal side, the test plays
// the keyboard and screen on the other.
class NativeConsoleTerminalTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_controller = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (m_controller < 0)
            GTEST_SKIP() << "no pseudo-terminals here";
        ASSERT_EQ(grantpt(m_controller), 0);
        ASSERT_EQ(unlockpt(m_controller), 0);
        m_terminal = open(ptsname(m_controller), O_RDWR | O_NOCTTY | O_CLOEXEC);
        ASSERT_GE(m_terminal, 0);
        fcntl(m_controller, F_SETFL, O_NONBLOCK);
    }

    void TearDown() override
    {
        KnNativeConsoleWin32::Close();
        if (m_terminal >= 0)
            close(m_terminal);
        if (m_controller >= 0)
            close(m_controller);
    }

    bool OpenConsole()
    {
        cStandardHandles standard(m_terminal, m_terminal);
        return KnNativeConsoleWin32::Open();
    }

    termios Settings() const
    {
        termios settings = {};
        tcgetattr(m_terminal, &settings);
        return settings;
    }

    std::string ScreenNow()
    {
        std::string text;
        char buffer[1024];
        ssize_t n;
        while ((n = read(m_controller, buffer, sizeof buffer)) > 0)
            text.append(buffer, static_cast<size_t>(n));
        return text;
    }

    // A terminal passes data on a moment later; waits up to a second for it.
    std::string Screen(size_t length)
    {
        std::string text = ScreenNow();
        for (int attempt = 0; attempt < 1000 && text.size() < length; ++attempt) {
            usleep(1000);
            text += ScreenNow();
        }
        return text;
    }

    int m_controller = -1;
    int m_terminal = -1;
};

TEST_F(NativeConsoleTerminalTest, KeysArriveOneAtATimeWithoutEchoUntilClosed)
{
    termios before = Settings();
    ASSERT_TRUE(before.c_lflag & ICANON);
    ASSERT_TRUE(OpenConsole());
    termios during = Settings();
    EXPECT_FALSE(during.c_lflag & ICANON);
    EXPECT_FALSE(during.c_lflag & ECHO);
    // Interrupt keys still work.
    EXPECT_TRUE(during.c_lflag & ISIG);

    // A key without a line end can be taken at once, and only the console
    // echoes it.
    ASSERT_EQ(write(m_controller, "k", 1), 1);
    KcString line;
    std::string echoed;
    for (int attempt = 0; attempt < 1000 && echoed.empty(); ++attempt) {
        EXPECT_FALSE(KnNativeConsoleWin32::InputAsync(line));
        usleep(1000);
        echoed = ScreenNow();
    }
    EXPECT_EQ(echoed + ScreenNow(), "k");

    EXPECT_TRUE(KnNativeConsoleWin32::Close());
    termios after = Settings();
    EXPECT_EQ(after.c_lflag, before.c_lflag);
}

TEST_F(NativeConsoleTerminalTest, TitleIsSetOnATerminalAndCutTo255Characters)
{
    ASSERT_TRUE(OpenConsole());
    std::string title(300, 't');
    KnNativeConsoleWin32::SetTitle(title.c_str());
    std::string expected = "\033]0;" + std::string(255, 't') + "\a";
    EXPECT_EQ(Screen(expected.size()), expected);
}
}  // namespace
