/*
 * Checks the server's bookkeeping of a game: counters and teams per client, the score table, the
 * end of the game and the cycle of packages that follow one another. Tests set counters directly
 * on the client records or through table indices, ask for scores or the end of the game, and look
 * at the messages of the next pass. Rows come from player sims and from bot entries the game adds;
 * sending consumes the bot entries. The package cycle belongs to the server class, not to one
 * server, and is loaded from the configuration or set by the test.
 */
#include <string>
#include <vector>

#include "ServerGameTesting.h"
#include "support/TraceCapture.h"

namespace
{
// The values of a row are, in order, name, team, score, flags and times killed.
typedef KcMultiplayGameInfo Row;

class ServerRulesTest : public ServerGameTest
{
protected:
    // The configuration is one instance for the whole process, so a cycle left in it would carry
    // over into later tests.
    ~ServerRulesTest() override { KcConfig::Instance().Remove("KcServer", "cycle_packages"); }

    // The package cycle as the server's configuration section gives it.
    static void ConfigureCycle(std::initializer_list<const char*> names)
    {
        KcArray<KcString> cycle;
        for (const char* name : names)
            cycle.Add(name);
        KcConfig::Instance().SetValue("KcServer", "cycle_packages", cycle);
        // Setting the value changes only the configuration; the server class takes it over when it
        // loads its section.
        KcServer::StaticClass()->LoadConfiguration();
    }

    void Describe(const std::string& name, const std::string& text)
    {
        // This path is the one the traces name as ini:/multiplayer/packages/ followed by the
        // package.
        m_templates.WriteTemplate("multiplayer/packages/" + name, text);
    }

    // The package and map the next end of the game would announce, starting
    // from the given texts.
    std::pair<std::string, std::string> NextCycle(const char* before = "")
    {
        // Both texts start from the same value, so a caller can tell a text that was left alone
        // from one that was emptied.
        KcString package = before;
        KcString map = before;
        m_server.GetNextCycleInfo(package, map);
        return {package.CString(), map.CString()};
    }

    // The kinds of score and end-game messages the player got, in order.
    std::vector<std::string> RuleMessagesTo(unsigned char player) const
    {
        std::vector<std::string> names;
        for (const auto& sent : m_device.Sent()) {
            const std::string name = sent.m_message->Name();
            // SentTo() picks one message type, so it cannot show the order between two types. This
            // looks at the whole record instead.
            if (sent.m_player == player && (name == "KmMultiplayScores" || name == "KmMultiplayEndGame"))
                names.push_back(name);
        }
        return names;
    }
};

std::vector<std::string> Names(const KcList<Row>& rows)
{
    std::vector<std::string> names;
    for (const Row& row : rows)
        names.push_back(row.Name().CString());
    return names;
}

KcList<Row> Rows(std::initializer_list<Row> rows)
{
    // Rows keep the order given, which the sort test needs because ties depend on it.
    KcList<Row> list;
    for (const Row& row : rows)
        list.AddTail(row);
    return list;
}
}  // namespace

