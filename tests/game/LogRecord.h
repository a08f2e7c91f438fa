#pragma once

#include "engine/utils/Array.h"
#include "game/player/Log.h"

// Every event the log takes while a record lives, whatever its class: the
// message line, the caution and the log list each keep only some of them.
class LogRecord
{
public:
    LogRecord() : m_previous(qcLog::SetListener(&Record)) { Entries().Clear(false); }
    ~LogRecord()
    {
        qcLog::SetListener(m_previous);
        Entries().Clear(true);
    }
    LogRecord(const LogRecord&) = delete;
    LogRecord& operator=(const LogRecord&) = delete;

    static KcArray<qcLog::sEntry>& Entries()
    {
        static KcArray<qcLog::sEntry> entries;
        return entries;
    }

private:
    static void Record(const qcLog::sEntry& entry) { Entries().Add(entry); }

    qcLog::tListener m_previous;
};
