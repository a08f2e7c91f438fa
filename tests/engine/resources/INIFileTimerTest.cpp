#include <gtest/gtest.h>

#include <cstring>

#include "engine/resources/FileTesting.h"
#include "engine/resources/INIFile.h"
#include "engine/utils/Statistic.h"
#include "support/SteppingClock.h"

namespace
{
KcStatistic* LoadingTimerNamed(const char* name)
{
    KcStatisticComposite* root = KcStatisticRegistry::Instance().LoadTimer();
    for (unsigned i = 0; i < root->ChildrenCount(); ++i) {
        if (std::strcmp(root->NthChild(i)->Name(), name) == 0) {
            return root->NthChild(i);
        }
    }
    return nullptr;
}
}  // namespace

// Every clock reading moves time on by 3 ms, so a load spans exactly the step
// between its Start and its Stop.
TEST(INIFileTimer, EveryLoadAddsItsMillisecondsUnderTheLoadingTimer)
{
    KcSteppingClock clock(0, 3000000);
    KcINIFile ini;
    KcMemoryFileOver first("[S]\r\nk = v\r\n");
    ini.Load(&first.File());
    KcStatistic* timer = LoadingTimerNamed("INI File load");
    ASSERT_NE(timer, nullptr);
    const int after_one = timer->Value();
    EXPECT_GE(after_one, 3);

    KcMemoryFileOver second("[T]\r\n");
    ini.Load(&second.File());
    // Stopped after the load: reading the value adds nothing more.
    EXPECT_EQ(timer->Value(), after_one + 3);
    EXPECT_EQ(timer->Value(), after_one + 3);
}
