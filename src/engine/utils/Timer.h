#pragma once

// A millisecond stopwatch on the engine's clock. Differences are taken modulo
// 2^32, so it measures across the clock's wrap.
class KcTimer
{
public:
    KcTimer() = default;

    // Restarts the measurement from now; running or not stays as it was.
    void Reset();
    void Start();
    void Stop();
    // While running, banks the time since the last reading; returns the total.
    unsigned ElapsedMilliseconds();

private:
    void Bank(unsigned now);

    unsigned m_start = 0;
    unsigned m_total = 0;
    bool m_running = false;
};
