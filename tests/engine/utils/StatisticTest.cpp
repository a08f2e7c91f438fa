/*
 * Checks a tree of named integer statistics and the timers built on them. A statistic joins its
 * parent when constructed and leaves it when destroyed, and a composite reports the sum of its
 * children. The registry supplies process-wide roots, so the tests hang short-lived statistics
 * below them and switch developer mode back afterwards. Timers add the time between Start and Stop
 * to their value, and controllable clocks make the expected figures exact.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "engine/utils/DeveloperMode.h"
#include "engine/utils/NativeTime.h"
#include "engine/utils/Statistic.h"
#include "support/SteppingClock.h"
#include "support/TestClock.h"

namespace
{
// Lists the direct children in the order they joined; grandchildren are not included.
std::vector<std::string> ChildNames(const KcStatistic& parent)
{
    std::vector<std::string> names;
    for (unsigned i = 0; i < parent.ChildrenCount(); ++i) {
        names.push_back(parent.NthChild(i)->Name());
    }
    return names;
}

// Compares addresses, not names, so another statistic with the same name does not count as a
// match.
bool HasChild(const KcStatistic& parent, const KcStatistic* child)
{
    for (unsigned i = 0; i < parent.ChildrenCount(); ++i) {
        if (parent.NthChild(i) == child) {
            return true;
        }
    }
    return false;
}

// Restores developer mode after a test that switches it.
class DeveloperModeGuard
{
public:
    // Records the mode at construction. The destructor puts it back even when a failed ASSERT
    // returns from the test early, so later tests are not affected.
    DeveloperModeGuard() : m_was_enabled(KcDeveloperMode::IsEnabled()) {}
    ~DeveloperModeGuard() { KcDeveloperMode::Enable(m_was_enabled); }

private:
    bool m_was_enabled;
};
}  // namespace

TEST(Statistic, JoinsAndLeavesItsParent)
{
    KcStatisticComposite group("group", nullptr);
    {
        // Construction alone adds the counter to the group, and the end of this block removes it
        // again.
        KcStatistic counter("counter", &group);
        EXPECT_EQ(counter.Parent(), &group);
        EXPECT_EQ(counter.Value(), 0);
        EXPECT_STREQ(counter.Name(), "counter");
        EXPECT_EQ(group.ChildrenCount(), 1u);
        EXPECT_EQ(group.NthChild(0), &counter);
    }
    EXPECT_EQ(group.ChildrenCount(), 0u);
}

TEST(Statistic, CountsUpAndDown)
{
    KcStatistic counter("counter", nullptr);
    counter.IncrementValue(5);
    // 0 + 5 - 7 = -2: a value may go below zero and is not clamped.
    counter.DecrementValue(7);
    EXPECT_EQ(counter.Value(), -2);
    counter.SetValue(40);
    EXPECT_EQ(counter.Value(), 40);
    counter.Reset();
    EXPECT_EQ(counter.Value(), 0);
}

TEST(Statistic, PlainStatisticHasNoChildren)
{
    KcStatistic leaf("leaf", nullptr);
    KcStatistic other("other", nullptr);
    // A plain statistic ignores Add, and the Remove further down has to cope with a child that was
    // never taken in.
    leaf.Add(&other);
    EXPECT_EQ(leaf.ChildrenCount(), 0u);
    EXPECT_EQ(leaf.NthChild(0), nullptr);
    leaf.Remove(&other);
}

TEST(StatisticComposite, ValueIsTheSumOfItsChildren)
{
    KcStatisticComposite root("root", nullptr);
    // A value set on a composite does not enter its result: the root reports 1 + (20 + 300) = 321,
    // without the 1000. Locals are destroyed in reverse order, so each child leaves its group
    // while that group still exists.
    root.SetValue(1000);
    KcStatistic a("a", &root);
    KcStatisticComposite inner("inner", &root);
    KcStatistic b("b", &inner);
    KcStatistic c("c", &inner);
    a.SetValue(1);
    b.SetValue(20);
    c.SetValue(300);
    EXPECT_EQ(inner.Value(), 320);
    EXPECT_EQ(root.Value(), 321);
    EXPECT_EQ(ChildNames(root), (std::vector<std::string>{"a", "inner"}));
    EXPECT_EQ(root.NthChild(2), nullptr);
}

TEST(StatisticComposite, ResetReachesEveryDescendant)
{
    KcStatisticComposite root("root", nullptr);
    KcStatistic a("a", &root);
    KcStatisticComposite inner("inner", &root);
    KcStatistic b("b", &inner);
    a.SetValue(4);
    b.SetValue(5);
    // The reset has to recurse, since b hangs below inner and not directly below root.
    root.Reset();
    EXPECT_EQ(a.Value(), 0);
    EXPECT_EQ(b.Value(), 0);
    EXPECT_EQ(root.Value(), 0);
}

TEST(StatisticComposite, ChildrenOutlivingTheirGroupForgetIt)
{
    auto* group = new KcStatisticComposite("group", nullptr);
    KcStatistic child("child", group);
    // The dying group has to clear its children's parent pointers. Otherwise the child's own
    // destructor would later try to leave a group that has been freed.
    delete group;
    EXPECT_EQ(child.Parent(), nullptr);
}

TEST(StatisticComposite, DeletingThroughTheBaseReleasesTheChildren)
{
    KcStatistic* group = new KcStatisticComposite("group", nullptr);
    KcStatistic child("child", group);
    // Works only with a virtual destructor, since the composite's part of the object is what
    // releases the children.
    delete group;
    EXPECT_EQ(child.Parent(), nullptr);
}

TEST(StatisticRegistry, HasFiveDistinctRoots)
{
    KcStatisticRegistry& registry = KcStatisticRegistry::Instance();
    EXPECT_EQ(&registry, &KcStatisticRegistry::Instance());
    const struct
    {
        KcStatisticComposite* root;
        const char* name;
    } roots[] = {
        {registry.SystemStatistics(), "System statistics"},
        {registry.UserStatistics(), "User statistics"},
        {registry.SystemTimer(), "System timer"},
        {registry.UserTimer(), "User timer"},
        {registry.LoadTimer(), "Loading timer"},
    };
    for (const auto& r : roots) {
        ASSERT_NE(r.root, nullptr);
        EXPECT_STREQ(r.root->Name(), r.name);
        EXPECT_EQ(r.root->Parent(), nullptr);
    }
    EXPECT_EQ(registry.SystemStatistics(), KcStatisticRegistry::Instance().SystemStatistics());
}

TEST(StatisticRegistry, EngineCountersAreSystemStatistics)
{
    KcStatisticComposite* system = KcStatisticRegistry::Instance().SystemStatistics();
    const struct
    {
        KcStatistic& statistic;
        const char* name;
    } counters[] = {
        {KStatisticHeapBytes(), "Heap bytes"},
        {KStatisticStringAllocCount(), "String count"},
        {KStatisticStringBytes(), "String bytes"},
    };
    for (const auto& c : counters) {
        EXPECT_STREQ(c.statistic.Name(), c.name);
        EXPECT_EQ(c.statistic.Parent(), system);
        EXPECT_TRUE(HasChild(*system, &c.statistic));
    }
    const std::vector<std::string> names = ChildNames(*system);
    // Stops the test when there are fewer than three names, because begin() + 3 below would then
    // point past the end. Statistics after the first three are allowed and not compared.
    ASSERT_GE(names.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + 3),
              (std::vector<std::string>{"Heap bytes", "String count", "String bytes"}));
}

TEST(StatisticRegistry, ResetAllTimersOnlyInDeveloperModeAndNeverTheLoadingTimer)
{
    // Declared first and so destroyed last, after the statistics below have left the shared roots.
    DeveloperModeGuard guard;
    KcStatisticRegistry& registry = KcStatisticRegistry::Instance();
    KcStatistic system_timer("test system timer", registry.SystemTimer());
    // The extra group between the root and user_timer shows that the reset descends through the
    // tree.
    KcStatisticComposite user_group("test user group", registry.UserTimer());
    KcStatistic user_timer("test user timer", &user_group);
    KcStatistic load_timer("test load timer", registry.LoadTimer());
    auto set_all = [&] {
        system_timer.SetValue(1);
        user_timer.SetValue(2);
        load_timer.SetValue(3);
    };

    set_all();
    KcDeveloperMode::Enable(false);
    registry.ResetAllTimers();
    EXPECT_EQ(system_timer.Value(), 1);
    EXPECT_EQ(user_timer.Value(), 2);
    EXPECT_EQ(load_timer.Value(), 3);

    KcDeveloperMode::Enable(true);
    registry.ResetAllTimers();
    EXPECT_EQ(system_timer.Value(), 0);
    EXPECT_EQ(user_timer.Value(), 0);
    EXPECT_EQ(load_timer.Value(), 3);
}

// ---- timers ----------------------------------------------------------------

namespace
{
const std::uint64_t nanoseconds_per_microsecond = 1000;

// Pairs a registry accessor with the value expected below that root. The accessor is a member
// function pointer, so one loop can serve several roots.
struct sTimerScaleCase
{
    const char* root;
    KcStatisticComposite* (KcStatisticRegistry::*parent)();
    int expected;  // after 1.5 ms
};

// Gives each test its own clock to move by hand. The timers are not handed the clock, yet they
// follow it as long as it exists.
class StatisticTimerTest : public ::testing::Test
{
protected:
    KcTestClock m_clock;
};
}  // namespace

TEST_F(StatisticTimerTest, CountsMicrosecondsExceptUnderTheLoadingTimer)
{
    const sTimerScaleCase cases[] = {
        {"User timer", &KcStatisticRegistry::UserTimer, 1500},
        {"System timer", &KcStatisticRegistry::SystemTimer, 1500},
        {"Loading timer", &KcStatisticRegistry::LoadTimer, 1},
    };
    for (const sTimerScaleCase& c : cases) {
        // The inner parentheses are needed because a call binds tighter than `.*`. Each timer
        // leaves its root at the end of the pass.
        KcStatisticTimer timer("timer", (KcStatisticRegistry::Instance().*c.parent)());
        EXPECT_EQ(timer.Value(), 0) << c.root;
        timer.Start();
        // 1500 microseconds have passed. Under the loading root the unit is the millisecond, and
        // 1.5 is cut to 1.
        m_clock.AdvanceNanoseconds(1500 * nanoseconds_per_microsecond);
        timer.Stop();
        EXPECT_EQ(timer.Value(), c.expected) << c.root;
    }
}

// Only a timer directly under the "Loading timer" root counts milliseconds.
TEST_F(StatisticTimerTest, BelowAnotherGroupCountsMicroseconds)
{
    KcStatisticComposite group("loading group", KcStatisticRegistry::Instance().LoadTimer());
    KcStatisticTimer timer("timer", &group);
    timer.Start();
    // Advance takes milliseconds, so 2 becomes 2000 microseconds. The unit follows the immediate
    // parent, here a group, although the loading root lies above it.
    m_clock.Advance(2);
    timer.Stop();
    EXPECT_EQ(timer.Value(), 2000);
}

TEST_F(StatisticTimerTest, AccumulatesOverRunsAndTruncatesEachRun)
{
    KcStatisticTimer timer("timer", nullptr);
    for (int run = 0; run < 3; ++run) {
        timer.Start();
        // Each run of 2999 ns is cut to 2 microseconds before it is added, so three runs give 6.
        // Cutting the sum of 8997 ns once would give 8.
        m_clock.AdvanceNanoseconds(2999);
        timer.Stop();
        m_clock.Advance(5);  // not running
    }
    EXPECT_EQ(timer.Value(), 6);
}

TEST_F(StatisticTimerTest, ValueOfARunningTimerIncludesTheTimeSoFarAndKeepsRunning)
{
    KcStatisticTimer timer("timer", KcStatisticRegistry::Instance().UserTimer());
    timer.Start();
    m_clock.Advance(1);
    // Reading the value must neither stop the run nor count its time twice: the 1, 2 and 4 ms
    // steps read as 1000, 3000 and finally 7000.
    EXPECT_EQ(timer.Value(), 1000);
    m_clock.Advance(2);
    EXPECT_EQ(timer.Value(), 3000);
    m_clock.Advance(4);
    timer.Stop();
    EXPECT_EQ(timer.Value(), 7000);
    m_clock.Advance(8);
    EXPECT_EQ(timer.Value(), 7000);
}

// Only the outermost span counts: inner spans lie inside it already.
TEST_F(StatisticTimerTest, NestedTimerCountsTheOutermostSpanOnce)
{
    KcNestedStatisticTimer timer("nested", KcStatisticRegistry::Instance().UserTimer());
    {
        // The spans add up to 1 + 2 + 4 = 7 ms. Counting the inner scope as well would give 9000,
        // and stopping at its end would give 3000.
        KcNestedTimerScope outer(timer);
        m_clock.Advance(1);
        {
            KcNestedTimerScope inner(timer);
            m_clock.Advance(2);
        }
        m_clock.Advance(4);
    }
    m_clock.Advance(8);
    EXPECT_EQ(timer.Value(), 7000);
}

// Frame timers are reset while they may be running; the Stop that follows
// must not add the counter's whole low word.
TEST_F(StatisticTimerTest, ResetStopsARunningTimerAndALaterStopAddsNothing)
{
    KcStatisticTimer timer("timer", nullptr);
    timer.Start();
    m_clock.Advance(3);
    // Clears the total and also ends the run, so the 3 ms that follow are not counted and the
    // later Stop has nothing to add.
    timer.Reset();
    EXPECT_EQ(timer.Value(), 0);
    m_clock.Advance(3);
    timer.Stop();
    EXPECT_EQ(timer.Value(), 0);

    KcStatisticTimer never_started("never started", nullptr);
    // A Stop without any Start before it must add nothing as well.
    never_started.Stop();
    EXPECT_EQ(never_started.Value(), 0);
}

TEST_F(StatisticTimerTest, SurvivesTheCounterWrapping)
{
    // This clock takes over from the fixture's while it exists. It starts 500 microseconds before
    // 2^32 ns and the 1 ms step passes that point, so the low 32 bits are smaller at Stop than at
    // Start. Unsigned subtraction modulo 2^32 still gives 1,000,000 ns.
    KcTestClock near_wrap((std::uint64_t{1} << 32) - 500 * nanoseconds_per_microsecond);
    KcStatisticTimer timer("timer", nullptr);
    timer.Start();
    near_wrap.Advance(1);
    timer.Stop();
    EXPECT_EQ(timer.Value(), 1000);
}

// Outside developer mode frame timers are never reset; the total wraps as a
// 32-bit counter would instead of overflowing.
TEST_F(StatisticTimerTest, TotalWrapsAtThirtyTwoBits)
{
    KcStatisticTimer timer("timer", nullptr);
    // Two more microseconds step from INT_MAX to INT_MIN and then to INT_MIN + 1. Plain signed
    // addition would be undefined behaviour here.
    timer.SetValue(INT_MAX);
    timer.Start();
    m_clock.AdvanceNanoseconds(2 * nanoseconds_per_microsecond);
    timer.Stop();
    EXPECT_EQ(timer.Value(), INT_MIN + 1);
}

TEST(StatisticTimerCost, TheCostOfAReadingIsSubtractedAndNeverWrapsRound)
{
    KcSteppingClock clock(700, 0);
    // The figures below depend on a reading costing 700 ns, so the test stops here if the measured
    // cost differs.
    ASSERT_EQ(KnTimeWin32::SystemCyclesCost(), 700u);
    KcStatisticTimer timer("timer", nullptr);

    timer.Start();
    // The timer takes the 700 ns of a reading off the measured span, and what is left is cut to
    // 5000 whole microseconds.
    clock.AdvanceNanoseconds(5000 * nanoseconds_per_microsecond + 700);
    timer.Stop();
    EXPECT_EQ(timer.Value(), 5000);

    // Less time than one reading costs.
    timer.Start();
    // Taking 700 from a shorter span in unsigned arithmetic would wrap to a huge number. The run
    // has to add 0 instead, which leaves the total at 5000.
    clock.AdvanceNanoseconds(300);
    timer.Stop();
    EXPECT_EQ(timer.Value(), 5000);
}

TEST_F(StatisticTimerTest, TheFiveRootsHoldTimersAndResetAllTimersZeroesTheFrameTimers)
{
    DeveloperModeGuard guard;
    KcStatisticRegistry& registry = KcStatisticRegistry::Instance();
    KcStatisticComposite group("frame group", registry.SystemTimer());
    KcStatisticTimer first("first", &group);
    KcStatisticTimer second("second", &group);
    KcStatisticTimer user("user", registry.UserTimer());
    KcStatisticTimer loading("loading", registry.LoadTimer());
    // Runs the four timers side by side over the same 4 ms, so each gains the full span: 4000
    // microseconds, or 4 for the one directly under the loading root.
    auto time_all = [&] {
        for (KcStatisticTimer* timer : {&first, &second, &user, &loading}) {
            timer->Start();
        }
        m_clock.Advance(4);
        for (KcStatisticTimer* timer : {&first, &second, &user, &loading}) {
            timer->Stop();
        }
    };

    time_all();
    // The group sums its two timers, 4000 + 4000.
    EXPECT_EQ(group.Value(), 8000);
    KcDeveloperMode::Enable(false);
    // Outside developer mode this call has no effect, so the totals stay.
    registry.ResetAllTimers();
    EXPECT_EQ(group.Value(), 8000);

    KcDeveloperMode::Enable(true);
    registry.ResetAllTimers();
    EXPECT_EQ(first.Value(), 0);
    EXPECT_EQ(second.Value(), 0);
    EXPECT_EQ(user.Value(), 0);
    EXPECT_EQ(loading.Value(), 4);

    // A reset timer counts again from its next Start.
    time_all();
    EXPECT_EQ(group.Value(), 8000);
    // The loading timer was not reset, so its second 4 ms add to the first. The group started
    // again from zero and is back at 8000.
    EXPECT_EQ(loading.Value(), 8);
}
