/*
 * Checks what the server does with texts and user messages from one pass to the next: whom a
 * queued entry reaches, under which object id, and when it is dropped. Clients are brought into
 * the game, they or the server queue entries, and Pass() sends what is queued. The fixture turns
 * the capture device's record into strings of the form text@id, so that one comparison covers
 * content, speaker and order. Where earlier traffic could be mixed in, ClearSent() wipes the
 * record just before the pass under test.
 */
#include <string>
#include <vector>

#include "ServerGameTesting.h"
#include "support/TraceCapture.h"

namespace
{
// One type for all texts here, so a test can check that the relay hands the type on unchanged.
constexpr auto chat = static_cast<KmMultiplayBroadcastPlayer::eBcastMessageType>(3);

class ServerRelayTest : public ServerGameTest
{
protected:
    // The texts the player was sent, as "text@object id".
    std::vector<std::string> Texts(unsigned char player) const
    {
        std::vector<std::string> texts;
        for (const auto& text : SentTo<KmMultiplayBroadcastPlayer>(player))
            texts.push_back(std::string(text->BcastMessage().CString()) + "@" + std::to_string(text->Sender()));
        return texts;
    }

    // The user messages the player was sent, as "data@object id".
    std::vector<std::string> UserMessages(unsigned char player) const
    {
        std::vector<std::string> messages;
        // The message type is not part of the string; a test that cares about it reads SentTo()
        // itself.
        for (const auto& message : SentTo<KmMultiplayUser>(player))
            messages.push_back(std::string(message->UserData().CString()) + "@" + std::to_string(message->Sender()));
        return messages;
    }

    // Builds the expected side in the same form: At("all", 77) gives "all@77".
    static std::string At(const char* text, unsigned id) { return std::string(text) + "@" + std::to_string(id); }

    // What the client says, relayed by the next pass.
    void Say(unsigned char player, unsigned object, const std::string& text)
    {
        // The object is the id the client claims to speak as. Tests pass foreign ids and 0 here on
        // purpose.
        Send(player, KmMultiplayBroadcastPlayer(object, 1, text.c_str(), chat));
    }
    void SayToTeam(unsigned char player, unsigned object, const std::string& text, const std::string& team)
    {
        Send(player, KmMultiplayBroadcastTeam(object, 1, text.c_str(), team.c_str(), chat));
    }
    void Tell(unsigned char player, unsigned object, const std::string& data)
    {
        // The type is fixed at 5, which is what the stored messages are compared with later.
        Send(player, KmMultiplayUser(object, 1, 5, data.c_str()));
    }
};
}  // namespace

TEST_F(ServerRelayTest, TheQueuesAreEmptiedByEveryPass)
{
    ASSERT_TRUE(m_up);
    Join(2);
    // Client 2 has only joined, so this pass has nobody to send the two entries to, and it must
    // still discard them.
    m_server.BroadcastMessage(0, "early", chat);
    m_server.AddUserMessage(0, 1, "early");
    Pass();
    Send(2, KmMultiplayClientInfo(Object(2), 17, "pilot"));
    Send(2, KmMultiplayClientReady(Object(2)));
    Pass();
    // Client 2 is in the game by now. Entries kept back for want of a receiver would show up here.
    EXPECT_TRUE(Texts(2).empty());
    EXPECT_TRUE(UserMessages(2).empty());

    m_server.BroadcastMessage(0, "now", chat);
    // The first pass sends the text and the second must find the queue empty, so exactly one copy
    // arrives.
    Pass();
    Pass();
    EXPECT_EQ(Texts(2), std::vector<std::string>{"now@0"});
}

