#pragma once

// Reads the engine's statistics by name, for the tests that count with them.

#include "engine/utils/Statistic.h"

#include <gtest/gtest.h>

#include <cstring>

// The value of the named statistic under the user statistics' "Gameplay"; a
// test that asks for one that is not there fails.
inline int KGameplayStatistic(const char* name)
{
    KcStatistic* gameplay = nullptr;
    KcStatisticComposite* user = KcStatisticRegistry::Instance().UserStatistics();
    for (unsigned i = 0; i < user->ChildrenCount(); ++i) {
        if (std::strcmp(user->NthChild(i)->Name(), "Gameplay") == 0) {
            gameplay = user->NthChild(i);
        }
    }
    for (unsigned i = 0; gameplay && i < gameplay->ChildrenCount(); ++i) {
        if (std::strcmp(gameplay->NthChild(i)->Name(), name) == 0) {
            return gameplay->NthChild(i)->Value();
        }
    }
    ADD_FAILURE() << "no statistic " << name;
    return -1;
}
