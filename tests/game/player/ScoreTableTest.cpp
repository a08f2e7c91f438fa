/*
 * Tests the score table, which turns kills, shots and pirated cargo into a record for the player.
 * Credits go into a current record; FlushScore() adds it to the aggregate record and clears it,
 * while a restart point can bring an earlier state of the current record back. The aggregate is
 * what the table stores in an archive and shows on its HTML page. An id picks the record: without
 * a server it has to be 0 or belong to the player's ship or a wingman, and with one it is mapped
 * to a client index.
 */
#include "game/player/ScoreTable.h"

#include "engine/net/Server.h"
#include "engine/net/ServerResolver.h"
#include "engine/resources/LocalisedText.h"
#include "engine/utils/Registry.h"
#include "engine/world/Group.h"
#include "game/core/Cargo.h"
#include "game/core/Ship.h"
#include "game/player/Inventory.h"
#include "game/player/PlayerPilot.h"

#include "support/ArchiveTesting.h"
#include "support/CaptureNetworkDevice.h"
#include "support/GraphicsTesting.h"
#include "support/SimTesting.h"

#include <gtest/gtest.h>

#include <memory>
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

// Gives the low bytes of the value, highest first: 0x01020304 in 4 bytes takes the shifts 24, 16,
// 8 and 0 and gives 01 02 03 04. In 8 bytes a small counter is padded with leading zeros.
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
    // Deleting the table clears the instance, and TearDown() then calls Destroy() with none left,
    // so Destroy() has to cope with that.
    delete first;
    EXPECT_EQ(qcScoreTable::Instance(), nullptr);
}

TEST_F(ScoreTableTest, CreditCountsOnlyTypesTwelveToThirty)
{
    // 11 and 31 fall just outside the range. The kill slots start at type 12, so 12, 20 and 30
    // land in slots 0, 8 and 18; no points were set, so the score stays 0.
    for (int type : {11, 12, 20, 30, 31})
        Table().Credit(0, static_cast<qiSim::eType>(type));
    const qcScoreTable::cStats& stats = Table().CurrentStatistics(0);
    EXPECT_EQ(stats.m_kill_count, 3);
    EXPECT_EQ(stats.m_kills[0], 1u);
    EXPECT_EQ(stats.m_kills[8], 1u);
    EXPECT_EQ(stats.m_kills[18], 1u);
    EXPECT_EQ(stats.m_score, 0);
    // The kills stay in the current record until they are flushed.
    EXPECT_EQ(Table().AggregateStatistics(0).m_kill_count, 0);
}

TEST_F(ScoreTableTest, KillsScoreTheirTypesPoints)
{
    struct sCase
    {
        const char* name;
        int points;
        bool taken;
    };
    // Quotes around a name are accepted. T_Asteroid and T_PowerUp name types that are not counted,
    // so they take no points, just like an unknown or empty name.
    const sCase cases[] = {
        {"T_Fighter", 100, true}, {"\"T_Corvette\"", 250, true}, {"T_CargoPod", 5, true},
        {"T_Alien", 7, true},     {"T_Asteroid", 1000, false},   {"T_PowerUp", 1000, false},
        {"fighter", 1000, false}, {"T_Nothing", 1000, false},    {"", 1000, false},
    };
    for (const sCase& c : cases)
        EXPECT_EQ(Table().SetKillPoints(c.name, c.points), c.taken) << c.name;
    EXPECT_EQ(Table().KillPoints(qiSim::T_Fighter), 100);
    EXPECT_EQ(Table().KillPoints(qiSim::T_Destroyer), 0) << "a type without points is worth nothing";
    EXPECT_EQ(Table().KillPoints(qiSim::T_Asteroid), 0);
    // Setting points again replaces the 100. The destroyer below counts as a kill worth nothing,
    // and the asteroid and power-up are not kills at all: 120 + 120 + 250 points and 4 kills.
    Table().SetKillPoints("T_Fighter", 120);
    for (qiSim::eType type : {qiSim::T_Fighter, qiSim::T_Fighter, qiSim::T_Corvette, qiSim::T_Destroyer,
                              qiSim::T_Asteroid, qiSim::T_PowerUp})
        Table().Credit(0, type);
    EXPECT_EQ(Table().CurrentStatistics(0).m_score, 120 + 120 + 250);
    EXPECT_EQ(Table().CurrentStatistics(0).m_kill_count, 4);
}

