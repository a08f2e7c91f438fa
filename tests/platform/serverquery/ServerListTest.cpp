/*
 * Drives a server list through refreshes against answering and silent ports on this machine, and
 * checks the reply reader and value lookups by themselves. The fixture makes a list whose
 * callback, Record, writes state changes and answers into m_reports; a test then sets its hosts
 * and window, runs an update and reads the reports. The checks rely on an update being over when
 * it returns. Reports add up within a test and are not cleared between refreshes.
 */
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/serverquery/QueryReply.h"
#include "platform/serverquery/QueryRequest.h"
#include "platform/serverquery/ServerList.h"
#include "support/QueryTesting.h"

using namespace serverquery;

namespace
{
using Clock = std::chrono::steady_clock;

// The first three texts each hold part of one server's values. The LAN test expects gamename,
// hostname and teamplay in a single record, so the parts must be joined.
const std::vector<std::string> texts = {"\\gamename\\orrery2\\gamever\\1.0\\location\\UK",
                                        "\\hostname\\Alpha\\hostport\\0\\mapname\\Sol\\gametype\\DM"
                                        "\\numplayers\\2\\maxplayers\\8\\gamemode\\openplaying",
                                        "\\timelimit\\10\\fraglimit\\20\\teamplay\\0", ""};

const std::string good_reply = "\\hostname\\Beta\\numplayers\\1\\final\\";

// What the list reported, in order.
struct Reports
{
    std::vector<ListState> m_states;
    std::vector<ServerRecord> m_servers;
    // Addresses as handed over, kept beside the copies above to tell whether two refreshes report
    // the same record object.
    std::vector<const ServerRecord*> m_records;
    bool m_halt_on_answer = false;
};

void Record(ServerList* list, ListMessage message, void* instance, void* param1, void*)
{
    Reports& reports = *static_cast<Reports*>(instance);
    if (message == ListMessage::StateChanged) {
        reports.m_states.push_back(State(list));
    } else if (message == ListMessage::ServerAnswered) {
        reports.m_records.push_back(static_cast<const ServerRecord*>(param1));
        reports.m_servers.push_back(*static_cast<const ServerRecord*>(param1));
        if (reports.m_halt_on_answer) {
            Halt(list);
        }
    }
}

int Milliseconds(Clock::duration duration)
{
    // The cast cuts toward zero: 299.9 ms counts as 299, so a lower limit of 300 needs the full
    // time.
    return static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(duration).count());
}

class ServerListTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_list = NewList("orrery2", "orrery2", "test", 10, Record, &m_reports);
        ASSERT_NE(m_list, nullptr);
        Configure(m_list, m_settings);
    }
    // Runs even when an assertion ends the test early, and frees whatever m_list holds then, so a
    // test that replaces the list must free the old one itself.
    void TearDown() override { Free(m_list); }

    // Hands the list all of m_settings, not the window alone. Tests that change m_hosts do so
    // before calling this, or the list would not be told of the new hosts.
    void Window(int milliseconds)
    {
        m_settings.m_reply_window_ms = milliseconds;
        Configure(m_list, m_settings);
    }

    // A LAN update of the ports first to last; how long it took.
    int Scan(int first, int last)
    {
        const Clock::time_point start = Clock::now();
        EXPECT_EQ(LANUpdate(m_list, true, first, last, 1), Result::Ok);
        return Milliseconds(Clock::now() - start);
    }

    // Holds only for a test's single refresh: a second one would add its own two states to
    // m_states and break the exact match.
    void ExpectOneWholeRefresh() const
    {
        EXPECT_EQ(m_reports.m_states, (std::vector<ListState>{ListState::Querying, ListState::Idle}));
        EXPECT_EQ(State(m_list), ListState::Idle);
    }

    ListSettings m_settings;
    Reports m_reports;
    ServerList* m_list = nullptr;
};

