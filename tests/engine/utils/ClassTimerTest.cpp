/*
 * Exercises the timer that a KcClass record hands out: a record has one, it hangs under the
 * registry's user timer, and it goes away with the record. Both registries are process-wide
 * singletons that other classes share, so the tests compare child counts with a figure taken
 * beforehand and unregister the names they add.
 */
#include "engine/utils/Class.h"

#include <gtest/gtest.h>

#include "engine/utils/Object.h"
#include "engine/utils/Registry.h"
#include "engine/utils/Statistic.h"
#include "support/TestClock.h"

namespace
{
// Compares addresses, so another child with the same name does not count. A parent without
// children answers false.
bool HasTimerChild(const KcStatistic& parent, const KcStatistic* child)
{
    for (unsigned i = 0; i < parent.ChildrenCount(); ++i) {
        if (parent.NthChild(i) == child) {
            return true;
        }
    }
    return false;
}

class ClassTimed : public KcObject
{
    KM_DECLARE_CLASS(ClassTimed);
};

KM_DEFINE_CLASS(ClassTimed, KcObject);
}  // namespace

TEST(ClassTimer, OneMicrosecondTimerPerClassUnderTheUserTimer)
{
    KcClass* c = ClassTimed::StaticClass();
    ASSERT_NE(c, nullptr);
    KcStatisticTimer& timer = c->Timer();
    EXPECT_EQ(&timer, &c->Timer());
    EXPECT_STREQ(timer.Name(), "ClassTimed");
    KcStatisticComposite* user_timer = KcStatisticRegistry::Instance().UserTimer();
    EXPECT_EQ(timer.Parent(), user_timer);
    EXPECT_TRUE(HasTimerChild(*user_timer, &timer));

    KcTestClock clock;
    // Reset first, so that Value() covers this interval alone. Advancing the clock by 2 reads as
    // 2000: the clock steps in units a thousand times the timer's.
    timer.Reset();
    timer.Start();
    clock.Advance(2);
    timer.Stop();
    EXPECT_EQ(timer.Value(), 2000);
}

TEST(ClassTimer, TheClassDeletesItsTimer)
{
    KcStatisticComposite* user_timer = KcStatisticRegistry::Instance().UserTimer();
    // Taken before the record exists, since timers of other classes may already hang there.
    const unsigned before = user_timer->ChildrenCount();
    {
        // The inner block ends the record's life, so the count after it shows whether the
        // destructor took the timer out of its parent.
        KcClass record;
        record.Timer();
        EXPECT_EQ(user_timer->ChildrenCount(), before + 1);
    }
    EXPECT_EQ(user_timer->ChildrenCount(), before);
}

// The record of a class registered again takes a new name string; its timer
// keeps the text it was made with.
TEST(ClassTimer, NameSurvivesTheClassBeingRegisteredAgain)
{
    KcRegistry& registry = KcRegistry::Instance();
    KcClass* record = registry.RegisterClass("ClassTimedTwice", "KcObject", nullptr, &KcObject::m_property_map);
    ASSERT_NE(record, nullptr);
    KcStatisticTimer& timer = record->Timer();
    registry.UnregisterClass("ClassTimedTwice");
    // The same record must come back for this name; otherwise the timer comparison below would say
    // nothing about a reused record.
    ASSERT_EQ(registry.RegisterClass("ClassTimedTwice", "KcObject", nullptr, &KcObject::m_property_map), record);
    // Strings of the same length take the buffers just given back.
    const KcString others[] = {"XXXXXXXXXXXXXXX", "YYYYYYYYYYYYYYY", "ZZZZZZZZZZZZZZZ"};
    EXPECT_EQ(&record->Timer(), &timer);
    EXPECT_STREQ(timer.Name(), "ClassTimedTwice");
    // Fifteen characters, as in "ClassTimedTwice"; strings of another length might not land in the
    // freed buffers.
    EXPECT_EQ(others[0].Length(), 15u);
    registry.UnregisterClass("ClassTimedTwice");
}