// The first rating added whose threshold the score reaches wins, so ratings have to be added from
// high to low. 999 misses A at 1000 and takes B at 500, although C at 800 lies between; C and D
// are out of reach. Below 500, or with no ratings, the key of level 1 is returned.
TEST_F(ScoreTableTest, RatingsComeInDescendingOrder)
{
    Table().AddSkillRating(1000, "A");
    Table().AddSkillRating(500, "B");
    Table().AddSkillRating(800, "C");
    Table().AddSkillRating(500, "D");
    const struct
    {
        int score;
        const char* rating;
    } cases[] = {{1200, "A"},
                 {1000, "A"},
                 {999, "B"},
                 {700, "B"},
                 {500, "B"},
                 {499, "statistics_kill_rating_level_1"},
                 {100, "statistics_kill_rating_level_1"},
                 {-5, "statistics_kill_rating_level_1"}};
    for (const auto& c : cases)
        EXPECT_EQ(Table().Rating(c.score), KcString(c.rating)) << c.score;
    qcScoreTable empty;
    EXPECT_EQ(empty.Rating(1 << 30), KcString("statistics_kill_rating_level_1"));
}

// Pirated pods are worth their cargo type's value; a type the inventory
// lacks, or no inventory at all, adds pods but no worth.
TEST_F(ScoreTableTest, PiratedCargoCountsPodsAndTheirValue)
{
    // No inventory exists yet, so these 2 pods count without worth, and creating one later does
    // not value them after the fact.
    Table().Credit(0, 7, 2);
    EXPECT_EQ(Table().CurrentStatistics(0).m_pods_pirated, 2u);
    EXPECT_EQ(Table().CurrentStatistics(0).m_pirated_value, 0u);
    qcInventory::Create();
    auto* ore = new qcCargo(7, "cargo_ore", true, 30, false, 0, false, 0, KcString(), KcString(), false);
    ASSERT_TRUE(qcInventory::Instance()->AddCargoType(*ore));
    // Type 7 is worth 30, so 3 pods add 90; type 8 is unknown and adds its 5 pods alone: 2 + 3 + 5
    // = 10 pods in total.
    Table().Credit(0, 7, 3);
    Table().Credit(0, 8, 5);
    qcInventory::Destroy();
    KPurgeTestResources();
    EXPECT_EQ(Table().CurrentStatistics(0).m_pods_pirated, 10u);
    EXPECT_EQ(Table().CurrentStatistics(0).m_pirated_value, 90u);
}

// Flushing commits the mission's record once; the restart point brings the
// mission's record back and leaves the aggregate alone.
TEST_F(ScoreTableTest, FlushAndRestartPoint)
{
    Table().SetKillPoints("T_Fighter", 10);
    // This reference is read again after the restart and the flushes, so the test relies on both
    // changing the record in place.
    qcScoreTable::cStats& current = Table().CurrentStatistics(0);
    Table().Credit(0, qiSim::T_Fighter);
    current.m_shots_fired = 5;
    current.m_pods_pirated = 2;
    // Kept here: 1 kill, 10 points, 5 shots, 2 pods. The second kill and the 9 shots that follow
    // are lost on the way back.
    Table().SetRestartPoint(0);
    Table().Credit(0, qiSim::T_Fighter);
    current.m_shots_fired = 9;
    Table().GotoRestartPoint(0);
    EXPECT_EQ(current.m_kill_count, 1);
    EXPECT_EQ(current.m_score, 10);
    EXPECT_EQ(current.m_shots_fired, 5u);
    EXPECT_EQ(Table().AggregateStatistics(0).m_kill_count, 0);

    // The largest 32-bit value, so that adding 5 carries into the upper half: 0x100000004.
    Table().AggregateStatistics(0).m_shots_fired = 0xFFFFFFFFull;
    Table().FlushScore(0);
    Table().FlushScore(0);
    const qcScoreTable::cStats& total = Table().AggregateStatistics(0);
    EXPECT_EQ(total.m_kill_count, 1);
    EXPECT_EQ(total.m_kills[qiSim::T_Fighter - qcScoreTable::first_counted_type], 1u);
    EXPECT_EQ(total.m_score, 10);
    EXPECT_EQ(total.m_shots_fired, 0xFFFFFFFFull + 5) << "counters sum in 64 bits";
    EXPECT_EQ(total.m_pods_pirated, 2u);
    EXPECT_EQ(current.m_kill_count, 0);
    // The flush reset the restart point too.
    Table().Credit(0, qiSim::T_Fighter);
    // Had the flush kept the old restart point, this would bring back its 1 kill, which the next
    // flush would add a second time.
    Table().GotoRestartPoint(0);
    EXPECT_EQ(current.m_kill_count, 0);
}

