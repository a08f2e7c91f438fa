/*
 * Tests network sessions between separate processes: a host and its joiners each run the peer
 * program, and the tests send them commands and check the lines they print. Host has to be called
 * before Joiner, because it reads the port the system picked and Joiner builds the address from
 * it.
 */
#include <gtest/gtest.h>

#include <memory>

#include "PeerProcess.h"
#include "support/TempFolder.h"

namespace
{
// A folder whose "tarn.ini" binds the loopback address on a port the system
// picks, with a one-second keep-alive timeout.
class UDPSessionProcessTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_folder.Write("tarn.ini", "[kcNetworkDeviceUDP]\r\nbind_address=127.0.0.1\r\ngame_port=0\r\n"
                                   "keep_alive_timeout=1\r\n");
    }

    std::unique_ptr<cPeerProcess> Host(int max_players)
    {
        auto host = std::make_unique<cPeerProcess>(
            m_folder.Path().string(),
            std::vector<std::string>{TARN_NETUDP_PEER, "host", std::to_string(max_players), "game"});
        m_port = host->After("port ");
        EXPECT_NE(m_port, "");
        return host;
    }
    std::unique_ptr<cPeerProcess> Joiner()
    {
        return std::make_unique<cPeerProcess>(
            m_folder.Path().string(), std::vector<std::string>{TARN_NETUDP_PEER, "join", "127.0.0.1:" + m_port});
    }

    KcTempFolder m_folder;
    std::string m_port;
};
}  // namespace

TEST_F(UDPSessionProcessTest, HostAndJoinersFindJoinRejoinAndLeave)
{
    auto host = Host(3);
    auto first = Joiner();
    EXPECT_TRUE(first->WaitFor("session game 1 3"));
    EXPECT_TRUE(first->WaitFor("join 2"));
    EXPECT_TRUE(host->WaitFor("join 2"));
    auto second = Joiner();
    EXPECT_TRUE(second->WaitFor("session game 2 3"));
    EXPECT_TRUE(second->WaitFor("join 3"));
    EXPECT_TRUE(host->WaitFor("join 3"));
    // The host counts as a player, so the session is already full at three and this joiner is
    // turned away.
    auto third = Joiner();
    EXPECT_TRUE(third->WaitFor("session game 3 3"));
    EXPECT_TRUE(third->WaitFor("lost"));

    first->Send("rejoin");
    EXPECT_TRUE(first->WaitFor("join 4"));
    EXPECT_TRUE(host->WaitFor("join 4"));
    EXPECT_LT(host->Index("leave 2"), host->Index("join 4"));
    // Index gives -1 for a line that is absent, which would pass the comparison above, so the
    // line's presence is checked too.
    EXPECT_GE(host->Index("leave 2"), 0);

    first->Send("mix 1 30");
    EXPECT_TRUE(host->WaitFor("msg 4 KmMultiplayCreateSim 29"));
    // Messages of different kinds must arrive in the order of their numbers, 1 before 2.
    EXPECT_LT(host->Index("msg 4 KmMultiplayClientReady 1"), host->Index("msg 4 KmMultiplayCreateSim 2"));

    host->Send("disconnect 3");
    EXPECT_TRUE(host->WaitFor("leave 3"));
    EXPECT_TRUE(second->WaitFor("lost"));
    host->Send("end");
    EXPECT_TRUE(first->WaitFor("lost"));
}

TEST_F(UDPSessionProcessTest, AKilledJoinerLeavesAfterTheKeepAliveTimeout)
{
    auto host = Host(4);
    auto joiner = Joiner();
    ASSERT_TRUE(host->WaitFor("join 2"));
    // A killed process cannot announce that it is leaving, so the host has to notice through the
    // one-second timeout.
    joiner->Kill();
    EXPECT_TRUE(host->WaitFor("leave 2", 5000));
}
