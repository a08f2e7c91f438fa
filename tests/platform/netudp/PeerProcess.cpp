/*
 * Runs a program as a child with its standard input and output on pipes, so that a test can talk
 * to it line by line. Read moves finished lines to m_lines, which is never trimmed, so lines
 * printed earlier can still be found. Output is collected only while WaitFor or After is polling,
 * and Index sees just what those calls have gathered.
 */
#include "PeerProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>

cPeerProcess::cPeerProcess(const std::string& folder, const std::vector<std::string>& arguments)
{
    int input[2];
    int output[2];
    // Close-on-exec keeps these ends out of children started later, where a stray copy of the
    // write end would hide the end of input. The dup2 copies do not carry the flag.
    if (pipe2(input, O_CLOEXEC) != 0 || pipe2(output, O_CLOEXEC) != 0) {
        return;
    }
    std::vector<char*> argv;
    for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    m_pid = fork();
    if (m_pid == 0) {
        dup2(input[0], STDIN_FILENO);
        dup2(output[1], STDOUT_FILENO);
        if (chdir(folder.c_str()) == 0) {
            execv(argv[0], argv.data());
        }
        // Leaves without running the exit handlers copied from the test process.
        _exit(127);
    }
    close(input[0]);
    close(output[1]);
    m_input = input[1];
    m_output = output[0];
}

cPeerProcess::~cPeerProcess()
{
    if (m_input >= 0) {
        close(m_input);
    }
    // Allows about 3 s, 300 tries of 10 ms, before the kill.
    for (int i = 0; i < 300 && m_pid > 0; ++i) {
        if (waitpid(m_pid, nullptr, WNOHANG) == m_pid) {
            m_pid = -1;
        } else {
            usleep(10000);
        }
    }
    Kill();
    if (m_output >= 0) {
        close(m_output);
    }
}

void cPeerProcess::Send(const std::string& line)
{
    const std::string text = line + "\n";
    if (write(m_input, text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
        Kill();
    }
}

void cPeerProcess::Read(int milliseconds)
{
    pollfd ready{m_output, POLLIN, 0};
    if (m_output < 0 || poll(&ready, 1, milliseconds) <= 0) {
        return;
    }
    char bytes[4096];
    const ssize_t count = read(m_output, bytes, sizeof(bytes));
    if (count <= 0) {
        close(m_output);
        // The -1 lets waiting calls give up before their time is over.
        m_output = -1;
        return;
    }
    m_pending.append(bytes, static_cast<std::size_t>(count));
    // From "join 2\nlea" the line "join 2" is stored and "lea" waits for its rest.
    for (std::size_t newline = m_pending.find('\n'); newline != std::string::npos; newline = m_pending.find('\n')) {
        m_lines.push_back(m_pending.substr(0, newline));
        m_pending.erase(0, newline + 1);
    }
}

bool cPeerProcess::WaitFor(const std::string& line, int milliseconds)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (Index(line) < 0) {
        if (std::chrono::steady_clock::now() > end || m_output < 0) {
            return false;
        }
        Read(10);
    }
    return true;
}

int cPeerProcess::Index(const std::string& line) const
{
    const auto found = std::find(m_lines.begin(), m_lines.end(), line);
    return found == m_lines.end() ? -1 : static_cast<int>(found - m_lines.begin());
}

std::string cPeerProcess::After(const std::string& prefix, int milliseconds)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    for (;;) {
        for (const std::string& line : m_lines) {
            if (line.compare(0, prefix.size(), prefix) == 0) {
                return line.substr(prefix.size());
            }
        }
        if (std::chrono::steady_clock::now() > end || m_output < 0) {
            return "";
        }
        Read(10);
    }
}

void cPeerProcess::Kill()
{
    if (m_pid > 0) {
        kill(m_pid, SIGKILL);
        waitpid(m_pid, nullptr, 0);
        m_pid = -1;
    }
}
