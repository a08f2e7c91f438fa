#pragma once

// Paces a loop to a fixed tick period on the millisecond clock: each tick is
// due a period after the one before, so time lost to rounding and to sleeps
// that wake late is made up on the next pass instead of slowing the rate. A
// pass that overruns its tick starts the schedule afresh from then rather
// than running the missed ticks back to back. Readings compare modulo 2^32.
class qcTickPacer
{
public:
    // The first tick is due now.
    qcTickPacer(unsigned period, unsigned now) : m_period(period), m_due(now) {}

    // The milliseconds to sleep, at now, until the next tick is due; 0 when it
    // is already due.
    unsigned Pause(unsigned now);

private:
    unsigned m_period;
    unsigned m_due;
};
