// The multiplayer package's natives of the client side of a session: on a
// client joined through the capture device, on the game's own client, and
// over the director and comms of a flight.
#include <gtest/gtest.h>

#include <string>

#include "../../engine/net/ClientSessionFixture.h"
#include "../../game/DirectorTesting.h"
#include "engine/net/ControlMessages.h"
#include "engine/net/GameMessages.h"
#include "engine/resources/ResourceManager.h"
#include "game/core/CoreTesting.h"
#include "game/frontend/Client.h"
#include "game/hud/Director.h"
#include "game/player/Comms.h"
#include "game/player/Conversation.h"
#include "support/PackageTesting.h"

namespace
{
typedef cNativeCaller C;

// Each test puts the client into a state through delivered messages, setters or a join, and then
// checks what the package's natives report or send. The natives find the client for themselves: no
// test hands them m_client, so an agreement between the two shows that both look at the same
// object.
class ClientNativesTest : public ClientSessionFixture
{
protected:
    // A native that hands back no string object gives "(none)" here, so a missing string can't
    // pass for the empty one that the tests expect, for instance, from rows outside the table.
    std::string Text(const char* native, std::initializer_list<KtQuillValue> args = {})
    {
        const KcScriptString* text = m_natives.CallForString(native, args);
        return text ? text->String().CString() : "(none)";
    }
    // The numbers sit where a wrong width or sign would show: -5 needs a signed field, 32767 is
    // the largest signed 16-bit value, and 200 and 255 would turn into -56 and -1 if they were
    // read as signed bytes. The caller picks the next package, because naming one makes the client
    // report a request to cycle.
    void EndWith(const char* next_package)
    {
        KcList<KcMultiplayGameInfo> rows;
        rows.AddTail(KcMultiplayGameInfo("ace", "red", -5, 200, 3));
        rows.AddTail(KcMultiplayGameInfo("bot", "blue", 32767, 255, 255));
        Deliver(KmMultiplayEndGame(client_session::server_object, rows, "red", next_package, "arena"));
    }

    cNativeCaller m_natives{"qMultiplay"};
};

TEST_F(ClientNativesTest, TheEndGameTableReadsBackRowByRow)
{
    EnterGame();
    // Read before the message arrives, so that the 1 below can only come from the end-game
    // message.
    EXPECT_EQ(m_natives.Call("IsGameEnded").m_unsigned, 0u);
    EndWith("");
    EXPECT_EQ(m_natives.Call("IsGameEnded").m_unsigned, 1u);
    EXPECT_EQ(m_natives.Call("ClientEndGameInfoCount").m_int, 2);
    EXPECT_EQ(Text("ClientEndGameInfoName", {C::Int(0)}), "ace");
    EXPECT_EQ(Text("ClientEndGameInfoTeam", {C::Int(1)}), "blue");
    EXPECT_EQ(m_natives.Call("ClientEndGameInfoFrags", {C::Int(0)}).m_int, -5);
    EXPECT_EQ(m_natives.Call("ClientEndGameInfoFlags", {C::Int(0)}).m_int, 200);
    EXPECT_EQ(m_natives.Call("ClientEndGameInfoDied", {C::Int(1)}).m_int, 255);
    EXPECT_EQ(m_natives.Call("ClientEndGameInfoFrags", {C::Int(1)}).m_int, 32767);
    // With two rows, indexes 0 and 1 are valid; -1 and 2 are their nearest neighbours on either
    // side. They must give empty strings and zeros, not a null string.
    for (int outside : {-1, 2}) {
        EXPECT_EQ(Text("ClientEndGameInfoName", {C::Int(outside)}), "");
        EXPECT_EQ(Text("ClientEndGameInfoTeam", {C::Int(outside)}), "");
        EXPECT_EQ(m_natives.Call("ClientEndGameInfoFlags", {C::Int(outside)}).m_int, 0);
    }
    EXPECT_EQ(m_natives.Call("ClientUID").m_int, m_client.ClientUID());
}

TEST_F(ClientNativesTest, ACycleRequestClearsTheClientsFlagOnlyWithAServerOfItsOwn)
{
    EnterGame();
    EndWith("dogfight");
    // Without this the last check would prove little: the request has to be standing before the
    // natives can be shown to leave it alone.
    ASSERT_TRUE(m_client.ServerRequestCycling());
    m_natives.Call("ClientSetRequestedToCycle", {C::Int(1)});
    EXPECT_EQ(m_natives.Call("ClientRequestedToCycle").m_unsigned, 1u);
    // 256 is 0x100, whose low byte is 0, so this argument turns the flag off although it isn't
    // zero.
    m_natives.Call("ClientSetRequestedToCycle", {C::Int(256)});
    EXPECT_EQ(m_natives.Call("ClientRequestedToCycle").m_unsigned, 0u) << "only the low byte counts";
    EXPECT_TRUE(m_client.ServerRequestCycling()) << "no dedicated server was started here";
}

TEST_F(ClientNativesTest, TheSharedTextsAndFlagsKeepWhatTheyAreGiven)
{
    // Both texts have to be read before the setters run, since this is the check of their starting
    // state.
    EXPECT_EQ(Text("ClientLastAddress"), "");
    EXPECT_EQ(Text("ClientLastSession"), "");
    m_natives.Call("ClientSetLastAddress", {m_natives.Text("127.0.0.1")});
    m_natives.Call("ClientSetLastSession", {m_natives.Text("Corsair's Lair")});
    EXPECT_EQ(Text("ClientLastAddress"), "127.0.0.1");
    EXPECT_EQ(Text("ClientLastSession"), "Corsair's Lair");
    EXPECT_EQ(m_natives.Call("ClientIsTeamGame").m_unsigned, 0u);
    m_natives.Call("ClientSetTeamGame", {C::Int(1)});
    EXPECT_EQ(m_natives.Call("ClientIsTeamGame").m_unsigned, 1u);
    // Puts the team flag back to the 0 it had when the test began, and covers clearing as well as
    // setting.
    m_natives.Call("ClientSetTeamGame", {C::Int(0)});
    EXPECT_EQ(m_natives.Call("IsClient").m_unsigned, 0u) << "not in a session yet";
    Join();
    EXPECT_EQ(m_natives.Call("IsClient").m_unsigned, 1u);
}

TEST_F(ClientNativesTest, UserMessagesToAProxyGoToItsServerSim)
{
    EnterGame();
    qcShip proxy;
    // The remote id is set by hand to tell it from the local one: the native is called with
    // proxy.ID(), while the message has to carry 0x01000042, the id checked as its sender below.
    proxy.SetRemoteID(0x01000042);
    EXPECT_EQ(m_natives.Call("ClientSendUserMessage", {C::Id(proxy.ID()), C::Int(3), m_natives.Text("hi")}).m_unsigned,
              1u);
    // A team message for id 0 is refused with 0, and the list of sent names below must show no
    // trace of it.
    EXPECT_EQ(m_natives.Call("ClientBroadcastTeamMessage", {C::Id(0), m_natives.Text("x"), C::Int(0)}).m_unsigned, 0u);
    // What was sent is looked at only after the clock has moved and the client has ticked, so the
    // test doesn't demand that the native sends at once.
    m_clock.Advance(101);
    m_client.Tick();
    // Has to stay an ASSERT: the next line takes the first sent message and casts it without a
    // check, which is only valid once the list is known to hold exactly one message of this type.
    ASSERT_EQ(SentNames(), (std::vector<std::string>{"KmMultiplayUser"}));
    const auto& user = static_cast<const KmMultiplayUser&>(*m_device.Sent()[0].m_message);
    EXPECT_EQ(user.Sender(), 0x01000042u);
    EXPECT_EQ(user.UserType(), 3u);
    EXPECT_EQ(user.UserData(), "hi");
}

// The game's own client, alone, with a flight's director and comms.
class GameClientNativesTest : public ::testing::Test
{
protected:
    // The members are built before this body runs, so the session and the client already exist
    // when the resources and comms come up.
    GameClientNativesTest()
    {
        KcResourceManager::Instance().Initialise();
        qcComms::Create();
    }
    // Undoes the constructor in reverse, comms before resources. The body runs before the members
    // are destroyed, so the client and session are still there meanwhile.
    ~GameClientNativesTest() override
    {
        qcComms::Destroy();
        KcResourceManager::Instance().Terminate();
    }

