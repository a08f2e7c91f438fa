/*
 * Checks the error bookkeeping and the trace output of the debug functions. Error state is shared
 * by the whole process, so the tests restore the suppression level they change. On the trace side,
 * TraceTest installs a settings provider and resets the trace; the first line traced after that
 * reads the settings, applies the level and developer mode, opens the log and writes a banner.
 * Tests therefore fill m_settings before their first line, and call KDebugResetTrace() before
 * trying other settings.
 */
#include "engine/utils/Debug.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/utsname.h>
#include <vector>

#include "engine/utils/DebugSettings.h"
#include "engine/utils/DeveloperMode.h"
#include "support/TextPatterns.h"

namespace fs = std::filesystem;

namespace
{
using Option = KcDeveloperMode::eOption;

// ---- errors ----------------------------------------------------------------

TEST(DebugErrorTest, LastErrorReturnsTheLatestCodeOnceThenZero)
{
    KDebugSignalError(error_class_name_not_registered, "Foo", 12);
    // Replaces the code of the error before it, and is the one expected as 0x1025C below.
    KDebugSignalError(error_property_not_writable);
    // Neither describing, registering nor suppressing touches the recorded code.
    KDebugRegisterError(0x10001, "function address asked with an empty name");
    KDebugDescribeError(error_property_not_writable);
    KDebugSuppressErrors(true);
    KDebugSuppressErrors(false);

    EXPECT_EQ(KDebugLastError(), 0x1025Cu);
    EXPECT_EQ(KDebugLastError(), 0u);
}

TEST(DebugErrorTest, SuppressionCountsBelowZeroAndDoesNotStopSignalling)
{
    // The counter outlives a test, so this one depends on the others leaving it at 0.
    ASSERT_EQ(KDebugSuppressLevel(), 0);
    // Lifting a suppression that was not set goes to -1 instead of stopping at 0, so it then takes
    // two suppressions to reach 1.
    KDebugSuppressErrors(false);
    EXPECT_EQ(KDebugSuppressLevel(), -1);
    KDebugSuppressErrors(true);
    KDebugSuppressErrors(true);
    EXPECT_EQ(KDebugSuppressLevel(), 1);

    KDebugSignalError(error_library_not_loaded);
    // Signalled at level 1 and recorded all the same.
    EXPECT_EQ(KDebugLastError(), 0x10065u);
    KDebugSuppressErrors(false);
    EXPECT_EQ(KDebugSuppressLevel(), 0);
}

TEST(DebugErrorTest, EveryCodeIsDescribedAsUnavailable)
{
    // Registering a text first shows that it makes no difference to the answers below.
    KDebugRegisterError(error_class_abstract, "class is abstract");
    for (unsigned code : {0u, 0x10132u, 0x80001u, 0xFFFFFFFFu})
        EXPECT_STREQ(KDebugDescribeError(code), "(message unavailable)") << code;
}

TEST(DebugLocationTest, NamesFileAndLine)
{
    EXPECT_STREQ(KDebugLocationString("engine/Registry.cpp", 42).CString(), "engine/Registry.cpp (42) : ");
    // The line number is not range-checked: -1 is printed as it stands.
    EXPECT_STREQ(KDebugLocationString("x", -1).CString(), "x (-1) : ");
}

// ---- trace -----------------------------------------------------------------

std::string ReadFile(const fs::path& path)
{
    // Binary mode keeps the bytes as written, since tests compare whole files and line sizes. A
    // file that cannot be opened reads as an empty string.
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A final newline does not add an empty entry, so back() is the last line traced.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::stringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// Lets the compiler check the arguments against the format, which is parameter 2, with the
// variable ones starting at 3.
void TraceMessage(const char* channel, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Traces at level 0 on a channel of the caller's choice, null included, whereas KTrace() lines
// come out here under TARN.
void TraceMessage(const char* channel, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    KDebugTraceMessage(0, channel, format, args);
    va_end(args);
}

// Each test starts before the first routed line, with the settings it puts in
// m_settings, in a folder of its own.
class TraceTest : public ::testing::Test
{
protected:
    // Developer mode is saved before anything is traced, because the first line overwrites it from
    // the settings. The settings borrow the characters of m_log, so m_log must not change while
    // they are in use. The reset comes last, once the provider is in place.
    void SetUp() override
    {
        SaveDeveloperMode();
        // A writable array, since mkdtemp() puts the unique name over the X's in place.
        char pattern[] = "/tmp/tarn-trace-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_folder = pattern;
        m_log = m_folder / "trace.log";
        m_settings.log_file = m_log.c_str();
        s_p_settings = &m_settings;
        m_previous_provider = KDebugSetSettingsProvider(ProvideSettings);
        KDebugResetTrace();
    }

    // The order matters. The working folder is left before it is deleted, and the provider goes
    // back before the reset, so that later lines do not read the settings of a fixture that is
    // gone. The reset closes the log before its folder is removed.
    void TearDown() override
    {
        if (!m_previous_folder.empty())
            fs::current_path(m_previous_folder);
        KDebugSetSettingsProvider(m_previous_provider);
        KDebugResetTrace();
        RestoreDeveloperMode();
        fs::remove_all(m_folder);
    }

    // Gets the reading of the settings and the banner over with; tests then call EmptyLog() to
    // look at their own lines alone.
    void StartLog()
    {
        m_settings.trace_to_log = true;
        KTrace(0, "first\n");
    }

    // Truncates the file while the trace may still hold it open. Because the log is opened for
    // appending, the next line lands at the new end, offset 0; a handle that kept its old offset
    // would leave a gap of zero bytes.
    void EmptyLog() { std::ofstream(m_log, std::ios::trunc); }

    bool FolderIsEmpty() const { return fs::is_empty(m_folder); }

    // Relative log names then land in the test's folder.
    void EnterFolder()
    {
        m_previous_folder = fs::current_path();
        fs::current_path(m_folder);
    }

    // A provider is called without arguments, so it finds the running test's settings through the
    // static pointer that SetUp() sets. It answers a copy of them.
    static KcDebugSettings ProvideSettings() { return *s_p_settings; }
    static KcDebugSettings* s_p_settings;

    KcDebugSettings m_settings;
    KDebugSettingsProvider m_previous_provider = nullptr;
    fs::path m_folder;
    fs::path m_log;

private:
    // The mode is switched on before the options are read, so that a mode that is off cannot
    // affect their answers.
    void SaveDeveloperMode()
    {
        m_saved_enabled = KcDeveloperMode::IsEnabled();
        KcDeveloperMode::Enable(true);
        for (int i = 0; i < KcDeveloperMode::option_count; ++i)
            m_saved_options[i] = KcDeveloperMode::IsEnabled(static_cast<Option>(i));
    }

    // Undoes the saving in reverse: the options first, then the mode itself, which saving had
    // switched on.
    void RestoreDeveloperMode()
    {
        for (int i = 0; i < KcDeveloperMode::option_count; ++i)
            KcDeveloperMode::EnableOption(static_cast<Option>(i), m_saved_options[i]);
        KcDeveloperMode::Enable(m_saved_enabled);
    }

    // Stays empty unless EnterFolder() ran, which is how TearDown() knows whether there is a
    // folder to return to.
    fs::path m_previous_folder;
    bool m_saved_enabled = true;
    bool m_saved_options[KcDeveloperMode::option_count] = {};
};

KcDebugSettings* TraceTest::s_p_settings = nullptr;

TEST_F(TraceTest, LevelIsFiveUntilTheFirstLineThenTheConfiguredOne)
{
    m_settings.trace_to_log = true;
    EXPECT_EQ(KDebugLevel(), 5u);

    // Level 3 passes because the limit is still 5 when the call is made. The same call then loads
    // the configured level, 0, which drops the level 1 line after it.
    KTrace(3, "early %d\n", 3);
    EXPECT_EQ(KDebugLevel(), 0u);
    KTrace(1, "dropped\n");
    KTrace(0, "kept\n");

    std::string log = ReadFile(m_log);
    EXPECT_NE(log.find("TARN:     [unknown] early 3\n"), std::string::npos);
    EXPECT_EQ(log.find("dropped"), std::string::npos);
    EXPECT_NE(log.find("TARN:     [unknown] kept\n"), std::string::npos);
}

TEST_F(TraceTest, ConfiguredLevelFiltersKTrace)
{
    m_settings.trace_to_log = true;
    m_settings.trace_level = 3;
    // Needed before the filter can be tested: until a first line has been traced the limit is 5,
    // and level 4 would pass.
    KTrace(0, "first\n");
    EXPECT_EQ(KDebugLevel(), 3u);
    EmptyLog();

    KTrace(3, "three\n");
    KTrace(4, "four\n");
    EXPECT_EQ(ReadFile(m_log), "TARN:     [unknown] three\n");
}

TEST_F(TraceTest, DefaultSettingsDropLevelThreeAndLeaveDeveloperMode)
{
    // Without a provider the built-in settings apply: level 0, no log and developer mode off.
    KDebugSetSettingsProvider(nullptr);
    EnterFolder();

    KTrace(3, "passes the initial level\n");
    EXPECT_EQ(KDebugLevel(), 0u);
    EXPECT_FALSE(KcDeveloperMode::IsEnabled());
    // The log is off by default, so no "tarn.log" appears.
    EXPECT_TRUE(FolderIsEmpty());
}

struct sLineCase
{
    const char* name;
    const char* channel;
    std::string message;
    std::string expected;
};

TEST_F(TraceTest, LineIsChannelPaddedToTenThenModuleFieldThenMessage)
{
    const std::string prefix = "TARN:     [unknown] ";
    // A line holds at most 1023 characters, newline included. The prefix takes 20 of them and
    // leaves 1003, so 1002 characters and a newline fit exactly, while 1003 characters without a
    // newline lose the last one to make room for it.
    const size_t room = 1023 - prefix.size();
    const std::string fill(room, 'a');
    // The channel and its colon are padded to ten together: eight characters get one space, nine
    // get none, and longer names push the rest to the right uncut. An empty channel still prints
    // its colon, a null one only ten spaces.
    const std::vector<sLineCase> cases = {
        {"short channel", "TARN", "Starting devices...\n", prefix + "Starting devices...\n"},
        {"eight characters", "ABCDEFGH", "x\n", "ABCDEFGH: [unknown] x\n"},
        {"nine characters", "ABCDEFGHI", "x\n", "ABCDEFGHI:[unknown] x\n"},
        {"long channel", "LONGCHANNEL", "x\n", "LONGCHANNEL:[unknown] x\n"},
        {"empty channel", "", "x\n", ":         [unknown] x\n"},
        {"null channel", nullptr, "x\n", "          [unknown] x\n"},
        {"no newline", "TARN", "no end", prefix + "no end\n"},
        {"empty message", "TARN", "", prefix + "\n"},
        {"inner newline kept", "TARN", "a\nb", prefix + "a\nb\n"},
        {"newline fits at the end", "TARN", fill.substr(1), prefix + fill.substr(1) + "\n"},
        {"full line with newline", "TARN", fill.substr(1) + "\n", prefix + fill.substr(1) + "\n"},
        {"full line loses last character", "TARN", fill, prefix + fill.substr(1) + "\n"},
        {"overlong message cut", "TARN", fill + fill, prefix + fill.substr(1) + "\n"},
    };
    StartLog();
    for (const sLineCase& c : cases) {
        EmptyLog();
        TraceMessage(c.channel, "%s", c.message.c_str());
        std::string line = ReadFile(m_log);
        EXPECT_EQ(line, c.expected) << c.name;
        EXPECT_LE(line.size(), 1023u) << c.name;
    }
}

TEST_F(TraceTest, LineFormatsItsArguments)
{
    StartLog();
    EmptyLog();
    TraceMessage("GAME", "%s has %d ships, %.1f%%\n", "Hoffer's Wake", 12, 37.5);
    EXPECT_EQ(ReadFile(m_log), "GAME:     [unknown] Hoffer's Wake has 12 ships, 37.5%\n");
}

TEST_F(TraceTest, SetUpDiscardsTheOldLogAndWritesTheBanner)
{
    // Setting up truncates the file, although later lines append to it. Anything left of the
    // earlier run would break the count below, which is seven banner lines and the one traced.
    std::ofstream(m_log) << "an earlier run\n";
    m_settings.trace_to_log = true;
    KTrace(0, "first\n");

    std::vector<std::string> lines = Lines(ReadFile(m_log));
    ASSERT_EQ(lines.size(), 8u);
    const std::string rule(182, '-');
    utsname system = {};
    ASSERT_EQ(uname(&system), 0);
    EXPECT_EQ(lines[0], rule);
    EXPECT_EQ(lines[1], "Tarn trace output started");
    // The day of the month is padded with a space, not a zero, as in the text of asctime().
    EXPECT_TRUE(MatchesPattern(lines[2], R"(Time: \w{3} \w{3} [ \d]\d \d\d:\d\d:\d\d \d{4})")) << lines[2];
    EXPECT_TRUE(MatchesPattern(lines[3], R"(User: "[^"]*" on "[^"]+")")) << lines[3];
    EXPECT_TRUE(MatchesPattern(lines[4], "Operating system: " + std::string(system.sysname) +
                                             R"( version \d+\.\d+ \[Build #\d+\])"))
        << lines[4];
    EXPECT_EQ(lines[5], "Trace messages routed to log file");
    EXPECT_EQ(lines[6], rule);
    EXPECT_EQ(lines[7], "TARN:     [unknown] first");
}

TEST_F(TraceTest, OperatingSystemVersionComesFromTheKernelRelease)
{
    utsname system = {};
    ASSERT_EQ(uname(&system), 0);
    int major = 0, minor = 0, patch = 0;
    // Reading stops at the first text that does not fit, so a release such as "6.1.0-13-generic"
    // gives 6, 1 and 0. Numbers that are absent stay 0.
    std::sscanf(system.release, "%d.%d.%d", &major, &minor, &patch);
    StartLog();
    std::string expected = "Operating system: " + std::string(system.sysname) + " version " + std::to_string(major) +
                           "." + std::to_string(minor) + " [Build #" + std::to_string(patch) + "]\n";
    EXPECT_NE(ReadFile(m_log).find(expected), std::string::npos);
}

TEST_F(TraceTest, EveryLineReopensTheLogForAppending)
{
    StartLog();
    KTrace(0, "second\n");
    EXPECT_EQ(Lines(ReadFile(m_log)).back(), "TARN:     [unknown] second");

    // A log held open would keep writing into the removed file.
    fs::remove(m_log);
    // The file comes back under its old path with this line alone; creating it again does not
    // repeat the banner.
    KTrace(0, "third\n");
    EXPECT_EQ(ReadFile(m_log), "TARN:     [unknown] third\n");
}

// The log is held open between lines, so a line costs a write and a flush
// rather than an open and a close.
TEST_F(TraceTest, TheLogStaysOpenBetweenLines)
{
    // Counts the descriptors of this process that point at the log, using the links Linux keeps in
    // /proc/self/fd. The overload with an error code does not throw when a link cannot be read; it
    // gives an empty path, which matches nothing.
    const auto open_logs = [&] {
        int count = 0;
        for (const fs::directory_entry& entry : fs::directory_iterator("/proc/self/fd")) {
            std::error_code error;
            count += fs::read_symlink(entry.path(), error) == m_log;
        }
        return count;
    };
    StartLog();
    for (int i = 0; i < 3; ++i) {
        KTrace(0, "line %d\n", i);
        EXPECT_EQ(open_logs(), 1);
        EXPECT_EQ(Lines(ReadFile(m_log)).back(), "TARN:     [unknown] line " + std::to_string(i));
    }
    // A reset closes the file as well as forgetting the settings.
    KDebugResetTrace();
    EXPECT_EQ(open_logs(), 0);
}

TEST_F(TraceTest, LogThatCannotBeCreatedOrHeldStaysOff)
{
    // Each "./" adds two characters without changing the folder named, so a file could be created
    // there; only the length of the path keeps the log off.
    std::string long_path = m_folder.string() + "/";
    while (long_path.size() < 1100)
        long_path += "./";
    const fs::path paths[] = {m_folder / "missing" / "trace.log", long_path + "trace.log"};
    m_settings.trace_to_log = true;
    for (const fs::path& path : paths) {
        KDebugResetTrace();
        m_settings.log_file = path.c_str();
        KTrace(0, "first\n");
        // The file becoming creatable later does not turn the log on.
        fs::create_directories(path.parent_path());
        KTrace(0, "second\n");
        EXPECT_FALSE(fs::exists(path)) << path.string().size();
    }
}

TEST_F(TraceTest, NoLogFileUnlessLogOnAndNamed)
{
    struct sCase
    {
        const char* name;
        bool trace_to_log;
        const char* log_file;
    };
    // Each row meets one of the two conditions and fails the other, so either one alone must be
    // enough to keep the file from appearing.
    const sCase cases[] = {
        {"log on, empty name", true, ""},
        {"log off, default name", false, "tarn.log"},
    };
    EnterFolder();
    for (const sCase& c : cases) {
        KDebugResetTrace();
        m_settings.trace_to_log = c.trace_to_log;
        m_settings.log_file = c.log_file;
        KTrace(0, "line\n");
        EXPECT_TRUE(FolderIsEmpty()) << c.name;
    }
}

// Linux gives the process id of an attached tracer after "TracerPid:", with 0 for none. The label
// is ten characters long, so the number starts after offset 10, and atol() skips the blank space
// before it. Where the file or the entry does not exist, the answer is false.
bool IsTraced()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("TracerPid:", 0) == 0)
            return std::atol(line.c_str() + 10) != 0;
    return false;
}

TEST_F(TraceTest, DebuggerCheckIsReportedOnceAndLinesStayOffWithoutDebugger)
{
    // With a debugger attached the check would succeed and print something else than the text
    // expected here.
    if (IsTraced())
        GTEST_SKIP() << "running under a debugger";
    m_settings.trace_to_log = true;
    m_settings.trace_to_debugger = true;

    // Capturing has to begin before the first line, because that is when the check runs and
    // reports. Neither traced line may appear in the captured text.
    testing::internal::CaptureStderr();
    KTrace(0, "first\n");
    KTrace(0, "second\n");
    std::string debugger = testing::internal::GetCapturedStderr();

    EXPECT_EQ(debugger, "TARN: kDebugOut: Checking for debugger...\n"
                        "TARN: kDebugOut: No debugger detected! (Note that the debugger cannot be detected "
                        "under Windows'95.) System will not send trace messages to OutputDebugString.\n");
    std::vector<std::string> lines = Lines(ReadFile(m_log));
    ASSERT_GE(lines.size(), 7u);
    // The banner names the routes that were configured, so the debugger is listed although none
    // was found, and the log file moves down to index 6.
    EXPECT_EQ(lines[5], "Trace messages routed to debugger");
    EXPECT_EQ(lines[6], "Trace messages routed to log file");
}

TEST_F(TraceTest, DeveloperModeFollowsTheSettings)
{
    // The two sets differ at each index, so options taken from the wrong one fail at every
    // position.
    const bool held[] = {true, false, true, false, false};
    const bool configured[] = {false, true, false, true, true};
    // Options are read only in developer mode; otherwise they keep what they held.
    for (bool developer_mode : {true, false}) {
        // Set again in each round, because the first one replaces them with the configured values.
        for (int i = 0; i < KcDeveloperMode::option_count; ++i)
            KcDeveloperMode::EnableOption(static_cast<Option>(i), held[i]);
        KDebugResetTrace();
        m_settings.developer_mode = developer_mode;
        std::copy(std::begin(configured), std::end(configured), m_settings.dev_options);
        KTrace(0, "line\n");

        EXPECT_EQ(KcDeveloperMode::IsEnabled(), developer_mode);
        // The second round leaves the mode off, so it is switched on before the options are
        // compared.
        KcDeveloperMode::Enable(true);
        const bool* expected = developer_mode ? configured : held;
        for (int i = 0; i < KcDeveloperMode::option_count; ++i)
            EXPECT_EQ(KcDeveloperMode::IsEnabled(static_cast<Option>(i)), expected[i])
                << "developer mode " << developer_mode << ", option " << i;
    }
}

TEST_F(TraceTest, LinesTracedWhileReadingTheSettingsAreDropped)
{
    m_settings.trace_to_log = true;
    // This provider traces a line itself, which enters the trace again while the settings are
    // still being read. The inner line has to be dropped, as starting another read from it would
    // recurse without end.
    KDebugSetSettingsProvider([]() {
        KTrace(0, "from the settings reader\n");
        return *s_p_settings;
    });
    KTrace(0, "first\n");

    std::string log = ReadFile(m_log);
    EXPECT_EQ(log.find("from the settings reader"), std::string::npos);
    EXPECT_EQ(Lines(log).back(), "TARN:     [unknown] first");
}
}  // namespace
