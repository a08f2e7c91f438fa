#include "game/player/Log.h"

#include "game/core/Sim.h"

KM_DEFINE_CLASS(qcLog, KcObject);

void qcLog::LogEvent(eEvent event, const KcString& text, int value)
{
    sEntry entry;
    entry.m_event = event;
    entry.m_text = text;
    entry.m_value = value;
    m_entries.Add(entry);
}

void qcLog::LogEvent(eEvent event, const qiSim& sim, int value)
{
    LogEvent(event, sim.Name(), value);
}
