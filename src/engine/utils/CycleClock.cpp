#include "engine/utils/CycleClock.h"

#include <algorithm>
#include <ctime>

#ifdef TARN_HAS_TSC
#include <cpuid.h>
#endif

bool KnCycleClock::HasInvariantCounter()
{
#ifdef TARN_HAS_TSC
    unsigned eax = 0;
    unsigned ebx = 0;
    unsigned ecx = 0;
    unsigned edx = 0;
    if (__get_cpuid_max(0x80000000, nullptr) < 0x80000007 || !__get_cpuid(0x80000007, &eax, &ebx, &ecx, &edx)) {
        return false;
    }
    return (edx & (1u << 8)) != 0;
#else
    return false;
#endif
}

std::uint64_t KnCycleClock::MonotonicNanoseconds()
{
    timespec now;
    if (clock_gettime(CLOCK_MONOTONIC, &now) != 0) {
        return 0;
    }
    return static_cast<std::uint64_t>(now.tv_sec) * 1000000000u + static_cast<std::uint64_t>(now.tv_nsec);
}

std::uint64_t KnCycleClock::Resynchronise(std::uint64_t ticks)
{
    const std::uint64_t reference = m_p_reference();
    if (!m_started) {
        m_started = true;
        m_first_ticks = m_sync_ticks = ticks;
        m_first_nanoseconds = m_sync_nanoseconds = reference;
        return reference;
    }
    if (ticks < m_sync_ticks) {
        return Restart(ticks, reference);
    }
    // Never behind what was already handed out, never behind the reference.
    // Readings so far lay within one interval of the last visit; the rate is
    // not trusted beyond it, since a quiet gap would multiply its error.
    const std::uint64_t now = std::max(reference, Extrapolate(std::min(ticks - m_sync_ticks, m_interval_ticks)));
    m_sync_ticks = ticks;
    m_sync_nanoseconds = now;

    const std::uint64_t run_ticks = ticks - m_first_ticks;
    const std::uint64_t run_nanoseconds = reference > m_first_nanoseconds ? reference - m_first_nanoseconds : 0;
    if (run_nanoseconds < resync_nanoseconds || run_ticks == 0) {
        return now;
    }
    // The rate over the whole run is the best estimate; aim to meet the
    // reference one interval from now, which slews away any lead.
    const double nanoseconds_per_tick = static_cast<double>(run_nanoseconds) / static_cast<double>(run_ticks);
    const double interval_ticks = std::max(1.0, resync_nanoseconds / nanoseconds_per_tick);
    const double lead = static_cast<double>(now - reference);
    const double target = std::max(0.0, resync_nanoseconds - lead);
    m_interval_ticks = static_cast<std::uint64_t>(interval_ticks);
    m_scale =
        static_cast<std::uint64_t>(target / interval_ticks * static_cast<double>(std::uint64_t(1) << scale_shift));
    return now;
}

std::uint64_t KnCycleClock::Restart(std::uint64_t ticks, std::uint64_t reference)
{
    // A counter that ran backwards says nothing of the rate: learn it afresh
    // from here, starting no lower than anything handed out so far.
    const std::uint64_t now = std::max(reference, Extrapolate(m_interval_ticks));
    m_first_ticks = m_sync_ticks = ticks;
    m_first_nanoseconds = reference;
    m_sync_nanoseconds = now;
    m_interval_ticks = 0;
    return now;
}
