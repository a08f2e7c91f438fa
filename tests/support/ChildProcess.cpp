/*
 * Starts a program with fork and execv and talks to it over two pipes, one for each direction.
 * Output arrives in arbitrary pieces: ReadLine collects them in m_pending, cuts off one line at a
 * time and keeps it in m_lines, which the searching methods look through. WaitForLine considers
 * only lines not yet read, while HasPrinted and After start with those already kept. Timeouts
 * become a fixed end time, so repeated reads share one allowance.
 */
#include "support/ChildProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <thread>

namespace
{
using tClock = std::chrono::steady_clock;

// Never negative, because poll would take a negative timeout as waiting without limit.
int MillisecondsLeft(tClock::time_point end)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - tClock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}
}  // namespace

KcChildProcess::KcChildProcess(const std::string& program, const std::vector<std::string>& arguments,
                               const std::string& folder)
{
    // Close-on-exec, so that a child started later holds no end of this one's
    // pipes and this one sees its input end when the test closes it.
    int to_child[2], from_child[2];
    if (pipe2(to_child, O_CLOEXEC) != 0) {
        return;
    }
    if (pipe2(from_child, O_CLOEXEC) != 0) {
        close(to_child[0]);
        close(to_child[1]);
        return;
    }
    // The pointers borrow from the caller's strings, and the array is built before the fork so
    // that the child need not allocate.
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    m_pid = fork();
    if (m_pid == 0) {
        // dup2 clears close-on-exec on the copies, so standard input and output survive execv
        // while the original pipe ends close.
        dup2(to_child[0], STDIN_FILENO);
        dup2(from_child[1], STDOUT_FILENO);
        if (chdir(folder.c_str()) == 0) {
            execv(program.c_str(), argv.data());
        }
        // Reached when chdir or execv fails. IsStarted is still true then, and Wait reports 127.
        // _exit avoids flushing stdio buffers copied from the test.
        _exit(127);
    }
    // If the test kept the child's writing end open, read would never see the output end.
    close(to_child[0]);
    close(from_child[1]);
    m_input = to_child[1];
    m_output = from_child[0];
    // A child that has gone must not end the test through a write.
    signal(SIGPIPE, SIG_IGN);
}

KcChildProcess::~KcChildProcess()
{
    CloseInput();
    // Wait(0) checks just once. It also returns -1 for a child that a signal ended, but m_pid is
    // then -1 and Kill does nothing.
    if (m_pid > 0 && Wait(0) == -1) {
        Kill(SIGKILL);
        Wait(5000);
    }
    if (m_output >= 0) {
        close(m_output);
    }
}

void KcChildProcess::WriteLine(const std::string& line)
{
    const std::string text = line + "\n";
    if (m_input >= 0) {
        [[maybe_unused]] const ssize_t written = write(m_input, text.data(), text.size());
    }
}

void KcChildProcess::CloseInput()
{
    if (m_input >= 0) {
        close(m_input);
        m_input = -1;
    }
}

bool KcChildProcess::ReadLine(std::string& line, int timeout_milliseconds)
{
    const tClock::time_point end = tClock::now() + std::chrono::milliseconds(timeout_milliseconds);
    while (m_pending.find('\n') == std::string::npos && m_output >= 0) {
        pollfd output = {m_output, POLLIN, 0};
        if (poll(&output, 1, MillisecondsLeft(end)) <= 0) {
            return false;
        }
        char bytes[4096];
        const ssize_t count = read(m_output, bytes, sizeof bytes);
        // Text without a final line feed stays in m_pending and is not returned as a line.
        if (count <= 0) {
            return false;
        }
        m_pending.append(bytes, static_cast<std::size_t>(count));
    }
    const std::size_t at = m_pending.find('\n');
    if (at == std::string::npos) {
        return false;
    }
    line = m_pending.substr(0, at);
    // From "ab\ncd" the line is "ab", and "cd" waits for the rest of its line.
    m_pending.erase(0, at + 1);
    m_lines.push_back(line);
    return true;
}

bool KcChildProcess::WaitForLine(const std::string& wanted, int timeout_milliseconds)
{
    const tClock::time_point end = tClock::now() + std::chrono::milliseconds(timeout_milliseconds);
    std::string line;
    while (ReadLine(line, MillisecondsLeft(end))) {
        if (line == wanted) {
            return true;
        }
    }
    return false;
}

int KcChildProcess::FirstLine(const std::function<bool(const std::string&)>& matches, int timeout_milliseconds)
{
    const tClock::time_point end = tClock::now() + std::chrono::milliseconds(timeout_milliseconds);
    std::size_t next = 0;
    std::string line;
    // Kept lines are tested before any reading, so a timeout of 0 still searches them all. As next
    // is not reset, no line is tested twice.
    do {
        for (; next < m_lines.size(); ++next) {
            if (matches(m_lines[next])) {
                return static_cast<int>(next);
            }
        }
    } while (ReadLine(line, MillisecondsLeft(end)));
    return -1;
}

bool KcChildProcess::HasPrinted(const std::string& wanted, int timeout_milliseconds)
{
    return FirstLine([&](const std::string& line) { return line == wanted; }, timeout_milliseconds) >= 0;
}

std::string KcChildProcess::After(const std::string& prefix, int timeout_milliseconds)
{
    const int at = FirstLine([&](const std::string& line) { return line.starts_with(prefix); }, timeout_milliseconds);
    return at < 0 ? "" : m_lines[static_cast<std::size_t>(at)].substr(prefix.size());
}

int KcChildProcess::Index(const std::string& line) const
{
    const auto found = std::find(m_lines.begin(), m_lines.end(), line);
    return found == m_lines.end() ? -1 : static_cast<int>(found - m_lines.begin());
}

void KcChildProcess::Kill(int signal_number)
{
    if (m_pid > 0) {
        kill(m_pid, signal_number);
    }
}

int KcChildProcess::Wait(int timeout_milliseconds)
{
    if (m_pid <= 0) {
        return -1;
    }
    const tClock::time_point end = tClock::now() + std::chrono::milliseconds(timeout_milliseconds);
    for (;;) {
        int status = 0;
        if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
            // The process id may be reused once the child is reaped, so it is forgotten here. The
            // exit status can therefore be fetched only once.
            m_pid = -1;
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        if (MillisecondsLeft(end) == 0) {
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}
