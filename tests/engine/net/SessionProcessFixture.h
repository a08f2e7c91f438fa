#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "support/ChildProcess.h"
#include "support/TempFolder.h"
#include "support/UdpTestSocket.h"

// The frame of the tests across processes: a test server and its clients,
// each a child process in one folder whose settings put the UDP device and
// the query port on loopback.
namespace session_process
{
inline std::string Joined(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += "\n  " + line;
    return text;
}

// Every wait of these tests, so that a stuck program fails the test instead
// of hanging it; generous for the sanitizer build.
constexpr int line_wait_ms = 30000;
constexpr int reply_wait_ms = 2000;
constexpr int attempts = 15;
// The device drops a silent peer after this many seconds.
constexpr const char* keep_alive_seconds = "1";

class SessionProcessFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_folder.Write("tarn.ini", std::string("[KcGame]\r\nnetwork_device=netudp.kcNetworkDeviceUDP\r\n"
                                               "[kcNetworkDeviceUDP]\r\nbind_address=127.0.0.1\r\ngame_port=0\r\n"
                                               "keep_alive_timeout=") +
                                       keep_alive_seconds +
                                       "\r\n[KcServer]\r\nquery_address=127.0.0.1\r\nquery_port=0\r\n");
        m_folder.Write("multiplayer/packages/testpack.ini", "[Default]\r\nPackageName=testpack\r\n");
    }

    // Starts the server and reads its ports; false when it did not come up.
    bool StartServer()
    {
        m_server = std::make_unique<KcChildProcess>(
            TARN_NET_TEST_SERVER, std::vector<std::string>{"--package", "testpack"}, m_folder.Path().string());
        std::string line;
        while (m_server->ReadLine(line, line_wait_ms)) {
            if (std::sscanf(line.c_str(), "ports game %d query %d", &m_game_port, &m_query_port) == 2)
                return m_game_port != 0 && m_query_port != 0 && m_server->WaitForLine("ready", line_wait_ms);
        }
        return false;
    }

    // Starts a client that joins the server; its client id once in game, or
    // 0 when it did not get there.
    unsigned JoinClient()
    {
        auto& client = *m_clients.emplace_back(std::make_unique<KcChildProcess>(
            TARN_NET_TEST_CLIENT, std::vector<std::string>{}, m_folder.Path().string()));
        client.WriteLine("join 127.0.0.1:" + std::to_string(m_game_port));
        if (!client.WaitForLine("state 6", line_wait_ms)) {
            ADD_FAILURE() << "the client did not enter the game:" << Joined(client.Lines());
            return 0;
        }
        unsigned id = 0;
        for (const std::string& line : client.Lines())
            std::sscanf(line.c_str(), "client-id %u", &id);
        return id;
    }

    struct sRecord
    {
        unsigned m_state = 0;
        unsigned m_ping = 0;
    };

    // The server's records by client id, as its "clients" command lists them.
    std::map<unsigned, sRecord> ServerRecordList()
    {
        std::map<unsigned, sRecord> records;
        m_server->WriteLine("clients");
        std::string line;
        while (m_server->ReadLine(line, line_wait_ms) && line != "end") {
            unsigned id = 0;
            sRecord record;
            if (std::sscanf(line.c_str(), "client %u state %u ping %u", &id, &record.m_state, &record.m_ping) == 3)
                records[id] = record;
        }
        return records;
    }

    // The server's records: client id to handshake state.
    std::map<unsigned, unsigned> ServerRecords()
    {
        std::map<unsigned, unsigned> states;
        for (const auto& [id, record] : ServerRecordList())
            states[id] = record.m_state;
        return states;
    }

    // Asks until the records equal the wanted ones; the last seen.
    std::map<unsigned, unsigned> AwaitRecords(const std::map<unsigned, unsigned>& wanted)
    {
        std::map<unsigned, unsigned> records;
        for (int i = 0; i < attempts && records != wanted; ++i) {
            if (i > 0)
                usleep(200000);
            records = ServerRecords();
        }
        return records;
    }

    // The answer to a status request, or empty when none came.
    std::string Status()
    {
        for (int i = 0; i < attempts; ++i) {
            m_socket.SendTo(m_query_port, "\\status\\");
            if (auto reply = m_socket.Receive(reply_wait_ms))
                return *reply;
        }
        return {};
    }

    // The status answer once it reports that many players.
    std::string AwaitStatus(unsigned players)
    {
        const std::string wanted = "\\numplayers\\" + std::to_string(players) + "\\";
        std::string reply;
        for (int i = 0; i < attempts; ++i) {
            reply = Status();
            if (reply.find(wanted) != std::string::npos)
                break;
            usleep(200000);
        }
        return reply;
    }

    KcTempFolder m_folder;
    KcUdpTestSocket m_socket;
    std::unique_ptr<KcChildProcess> m_server;
    std::vector<std::unique_ptr<KcChildProcess>> m_clients;
    int m_game_port = 0;
    int m_query_port = 0;
};

// The texts of the four replies in order, and the end mark.
inline void ExpectStatusTexts(const std::string& reply, unsigned players)
{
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
    EXPECT_EQ(reply.find("\\player_" + std::to_string(players) + "\\"), std::string::npos);
    EXPECT_NE(reply.find("\\player_" + std::to_string(players - 1) + "\\"), std::string::npos);
    const std::string end = "\\final\\";
    ASSERT_GE(reply.size(), end.size());
    EXPECT_EQ(reply.substr(reply.size() - end.size()), end);
}
}  // namespace session_process
