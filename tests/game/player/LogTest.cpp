#include "game/player/Log.h"

#include <gtest/gtest.h>

namespace
{
TEST(Log, KeepsEveryEventInOrderWithItsArguments)
{
    qcLog* log = qcLog::Create();
    log->LogEvent(qcLog::E_CriticalVessel75, "ship", 3);
    log->LogEvent(qcLog::E_VesselDestroyed);
    log->LogEvent(qcLog::E_CriticalVessel25, 9);
    const KcArray<qcLog::sEntry>& entries = log->Entries();
    ASSERT_EQ(entries.Count(), 3u);
    EXPECT_EQ(entries[0].m_event, 80u);
    EXPECT_EQ(entries[0].m_text, KcString("ship"));
    EXPECT_EQ(entries[0].m_value, 3);
    EXPECT_EQ(entries[1].m_event, 78u);
    EXPECT_EQ(entries[2].m_event, 82u);
    EXPECT_EQ(entries[2].m_value, 9);
    qcLog::Destroy();
    EXPECT_EQ(qcLog::Instance(), nullptr);
}
}  // namespace
