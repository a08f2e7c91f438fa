// The game's server and two of its clients, each a process of its own: the
// players' fighters and what they do reach the server and the other player.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "GameSessionProcess.h"

namespace
{
typedef KcGameSessionProcessTest ShipsAcrossProcessesTest;

unsigned RoleOf(const tSimLines& sims, const std::string& name)
{
    const sSimLine* ship = KFindSim(sims, ShipsAcrossProcessesTest::fighter_url, name);
    return ship ? ship->m_role : 0;
}

// The angle in degrees between two ships' headings.
double HeadingDegrees(const sShipLine& a, const sShipLine& b)
{
    double dot = 0;
    for (unsigned i = 0; i < 4; ++i)
        dot += a.m_orientation[i] * b.m_orientation[i];
    return 2 * std::acos(std::min(std::abs(dot), 1.0)) * 180 / M_PI;
}

double Speed(const sShipLine& ship)
{
    return std::sqrt(ship.m_velocity[0] * ship.m_velocity[0] + ship.m_velocity[1] * ship.m_velocity[1] +
                     ship.m_velocity[2] * ship.m_velocity[2]);
}

// How far the other client's copy may be behind the ship between two looks
// (a pass, a tick and the looks' round trips): a fighter turning at 30
// degrees a second and at most 15 % of its speed.
constexpr double heading_tolerance = 10;
constexpr double speed_tolerance = 0.15;
// Looks until the copy has followed a real turn.
constexpr int follow_attempts = 50;
constexpr double least_turn = 30;

// Rounds near the first client's ship: fired there, not elsewhere.
unsigned RoundsNearAlpha(const tSimLines& sims)
{
    unsigned count = 0;
    for (const sSimLine& sim : sims) {
        const bool near = std::abs(sim.m_z - ShipsAcrossProcessesTest::start_z) < 5000 && std::abs(sim.m_y) < 100;
        count += sim.m_template == ShipsAcrossProcessesTest::bullet_url && near ? 1 : 0;
    }
    return count;
}
}  // namespace

TEST_F(ShipsAcrossProcessesTest, EachFighterAppearsOnTheServerAndTheOtherClient)
{
    ASSERT_TRUE(StartServer());
    for (unsigned id : JoinClients({"alpha", "beta"}))
        ASSERT_NE(id, 0u);
    const tSimLines on_server = KAwaitSims(*m_server, HasFighters);
    ASSERT_TRUE(HasFighters(on_server)) << KJoined(on_server);
    EXPECT_EQ(RoleOf(on_server, "alpha"), 8u);
    EXPECT_EQ(RoleOf(on_server, "beta"), 8u);
    const tSimLines on_a = KAwaitSims(Client(0), HasFighters);
    EXPECT_EQ(RoleOf(on_a, "alpha"), 1u) << KJoined(on_a);
    EXPECT_EQ(RoleOf(on_a, "beta"), 2u) << KJoined(on_a);
    const tSimLines on_b = KAwaitSims(Client(1), HasFighters);
    EXPECT_EQ(RoleOf(on_b, "alpha"), 2u) << KJoined(on_b);
    EXPECT_EQ(RoleOf(on_b, "beta"), 1u) << KJoined(on_b);
    // The game's server knows both as players.
    for (const char* name : {"alpha", "beta"}) {
        const sShipLine ship = KShip(*m_server, name);
        ASSERT_TRUE(ship.m_found) << name;
        EXPECT_FALSE(ship.m_killed) << name;
    }
    KQuit(Client(0), "bye");
    KQuit(Client(1), "bye");
    KQuit(*m_server, "");
}

TEST_F(ShipsAcrossProcessesTest, TheOtherClientFollowsAPlayersThrottleAndTurn)
{
    ASSERT_TRUE(StartServer());
    for (unsigned id : JoinClients({"alpha", "beta"}))
        ASSERT_NE(id, 0u);
    ASSERT_TRUE(HasFighters(KAwaitSims(Client(1), HasFighters)));
    const sShipLine start = KShip(Client(0), "alpha");
    ASSERT_TRUE(start.m_found);
    // Half throttle, and yaw at 0.3 of the fighter's 100 degrees a second.
    Client(0).WriteLine("yoke 0.5 0.3 0 0");
    sShipLine flown, followed;
    bool following = false;
    for (int i = 0; i < follow_attempts && !following; ++i) {
        usleep(look_interval_us);
        flown = KShip(Client(0), "alpha");
        followed = KShip(Client(1), "alpha");
        following = HeadingDegrees(start, flown) > least_turn && std::abs(followed.m_throttle - 0.5) < 0.01 &&
                    HeadingDegrees(flown, followed) < heading_tolerance &&
                    std::abs(Speed(followed) - Speed(flown)) < speed_tolerance * Speed(flown);
    }
    EXPECT_TRUE(followed.m_found && flown.m_found);
    EXPECT_GT(HeadingDegrees(start, flown), least_turn);
    EXPECT_NEAR(followed.m_throttle, 0.5, 0.01);
    EXPECT_LT(HeadingDegrees(flown, followed), heading_tolerance);
    EXPECT_NEAR(Speed(followed), Speed(flown), speed_tolerance * Speed(flown));
    KQuit(Client(0), "bye");
    KQuit(Client(1), "bye");
    KQuit(*m_server, "");
}

TEST_F(ShipsAcrossProcessesTest, LinkedCannonsFireOnTheServerAndTheOtherClientSeesTheRounds)
{
    ASSERT_TRUE(StartServer());
    for (unsigned id : JoinClients({"alpha", "beta"}))
        ASSERT_NE(id, 0u);
    ASSERT_TRUE(HasFighters(KAwaitSims(Client(1), HasFighters)));
    ASSERT_EQ(RoundsNearAlpha(KSims(Client(1))), 0u);

    Client(0).WriteLine(std::string("trigger ") + cannons + " 1");
    // The shot names the player's target, whichever contact that is, as the
    // server tells it on.
    const std::string heard = KAwaitLineStartingWith(*m_server, "fire ", line_wait_ms);
    EXPECT_EQ(heard.rfind("fire alpha Cannon ", 0), 0u) << heard;
    EXPECT_EQ(KAwaitLineStartingWith(Client(1), "fire ", line_wait_ms), heard);
    const tSimLines on_server = KAwaitSims(*m_server, [](const tSimLines& sims) { return RoundsNearAlpha(sims); });
    EXPECT_GT(RoundsNearAlpha(on_server), 0u) << KJoined(on_server);
    const tSimLines on_b = KAwaitSims(Client(1), [](const tSimLines& sims) { return RoundsNearAlpha(sims); });
    EXPECT_GT(RoundsNearAlpha(on_b), 0u) << KJoined(on_b);
    Client(0).WriteLine(std::string("trigger ") + cannons + " 0");

    KQuit(Client(0), "bye");
    KQuit(Client(1), "bye");
    KQuit(*m_server, "");
}