// With the player flying a ship, kills count for the ship itself, for id 0
// and for the members of the pilot's wingmen group; nobody else's count.
TEST_F(ScoreTableTest, WingmensKillsCountAsThePlayers)
{
    qcPlayerPilot* pilot = qcPlayerPilot::Create();
    auto own = std::make_unique<qcShip>();
    own->AttachPilot(pilot);
    qcShip wingman, stranger;
    KcGroup wing;
    wing.AddSim(&wingman);

    const struct
    {
        unsigned id;
        bool counted;
    } cases[] = {{own->ID(), true}, {0, true}, {wingman.ID(), false}, {stranger.ID(), false}, {wing.ID(), false}};
    // The first round has no wingmen_group property, so the wingman's kills do not count; the
    // second sets it to the group's id and they do. The id of the group itself counts in neither.
    for (int with_group = 0; with_group < 2; ++with_group) {
        if (with_group)
            pilot->AddUserProperty("wingmen_group", KcValue(wing.ID()));
        for (const auto& c : cases) {
            const int before = Table().CurrentStatistics(0).m_kill_count;
            Table().Credit(c.id, qiSim::T_Fighter);
            const bool counted = c.counted || (with_group && c.id == wingman.ID());
            EXPECT_EQ(Table().CurrentStatistics(0).m_kill_count - before, counted ? 1 : 0)
                << c.id << " with group " << with_group;
        }
    }
    // An id that does not resolve reads the scratch record.
    Table().CurrentStatistics(stranger.ID()).m_shots_fired = 3;
    EXPECT_EQ(Table().CurrentStatistics(0).m_shots_fired, 0u);
    EXPECT_EQ(Table().HTMLisedStats(stranger.ID()), KcString());
    // The group lets go of the wingman, and the ship of its pilot, before these are destroyed.
    wing.RemoveSim(&wingman);
    own->DetachPilot();
    qcPlayerPilot::Destroy();
}

// A server that numbers its clients by the low byte of their ids.
class NumberingServer : public KcServer
{
public:
    int ClientIndexFromID(unsigned id) const override { return static_cast<int>(id & 0xFF); }
};

TEST_F(ScoreTableTest, AServerKeepsARecordPerClientIndex)
{
    {
        KcCaptureNetworkDevice device;
        ASSERT_TRUE(device.HostSession("scores", 0, 8));
        NumberingServer server;
        Table().SetKillPoints("T_Fighter", 10);
        Table().Credit(0x0102, qiSim::T_Fighter);
        Table().Credit(0x0302, qiSim::T_Fighter);
        Table().Credit(0x0105, qiSim::T_Fighter);
        EXPECT_EQ(Table().CurrentStatistics(2).m_kill_count, 2);
        EXPECT_EQ(Table().CurrentStatistics(0x0705).m_score, 10);
        EXPECT_EQ(Table().CurrentStatistics(0).m_kill_count, 0);
        // This id was not credited, but its low byte is 2, like that of 0x0102 and 0x0302, so
        // client 2 is flushed and client 5 is not.
        Table().FlushScore(0x0202);
        EXPECT_EQ(Table().AggregateStatistics(0x0402).m_kill_count, 2);
        EXPECT_EQ(Table().AggregateStatistics(0x0405).m_kill_count, 0);
    }
    // The registry outlives the test, so its machine id is put back to 0 once the server and
    // device are gone.
    KcRegistry::Instance().SetUniqueMachineID(0);
}

TEST_F(ScoreTableTest, StoresTheAggregateRecordInItsFieldOrder)
{
    qcScoreTable::cStats& stats = Table().AggregateStatistics(0);
    // Neighbouring fields get different values, so a swapped pair shows up. The order is kills,
    // kill count, score, the four 64-bit counters, pods and worth: 19 x 4 + 8 + 32 + 8 = 124
    // bytes, with no header.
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
    // A value that is there beforehand has to be replaced by the load, not added to.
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
    // The four bytes fill the first kill slot and end there.
    EXPECT_EQ(stats.m_kills[0], 3u);
    EXPECT_EQ(stats.m_pirated_value, 0u);
}

