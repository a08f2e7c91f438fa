#pragma once

#include "engine/utils/Array.h"
#include "game/hud/Director.h"

// Every cue the director is given while a record lives, whether the director
// takes it or not: which shot it takes depends on its mode and current shot.
class CueRecord
{
public:
    struct sCue
    {
        unsigned m_event = 0;
        unsigned m_sim = 0;
        unsigned m_other = 0;
    };

    CueRecord() : m_previous(qcDirector::SetCueListener(&Record)) { Entries().Clear(false); }
    ~CueRecord()
    {
        qcDirector::SetCueListener(m_previous);
        Entries().Clear(true);
    }
    CueRecord(const CueRecord&) = delete;
    CueRecord& operator=(const CueRecord&) = delete;

    static KcArray<sCue>& Entries()
    {
        static KcArray<sCue> entries;
        return entries;
    }

private:
    static void Record(unsigned event, unsigned sim, unsigned other) { Entries().Add(sCue{event, sim, other}); }

    qcDirector::tCueListener m_previous;
};
