/*
 * The natives of the "qScore" script package are called here and their results compared with the
 * score table singleton. The fixture puts a ship flown by the player pilot into a world, so
 * natives that take no ship have a player whose records they can use. Records are looked up by
 * object id, and the tests write on one side, table or native, and read on the other. The last
 * test does without the fixture and so meets no table.
 */
#include <gtest/gtest.h>

#include "game/core/Cargo.h"
#include "game/core/CoreTesting.h"
#include "game/player/Inventory.h"
#include "support/GraphicsTesting.h"
#include "support/PackageTesting.h"

namespace
{
using C = cNativeCaller;

class ScorePackageTest : public ::testing::Test
{
protected:
    ScorePackageTest() : m_player(m_world.Add(new qcShip())) { m_player->AttachPilot(qcPlayerPilot::Instance()); }

    static qcScoreTable& Table() { return *qcScoreTable::Instance(); }
    unsigned Player() const { return m_player->ID(); }

    GameSession m_session;
    GameWorld m_world;
    // Has to stay declared after m_world, because members are initialised in declaration order and
    // its initialiser adds the ship to that world.
    qcShip* m_player;
    cNativeCaller m_natives{"qScore"};
};

TEST_F(ScorePackageTest, TotalsBeforeAnyKillAreZeroAndMakeZeroedRecords)
{
    for (const char* total : {"Total", "PodPiracyCount", "PodPiracyValue"}) {
        const KtQuillValue result = m_natives.Call(total);
        EXPECT_EQ(result.m_int, 0) << total;
    }
    EXPECT_EQ(Table().CurrentStatistics(Player()).m_kill_count, 0);
    // CurrentStatistics gives a reference into the table, so this assignment changes the stored
    // record; 40 here and 2 in the aggregate make the total of 42.
    Table().CurrentStatistics(Player()).m_score = 40;
    Table().AggregateStatistics(Player()).m_score = 2;
    EXPECT_EQ(m_natives.Call("Total").m_int, 42) << "current and aggregate";
}

TEST_F(ScorePackageTest, PiracyGrowsThePlayersCountAndValue)
{
    qcInventory::Create();
    auto* ore = new qcCargo(7, "cargo_ore", true, 30, false, 0, false, 0, KcString(), KcString(), false);
    ASSERT_TRUE(qcInventory::Instance()->AddCargoType(*ore));
    m_natives.Call("AddPiracy", {C::Int(7), C::Int(3)});
    // The inventory goes before the totals are read, so count and value must already be in the
    // table: 3 pods at 30 each make 90.
    qcInventory::Destroy();
    KPurgeTestResources();
    EXPECT_EQ(m_natives.Call("PodPiracyCount").m_int, 3);
    EXPECT_EQ(m_natives.Call("PodPiracyValue").m_int, 90);
}

TEST_F(ScorePackageTest, AKillNeedsAShipForKillerAndASimForVictim)
{
    m_natives.Call("SetKillValue", {m_natives.Text("T_Fighter"), C::Int(25)});
    ASSERT_EQ(Table().KillPoints(qiSim::T_Fighter), 25);
    qiSim* victim = m_world.Add(MakeTarget(qiSim::T_Fighter));
    qiSim* plain = m_world.Add(MakeTarget(qiSim::T_Fighter));
    KcRegistry::Instance().FinishInstanceRegistration();
    const struct
    {
        unsigned m_killer;
        unsigned m_victim;
        // The refused pairs come first because the total accumulates. A plain sim is no ship, and
        // the table's own id names an object that is no sim.
        int m_total;
    } cases[] = {{0, victim->ID(), 0},
                 {plain->ID(), victim->ID(), 0},
                 {Player(), 0, 0},
                 {Player(), Table().ID(), 0},
                 {Player(), victim->ID(), 25}};
    for (const auto& c : cases) {
        m_natives.Call("AddKill", {C::Id(c.m_killer), C::Id(c.m_victim)});
        EXPECT_EQ(m_natives.Call("Total").m_int, c.m_total) << c.m_killer << " " << c.m_victim;
    }
}

TEST_F(ScorePackageTest, LoggingAndRestartPointsReachTheTable)
{
    m_natives.Call("DisableLogging");
    EXPECT_FALSE(Table().LoggingEnabled());
    m_natives.Call("EnableLogging");
    EXPECT_TRUE(Table().LoggingEnabled());
    Table().CurrentStatistics(Player()).m_score = 5;
    m_natives.Call("SetRestartPoint");
    // Overwrites the 5 saved by the restart point, so that going back has something to undo.
    Table().CurrentStatistics(Player()).m_score = 9;
    m_natives.Call("GotoRestartPoint");
    EXPECT_EQ(m_natives.Call("Total").m_int, 5);
    m_natives.Call("AddSkillRating", {C::Int(100), m_natives.Text("rating_ace")});
    EXPECT_EQ(Table().Rating(100), "rating_ace");
    EXPECT_NE(m_natives.CallForString("HTMLisedStats"), nullptr);
}

TEST(ScorePackageWithoutTableTest, NativesGiveNothing)
{
    cNativeCaller natives("qScore");
    ASSERT_EQ(qcScoreTable::Instance(), nullptr);
    for (const char* native : {"Total", "PodPiracyCount", "HTMLisedStats"}) {
        // Zero also covers HTMLisedStats, which gives a string when there is a table and a null
        // handle here.
        EXPECT_EQ(natives.Call(native).m_unsigned, 0u) << native;
    }
}
}  // namespace
