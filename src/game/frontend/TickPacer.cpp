/*
 * Advances the due time by one period and returns the wait left.
 */
#include "game/frontend/TickPacer.h"

unsigned qcTickPacer::Pause(unsigned now)
{
    m_due += m_period;
    const int ahead = static_cast<int>(m_due - now);
    if (ahead > 0) {
        return static_cast<unsigned>(ahead);
    }
    m_due = now;
    return 0;
}
