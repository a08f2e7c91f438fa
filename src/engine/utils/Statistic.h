#pragma once

#include "engine/utils/Array.h"
#include "engine/utils/NativeTime.h"

class KcStatisticLayout;

// A named integer counter in a tree of statistics that the debug screen shows.
// Statistics are usually static objects; the name is static text, not copied.
class KcStatistic
{
public:
    KcStatistic(const char* name, KcStatistic* parent);
    // Virtual although statistics are seldom deleted through a base pointer:
    // a composite deleted that way must still let go of its children.
    virtual ~KcStatistic();

    KcStatistic(const KcStatistic&) = delete;
    KcStatistic& operator=(const KcStatistic&) = delete;

    void SetValue(int value) { m_value = value; }
    void IncrementValue(int n) { m_value += n; }
    void DecrementValue(int n) { m_value -= n; }
    KcStatistic* Parent() const { return m_p_parent; }

    virtual void Add(KcStatistic* child);
    virtual void Remove(KcStatistic* child);
    virtual unsigned ChildrenCount() const;
    virtual KcStatistic* NthChild(unsigned n) const;
    virtual void Reset();
    virtual const char* Name() const;
    virtual int Value();

private:
    friend class KcStatisticComposite;

    const char* m_p_name;
    int m_value;
    KcStatistic* m_p_parent;
};

// A statistic that groups others; its value is the sum of its children's.
class KcStatisticComposite : public KcStatistic
{
public:
    KcStatisticComposite(const char* name, KcStatistic* parent);
    ~KcStatisticComposite() override;

    void Add(KcStatistic* child) override;
    void Remove(KcStatistic* child) override;
    unsigned ChildrenCount() const override;
    KcStatistic* NthChild(unsigned n) const override;
    void Reset() override;
    int Value() override;

    // The children's values as one stacked bar in the layout's value box,
    // scaled to the value of statistic.
    virtual void Draw(KcStatisticLayout* layout, KcStatistic* statistic);

private:
    KcCompactArray<KcStatistic*> m_children;
};

// A statistic that adds up the time spent between Start and Stop on the cycle
// clock: milliseconds under the "Loading timer" root, microseconds elsewhere.
// Start and Stop only read the clock and do arithmetic, so a timer can wrap
// code on the frame path.
class KcStatisticTimer : public KcStatistic
{
public:
    KcStatisticTimer(const char* name, KcStatistic* parent);

    // Inline, as are the clock reads under them: nested timers wrap every
    // resource load, cached ones included, where a few calls would cost as
    // much as the lookup.
    void Start() { Start(KnTimeWin32::SystemCycles()); }
    // Does nothing unless the timer runs: a timer reset while running must
    // not add the whole counter when its Stop comes.
    void Stop()
    {
        if (m_start != 0) {
            Stop(KnTimeWin32::SystemCycles());
        }
    }
    // The same at a reading of KnTimeWin32::SystemCycles the caller took.
    void Start(unsigned now) { m_start = now; }
    void Stop(unsigned now);
    // Stops this timer and starts next at one reading of the clock.
    void HandOver(KcStatisticTimer& next);

    // A running timer first adds the time so far and keeps running.
    int Value() override;
    // Also stops a running timer.
    void Reset() override;

private:
    // Adds the time from start to now.
    void Accumulate(unsigned now);

    unsigned m_start;  // low word of the cycle counter at Start; 0 while stopped
    double m_scale;  // units per second
};

// A timer that runs only for the outermost of nested spans: loading one
// resource may load others, whose time already lies inside the outer span.
class KcNestedStatisticTimer : public KcStatisticTimer
{
public:
    using KcStatisticTimer::KcStatisticTimer;

    void Enter()
    {
        if (m_depth++ == 0)
            Start();
    }
    void Leave()
    {
        if (--m_depth == 0)
            Stop();
    }

private:
    unsigned m_depth = 0;
};

// Holds a nested timer entered for the life of the scope.
class KcNestedTimerScope
{
public:
    explicit KcNestedTimerScope(KcNestedStatisticTimer& timer) : m_timer(timer) { m_timer.Enter(); }
    ~KcNestedTimerScope() { m_timer.Leave(); }
    KcNestedTimerScope(const KcNestedTimerScope&) = delete;
    KcNestedTimerScope& operator=(const KcNestedTimerScope&) = delete;

private:
    KcNestedStatisticTimer& m_timer;
};

// The five roots of the statistic trees.
class KcStatisticRegistry
{
public:
    static KcStatisticRegistry& Instance();

    KcStatisticComposite* SystemStatistics();
    KcStatisticComposite* UserStatistics();
    KcStatisticComposite* SystemTimer();
    KcStatisticComposite* UserTimer();
    KcStatisticComposite* LoadTimer();

    // Once per frame. Frame timers restart only in developer mode, so outside it
    // they accumulate; loading timers accumulate for the whole run.
    void ResetAllTimers();

private:
    KcStatisticRegistry();
};

// The engine's own counters, children of "System statistics".
KcStatistic& KStatisticHeapBytes();
KcStatistic& KStatisticStringAllocCount();
KcStatistic& KStatisticStringBytes();
