/*
 * Starts the peer program as separate host and joiner processes, steers them with command lines
 * and checks the lines they print. The host has to be started first, because its printed port goes
 * into the address each joiner is given. The processes share a temporary folder with one
 * configuration file.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <memory>

#include "support/ChildProcess.h"
#include "support/TempFolder.h"

namespace
{
// Well above the one-second keep-alive timeout, so a leave caused by silence is still seen in
// time.
constexpr int line_wait_ms = 5000;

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

    std::unique_ptr<KcChildProcess> Host(int max_players)
    {
        auto host = std::make_unique<KcChildProcess>(
            TARN_NETUDP_PEER, std::vector<std::string>{"host", std::to_string(max_players), "game"},
            m_folder.Path().string());
        // The system picks the port, so it is known only once the host has printed it; Joiner
        // depends on it.
        m_port = host->After("port ", line_wait_ms);
        EXPECT_NE(m_port, "");
        return host;
    }
    std::unique_ptr<KcChildProcess> Joiner()
    {
        return std::make_unique<KcChildProcess>(
            TARN_NETUDP_PEER, std::vector<std::string>{"join", "127.0.0.1:" + m_port}, m_folder.Path().string());
    }

    KcTempFolder m_folder;
    std::string m_port;
};
}  // namespace

TEST_F(UDPSessionProcessTest, HostAndJoinersFindJoinRejoinAndLeave)
{
    // The limit of 3 includes the host: the joiners see 1, 2 and 3 taken, and the third finds the
    // session full and is turned away.
    auto host = Host(3);
    auto first = Joiner();
    EXPECT_TRUE(first->HasPrinted("session game 1 3", line_wait_ms));
    EXPECT_TRUE(first->HasPrinted("join 2", line_wait_ms));
    EXPECT_TRUE(host->HasPrinted("join 2", line_wait_ms));
    auto second = Joiner();
    EXPECT_TRUE(second->HasPrinted("session game 2 3", line_wait_ms));
    EXPECT_TRUE(second->HasPrinted("join 3", line_wait_ms));
    EXPECT_TRUE(host->HasPrinted("join 3", line_wait_ms));
    auto third = Joiner();
    EXPECT_TRUE(third->HasPrinted("session game 3 3", line_wait_ms));
    EXPECT_TRUE(third->HasPrinted("lost", line_wait_ms));

    // Rejoining gives a new id, 4, although 2 has been given up.
    first->WriteLine("rejoin");
    EXPECT_TRUE(first->HasPrinted("join 4", line_wait_ms));
    EXPECT_TRUE(host->HasPrinted("join 4", line_wait_ms));
    EXPECT_LT(host->Index("leave 2"), host->Index("join 4"));
    // Shows that the leave was really printed, since a negative index would also pass the
    // comparison above.
    EXPECT_GE(host->Index("leave 2"), 0);

    first->WriteLine("mix 1 30");
    EXPECT_TRUE(host->HasPrinted("msg 4 KmMultiplayCreateSim 29", line_wait_ms));
    EXPECT_LT(host->Index("msg 4 KmMultiplayClientReady 1"), host->Index("msg 4 KmMultiplayCreateSim 2"));

    host->WriteLine("disconnect 3");
    EXPECT_TRUE(host->HasPrinted("leave 3", line_wait_ms));
    EXPECT_TRUE(second->HasPrinted("lost", line_wait_ms));
    host->WriteLine("end");
    EXPECT_TRUE(first->HasPrinted("lost", line_wait_ms));
}

TEST_F(UDPSessionProcessTest, AKilledJoinerLeavesAfterTheKeepAliveTimeout)
{
    auto host = Host(4);
    auto joiner = Joiner();
    ASSERT_TRUE(host->HasPrinted("join 2", line_wait_ms));
    // SIGKILL cannot be caught, so the joiner has no chance to say that it leaves; the host can
    // only notice its silence.
    joiner->Kill(SIGKILL);
    EXPECT_TRUE(host->HasPrinted("leave 2", line_wait_ms));
}
