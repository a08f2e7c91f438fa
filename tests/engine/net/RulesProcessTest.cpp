#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>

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
}  // namespace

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