TEST_F(ServerRulesTest, CountersAreAddressedByTableIndex)
{
    ASSERT_TRUE(m_up);
    Enter(2);
    Enter(3);
    const KiSim* ship = MakeSim(3, "kestrel");
    ASSERT_NE(ship, nullptr);
    // The first client has no ship and keeps its defaults, and the second has one and is changed,
    // so a write to the wrong index would show.
    const unsigned first = Index(2);
    const unsigned second = Index(3);
    m_server.SetClientFragCount(second, -4);
    m_server.SetClientKilledCount(second, 7);
    m_server.SetClientFlagsCount(second, 2);
    m_server.SetClientTeamName(second, "red");
    EXPECT_EQ(Client(3).m_frag_count, -4);
    EXPECT_EQ(m_server.ClientFragCount(second), -4);
    EXPECT_EQ(m_server.ClientKilledCount(second), 7u);
    EXPECT_EQ(m_server.ClientFlagsCount(second), 2u);
    EXPECT_EQ(m_server.ClientTeamName(second), KcString("red"));
    // A client that was given no team is in the team "none", not in one with an empty name.
    EXPECT_EQ(m_server.ClientTeamName(first), KcString("none"));
    EXPECT_EQ(m_server.ClientID(second), ship->ID());
    EXPECT_EQ(m_server.ClientID(first), 0u);

    // Past the end nothing is read or written.
    for (unsigned past : {2u, 1000u}) {
        // Two clients take the indices 0 and 1, so 2 is the first one past the end and 1000 lies
        // far beyond. The getters answer 0 or an empty name there.
        m_server.SetClientFragCount(past, 9);
        m_server.SetClientKilledCount(past, 9);
        m_server.SetClientFlagsCount(past, 9);
        m_server.SetClientTeamName(past, "blue");
        EXPECT_EQ(m_server.ClientFragCount(past), 0);
        EXPECT_EQ(m_server.ClientKilledCount(past), 0u);
        EXPECT_EQ(m_server.ClientFlagsCount(past), 0u);
        EXPECT_EQ(m_server.ClientID(past), 0u);
        EXPECT_TRUE(m_server.ClientTeamName(past).IsEmpty());
    }
    // The values 9 and "blue" are used only for the writes past the end; finding either in a real
    // record would mean a write had landed there.
    for (unsigned index : {first, second}) {
        EXPECT_NE(m_server.ClientFragCount(index), 9);
        EXPECT_NE(m_server.ClientTeamName(index), KcString("blue"));
    }

    // A reset clears the three counters but leaves the client in its team.
    m_server.ResetClientScores();
    EXPECT_EQ(m_server.ClientFragCount(second), 0);
    EXPECT_EQ(m_server.ClientKilledCount(second), 0u);
    EXPECT_EQ(m_server.ClientFlagsCount(second), 0u);
    EXPECT_EQ(m_server.ClientTeamName(second), KcString("red"));
}

// A client still in the handshake holds a lower index than two players:
// both players are listed all the same, the last in table order first.
TEST_F(ServerRulesTest, PlayerListHoldsEveryPlayerSim)
{
    // Client 2 only joins, so it has a record without a player sim. A walk that took the player
    // count, 2, as the end of the table would miss client 4.
    Join(2);
    Enter(3);
    Enter(4);
    const KiSim* third = MakeSim(3, "kestrel");
    const KiSim* fourth = MakeSim(4, "osprey");
    ASSERT_TRUE(third && fourth);
    ASSERT_LT(Index(2), Index(3));
    ASSERT_LT(Index(3), Index(4));
    EXPECT_EQ(m_server.ClientCount(), 2u);
    std::vector<unsigned> list;
    for (unsigned id : m_server.PlayerList())
        list.push_back(id);
    // The list runs against the table order, with client 4 at its head.
    EXPECT_EQ(list, (std::vector<unsigned>{fourth->ID(), third->ID()}));
}

TEST(ServerRulesSortTest, HighestScoreFirstAndLaterTiesFirst)
{
    KcList<Row> rows = Rows({{"a", "", 3, 0, 0},
                             {"b", "", 5, 0, 0},
                             {"c", "", 3, 0, 0},
                             {"d", "", -2, 0, 0},
                             {"e", "", 5, 0, 0},
                             {"f", "", 0, 0, 0},
                             {"g", "", 3, 0, 0}});
    KcServer::SortInFragOrder(rows);
    // Among equals the one further back in the input comes first: b and e with 5 become e, b, and
    // a, c and g with 3 become g, c, a. The negative score goes last.
    EXPECT_EQ(Names(rows), (std::vector<std::string>{"e", "b", "g", "c", "a", "f", "d"}));

    KcList<Row> none;
    KcServer::SortInFragOrder(none);
    EXPECT_EQ(none.Count(), 0u);
    // The comparison is strict: 0 against -1 is true, while equal scores give false whichever way
    // round they are.
    EXPECT_TRUE(KcServer::CompareFrags({"x", "", 0, 0, 0}, {"y", "", -1, 0, 0}));
    EXPECT_FALSE(KcServer::CompareFrags({"x", "", 1, 0, 0}, {"y", "", 1, 0, 0}));
}

