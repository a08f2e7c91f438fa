/*
 * Runs the server browser against small query servers on the loopback address, then checks the
 * entries it lists and the calls it makes to the two named functions. ServerTexts builds a
 * server's reply, UpdateServerList gathers the replies, EntryAt reads the entries back, and
 * KBrowserCalls holds the recorded calls. The hosts to ask and the reply window are static members
 * of KcServerBrowser, shared by all browsers in the process, so SetUp puts them back before a test
 * runs. A test that needs other values must set them before it refreshes.
 */
#include "engine/net/ServerBrowser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

#include "platform/serverquery/QueryReporting.h"
#include "platform/serverquery/ServerList.h"
#include "support/BrowserTesting.h"
#include "support/QueryTesting.h"

namespace
{
using Clock = std::chrono::steady_clock;

// Info text of a test server: a host name unique to this process, so that
// other servers answering on the machine's query ports are told apart.
std::string HostName(const std::string& name)
{
    return name + "-" + std::to_string(getpid());
}

// The counts are passed as text so that a test can also send values that are not numbers. The
// hostport of 4242 is the game port an entry must show, which differs from the query port that
// answered.
std::vector<std::string> ServerTexts(const std::string& name, const std::string& players,
                                     const std::string& max_players)
{
    return {"\\gamename\\orrery2\\gamever\\1.0\\location\\UK",
            "\\hostname\\" + HostName(name) + "\\hostport\\4242\\mapname\\Sol\\gametype\\DM\\numplayers\\" + players +
                "\\maxplayers\\" + max_players + "\\gamemode\\openplaying",
            "\\timelimit\\10\\fraglimit\\20\\teamplay\\0", ""};
}

// Starts with marker values, so a read that writes nothing can be told from one that returned
// zeros or empty text.
struct Entry
{
    KcString address = "untouched";
    unsigned port = 7;
    KcString host_name = "untouched";
    KcString map_name = "untouched";
    unsigned players = 7;
    unsigned max_players = 7;
    KcString game_type = "untouched";
    unsigned ping = 7;
};

class ServerBrowserTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Nothing a test runs may leave the machine.
        KcServerBrowser::m_lan_addresses.SetSize(0);
        KcServerBrowser::m_lan_addresses.Add("127.0.0.1");
        KcServerBrowser::m_internet_hosts.SetSize(0);
        KcServerBrowser::m_reply_window = 300;
        KUseBrowserTestPackage();
        m_browser = std::make_unique<KcServerBrowser>();
        m_browser->SetUpdateFunction("browsertest.Update");
        m_browser->SetCompletedFunction("browsertest.Completed");
    }

    // An internet refresh of the servers ends as soon as each has answered,
    // so a wide window costs nothing; on a loaded machine a server's thread
    // may not run for hundreds of milliseconds, and a tight window would test
    // the scheduler rather than the browser.
    void AskHosts(const std::vector<const KcTestQueryServer*>& servers)
    {
        // The helper returns void because gtest's ASSERT macros need that.
        KcServerBrowser::m_reply_window = serverquery::max_reply_window_ms;
        KcServerBrowser::m_internet_hosts.SetSize(0);
        for (const KcTestQueryServer* server : servers) {
            ASSERT_TRUE(server->IsRunning());
            // The port is read back from the server, since the callers create theirs with port 0
            // instead of a fixed number.
            KcServerBrowser::m_internet_hosts.Add(("127.0.0.1:" + std::to_string(server->Port())).c_str());
        }
    }

    // For an index past the end the result still holds the marker values of Entry.
    Entry EntryAt(unsigned index) const
    {
        Entry entry;
        m_browser->GetServerInfoAtIndex(index, entry.address, entry.port, entry.host_name, entry.map_name,
                                        entry.players, entry.max_players, entry.game_type, entry.ping);
        return entry;
    }

    // The index of the entry with the host name, or -1.
    int FindEntry(const std::string& name) const
    {
        for (unsigned i = 0; i < m_browser->ServerListCount(); ++i) {
            // The process id in the name keeps out servers of other processes. With duplicates,
            // the first match wins.
            if (EntryAt(i).host_name == HostName(name).c_str()) {
                return static_cast<int>(i);
            }
        }
        return -1;
    }

    // Matches only at the start of a call, so "Update" counts the updates of all servers, while
    // "Update " plus a host name counts those of one.
    int Count(const std::string& prefix) const
    {
        int count = 0;
        for (const std::string& call : KBrowserCalls()) {
            count += call.rfind(prefix, 0) == 0 ? 1 : 0;
        }
        return count;
    }

    std::unique_ptr<KcServerBrowser> m_browser;
};

