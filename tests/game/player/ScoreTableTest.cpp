#include "game/player/ScoreTable.h"

#include "support/ArchiveTesting.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
using archive_testing::Deserialise;
using archive_testing::Serialised;

// The table of the test's own, made the instance for its lifetime.
class ScoreTableTest : public ::testing::Test
{
protected:
    void SetUp() override { qcScoreTable::Create(); }
    void TearDown() override { qcScoreTable::Destroy(); }
    qcScoreTable& Table() { return *qcScoreTable::Instance(); }
};

std::string BigEndian(unsigned long long value, int bytes)
{
    std::string out;
    for (int shift = (bytes - 1) * 8; shift >= 0; shift -= 8)
        out += static_cast<char>((value >> shift) & 0xFF);
    return out;
}

TEST_F(ScoreTableTest, SingletonFollowsCreateAndDestroy)
{
    qcScoreTable* first = qcScoreTable::Instance();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(qcScoreTable::Create(), first);
    EXPECT_EQ(first->ClassName(), std::string("qcScoreTable"));
    delete first;
    EXPECT_EQ(qcScoreTable::Instance(), nullptr);
}

TEST_F(ScoreTableTest, CreditCountsOnlyTypesTwelveToThirty)
{
    for (int type : {11, 12, 20, 30, 31})
        Table().Credit(0, type);
    const qcScoreTable::cStats& stats = Table().CurrentStatistics(0);
    EXPECT_EQ(stats.m_kill_count, 3);
    EXPECT_EQ(stats.m_kills[0], 1u);
    EXPECT_EQ(stats.m_kills[8], 1u);
    EXPECT_EQ(stats.m_kills[18], 1u);
    EXPECT_EQ(stats.m_score, 0);
    EXPECT_EQ(Table().AggregateStatistics(0).m_kill_count, 0);
}

TEST_F(ScoreTableTest, StoresTheAggregateRecordInItsFieldOrder)
{
    qcScoreTable::cStats& stats = Table().AggregateStatistics(0);
    for (int i = 0; i < qcScoreTable::counted_type_count; ++i)
        stats.m_kills[i] = static_cast<uint32_t>(i + 1);
    stats.m_score = 0x01020304;
    stats.m_kill_count = 7;
    stats.m_shots_fired = 0x1122334455667788ull;
    stats.m_shots_hit = 2;
    stats.m_missiles_fired = 3;
    stats.m_missiles_hit = 4;
    stats.m_pods_pirated = 5;
    stats.m_pirated_value = 6;

    std::string expected;
    for (int i = 0; i < qcScoreTable::counted_type_count; ++i)
        expected += BigEndian(i + 1, 4);
    expected += BigEndian(7, 4) + BigEndian(0x01020304, 4);
    expected += BigEndian(0x1122334455667788ull, 8) + BigEndian(2, 8) + BigEndian(3, 8) + BigEndian(4, 8);
    expected += BigEndian(5, 4) + BigEndian(6, 4);
    const std::string bytes = Serialised(Table());
    EXPECT_EQ(bytes, expected);

    qcScoreTable other;
    other.AggregateStatistics(0).m_pods_pirated = 99;
    Deserialise(other, bytes);
    EXPECT_EQ(Serialised(other), expected);
}

TEST_F(ScoreTableTest, LoadingResetsTheRecordFirst)
{
    Table().AggregateStatistics(0).m_pirated_value = 40;
    // A record cut short loads what it holds over a reset record.
    Deserialise(Table(), BigEndian(3, 4));
    const qcScoreTable::cStats& stats = Table().AggregateStatistics(0);
    EXPECT_EQ(stats.m_kills[0], 3u);
    EXPECT_EQ(stats.m_pirated_value, 0u);
}
}  // namespace
