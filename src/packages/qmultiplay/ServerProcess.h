#pragma once

#include <sys/types.h>

#include "engine/utils/NamedEvent.h"
#include "engine/utils/String.h"

// The dedicated server started as a process of the launcher beside the
// game, and the event that stops it. One at a time; it is stopped and
// reaped at the latest when the package unloads.
class qcServerProcess
{
public:
    static constexpr unsigned most_command_characters = 1023;
    // How long a start waits for the server to open its event, and a stop
    // for it to leave before it is terminated.
    static constexpr unsigned open_wait_milliseconds = 60000;
    static constexpr unsigned exit_wait_milliseconds = 5000;

    // A stop waits that long for the server to leave after the event, and as
    // long again after SIGTERM before SIGKILL.
    explicit qcServerProcess(unsigned exit_wait = exit_wait_milliseconds) : m_exit_wait_milliseconds(exit_wait) {}
    ~qcServerProcess() { Terminate(); }
    qcServerProcess(const qcServerProcess&) = delete;
    qcServerProcess& operator=(const qcServerProcess&) = delete;

    // Starts "loader -ac orrery2.qcServerApp" with the options, split into
    // words, no shell between; returns once the server opened its event or
    // ended. Refused while a server is kept and for a command line longer
    // than the limit.
    bool Spawn(const KcString& options);
    bool IsSpawned() const { return m_pid > 0; }
    void Terminate();

    static qcServerProcess& Instance();

private:
    // Reaps the child when it has ended, within the time; true when it has.
    bool Reaped(unsigned milliseconds);
    void Forget();

    unsigned m_exit_wait_milliseconds;
    pid_t m_pid = -1;
    KnNamedEventWin32 m_event;
};
