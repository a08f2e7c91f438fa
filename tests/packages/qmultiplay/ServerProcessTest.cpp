// The dedicated server's stop when the server does not heed its event: a
// real server on loopback, held by SIGSTOP while the test takes the event's
// signal from under it, then let go on; short waits keep the stop quick.
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <sys/types.h>
#include <unistd.h>

#include "engine/utils/NamedEvent.h"
#include "game/frontend/ServerApp.h"
#include "packages/qmultiplay/ServerProcess.h"
#include "support/ServerRunFolder.h"
#include "support/TempFolder.h"
#include "support/TraceCapture.h"

namespace
{
constexpr unsigned wait_milliseconds = 300;
constexpr const char* options = "-sn \"Hung game\" -sm map:/geog/fellmarch/kestrel -sp qDeathMatch";

// The state letter of a process of this machine, from its stat line; 0 when
// there is no such process.
char ProcessState(pid_t pid)
{
    std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(file, line)) {
        return 0;
    }
    // The command's name, in brackets, may hold spaces and brackets itself.
    const std::size_t end = line.rfind(')');
    return end == std::string::npos || end + 2 >= line.size() ? 0 : line[end + 2];
}

// The test's children: the processes whose parent it is.
std::vector<pid_t> Children()
{
    std::vector<pid_t> children;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) {
            continue;
        }
        std::ifstream file(entry.path() / "stat");
        std::string line;
        if (!std::getline(file, line) || line.rfind(')') == std::string::npos) {
            continue;
        }
        char state = 0;
        long parent = 0;
        std::istringstream fields(line.substr(line.rfind(')') + 1));
        if (fields >> state >> parent && parent == getpid()) {
            children.push_back(static_cast<pid_t>(std::stol(name)));
        }
    }
    return children;
}

class ServerProcessStopTest : public ::testing::Test
{
protected:
    ServerProcessStopTest()
    {
        KMakeServerRunFolder(m_folder, TARN_UNIVERSE_CONTENT);
        m_folder.Enter();
    }

    // Starts the server and holds it, by a signal, where it stands; its
    // process id, or 0 when it did not start.
    pid_t SpawnAndHold()
    {
        if (!m_process.Spawn(options) || !m_process.IsSpawned()) {
            return 0;
        }
        const std::vector<pid_t> children = Children();
        if (children.size() != 1 || kill(children[0], SIGSTOP) != 0) {
            return 0;
        }
        for (int i = 0; i < 200 && ProcessState(children[0]) != 'T'; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return ProcessState(children[0]) == 'T' ? children[0] : 0;
    }
    // Stops the held server, whose event's signal the test takes before
    // the server goes on: it runs on unaware of the stop. How long the stop
    // took, in milliseconds; -1 when the signal was never seen.
    long TerminateUnheeded(pid_t server)
    {
        KnNamedEventWin32 event;
        if (!event.Open(qcServerApp::stop_event_name)) {
            return -1;
        }
        const auto start = std::chrono::steady_clock::now();
        std::thread stop([this] { m_process.Terminate(); });
        bool taken = false;
        for (int i = 0; i < 2000 && !taken; ++i) {
            taken = event.Wait();
            if (!taken) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        }
        kill(server, SIGCONT);
        stop.join();
        const auto took = std::chrono::steady_clock::now() - start;
        return taken ? static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(took).count()) : -1;
    }
    // Gone for good: no process of that id, not even one waiting to be
    // reaped, and no event left in the run folder.
    void ExpectGone(pid_t pid) const
    {
        EXPECT_FALSE(m_process.IsSpawned());
        EXPECT_EQ(kill(pid, 0), -1);
        EXPECT_EQ(errno, ESRCH);
        EXPECT_TRUE(Children().empty());
        EXPECT_FALSE(m_folder.Exists("orrery2_server_event"));
    }

    KcTempFolder m_folder;
    // Declared after the folder: a failed test still stops its server
    // before the folder goes.
    qcServerProcess m_process{wait_milliseconds};
};

TEST_F(ServerProcessStopTest, AServerThatDoesNotLeaveAfterTheEventIsTerminated)
{
    const pid_t server = SpawnAndHold();
    ASSERT_GT(server, 0);
    const KcTraceCapture trace;
    EXPECT_GE(TerminateUnheeded(server), static_cast<long>(wait_milliseconds));
    EXPECT_TRUE(trace.Contains("The dedicated server ended with status -1")) << trace.Text().CString();
    EXPECT_FALSE(trace.Contains("did not stop and was killed"));
    ExpectGone(server);
}

// SIGTERM ignored, as a child inherits it ignored from its parent.
TEST_F(ServerProcessStopTest, AServerThatAlsoIgnoresTerminationIsKilled)
{
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    struct sigaction previous = {};
    sigaction(SIGTERM, &ignore, &previous);
    const pid_t server = SpawnAndHold();
    sigaction(SIGTERM, &previous, nullptr);
    ASSERT_GT(server, 0);
    const KcTraceCapture trace;
    EXPECT_GE(TerminateUnheeded(server), 2 * static_cast<long>(wait_milliseconds));
    EXPECT_TRUE(trace.Contains("The dedicated server did not stop and was killed")) << trace.Text().CString();
    ExpectGone(server);
}
}  // namespace
