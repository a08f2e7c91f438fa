#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/serverquery/QueryReporting.h"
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

template<int which>
void Reply(char* buffer, int length, void* user_data)
{
    FakeServer& server = *static_cast<FakeServer*>(user_data);
    ++server.m_calls[which];
    std::snprintf(buffer, static_cast<size_t>(length), "%s", server.m_texts[which].c_str());
}

// Fills the whole buffer and leaves no terminator.
void Flood(char* buffer, int length, void*)
{
    std::memset(buffer, 'x', static_cast<size_t>(length));
}

constexpr const char* key = "Secret42";

class QueryReportingTest : public ::testing::Test
{
protected:
    Result StartAt(int base_port, const char* address = "127.0.0.1")
    {
        return Start(address, base_port, "orrery2", key, Reply<0>, Reply<1>, Reply<2>, Reply<3>, &m_server,
                     &m_reporter);
    }
    void TearDown() override { Shutdown(m_reporter); }

    std::string Ask(const std::string& request)
    {
        EXPECT_TRUE(m_asker.SendTo(Port(m_reporter), request));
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
    EXPECT_EQ(m_server.m_calls[0], 2);
    EXPECT_EQ(m_server.m_calls[3], 2);
}

TEST_F(QueryReportingTest, UnknownRequestsGetNothingAndCallNothing)
{
    ASSERT_EQ(StartAt(0), Result::Ok);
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
    ASSERT_TRUE(m_asker.SendTo(Port(m_reporter), "\\basic\\"));
    Process(m_reporter);
    ASSERT_TRUE(m_asker.Receive(2000, &from_port).has_value());
    EXPECT_EQ(from_port, Port(m_reporter));
    EXPECT_FALSE(bystander.Receive(100).has_value());
}

TEST_F(QueryReportingTest, CallbacksRunOnlyInsideProcess)
{
    ASSERT_EQ(StartAt(0), Result::Ok);
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(m_asker.SendTo(Port(m_reporter), "\\status\\"));
    }
    StateChanged(m_reporter);
    EXPECT_EQ(m_server.TotalCalls(), 0);
    Process(m_reporter);
    EXPECT_EQ(m_server.TotalCalls(), 12);
    StateChanged(m_reporter);
    EXPECT_EQ(m_server.TotalCalls(), 12);
}

TEST_F(QueryReportingTest, AFloodIsReadABatchPerProcess)
{
    ASSERT_EQ(StartAt(0), Result::Ok);
    for (int i = 0; i < 3 * max_requests_per_process; ++i) {
        // Junk between the requests counts against the batch too.
        ASSERT_TRUE(m_asker.SendTo(Port(m_reporter), i % 2 ? "\\basic\\" : "junk"));
    }
    const int batch = max_requests_per_process;
    for (int pass = 1; pass <= 3; ++pass) {
        Process(m_reporter);
        EXPECT_EQ(m_server.m_calls[0], pass * batch / 2);
    }
    Process(m_reporter);
    EXPECT_EQ(m_server.m_calls[0], 3 * batch / 2);
    int answers = 0;
    while (m_asker.Receive(100)) {
        ++answers;
    }
    EXPECT_EQ(answers, 3 * batch / 2);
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