// Named clients only have rows, and counters too large for their columns
// show the largest value, never a wrapped small one.
TEST_F(ServerRulesTest, ScoresGoToTheClientsAskedForOnce)
{
    Enter(2);
    Enter(3);
    Join(4);
    Pass();
    ASSERT_EQ(Client(4).m_state, KcServer::client_awaiting_info);
    ASSERT_NE(MakeSim(2, "kestrel"), nullptr);
    Client(2).m_team = "red";
    // The score column holds at most 32767 and the killed column at most 255, so 40000 and 300
    // overflow both. The 3 flags fit and must come through as they are.
    Client(2).m_frag_count = 40000;
    Client(2).m_killed_count = 300;
    Client(2).m_flags_count = 3;
    m_server.SetWinningTeamName("red");
    m_server.AddBotEndGameInfo({"bot", "blue", 1, 0, 2});
    // Client 3 is asked for twice and must still get one table. No client has index 99, so that
    // request is passed over.
    for (unsigned index : {Index(3), Index(4), Index(3), 99u})
        m_server.AddSendScores(index);
    m_device.ClearSent();
    Pass();

    EXPECT_TRUE(SentTo<KmMultiplayScores>(2).empty());
    // Client 4 gets the scores although it is still in the handshake: being asked for is enough.
    for (unsigned char id : {3, 4}) {
        SCOPED_TRACE(int(id));
        const auto scores = SentTo<KmMultiplayScores>(id);
        ASSERT_EQ(scores.size(), 1u);
        EXPECT_EQ(scores[0]->Sender(), 0u);
        EXPECT_EQ(scores[0]->WinningTeam(), KcString("red"));
        // Clients 3 and 4 have no sim and therefore no row. The bot is listed like a player, below
        // the higher score.
        EXPECT_EQ(Names(scores[0]->Info()), (std::vector<std::string>{"kestrel", "bot"}));
        EXPECT_EQ(scores[0]->Info().Head()->m_value, Row("kestrel", "red", 32767, 3, 255));
    }
    for (const auto& sent : m_device.Sent()) {
        if (sent.m_message->ID() == KmMultiplayScores::m_KmMultiplayScores_id) {
            EXPECT_FALSE(sent.m_guaranteed);
            EXPECT_EQ(sent.m_id, Client(sent.m_player).m_object_id);
        }
    }
    // Two clients were served, yet the game's hook ran only once for the pass.
    EXPECT_EQ(m_server.m_hooks, std::vector<std::string>{"OnUpdateScores"});

    // Requests and bot rows were consumed.
    m_device.ClearSent();
    Pass();
    EXPECT_TRUE(SentTo<KmMultiplayScores>(3).empty());
    m_server.AddSendScores(Index(3));
    // The lower end is held as well: -40000 is shown as -32768.
    Client(2).m_frag_count = -40000;
    Pass();
    const auto scores = SentTo<KmMultiplayScores>(3);
    ASSERT_EQ(scores.size(), 1u);
    // One row is left because the bot's entry went out with the first table.
    ASSERT_EQ(scores[0]->Info().Count(), 1u);
    EXPECT_EQ(scores[0]->Info().Head()->m_value.Score(), -32768);
}

TEST_F(ServerRulesTest, AFinishedClientIsSentNoScores)
{
    Enter(2);
    // The hook runs after the request was queued but before the scores are sent. Of its two calls
    // the first rejects the client and the second finishes it, so the server must look at the
    // state again before sending.
    m_server.m_on_update_scores = [this] {
        m_server.RejectClient(2, "gone");
        m_server.RejectClient(2, "gone");
    };
    m_server.AddSendScores(Index(2));
    m_device.ClearSent();
    Pass();
    EXPECT_EQ(Client(2).m_state, KcServer::client_finished);
    EXPECT_TRUE(SentTo<KmMultiplayScores>(2).empty());
}

// Scores go first; the bot rows are theirs, so the end of the game has only
// the players' rows and what the game adds when the end begins.
TEST_F(ServerRulesTest, ScoresThenEndGameInOnePass)
{
    Enter(2);
    Enter(3);
    ASSERT_NE(MakeSim(2, "kestrel"), nullptr);
    ASSERT_NE(MakeSim(3, "osprey"), nullptr);
    Client(2).m_frag_count = 3;
    Client(3).m_frag_count = 5;
    // The bot ties with client 2 at 3 points. It is listed before "kestrel" because bot entries
    // are added after the players' rows and later ties go first.
    m_server.AddBotEndGameInfo({"bot", "", 3, 0, 0});
    // This entry is made while the end of the game is already being handled, and it must still get
    // into that message.
    m_server.m_on_end_game = [this] { m_server.AddBotEndGameInfo({"late", "", 4, 0, 0}); };
    // Only client 2 asks for scores, while the end of the game goes to both, so client 3 must get
    // one message and client 2 two.
    m_server.AddSendScores(Index(2));
    m_server.SetEndGame();
    m_device.ClearSent();
    Pass();

    EXPECT_EQ(RuleMessagesTo(2), (std::vector<std::string>{"KmMultiplayScores", "KmMultiplayEndGame"}));
    EXPECT_EQ(RuleMessagesTo(3), std::vector<std::string>{"KmMultiplayEndGame"});
    EXPECT_EQ(Names(SentTo<KmMultiplayScores>(2)[0]->Info()), (std::vector<std::string>{"osprey", "bot", "kestrel"}));
    // "late" with 4 stands between 5 and 3. "bot" is missing, used up by the score table sent just
    // before.
    EXPECT_EQ(Names(SentTo<KmMultiplayEndGame>(3)[0]->Info()), (std::vector<std::string>{"osprey", "late", "kestrel"}));
    EXPECT_EQ(m_server.m_hooks,
              (std::vector<std::string>{"OnUpdateScores", "OnEndGame", "OnFinalScores", "RestartWorld"}));
}