TEST_F(ServerBrowserTest, ALANRefreshListsTheServerAndCallsBothFunctions)
{
    // A LAN refresh is given no port to ask, so the server must sit on a port the scan covers;
    // this is the first one.
    KcTestQueryServer server(KcServerBrowser::m_query_port, ServerTexts("Alpha", "2", "8"));
    ASSERT_TRUE(server.IsRunning());
    KcServerBrowser::m_reply_window = 1000;
    m_browser->UpdateServerList(KcServerBrowser::NM_LAN, true);
    EXPECT_TRUE(m_browser->IsServerListComplete());
    // Looked up by name, because the scan may also list other servers on this machine.
    const int index = FindEntry("Alpha");
    ASSERT_GE(index, 0);
    const Entry entry = EntryAt(static_cast<unsigned>(index));
    EXPECT_EQ(entry.address, "127.0.0.1");
    EXPECT_EQ(entry.port, 4242u);
    EXPECT_EQ(entry.map_name, "Sol");
    EXPECT_EQ(entry.game_type, "DM");
    EXPECT_EQ(entry.players, 2u);
    EXPECT_EQ(entry.max_players, 8u);
    EXPECT_LT(entry.ping, 1000u);
    // The call carries the host name, players, ping and full flag; 2 of 8 players gives a flag of
    // 0.
    const std::string update = "Update " + HostName("Alpha") + " 2 " + std::to_string(entry.ping) + " 0";
    EXPECT_EQ(std::count(KBrowserCalls().begin(), KBrowserCalls().end(), update), 1);
    // The completed call must come after the updates.
    EXPECT_EQ(KBrowserCalls().back(), "Completed 0");
    EXPECT_EQ(Count("Completed"), 1);
    KcString address;
    unsigned port = 0;
    m_browser->GetConnectionInfoAtIndex(static_cast<unsigned>(index), address, port);
    EXPECT_EQ(address, "127.0.0.1");
    EXPECT_EQ(port, 4242u);
}

TEST_F(ServerBrowserTest, TheFullFlagComparesPlayersWithMaxPlayers)
{
    const struct
    {
        const char* name;
        const char* players;
        const char* max_players;
        const char* update_tail;
    } cases[] = {{"Empty", "0", "0", " 0 "}, {"Full", "8", "8", " 8 "}, {"Open", "2", "8", " 2 "},
                 {"Over", "9", "8", " 9 "},  {"Junk", "x", "y", " 0 "}, {"Negative", "-3", "4", " 0 "}};
    // Expected full flags, in the order of the cases: full means players >= max_players. Empty is
    // full because 0 >= 0, and so is Junk, whose two texts both read as 0. Negative has its -3
    // read as 0, and 0 of 4 is not full.
    const int full[] = {1, 1, 0, 1, 1, 0};
    std::vector<std::unique_ptr<KcTestQueryServer>> servers;
    // Plain pointers for AskHosts; the servers vector owns the objects and must outlive the
    // refresh.
    std::vector<const KcTestQueryServer*> hosts;
    for (const auto& c : cases) {
        servers.push_back(std::make_unique<KcTestQueryServer>(0, ServerTexts(c.name, c.players, c.max_players)));
        hosts.push_back(servers.back().get());
    }
    AskHosts(hosts);
    m_browser->UpdateServerList(KcServerBrowser::NM_Internet, false);
    ASSERT_EQ(m_browser->ServerListCount(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        // Replies may arrive in any order, so entries are matched by name and not by position.
        const int index = FindEntry(cases[i].name);
        ASSERT_GE(index, 0) << cases[i].name;
        const std::string update = "Update " + HostName(cases[i].name) + cases[i].update_tail +
                                   std::to_string(EntryAt(static_cast<unsigned>(index)).ping) + " " +
                                   std::to_string(full[i]);
        EXPECT_EQ(std::count(KBrowserCalls().begin(), KBrowserCalls().end(), update), 1) << update;
    }
    EXPECT_EQ(Count("Completed"), 1);
}

TEST_F(ServerBrowserTest, RefreshesAddToTheEntriesUntilAReset)
{
    KcTestQueryServer server(0, ServerTexts("Alpha", "1", "4"));
    AskHosts({&server});
    m_browser->UpdateServerList(KcServerBrowser::NM_Internet, false);
    m_browser->UpdateServerList(KcServerBrowser::NM_Internet, false);
    // The same server is listed twice: a refresh neither clears the list nor merges duplicates.
    EXPECT_EQ(m_browser->ServerListCount(), 2u);
    EXPECT_EQ(Count("Update"), 2);
    EXPECT_EQ(Count("Completed"), 2);
    m_browser->ResetServerList();
    EXPECT_EQ(m_browser->ServerListCount(), 0u);
    m_browser->UpdateServerList(KcServerBrowser::NM_Internet, false);
    EXPECT_EQ(m_browser->ServerListCount(), 1u);
}

TEST_F(ServerBrowserTest, WithoutFunctionsEntriesAreStillCollected)
{
    KcTestQueryServer server(0, ServerTexts("Alpha", "1", "4"));
    AskHosts({&server});
    m_browser->SetUpdateFunction("");
    m_browser->SetCompletedFunction("");
    m_browser->UpdateServerList(KcServerBrowser::NM_Internet, false);
    EXPECT_EQ(m_browser->ServerListCount(), 1u);
    EXPECT_TRUE(m_browser->IsServerListComplete());
    EXPECT_TRUE(KBrowserCalls().empty());
}

TEST_F(ServerBrowserTest, WithoutHostsAnInternetRefreshCompletesAtOnce)
{
    const Clock::time_point start = Clock::now();
    m_browser->UpdateServerList(KcServerBrowser::NM_Internet, true);
    // The limit lies below the 300 ms window from SetUp, so a refresh that waited the window out
    // would fail.
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(100));
    EXPECT_TRUE(m_browser->IsServerListComplete());
    EXPECT_EQ(KBrowserCalls(), std::vector<std::string>{"Completed 0"});
}

