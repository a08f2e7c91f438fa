#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

// The session test program run as a child process in a folder: lines to its
// standard input, the lines of its standard output collected as they come.
class cPeerProcess
{
public:
    cPeerProcess(const std::string& folder, const std::vector<std::string>& arguments);
    // Closes its input, which ends it, and waits; kills it if it lingers.
    ~cPeerProcess();
    cPeerProcess(const cPeerProcess&) = delete;
    cPeerProcess& operator=(const cPeerProcess&) = delete;

    void Send(const std::string& line);
    // True once the line has been printed; false after the time.
    bool WaitFor(const std::string& line, int milliseconds = 5000);
    // The position of the line in the output, or -1.
    int Index(const std::string& line) const;
    // The first word after the prefix of the first line that has it, or "".
    std::string After(const std::string& prefix, int milliseconds = 5000);
    void Kill();

private:
    void Read(int milliseconds);

    pid_t m_pid = -1;
    int m_input = -1;
    int m_output = -1;
    std::string m_pending;
    std::vector<std::string> m_lines;
};