// Kept as designed: a team's text reaches everyone outside the team, and an
// untargeted text, whose team name is empty, everyone with a team name.
TEST_F(ServerRelayTest, UntargetedTextsReachEveryoneOutsideTheirTeam)
{
    for (unsigned char id : {2, 3, 4, 5})
        Enter(id);
    const KiSim* ship = MakeSim(2, "kestrel");
    ASSERT_NE(ship, nullptr);
    // Client 2 keeps the default team "none". With "", "red" and "blue" for the others, each way a
    // team name can match or differ is covered.
    Client(3).m_team = "";
    Client(4).m_team = "red";
    Client(5).m_team = "blue";
    m_server.BroadcastMessage(77, "all", chat);
    // The client names its ship by its own id, OwnID(2), but receivers must see the server's id,
    // ship->ID().
    SayToTeam(2, OwnID(2), "reds", "red");
    m_device.ClearSent();
    Pass();

    const std::string all = At("all", 77);
    const std::string reds = At("reds", ship->ID());
    // An entry skips the clients whose team equals its team name. "all" carries "" and so misses
    // client 3; "reds" carries "red" and so misses client 4. Clients 2 and 5 match neither and get
    // both, in the order queued.
    EXPECT_EQ(Texts(2), (std::vector<std::string>{all, reds}));
    EXPECT_EQ(Texts(3), std::vector<std::string>{reds});
    EXPECT_EQ(Texts(4), std::vector<std::string>{all});
    EXPECT_EQ(Texts(5), (std::vector<std::string>{all, reds}));
    for (const auto& sent : m_device.Sent()) {
        // The cast picks the texts out of whatever else the pass sent. The speaker's id is inside
        // the message, while m_id addresses the receiver's own object.
        if (auto* text = dynamic_cast<KmMultiplayBroadcastPlayer*>(sent.m_message.Get())) {
            EXPECT_EQ(text->MessageType(), chat);
            EXPECT_FALSE(sent.m_guaranteed);
            EXPECT_EQ(sent.m_id, Object(sent.m_player));
        }
    }
}

// A text for one client reaches that client alone, also when it has no
// player sim and so the text names none.
TEST_F(ServerRelayTest, TargetedTextsReachTheirClientOnly)
{
    for (unsigned char id : {2, 3, 4})
        Enter(id);
    const KiSim* ship = MakeSim(2, "kestrel");
    ASSERT_NE(ship, nullptr);
    // The target is a table index, not a client id, hence Index().
    m_server.SendClientMessage(Index(2), "to two", chat);
    m_server.SendClientMessage(Index(3), "to three", chat);
    // Three clients take the indices 0 to 2, so 3 is the first one past the end; the text reaches
    // nobody.
    m_server.SendClientMessage(3, "past the end", chat);
    m_device.ClearSent();
    Pass();
    EXPECT_EQ(Texts(2), std::vector<std::string>{At("to two", ship->ID())});
    EXPECT_EQ(Texts(3), std::vector<std::string>{At("to three", 0)});
    EXPECT_TRUE(Texts(4).empty());
}

TEST_F(ServerRelayTest, UserMessagesGoToTheClientsThatKnowTheTarget)
{
    for (unsigned char id : {2, 3, 4})
        Enter(id);
    // Client 5 stays in the handshake and must get nothing, not even the message about id 0 that
    // goes to everyone in the game.
    Join(5);
    const KiSim* ship = MakeSim(2, "kestrel");
    ASSERT_NE(ship, nullptr);
    // Client 3 knows the first sim and nobody knows the second, so "known" has one receiver and
    // "unknown" has none.
    const KiSim* known = ServerSim({3});
    const KiSim* unknown = ServerSim({});
    m_server.AddUserMessage(ship->ID(), 1, "ship");
    m_server.AddUserMessage(known->ID(), 2, "known");
    m_server.AddUserMessage(0, 3, "nothing");
    m_server.AddUserMessage(unknown->ID(), 4, "unknown");
    m_device.ClearSent();
    Pass();
    // The owner gets its ship under the id it gave it, OwnID(2), not the server's. A sim of the
    // server's keeps the server's id, as client 3 sees below.
    EXPECT_EQ(UserMessages(2), (std::vector<std::string>{At("ship", OwnID(2)), At("nothing", 0)}));
    EXPECT_EQ(UserMessages(3), (std::vector<std::string>{At("known", known->ID()), At("nothing", 0)}));
    EXPECT_EQ(UserMessages(4), std::vector<std::string>{At("nothing", 0)});
    EXPECT_TRUE(UserMessages(5).empty());
    const auto sent = SentTo<KmMultiplayUser>(3);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0]->UserType(), 2u);
}

