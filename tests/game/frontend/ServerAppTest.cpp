// The dedicated server run by the launcher on the sample universe: its
// console conversation, its settings, and its refusal to start without a
// network device.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/ChildProcess.h"
#include "support/ServerRunFolder.h"
#include "support/TempFolder.h"

namespace
{
// Generous: a loaded machine under the sanitizers loads the cluster slowly.
constexpr int start_milliseconds = 120000;
// Limits each single read and the wait for the exit, not the whole run.
constexpr int exit_milliseconds = 60000;
// Serves twice: Converse waits for this line before it types anything, and the first test expects
// it among the console's lines.
constexpr const char* ready = "Ready: type \"help\" for list of commands";

class ServerAppTest : public ::testing::Test
{
protected:
    // The server's run in a folder of its own, driven by the lines typed;
    // false when it never got ready. The child is reaped by its destructor
    // whatever happens.
    bool Converse(const KcTempFolder& folder, const std::vector<std::string>& options,
                  const std::vector<std::string>& typed)
    {
        // A test may hold several conversations, so the lines of the last one are dropped first.
        m_lines.clear();
        std::vector<std::string> arguments = {"-ac", "orrery2.qcServerApp", "--console"};
        arguments.insert(arguments.end(), options.begin(), options.end());
        KcChildProcess server(TARN_LOADER, arguments, folder.Path().string());
        if (!server.WaitForLine(ready, start_milliseconds)) {
            // Marks a run that never got ready, so an earlier run's status cannot be mistaken for
            // this one's.
            m_status = -1;
            return false;
        }
        // All lines are sent at once, without waiting for the answers, so the list must end with
        // "quit" for the server to end.
        for (const std::string& line : typed) {
            server.WriteLine(line);
        }
        std::string line;
        // The empty loop reads until no further line comes. The lines themselves are taken from
        // Lines() below, which also holds those read while waiting for the server to get ready.
        while (server.ReadLine(line, exit_milliseconds)) {
        }
        m_status = server.Wait(exit_milliseconds);
        // Trace lines reach the open console too; the operator's texts are
        // the rest.
        for (std::string read : server.Lines()) {
            // Drops a carriage return left at the end of a line, so the expected texts can be
            // written without it.
            if (!read.empty() && read.back() == '\r') {
                read.pop_back();
            }
            // Searching backwards from position 0 can match only at the very start, so a line that
            // merely contains "TARN:" further on is kept.
            if (read.rfind("TARN:", 0) != 0) {
                m_lines.push_back(read);
            }
        }
        return true;
    }
    // The log's line that starts so, without its end; "" when none.
    static std::string LogLine(const KcTempFolder& folder, const std::string& start)
    {
        const std::string log = folder.Exists("tarn.log") ? folder.ReadBytes("tarn.log") : std::string();
        const std::size_t at = log.find(start);
        // If the last line has no line break, find gives npos and the length is still larger than
        // what remains, so substr returns everything to the end of the log.
        return at == std::string::npos ? std::string() : log.substr(at, log.find('\n', at) - at);
    }

