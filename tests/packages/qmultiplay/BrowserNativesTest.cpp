// The multiplayer package's server browser natives over test servers on the
// loopback query ports: entries field by field, the entry callback, the
// page an entry is shown as, and refreshes that start from an empty list.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "engine/net/ServerBrowser.h"
#include "engine/resources/LocalisedText.h"
#include "platform/serverquery/ServerList.h"
#include "support/BrowserTesting.h"
#include "support/PackageTesting.h"
#include "support/QueryTesting.h"
#include "support/SimTesting.h"

namespace
{
typedef cNativeCaller C;

// A host name unique to this process, so that other answering servers on
// the machine are told apart.
std::string HostName(const std::string& name)
{
    return name + "-" + std::to_string(getpid());
}

// Builds a test server's replies as texts of backslash-separated keys and values, the last one
// empty. The maximum is fixed at 8 players, so passing "8" makes a full server and "7" one with a
// single free place.
std::vector<std::string> ServerTexts(const std::string& name, const std::string& map, const std::string& players)
{
    return {"\\gamename\\orrery2\\gamever\\1.0\\location\\UK",
            "\\hostname\\" + HostName(name) + "\\hostport\\0\\mapname\\" + map + "\\gametype\\DM\\numplayers\\" +
                players + "\\maxplayers\\8\\gamemode\\openplaying",
            "\\timelimit\\10\\fraglimit\\20\\teamplay\\0", ""};
}

// Points the browser at the loopback address alone and provides the labels used on the display
// page. The browser's settings are static and shared by the process, so they are set anew before
// each test.
class BrowserNativesTest : public ::testing::Test
{
protected:
    BrowserNativesTest()
    {
        // Nothing a test runs may leave the machine.
        KcServerBrowser::m_lan_addresses.SetSize(0);
        KcServerBrowser::m_lan_addresses.Add("127.0.0.1");
        KcServerBrowser::m_internet_hosts.SetSize(0);
        KcServerBrowser::m_reply_window = 1000;
        KUseBrowserTestPackage();
        // The table has to be written before it is added as a text source below. Its last row
        // turns the reported game type DM into the word shown on the page.
        m_templates.Write("text/multiplayer.csv", "mp_server_game_type,Game type\r\nmp_server_map,Map\r\n"
                                                  "mp_network_players,Players\r\nmp_server_ip_address,Address\r\n"
                                                  "mp_game_type_dm,Deathmatch\r\n");
        KcLocalisedText::Instance().Add("csv:/text/multiplayer");
    }
    ~BrowserNativesTest() override
    {
        // The browser is global and would otherwise carry its list and callbacks over into the
        // next test.
        m_natives.Call("ServerBrowserDestroy");
        KcLocalisedText::Instance().Remove("csv:/text/multiplayer");
    }

    std::string Text(const char* native, int index)
    {
        const KcScriptString* text = m_natives.CallForString(native, {C::Int(index)});
        // A missing string becomes "(none)", so that a test can tell it from an empty one.
        return text ? text->String().CString() : "(none)";
    }
    int Number(const char* native, int index) { return m_natives.Call(native, {C::Int(index)}).m_int; }
    // Finds an entry by its full name, which includes the process id, and gives -1 if there is
    // none. Other servers on the machine may answer too, so positions in the list cannot be
    // assumed.
    int IndexOf(const std::string& name)
    {
        const int count = m_natives.Call("ServerBrowserCount").m_int;
        for (int i = 0; i < count; ++i) {
            if (Text("ServerBrowserSessionName", i) == HostName(name)) {
                return i;
            }
        }
        return -1;
    }
    void Create()
    {
        m_natives.Call("ServerBrowserCreate");
        // The callbacks are set once the browser exists. They name functions of the test package,
        // which notes each call for KBrowserCalls().
        m_natives.Call("ServerBrowserSetQuillFunctions",
                       {m_natives.Text("browsertest.Update"), m_natives.Text("browsertest.Completed")});
    }

