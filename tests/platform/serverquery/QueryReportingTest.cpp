/*
 * Drives the query kit over real UDP sockets on the loopback address. The fixture starts a
 * reporter whose callbacks write canned texts and count their calls, then a test sends a request,
 * runs Process to have it read and answered, and reads the reply from its own socket. Nothing is
 * answered until Process runs, so each exchange needs that order. The tests cover answer contents,
 * ignored requests, limits on answer count and size, port selection, rejected arguments and null
 * reporters.
 */
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/serverquery/QueryReporting.h"
#include "platform/serverquery/QueryRequest.h"
#include "support/UdpTestSocket.h"

using namespace serverquery;

namespace
{
// What the reply callbacks write, and how often each was called.
struct FakeServer
{
    std::string m_texts[4] = {"\\gamename\\orrery2\\gamever\\1.0\\location\\UK",
                              "\\hostname\\Test\\hostport\\0\\mapname\\Sol\\gametype\\DM\\numplayers\\1",
                              "\\timelimit\\10\\fraglimit\\20\\teamplay\\0", "\\player_0\\Ann\\frags_0\\3"};
    int m_calls[4] = {};
    int TotalCalls() const { return m_calls[0] + m_calls[1] + m_calls[2] + m_calls[3]; }
};

// The index is a template argument because the callbacks are plain functions: each instance is a
// separate function with its own text and counter, while all share the server passed as user_data.
template<int which>
void Reply(char* buffer, int length, void* user_data)
{
    FakeServer& server = *static_cast<FakeServer*>(user_data);
    ++server.m_calls[which];
    // Cuts the text to the buffer and terminates it, unlike Flood below.
    std::snprintf(buffer, static_cast<size_t>(length), "%s", server.m_texts[which].c_str());
}

// Fills the whole buffer and leaves no terminator.
void Flood(char* buffer, int length, void*)
{
    std::memset(buffer, 'x', static_cast<size_t>(length));
}

// None of the reply texts contains this, so finding it in an answer would mean the kit had put it
// there.
constexpr const char* key = "Secret42";

class QueryReportingTest : public ::testing::Test
{
protected:
    // With a base port of 0 the reporter ends up on some free port, so tests must ask Port for the
    // number. The reporter is given a pointer to m_server, which therefore has to outlive it.
    Result StartAt(int base_port, const char* address = "127.0.0.1")
    {
        return Start(address, base_port, "orrery2", key, Reply<0>, Reply<1>, Reply<2>, Reply<3>, &m_server,
                     &m_reporter);
    }
    // Runs before the fixture's members are destroyed, so the callbacks' user data is still alive.
    // In tests that start nothing, or whose Start fails, m_reporter is null here, which Shutdown
    // accepts.
    void TearDown() override { Shutdown(m_reporter); }

    // The request padded, as the list sends it.
    std::string Ask(const std::string& request)
    {
        // EXPECT rather than ASSERT, since a fatal assertion can't be used in a function that
        // returns a value. A timeout yields a text that matches no expected answer, so the
        // comparison fails readably.
        EXPECT_TRUE(m_asker.SendTo(Port(m_reporter), PaddedRequest(request)));
        Process(m_reporter);
        return m_asker.Receive(2000).value_or("(no answer)");
    }