TEST_F(ServerBrowserTest, OtherModesAreIgnored)
{
    // Set to true first, so that the false below proves the call cleared the flag although it
    // scanned nothing.
    m_browser->SetServerListComplete(true);
    for (int mode : {0, 3, -1}) {
        m_browser->UpdateServerList(mode, false);
    }
    EXPECT_FALSE(m_browser->IsServerListComplete());
    EXPECT_TRUE(KBrowserCalls().empty());
}

TEST_F(ServerBrowserTest, IndicesPastTheEndLeaveOutputsUntouched)
{
    m_browser->QueryAddServerEntry("10.0.0.1", 1, "one", "map", 1, 2, "DM", 3);
    const Entry untouched;
    // With one entry, 1 is the first index past the end, and 0xFFFFFFFF is what a -1 from
    // FindEntry becomes as unsigned.
    for (unsigned index : {1u, 2u, 0xFFFFFFFFu}) {
        const Entry entry = EntryAt(index);
        EXPECT_EQ(entry.address, untouched.address);
        EXPECT_EQ(entry.port, untouched.port);
        EXPECT_EQ(entry.host_name, untouched.host_name);
        EXPECT_EQ(entry.players, untouched.players);
        EXPECT_EQ(entry.ping, untouched.ping);
        KcString address = "untouched";
        unsigned port = 7;
        m_browser->GetConnectionInfoAtIndex(index, address, port);
        EXPECT_EQ(address, "untouched");
        EXPECT_EQ(port, 7u);
    }
    EXPECT_EQ(EntryAt(0).host_name, "one");
}