TEST_F(ServerRulesTest, EndGameAnnouncesTheNextPackageAndEmptiesTheTable)
{
    // Only the first package has a description, because the end of the game announces the current
    // entry without moving on to "duel".
    Describe("dogfight", "[Default]\nPackageName=dogfight\nMap=arena\n");
    ConfigureCycle({"dogfight", "duel"});
    Enter(2);
    Enter(3);
    ASSERT_NE(MakeSim(2, "kestrel"), nullptr);
    // This is client 3's sim number 2, not its player sim. It gives no row in the table but has to
    // be destroyed with its owner.
    ASSERT_NE(MakeSim(3, "missile", 2), nullptr);
    const int alive = KcTestSim::s_alive;
    // Enough clients in the handshake that the table has grown.
    for (unsigned char id = 4; id < 44; ++id)
        Join(id);
    Pass();
    // An empty table has 17 buckets. The test needs more than that, or the return to 17 at the end
    // would prove nothing.
    ASSERT_GT(m_server.TableBucketCount(), 17u);
    m_server.SetWinningTeamName("blue");
    m_server.SetEndGame();
    m_device.ClearSent();
    KcTraceCapture trace;
    Pass();

    // All 42 clients get the message, including the 40 in the handshake.
    for (unsigned char id = 2; id < 44; ++id) {
        SCOPED_TRACE(int(id));
        const auto ends = SentTo<KmMultiplayEndGame>(id);
        ASSERT_EQ(ends.size(), 1u);
        EXPECT_EQ(ends[0]->NextPackage(), KcString("dogfight"));
        EXPECT_EQ(ends[0]->NextMap(), KcString("arena"));
        EXPECT_EQ(ends[0]->WinningTeam(), KcString("blue"));
        EXPECT_EQ(Names(ends[0]->Info()), std::vector<std::string>{"kestrel"});
    }
    for (const auto& sent : m_device.Sent()) {
        if (sent.m_message->ID() == KmMultiplayEndGame::m_KmMultiplayEndGame_id) {
            // The end of the game must arrive, so it is guaranteed, but it travels as an ordinary
            // message and not as a control message.
            EXPECT_TRUE(sent.m_guaranteed);
            EXPECT_FALSE(sent.m_control);
            EXPECT_EQ(sent.m_message->Sender(), 0u);
        }
    }
    EXPECT_TRUE(trace.Contains("Sent End Game Message for client id 2\n"));
    EXPECT_TRUE(trace.Contains("Client 43 disconnected from the server\n"));
    EXPECT_EQ(m_server.TableCount(), 0u);
    EXPECT_EQ(m_server.TableBucketCount(), 17u);
    // The table was already empty when the world was restarted, so no record could refer to a sim
    // of the old world.
    EXPECT_EQ(m_server.m_table_at_restart, 0u);
    EXPECT_EQ(m_server.ClientCount(), 0u);
    // The kestrel and the missile are gone, and nothing else.
    EXPECT_EQ(KcTestSim::s_alive, alive - 2);

    // The cycle stays where it was until the game moves it; a client that
    // comes back starts from nothing.
    EXPECT_EQ(NextCycle(), std::make_pair(std::string("dogfight"), std::string("arena")));
    Join(2);
    EXPECT_EQ(Client(2).m_state, KcServer::client_connected);
    EXPECT_EQ(m_server.ClientFragCount(0), 0);
}