// Whatever id a client names, it speaks through its own sims or its ship.
TEST_F(ServerRelayTest, ClientTextsSpeakForTheirSenderOnly)
{
    for (unsigned char id : {2, 3, 4})
        Enter(id);
    const KiSim* ship = MakeSim(2, "kestrel");
    const KiSim* missile = MakeSim(2, "missile", 2);
    const KiSim* other = MakeSim(3, "osprey");
    ASSERT_TRUE(ship && missile && other);
    // The ship must be the player sim, since it is the speaker the server falls back on.
    ASSERT_EQ(Client(2).m_p_player_sim, ship);
    KcTraceCapture trace;
    // An id of the client's own sim is translated, so the missile speaks. The next four name a
    // foreign sim or none and fall back on the ship; client 4 has no ship and ends up with 0.
    Say(2, OwnID(2, 2), "from the missile");
    Say(2, OwnID(3), "as the other's own id");
    Say(2, other->ID(), "as the other's ship");
    Say(2, 0, "as nobody");
    SayToTeam(2, other->ID(), "team as the other", "blue");
    Say(4, OwnID(4), "without a ship");
    m_device.ClearSent();
    Pass();
    // Client 3 can witness all six: its team is the default "none", which equals neither the empty
    // name nor "blue".
    EXPECT_EQ(Texts(3), (std::vector<std::string>{
                            At("from the missile", missile->ID()),
                            At("as the other's own id", ship->ID()),
                            At("as the other's ship", ship->ID()),
                            At("as nobody", ship->ID()),
                            At("team as the other", ship->ID()),
                            At("without a ship", 0),
                        }));
    EXPECT_TRUE(trace.Contains("Bcast Message \"as nobody\"\n"));
    EXPECT_TRUE(trace.Contains("Team Message \"team as the other\"\n"));
}

// A client's user message concerns one of its own sims or one it was sent;
// any other id becomes 0. It goes to the game and to no other client.
TEST_F(ServerRelayTest, ClientUserMessagesNameOnlyTheirOwnOrKnownSims)
{
    Enter(2);
    Enter(3);
    Join(4);
    Pass();
    // Client 4 stops at loading, a state in which user messages are already accepted.
    Send(4, KmMultiplayClientInfo(Object(4), 17, "pilot"));
    ASSERT_EQ(Client(4).m_state, KcServer::client_loading);
    const KiSim* ship = MakeSim(2, "kestrel");
    const KiSim* other = MakeSim(3, "osprey");
    ASSERT_TRUE(ship && other);
    const KiSim* known = ServerSim({2});
    const KiSim* unknown = ServerSim({3});
    // Each row holds the id client 2 claims and the id the server must store. Its own id becomes
    // the server's, a server id of an own or known sim stays, and the rest become 0.
    const struct
    {
        unsigned object;
        unsigned id;
    } cases[] = {
        {OwnID(2), ship->ID()},
        {ship->ID(), ship->ID()},
        {known->ID(), known->ID()},
        {unknown->ID(), 0},
        {other->ID(), 0},
        {OwnID(3), 0},
        {0, 0},
    };
    KcTraceCapture trace;
    // The data repeats the claimed id as text, so each stored message can be matched with its row.
    for (const auto& c : cases)
        Tell(2, c.object, std::to_string(c.object));
    Tell(4, OwnID(4), "loading");
    m_device.ClearSent();
    Pass();

    // The extra message is client 4's, sent last; it has no sims, so its id is stored as 0.
    ASSERT_EQ(m_server.m_user_messages.size(), std::size(cases) + 1);
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(m_server.m_user_messages[i].m_id, cases[i].id);
        EXPECT_EQ(m_server.m_user_messages[i].m_type, 5u);
        EXPECT_EQ(m_server.m_user_messages[i].m_data, std::to_string(cases[i].object));
    }
    EXPECT_EQ(m_server.m_user_messages.back().m_id, 0u);
    EXPECT_EQ(m_server.m_user_messages.back().m_data, "loading");
    // The trace shows the translated id, while the data still shows the one the client claimed.
    const std::string expected = "User Message received: id=" + std::to_string(ship->ID()) + " type=5, data=\"" +
                                 std::to_string(OwnID(2)) + "\"\n";
    EXPECT_TRUE(trace.Contains(expected.c_str())) << trace.Text().CString();
    for (unsigned char id : {2, 3})
        EXPECT_TRUE(UserMessages(id).empty());
}