// The statistics page over text tables of the test's own.
class StatisticsPageTest : public ::testing::Test
{
protected:
    StatisticsPageTest()
    {
        m_templates.Write("text/statistics.csv", "statistics_kills,Kills\n"
                                                 "statistics_shot_accuracy,Shot accuracy\n"
                                                 "statistics_missile_accuracy,Missile accuracy\n"
                                                 "statistics_pods_pirated,Pods pirated\n"
                                                 "statistics_pirated_value,Pirated value\n"
                                                 "statistics_score,Score\n"
                                                 "statistics_rating,Rating\n"
                                                 "rating_ace,Ace\n"
                                                 "rating_pilot,Pilot\n");
        m_templates.Write("text/hud.csv", "hud_long_type_fighter,Fighter\n"
                                          "hud_long_type_corvette,Corvette\n"
                                          "hud_long_type_alien,Alien craft\n");
        // The long names are read by a table made over these texts.
        KcLocalisedText::Instance().Remove(hud_text);
        m_table = std::make_unique<qcScoreTable>();
    }
    ~StatisticsPageTest() override
    {
        // The table goes first, then the cached text, so later tests do not find these names in
        // it.
        m_table.reset();
        KcLocalisedText::Instance().Remove(hud_text);
    }

    static constexpr const char* hud_text = "csv:/text/hud";
    KcTemplateFolder m_templates;
    std::unique_ptr<qcScoreTable> m_table;
};

TEST_F(StatisticsPageTest, ThePageListsTheAggregateRecord)
{
    qcScoreTable& table = *m_table;
    EXPECT_EQ(qcScoreTable::SimTypeLongText(qiSim::T_Alien), KcString("Alien craft"));
    table.SetKillPoints("T_Fighter", 100);
    table.SetKillPoints("T_Corvette", 250);
    table.AddSkillRating(1000, "rating_ace");
    table.AddSkillRating(400, "rating_pilot");
    // 2 x 100 + 250 = 450, which misses rating_ace at 1000 and takes rating_pilot at 400. Types
    // without a kill get no row.
    for (qiSim::eType type : {qiSim::T_Fighter, qiSim::T_Corvette, qiSim::T_Fighter})
        table.Credit(0, type);
    qcScoreTable::cStats& current = table.CurrentStatistics(0);
    // 3 x 100 / 7 is 42.86, shown as 42: the fraction is cut off. No missiles were fired, which
    // shows 0% rather than dividing by zero.
    current.m_shots_fired = 7;
    current.m_shots_hit = 3;
    current.m_pods_pirated = 4;
    current.m_pirated_value = 900;
    table.FlushScore(0);
    table.Credit(0, qiSim::T_Alien);  // not flushed: not on the page

    EXPECT_EQ(table.HTMLisedStats(0), KcString("<HTML>\n<BODY>\n"
                                               "Kills<TAB offset=300>3<BR>\n"
                                               "<LI>Fighter<TAB offset=300>2<BR>\n"
                                               "<LI>Corvette<TAB offset=300>1<BR>\n"
                                               "<P>Shot accuracy<TAB offset=300>42%<BR>\n"
                                               "Missile accuracy<TAB offset=300>0%<BR>\n"
                                               "<P>Pods pirated<TAB offset=300>4<BR>\n"
                                               "Pirated value<TAB offset=300>900<BR>\n"
                                               "<P>Score<TAB offset=300>450<BR>\n"
                                               "Rating<TAB offset=300>Pilot<BR>\n"
                                               "</BODY>\n</HTML>\n"));
}

// Accuracy is hits per hundred fired over the whole 64-bit counters.
TEST_F(StatisticsPageTest, AccuracyTakesTheWholeCounters)
{
    // With both counters at their maximum, hits x 100 would not fit in 64 bits, yet the result is
    // 100%. With 1 fired and the maximum hit, the true figure is a hundred times the largest
    // 64-bit value, so that largest value is shown instead. Hits without a shot give 0%.
    const struct
    {
        unsigned long long fired, hit;
        const char* shown;
    } cases[] = {{7, 3, "42%"},          {0, 0, "0%"},
                 {0, 5, "0%"},           {10'000'000'000ull, 5'000'000'000ull, "50%"},
                 {~0ull, ~0ull, "100%"}, {1, ~0ull, "18446744073709551615%"}};
    for (const auto& c : cases) {
        qcScoreTable::cStats& stats = m_table->AggregateStatistics(0);
        stats.m_missiles_fired = c.fired;
        stats.m_missiles_hit = c.hit;
        const std::string page = m_table->HTMLisedStats(0).CString();
        // The label and the closing line break are part of the search, so 0% cannot match the end
        // of 50% or another row.
        EXPECT_NE(page.find(std::string("Missile accuracy<TAB offset=300>") + c.shown + "<BR>"), std::string::npos)
            << c.fired << " " << c.hit << "\n"
            << page;
    }
}
}  // namespace
