#pragma once

#include <cstdint>

// The engine's clock. The monotonic clock in nanoseconds plays the processor's
// cycle counter, so a "cycle" is a nanosecond and the rate is known without
// measuring it; where the processor has an invariant time-stamp counter it is
// read instead, scaled to the monotonic clock (KnCycleClock). On top of it run two timers, application and game, that
// advance by the average of the last eight frame times.
class KnTimeWin32
{
public:
    struct sRealTime
    {
        unsigned m_year;  // in full
        unsigned m_month;  // 1-12
        unsigned m_day;  // 1-31
        unsigned m_hour;  // 0-23
        unsigned m_minute;
        unsigned m_second;
    };

    // Returns the counter: a 64-bit count of cycles at 10^9 per second.
    typedef std::uint64_t (*CounterSource)();

    // Every reading of the counter goes through the source set here; null
    // restores the monotonic clock. Replacing the source starts the time layer
    // afresh as at library load: both timers stopped at 0 and the frame
    // history full of 100 ms frames that end now. Meant for tests, which then
    // never wait on the real clock.
    static void SetCounterSource(CounterSource source);

    // The whole counter. Code that needs the time more than once at one
    // moment reads it once and derives the rest (CyclesOf, Tick(counter)).
    static std::uint64_t Counter() { return m_p_counter_source(); }
    // The low 32 bits of the counter.
    static unsigned SystemCycles() { return CyclesOf(Counter()); }
    static unsigned CyclesOf(std::uint64_t counter) { return static_cast<unsigned>(counter); }
    // The counter in whole milliseconds, modulo 2^32.
    static unsigned SystemMilliseconds();
    // What one SystemCycles call costs, for profilers that subtract it.
    static unsigned SystemCyclesCost() { return m_system_cycles_cost; }
    static double SecondsPerCycle() { return m_seconds_per_cycle; }
    static double CyclesPerSecond() { return m_cycles_per_second; }

    static unsigned AppTime() { return m_app.m_time; }
    static unsigned AppDeltaTime() { return m_app.m_delta_time; }
    static float AppDeltaTimeSeconds() { return m_app.m_delta_time_seconds; }
    static unsigned GameTime() { return m_game.m_time; }
    static unsigned GameDeltaTime() { return m_game.m_delta_time; }
    static float GameDeltaTimeSeconds() { return m_game.m_delta_time_seconds; }

    static void AppTimerStart();
    static void AppTimerStop();
    static void GameTimerStart();
    static void GameTimerStop();
    static void GameTimerReset();
    static bool IsGameTimerRunning() { return m_game.m_active; }

    // Once per frame: both running timers advance by the smoothed frame time.
    static void Tick();
    // The same with a reading of the counter taken just before.
    static void Tick(std::uint64_t counter);

    // The local calendar date and time; read from the calendar clock, not the
    // counter.
    static void ReadRealTime(sRealTime& time);

private:
    // One of the two timers, application and game.
    struct sTimer
    {
        unsigned m_time;  // accumulated milliseconds
        unsigned m_delta_time;  // milliseconds added by the last Tick
        float m_delta_time_seconds;
        bool m_active;
        bool m_just_restarted;  // the next Tick leaves the timer as it is
    };

    // Calibrates against the current counter source.
    KnTimeWin32();
    static void Calibrate();
    static unsigned MeasureCyclesCost();
    static unsigned NextSmoothedFrame(unsigned now);
    static void Start(sTimer& timer);
    static void Stop(sTimer& timer);
    static void Advance(sTimer& timer, unsigned smoothed);

    static const unsigned history_length = 8;

    static KnTimeWin32 m_instance;
    static CounterSource m_p_counter_source;
    static unsigned m_system_cycles_cost;
    static double m_seconds_per_cycle;
    static double m_cycles_per_second;
    static sTimer m_app;
    static sTimer m_game;
    static unsigned m_cumulative_time;
    static unsigned m_frame_history[history_length];
    static unsigned m_history_sum;  // of m_frame_history, kept as frames come and go
    static unsigned m_frame_index;
};
