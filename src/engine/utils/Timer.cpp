/*
 * Adds up running time: Bank moves the span since m_start into the total and restarts it there.
 */
#include "engine/utils/Timer.h"

#include "engine/utils/NativeTime.h"

void KcTimer::Reset()
{
    m_start = KnTimeWin32::SystemMilliseconds();
    m_total = 0;
}

void KcTimer::Start()
{
    if (m_running)
        return;
    m_start = KnTimeWin32::SystemMilliseconds();
    m_running = true;
}

void KcTimer::Stop()
{
    if (!m_running)
        return;
    Bank(KnTimeWin32::SystemMilliseconds());
    m_running = false;
}

unsigned KcTimer::ElapsedMilliseconds()
{
    if (m_running)
        Bank(KnTimeWin32::SystemMilliseconds());
    return m_total;
}

void KcTimer::Bank(unsigned now)
{
    // Unsigned subtraction survives the wrap: 4 - 4294967290 gives 10.
    m_total += now - m_start;
    m_start = now;
}