TEST_F(ServerRelayTest, OversizeTextsAndUserDataAreDropped)
{
    Enter(2);
    Enter(3);
    // The limits are the longest lengths accepted. The traces below name the first refused ones:
    // 256 for a text, so the limit is 255, and 1024 for user data, so it is 1023.
    const std::string longest_text(KcServer::m_text_limit, 't');
    const std::string longest_data(KcServer::m_user_data_limit, 'd');
    KcTraceCapture trace;
    Say(2, 0, longest_text);
    Say(2, 0, longest_text + "t");
    // The team name is held to the text limit too, so a short text with a long team name is
    // dropped.
    SayToTeam(2, 0, "short", longest_text + "x");
    SayToTeam(2, 0, longest_text, "red");
    Tell(2, 0, longest_data);
    Tell(2, 0, longest_data + "d");
    m_device.ClearSent();
    Pass();
    // What is left is the plain text and the team text of exactly the limit. The speaker is 0
    // because client 2 has no ship.
    EXPECT_EQ(Texts(3), (std::vector<std::string>{At(longest_text.c_str(), 0), At(longest_text.c_str(), 0)}));
    ASSERT_EQ(m_server.m_user_messages.size(), 1u);
    EXPECT_EQ(m_server.m_user_messages[0].m_data, longest_data);
    EXPECT_TRUE(trace.Contains("Dropped a text of 256 characters from client 2\n")) << trace.Text().CString();
    EXPECT_TRUE(trace.Contains("Dropped a user message of 1024 characters from client 2\n"));
}

// Each client has a fixed allowance per pass, texts and user messages
// together; others' allowances are their own.
TEST_F(ServerRelayTest, EachClientRelaysAFixedNumberPerPass)
{
    Enter(2);
    Enter(3);
    KcTraceCapture trace;
    std::vector<std::string> relayed;
    // One text fewer than the limit, so that the user message after the loop uses up the last
    // place.
    for (unsigned i = 0; i + 1 < KcServer::m_relay_entry_limit; ++i) {
        Say(2, 0, "text " + std::to_string(i));
        relayed.push_back(At(("text " + std::to_string(i)).c_str(), 0));
    }
    Tell(2, 0, "user");
    // Six entries over the allowance, of both kinds, must be dropped with a single line in the
    // trace.
    for (unsigned i = 0; i < 3; ++i) {
        Say(2, 0, "over");
        Tell(2, 0, "over");
    }
    Say(3, 0, "three");
    relayed.push_back(At("three", 0));
    m_device.ClearSent();
    Pass();
    EXPECT_EQ(Texts(3), relayed);
    EXPECT_EQ(m_server.m_user_messages.size(), 1u);
    const std::string once = "Client 2 sent more than " + std::to_string(KcServer::m_relay_entry_limit) +
                             " texts and user messages in one pass";
    const std::string text = trace.Text().CString();
    // First and last occurrence agree when the line appears once, but also when it is absent,
    // which the next check rules out.
    EXPECT_EQ(text.find(once), text.rfind(once));
    EXPECT_NE(text.find(once), std::string::npos);

    // The allowance starts afresh with each pass, so client 2 is heard again.
    Say(2, 0, "next pass");
    m_device.ClearSent();
    Pass();
    EXPECT_EQ(Texts(3), std::vector<std::string>{At("next pass", 0)});
}
