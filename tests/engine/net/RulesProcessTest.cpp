#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "SessionProcess.h"
#include "engine/net/ServerBrowser.h"
#include "support/BrowserTesting.h"

namespace
{
typedef KcSessionProcessTest RulesProcessTest;

// How long the browser collects replies, and how soon the server must be
// listed.
constexpr int browser_window_ms = 1000;
constexpr auto listing_limit = std::chrono::seconds(2);

// The program's next lines after one that begins with the prefix: that line
// and the count after it.
std::vector<std::string> AwaitLines(KcChildProcess& program, const std::string& prefix, unsigned count)
{
    std::vector<std::string> lines = {KAwaitLineStartingWith(program, prefix, line_wait_ms)};
    std::string line;
    for (unsigned i = 0; i < count && program.ReadLine(line, line_wait_ms); ++i)
        lines.push_back(line);
    return lines;
}
}  // namespace

TEST_F(RulesProcessTest, TextsUserMessagesAndTheEndOfTheGameCrossProcesses)
{
    ASSERT_TRUE(StartServer());
    const unsigned a_id = JoinClient("alpha");
    const unsigned b_id = JoinClient("beta");
    ASSERT_TRUE(a_id && b_id);
    KcChildProcess& a = Client(0);
    KcChildProcess& b = Client(1);
    // Texts name their sender by its ship, which each side must know first.
    auto both = [](const tSimLines& sims) {
        return KFindSim(sims, ship_url, "alpha") && KFindSim(sims, ship_url, "beta");
    };
    for (KcChildProcess* program : {m_server.get(), &a, &b})
        ASSERT_TRUE(both(KAwaitSims(*program, both)));

    // A's text reaches both clients, in A's name.
    a.WriteLine("text hello everyone");
    EXPECT_EQ(KAwaitLineStartingWith(a, "text ", line_wait_ms), "text alpha 0 hello everyone");
    EXPECT_EQ(KAwaitLineStartingWith(b, "text ", line_wait_ms), "text alpha 0 hello everyone");

    // A's team text reaches the clients outside A's team only: A's next
    // text is the one after it.
    m_server->WriteLine("team " + std::to_string(a_id) + " red");
    m_server->WriteLine("team " + std::to_string(b_id) + " blue");
    ServerRecords();
    a.WriteLine("teamtext red for the others");
    a.WriteLine("text marker");
    EXPECT_EQ(KAwaitLineStartingWith(b, "text ", line_wait_ms), "text alpha 0 for the others");
    EXPECT_EQ(KAwaitLineStartingWith(a, "text ", line_wait_ms), "text alpha 0 marker");

    // A's user message reaches the server's game.
    a.WriteLine("user 7 some data");
    EXPECT_EQ(KAwaitLineStartingWith(*m_server, "user ", line_wait_ms), "user alpha 7 some data");

    // The end of the game: both clients get the rows in frag order and the
    // next package of the cycle, and the server brings up the next game.
    m_server->WriteLine("frags " + std::to_string(a_id) + " 3");
    m_server->WriteLine("frags " + std::to_string(b_id) + " 5");
    m_server->WriteLine("cycle testpack");
    m_server->WriteLine("endgame");
    const std::vector<std::string> rows = {"end-game 1 2", "row 5 0 0 beta blue", "row 3 0 0 alpha red"};
    EXPECT_EQ(AwaitLines(a, "end-game ", 2), rows) << KJoined(a.Lines());
    EXPECT_EQ(AwaitLines(b, "end-game ", 2), rows) << KJoined(b.Lines());
    EXPECT_EQ(KAwaitLineStartingWith(*m_server, "restart-world ", line_wait_ms), "restart-world testpack testmap");

    // Told to rejoin, both pass the handshake into the next game.
    for (KcChildProcess* client : {&a, &b}) {
        client->WriteLine("rejoin");
        EXPECT_TRUE(client->WaitForLine("state 6", line_wait_ms)) << KJoined(client->Lines());
        for (const std::string& line : client->Lines())
            EXPECT_NE(line.rfind("rejected", 0), 0u) << line;
    }
    std::map<unsigned, unsigned> records;
    for (int i = 0;
         i < attempts && (records.size() != 2 || records.begin()->second != 4 || records.rbegin()->second != 4); ++i) {
        usleep(look_interval_us);
        records = ServerRecords();
    }
    EXPECT_EQ(records.size(), 2u);
    for (const auto& [id, state] : records)
        EXPECT_EQ(state, 4u) << id;
    KQuit(a, "bye");
    KQuit(b, "bye");
    KQuit(*m_server, "");
}

TEST_F(RulesProcessTest, ABrowserListsTheServerWithItsTwoPlayers)
{
    // The browser scans only the query ports from the first one on.
    WriteSettings(KcServerBrowser::m_query_port);
    const std::string host_name = "xproc-" + std::to_string(getpid());
    ASSERT_TRUE(StartServer({"--session", host_name, "--max", "4"}));
    ASSERT_NE(JoinClient(), 0u);
    ASSERT_NE(JoinClient(), 0u);
    ASSERT_NE(AwaitStatus(2).find("\\numplayers\\2\\"), std::string::npos);

    KcServerBrowser::m_lan_addresses.SetSize(0);
    KcServerBrowser::m_lan_addresses.Add("127.0.0.1");
    KcServerBrowser::m_internet_hosts.SetSize(0);
    KcServerBrowser::m_reply_window = browser_window_ms;
    KUseBrowserTestPackage();
    auto browser = std::make_unique<KcServerBrowser>();
    browser->SetUpdateFunction("browsertest.Update");
    browser->SetCompletedFunction("browsertest.Completed");
    const auto start = std::chrono::steady_clock::now();
    browser->UpdateServerList(KcServerBrowser::NM_LAN, false);
    EXPECT_LT(std::chrono::steady_clock::now() - start, listing_limit);
    EXPECT_TRUE(browser->IsServerListComplete());

    unsigned found = 0;
    for (unsigned i = 0; i < browser->ServerListCount(); ++i) {
        KcString address, host, map, type;
        unsigned port = 0, players = 0, max_players = 0, ping = 0;
        browser->GetServerInfoAtIndex(i, address, port, host, map, players, max_players, type, ping);
        if (host != host_name.c_str())
            continue;
        ++found;
        EXPECT_EQ(address, "127.0.0.1");
        EXPECT_EQ(map, "testworld");
        EXPECT_EQ(type, "DM");
        EXPECT_EQ(players, 2u);
        EXPECT_EQ(max_players, 4u);
        const std::string update = "Update " + host_name + " 2 " + std::to_string(ping) + " 0";
        EXPECT_EQ(std::count(KBrowserCalls().begin(), KBrowserCalls().end(), update), 1) << KJoined(KBrowserCalls());
    }
    EXPECT_EQ(found, 1u);
    EXPECT_EQ(std::count(KBrowserCalls().begin(), KBrowserCalls().end(), "Completed 0"), 1) << KJoined(KBrowserCalls());
    KQuit(*m_server, "");
}
