/*
 * Checks the developer mode switch and the options behind it, which are reached through static
 * calls and so are shared by every test in the process. The fixture therefore takes a snapshot
 * before each test and writes it back afterwards. The starting values are judged from a separate
 * snapshot filled in during static initialisation, before any test body runs.
 */
#include "engine/utils/DeveloperMode.h"

#include <gtest/gtest.h>

namespace
{
using Option = KcDeveloperMode::eOption;

struct sSnapshot
{
    bool enabled;
    bool options[KcDeveloperMode::option_count];
};

// Reads every option regardless of the mode, leaving the mode as it was.
sSnapshot TakeSnapshot()
{
    // The mode has to be read before it is forced on: options answer false while it is off, so the
    // loop needs it on to see their stored values.
    sSnapshot snapshot = {KcDeveloperMode::IsEnabled(), {}};
    KcDeveloperMode::Enable(true);
    for (int i = 0; i < KcDeveloperMode::option_count; ++i)
        snapshot.options[i] = KcDeveloperMode::IsEnabled(static_cast<Option>(i));
    KcDeveloperMode::Enable(snapshot.enabled);
    return snapshot;
}

void Restore(const sSnapshot& snapshot)
{
    for (int i = 0; i < KcDeveloperMode::option_count; ++i)
        KcDeveloperMode::EnableOption(static_cast<Option>(i), snapshot.options[i]);
    KcDeveloperMode::Enable(snapshot.enabled);
}

// Taken before main, so no test can have changed it yet.
const sSnapshot at_start = TakeSnapshot();

class DeveloperModeTest : public ::testing::Test
{
protected:
    void SetUp() override { m_saved = TakeSnapshot(); }
    void TearDown() override { Restore(m_saved); }

private:
    sSnapshot m_saved = {};
};

TEST_F(DeveloperModeTest, StartsOnWithStringStatisticsAndMemory)
{
    EXPECT_TRUE(at_start.enabled);
    // Indexed by option number, so options 0 and 2 start on. The table must grow together with
    // option_count, or the loop below reads past its end.
    const bool expected[] = {true, false, true, false, false};
    for (int i = 0; i < KcDeveloperMode::option_count; ++i)
        EXPECT_EQ(at_start.options[i], expected[i]) << "option " << i;
}

TEST_F(DeveloperModeTest, OptionsAnswerFalseWhileModeIsOff)
{
    // With every option on, a false answer further down can only come from the mode being off.
    for (int i = 0; i < KcDeveloperMode::option_count; ++i)
        KcDeveloperMode::EnableOption(static_cast<Option>(i), true);

    KcDeveloperMode::Enable(false);
    EXPECT_FALSE(KcDeveloperMode::IsEnabled());
    for (int i = 0; i < KcDeveloperMode::option_count; ++i)
        EXPECT_FALSE(KcDeveloperMode::IsEnabled(static_cast<Option>(i))) << "option " << i;

    // The options were kept, only hidden.
    KcDeveloperMode::Enable(true);
    for (int i = 0; i < KcDeveloperMode::option_count; ++i)
        EXPECT_TRUE(KcDeveloperMode::IsEnabled(static_cast<Option>(i))) << "option " << i;
}

TEST_F(DeveloperModeTest, EachOptionSwitchesOnlyItself)
{
    KcDeveloperMode::Enable(true);
    for (int i = 0; i < KcDeveloperMode::option_count; ++i)
        KcDeveloperMode::EnableOption(static_cast<Option>(i), false);

    KcDeveloperMode::EnableOption(KcDeveloperMode::package_trace, true);
    for (int i = 0; i < KcDeveloperMode::option_count; ++i) {
        // True for a single index, so the loop catches both a switch that did nothing and one that
        // also changed another option.
        bool expected = i == KcDeveloperMode::package_trace;
        EXPECT_EQ(KcDeveloperMode::IsEnabled(static_cast<Option>(i)), expected) << "option " << i;
    }
}

TEST_F(DeveloperModeTest, OptionsOutsideTheTableAreIgnored)
{
    KcDeveloperMode::Enable(true);
    const sSnapshot before = TakeSnapshot();
    // The first value just past the table and one further out. Comparing snapshots afterwards
    // would reveal a write that landed on a real option.
    for (int outside : {static_cast<int>(KcDeveloperMode::option_count), 7}) {
        KcDeveloperMode::EnableOption(static_cast<Option>(outside), true);
        EXPECT_FALSE(KcDeveloperMode::IsEnabled(static_cast<Option>(outside))) << outside;
    }
    const sSnapshot after = TakeSnapshot();
    for (int i = 0; i < KcDeveloperMode::option_count; ++i)
        EXPECT_EQ(after.options[i], before.options[i]) << "option " << i;
}
}  // namespace
