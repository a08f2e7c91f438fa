/*
 * Starts the dedicated server as a child process, watches it until it is ready, and later stops
 * and reaps it. A named event ties the two together: Spawn creates it and waits for the child to
 * open it, and Terminate sets it to ask the child to leave. The process id and the event belong
 * together, and Forget resets both once the child has been reaped.
 */
#include "packages/qmultiplay/ServerProcess.h"

#include <cerrno>
#include <csignal>
#include <spawn.h>
#include <sys/wait.h>
#include <vector>

#include "engine/app/System.h"
#include "engine/utils/CommandLineParser.h"
#include "engine/utils/Debug.h"
#include "engine/utils/NativeDynamicLibrary.h"
#include "game/frontend/ServerApp.h"

extern char** environ;

namespace
{
// The first word becomes the child's argv[0], and the closing space parts the options from the
// class name.
constexpr const char* command_start = "loader -ac orrery2.qcServerApp ";
constexpr unsigned poll_milliseconds = 10;
}  // namespace

qcServerProcess& qcServerProcess::Instance()
{
    static qcServerProcess process;
    return process;
}

bool qcServerProcess::Spawn(const KcString& options)
{
    // The limit covers the whole line: the fixed start takes 31 characters, which leaves 992 for
    // the options.
    const KcString command = KcString(command_start) + options;
    if (IsSpawned() || command.Length() > most_command_characters) {
        KTrace(1, "The dedicated server is not started: %s\n",
               IsSpawned() ? "one is running" : "its command line is too long");
        return false;
    }
    // Created before the child starts, so that the child finds it to open.
    if (!m_event.Create(qcServerApp::stop_event_name)) {
        return false;
    }
    // The words stay in the list while the arguments point into them.
    const KcList<KcString> words = KcCommandLineParser::Split(command);
    std::vector<char*> arguments;
    for (const KcString& word : words) {
        arguments.push_back(const_cast<char*>(word.CString()));
    }
    arguments.push_back(nullptr);
    const KcString program = KnDynamicLibraryWin32::EngineFolder() + "/loader";
    // Only the standard handles go to the server.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    pid_t pid = -1;
    const int error = posix_spawn(&pid, program.CString(), &actions, nullptr, arguments.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) {
        m_event.Close();
        return false;
    }
    // Stored before the wait, because Reaped works on m_pid.
    m_pid = pid;
    // At most 6000 polls of 10 ms. A child still alive when the time is up is kept and counts as
    // started.
    for (unsigned waited = 0; waited < open_wait_milliseconds && !m_event.IsOpenedElsewhere();
         waited += poll_milliseconds) {
        if (Reaped(0)) {
            Forget();
            return false;
        }
        KnSystem::Sleep(poll_milliseconds);
    }
    return true;
}

void qcServerProcess::Terminate()
{
    if (!IsSpawned()) {
        return;
    }
    m_event.Set();
    if (!Reaped(m_exit_wait_milliseconds)) {
        kill(m_pid, SIGTERM);
        if (!Reaped(m_exit_wait_milliseconds)) {
            kill(m_pid, SIGKILL);
            // SIGKILL cannot be caught, so this blocking wait ends and leaves no zombie.
            waitpid(m_pid, nullptr, 0);
            KTrace(1, "The dedicated server did not stop and was killed\n");
        }
    }
    Forget();
}

bool qcServerProcess::Reaped(unsigned milliseconds)
{
    // The child is checked before the time is, so Reaped(0) makes one check without sleeping.
    for (unsigned waited = 0;; waited += poll_milliseconds) {
        int status = 0;
        const pid_t ended = waitpid(m_pid, &status, WNOHANG);
        if (ended == m_pid) {
            KTrace(2, "The dedicated server ended with status %d\n", WIFEXITED(status) ? WEXITSTATUS(status) : -1);
            return true;
        }
        // An error other than an interrupted call means there is no child left to wait for, so it
        // counts as ended.
        if (ended < 0 && errno != EINTR) {
            return true;
        }
        if (waited >= milliseconds) {
            return false;
        }
        KnSystem::Sleep(poll_milliseconds);
    }
}

void qcServerProcess::Forget()
{
    m_event.Close();
    m_pid = -1;
}