TEST(QueryReplyTest, WholeAnswersAreReadAndAnythingElseIsNot)
{
    // Longer than the 255 characters kept of a key or value: the case built from it is still
    // whole, with both cut to 255.
    const std::string long_text(300, 'n');
    const struct
    {
        std::string bytes;
        bool whole;
        Values values;
    } cases[] = {
        {"\\final\\", true, {}},
        {"\\a\\1\\b\\two\\final\\", true, {{"a", "1"}, {"b", "two"}}},
        {"\\player_0\\\\frags_0\\0\\final\\", true, {{"player_0", ""}, {"frags_0", "0"}}},
        {"\\a\\\\final\\", true, {{"a", ""}}},
        {"\\" + long_text + "\\" + long_text + "\\final\\",
         true,
         {{long_text.substr(0, 255), long_text.substr(0, 255)}}},
        {"", false, {}},
        {"\\a\\1", false, {}},
        {"\\a\\1\\final\\x", false, {}},
        {"\\a\\1\\final", false, {}},
        {"a\\1\\final\\", false, {}},
        {"\\a\\final\\", false, {}},
        {"\\\\1\\final\\", false, {}},
        {"\\a\\1\\\\final\\", false, {}},
        {"\\a\\1\\b\\final\\", false, {}},
        {std::string("\\a\\1\0\\final\\", 11), false, {}},
    };
    for (const auto& c : cases) {
        // Starts with a leftover pair, so the comparison also shows that the reader empties its
        // output, for refused input too.
        Values values{{"stale", "value"}};
        EXPECT_EQ(ReadReply(c.bytes.data(), c.bytes.size(), values), c.whole) << c.bytes;
        EXPECT_EQ(values, c.values) << c.bytes;
    }
}

TEST(QueryReplyTest, ValuesAreLookedUpByKeyWithFallbacks)
{
    ServerRecord server;
    // numplayers appears twice and 12 is expected, so the first match wins. Text that is no
    // number, or too large for an int like 99999999999, gives the number fallback while its text
    // stays readable.
    server.m_values = {{"hostname", "Alpha"},   {"numplayers", "12"}, {"maxplayers", "x"}, {"empty", ""},
                       {"huge", "99999999999"}, {"negative", "-3"},   {"spaced", " 4"},    {"numplayers", "99"}};
    const struct
    {
        const char* key;
        int number;
        const char* text;
    } cases[] = {{"numplayers", 12, "12"}, {"maxplayers", -1, "x"}, {"empty", -1, ""},     {"huge", -1, "99999999999"},
                 {"negative", -3, "-3"},   {"absent", -1, nullptr}, {nullptr, -1, nullptr}};
    for (const auto& c : cases) {
        EXPECT_EQ(IntValue(server, c.key, -1), c.number) << (c.key ? c.key : "null");
        const char* text = StringValue(server, c.key, nullptr);
        EXPECT_STREQ(text, c.text) << (c.key ? c.key : "null");
    }
}

TEST_F(ServerListTest, ALANUpdateReportsTheServerThenGoesIdle)
{
    KcTestQueryServer server(0, texts);
    ASSERT_TRUE(server.IsRunning());
    Window(2000);
    const int took = Scan(server.Port(), server.Port());
    ExpectOneWholeRefresh();
    ASSERT_EQ(m_reports.m_servers.size(), 1u);
    const ServerRecord& found = m_reports.m_servers[0];
    EXPECT_EQ(found.m_address, "127.0.0.1");
    EXPECT_EQ(found.m_query_port, server.Port());
    EXPECT_GE(found.m_ping, 0);
    EXPECT_LE(found.m_ping, took);
    EXPECT_STREQ(StringValue(found, "hostname", ""), "Alpha");
    EXPECT_STREQ(StringValue(found, "gamename", ""), "orrery2");
    EXPECT_EQ(IntValue(found, "maxplayers", 0), 8);
    EXPECT_EQ(IntValue(found, "teamplay", -1), 0);
    // Every server asked has answered, so the refresh does not wait out its window.
    EXPECT_LT(took, 1000);
}

TEST_F(ServerListTest, ARefreshEndsWithItsWindowWhenPortsStaySilent)
{
    KcTestAnswerer silent(0, {});
    ASSERT_TRUE(silent.IsBound());
    Window(300);
    const int took = Scan(silent.Port(), silent.Port());
    ExpectOneWholeRefresh();
    EXPECT_TRUE(m_reports.m_servers.empty());
    EXPECT_GE(took, 300);
    EXPECT_LT(took, 400);
    EXPECT_EQ(silent.Requests(), std::vector<std::string>{PaddedRequest("\\status\\")});
}

