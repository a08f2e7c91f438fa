#pragma once

#include <sys/types.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "SessionProcess.h"
#include "engine/net/ControlMessages.h"
#include "engine/net/GameMessages.h"

// The tests of a server under attack across processes: a test server, honest
// test clients and hostile clients that send whatever bytes they are given.

constexpr unsigned protocol_version = 17;

// The bytes in upper-case hexadecimal, two digits a byte.
std::string KHex(const std::string& bytes);
// What the message stores, its header naming the given player as sender:
// the receiving device must put the real one in its place.
std::string KWireBytes(KmBase& message, unsigned char claimed_player = 0);
// The resident set of a process in kilobytes; 0 when it cannot be read.
long KResidentKilobytes(pid_t pid);

class KcHostileSessionProcessTest : public KcSessionProcessTest
{
protected:
    void SetUp() override
    {
        // The sanitizer holds freed memory back for a while; a small hold
        // keeps the server's resident set a measure of what it keeps.
        const char* options = std::getenv("ASAN_OPTIONS");
        setenv("ASAN_OPTIONS", ((options ? std::string(options) + ":" : "") + "quarantine_size_mb=1").c_str(), 1);
        KcSessionProcessTest::SetUp();
    }

    // The server and an honest client in its game.
    void StartSession()
    {
        ASSERT_TRUE(StartServer());
        m_honest = JoinClients({""}).at(0);
        ASSERT_NE(m_honest, 0u);
    }

    // The server, two honest players flying ships named alpha and bravo, and
    // a hostile client in the game, whose id is kept.
    void StartPlayers()
    {
        ASSERT_TRUE(StartServer());
        const std::vector<unsigned> ids = JoinClients({"alpha", "bravo"});
        ASSERT_NE(ids.at(0), 0u);
        ASSERT_NE(ids.at(1), 0u);
        StartHostile(m_hostile_id);
        ASSERT_NO_FATAL_FAILURE(EnterGame(*m_hostiles.back()));
    }

    // The server's records: client id to its ping in milliseconds.
    std::map<unsigned, unsigned> ServerPings()
    {
        std::map<unsigned, unsigned> pings;
        m_server->WriteLine("clients");
        std::string line;
        for (unsigned id = 0, state = 0, ping = 0; m_server->ReadLine(line, line_wait_ms) && line != "end";)
            if (std::sscanf(line.c_str(), "client %u state %u ping %u", &id, &state, &ping) == 3)
                pings[id] = ping;
        return pings;
    }

    // A hostile client joined to the server, and its client id; the server
    // has asked it for its information (state 2) once this returns.
    KcChildProcess& StartHostile(unsigned& id)
    {
        auto& hostile = *m_hostiles.emplace_back(std::make_unique<KcChildProcess>(
            TARN_NET_HOSTILE_CLIENT, std::vector<std::string>{}, m_folder.Path().string()));
        hostile.WriteLine("join 127.0.0.1:" + std::to_string(m_game_port));
        id = 0;
        std::sscanf(KAwaitLineStartingWith(hostile, "client-id ", line_wait_ms).c_str(), "client-id %u", &id);
        EXPECT_NE(id, 0u) << KJoined(hostile.Lines());
        EXPECT_NE(KAwaitLineStartingWith(hostile, "got KmMultiplaySendClientInfo player 1 ", line_wait_ms), "")
            << KJoined(hostile.Lines());
        return hostile;
    }

    // The hostile client sends the bytes as a message of that id, count
    // times; counting, the sender id in the header counts up from copy to
    // copy.
    static void SendBytes(KcChildProcess& hostile, unsigned id, const std::string& bytes, bool guaranteed,
                          unsigned count = 1, bool counting = false)
    {
        const std::string mode = std::string(guaranteed ? "g" : "u") + (counting ? "+" : "");
        hostile.WriteLine("send " + std::to_string(id) + " " + mode + " " + KHex(bytes) + " " + std::to_string(count));
        ASSERT_TRUE(hostile.WaitForLine("sent " + std::to_string(count), line_wait_ms)) << KJoined(hostile.Lines());
    }

    static void Send(KcChildProcess& hostile, KmBase& message, bool guaranteed = true, unsigned char claimed_player = 0,
                     unsigned count = 1, bool counting = false)
    {
        SendBytes(hostile, message.ID(), KWireBytes(message, claimed_player), guaranteed, count, counting);
    }

    // Waits until the server has read everything the hostile client sent
    // guaranteed so far: the answer to a probe sent after it.
    void Sync(KcChildProcess& hostile)
    {
        const unsigned marker = 1000000 + ++m_syncs;
        KmMultiplayControlPing probe(2, marker, 0, 0);
        Send(hostile, probe);
        const std::string answer =
            "got KmMultiplayControlPing player 1 sender 0 stamps " + std::to_string(marker) + " ";
        ASSERT_NE(KAwaitLineStartingWith(hostile, answer, line_wait_ms), "") << KJoined(hostile.Lines());
    }

    // Leads the hostile client through the handshake into the game.
    void EnterGame(KcChildProcess& hostile)
    {
        KmMultiplayClientInfo info(0, protocol_version, "hostile");
        Send(hostile, info);
        ASSERT_NE(KAwaitLineStartingWith(hostile, "got KmMultiplayWorldInfo player 1 ", line_wait_ms), "")
            << KJoined(hostile.Lines());
        KmMultiplayClientReady ready(0);
        Send(hostile, ready);
        Sync(hostile);
    }

    static unsigned Count(const KcChildProcess& process, const std::string& prefix)
    {
        unsigned count = 0;
        for (const std::string& line : process.Lines())
            count += line.rfind(prefix, 0) == 0;
        return count;
    }

    // The honest client is still in the game and never left it.
    void ExpectInGame(KcChildProcess& client)
    {
        client.WriteLine("state");
        EXPECT_TRUE(client.WaitForLine("state 6", line_wait_ms));
        const std::vector<std::string>& lines = client.Lines();
        const auto entered = std::find(lines.begin(), lines.end(), "state 6");
        for (auto line = entered; line != lines.end(); ++line)
            EXPECT_TRUE(*line == "state 6" || (line->rfind("state ", 0) != 0 && line->rfind("rejected", 0) != 0))
                << KJoined(lines);
    }

    void QuitAll()
    {
        for (auto& client : m_clients)
            KQuit(*client, "bye");
        for (auto& hostile : m_hostiles)
            KQuit(*hostile, "bye");
        KQuit(*m_server, "");
    }

    std::vector<std::unique_ptr<KcChildProcess>> m_hostiles;
    unsigned m_honest = 0;
    unsigned m_hostile_id = 0;
    unsigned m_syncs = 0;
};