TEST_F(ServerRulesTest, RemoveClientKeepsTheRecord)
{
    Enter(2);
    ASSERT_NE(MakeSim(2, "kestrel"), nullptr);
    const int alive = KcTestSim::s_alive;
    KcTraceCapture trace;
    m_server.RemoveClient(2);
    EXPECT_EQ(KcTestSim::s_alive, alive - 1);
    // Only the sim and the proxies go. The record stays in the table, unlike after the device's
    // leave message, which removes it.
    ASSERT_NE(m_server.FindClient(2), nullptr);
    EXPECT_EQ(Client(2).m_p_player_sim, nullptr);
    EXPECT_EQ(Client(2).m_proxies.Count(), 0u);
    EXPECT_EQ(m_server.ClientCount(), 0u);
    EXPECT_TRUE(trace.Contains("Client 2 tried to disconnect from the server\n"));
    EXPECT_TRUE(trace.Contains("Client 2 disconnected from the server\n"));
    m_server.RemoveClient(9);
    EXPECT_TRUE(trace.Contains("WARNING: Client 9 is not connected - ignoring\n"));
}

TEST_F(ServerRulesTest, PackageDescriptions)
{
    // Each description lacks one of the two entries, to show that the other is still read.
    Describe("nomap", "[Default]\nPackageName=nomap\n");
    Describe("nopack", "[Default]\nMap=arena\n");
    // An empty cycle empties both texts, and a package without a description leaves both as they
    // were. A description that lacks one entry fills the other, empties the missing one and traces
    // it.
    const struct
    {
        std::vector<const char*> cycle;
        const char* package;
        const char* map;
        const char* trace;
    } cases[] = {
        {{}, "", "", nullptr},
        {{"missing"}, "before", "before", nullptr},
        {{"nomap"}, "nomap", "", "Could not find a map entry in ini:/multiplayer/packages/nomap\n"},
        {{"nopack"}, "", "arena", "Could not find a package entry in ini:/multiplayer/packages/nopack\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cycle.empty() ? "empty" : c.cycle[0]);
        KcArray<KcString> cycle;
        for (const char* name : c.cycle)
            cycle.Add(name);
        m_server.SetCyclePackages(cycle);
        EXPECT_EQ(KcServer::IsCycling(), !c.cycle.empty());
        KcTraceCapture trace;
        EXPECT_EQ(NextCycle("before"), std::make_pair(std::string(c.package), std::string(c.map)));
        // A row without a trace text makes no demand on the trace.
        EXPECT_TRUE(!c.trace || trace.Contains(c.trace)) << trace.Text().CString();
    }

    // An empty cycle announces nothing at the end of the game.
    m_server.SetCyclePackages(KcArray<KcString>());
    Enter(2);
    m_server.SetEndGame();
    Pass();
    const auto ends = SentTo<KmMultiplayEndGame>(2);
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_TRUE(ends[0]->NextPackage().IsEmpty());
    EXPECT_TRUE(ends[0]->NextMap().IsEmpty());
}

TEST_F(ServerRulesTest, TheCycleAdvancesWrapsAndIsReplaced)
{
    for (const char* name : {"a", "b", "c", "solo"})
        Describe(name, std::string("[Default]\nPackageName=") + name + "\nMap=" + name + "map\n");
    ConfigureCycle({"a", "b", "c"});
    std::vector<std::string> seen;
    // SetNextCycle() runs after each reading. Four readings of three packages therefore show the
    // return from "c" to "a", and the loop ends with "b" as the current entry.
    for (int i = 0; i < 4; ++i, m_server.SetNextCycle())
        seen.push_back(NextCycle().first);
    EXPECT_EQ(seen, (std::vector<std::string>{"a", "b", "c", "a"}));

    // A longer cycle gives way to the one package as a whole.
    m_server.SetNextPackage("solo");
    // A cycle of one package advances onto itself, so the second reading is the same as the first.
    for (int i = 0; i < 2; ++i, m_server.SetNextCycle())
        EXPECT_EQ(NextCycle(), std::make_pair(std::string("solo"), std::string("solomap")));

    m_server.SetCyclePackages(KcArray<KcString>());
    // Moving on in an empty cycle is allowed and leaves it empty.
    m_server.SetNextCycle();
    EXPECT_FALSE(KcServer::IsCycling());
    EXPECT_EQ(NextCycle("before"), std::make_pair(std::string(), std::string()));
}
