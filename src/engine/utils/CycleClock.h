#pragma once

#include <cstdint>

// Processors with a time-stamp counter.
#if defined(__x86_64__) || defined(__i386__)
#define TARN_HAS_TSC 1
#endif

// Nanoseconds on the monotonic clock, read from a cheap tick counter (the
// processor's time-stamp counter) and kept honest against the monotonic clock
// itself: at most once per resynchronisation interval a reading consults the
// reference, learns the counter's rate over the whole run so far and slews
// towards the reference. Readings never step backwards. The rate is learnt
// from the readings themselves, so starting costs no calibration wait: until
// a millisecond has passed every reading is the reference's own.
//
// One clock serves one thread; it keeps no lock.
class KnCycleClock
{
public:
    typedef std::uint64_t (*Source)();

    // ticks: the cheap counter; reference: monotonic nanoseconds.
    constexpr KnCycleClock(Source ticks, Source reference) : m_p_ticks(ticks), m_p_reference(reference) {}

    std::uint64_t Read() { return ReadAt(m_p_ticks()); }
    // The reading for ticks just taken from this clock's own counter, for a
    // caller that reads the counter inline rather than through the pointer.
    std::uint64_t ReadAt(std::uint64_t ticks)
    {
        const std::uint64_t elapsed = ticks - m_sync_ticks;
        return elapsed < m_interval_ticks ? Extrapolate(elapsed) : Resynchronise(ticks);
    }

    // Whether this machine has a counter that keeps one rate whatever the
    // processor's power state; without one the engine reads the reference.
    static bool HasInvariantCounter();
    // The processor's time-stamp counter. Inline: a call would add to what
    // every timed span pays twice.
    static std::uint64_t CounterTicks()
    {
#ifdef TARN_HAS_TSC
        return __builtin_ia32_rdtsc();
#else
        return MonotonicNanoseconds();
#endif
    }
    // CLOCK_MONOTONIC in nanoseconds.
    static std::uint64_t MonotonicNanoseconds();

    // The reference is consulted at least this often.
    static constexpr std::uint64_t resync_nanoseconds = 1000000;

private:
    static constexpr unsigned scale_shift = 32;

    std::uint64_t Extrapolate(std::uint64_t elapsed) const
    {
        return m_sync_nanoseconds +
               static_cast<std::uint64_t>((static_cast<unsigned __int128>(elapsed) * m_scale) >> scale_shift);
    }
    std::uint64_t Resynchronise(std::uint64_t ticks);
    std::uint64_t Restart(std::uint64_t ticks, std::uint64_t reference);

    Source m_p_ticks;
    Source m_p_reference;
    bool m_started = false;
    std::uint64_t m_first_ticks = 0;
    std::uint64_t m_first_nanoseconds = 0;
    // Readings between two visits to the reference: sync + elapsed × scale.
    std::uint64_t m_sync_ticks = 0;
    std::uint64_t m_sync_nanoseconds = 0;
    std::uint64_t m_scale = 0;  // nanoseconds per tick << scale_shift
    // 0 until the rate is known, so every reading takes the reference.
    std::uint64_t m_interval_ticks = 0;
};
