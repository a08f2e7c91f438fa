// The game's server and two of its clients, each a process of its own: a
// power-up the server placed goes to the player who flies through it, and a
// bomb warns every player.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "GameSessionProcess.h"

namespace
{
// The server's world holds one sim of the template, far from the players
// until the test moves it.
class PowerUpsAcrossProcessesTest : public KcGameSessionProcessTest
{
protected:
    explicit PowerUpsAcrossProcessesTest(const char* url = power_up_url) : m_url(url) {}

    std::vector<std::string> ServerArguments() const override
    {
        std::vector<std::string> arguments = KcGameSessionProcessTest::ServerArguments();
        arguments.insert(arguments.end(), {"--template", m_url});
        return arguments;
    }

    // Puts the sim in the path of the first client's ship, which flies
    // slowly ahead: power-ups stand still, and the world meets only sims
    // that move. False when the ship does not get going.
    bool PlaceAheadOfAlpha()
    {
        Client(0).WriteLine("yoke 0.2 0 0 0");
        sShipLine alpha;
        double speed = 0;
        for (int attempt = 0; attempt < attempts && speed < 1; ++attempt) {
            usleep(look_interval_us);
            alpha = KShip(*m_server, "alpha");
            speed = std::sqrt(alpha.m_velocity[0] * alpha.m_velocity[0] + alpha.m_velocity[1] * alpha.m_velocity[1] +
                              alpha.m_velocity[2] * alpha.m_velocity[2]);
        }
        if (speed < 1)
            return false;
        std::string at;
        for (int axis = 0; axis < 3; ++axis)
            at += " " + std::to_string(alpha.m_position[axis] + alpha.m_velocity[axis] / speed * ahead);
        m_server->WriteLine(std::string("move ") + m_url + at);
        return true;
    }

    // The line the server answers the command with, after the condition
    // held or the attempts ran out.
    std::string Await(const std::string& command, const std::string& wanted)
    {
        std::string line;
        for (int attempt = 0; attempt < attempts && line != wanted; ++attempt) {
            m_server->WriteLine(command);
            line = KAwaitLineStartingWith(*m_server, command + " ", line_wait_ms);
            if (line != wanted)
                usleep(look_interval_us);
        }
        return line;
    }

    // The next text the client prints: "FROM TYPE MESSAGE".
    static std::string NextText(KcChildProcess& client)
    {
        const std::string line = KAwaitLineStartingWith(client, "text ", line_wait_ms);
        return line.empty() ? line : line.substr(5);
    }

    static constexpr const char* power_up_url = "ini:/sims/powerups/sample_powerup";
    static constexpr const char* bomb_url = "ini:/sims/powerups/bomb";
    static constexpr const char* applied = "global g_powerups_applied";
    // Metres ahead of the ship.
    static constexpr double ahead = 30;

    const char* m_url;
};

class BombsAcrossProcessesTest : public PowerUpsAcrossProcessesTest
{
protected:
    BombsAcrossProcessesTest() : PowerUpsAcrossProcessesTest(bomb_url) {}
};
}  // namespace

TEST_F(PowerUpsAcrossProcessesTest, TheFirstPlayerCollectsItAndItsScriptRunsOnceOnTheServer)
{
    ASSERT_TRUE(StartServer());
    for (unsigned id : JoinClients({"alpha", "beta"}))
        ASSERT_NE(id, 0u);
    ASSERT_TRUE(HasFighters(KAwaitSims(*m_server, HasFighters)));
    EXPECT_EQ(Await(applied, std::string(applied) + " -"), std::string(applied) + " -");
    ASSERT_TRUE(PlaceAheadOfAlpha());
    const std::string collected = std::string("powerup ") + power_up_url + " alpha";
    EXPECT_EQ(Await(std::string("powerup ") + power_up_url, collected), collected);
    EXPECT_EQ(Await(applied, std::string(applied) + " 1"), std::string(applied) + " 1");
    // The power-up stays on alpha while the server goes on: nothing runs
    // again.
    for (int look = 0; look < 3; ++look)
        EXPECT_TRUE(KShip(*m_server, "alpha").m_found);
    EXPECT_EQ(Await(applied, std::string(applied) + " 1"), std::string(applied) + " 1");
    KQuit(Client(0), "bye");
    KQuit(Client(1), "bye");
    KQuit(*m_server, "");
}

TEST_F(BombsAcrossProcessesTest, BothPlayersAreWarned)
{
    ASSERT_TRUE(StartServer());
    for (unsigned id : JoinClients({"alpha", "beta"}))
        ASSERT_NE(id, 0u);
    ASSERT_TRUE(HasFighters(KAwaitSims(*m_server, HasFighters)));
    ASSERT_TRUE(PlaceAheadOfAlpha());
    std::string victims[2];
    for (unsigned client = 0; client < 2; ++client) {
        std::istringstream text(NextText(Client(client)));
        unsigned type = 0;
        std::string message;
        text >> victims[client] >> type;
        std::getline(text >> std::ws, message);
        EXPECT_EQ(type, 3u);
        EXPECT_EQ(message, "A bomb is on board! It goes off in 30");
        EXPECT_TRUE(victims[client] == "alpha" || victims[client] == "beta") << victims[client];
    }
    EXPECT_EQ(victims[0], victims[1]) << "one victim";
    KQuit(Client(0), "bye");
    KQuit(Client(1), "bye");
    KQuit(*m_server, "");
}
