#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/utils/DeveloperMode.h"
#include "engine/utils/Statistic.h"

namespace
{
std::vector<std::string> ChildNames(const KcStatistic& parent)
{
    std::vector<std::string> names;
    for (unsigned i = 0; i < parent.ChildrenCount(); ++i) {
        names.push_back(parent.NthChild(i)->Name());
    }
    return names;
}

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
    leaf.Add(&other);
    EXPECT_EQ(leaf.ChildrenCount(), 0u);
    EXPECT_EQ(leaf.NthChild(0), nullptr);
    leaf.Remove(&other);
}

TEST(StatisticComposite, ValueIsTheSumOfItsChildren)
{
    KcStatisticComposite root("root", nullptr);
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
    root.Reset();
    EXPECT_EQ(a.Value(), 0);
    EXPECT_EQ(b.Value(), 0);
    EXPECT_EQ(root.Value(), 0);
}

TEST(StatisticComposite, ChildrenOutlivingTheirGroupForgetIt)
{
    auto* group = new KcStatisticComposite("group", nullptr);
    KcStatistic child("child", group);
    delete group;
    EXPECT_EQ(child.Parent(), nullptr);
}

TEST(StatisticComposite, DeletingThroughTheBaseReleasesTheChildren)
{
    KcStatistic* group = new KcStatisticComposite("group", nullptr);
    KcStatistic child("child", group);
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
        {registry.SystemStatistics(), "System statistics"}, {registry.UserStatistics(), "User statistics"},
        {registry.SystemTimer(), "System timer"},           {registry.UserTimer(), "User timer"},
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
    ASSERT_GE(names.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + 3),
              (std::vector<std::string>{"Heap bytes", "String count", "String bytes"}));
}

TEST(StatisticRegistry, ResetAllTimersOnlyInDeveloperModeAndNeverTheLoadingTimer)
{
    DeveloperModeGuard guard;
    KcStatisticRegistry& registry = KcStatisticRegistry::Instance();
    KcStatistic system_timer("test system timer", registry.SystemTimer());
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
