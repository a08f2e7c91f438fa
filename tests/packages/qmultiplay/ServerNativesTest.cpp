// The server's natives of the multiplayer package on a hosting server whose
// clients walk the handshake on the capture device.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "../../engine/net/ServerGameTesting.h"
#include "engine/net/ServerResolver.h"
#include "engine/utils/Random.h"
#include "game/core/CoreTesting.h"
#include "game/core/Ship.h"
#include "support/PackageTesting.h"

namespace
{
typedef cNativeCaller C;

// Each test first asserts m_up, that the server is running, then brings in players where it needs
// them and calls the natives with the ids of their ships. Results are compared with m_server where
// it can answer directly.
class ServerNativesTest : public ServerGameTest
{
protected:
    ServerNativesTest() : m_natives("qMultiplay") {}

    // A client in the game with its ship, whose id is returned.
    unsigned Player(unsigned char id, const char* name)
    {
        Enter(id);
        const KiSim* ship = MakeSim(id, name);
        // A ship that could not be made gives 0. The tests assert against that, because
        // ServerRandomPlayer also answers 0 when there is no player, and the two must not be mixed
        // up.
        return ship ? ship->ID() : 0;
    }

    cNativeCaller m_natives;
};

TEST_F(ServerNativesTest, BotRowsAreAppendedWithTheirLowBitsKept)
{
    ASSERT_TRUE(m_up);
    // The frags keep 16 bits and the other two numbers 8 bits each: 70000 - 65536 = 4464, 300 -
    // 256 = 44 and 260 - 256 = 4, the values expected below.
    m_natives.Call("AddBotEndGameInfo",
                   {m_natives.Text("bot one"), m_natives.Text("red"), C::Int(70000), C::Int(300), C::Int(260)});
    // The last two arguments are left out and must read as 0. The -3 fits in 16 bits and keeps its
    // sign.
    m_natives.Call("AddBotEndGameInfo", {m_natives.Text("bot two"), m_natives.Text("blue"), C::Int(-3)});
    const KcList<KcMultiplayGameInfo>& rows = m_server.BotEndGameInfo();
    ASSERT_EQ(rows.Count(), 2u);
    const KcMultiplayGameInfo& first = KcList<KcMultiplayGameInfo>::Value(rows.Head());
    EXPECT_EQ(first, KcMultiplayGameInfo("bot one", "red", 4464, 44, 4));
    const KcMultiplayGameInfo& second =
        KcList<KcMultiplayGameInfo>::Value(KcList<KcMultiplayGameInfo>::Next(rows.Head()));
    EXPECT_EQ(second, KcMultiplayGameInfo("bot two", "blue", -3, 0, 0));
}

TEST_F(ServerNativesTest, ARandomPlayerIsDrawnOnlyAmongTwoOrMore)
{
    ASSERT_TRUE(m_up);
    // The same seed gives the same sequence, so first_draw is the number that comes next after
    // each KSRand(77). The second seeding puts the generator back, and a draw inside the native
    // would show as a different number later.
    KSRand(77);
    const int first_draw = KRand();
    KSRand(77);
    EXPECT_EQ(m_natives.Call("ServerRandomPlayer").m_unsigned, 0u);
    const unsigned alpha = Player(2, "alpha");
    ASSERT_NE(alpha, 0u);
    // A single player is returned without a draw, which is why the generator still stands at its
    // first number on the next line.
    EXPECT_EQ(m_natives.Call("ServerRandomPlayer").m_unsigned, alpha);
    EXPECT_EQ(KRand(), first_draw) << "no number was drawn for none or one player";
    const unsigned beta = Player(3, "beta");
    // Seeded alike before the native and before the test's own draw, so both get the same number.
    // That number modulo 2, the count of players, is the index of the expected client.
    KSRand(77);
    const unsigned drawn = m_natives.Call("ServerRandomPlayer").m_unsigned;
    KSRand(77);
    EXPECT_EQ(drawn, m_server.ClientID(static_cast<unsigned>(KRand()) % 2));
    // The comparison above would also pass if both sides were wrong in the same way, so the id is
    // checked against the two ships as well.
    EXPECT_TRUE(drawn == alpha || drawn == beta);
}

TEST_F(ServerNativesTest, ScoresAndTeamsOfKnownPlayersAndNothingForUnknownOnes)
{
    ASSERT_TRUE(m_up);
    const unsigned alpha = Player(2, "alpha");
    ASSERT_NE(alpha, 0u);
    m_natives.Call("ServerSetPlayerFragsCount", {C::Id(alpha), C::Int(-4)});
    m_natives.Call("ServerSetPlayerDiedCount", {C::Id(alpha), C::Int(3)});
    m_natives.Call("ServerSetPlayerFlagsCount", {C::Id(alpha), C::Int(2)});
    m_natives.Call("ServerSetPlayerTeam", {C::Id(alpha), m_natives.Text("red")});
    EXPECT_EQ(m_natives.Call("ServerPlayerFragCount", {C::Id(alpha)}).m_int, -4);
    EXPECT_EQ(m_natives.Call("ServerPlayerDiedCount", {C::Id(alpha)}).m_int, 3);
    EXPECT_EQ(m_natives.Call("ServerPlayerFlagsCount", {C::Id(alpha)}).m_int, 2);
    const KcScriptString* team = m_natives.CallForString("ServerPlayerTeam", {C::Id(alpha)});
    ASSERT_NE(team, nullptr);
    EXPECT_EQ(team->String(), "red");
    // Neither id belongs to a player. Setting must have no effect, counts must read 0, and the
    // team must be an empty string object, not null.
    for (unsigned unknown : {0u, 0x0F000001u}) {
        m_natives.Call("ServerSetPlayerFragsCount", {C::Id(unknown), C::Int(9)});
        m_natives.Call("ServerSetPlayerTeam", {C::Id(unknown), m_natives.Text("blue")});
        EXPECT_EQ(m_natives.Call("ServerPlayerFragCount", {C::Id(unknown)}).m_int, 0);
        EXPECT_EQ(m_natives.Call("ServerPlayerDiedCount", {C::Id(unknown)}).m_int, 0);
        const KcScriptString* none = m_natives.CallForString("ServerPlayerTeam", {C::Id(unknown)});
        ASSERT_NE(none, nullptr);
        EXPECT_TRUE(none->String().IsEmpty());
    }
    // Shows that the writes to unknown ids, such as the 9 frags, did not end up on the known
    // player.
    EXPECT_EQ(m_natives.Call("ServerPlayerFragCount", {C::Id(alpha)}).m_int, -4);
    const KcScriptList* players = m_natives.CallForList("ServerPlayerList");
    ASSERT_NE(players, nullptr);
    // The unknown ids must not have added players of their own either.
    EXPECT_EQ(players->List().Count(), 1u);
    EXPECT_EQ(m_natives.Call("ServerResetScores").m_unsigned, 1u);
    EXPECT_EQ(m_natives.Call("ServerPlayerFragCount", {C::Id(alpha)}).m_int, 0);
}

TEST_F(ServerNativesTest, LimitsAndTheGameTypeAreTheServersQuerySettings)
{
    ASSERT_TRUE(m_up);
    m_natives.Call("SetTimeLimit", {C::Int(300)});
    m_natives.Call("SetFragLimit", {C::Int(12)});
    m_natives.Call("SetGameType", {m_natives.Text("deathmatch")});
    EXPECT_EQ(m_natives.Call("TimeLimit").m_int, 300);
    EXPECT_EQ(m_natives.Call("FragLimit").m_int, 12);
    // Read from the server itself, not through a native, to show that the text has reached the
    // setting used for queries.
    EXPECT_EQ(m_server.QueryGameType(), "deathmatch");
    m_natives.Call("ServerSetDebugMode", {C::Int(5)});
    EXPECT_EQ(m_natives.Call("ServerDebugMode").m_int, 5);
    EXPECT_EQ(m_natives.Call("EndGame").m_unsigned, 1u);
}

// Without a server in the process the natives write nothing; bot rows go
// nowhere.
TEST(ServerNativesAloneTest, WithoutAServerNothingIsWritten)
{
    cNativeCaller natives("qMultiplay");
    // The condition for the whole test, and it holds either way: with no resolver, or with a
    // resolver that has no server. A server left running in the process would make the zeros below
    // meaningless.
    ASSERT_EQ(KcServerResolver::Instance() ? KcServerResolver::Instance()->Server() : nullptr, nullptr);
    for (const char* native : {"TimeLimit", "FragLimit", "ServerRandomPlayer", "EndGame", "ServerResetScores"}) {
        EXPECT_EQ(natives.Call(native).m_unsigned, 0u) << native;
    }
    // There is no list to look at here, so the check is just that the call returns.
    natives.Call("AddBotEndGameInfo", {natives.Text("bot"), natives.Text("red"), C::Int(1)});
}

// Needs only a game world, with neither server nor client: SetForRespawn is given the id of a sim
// and works on that sim.
class RespawnTest : public ::testing::Test
{
protected:
    RespawnTest() : m_natives("qMultiplay") {}
    GameWorld m_world;
    cNativeCaller m_natives;
};

TEST_F(RespawnTest, AShipIsStilledAndFlaggedAndAnyOtherSimOnlyFlagged)
{
    qcShip* ship = m_world.Add(new qcShip());
    // The ship gets a value other than zero in everything the native is to clear, and in the
    // direct mode, which it is to keep.
    ship->SetVelocity(KiSim::tVector(5, 0, 0));
    ship->SetAngularVelocity(KiSim::tVector(0, 1, 0));
    ship->EnableDrift(true);
    ship->Yoke().m_throttle = 0.8f;
    ship->Yoke().m_lateral = 0.5f;
    ship->Yoke().m_direct_mode = 1;
    qiSim* target = m_world.Add(MakeTarget());
    // Moving on purpose: a target at rest could not show whether its velocity was left alone or
    // cleared.
    target->SetVelocity(KiSim::tVector(7, 0, 0));
    // Both flags must be off at the start, or finding them set afterwards would not prove that the
    // native did it.
    ASSERT_FALSE(ship->IsAnySimFlagSet(0x1000) || target->IsAnySimFlagSet(0x1000));
    EXPECT_EQ(m_natives.Call("SetForRespawn", {C::Id(ship->ID())}).m_unsigned, 1u);
    EXPECT_EQ(m_natives.Call("SetForRespawn", {C::Id(target->ID())}).m_unsigned, 1u);
    // No sim has id 0, so the native reports 0 for nothing done.
    EXPECT_EQ(m_natives.Call("SetForRespawn", {C::Id(0)}).m_unsigned, 0u);
    EXPECT_TRUE(ship->IsSimFlagSet(0x1000));
    EXPECT_TRUE(target->IsSimFlagSet(0x1000));
    EXPECT_FALSE(ship->IsDrifting());
    EXPECT_EQ(ship->Velocity(), KiSim::tVector());
    EXPECT_EQ(ship->AngularVelocity(), KiSim::tVector());
    EXPECT_EQ(ship->Yoke().m_throttle, 0.0f);
    EXPECT_EQ(ship->Yoke().m_lateral, 0.0f);
    EXPECT_EQ(ship->Yoke().m_direct_mode, 1u) << "only the commands are cleared";
    // The other half of the rule: a sim that is not a ship gets the flag but keeps flying at 7.
    EXPECT_EQ(target->Velocity(), KiSim::tVector(7, 0, 0));
}
}  // namespace
