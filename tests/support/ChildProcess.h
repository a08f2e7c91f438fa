#pragma once

#include <functional>
#include <string>
#include <vector>

#include <sys/types.h>

// A program run as a child process in a folder of the test's, its standard
// input and output piped to the test (standard error stays the test's). The
// destructor kills a child still running and waits for it.
class KcChildProcess
{
public:
    KcChildProcess(const std::string& program, const std::vector<std::string>& arguments, const std::string& folder);
    ~KcChildProcess();
    KcChildProcess(const KcChildProcess&) = delete;
    KcChildProcess& operator=(const KcChildProcess&) = delete;

    bool IsStarted() const { return m_pid > 0; }
    // The child's process id while it runs; -1 once it has been waited for.
    pid_t Pid() const { return m_pid; }
    // Writes the line and its line end.
    void WriteLine(const std::string& line);
    // Ends the child's input.
    void CloseInput();
    // The next output line, or false when none came within the time or the
    // output ended.
    bool ReadLine(std::string& line, int timeout_milliseconds);
    // Reads lines until one equals the wanted one, within the time in all;
    // every line read is kept in Lines().
    bool WaitForLine(const std::string& wanted, int timeout_milliseconds);
    // True once the line is among those read, now or reading on within the
    // time: for output whose lines come in no fixed order.
    bool HasPrinted(const std::string& wanted, int timeout_milliseconds);
    // The rest of the first line read that starts with the prefix, reading on
    // within the time; "" when none came.
    std::string After(const std::string& prefix, int timeout_milliseconds);
    const std::vector<std::string>& Lines() const { return m_lines; }
    // The position of the line among those read, or -1.
    int Index(const std::string& line) const;
    void Kill(int signal);
    // The exit status, or -1 when it did not exit (in time or at all).
    int Wait(int timeout_milliseconds);

private:
    // The position of the first line read that matches, reading on within the
    // time; -1 when none came.
    int FirstLine(const std::function<bool(const std::string&)>& matches, int timeout_milliseconds);

    pid_t m_pid = -1;
    int m_input = -1;
    int m_output = -1;
    std::string m_pending;
    std::vector<std::string> m_lines;
};
