/*
 * Keeps integer counters in trees, where a group's value is worked out from its children each time
 * it is asked for. A statistic joins its parent in its constructor and leaves it in its
 * destructor, so a parent must be built first. Timers turn differences between clock readings into
 * units and add them to the same stored value that plain counters use. The registry hands out
 * roots that are built on first use.
 */
#include "engine/utils/Statistic.h"

#include "engine/utils/DeveloperMode.h"
#include "engine/utils/NativeTime.h"

namespace
{

// The roots and the engine's counters are function statics so that statistics
// built during static initialisation, in any order, find their parents ready.
KcStatisticComposite& SystemStatisticsRoot()
{
    static KcStatisticComposite root("System statistics", nullptr);
    return root;
}

KcStatistic& HeapBytes()
{
    static KcStatistic statistic("Heap bytes", &SystemStatisticsRoot());
    return statistic;
}

KcStatistic& StringCount()
{
    static KcStatistic statistic("String count", &SystemStatisticsRoot());
    return statistic;
}

KcStatistic& StringBytes()
{
    static KcStatistic statistic("String bytes", &SystemStatisticsRoot());
    return statistic;
}

}  // namespace

KcStatistic::KcStatistic(const char* name, KcStatistic* parent) : m_p_name(name), m_value(0), m_p_parent(parent)
{
    if (m_p_parent) {
        m_p_parent->Add(this);
    }
}

KcStatistic::~KcStatistic()
{
    if (m_p_parent) {
        m_p_parent->Remove(this);
    }
}

void KcStatistic::Add(KcStatistic*) {}

void KcStatistic::Remove(KcStatistic*) {}

unsigned KcStatistic::ChildrenCount() const
{
    return 0;
}

KcStatistic* KcStatistic::NthChild(unsigned) const
{
    return nullptr;
}

void KcStatistic::Reset()
{
    m_value = 0;
}

const char* KcStatistic::Name() const
{
    return m_p_name;
}

int KcStatistic::Value()
{
    return m_value;
}

KcStatisticComposite::KcStatisticComposite(const char* name, KcStatistic* parent) : KcStatistic(name, parent) {}

// Children outlive their group, so they forget it rather than call back into
// a destroyed object when they go.
KcStatisticComposite::~KcStatisticComposite()
{
    for (unsigned i = 0; i < m_children.Count(); ++i) {
        m_children[i]->m_p_parent = nullptr;
    }
}

void KcStatisticComposite::Add(KcStatistic* child)
{
    m_children.Add(child);
}

void KcStatisticComposite::Remove(KcStatistic* child)
{
    m_children.Remove(child);
}

unsigned KcStatisticComposite::ChildrenCount() const
{
    return m_children.Count();
}

KcStatistic* KcStatisticComposite::NthChild(unsigned n) const
{
    return n < m_children.Count() ? m_children[n] : nullptr;
}

void KcStatisticComposite::Reset()
{
    for (unsigned i = 0; i < m_children.Count(); ++i) {
        m_children[i]->Reset();
    }
}

int KcStatisticComposite::Value()
{
    // Recomputed from the children, so a value set on the group itself never shows. Reading may
    // change a child: a running timer adds its time so far.
    int sum = 0;
    for (unsigned i = 0; i < m_children.Count(); ++i) {
        sum += m_children[i]->Value();
    }
    return sum;
}

// Only a direct child of the loading root counts in milliseconds; a timer in a group below that
// root counts in microseconds. A quarter of a second adds 250 in the first case and 250000 in the
// second.
KcStatisticTimer::KcStatisticTimer(const char* name, KcStatistic* parent)
    : KcStatistic(name, parent), m_start(0),
      m_scale(parent == KcStatisticRegistry::Instance().LoadTimer() ? 1000.0 : 1000000.0)
{}

void KcStatisticTimer::Stop(unsigned now)
{
    if (m_start != 0) {
        Accumulate(now);
        m_start = 0;
    }
}

void KcStatisticTimer::HandOver(KcStatisticTimer& next)
{
    // One reading serves both timers, so no time falls between them or is counted twice. next
    // starts even when this timer was not running.
    const unsigned now = KnTimeWin32::SystemCycles();
    Stop(now);
    next.Start(now);
}

int KcStatisticTimer::Value()
{
    if (m_start != 0) {
        const unsigned now = KnTimeWin32::SystemCycles();
        Accumulate(now);
        // Moves the start up to the reading just counted; otherwise the next Value or Stop would
        // add the same span again.
        m_start = now;
    }
    return KcStatistic::Value();
}

void KcStatisticTimer::Reset()
{
    KcStatistic::Reset();
    m_start = 0;
}

// The 32-bit difference survives the counter wrapping. A span shorter than
// the cost of reading the clock counts as nothing rather than wrapping round
// to seconds. The total wraps as a 32-bit counter would: frame timers outside
// developer mode are never reset.
void KcStatisticTimer::Accumulate(unsigned now)
{
    // With m_start 0xFFFFFF00 and now 0x00000100 the unsigned difference is 0x200, or 512 cycles;
    // at a reading cost of 40, 472 are counted.
    const unsigned span = now - m_start;
    const unsigned cost = KnTimeWin32::SystemCyclesCost();
    const unsigned elapsed = span > cost ? span - cost : 0;
    const int units = static_cast<int>(elapsed * KnTimeWin32::SecondsPerCycle() * m_scale);
    // The base Value is named outright because the timer's own would call Accumulate again while
    // m_start is set, without end. The sum is unsigned since overflow of a signed int is
    // undefined.
    SetValue(static_cast<int>(static_cast<unsigned>(KcStatistic::Value()) + static_cast<unsigned>(units)));
}

KcStatisticRegistry::KcStatisticRegistry()
{
    // Built here in a fixed order, so these three come first under the system root, ahead of what
    // reaches that root through the registry.
    HeapBytes();
    StringCount();
    StringBytes();
}

KcStatisticRegistry& KcStatisticRegistry::Instance()
{
    static KcStatisticRegistry registry;
    return registry;
}

KcStatisticComposite* KcStatisticRegistry::SystemStatistics()
{
    return &SystemStatisticsRoot();
}

KcStatisticComposite* KcStatisticRegistry::UserStatistics()
{
    static KcStatisticComposite root("User statistics", nullptr);
    return &root;
}

KcStatisticComposite* KcStatisticRegistry::SystemTimer()
{
    static KcStatisticComposite root("System timer", nullptr);
    return &root;
}

KcStatisticComposite* KcStatisticRegistry::UserTimer()
{
    static KcStatisticComposite root("User timer", nullptr);
    return &root;
}

KcStatisticComposite* KcStatisticRegistry::LoadTimer()
{
    static KcStatisticComposite root("Loading timer", nullptr);
    return &root;
}

void KcStatisticRegistry::ResetAllTimers()
{
    // Resetting also stops a timer that is running, so a span open across this call is dropped and
    // its Stop does nothing.
    if (KcDeveloperMode::IsEnabled()) {
        SystemTimer()->Reset();
        UserTimer()->Reset();
    }
}

KcStatistic& KStatisticHeapBytes()
{
    KcStatisticRegistry::Instance();
    return HeapBytes();
}

KcStatistic& KStatisticStringAllocCount()
{
    KcStatisticRegistry::Instance();
    return StringCount();
}

KcStatistic& KStatisticStringBytes()
{
    KcStatisticRegistry::Instance();
    return StringBytes();
}
