/*
 * Plays one session with a server and two clients as real processes. The clients enter the game,
 * then one is killed, and the server's own records and its status reply over UDP must agree on who
 * is there before and after. The survivor must still be in the game, and both remaining programs
 * must exit cleanly.
 */
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <map>
#include <string>

#include "SessionProcess.h"

namespace
{
typedef KcSessionProcessTest SessionProcessTest;

// The texts of the four replies in order, and the end mark.
void ExpectStatusTexts(const std::string& reply, unsigned players)
{
    // Puts the whole reply into the message of each check that fails below.
    SCOPED_TRACE(reply);
    const std::string::size_type basic = reply.find("\\gamename\\orrery2\\gamever\\test\\");
    const std::string::size_type info = reply.find("\\hostname\\");
    const std::string::size_type rules = reply.find("\\timelimit\\");
    const std::string::size_type list = reply.find("\\player_0\\");
    ASSERT_EQ(basic, 0u);
    ASSERT_NE(info, std::string::npos);
    ASSERT_NE(rules, std::string::npos);
    EXPECT_LT(basic, info);
    EXPECT_LT(info, rules);
    EXPECT_NE(reply.find("\\mapname\\testworld\\"), std::string::npos);
    EXPECT_NE(reply.find("\\numplayers\\" + std::to_string(players) + "\\"), std::string::npos);
    ASSERT_NE(list, std::string::npos);
    EXPECT_LT(rules, list);
    // Players count from 0: for 2 players, player_0 and player_1 must be listed and player_2 must
    // not. At least one player is required, since 0 - 1 would wrap around.
    EXPECT_EQ(reply.find("\\player_" + std::to_string(players) + "\\"), std::string::npos);
    EXPECT_NE(reply.find("\\player_" + std::to_string(players - 1) + "\\"), std::string::npos);
    const std::string end = "\\final\\";
    ASSERT_GE(reply.size(), end.size());
    EXPECT_EQ(reply.substr(reply.size() - end.size()), end);
}
}  // namespace

TEST_F(SessionProcessTest, TwoClientsEnterTheGameAndAKilledOneLeavesTheTable)
{
    ASSERT_TRUE(m_socket.IsBound());
    ASSERT_TRUE(StartServer());
    const unsigned first = JoinClient();
    const unsigned second = JoinClient();
    ASSERT_NE(first, 0u);
    ASSERT_NE(second, 0u);
    // The ids must be 2 and 3, in either order, as the table below expects.
    EXPECT_EQ(std::min(first, second), 2u);
    EXPECT_EQ(std::max(first, second), 3u);

    const std::map<unsigned, unsigned> both = {{2, 4}, {3, 4}};
    ASSERT_EQ(AwaitRecords(both), both);
    ExpectStatusTexts(AwaitStatus(2), 2);

    // SIGKILL leaves the client no chance to say goodbye, so the server has to notice its silence,
    // for which the settings allow one second. Wait gives -1 for a program ended by a signal.
    m_clients[0]->Kill(SIGKILL);
    EXPECT_EQ(m_clients[0]->Wait(line_wait_ms), -1);
    EXPECT_TRUE(m_server->WaitForLine("client " + std::to_string(first) + " gone", line_wait_ms));
    const std::map<unsigned, unsigned> left = {{second, 4}};
    EXPECT_EQ(AwaitRecords(left), left);
    ExpectStatusTexts(AwaitStatus(1), 1);

    // The other client plays on.
    m_clients[1]->WriteLine("state");
    EXPECT_TRUE(m_clients[1]->WaitForLine("state 6", line_wait_ms));
    KQuit(*m_clients[1], "bye");
    KQuit(*m_server, "");
}