TEST_F(ServerListTest, AtMostMaxQueriesAreInFlight)
{
    // The fixture's list allows ten queries in flight; this one allows two. It has no settings
    // until Window configures it below, and TearDown frees it.
    Free(m_list);
    m_list = NewList("orrery2", "orrery2", "test", 2, Record, &m_reports);
    ASSERT_NE(m_list, nullptr);
    std::vector<std::unique_ptr<KcTestAnswerer>> silent;
    for (int i = 0; i < 6; ++i) {
        silent.push_back(std::make_unique<KcTestAnswerer>(0, std::vector<std::string>{}));
        ASSERT_TRUE(silent.back()->IsBound());
    }
    m_settings.m_hosts.clear();
    for (const auto& answerer : silent) {
        m_settings.m_hosts.push_back("127.0.0.1:" + std::to_string(answerer->Port()));
    }
    Window(800);
    const Clock::time_point start = Clock::now();
    EXPECT_EQ(InternetUpdate(m_list, false), Result::Ok);
    // Two at a time, each pair given a quarter of the window, the last
    // quarter left for the last answers. A pair is never early; on a busy
    // machine it may be late, but not as late as the next pair's turn.
    constexpr int quarter = 200;
    for (std::size_t i = 0; i < silent.size(); ++i) {
        const auto times = silent[i]->RequestTimes();
        ASSERT_EQ(times.size(), 1u) << i;
        const int sent = Milliseconds(times[0] - start);
        // For i = 2 or 3, i / 2 is 1, so the request must leave at least 180 and under 380 ms
        // after the start: its turn at 200, less 20 ms of leeway.
        EXPECT_GE(sent, static_cast<int>(i / 2) * quarter - 20) << i;
        EXPECT_LT(sent, static_cast<int>(i / 2 + 1) * quarter - 20) << i;
    }
}

TEST_F(ServerListTest, EveryTargetIsAskedEvenWhenThePaceFallsBehind)
{
    // With no window at all every round is late; twelve hosts take two.
    std::vector<std::unique_ptr<KcTestAnswerer>> silent;
    m_settings.m_hosts.clear();
    for (int i = 0; i < 12; ++i) {
        silent.push_back(std::make_unique<KcTestAnswerer>(0, std::vector<std::string>{}));
        ASSERT_TRUE(silent.back()->IsBound());
        m_settings.m_hosts.push_back("127.0.0.1:" + std::to_string(silent.back()->Port()));
    }
    Window(0);
    EXPECT_EQ(InternetUpdate(m_list, false), Result::Ok);
    ExpectOneWholeRefresh();
    for (const auto& answerer : silent) {
        // The update returns without waiting, so a request may not have been noted yet. Each
        // answerer gets up to 100 waits of 10 ms, one second.
        for (int waited = 0; answerer->Requests().empty() && waited < 100; ++waited) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        EXPECT_EQ(answerer->Requests().size(), 1u);
    }
}

TEST_F(ServerListTest, EachServerIsReportedOncePerRefresh)
{
    KcTestAnswerer twice(0, {good_reply, good_reply});
    ASSERT_TRUE(twice.IsBound());
    Window(300);
    Scan(twice.Port(), twice.Port());
    ASSERT_EQ(m_reports.m_servers.size(), 1u);
    // A later refresh reports it again, in the same kept record.
    Scan(twice.Port(), twice.Port());
    ASSERT_EQ(m_reports.m_records.size(), 2u);
    EXPECT_EQ(m_reports.m_records[0], m_reports.m_records[1]);
    EXPECT_STREQ(StringValue(*m_reports.m_records[1], "hostname", ""), "Beta");
}

TEST_F(ServerListTest, OnlyAskedPortsCount)
{
    KcTestAnswerer asked(0, {good_reply});
    ASSERT_TRUE(asked.IsBound());
    asked.AnswerFromElsewhere();
    Window(200);
    Scan(asked.Port(), asked.Port());
    // Shows that the request arrived, so the empty list comes from the reply's refusal, not from a
    // question never asked.
    EXPECT_EQ(asked.Requests().size(), 1u);
    EXPECT_TRUE(m_reports.m_servers.empty());
}

TEST_F(ServerListTest, MalformedAndOversizeRepliesAddNothing)
{
    // The filler alone has the full permitted length; the 17 characters around it push the reply
    // over, though its form is whole.
    const std::string oversize = "\\hostname\\" + std::string(max_answer_length, 'o') + "\\final\\";
    for (const std::string& reply : {std::string("\\hostname\\Beta"), std::string("junk"), std::string(""),
                                     std::string("\\hostname\\Beta\\final\\tail"), oversize}) {
        KcTestAnswerer answerer(0, {reply});
        ASSERT_TRUE(answerer.IsBound());
        Window(150);
        Scan(answerer.Port(), answerer.Port());
        EXPECT_TRUE(m_reports.m_servers.empty()) << reply.substr(0, 40);
    }
}