    KcTempFolder m_folder;
    std::vector<std::string> m_lines;
    int m_status = -1;
};

TEST_F(ServerAppTest, TheConsoleAnswersEachCommandAsTheOperatorExpects)
{
    KMakeServerRunFolder(m_folder, TARN_UNIVERSE_CONTENT);
    // The options show up in the output: -stl 600 as "timelimit 600s", and -spl 300 in the log as
    // 254 players, the upper limit.
    ASSERT_TRUE(Converse(
        m_folder, {"-sm", "map:/geog/fellmarch/kestrel", "-sp", "qDeathMatch", "-stl", "600", "-spl", "300"},
        {"help", "gameinfo", "users", "settimelimit 30", "info 0", "kill 9", "KILL 0", "killall", "gameinfo", "quit"}));
    // Each typed line is echoed before its answer. With no users, every id is a bad one, and "KILL
    // 0" and "killall" get the same answer as "kill 9". The second gameinfo shows that
    // settimelimit took effect: 600s has become 30s.
    const std::vector<std::string> expected = {
        "ORRERY2 Server started",
        "",
        "",
        ready,
        "help",
        "users                \t displays users",
        "info <userid>        \t info for user",
        "gameinfo             \t main game info",
        "kill <userid>        \t kills a user",
        "reject <userid>      \t reject user from session",
        "endgame              \t end current game/cycle games",
        "settimelimit <n>     \t set time limit to <n> seconds",
        "nextpackage <inifile>\t set package to be used for next game",
        "quit                 \t quit the server",
        "gameinfo",
        "",
        "Game Info",
        "package \"qDeathMatch\" map \"map:/geog/fellmarch/kestrel\"",
        "session name \"Fellmarch deathmatch\" game type \"deathmatch\" timelimit 600s",
        "users",
        "no users",
        "settimelimit 30",
        "Set time limit to 30 seconds",
        "info 0",
        "bad id",
        "kill 9",
        "bad id",
        "KILL 0",
        "bad id",
        "killall",
        "bad id",
        "gameinfo",
        "",
        "Game Info",
        "package \"qDeathMatch\" map \"map:/geog/fellmarch/kestrel\"",
        "session name \"Fellmarch deathmatch\" game type \"deathmatch\" timelimit 30s",
        "quit",
    };
    EXPECT_EQ(m_lines, expected);
    EXPECT_EQ(m_status, 0);
    EXPECT_EQ(LogLine(m_folder, "Server up"),
              "Server up at 20 ticks a second for 254 players; AI bots on, 0 of skill 0.60");
}

// Each case: the configured tick rate, the options given, and what the
// server runs with.
TEST_F(ServerAppTest, SettingsAreClampedAndBotsNeedACount)
{
    struct sCase
    {
        const char* m_tick_rate;
        std::vector<std::string> m_options;
        const char* m_running;
    };
    // Rates of 0 and 1 rise to 2 and 150 falls to 100. Both -spl 0 and no -spl give 8 players.
    // Without -aic the skill stays 0.60 even though -ais says 0.5; with -aic 3 the 0.5 is used and
    // the bots are reported off.
    const sCase cases[] = {
        {"0", {"-spl", "0"}, "Server up at 2 ticks a second for 8 players; AI bots on, 0 of skill 0.60"},
        {"1", {"-aib", "-ais", "0.5"}, "Server up at 2 ticks a second for 8 players; AI bots on, 0 of skill 0.60"},
        {"150",
         {"-aic", "3", "-ais", "0.5"},
         "Server up at 100 ticks a second for 8 players; AI bots off, 3 of skill 0.50"},
    };
    for (const sCase& test : cases) {
        // Each case needs its own folder: LogLine returns the first match, so a log shared between
        // cases could give an earlier case's line.
        const KcTempFolder folder;
        KMakeServerRunFolder(folder, TARN_UNIVERSE_CONTENT, "tick_rate = 20",
                             std::string("tick_rate = ") + test.m_tick_rate);
        ASSERT_TRUE(Converse(folder, test.m_options, {"quit"})) << test.m_tick_rate;
        EXPECT_EQ(m_status, 0) << test.m_tick_rate;
        EXPECT_EQ(LogLine(folder, "Server up"), test.m_running);
    }
}

TEST_F(ServerAppTest, WithoutANetworkDeviceTheServerEndsAtOnceAndSaysNothing)
{
    // Replaces the setting that names the network device with nothing.
    KMakeServerRunFolder(m_folder, TARN_UNIVERSE_CONTENT, "network_device = netudp.kcNetworkDeviceUDP", "");
    // Started directly, since Converse waits for the ready line, which does not come here.
    KcChildProcess server(TARN_LOADER, {"-ac", "orrery2.qcServerApp", "--console"}, m_folder.Path().string());
    std::string line;
    EXPECT_FALSE(server.ReadLine(line, exit_milliseconds)) << line;
    // An exit status has eight bits on POSIX systems, so 255 is also how -1 would appear.
    EXPECT_EQ(server.Wait(exit_milliseconds), 255);
}
}  // namespace