TEST_F(ServerBrowserTest, TheLANScanAsksEveryQueryPortOnce)
{
    const int first = static_cast<int>(KcServerBrowser::m_query_port);
    const int last = serverquery::last_query_port;
    // Both ends count, so the range holds 101 ports and first + 50 is its middle.
    ASSERT_EQ(last - first + 1, 101);
    std::vector<std::pair<int, std::unique_ptr<KcTestAnswerer>>> listeners;
    // The two ports just outside the range must hear nothing from the scan.
    for (int port : {first - 1, first, first + 50, last, last + 1}) {
        auto listener = std::make_unique<KcTestAnswerer>(port, std::vector<std::string>{});
        // A port already in use is skipped.
        if (listener->IsBound()) {
            listeners.emplace_back(port, std::move(listener));
        }
    }
    // Only two of the five ports lie outside the range, so three listeners guarantee at least one
    // inside and in_range cannot be 0.
    ASSERT_GE(listeners.size(), 3u);
    m_browser->UpdateServerList(KcServerBrowser::NM_LAN, false);
    // Other scans may run on the machine meanwhile: this browser's is the one
    // asker every port of the range heard from.
    std::map<int, int> heard;
    for (const auto& [port, listener] : listeners) {
        if (port >= first && port <= last) {
            const std::vector<int> askers = listener->AskerPorts();
            // The set drops repeats, so heard counts the listeners an asker reached and not its
            // packets. Repeats are checked further down.
            for (int asker : std::set<int>(askers.begin(), askers.end())) {
                ++heard[asker];
            }
        }
    }
    const int in_range = static_cast<int>(std::count_if(listeners.begin(), listeners.end(), [&](const auto& entry) {
        return entry.first >= first && entry.first <= last;
    }));
    std::vector<int> scanners;
    for (const auto& [asker, count] : heard) {
        // This relies on the browser sending its whole scan from one port: with three listeners in
        // range, its port has a count of 3.
        if (count == in_range) {
            scanners.push_back(asker);
        }
    }
    ASSERT_FALSE(scanners.empty());
    for (const auto& [port, listener] : listeners) {
        const std::vector<int> askers = listener->AskerPorts();
        const long expected = port >= first && port <= last ? 1 : 0;
        EXPECT_TRUE(std::any_of(scanners.begin(), scanners.end(), [&](int scanner) {
            return std::count(askers.begin(), askers.end(), scanner) == expected;
        })) << port;
    }
}

TEST_F(ServerBrowserTest, HostileRepliesToTheScanStayBounded)
{
    // The value alone has the maximum length, so the text around it takes the answer over the
    // limit.
    const std::string oversize = "\\hostname\\" + std::string(serverquery::max_answer_length, 'o') + "\\final\\";
    const std::string good = "\\hostname\\" + HostName("Hostile") + "\\numplayers\\1\\final\\";
    // The first answer never sends its final key, the second is too long, and the third sends junk
    // and 60000 backslashes before a complete answer.
    const std::vector<std::vector<std::string>> answers = {
        {"\\hostname\\x"}, {oversize}, {"junk", std::string(60000, '\\'), good}};
    std::vector<std::unique_ptr<KcTestAnswerer>> hostile;
    for (int port = KcServerBrowser::m_query_port; port <= serverquery::last_query_port; ++port) {
        // Checked before answers is indexed below, which keeps the index in range. After a failed
        // bind the size is unchanged, so the same answers are tried on the next port.
        if (hostile.size() == answers.size()) {
            break;
        }
        auto answerer = std::make_unique<KcTestAnswerer>(port, answers[hostile.size()], 500);
        if (answerer->IsBound()) {
            hostile.push_back(std::move(answerer));
        }
    }
    ASSERT_EQ(hostile.size(), answers.size());
    const Clock::time_point start = Clock::now();
    m_browser->UpdateServerList(KcServerBrowser::NM_LAN, false);
    // Bounded despite the floods: the window plus slack for a busy machine.
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(KcServerBrowser::m_reply_window + 500));
    EXPECT_TRUE(m_browser->IsServerListComplete());
    EXPECT_EQ(Count("Completed"), 1);
    // The complete answer is still listed, once, despite the junk sent ahead of it.
    EXPECT_EQ(Count("Update " + HostName("Hostile")), 1);
    for (unsigned i = 0; i < m_browser->ServerListCount(); ++i) {
        // The answer without its final key must not become an entry.
        EXPECT_NE(EntryAt(i).host_name, "x");
        EXPECT_LE(EntryAt(i).host_name.Length(), 255u);
    }
}

TEST_F(ServerBrowserTest, InitialiseMakesANewListAndTheSingletonFollowsCreateAndDestroy)
{
    // A game name of 500 characters must not make the call fail.
    EXPECT_TRUE(m_browser->Initialise(KcString(std::string(500, 'g').c_str()), "key"));
    m_browser->Tick();
    // The singleton is separate from m_browser, which the fixture made directly.
    KcServerBrowser::Create();
    ASSERT_NE(KcServerBrowser::Instance(), nullptr);
    KcServerBrowser::Destroy();
    EXPECT_EQ(KcServerBrowser::Instance(), nullptr);
}
}  // namespace