TEST_F(ServerListTest, AFloodIsReadOnceAndTheWindowHolds)
{
    KcTestAnswerer flood(0, {"junk", good_reply}, 2000);
    ASSERT_TRUE(flood.IsBound());
    Window(300);
    const int took = Scan(flood.Port(), flood.Port());
    EXPECT_LT(took, 400);
    // Repeats of the good reply add no second record, and the junk does not stop the first.
    EXPECT_EQ(m_reports.m_servers.size(), 1u);
    ExpectOneWholeRefresh();
}

TEST_F(ServerListTest, AnInternetUpdateAsksTheListedHostsOnly)
{
    KcTestQueryServer server(0, texts);
    ASSERT_TRUE(server.IsRunning());
    const std::string port = std::to_string(server.Port());
    // Only the first and last entries are complete, and both mean the same server, so one record
    // is right. The others lack a port, give 0, have a letter in it, exceed 65535 or lack a host.
    m_settings.m_hosts = {"localhost:" + port, "127.0.0.1", "127.0.0.1:0",      "127.0.0.1:x" + port,
                          "127.0.0.1:70000",   ":" + port,  "127.0.0.1:" + port};
    Window(1000);
    EXPECT_EQ(InternetUpdate(m_list, false), Result::Ok);
    ExpectOneWholeRefresh();
    ASSERT_EQ(m_reports.m_servers.size(), 1u);
    EXPECT_EQ(m_reports.m_servers[0].m_query_port, server.Port());
}

TEST_F(ServerListTest, AnInternetUpdateWithoutHostsCompletesAtOnce)
{
    m_settings.m_hosts.clear();
    Window(5000);
    const Clock::time_point start = Clock::now();
    EXPECT_EQ(InternetUpdate(m_list, false), Result::Ok);
    EXPECT_LT(Milliseconds(Clock::now() - start), 100);
    ExpectOneWholeRefresh();
}

TEST_F(ServerListTest, HaltFromTheCallbackEndsTheRefresh)
{
    KcTestQueryServer first(0, texts);
    KcTestAnswerer silent(0, {});
    ASSERT_TRUE(first.IsRunning());
    ASSERT_TRUE(silent.IsBound());
    // The silent host would hold the refresh open for all 3000 ms; only the halt on the first
    // server's answer can end it in under a second.
    m_settings.m_hosts = {"127.0.0.1:" + std::to_string(first.Port()), "127.0.0.1:" + std::to_string(silent.Port())};
    Window(3000);
    m_reports.m_halt_on_answer = true;
    const Clock::time_point start = Clock::now();
    EXPECT_EQ(InternetUpdate(m_list, false), Result::Ok);
    EXPECT_LT(Milliseconds(Clock::now() - start), 1000);
    EXPECT_EQ(m_reports.m_servers.size(), 1u);
    ExpectOneWholeRefresh();
}

TEST_F(ServerListTest, BadArgumentsAreRefused)
{
    EXPECT_EQ(NewList(nullptr, "e", "k", 10, Record, nullptr), nullptr);
    EXPECT_EQ(NewList("g", "e", nullptr, 10, Record, nullptr), nullptr);
    EXPECT_EQ(NewList("g", "e", "k", 0, Record, nullptr), nullptr);
    EXPECT_EQ(NewList("g", "e", "k", 10, nullptr, nullptr), nullptr);
    // In order: first port 0, last port above 65535, last before first, step 0, and a range of
    // 65535 ports, refused though each number is valid by itself.
    const struct
    {
        int first, last, step;
    } cases[] = {{0, 10, 1}, {10, 65536, 1}, {20, 10, 1}, {10, 20, 0}, {1, 65535, 1}};
    for (const auto& c : cases) {
        EXPECT_EQ(LANUpdate(m_list, false, c.first, c.last, c.step), Result::BadArgument) << c.first << " " << c.last;
    }
    EXPECT_EQ(LANUpdate(nullptr, false, 1, 1, 1), Result::BadArgument);
    EXPECT_EQ(InternetUpdate(nullptr, false), Result::BadArgument);
    EXPECT_TRUE(m_reports.m_states.empty());
    // No result is checked here: coming back from a null list is the test.
    Halt(nullptr);
    Clear(nullptr);
    Think(nullptr);
    Configure(nullptr, m_settings);
    EXPECT_EQ(State(nullptr), ListState::Idle);
    Free(nullptr);
}
}  // namespace