    KcTemplateFolder m_templates;
    cNativeCaller m_natives{"qMultiplay"};
};

TEST_F(BrowserNativesTest, ALANRefreshShowsFullServersInRedAndEscapesWhatServersReport)
{
    // Both servers are given the same first port, so the check below that both are running comes
    // before anything is asked of them.
    KcTestQueryServer full(KcServerBrowser::m_query_port, ServerTexts("Full", "Sol", "8"));
    KcTestQueryServer open(KcServerBrowser::m_query_port, ServerTexts("Open", "<b>\"Rock\" & roll</b>", "7"));
    ASSERT_TRUE(full.IsRunning() && open.IsRunning());
    EXPECT_EQ(m_natives.Call("ServerBrowserUpdateComplete").m_unsigned, 0u) << "no browser yet";
    Create();
    m_natives.Call("ServerBrowserBeginLAN");
    // Nothing waits between the two calls: the refresh has run to its end by the time
    // ServerBrowserBeginLAN returns.
    EXPECT_EQ(m_natives.Call("ServerBrowserUpdateComplete").m_unsigned, 1u);
    const int full_index = IndexOf("Full");
    const int open_index = IndexOf("Open");
    ASSERT_GE(full_index, 0);
    ASSERT_GE(open_index, 0);
    // The ping differs from run to run, so it is read back from the entry and put into the
    // expected text.
    const int ping = Number("ServerBrowserPing", full_index);
    // The callback must have come exactly once for this server. Counting matching lines ignores
    // any other servers that answered.
    EXPECT_EQ(std::count(KBrowserCalls().begin(), KBrowserCalls().end(),
                         "Update " + HostName("Full") + " 8 " + std::to_string(ping) + " 1"),
              1);
    EXPECT_EQ(KBrowserCalls().back(), "Completed 0");
    EXPECT_EQ(Number("ServerBrowserPlayers", full_index), 8);
    EXPECT_EQ(Number("ServerBrowserMaxPlayers", open_index), 8);
    EXPECT_EQ(Text("ServerBrowserAddress", full_index), "127.0.0.1");
    EXPECT_EQ(Text("ServerBrowserGameType", full_index), "DM");
    EXPECT_EQ(Text("ServerBrowserMapName", full_index), "Sol");

    // With 8 of 8 places taken, the players row is wrapped in a red font element. The page shows
    // the game type as its translated name, although the native above returns the raw DM.
    EXPECT_EQ(Text("ServerBrowserDisplayItem", full_index),
              "<HTML><BODY><P><IMG src=\"images/gui/gamespy.lbm\" width=148 height=32 align=top></P><P>Game type: "
              "<TAB offset=150> Deathmatch <BR>Map: <TAB offset=150> Sol <BR><FONT color=#FF0000>Players: <TAB "
              "offset=150> 8/8 <BR></FONT>Address: <TAB offset=150> 127.0.0.1 <BR></P></BODY></HTML>");
    const std::string open_page = Text("ServerBrowserDisplayItem", open_index);
    EXPECT_EQ(open_page.find("FONT"), std::string::npos) << "7 of 8 is shown plainly";
    EXPECT_NE(open_page.find("Players: <TAB offset=150> 7/8 <BR>"), std::string::npos);
    // The server's own angle brackets, quotes and ampersand are replaced by entities, so the map
    // name cannot add elements to the page.
    EXPECT_NE(open_page.find("Map: <TAB offset=150> &lt;b&gt;&quot;Rock&quot; &amp; roll&lt;/b&gt; <BR>"),
              std::string::npos)
        << open_page;
    // An index with no entry still gives a page, with 0/0 players. The row is plain only while the
    // players are fewer than the maximum, so this one is red.
    EXPECT_NE(Text("ServerBrowserDisplayItem", 99).find("<FONT color=#FF0000>Players: <TAB offset=150> 0/0"),
              std::string::npos)
        << "no entry: 0 is not below 0";
}

// A server answering the scan with long texts full of markup: the list
// keeps them cut and the page, whole to its end, shows them as text.
TEST_F(BrowserNativesTest, AServerReportingLongMarkupIsListedCutAndShownAsText)
{
    // The piece contains each character that has to be escaped, and an entity that is already
    // written out.
    const std::string markup = "<b onload=\"x()\">&amp;</b>";
    std::string flood;
    // The piece is 25 characters long, so 80 copies reach 2000, far beyond the 255 that the list
    // keeps.
    while (flood.size() < 2000) {
        flood += markup;
    }
    const std::vector<std::string> answer = {"\\hostname\\" + HostName("Hostile") + flood + "\\mapname\\" + flood +
                                             "\\gametype\\" + flood + "\\numplayers\\1\\maxplayers\\8\\final\\"};
    std::unique_ptr<KcTestAnswerer> hostile;
    // Ports are tried in turn over the range the scan covers, because other programs may hold some
    // of them. An answerer that could not bind is dropped and the loop goes on; the first bound
    // one ends it.
    for (int port = KcServerBrowser::m_query_port; port <= serverquery::last_query_port && !hostile; ++port) {
        hostile = std::make_unique<KcTestAnswerer>(port, answer);
        if (!hostile->IsBound()) {
            hostile.reset();
        }
    }
    ASSERT_NE(hostile, nullptr);
    Create();
    m_natives.Call("ServerBrowserBeginLAN");
    int index = -1;
    for (int i = 0; i < m_natives.Call("ServerBrowserCount").m_int; ++i) {
        // The name has been cut, so the exact comparison in IndexOf would fail. A rfind limited to
        // position 0 tests whether the name starts with the host name.
        index = Text("ServerBrowserSessionName", i).rfind(HostName("Hostile"), 0) == 0 ? i : index;
    }
    ASSERT_GE(index, 0);
    EXPECT_LE(Text("ServerBrowserSessionName", index).size(), 255u);
    EXPECT_LE(Text("ServerBrowserMapName", index).size(), 255u);
    EXPECT_LE(Text("ServerBrowserGameType", index).size(), 255u);

    const std::string page = Text("ServerBrowserDisplayItem", index);
    const std::string map_row = "Map: <TAB offset=150> ";
    const std::size_t at = page.find(map_row);
    ASSERT_NE(at, std::string::npos) << page;
    // The row's value ends at the first break after its label. Escaped text holds no "<", so the
    // value cannot contain a break of its own.
    const std::size_t end = page.find(" <BR>", at);
    ASSERT_NE(end, std::string::npos) << page;
    const std::string shown = page.substr(at + map_row.size(), end - at - map_row.size());
    EXPECT_EQ(shown.find_first_of("<>\""), std::string::npos) << shown;
    // The ampersand of the ready-made entity is escaped as well, giving "&amp;amp;". The page then
    // shows the text just as the server sent it.
    EXPECT_EQ(shown.rfind("&lt;b onload=&quot;x()&quot;&gt;&amp;amp;&lt;/b&gt;", 0), 0u) << shown;
    // The longest escape, "&quot;", has 6 characters, so 255 kept characters become at most 1530.
    EXPECT_LE(shown.size(), 255u * 6) << "each character of the cut text at most one escape";
    EXPECT_EQ(page.find("onload=\""), std::string::npos) << page;
    const std::string end_of_page = "Address: <TAB offset=150> 127.0.0.1 <BR></P></BODY></HTML>";
    // The last match of the ending must start exactly its own length before the end of the page.
    // The min keeps the unsigned subtraction from wrapping if the page is shorter than the ending;
    // the left side is then 0 while rfind gives npos, and the check fails as it should.
    EXPECT_EQ(page.size() - std::min(page.size(), end_of_page.size()), page.rfind(end_of_page)) << page;
}

TEST_F(BrowserNativesTest, EachRefreshStartsFromAnEmptyList)
{
    KcTestQueryServer server(KcServerBrowser::m_query_port, ServerTexts("Once", "Sol", "1"));
    ASSERT_TRUE(server.IsRunning());
    // The server's actual port is used, and the host is a loopback address, so the internet
    // refresh stays on this machine too.
    KcServerBrowser::m_internet_hosts.Add(("127.0.0.1:" + std::to_string(server.Port())).c_str());
    Create();
    KcServerBrowser* browser = KcServerBrowser::Instance();
    m_natives.Call("ServerBrowserCreate");
    EXPECT_EQ(KcServerBrowser::Instance(), browser) << "a second create keeps the browser";
    m_natives.Call("ServerBrowserBeginInternet");
    // Only the one listed host is asked, so the total can be checked here, unlike after a LAN
    // scan.
    EXPECT_EQ(m_natives.Call("ServerBrowserCount").m_int, 1);
    // With the host list empty, the LAN scan is the only way the server can get into the list
    // again.
    KcServerBrowser::m_internet_hosts.SetSize(0);
    m_natives.Call("ServerBrowserBeginLAN");
    EXPECT_GE(IndexOf("Once"), 0);
    int found = 0;
    for (int i = 0; i < m_natives.Call("ServerBrowserCount").m_int; ++i) {
        // Entries are counted by name because other servers may answer the scan. An entry left
        // over from the internet refresh would make this 2.
        found += Text("ServerBrowserSessionName", i) == HostName("Once") ? 1 : 0;
    }
    EXPECT_EQ(found, 1) << "the internet entry went with the new refresh";
    // Outside the list the natives fall back by kind: an empty string for a name, 0 for a port and
    // -1 for a session index, since 0 could be a real index.
    EXPECT_EQ(Text("ServerBrowserSessionName", -1), "");
    EXPECT_EQ(Number("ServerBrowserPort", 99), 0);
    EXPECT_EQ(Number("ServerBrowserSessionIndex", 99), -1);
    m_natives.Call("ServerBrowserDestroy");
    EXPECT_EQ(KcServerBrowser::Instance(), nullptr);
    // Destroying twice is allowed, and with no browser the count is 0.
    m_natives.Call("ServerBrowserDestroy");
    EXPECT_EQ(m_natives.Call("ServerBrowserCount").m_int, 0);
}
}  // namespace
