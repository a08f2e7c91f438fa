/*
 * Checks the launcher from two sides. The option and event script parsers are called directly in
 * the test process; the launcher itself is run as a child process in a temporary folder and judged
 * by its exit status, its output and the files it leaves, tarn.log above all. The statuses
 * expected are 0 for a normal end, 1 when no application could be started and 2 for a bad command
 * line or event script. Tests that run the launcher more than once rely on the log holding only
 * the latest run.
 */
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "engine/utils/Random.h"
#include "launcher/LoaderOptions.h"
#include "support/TempFolder.h"

namespace
{
// Puts the program name in front, as in a real argv, which is why results list "loader" first. The
// options are new on each call, so whatever the arguments leave alone shows its default.
sLoaderOptions Parse(std::vector<const char*> arguments, bool& parsed, std::string& error)
{
    arguments.insert(arguments.begin(), "loader");
    sLoaderOptions options;
    parsed = KnParseLoaderCommandLine(static_cast<int>(arguments.size()), arguments.data(), options, error);
    return options;
}

// The output of a run of the launcher and its exit status.
struct sRun
{
    // Stays -1 when the pipe cannot be opened, so a run that never happened matches none of the
    // statuses 0, 1 and 2.
    int m_status = -1;
    std::string m_output;
};

// The part of a class name before the dot is the library that registers it. The mouse test
// searches for "full_screen = 0" letter for letter, and its replace throws if that text is gone,
// so change both together.
const char* const configuration = "[Debug]\r\n"
                                  "trace_to_log = 1\r\n"
                                  "trace_level = 3\r\n"
                                  "[KcApp]\r\n"
                                  "class_name = loaderapp.KcLoaderTestGame\r\n"
                                  "display_name = Loader test\r\n"
                                  "[KcGame]\r\n"
                                  "graphics_device = KcRecordingGraphicsDevice\r\n"
                                  "input_device = sdlinput.kcInputDeviceSDL\r\n"
                                  "sound_device = none\r\n"
                                  "disable_sound = 1\r\n"
                                  "full_screen = 0\r\n";

// The launcher run headless in a folder of its own holding the test
// application's configuration and one input scheme.
class LoaderRunTest : public ::testing::Test
{
protected:
    LoaderRunTest()
    {
        // Entering comes first: child processes inherit the current folder, and names such as
        // events.txt and out.txt are relative to it.
        m_folder.Enter();
        m_folder.Write("tarn.ini", configuration);
        m_folder.Write("configs/keyboard_only.ini", "[Test.Press]\r\nKeyboard , Space\r\n");
    }
    // Adds --headless to every run; tests that must do without it call RunLauncher directly. An
    // empty script passes no --events at all, which differs from passing an empty file.
    sRun Run(const std::string& arguments, const std::string& events = "")
    {
        std::string command = "--headless " + arguments;
        if (!events.empty()) {
            m_folder.Write("events.txt", events);
            command += " --events events.txt";
        }
        return RunLauncher(command);
    }
    // The launcher with these arguments, after the environment settings given.
    static sRun RunLauncher(const std::string& arguments, const std::string& environment = "")
    {
        // The shell takes NAME=value words before the command as settings for that command alone,
        // so the test's own environment stays as it is.
        const std::string command = environment + " '" + TARN_LOADER + "' " + arguments;
        sRun run;
        // popen reads standard output only; joining the error stream to it lets m_output hold the
        // messages as well.
        FILE* pipe = popen((command + " 2>&1").c_str(), "r");
        if (!pipe) {
            return run;
        }
        char buffer[4096];
        // Reads to the end of the output before pclose, as a launcher with more to write than the
        // pipe holds would otherwise be cut off.
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
            run.m_output.append(buffer, n);
        }
        const int status = pclose(pipe);
        run.m_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return run;
    }
    // The launcher in the background, its output in out.txt; 0 when it did not start.
    static pid_t StartLauncher(const std::vector<std::string>& arguments, char** environment)
    {
        // argv points into these strings, so words must be complete before the pointers are taken
        // and must stay alive until the spawn.
        std::vector<std::string> words{TARN_LOADER};
        words.insert(words.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        for (std::string& word : words) {
            argv.push_back(word.data());
        }
        // posix_spawn finds the end of the arguments by this null pointer.
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The order matters: descriptor 1 is opened on the file first, then 2 is made a copy of
        // it. The other way round, errors would go to the test's own output. O_TRUNC empties the
        // file for each start.
        posix_spawn_file_actions_addopen(&actions, 1, "out.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        pid_t pid = 0;
        // Spawned without a shell between, so pid is the launcher's own and a signal sent to it
        // reaches the launcher.
        const int failed = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environment);
        posix_spawn_file_actions_destroy(&actions);
        return failed ? 0 : pid;
    }
    // The exit status once the process ends within a minute; -1 when it was
    // ended by a signal, or killed here after the minute.
    static int Wait(pid_t pid)
    {
        int status = 0;
        for (int tries = 0; tries < 600; ++tries) {
            // With WNOHANG the call returns 0 while the process still runs; 600 tries of 100
            // milliseconds make the minute.
            if (waitpid(pid, &status, WNOHANG) == pid) {
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        kill(pid, SIGKILL);
        // A killed child still has to be collected, or it would remain as a zombie until the test
        // process ends.
        waitpid(pid, &status, 0);
        return -1;
    }
    // Waits up to a minute for the line in the log.
    bool AwaitLogged(const std::string& line) const
    {
        for (int tries = 0; tries < 600 && !Logged(line); ++tries) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        // Looks once more, because the loop may have stopped on its count just after the last
        // sleep.
        return Logged(line);
    }
    // An absent log reads as empty, so AwaitLogged can begin polling before the launcher has
    // created it.
    std::string Log() const { return m_folder.Exists("tarn.log") ? m_folder.ReadBytes("tarn.log") : ""; }
    // Finds the text anywhere in the log. A trailing newline in the argument pins the end of the
    // line; without one, whatever follows is left open.
    bool Logged(const std::string& line) const { return Log().find(line) != std::string::npos; }

    KcTempFolder m_folder;
};
}  // namespace

TEST(LoaderOptionsTest, CommandLines)
{
    bool parsed = false;
    std::string error;
    sLoaderOptions options =
        Parse({"-ac", "x.KcGameX", "--headless", "--frames", "7", "--size", "640x480", "--host_session_name", "a b"},
              parsed, error);
    ASSERT_TRUE(parsed) << error;
    EXPECT_EQ(options.m_app_class, "x.KcGameX");
    EXPECT_TRUE(options.m_headless);
    EXPECT_EQ(options.m_frames, 7);
    EXPECT_EQ(options.m_width, 640);
    EXPECT_EQ(options.m_height, 480);
    // m_rest is a single string, so the argument with a space is quoted in it; m_arguments keeps
    // the same argument whole and unquoted.
    EXPECT_EQ(options.m_rest, "loader --host_session_name \"a b\"");
    EXPECT_EQ(options.m_arguments, (std::vector<std::string>{"loader", "--host_session_name", "a b"}));

    options = Parse({"--step", "33", "--seed", "4294967295"}, parsed, error);
    ASSERT_TRUE(parsed) << error;
    EXPECT_EQ(options.m_step_milliseconds, 33);
    EXPECT_TRUE(options.m_seeded);
    // The largest 32-bit value is accepted; one more, 4294967296, is among the bad lines below.
    EXPECT_EQ(options.m_seed, 4294967295u);
    options = Parse({"--seed", "0"}, parsed, error);
    ASSERT_TRUE(parsed) << error;
    // Zero is a seed like any other, so only m_seeded tells it from no seed given.
    EXPECT_TRUE(options.m_seeded);
    EXPECT_EQ(options.m_seed, 0u);

    options = Parse({}, parsed, error);
    EXPECT_TRUE(parsed);
    EXPECT_FALSE(options.m_help);
    // A frame count of -1 and a step of 0 mean that the option was absent; neither can be typed,
    // as both are refused below.
    EXPECT_EQ(options.m_frames, -1);
    EXPECT_EQ(options.m_step_milliseconds, 0);
    EXPECT_FALSE(options.m_seeded);
    EXPECT_EQ(options.m_width, 800);
    EXPECT_EQ(options.m_height, 600);

    // Words go to the application anywhere; unknown options after -ac CLASS,
    // and everything after --, the launcher's own options too.
    options = Parse({"word", "--frames", "3", "--", "--frames", "4", "-x", "--"}, parsed, error);
    ASSERT_TRUE(parsed) << error;
    EXPECT_EQ(options.m_frames, 3);
    // The first -- is used up as the separator. After it "--frames 4" no longer changes the 3
    // already read, and the second -- is passed on as a plain argument.
    EXPECT_EQ(options.m_arguments, (std::vector<std::string>{"loader", "word", "--frames", "4", "-x", "--"}));
    options = Parse({"--help", "-"}, parsed, error);
    ASSERT_TRUE(parsed) << error;
    EXPECT_TRUE(options.m_help);
    // A lone dash counts as a word, not as an unknown option.
    EXPECT_EQ(options.m_arguments, (std::vector<std::string>{"loader", "-"}));

    // Missing and empty values, numbers with anything left over ("3x", "1.5"), numbers out of
    // range or too long for 64 bits, and incomplete sizes. "-x" is refused because it stands
    // before -ac, and "--headles" because options are not matched by their beginnings.
    const std::vector<std::vector<const char*>> bad = {{"-ac"},
                                                       {"-ac", ""},
                                                       {"--frames"},
                                                       {"--frames", "-1"},
                                                       {"--frames", "x"},
                                                       {"--frames", "3x"},
                                                       {"--frames", "99999999999999999999"},
                                                       {"--events"},
                                                       {"--step"},
                                                       {"--step", "0"},
                                                       {"--step", "60001"},
                                                       {"--step", "1.5"},
                                                       {"--seed"},
                                                       {"--seed", "-1"},
                                                       {"--seed", "4294967296"},
                                                       {"--size", "800"},
                                                       {"--size", "0x600"},
                                                       {"--size", "800x"},
                                                       {"--size", "800x-600"},
                                                       {"--size", "20000x600"},
                                                       {"--size", "x"},
                                                       {"--bogus"},
                                                       {"-x", "-ac", "x.KcGameX"},
                                                       {"--headles"}};
    for (const auto& arguments : bad) {
        Parse(arguments, parsed, error);
        EXPECT_FALSE(parsed) << arguments[0] << " " << (arguments.size() > 1 ? arguments[1] : "");
        EXPECT_FALSE(error.empty());
    }
}

TEST(LoaderOptionsTest, UnknownOptionsAreNamed)
{
    bool parsed = true;
    std::string error;
    Parse({"--frames", "2", "--bogus", "x"}, parsed, error);
    EXPECT_FALSE(parsed);
    // The text has neither the "loader: " prefix nor the usage; both are present in the launcher's
    // own output, as the help test shows.
    EXPECT_EQ(error, "unknown option --bogus");
}

TEST(LoaderOptionsTest, EventScripts)
{
    std::vector<sScriptEvent> events;
    unsigned bad_line = 0;
    // The lines are out of frame order on purpose: key-up of frame 5 comes first here but ends as
    // events[6]. Events of the same frame keep the order of the script. Comments and blank lines
    // yield nothing, so twelve lines give ten events.
    ASSERT_TRUE(KnParseEventScript("# a comment\n"
                                   "5 key-up space\n"
                                   "2 key-down Space\r\n"
                                   "\n"
                                   "2 text h\xC3\xA9llo world\n"
                                   "3 mouse-move -4 20\n"
                                   "3 mouse-down 1\n"
                                   "3 mouse-up 5\n"
                                   "4 wheel -2\n"
                                   "6 focus-lost\n"
                                   "7 focus-gained\n"
                                   "8 quit\n",
                                   events, bad_line));
    ASSERT_EQ(events.size(), 10u);
    EXPECT_EQ(events[0].m_kind, sScriptEvent::E_KeyDown);
    EXPECT_EQ(events[0].m_frame, 2u);
    EXPECT_EQ(events[1].m_kind, sScriptEvent::E_Text);
    // Text runs to the end of the line, inner spaces included, and its UTF-8 bytes are kept as
    // they are.
    EXPECT_EQ(events[1].m_text, "h\xC3\xA9llo world");
    EXPECT_EQ(events[2].m_kind, sScriptEvent::E_MouseMove);
    EXPECT_EQ(events[2].m_x, -4);
    EXPECT_EQ(events[2].m_y, 20);
    // events[4] is "mouse-up 5": button numbers travel in m_x, as the wheel's movement does.
    EXPECT_EQ(events[4].m_x, 5);
    EXPECT_EQ(events[5].m_kind, sScriptEvent::E_Wheel);
    EXPECT_EQ(events[5].m_x, -2);
    EXPECT_EQ(events[6].m_kind, sScriptEvent::E_KeyUp);
    // "space" and "Space" name the same key. The check for zero below makes sure the two are not
    // equal merely because neither was recognised.
    EXPECT_EQ(events[6].m_key, events[0].m_key);
    EXPECT_NE(events[0].m_key, 0u);
    EXPECT_EQ(events[9].m_kind, sScriptEvent::E_Quit);

    // Buttons outside 1 to 5, words too many or too few, unknown keys and commands, and frames
    // that are negative, too large or not numbers. The last has two spaces, where exactly one must
    // separate the words.
    const char* const bad[] = {"key-down Space",   "1 key-down NoSuchKey",
                               "1 key-down",       "1 key-down A B",
                               "-1 quit",          "1 quit now",
                               "1 text",           "1 mouse-move 1",
                               "1 mouse-move a b", "1 mouse-down 0",
                               "1 mouse-down 6",   "1 wheel",
                               "1 jump",           "x quit",
                               "1000000001 quit",  "1  quit"};
    for (const char* line : bad) {
        // The good event and the blank line in front put the bad line third, which shows that
        // blank lines are counted. The good event must not survive either: a script with one bad
        // line yields no events.
        EXPECT_FALSE(KnParseEventScript(std::string("0 quit\n\n") + line + "\n", events, bad_line)) << line;
        EXPECT_EQ(bad_line, 3u) << line;
        EXPECT_TRUE(events.empty());
    }
}

TEST_F(LoaderRunTest, TheScreenPopsItselfAndTheGameEndsNormally)
{
    // With neither a script nor a frame limit, nothing but the game itself can end this run.
    const sRun run = Run("");
    EXPECT_EQ(run.m_status, 0) << run.m_output;
    EXPECT_TRUE(Logged("Test screen activated\n")) << Log();
    EXPECT_TRUE(Logged("Test screen popping itself\n"));
    EXPECT_TRUE(Logged("No screens left on the stack - requesting to quit\n"));
}

TEST_F(LoaderRunTest, AScriptedKeyPressReachesTheScreen)
{
    // The key reaches the screen through the fixture's input scheme, which binds Test.Press to
    // Space; changing that binding breaks this test.
    const sRun run = Run("", "3 key-down Space\n4 key-up Space\n");
    EXPECT_EQ(run.m_status, 0) << run.m_output;
    // The search stops before the frame number, which is not part of what is checked.
    EXPECT_TRUE(Logged("Test screen got command 0 events 1 at frame ")) << Log();
}

TEST_F(LoaderRunTest, FocusEventsSuspendAndRestoreTheGame)
{
    const sRun run = Run("", "3 focus-lost\n6 focus-gained\n");
    EXPECT_EQ(run.m_status, 0) << run.m_output;
    const std::string log = Log();
    const std::size_t suspended = log.find("Test screen suspended\n");
    const std::size_t resumed = log.find("Test screen resumed\n");
    ASSERT_NE(suspended, std::string::npos) << log;
    ASSERT_NE(resumed, std::string::npos) << log;
    // Positions in the log stand for order in time.
    EXPECT_LT(suspended, resumed);
    EXPECT_LT(resumed, log.find("Test screen popping itself\n"));
}

TEST_F(LoaderRunTest, FramesEndTheRunEarly)
{
    // The test screen logs 20 frames when left alone, as the step test counts, so 5 frames end the
    // run well before it pops itself.
    const sRun run = Run("--frames 5");
    EXPECT_EQ(run.m_status, 0) << run.m_output;
    EXPECT_TRUE(Logged("Test screen activated\n"));
    EXPECT_FALSE(Logged("Test screen popping itself\n"));
}

// Each frame of a stepped run adds the step to the clock; once the clock's
// eight-frame average has forgotten the frames before the run, the
// application time moves by exactly the step a frame.
TEST_F(LoaderRunTest, AStepMovesTheApplicationClockByItsMillisecondsAFrame)
{
    // Two different steps show that the clock follows the option and not some fixed rate.
    for (const unsigned step : {20u, 50u}) {
        const sRun run = Run("--step " + std::to_string(step));
        ASSERT_EQ(run.m_status, 0) << run.m_output;
        std::vector<unsigned> times;
        std::istringstream lines(Log());
        for (std::string line; std::getline(lines, line);) {
            const std::size_t at = line.find("app time ");
            if (line.find("Test screen frame ") != std::string::npos && at != std::string::npos) {
                // "app time " is 9 characters long, so the number starts at at + 9; stoul stops at
                // the first character that is not a digit.
                times.push_back(static_cast<unsigned>(std::stoul(line.substr(at + 9))));
            }
        }
        ASSERT_EQ(times.size(), 20u) << Log();
        // Begins past the eight frames of the average, with some to spare: the first difference
        // taken is times[10] - times[9], and ten are checked in all.
        for (std::size_t i = 10; i < times.size(); ++i) {
            EXPECT_EQ(times[i] - times[i - 1], step) << "frame " << i;
        }
    }
}

// A seeded run's first draws are those of both generators seeded alike here.
TEST_F(LoaderRunTest, ASeedStartsBothRandomGeneratorsFromIt)
{
    KSRand(7);
    const int engine_draw = KRand();
    std::srand(7);
    // The engine's draw comes first in the line and the C library's second. The numbers can only
    // match while the test and the launcher use the same C library.
    const std::string seven = "Test screen random " + std::to_string(engine_draw) + " " + std::to_string(std::rand());
    // Run twice, as the same seed must give the same draws each time.
    for (int runs = 0; runs < 2; ++runs) {
        ASSERT_EQ(Run("--seed 7").m_status, 0);
        EXPECT_TRUE(Logged(seven + "\n")) << Log();
    }
    ASSERT_EQ(Run("--seed 8").m_status, 0);
    EXPECT_FALSE(Logged(seven + "\n")) << Log();
    // Shows that the line was written with other numbers, so the check before it did not pass for
    // want of any line.
    EXPECT_TRUE(Logged("Test screen random ")) << Log();
}

// The line names the class and says whether its library was missing or
// did not register it.
TEST_F(LoaderRunTest, AnUnknownClassExitsWithOne)
{
    // In order: a name without a library, a library that cannot be loaded, a library that lacks
    // the class, and a class that is registered but is an input device.
    const char* const cases[][2] = {
        {"NoSuchApplication", "\"NoSuchApplication\": no class of that name is registered"},
        {"nosuchlibrary.NoSuchGame",
         "\"nosuchlibrary.NoSuchGame\": its library \"nosuchlibrary\" was not found or would not load"},
        {"loaderapp.NoSuchGame", "\"loaderapp.NoSuchGame\": its library \"loaderapp\" does not register the class"},
        {"sdlinput.kcInputDeviceSDL",
         "\"sdlinput.kcInputDeviceSDL\": the class is not an application that can be made"},
    };
    for (const auto& c : cases) {
        // -ac takes the place of the class_name in tarn.ini for this run.
        const sRun run = Run(std::string("-ac ") + c[0]);
        EXPECT_EQ(run.m_status, 1) << run.m_output;
        EXPECT_NE(run.m_output.find(std::string("loader: Failed to create application ") + c[1] + "\n"),
                  std::string::npos)
            << run.m_output;
        EXPECT_TRUE(Logged("Failed to create application\n")) << c[0];
    }
    // The class asked for this run is not saved.
    EXPECT_NE(m_folder.ReadBytes("tarn.ini").find("loaderapp.KcLoaderTestGame"), std::string::npos);
}

TEST_F(LoaderRunTest, ABadCommandLineOrScriptStartsNothing)
{
    sRun run = Run("--frames many");
    EXPECT_EQ(run.m_status, 2) << run.m_output;
    EXPECT_NE(run.m_output.find("--frames"), std::string::npos) << run.m_output;
    run = Run("", "1 key-down Space\n2 key-down NoSuchKey\n");
    EXPECT_EQ(run.m_status, 2) << run.m_output;
    // The message gives file and line; the good first line does not let the script run in part.
    EXPECT_NE(run.m_output.find("events.txt:2:"), std::string::npos) << run.m_output;
    run = Run("--events missing.txt");
    EXPECT_EQ(run.m_status, 2) << run.m_output;
    // Checked after all three runs: a run that gets as far as creating the application leaves a
    // log, as the unknown class test shows.
    EXPECT_FALSE(m_folder.Exists("tarn.log"));
}

TEST_F(LoaderRunTest, HelpShowsTheUsageAndAnUnknownOptionIsRefusedWithIt)
{
    // Called without the fixture's --headless, so that --help is the only argument.
    sRun run = RunLauncher("--help");
    EXPECT_EQ(run.m_status, 0) << run.m_output;
    EXPECT_EQ(run.m_output, KnLoaderUsage());
    run = Run("--bogus");
    EXPECT_EQ(run.m_status, 2) << run.m_output;
    EXPECT_EQ(run.m_output, std::string("loader: unknown option --bogus\n") + KnLoaderUsage());
    EXPECT_FALSE(m_folder.Exists("tarn.log"));
}

TEST_F(LoaderRunTest, AFolderWithoutTheConfigurationSaysSo)
{
    // Undoes what the fixture wrote; the folder is otherwise ready for a run.
    std::filesystem::remove(m_folder.Path("tarn.ini"));
    const sRun run = Run("");
    EXPECT_EQ(run.m_status, 1) << run.m_output;
    EXPECT_EQ(run.m_output, "loader: \"tarn.ini\" is missing in " + m_folder.Path().string() +
                                ": run the launcher in the application's folder\n");
    // The launcher must not leave a new configuration behind in a folder it was started in by
    // mistake.
    EXPECT_FALSE(m_folder.Exists("tarn.ini"));
}

// Without --headless, SDL's drivers that draw nowhere are refused, and so is
// a display SDL cannot open, with its reason; one line each, nothing started.
TEST_F(LoaderRunTest, NoDisplayIsRefusedInOneLine)
{
    // The D-Bus client library SDL starts for X keeps an allocation to the end
    // of the process.
    const std::string no_x =
        "SDL_VIDEODRIVER=x11 DISPLAY=:none ASAN_OPTIONS=allocator_may_return_null=1:detect_leaks=0";
    const std::string environments[] = {"SDL_VIDEODRIVER=offscreen", "SDL_VIDEODRIVER=dummy", no_x};
    for (const std::string& environment : environments) {
        // Run would add --headless and so avoid the very refusal tested here.
        const sRun run = RunLauncher("--frames 5", environment);
        EXPECT_EQ(run.m_status, 1) << environment;
        // rfind from position 0 can match only at the start, so this asks whether the output
        // begins with the text.
        EXPECT_EQ(run.m_output.rfind("loader: no display found (", 0), 0u) << run.m_output;
        EXPECT_NE(run.m_output.find("); --headless runs without one\n"), std::string::npos) << run.m_output;
        // The first newline is also the last character, which means exactly one line.
        EXPECT_EQ(run.m_output.find('\n'), run.m_output.size() - 1) << run.m_output;
        EXPECT_FALSE(Logged("Test screen activated\n")) << environment;
    }
    EXPECT_NE(RunLauncher("--frames 5", no_x).m_output.find("(x11 not available)"), std::string::npos);
}

// The GUI game runs until it is told to stop: either signal ends it as the
// quit command does (its screen writes its window tree as it goes), by the
// launcher's own handling, not SDL's.
TEST_F(LoaderRunTest, StopSignalsEndTheGameAsQuitDoes)
{
    // Tells SDL to install no signal handlers. The test's own variables are added after it because
    // posix_spawn receives the whole environment, not additions to it.
    std::vector<std::string> settings{"SDL_NO_SIGNAL_HANDLERS=1"};
    for (char** variable = environ; *variable; ++variable) {
        settings.emplace_back(*variable);
    }
    // Filled only once settings is complete, since a growing vector moves its strings and would
    // leave these pointers dangling.
    std::vector<char*> environment;
    for (std::string& setting : settings) {
        environment.push_back(setting.data());
    }
    environment.push_back(nullptr);
    for (const int signal : {SIGTERM, SIGINT}) {
        // Both files must be gone before the second signal's turn, or the wait and the checks
        // would be satisfied by what the first run left.
        std::filesystem::remove(m_folder.Path("tarn.log"));
        std::filesystem::remove(m_folder.Path("windows.txt"));
        const pid_t pid = StartLauncher({"--headless", "-ac", "loaderapp.KcLoaderGuiGame"}, environment.data());
        ASSERT_NE(pid, 0);
        // The signal waits for this line so that it arrives at a running game and not in the
        // middle of the start.
        ASSERT_TRUE(AwaitLogged("Game initialisation complete\n")) << Log();
        kill(pid, signal);
        // A process ended by the signal itself would give -1 here, so 0 means that the launcher
        // caught it and left normally.
        EXPECT_EQ(Wait(pid), 0) << signal << ": " << m_folder.ReadBytes("out.txt");
        EXPECT_TRUE(Logged("Application destroyed\n")) << Log();
        EXPECT_TRUE(m_folder.Exists("windows.txt")) << signal;
    }
}

// The GUI game's screen: a lamp lit by a button, a check box and a group of
// two radio buttons. The script clicks the button, the check box and the
// second radio button, each pressed and released over it, then quits.
TEST_F(LoaderRunTest, ScriptedClicksWorkTheGuiControls)
{
    // Full screen, where the recording device takes the 800 x 600 mode's size.
    std::string full_screen = configuration;
    // 15 is the length of "full_screen = 0"; both texts are equally long, so the rest of the
    // configuration is unchanged.
    full_screen.replace(full_screen.find("full_screen = 0"), 15, "full_screen = 1");
    m_folder.Write("tarn.ini", full_screen);
    // Overwrites the fixture's keyboard scheme under the same name with one that binds the pointer
    // to the mouse.
    m_folder.Write("configs/keyboard_only.ini", "[PointerX]\r\nMouse , MouseAbsXAxis\r\n"
                                                "[PointerY]\r\nMouse , MouseAbsYAxis\r\n"
                                                "[PointerZ]\r\nMouse , MouseZAxis\r\n"
                                                "[PointerButton1]\r\nMouse , MouseButton1\r\n"
                                                "[PointerButton2]\r\nMouse , MouseButton2\r\n"
                                                "[PointerButton3]\r\nMouse , MouseButton3\r\n");
    // Each point is the middle of its control. The second radio button lies at 50 10 in a group at
    // 100 250, so it covers 150 260 to 170 280 on the screen, and the click goes to 160 270. Press
    // and release are two frames apart, and the quit in frame 22 comes long before the limit of
    // 200.
    const sRun run = Run("-ac loaderapp.KcLoaderGuiGame --frames 200", "2 mouse-move 150 120\n"
                                                                       "4 mouse-down 1\n"
                                                                       "6 mouse-up 1\n"
                                                                       "8 mouse-move 110 210\n"
                                                                       "10 mouse-down 1\n"
                                                                       "12 mouse-up 1\n"
                                                                       "14 mouse-move 160 270\n"
                                                                       "16 mouse-down 1\n"
                                                                       "18 mouse-up 1\n"
                                                                       "22 quit\n");
    EXPECT_EQ(run.m_status, 0) << run.m_output;
    EXPECT_TRUE(Logged("Button ran\n")) << Log();
    ASSERT_TRUE(m_folder.Exists("windows.txt")) << Log();
    // Class, rectangle in the parent and State() (1 focused, 2 selected:
    // lit, checked), the child made last first.
    EXPECT_EQ(m_folder.ReadBytes("windows.txt"), "KcWindow 0 0 800 600 0\n"
                                                 "  KcStaticWindow 100 250 300 300 0\n"
                                                 "    KcRadioButton 50 10 70 30 3\n"
                                                 "    KcRadioButton 10 10 30 30 0\n"
                                                 "  KcCheckBox 100 200 120 220 2\n"
                                                 "  KcButton 100 100 200 140 0\n"
                                                 "  KcStaticWindow 100 50 200 80 2\n");
}