    // Declared ahead of the client so that it's built first and destroyed last.
    GameSession m_session;
    qcClient m_client;
    cNativeCaller m_natives{"qMultiplay"};
};

TEST_F(GameClientNativesTest, ThePlayersScoresAreReadAndReset)
{
    m_client.SetPlayerScore(-2);
    m_client.SetKilledCount(4);
    m_client.SetPlayerStats("3 kills");
    EXPECT_EQ(m_natives.Call("ClientFragCount").m_int, -2);
    EXPECT_EQ(m_natives.Call("ClientKilledCount").m_int, 4);
    const KcScriptString* stats = m_natives.CallForString("ClientPlayerStats");
    ASSERT_NE(stats, nullptr);
    EXPECT_EQ(stats->String(), "3 kills");
    EXPECT_EQ(m_natives.Call("ClientResetScores").m_unsigned, 1u);
    EXPECT_EQ(m_client.PlayerScore(), 0);
    EXPECT_EQ(m_client.KilledCount(), 0u);
}

TEST_F(GameClientNativesTest, SayingAddsToTheCurrentConversationAfterLeavingTheTacticalCamera)
{
    qcDirector& director = *qcDirector::Instance();
    // Both rows get a camera, the one the test starts from and the one that ClientSay is expected
    // to switch to.
    for (qcDirector::eCamera row : {qcDirector::CAM_Tactical, qcDirector::CAM_External}) {
        qcDirectorTestAccess::SetCamera(director, row, new FixedCamera(KcGraphicsEngine::sCamera()));
    }
    director.ChangeCamera(qcDirector::CAM_Tactical);
    // Makes sure the flight really starts on the tactical camera; otherwise finding the external
    // one after ClientSay would not show a change.
    ASSERT_EQ(director.Camera(), qcDirector::CAM_Tactical);
    m_natives.Call("ClientSay", {C::Int(0), m_natives.Text("first")});
    EXPECT_EQ(director.Camera(), qcDirector::CAM_External);
    const qcConversation* conversation = qcComms::Instance()->CurrentConversation();
    ASSERT_NE(conversation, nullptr);
    m_natives.Call("ClientSay", {C::Int(0), m_natives.Text("second")});
    EXPECT_EQ(qcComms::Instance()->CurrentConversation(), conversation) << "no second conversation";
    // Two entries mean that the first phrase is still queued, and back() then shows that the
    // second was added behind it. The ASSERT also keeps back() from being called on an empty
    // queue.
    ASSERT_EQ(conversation->Queue().size(), 2u);
    EXPECT_EQ(conversation->Queue().back().m_phrase_key, "second");
}
}  // namespace
