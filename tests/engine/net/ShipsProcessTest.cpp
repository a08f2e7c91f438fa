#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cmath>
#include <string>

#include "SessionProcess.h"

namespace
{
typedef KcSessionProcessTest ShipsProcessTest;

// How far a proxy may be from its original once the passes caught up.
constexpr double tolerance = 0.5;
// How far the mover's proxy may lag the mover between two looks, one at the
// server and one at the client: a pass, the client's tick and the two
// round trips of the looks, at the mover's speed.
constexpr double lag_tolerance = KcSessionProcessTest::mover_speed * 0.5;

bool HasShips(const tSimLines& sims, const std::vector<std::string>& names)
{
    for (const std::string& name : names) {
        if (!KFindSim(sims, KcSessionProcessTest::ship_url, name))
            return false;
    }
    return true;
}

double Distance(const sSimLine& sim, double x, double y, double z)
{
    return std::sqrt((sim.m_x - x) * (sim.m_x - x) + (sim.m_y - y) * (sim.m_y - y) + (sim.m_z - z) * (sim.m_z - z));
}

// The mover as the program sees it; at the origin when it is missing.
sSimLine MoverAt(KcChildProcess& program)
{
    const tSimLines sims = KSims(program);
    const sSimLine* mover = KFindSim(sims, KcSessionProcessTest::mover_url);
    EXPECT_TRUE(mover) << KJoined(sims);
    return mover ? *mover : sSimLine();
}

// The client sees the server's sims that are sent (as server sims) and the
// other player's ship (as another player's), never the sim kept local.
void ExpectMirror(const tSimLines& sims, const std::string& other)
{
    SCOPED_TRACE(KJoined(sims));
    const sSimLine* mover = KFindSim(sims, KcSessionProcessTest::mover_url);
    const sSimLine* rest = KFindSim(sims, KcSessionProcessTest::rest_url);
    const sSimLine* ship = KFindSim(sims, KcSessionProcessTest::ship_url, other);
    ASSERT_TRUE(mover && rest && ship);
    EXPECT_EQ(mover->m_role, 4u);
    EXPECT_EQ(rest->m_role, 4u);
    EXPECT_EQ(ship->m_role, 2u);
    EXPECT_EQ(KFindSim(sims, KcSessionProcessTest::local_url), nullptr);
}
}  // namespace

TEST_F(ShipsProcessTest, ShipsAppearFollowFireAndLeaveAcrossProcesses)
{
    ASSERT_TRUE(StartServer());
    ASSERT_NE(JoinClient("alpha"), 0u);
    ASSERT_NE(JoinClient("beta"), 0u);
    KcChildProcess& a = Client(0);
    KcChildProcess& b = Client(1);
    auto both = [](const tSimLines& sims) { return HasShips(sims, {"alpha", "beta"}); };

    // Each ship appears on the server, as the proxy of a client's sim, and
    // on the other client.
    const tSimLines on_server = KAwaitSims(*m_server, both);
    ASSERT_TRUE(both(on_server)) << KJoined(on_server);
    EXPECT_EQ(KFindSim(on_server, ship_url, "alpha")->m_role, 8u);
    ASSERT_NO_FATAL_FAILURE(ExpectMirror(KAwaitSims(a, both), "beta"));
    ASSERT_NO_FATAL_FAILURE(ExpectMirror(KAwaitSims(b, both), "alpha"));

    // B follows A's ship, moved by command, and the server's mover when it
    // turns, which only the updates tell.
    a.WriteLine("move 50 60 70");
    const tSimLines moved = KAwaitSims(b, [](const tSimLines& sims) {
        const sSimLine* ship = KFindSim(sims, ship_url, "alpha");
        return ship && Distance(*ship, 50, 60, 70) < tolerance;
    });
    const sSimLine* ship = KFindSim(moved, ship_url, "alpha");
    ASSERT_TRUE(ship) << KJoined(moved);
    EXPECT_LT(Distance(*ship, 50, 60, 70), tolerance) << KJoined(moved);
    m_server->WriteLine("velocity " + std::string(mover_url) + " 0 " + std::to_string(-mover_speed) + " 0");
    const sSimLine turned = MoverAt(*m_server);
    sSimLine followed;
    double gap = 0;
    for (int i = 0; i < attempts; ++i) {
        usleep(look_interval_us);
        const sSimLine original = MoverAt(*m_server);
        followed = MoverAt(b);
        gap = Distance(followed, original.m_x, original.m_y, original.m_z);
        if (turned.m_y - followed.m_y > 2 * lag_tolerance && gap < lag_tolerance)
            break;
    }
    EXPECT_GT(turned.m_y - followed.m_y, 2 * lag_tolerance);
    EXPECT_LT(gap, lag_tolerance);

    // A's shot reaches the server's game and B, not A.
    a.WriteLine("fire cannon 0 beta");
    EXPECT_EQ(KAwaitLineStartingWith(*m_server, "fire ", line_wait_ms), "fire alpha cannon 0 beta");
    EXPECT_EQ(KAwaitLineStartingWith(b, "fire ", line_wait_ms), "fire alpha cannon 0 beta");
    // The passes that would have told A are over once B heard it and a few
    // more went by.
    usleep(3 * look_interval_us);
    KSims(a);
    for (const std::string& line : a.Lines())
        EXPECT_NE(line.rfind("fire ", 0), 0u) << line;

    // A killed: its ship leaves the server and B.
    a.Kill(SIGKILL);
    EXPECT_EQ(a.Wait(line_wait_ms), -1);
    auto without_alpha = [](const tSimLines& sims) {
        return !KFindSim(sims, ship_url, "alpha") && KFindSim(sims, ship_url, "beta");
    };
    const tSimLines left_server = KAwaitSims(*m_server, without_alpha);
    EXPECT_TRUE(without_alpha(left_server)) << KJoined(left_server);
    const tSimLines left_b = KAwaitSims(b, [](const tSimLines& sims) { return !KFindSim(sims, ship_url, "alpha"); });
    EXPECT_EQ(KFindSim(left_b, ship_url, "alpha"), nullptr) << KJoined(left_b);
    EXPECT_NE(KFindSim(left_b, mover_url), nullptr);

    KQuit(b, "bye");
    KQuit(*m_server, "");
}