    FakeServer m_server;
    Reporter* m_reporter = nullptr;
    KcUdpTestSocket m_asker;
};

TEST_F(QueryReportingTest, EachRequestIsAnsweredWithItsTextsAndTheEndMark)
{
    ASSERT_EQ(StartAt(0), Result::Ok);
    ASSERT_GT(Port(m_reporter), 0);
    const std::string* t = m_server.m_texts;
    const struct
    {
        const char* request;
        std::string answer;
    } cases[] = {{"\\basic\\", t[0] + "\\final\\"},
                 {"\\info\\", t[1] + "\\final\\"},
                 {"\\rules\\", t[2] + "\\final\\"},
                 {"\\players\\", t[3] + "\\final\\"},
                 {"\\status\\", t[0] + t[1] + t[2] + t[3] + "\\final\\"}};
    for (const auto& c : cases) {
        const std::string answer = Ask(c.request);
        EXPECT_EQ(answer, c.answer) << c.request;
        EXPECT_EQ(answer.find(key), std::string::npos);
    }
    // Once for the single request and once as part of \status\.
    EXPECT_EQ(m_server.m_calls[0], 2);
    EXPECT_EQ(m_server.m_calls[3], 2);
}

TEST_F(QueryReportingTest, UnknownRequestsGetNothingAndCallNothing)
{
    ASSERT_EQ(StartAt(0), Result::Ok);
    // Near misses: missing backslashes, wrong case, trailing bytes, two requests in one datagram,
    // and oversized input. The explicit length of 9 keeps the NUL after the eight characters of
    // \status\, which would otherwise end the string.
    const std::string unknown[] = {"",
                                   "\\status",
                                   "status",
                                   "\\STATUS\\",
                                   "\\status\\\n",
                                   std::string("\\status\\\0", 9),
                                   "\\basic\\\\info\\",
                                   "\\echo\\abc",
                                   "\\status\\" + std::string(200, 'a'),
                                   std::string(4000, '\\')};
    for (const std::string& request : unknown) {
        ASSERT_TRUE(m_asker.SendTo(Port(m_reporter), request));
    }
    Process(m_reporter);
    EXPECT_EQ(m_server.TotalCalls(), 0);
    EXPECT_FALSE(m_asker.Receive(100).has_value());
    // The port still answers what it knows.
    EXPECT_EQ(Ask("\\rules\\"), m_server.m_texts[2] + "\\final\\");
}

TEST_F(QueryReportingTest, TheAnswerGoesToTheAskerOnly)
{
    ASSERT_EQ(StartAt(0), Result::Ok);
    KcUdpTestSocket bystander;
    int from_port = 0;
    ASSERT_TRUE(m_asker.SendTo(Port(m_reporter), PaddedRequest("\\basic\\")));
    Process(m_reporter);
    ASSERT_TRUE(m_asker.Receive(2000, &from_port).has_value());
    // The reply must leave from the very port that was asked.
    EXPECT_EQ(from_port, Port(m_reporter));
    EXPECT_FALSE(bystander.Receive(100).has_value());
}

TEST_F(QueryReportingTest, CallbacksRunOnlyInsideProcess)
{
    ASSERT_EQ(StartAt(0), Result::Ok);
    KcUdpTestSocket second(0, 2);
    KcUdpTestSocket third(0, 3);
    for (KcUdpTestSocket* asker : {&m_asker, &second, &third}) {
        ASSERT_TRUE(asker->SendTo(Port(m_reporter), PaddedRequest("\\status\\")));
    }
    // Three requests are already waiting, so a callback run from StateChanged would show in the
    // count.
    StateChanged(m_reporter);
    EXPECT_EQ(m_server.TotalCalls(), 0);
    Process(m_reporter);
    EXPECT_EQ(m_server.TotalCalls(), 12);
    StateChanged(m_reporter);
    EXPECT_EQ(m_server.TotalCalls(), 12);
}

// One address flooding the port is read whole each tick and answered
// answers_per_address times; the others' requests are answered in the same
// tick, up to the batch.
TEST_F(QueryReportingTest, AFloodFromOneAddressLeavesAnswersForTheOthers)
{
    ASSERT_EQ(StartAt(0), Result::Ok);
    KcUdpTestSocket flooder(0, 2);
    std::vector<std::unique_ptr<KcUdpTestSocket>> browsers;
    for (unsigned char host = 3; host < 3 + max_requests_per_process; ++host) {
        browsers.push_back(std::make_unique<KcUdpTestSocket>(0, host));
    }
    const std::string request = PaddedRequest("\\status\\");
    const int flood = 20;
    std::size_t flood_bytes = 0;
    for (int tick = 0; tick < 4; ++tick) {
        for (int i = 0; i < flood; ++i) {
            // Half of the flood is junk, so each tick carries ten valid requests from this
            // address, all sent before the browsers' own.
            ASSERT_TRUE(flooder.SendTo(Port(m_reporter), i % 2 ? request : "junk"));
        }
        // Two browsers a tick, then one too many for the batch.
        const std::size_t asking = tick < 3 ? 2 : browsers.size();
        for (std::size_t b = 0; b < asking; ++b) {
            ASSERT_TRUE(browsers[b]->SendTo(Port(m_reporter), request));
        }
        Process(m_reporter);
        int answered = 0;
        for (std::size_t b = 0; b < asking; ++b) {
            answered += browsers[b]->Receive(1000).has_value();
        }
        // In the last tick there are as many browsers as the batch holds, but the flooder's
        // answers use up part of it, so that many browsers go without.
        EXPECT_EQ(answered, tick < 3 ? 2 : max_requests_per_process - answers_per_address) << tick;
        int flood_answers = 0;
        while (std::optional<std::string> answer = flooder.Receive(20)) {
            ++flood_answers;
            flood_bytes += answer->size();
        }
        EXPECT_EQ(flood_answers, answers_per_address) << tick;
        // Empties the sockets so that a leftover answer can't be counted in the next tick.
        for (const auto& browser : browsers) {
            while (browser->Receive(0)) {
            }
        }
    }
    // Only the valid half of the flood counts towards the allowance: 4 ticks of 10 requests, 40 in
    // all.
    EXPECT_LE(flood_bytes, static_cast<std::size_t>(max_amplification) * request.size() * 4 * flood / 2);
}

// Whatever the request, the answer is at most three times its bytes: a
// request too short for its answer gets none.
TEST_F(QueryReportingTest, AnAnswerIsNeverMoreThanThreeTimesItsRequest)
{
    ASSERT_EQ(StartAt(0), Result::Ok);
    const std::string status_answer =
        m_server.m_texts[0] + m_server.m_texts[1] + m_server.m_texts[2] + m_server.m_texts[3] + "\\final\\";
    // The four texts make 163 characters and the end mark 7, so the answer is 170 bytes and a
    // third of it is 56. The short request is 12 + 36 = 48 bytes and allows 144, too few; the long
    // one is 12 + 56 = 68 and allows 204.
    const std::string short_pad = "\\status\\pad\\" + std::string(status_answer.size() / 3 - 20, 'x');
    const std::string long_pad = "\\status\\pad\\" + std::string(status_answer.size() / 3, 'x');
    const struct
    {
        std::string request;
        bool answered;
    } cases[] = {{"\\status\\", false},
                 {"\\rules\\", false},
                 {"\\players\\", false},
                 {short_pad, false},
                 {long_pad, true},
                 {PaddedRequest("\\rules\\"), true},
                 {"\\rules\\pad\\" + std::string(10, 'x'), true}};
    for (const auto& c : cases) {
        ASSERT_TRUE(m_asker.SendTo(Port(m_reporter), c.request));
        Process(m_reporter);
        const std::optional<std::string> answer = m_asker.Receive(c.answered ? 2000 : 100);
        EXPECT_EQ(answer.has_value(), c.answered) << c.request;
        if (answer) {
            EXPECT_LE(answer->size(), 3 * c.request.size()) << c.request;
        }
    }
}

TEST_F(QueryReportingTest, LongRepliesAreCutToOneDatagramWithTheEndMark)
{
    ASSERT_EQ(Start("127.0.0.1", 0, "orrery2", key, Flood, Reply<1>, Flood, Reply<3>, &m_server, &m_reporter),
              Result::Ok);
    for (const char* request : {"\\basic\\", "\\status\\"}) {
        const std::string answer = Ask(request);
        ASSERT_EQ(answer.size(), static_cast<size_t>(max_answer_length - 1)) << request;
        EXPECT_EQ(answer.find_first_not_of('x'), answer.size() - 7);
        EXPECT_EQ(answer.substr(answer.size() - 7), "\\final\\");
    }
}

TEST_F(QueryReportingTest, ATakenPortMovesOnUpToTheLastQueryPort)
{
    // A free port near the top of the range, so that every port above it is
    // tried by the kit.
    std::vector<std::unique_ptr<KcUdpTestSocket>> blockers;
    int taken = 0;
    // Stops below the last port, so at least one higher port remains to move on to. The blocker is
    // kept in the vector because its socket must stay bound while Start runs.
    for (int port = last_query_port - 20; port < last_query_port && !taken; ++port) {
        auto blocker = std::make_unique<KcUdpTestSocket>(port);
        if (blocker->IsBound()) {
            taken = port;
            blockers.push_back(std::move(blocker));
        }
    }
    ASSERT_NE(taken, 0);
    ASSERT_EQ(StartAt(taken), Result::Ok);
    EXPECT_GT(Port(m_reporter), taken);
    EXPECT_LE(Port(m_reporter), last_query_port);
    EXPECT_EQ(Ask("\\basic\\"), m_server.m_texts[0] + "\\final\\");
}

TEST_F(QueryReportingTest, NoFreePortWhenTheLastIsTaken)
{
    KcUdpTestSocket blocker(last_query_port);
    // Taken by the blocker or by someone else: taken either way.
    EXPECT_EQ(StartAt(last_query_port), Result::NoFreePort);
    EXPECT_EQ(m_reporter, nullptr);
}

TEST_F(QueryReportingTest, BadArgumentsMakeNoReporter)
{
    // Each row spoils one argument: a null name, key or callback, a port on either side of 0 to
    // 65535, an octet above 255, and a host name in place of a numeric address.
    struct
    {
        const char* address;
        int port;
        const char* name;
        const char* key;
        ReplyCallback rules;
    } cases[] = {{"127.0.0.1", 0, nullptr, key, Reply<2>},       {"127.0.0.1", 0, "orrery2", nullptr, Reply<2>},
                 {"127.0.0.1", 0, "orrery2", key, nullptr},      {"127.0.0.1", -1, "orrery2", key, Reply<2>},
                 {"127.0.0.1", 65536, "orrery2", key, Reply<2>}, {"127.0.0.300", 0, "orrery2", key, Reply<2>},
                 {"localhost", 0, "orrery2", key, Reply<2>}};
    for (const auto& c : cases) {
        // A non-null starting value, never dereferenced, so the null check below proves that a
        // failed Start clears the pointer.
        Reporter* reporter = reinterpret_cast<Reporter*>(&m_server);
        EXPECT_EQ(Start(c.address, c.port, c.name, c.key, Reply<0>, Reply<1>, c.rules, Reply<3>, nullptr, &reporter),
                  Result::BadArgument);
        EXPECT_EQ(reporter, nullptr);
    }
    EXPECT_EQ(Start("127.0.0.1", 0, "orrery2", key, Reply<0>, Reply<1>, Reply<2>, Reply<3>, nullptr, nullptr),
              Result::BadArgument);
}

TEST_F(QueryReportingTest, NullReporterIsHarmless)
{
    EXPECT_EQ(Port(nullptr), 0);
    Process(nullptr);
    StateChanged(nullptr);
    Shutdown(nullptr);
}
}  // namespace
