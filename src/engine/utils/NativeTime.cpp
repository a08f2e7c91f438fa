#include "engine/utils/NativeTime.h"

#include <ctime>

#include "engine/utils/CycleClock.h"

namespace
{
const std::uint64_t cycles_per_second = 1000000000;
const std::uint64_t cycles_per_millisecond = cycles_per_second / 1000;
const unsigned cost_samples = 10000;
// One frame never counts for more than this, and the history starts full of it.
const unsigned longest_frame = 100;

// Each thread keeps its own clock, so reading it takes no lock. Initial-exec
// TLS: the engine library is loaded with the program, and a read must not
// cost a call to find the variable.
constinit thread_local KnCycleClock tls_clock
    __attribute__((tls_model("initial-exec"))) (KnCycleClock::CounterTicks, KnCycleClock::MonotonicNanoseconds);

std::uint64_t CounterNanoseconds()
{
    return tls_clock.ReadAt(KnCycleClock::CounterTicks());
}

// Reading the monotonic clock costs tens of nanoseconds on some machines, and
// the engine reads the clock inside the interpreter's slice checks and around
// every timed call; an invariant counter is far cheaper.
KnTimeWin32::CounterSource RealClock()
{
    static const KnTimeWin32::CounterSource source =
        KnCycleClock::HasInvariantCounter() ? CounterNanoseconds : KnCycleClock::MonotonicNanoseconds;
    return source;
}
}  // namespace

// Everything but the instance is constant-initialised, so the clock answers
// even to static initialisers that run before the calibration.
KnTimeWin32::CounterSource KnTimeWin32::m_p_counter_source = KnCycleClock::MonotonicNanoseconds;
unsigned KnTimeWin32::m_system_cycles_cost = 0;
double KnTimeWin32::m_seconds_per_cycle = 1.0 / cycles_per_second;
double KnTimeWin32::m_cycles_per_second = cycles_per_second;
KnTimeWin32::sTimer KnTimeWin32::m_app = {};
KnTimeWin32::sTimer KnTimeWin32::m_game = {};
unsigned KnTimeWin32::m_cumulative_time = 0;
unsigned KnTimeWin32::m_frame_history[history_length] = {};
unsigned KnTimeWin32::m_history_sum = 0;
unsigned KnTimeWin32::m_frame_index = 0;
KnTimeWin32 KnTimeWin32::m_instance;

KnTimeWin32::KnTimeWin32()
{
    m_p_counter_source = RealClock();
    Calibrate();
}

void KnTimeWin32::Calibrate()
{
    m_system_cycles_cost = MeasureCyclesCost();
    for (unsigned& frame : m_frame_history)
        frame = longest_frame;
    m_history_sum = longest_frame * history_length;
    m_frame_index = 0;
    m_cumulative_time = SystemMilliseconds();
}

unsigned KnTimeWin32::MeasureCyclesCost()
{
    unsigned start = SystemCycles();
    for (unsigned i = 0; i < cost_samples; ++i)
        SystemCycles();
    return (SystemCycles() - start) / cost_samples;
}

void KnTimeWin32::SetCounterSource(CounterSource source)
{
    m_p_counter_source = source ? source : RealClock();
    m_app = {};
    m_game = {};
    Calibrate();
}

namespace
{
// Integer division keeps whole milliseconds exact, which multiplying by the
// inexact double 1e-9 would not.
unsigned MillisecondsOf(std::uint64_t counter)
{
    return static_cast<unsigned>(counter / cycles_per_millisecond);
}
}  // namespace

unsigned KnTimeWin32::SystemMilliseconds()
{
    return MillisecondsOf(m_p_counter_source());
}

void KnTimeWin32::Start(sTimer& timer)
{
    if (timer.m_active)
        return;
    timer.m_active = true;
    timer.m_just_restarted = true;
}

void KnTimeWin32::Stop(sTimer& timer)
{
    if (!timer.m_active)
        return;
    timer.m_active = false;
    timer.m_delta_time = 0;
}

void KnTimeWin32::AppTimerStart()
{
    Start(m_app);
}

void KnTimeWin32::AppTimerStop()
{
    Stop(m_app);
}

void KnTimeWin32::GameTimerStart()
{
    Start(m_game);
}

void KnTimeWin32::GameTimerStop()
{
    Stop(m_game);
}

void KnTimeWin32::GameTimerReset()
{
    m_game.m_time = 0;
    m_game.m_delta_time = 0;
}

unsigned KnTimeWin32::NextSmoothedFrame(unsigned now)
{
    unsigned frame = now - m_cumulative_time;
    m_cumulative_time = now;
    if (frame > longest_frame)
        frame = longest_frame;
    m_history_sum += frame - m_frame_history[m_frame_index];
    m_frame_history[m_frame_index] = frame;
    m_frame_index = (m_frame_index + 1) % history_length;
    return m_history_sum / history_length;
}

void KnTimeWin32::Advance(sTimer& timer, unsigned smoothed)
{
    if (!timer.m_active)
        timer.m_delta_time = 0;
    else if (timer.m_just_restarted)
        timer.m_just_restarted = false;
    else {
        timer.m_time += smoothed;
        timer.m_delta_time = smoothed;
    }
    timer.m_delta_time_seconds = static_cast<float>(timer.m_delta_time * 0.001);
}

void KnTimeWin32::Tick()
{
    Tick(m_p_counter_source());
}

void KnTimeWin32::Tick(std::uint64_t counter)
{
    unsigned smoothed = NextSmoothedFrame(MillisecondsOf(counter));
    Advance(m_app, smoothed);
    Advance(m_game, smoothed);
}

void KnTimeWin32::ReadRealTime(sRealTime& time)
{
    std::time_t now = std::time(nullptr);
    std::tm local = {};
    localtime_r(&now, &local);
    time.m_year = static_cast<unsigned>(local.tm_year + 1900);
    time.m_month = static_cast<unsigned>(local.tm_mon + 1);
    time.m_day = static_cast<unsigned>(local.tm_mday);
    time.m_hour = static_cast<unsigned>(local.tm_hour);
    time.m_minute = static_cast<unsigned>(local.tm_min);
    time.m_second = static_cast<unsigned>(local.tm_sec);
}
