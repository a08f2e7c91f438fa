/*
 * Drives the client through a whole session and checks each state it passes: joining, handshake,
 * world to create, creating world, world created and in game, with rejected and disconnected as
 * the ways out. The tests feed a capture device with device events and server messages, then read
 * the client's state, the messages the device captured and the trace. Injected messages wait for a
 * tick of a running client, while delivered ones act at once, so the choice between them decides
 * when a state changes. Making the world and starting it take separate ticks. Many tests run
 * Terminate before a new join, because an initialised client refuses to be initialised again.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ClientSessionFixture.h"
#include "engine/app/System.h"
#include "engine/net/ControlMessages.h"
#include "engine/net/GameMessages.h"
#include "engine/net/NetworkMessages.h"
#include "engine/utils/NativeTime.h"
#include "engine/utils/Registry.h"
#include "engine/world/World.h"
#include "support/TraceCapture.h"

namespace
{
using namespace client_session;

class ClientSessionTest : public ClientSessionFixture
{};
}  // namespace

// Spells out tick by tick the path that the other tests take through Join, SendWorldInfo and
// EnterGame. When one of those helpers seems to fail, this test shows which step broke.
TEST_F(ClientSessionTest, WalksTheHandshakeIntoTheGame)
{
    ASSERT_TRUE(m_client.InitialiseMultiPlayer(0));
    EXPECT_EQ(m_client.State(), KcClient::state_joining);
    EXPECT_TRUE(m_client.IsNetGame());
    EXPECT_EQ(m_device.Listener(), m_client.ID());
    m_client.Start();

    // The client takes its ServerPlayer from this answer when it handles the join, so the answer
    // has to be in place before the tick.
    m_device.Answers().m_host_player_id = server_player;
    m_device.InjectDeviceMessage(new KmNetworkClientJoin(0, 5));
    m_client.Tick();
    EXPECT_EQ(m_client.State(), KcClient::state_handshake);
    EXPECT_EQ(m_client.ClientUID(), 5);
    EXPECT_EQ(m_client.ServerPlayer(), server_player);
    // The uid from the join becomes the top byte of ids given to objects made from now on: an id
    // of (5 << 24) | n shifted right by 24 gives 5. The server's objects carry 1 there, which
    // keeps the two machines' ids apart.
    EXPECT_EQ(KcWorld().ID() >> 24, 5u);

    // The sender of this request is how the client learns the server's object id. Game messages
    // are addressed to that id later, as the user message below shows.
    KmMultiplaySendClientInfo ask(server_object);
    m_device.Inject(server_player, ask);
    m_client.Tick();
    EXPECT_EQ(m_client.ServerObjectID(), server_object);
    ASSERT_EQ(m_device.Sent().size(), 1u);
    const auto& info = m_device.Sent()[0];
    EXPECT_TRUE(info.m_control);
    EXPECT_EQ(info.m_player, server_player);
    const auto& client_info = static_cast<const KmMultiplayClientInfo&>(*info.m_message);
    EXPECT_STREQ(client_info.Name(), "KmMultiplayClientInfo");
    EXPECT_EQ(client_info.Sender(), m_client.ID());
    EXPECT_EQ(client_info.Version(), protocol);
    EXPECT_EQ(client_info.Player(), "player");

    // Accepting the world info just records the names and the arcade flag. The world is made by
    // the next tick, which is why nothing has been created yet at this point.
    SendWorldInfo();
    EXPECT_EQ(m_client.State(), KcClient::state_world_to_create);
    EXPECT_EQ(m_client.WorldName(), "arena");
    EXPECT_EQ(m_client.PackageName(), "dogfight");
    EXPECT_TRUE(m_client.ArcadeMode());

    // A user message queued while loading goes out with the first reply.
    m_client.AddUserMessage(42, 3, "hello");
    // Drops the client info sent earlier, so that index 0 below is the queued user message. The
    // client's own queue is not touched by this.
    m_device.ClearSent();
    // One outer tick covers the whole load: CreateWorld runs inside it and ticks the application
    // nested, with m_progress_steps at 3. The replies captured below went out before this call
    // returned.
    m_client.Tick();
    EXPECT_EQ(m_client.m_created, (std::vector<std::string>{"arena/dogfight"}));
    EXPECT_EQ(m_client.m_state_while_creating, KcClient::state_creating_world);
    EXPECT_EQ(m_client.State(), KcClient::state_world_created);
    EXPECT_EQ(SentNames(), (std::vector<std::string>{"KmMultiplayUser", "KmMultiplayClientReply",
                                                     "KmMultiplayClientReply", "KmMultiplayClientReply"}));
    const auto& user = static_cast<const KmMultiplayUser&>(*m_device.Sent()[0].m_message);
    EXPECT_EQ(user.Sender(), 42u);
    EXPECT_EQ(user.UserType(), 3u);
    EXPECT_EQ(user.UserData(), "hello");
    EXPECT_EQ(user.TimeStamp(), 0.0f);
    // The user message is a game message addressed to the server's object, whereas the reply after
    // it is a control message that carries the client's own id as its sender.
    EXPECT_FALSE(m_device.Sent()[0].m_control);
    EXPECT_EQ(m_device.Sent()[0].m_id, server_object);
    EXPECT_TRUE(m_device.Sent()[1].m_control);
    EXPECT_EQ(m_device.Sent()[1].m_message->Sender(), m_client.ID());
    EXPECT_EQ(m_client.World(), m_client.m_p_made);

    m_device.ClearSent();
    // Starting is a tick of its own: it reports ready and calls Start once but does not tick the
    // world yet. The world's tick count is therefore 0 here and 1 after the following tick.
    m_client.Tick();
    EXPECT_EQ(m_client.State(), KcClient::state_in_game);
    EXPECT_EQ(SentNames(), (std::vector<std::string>{"KmMultiplayClientReady"}));
    EXPECT_TRUE(m_device.Sent()[0].m_control);
    EXPECT_EQ(m_client.m_p_made->m_starts, 1u);
    EXPECT_EQ(m_client.m_p_made->m_ticks, 0u);
    m_client.Tick();
    EXPECT_EQ(m_client.m_p_made->m_ticks, 1u);
    EXPECT_EQ(m_client.State(), KcClient::state_in_game);
}

TEST_F(ClientSessionTest, TheNestedTicksStopWithTheWorld)
{
    Join();
    SendWorldInfo();
    m_client.Tick();
    // Recursion was switched off after the world was made.
    m_device.ClearSent();
    // The same call that drives the client during a load must do nothing once the load is over;
    // otherwise later progress steps would tick the client from inside other code.
    KnSystem::ProgressTick();
    EXPECT_TRUE(m_device.Sent().empty());
}

TEST_F(ClientSessionTest, AnotherProtocolVersionIsRejectedAndAnswersNothing)
{
    // The count is static and carries over from earlier tests, so it is compared with its value
    // before the join and not with a fixed number.
    const unsigned rejected = KcClient::RejectedCount();
    Join();
    KcTraceCapture trace;
    // The client speaks 17 and is told 18. The comparison happens on arrival, so the state has
    // changed before any tick.
    SendWorldInfo(protocol + 1);
    EXPECT_EQ(m_client.State(), KcClient::state_rejected);
    EXPECT_TRUE(trace.Contains("Client has been rejected by the server - reason \"Version not compatible\"\n"));
    EXPECT_EQ(KcClient::RejectedCount(), rejected + 1);
    EXPECT_FALSE(m_device.IsInSession());
    // A further tick shows that the rejected client neither answers nor goes on to make the world
    // it was told about.
    m_client.Tick();
    EXPECT_TRUE(m_device.Sent().empty());
    EXPECT_TRUE(m_client.m_created.empty());
}

// The first three names fail the check of the name itself; the last two pass it but match no
// installed package. In each case the refusal has to come before the name is stored and before
// CreateWorld is called.
TEST_F(ClientSessionTest, APackageNotInstalledHereIsRefused)
{
    const struct
    {
        const char* m_package;
        const char* m_reason;
    } cases[] = {
        {"../dogfight", "Package name \"../dogfight\" is not permitted"},
        {"", "Package name \"\" is not permitted"},
        {"dog fight", "Package name \"dog fight\" is not permitted"},
        {"missing", "Package \"missing\" is not installed"},
        // The description names another package.
        {"renamed", "Package \"renamed\" is not installed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.m_package);
        // The cases share one client, and initialising fails while it is still initialised, so
        // each round ends the previous session first.
        m_client.Terminate();
        Join();
        KcTraceCapture trace;
        SendWorldInfo(protocol, c.m_package);
        // The tick gives a wrongly accepted package the chance to reach CreateWorld, which
        // m_created would then record.
        m_client.Tick();
        EXPECT_EQ(m_client.State(), KcClient::state_rejected);
        EXPECT_TRUE(trace.Contains((std::string("reason \"") + c.m_reason + "\"").c_str())) << trace.Text();
        EXPECT_TRUE(m_client.m_created.empty());
        EXPECT_TRUE(m_client.PackageName().IsEmpty());
    }
}

// A CreateWorld that yields no world sends the client back to joining. That differs from a world
// that was made and then vanished, which the next test expects to be a rejection.
TEST_F(ClientSessionTest, NoWorldGoesBackToJoining)
{
    Join();
    SendWorldInfo();
    m_client.m_make_world = false;
    m_client.Tick();
    EXPECT_EQ(m_client.State(), KcClient::state_joining);
    EXPECT_EQ(m_client.World(), nullptr);
}

TEST_F(ClientSessionTest, AWorldGoneBeforeTheStartIsARejection)
{
    Join();
    SendWorldInfo();
    m_client.Tick();
    ASSERT_EQ(m_client.State(), KcClient::state_world_created);
    // Deletes the world without telling the client. Its World() has to turn null by itself, or the
    // next tick would call Start on a destroyed object.
    delete m_client.m_p_made;
    m_device.ClearSent();
    KcTraceCapture trace;
    m_client.Tick();
    EXPECT_EQ(m_client.State(), KcClient::state_rejected);
    // The line break belongs to the reason and stands before the closing quote, so the searched
    // text must contain it too.
    EXPECT_TRUE(trace.Contains("reason \"Could not create requested world\n\""));
    EXPECT_TRUE(m_device.Sent().empty());
    EXPECT_EQ(m_client.World(), nullptr);
}

// The tick counter died with the world and cannot be read any more, so the rejected state is what
// shows that the client noticed the loss before using the world.
TEST_F(ClientSessionTest, AWorldGoneInTheGameIsNeverTicked)
{
    EnterGame();
    delete m_client.m_p_made;
    m_client.Tick();
    EXPECT_EQ(m_client.State(), KcClient::state_rejected);
}

TEST_F(ClientSessionTest, ASessionLostWhileLoadingKeepsItsState)
{
    Join();
    SendWorldInfo();
    // The loss is injected in the middle of the load, and a nested tick handles it while
    // CreateWorld is still running. When CreateWorld returns, the outer tick must not overwrite
    // disconnected with world created.
    m_client.m_during_creation = [this](unsigned step) {
        if (step == 1) {
            m_device.InjectDeviceMessage(new KmNetworkSessionLost(0));
        }
    };
    m_client.Tick();
    EXPECT_EQ(m_client.State(), KcClient::state_disconnected);
    // The world stays the client's until Terminate.
    EXPECT_EQ(m_client.World(), m_client.m_p_made);
    m_client.Terminate();
    EXPECT_EQ(m_client.World(), nullptr);
    EXPECT_FALSE(m_client.IsInitialised());
}

TEST_F(ClientSessionTest, LeavingAndLosingTheSessionDisconnect)
{
    Join();
    // Delivered device messages act without a tick. The leave also forgets the server player, and
    // a later join starts the handshake again straight from the disconnected state.
    m_device.DeliverDeviceMessage(new KmNetworkClientLeave(0, 5));
    EXPECT_EQ(m_client.State(), KcClient::state_disconnected);
    EXPECT_EQ(m_client.ServerPlayer(), 0);
    m_device.DeliverDeviceMessage(new KmNetworkClientJoin(0, 5));
    EXPECT_EQ(m_client.State(), KcClient::state_handshake);
    m_device.DeliverDeviceMessage(new KmNetworkSessionLost(0));
    EXPECT_EQ(m_client.State(), KcClient::state_disconnected);
    EXPECT_FALSE(m_device.IsInSession());
}

// A host that refuses a join says why through the device; a session lost
// after the join is a disconnection whatever the device last heard.
TEST_F(ClientSessionTest, AJoinTheHostRefusedIsARejectionWithItsReason)
{
    struct sCase
    {
        const char* m_refusal;
        bool m_joined;
        KcClient::eState m_state;
    };
    // The refusal text counts only while the join is pending: the same "The session is full" gives
    // rejected before a join and disconnected after one. With no text, a lost session is a plain
    // disconnection even before the join.
    const sCase cases[] = {
        {"", false, KcClient::state_disconnected},
        {"The session is full", false, KcClient::state_rejected},
        {"The session is full", true, KcClient::state_disconnected},
    };
    for (const sCase& c : cases) {
        m_client.Terminate();
        ASSERT_TRUE(m_client.InitialiseMultiPlayer(0));
        m_client.Start();
        if (c.m_joined) {
            m_device.DeliverDeviceMessage(new KmNetworkClientJoin(0, 5));
        }
        m_device.Answers().m_join_refusal = c.m_refusal;
        KcTraceCapture trace;
        m_device.DeliverDeviceMessage(new KmNetworkSessionLost(0));
        EXPECT_EQ(m_client.State(), c.m_state) << c.m_refusal << c.m_joined;
        // The trace must hold the reason exactly when the state is rejected, so the disconnected
        // cases also check that no rejection was reported.
        const bool traced = trace.Contains("Client has been rejected by the server - reason \"The session is full\"\n");
        EXPECT_EQ(traced, c.m_state == KcClient::state_rejected) << c.m_refusal << c.m_joined;
        EXPECT_FALSE(m_device.IsInSession());
    }
}

TEST_F(ClientSessionTest, ARejectionCountsInTheHandshakeAndTheGame)
{
    Join();
    KcTraceCapture trace;
    // Delivered outside a tick, so the state is already rejected when the call returns. The second
    // half repeats this from inside a running game.
    Deliver(KmMultiplayRejected(server_object, "Server full"));
    EXPECT_EQ(m_client.State(), KcClient::state_rejected);
    EXPECT_TRUE(trace.Contains("Client has been rejected by the server - reason \"Server full\"\n"));

    m_client.Terminate();
    EnterGame();
    Deliver(KmMultiplayRejected(server_object, "Kicked"));
    EXPECT_EQ(m_client.State(), KcClient::state_rejected);
}

TEST_F(ClientSessionTest, TakesHandshakeMessagesFromTheServerPlayerOnly)
{
    Join();
    // Player 4 is not the server player, which is 1. If accepted, these messages would set the
    // server object to 99, reject the client or move it on to making a world, and the three checks
    // below would catch that.
    Deliver(KmMultiplaySendClientInfo(99), 4);
    Deliver(KmMultiplayRejected(99, "forged"), 4);
    Deliver(KmMultiplayWorldInfo(99, protocol, "arena", "dogfight", false), 4);
    Deliver(KmMultiplayControlPing(1, 5, 0, 1), 4);
    EXPECT_EQ(m_client.State(), KcClient::state_handshake);
    EXPECT_EQ(m_client.ServerObjectID(), 0u);
    EXPECT_TRUE(m_device.Sent().empty());
}

TEST_F(ClientSessionTest, DropsWhatOnlyAClientSends)
{
    Join();
    // Each would otherwise name the server's object.
    Deliver(KmMultiplayClientInfo(91, protocol, "me"));
    Deliver(KmMultiplayClientReady(92));
    Deliver(KmMultiplayClientReply(93));
    EXPECT_EQ(m_client.ServerObjectID(), 0u);

    m_client.Terminate();
    EnterGame();
    // Value initialisation gives the enumerator with value 0; the kind of text plays no part in
    // whether a message is dropped.
    const KmMultiplayBroadcastPlayer::eBcastMessageType type{};
    // The team text and the resend request travel from client to server, so they are dropped even
    // when the server player sends them. The player text is taken from player 1 and dropped from
    // player 4, which leaves one recorded id out of four messages.
    Deliver(KmMultiplayBroadcastTeam(server_object, 1, "hi", "red", type));
    Deliver(KmMultiplayResendRequest(server_object, 1, 5));
    Deliver(KmMultiplayBroadcastPlayer(server_object, 1, "hi", type));
    // A game message from another player.
    Deliver(KmMultiplayBroadcastPlayer(server_object, 1, "hi", type), 4);
    EXPECT_EQ(m_client.m_game_messages,
              (std::vector<unsigned>{KmMultiplayBroadcastPlayer::m_KmMultiplayBroadcastPlayer_id}));
}

TEST_F(ClientSessionTest, APingDuringTheHandshakeDoesNotNameTheServer)
{
    Join();
    // A ping can arrive before the server has introduced itself. Taking its sender as the server's
    // object would misaddress later game messages, so the id stays 0 until the request for client
    // info supplies it.
    Deliver(KmMultiplayControlPing(1, 1234, 0, 9));
    EXPECT_EQ(m_client.ServerObjectID(), 0u);
    Deliver(KmMultiplaySendClientInfo(server_object));
    EXPECT_EQ(m_client.ServerObjectID(), server_object);
}

TEST_F(ClientSessionTest, AnswersTheServersPing)
{
    EnterGame();
    // A ping built with 1 as its first argument asks for an answer; the latency tests pass 2 and 0
    // there, and those record a sample instead.
    Deliver(KmMultiplayControlPing(1, 1234, 0, 9));
    ASSERT_EQ(m_device.Sent().size(), 1u);
    const auto& sent = m_device.Sent()[0];
    EXPECT_FALSE(sent.m_control);
    EXPECT_FALSE(sent.m_guaranteed);
    EXPECT_EQ(sent.m_player, server_player);
    EXPECT_EQ(sent.m_id, server_object);
    const auto& answer = static_cast<const KmMultiplayControlPing&>(*sent.m_message);
    // Both start with values other than the expected ones, so a call that left them untouched
    // would fail the checks. The answer returns the stamp 1234 and sequence number 9 unchanged,
    // and the time held is 0 because the test clock did not move.
    unsigned first = 0, held = 1;
    answer.TimeStamps(first, held);
    EXPECT_EQ(answer.Sender(), 0u);
    EXPECT_EQ(first, 1234u);
    EXPECT_EQ(held, 0u);
    EXPECT_EQ(answer.SequenceNumber(), 9);
}

TEST_F(ClientSessionTest, LatencySamplesAreSignedAndNeverWrap)
{
    EnterGame();
    // Advancing the clock alone does not suffice: Tick refreshes the application time. The check
    // for at least 100 keeps now - 100 from wrapping below zero.
    m_clock.Advance(5000);
    KnTimeWin32::Tick();
    const unsigned now = KnTimeWin32::AppTime();
    ASSERT_GE(now, 100u);
    // A sample is half of the round trip less the time held, in seconds: (100 - 20) / 2 gives 40
    // ms, or 0.040. A negative result is dropped, as with 10 - 20. In the last case an unsigned
    // subtraction would wrap to 116 ms and look plausible, yet no sample may be taken.
    const struct
    {
        unsigned m_first;
        unsigned m_held;
        bool m_taken;
        float m_sample;
    } cases[] = {
        {now - 100, 20, true, 0.040f},
        {now - 100, 100, true, 0.0f},
        {now - 10, 20, false, 0},  // held longer than the round trip
        {now + 50, 0, false, 0},  // stamped in the future
        {now - 100, 0xFFFFFFF0u, false, 0},
    };
    for (const auto& c : cases) {
        const unsigned before = m_client.LatencySamples().Count();
        Deliver(KmMultiplayControlPing(2, c.m_first, c.m_held, 1));
        ASSERT_EQ(m_client.LatencySamples().Count(), before + (c.m_taken ? 1 : 0)) << c.m_first << " " << c.m_held;
        if (c.m_taken) {
            EXPECT_FLOAT_EQ(KcList<float>::Value(m_client.LatencySamples().Head()), c.m_sample);
        }
    }
    // Two samples were kept, so the mean is (0.040 + 0) / 2 = 0.020. The dropped ones must not
    // count towards the divisor.
    EXPECT_FLOAT_EQ(m_client.MeanLatency(), 0.020f);
    EXPECT_TRUE(m_device.Sent().empty());
}

TEST_F(ClientSessionTest, KeepsTheNewestFifteenSamples)
{
    EnterGame();
    m_clock.Advance(5000);
    KnTimeWin32::Tick();
    const unsigned now = KnTimeWin32::AppTime();
    // Round i has a round trip of 2 * i ms and so a sample of i ms. Of the samples 0 to 19 the
    // oldest five fall out, leaving 19 at the head, 5 at the tail and a mean of 12 ms.
    for (unsigned i = 0; i < 20; ++i) {
        Deliver(KmMultiplayControlPing(0, now - 2 * i, 0, 1));
    }
    ASSERT_EQ(m_client.LatencySamples().Count(), 15u);
    EXPECT_FLOAT_EQ(KcList<float>::Value(m_client.LatencySamples().Head()), 0.019f);
    EXPECT_FLOAT_EQ(KcList<float>::Value(m_client.LatencySamples().Tail()), 0.005f);
    EXPECT_FLOAT_EQ(m_client.MeanLatency(), 0.012f);
}

TEST_F(ClientSessionTest, AnEndGameWhileLoadingAsksToDisconnect)
{
    Join();
    SendWorldInfo();
    // Injecting at step 0 lets a nested tick handle the end of the game while the world is still
    // being made. The client then notes the end and asks to disconnect without calling OnEndGame,
    // and the load itself still finishes.
    m_client.m_during_creation = [this](unsigned step) {
        if (step == 0) {
            KmMultiplayEndGame end(server_object, {}, "red", "dogfight", "arena");
            m_device.Inject(server_player, end);
        }
    };
    m_client.Tick();
    EXPECT_TRUE(m_client.RequestedDisconnect());
    EXPECT_TRUE(m_client.IsGameEnded());
    EXPECT_TRUE(m_client.m_end_games.empty());
    EXPECT_EQ(m_client.State(), KcClient::state_world_created);
}

// The next package passes through the same checks as the one in the world info, but a failure is
// milder: the game still ends and its rows still arrive, and just the cycling to a next game is
// turned off.
TEST_F(ClientSessionTest, TheNextPackageOfAnEndGameMeetsTheSameCheck)
{
    const struct
    {
        const char* m_next;
        bool m_cycling;
    } cases[] = {{"dogfight", true}, {"", false}, {"../dogfight", false}, {"missing", false}, {"renamed", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.m_next);
        m_client.Terminate();
        // The record belongs to the test's client class and has to be emptied by hand, so that
        // each round finds exactly one entry.
        m_client.m_end_games.clear();
        EnterGame();
        KcList<KcMultiplayGameInfo> rows;
        rows.AddTail(KcMultiplayGameInfo("ace", "red", 3, 0, 1));
        Deliver(KmMultiplayEndGame(server_object, rows, "red", c.m_next, "arena"));
        ASSERT_EQ(m_client.m_end_games.size(), 1u);
        EXPECT_EQ(m_client.m_end_games[0].m_rows, 1u);
        EXPECT_EQ(m_client.m_end_games[0].m_team, "red");
        EXPECT_EQ(m_client.m_end_games[0].m_cycling, c.m_cycling);
        EXPECT_EQ(m_client.ServerRequestCycling(), c.m_cycling);
        EXPECT_EQ(m_client.EndGameInfo().Count(), 1u);
        EXPECT_TRUE(m_client.IsGameEnded());
        EXPECT_FALSE(m_client.RequestedDisconnect());
    }
}

TEST_F(ClientSessionTest, InitialisingTwiceFailsAndChangesNothing)
{
    Join();
    EXPECT_FALSE(m_client.InitialiseMultiPlayer(0));
    EXPECT_FALSE(m_client.InitialiseSinglePlayer());
    const unsigned lobby = KcClient::InitialisedFromLobbyCount();
    // The lobby count goes up by attempts and not by successes, so it rises here although the call
    // fails. State and net game flag must stay those of the session already running.
    EXPECT_FALSE(m_client.InitialiseMultiPlayerFromLobby());
    EXPECT_EQ(KcClient::InitialisedFromLobbyCount(), lobby + 1);
    EXPECT_EQ(m_client.State(), KcClient::state_handshake);
    EXPECT_TRUE(m_client.IsNetGame());
}

TEST_F(ClientSessionTest, AFailedJoinLeavesTheClientUninitialised)
{
    m_device.Answers().m_join_session = false;
    EXPECT_FALSE(m_client.InitialiseMultiPlayer(0));
    const unsigned lobby = KcClient::InitialisedFromLobbyCount();
    EXPECT_FALSE(m_client.InitialiseMultiPlayerFromLobby());
    EXPECT_EQ(KcClient::InitialisedFromLobbyCount(), lobby + 1);
    EXPECT_FALSE(m_client.IsInitialised());
    EXPECT_FALSE(m_client.IsNetGame());
    // The lobby join has an answer of its own; the plain join still fails at this point. The
    // success shows that the failed attempts left nothing behind that blocks a new one.
    m_device.Answers().m_join_lobby_session = true;
    EXPECT_TRUE(m_client.InitialiseMultiPlayerFromLobby());
    EXPECT_EQ(m_client.State(), KcClient::state_joining);
}

TEST_F(ClientSessionTest, NoDeviceNoNetworkGame)
{
    // A device made and deleted leaves none as the instance.
    delete new KcCaptureNetworkDevice();
    // The fixture's m_device is still alive here, so it is the missing instance that makes
    // initialising fail.
    ASSERT_EQ(KiNetworkDevice::Instance(), nullptr);
    EXPECT_FALSE(m_client.InitialiseMultiPlayer(0));
    EXPECT_FALSE(m_client.IsInitialised());
}

// A single player game skips joining and handshake and begins with the world to create. It then
// takes the same two ticks, one to make the world and one to start it, but sends no replies and no
// ready message.
TEST_F(ClientSessionTest, ASinglePlayerGameMakesItsWorldAndStops)
{
    ASSERT_TRUE(m_client.InitialiseSinglePlayer());
    EXPECT_FALSE(m_client.IsNetGame());
    EXPECT_EQ(m_client.State(), KcClient::state_world_to_create);
    m_client.Start();
    m_client.Tick();
    m_client.Tick();
    EXPECT_EQ(m_client.State(), KcClient::state_in_game);
    EXPECT_TRUE(m_device.Sent().empty());
    m_client.Stop();
    EXPECT_FALSE(m_client.IsRunning());
}

// Unlike the single player game above, a network game goes on running after Stop.
TEST_F(ClientSessionTest, StopLeavesANetworkGameRunning)
{
    EnterGame();
    m_client.Stop();
    EXPECT_TRUE(m_client.IsRunning());
}

TEST_F(ClientSessionTest, ANotRunningClientDoesNotTick)
{
    // Start is left out on purpose: initialising does not set the client running, so the tick
    // leaves the injected join unhandled.
    ASSERT_TRUE(m_client.InitialiseMultiPlayer(0));
    m_device.InjectDeviceMessage(new KmNetworkClientJoin(0, 5));
    m_client.Tick();
    EXPECT_EQ(m_client.State(), KcClient::state_joining);
}

TEST_F(ClientSessionTest, ControlMessagesAreResentFourTimesAtMost)
{
    // Nothing has been sent yet, so there is nothing to repeat.
    EXPECT_FALSE(m_client.ResendControlMessage());
    Join();
    // Makes the client send its info, which becomes the message to repeat. Clearing the capture
    // afterwards leaves just the resends to count: four succeed, and the fifth call fails and
    // sends nothing.
    Deliver(KmMultiplaySendClientInfo(server_object));
    m_device.ClearSent();
    for (unsigned i = 0; i < 4; ++i) {
        EXPECT_TRUE(m_client.ResendControlMessage());
    }
    EXPECT_FALSE(m_client.ResendControlMessage());
    EXPECT_EQ(SentNames(), std::vector<std::string>(4, "KmMultiplayClientInfo"));
}

TEST_F(ClientSessionTest, TauntsPastTheEndAreEmpty)
{
    // No taunts are set up here, so even index 0 lies past the end.
    EXPECT_EQ(KcClient::Taunt(0), "[empty]");
}

TEST_F(ClientSessionTest, TerminateDestroysTheWorldAndEndsTheSession)
{
    EnterGame();
    m_client.Terminate();
    EXPECT_FALSE(m_client.IsInitialised());
    EXPECT_EQ(m_client.World(), nullptr);
    EXPECT_FALSE(m_device.IsInSession());
    // A terminated client has no game to tick, and its own ending is no
    // rejection.
    const unsigned rejected = KcClient::RejectedCount();
    m_client.Tick();
    EXPECT_EQ(KcClient::RejectedCount(), rejected);
    EXPECT_NE(m_client.State(), KcClient::state_rejected);
    EXPECT_TRUE(m_client.InitialiseMultiPlayer(0));
}

TEST_F(ClientSessionTest, UpdatesGoToTheServerTenTimesASecond)
{
    EnterGame();
    m_client.AddUserMessage(42, 3, "hello");
    // The interval has to be exceeded and not just reached: at 100 ms nothing goes out, at 101 ms
    // the queued message does.
    m_clock.Advance(100);
    m_client.Tick();
    EXPECT_TRUE(m_device.Sent().empty());
    m_clock.Advance(1);
    m_client.Tick();
    EXPECT_EQ(SentNames(), (std::vector<std::string>{"KmMultiplayUser"}));
    m_client.AddUserMessage(42, 3, "again");
    // Only 50 ms have passed since the last update, so "again" stays queued and the capture, which
    // was not cleared, still holds one message.
    m_clock.Advance(50);
    m_client.Tick();
    EXPECT_EQ(m_device.Sent().size(), 1u);
}
