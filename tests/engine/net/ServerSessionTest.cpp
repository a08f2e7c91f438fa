/*
 * Checks a server's session from start to end: bringing it up and down, the handshake with
 * clients, the routing of their messages, pings, and the replies to status queries. The server
 * runs on a test clock and a capture device, so Frame() decides when time passes, and a pass runs
 * only once 100 ms have gone by. Messages from players go through the device, which delivers them
 * on Update(); joins and leaves come as messages of the device itself. A client must join, be
 * asked for its details, send them and report ready before it is in the game. Configuration, query
 * port and machine id are shared by the whole process, so tests put them back.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "engine/net/ControlMessages.h"
#include "engine/net/GameMessages.h"
#include "engine/net/NetworkMessages.h"
#include "engine/net/Server.h"
#include "engine/resources/Config.h"
#include "engine/utils/NativeTime.h"
#include "engine/utils/Registry.h"
#include "engine/world/World.h"
#include "platform/serverquery/QueryReporting.h"
#include "platform/serverquery/QueryRequest.h"
#include "support/CaptureNetworkDevice.h"
#include "support/MessageTesting.h"
#include "support/TestClock.h"
#include "support/TraceCapture.h"
#include "support/UdpTestSocket.h"

namespace
{
// Client ids as the device gives them. The expected traces spell them out as "Client 2" and
// "Client 3".
constexpr unsigned char first = 2;
constexpr unsigned char second = 3;
// The player's id sits in the top byte and the object's number below it: 2 << 24 | 9 is 33554441.
constexpr unsigned client_object = (unsigned(first) << 24) | 9;

// A game's server as the tests need it: protocol 17, a world of its own, and
// a record of what reaches the hooks the game overrides.
class KcTestedServer : public KcServer
{
public:
    // A client has to send this same number with its details; 16 is refused.
    unsigned ProtocolVersion() const override { return 17; }
    KcString PackageName() const override { return "testpack"; }
    bool CheckPlayer(const KcString& name) override { return name != KcString("outcast"); }

    KcWorld* CreateWorld(const KcString&) override
    {
        // Counts the attempts, so a failed creation is counted too.
        ++m_worlds_made;
        return m_make_world ? new KcWorld() : nullptr;
    }
    void DestroyWorld(KcWorld* world) override
    {
        // Adds 1 for a real world and 0 for null, so a call without a world does not count as a
        // destruction.
        m_worlds_destroyed += world != nullptr;
        KcServer::DestroyWorld(world);
    }
    void MaintainClient(Client& client) override
    {
        // One call for each client in each pass. With a single client the counter is therefore the
        // number of passes.
        ++m_maintained;
        KcServer::MaintainClient(client);
    }
    void OnClientMessage(Client& client, KcPtr<KmBase> message) override
    {
        // Recorded before the base class sees it, so the lists show what the server let through to
        // the hook, whatever the handler then makes of it.
        m_game_messages.push_back(message->Name());
        KcServer::OnClientMessage(client, message);
    }
    void OnClientControlMessage(Client& client, KcPtr<KmBase> message) override
    {
        m_control_messages.push_back(message->Name());
        KcServer::OnClientControlMessage(client, message);
    }

    using KcServer::SetGameName;
    using KcServer::SetGameVersion;

    // Set to false, this makes CreateWorld() fail.
    bool m_make_world = true;
    unsigned m_worlds_made = 0;
    unsigned m_worlds_destroyed = 0;
    unsigned m_maintained = 0;
    std::vector<std::string> m_game_messages;
    std::vector<std::string> m_control_messages;
};

// The capture device, also recording how the session was hosted and ended
// and what it was told to send to each player.
class KcHostingDevice : public KcCaptureNetworkDevice
{
public:
    // One protocol is enough for a server that asks for "UDP" or names none.
    KcHostingDevice() { SetProtocols({"UDP"}); }

    bool SetProtocol(int index) override
    {
        // The index stays at -1 when no protocol is ever set, which is how a test recognises a
        // joined lobby session.
        m_protocol = index;
        return KcCaptureNetworkDevice::SetProtocol(index);
    }
    bool HostSession(const KcString& name, unsigned listener, int max_players) override
    {
        // Keeps the values for the test and leaves the answer to the base class, which a test can
        // make fail through Answers().
        m_hosted_name = name;
        m_hosted_max_players = max_players;
        return KcCaptureNetworkDevice::HostSession(name, listener, max_players);
    }
    void EndSession() override
    {
        ++m_sessions_ended;
        KcCaptureNetworkDevice::EndSession();
    }

    void SetProtocols(std::initializer_list<const char*> names)
    {
        KcList<KcString> protocols;
        for (const char* name : names)
            protocols.AddTail(name);
        KcCaptureNetworkDevice::SetProtocols(protocols);
    }
    // Control messages and ordinary ones are kept apart, so a test can count the steps of the
    // handshake without the game's traffic.
    std::vector<KcPtr<KmBase>> ControlsTo(unsigned char player) const { return SentTo(player, true); }
    std::vector<KcPtr<KmBase>> MessagesTo(unsigned char player) const { return SentTo(player, false); }
    // Repeated disconnections of the same player are all counted.
    unsigned Disconnects(unsigned char player) const
    {
        return unsigned(std::count(Disconnected().begin(), Disconnected().end(), player));
    }

    int m_protocol = -1;
    KcString m_hosted_name;
    int m_hosted_max_players = 0;
    unsigned m_sessions_ended = 0;

private:
    std::vector<KcPtr<KmBase>> SentTo(unsigned char player, bool control) const
    {
        std::vector<KcPtr<KmBase>> messages;
        for (const sSent& sent : Sent()) {
            if (sent.m_player == player && sent.m_control == control)
                messages.push_back(sent.m_message);
        }
        return messages;
    }
};

// Query ports of tests answer on the loopback, on a port the system picks.
void QueryOnLoopback()
{
    KcConfig::Instance().SetValue("KcServer", "query_address", "127.0.0.1");
    KcServer::StaticClass()->LoadConfiguration();
    // The port comes after the loading, because the section can carry a query port of its own.
    // BoundQueryPort() tells which port the system picked.
    KcServer::SetQueryPort(0);
}

std::string Reply(void (KcServer::*query)(char*, int) const, const KcServer& server, int length = 1024)
{
    // The filling makes a missing terminator visible: '#' characters would then follow the reply.
    std::vector<char> buffer(size_t(length) + 1, '#');
    (server.*query)(buffer.data(), length);
    return buffer.data();
}

// Owns the clock, the device and the server under test. Nothing is hosted until a test calls
// Host() or Initialise().
class ServerSessionTest : public ::testing::Test
{
protected:
    ServerSessionTest()
    {
        QueryOnLoopback();
        // The members are built before this body runs, so the test clock is already in place when
        // the timer starts from it.
        KnTimeWin32::AppTimerStart();
        KnTimeWin32::Tick();
    }
    ~ServerSessionTest() override
    {
        // Ended here, while the device is still there to take the end of the session. The lines
        // after it put back values that outlive the test.
        m_server.Terminate();
        KcServer::SetQueryPort(26900);
        KcRegistry::Instance().SetUniqueMachineID(0);
    }

    bool Initialise(const char* session = "", unsigned max_players = 0)
    {
        return m_server.Initialise("testworld", "", session, max_players);
    }

    void Host()
    {
        // ASSERT_TRUE returns from the function it stands in when it fails, so this works only in
        // a function without a result.
        ASSERT_TRUE(Initialise());
        m_server.Start();
    }

    // One frame of the given length: the clocks move, then the server ticks.
    void Frame(unsigned milliseconds = 101)
    {
        // The order matters: the server reads the time as of the last Tick() of the timer, so
        // without that call the server would see no time pass. The default of 101 ms is just
        // enough for one pass per frame.
        m_clock.Advance(milliseconds);
        KnTimeWin32::Tick();
        m_server.Tick();
    }

    void Frames(unsigned count, unsigned milliseconds = 101)
    {
        for (unsigned i = 0; i < count; ++i)
            Frame(milliseconds);
    }

    // A message from the player's machine, across the wire form.
    template<class M>
    void Send(unsigned char player, M message)
    {
        // Inject() only queues the message; Update() hands it to the listener, so the server has
        // dealt with it when this returns.
        m_device.Inject(player, message);
        m_device.Update();
    }

    void FromDevice(KmBase* message) { m_device.DeliverDeviceMessage(KcPtr<KmBase>(message)); }
    void Join(unsigned char id) { FromDevice(new KmNetworkClientJoin(0, id)); }
    void Leave(unsigned char id) { FromDevice(new KmNetworkClientLeave(0, id)); }

    // Joins the client and walks it through the handshake into the game.
    void Enter(unsigned char id, unsigned object)
    {
        // Needs a running server. The frame makes the server ask for the details; before that it
        // would ignore them. The details move the client to loading and the ready message into the
        // game, both without another frame.
        Join(id);
        Frame(101);
        Send(id, KmMultiplayClientInfo(object, 17, "wren"));
        Send(id, KmMultiplayClientReady(object));
        ASSERT_EQ(m_server.FindClient(id)->m_state, KcServer::client_in_game);
    }

    // The client must be in the table, since the pointer is not checked.
    unsigned State(unsigned char id) { return m_server.FindClient(id)->m_state; }

    // The server is declared last and so destroyed first, while its device and the clock still
    // exist.
    KcTestClock m_clock;
    KcHostingDevice m_device;
    KcTestedServer m_server;
};
}  // namespace

TEST_F(ServerSessionTest, InitialiseHostsForEightButReportsWhatItWasGiven)
{
    ASSERT_TRUE(Initialise("", 0));
    EXPECT_EQ(m_device.m_hosted_name, KcString("Orrery II game"));
    // With no limit given, 8 are hosted, yet the query reply below still says 0. The name behaves
    // the same way: the session gets a built-in one and the reply an empty one.
    EXPECT_EQ(m_device.m_hosted_max_players, 8);
    EXPECT_EQ(m_device.Listener(), m_server.ID());
    EXPECT_EQ(m_server.World()->Name(), KcString("testworld"));
    EXPECT_TRUE(m_server.IsReporting());
    // Port 0 was asked for, so any other number shows that a port was really opened.
    EXPECT_NE(m_server.BoundQueryPort(), 0);
    EXPECT_EQ(Reply(&KcServer::QueryInfo, m_server),
              "\\hostname\\\\hostport\\0\\mapname\\testworld\\gametype\\DM\\numplayers\\0\\maxplayers\\0"
              "\\gamemode\\openplaying");
}

TEST_F(ServerSessionTest, InitialiseFailuresAreTracedAndLeaveNothingUp)
{
    // The steps stand in the order the server takes them. The two flags tell how far it had come:
    // a world is tried only once the session is up, and from then on a failure has to end the
    // session again.
    const struct
    {
        const char* step;
        const char* trace;
        bool world_made;
        bool session_ended;
    } cases[] = {
        {"protocol", "No protocol specified in server INI file.", false, false},
        {"set_protocol", "Failed to set protocol with network device.", false, false},
        {"connect", "Failed to connect to protocol.", false, false},
        {"host", "Failed to begin network session", false, false},
        {"world", "Server failed to create world \"testworld\"", true, true},
        {"kit", "Gamespy failed to initialise", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.step);
        // The device made last is the one the server uses, so this one takes the place of the
        // fixture's.
        KcHostingDevice device;
        KcTestedServer server;
        const std::string step = c.step;
        // No name in this list contains "UDP", which the server is asked for below.
        if (step == "protocol")
            device.SetProtocols({"IPX"});
        device.Answers().m_set_protocol = step != "set_protocol";
        device.Answers().m_connect_to_address = step != "connect";
        device.Answers().m_host_session = step != "host";
        server.m_make_world = step != "world";
        // The query port cannot be opened on such an address, so the last step fails with
        // everything else already up.
        if (step == "kit") {
            KcConfig::Instance().SetValue("KcServer", "query_address", "not an address");
            KcServer::StaticClass()->LoadConfiguration();
            KcServer::SetQueryPort(0);
        }
        KcTraceCapture trace;
        EXPECT_FALSE(server.Initialise("testworld", "UDP", "", 0));
        EXPECT_TRUE(trace.Contains(c.trace)) << trace.Text().CString();
        EXPECT_EQ(server.m_worlds_made, c.world_made ? 1u : 0u);
        // Only the last failure finds a finished world to destroy. In the "world" case creation
        // was tried but gave nothing.
        EXPECT_EQ(server.m_worlds_destroyed, step == "kit" ? 1u : 0u);
        EXPECT_EQ(server.World(), nullptr);
        EXPECT_EQ(device.m_sessions_ended, c.session_ended ? 1u : 0u);
        EXPECT_FALSE(server.IsReporting());
        // The address is shared by all servers, so the next row needs the loopback back.
        QueryOnLoopback();
    }
}

TEST_F(ServerSessionTest, NoDeviceNoServer)
{
    KcTestedServer server;
    {
        // This device replaces the fixture's as the current one, and its end leaves none, although
        // m_device is still alive.
        KcHostingDevice device;
    }
    KcTraceCapture trace;
    EXPECT_FALSE(server.Initialise("testworld", "", "", 0));
    EXPECT_TRUE(trace.Contains("Failed to set protocol with network device.\n"));
    EXPECT_EQ(server.m_worlds_made, 0u);
    // Nothing to take down; a state change without a kit is nothing either.
    server.SignalStateChange();
    // Neither call needs a kit, a world or a session to have existed.
    server.Terminate();
}

TEST_F(ServerSessionTest, TheFirstProtocolHoldingTheNameIsChosen)
{
    // Both the second and the third name contain "UDP"; the search stops at the first, index 1.
    m_device.SetProtocols({"IPX", "UDP over IPv4", "UDP over IPv6"});
    ASSERT_TRUE(m_server.Initialise("testworld", "UDP", "fleet", 6));
    EXPECT_EQ(m_device.m_protocol, 1);
    EXPECT_EQ(m_device.m_hosted_name, KcString("fleet"));
    EXPECT_EQ(m_device.m_hosted_max_players, 6);
}

// A session a lobby started is joined, not hosted; refused, nothing is up.
TEST_F(ServerSessionTest, ALobbySessionIsJoined)
{
    // The lobby session is there, but joining it is refused until the next answer is set. The
    // server gives up before it tries a world and does not turn to hosting instead.
    m_device.Answers().m_lobby_session = true;
    EXPECT_FALSE(Initialise());
    EXPECT_EQ(m_server.m_worlds_made, 0u);
    m_device.Answers().m_join_lobby_session = true;
    ASSERT_TRUE(Initialise());
    EXPECT_EQ(m_device.Listener(), m_server.ID());
    // Joining skips the choice of a protocol as well as the hosting, so both records keep their
    // initial values.
    EXPECT_EQ(m_device.m_protocol, -1);
    EXPECT_TRUE(m_device.m_hosted_name.IsEmpty());
    EXPECT_NE(m_server.World(), nullptr);
}

TEST_F(ServerSessionTest, TerminateTakesEverythingDown)
{
    Host();
    Join(first);
    KcTraceCapture trace;
    m_server.Terminate();
    EXPECT_FALSE(m_server.IsRunning());
    EXPECT_EQ(m_server.m_worlds_destroyed, 1u);
    // The world is gone, yet the reply below still names it and still counts the client that had
    // joined.
    EXPECT_EQ(m_server.World(), nullptr);
    EXPECT_EQ(m_device.m_sessions_ended, 1u);
    EXPECT_FALSE(m_server.IsReporting());
    // From here on the server says it is going.
    EXPECT_EQ(Reply(&KcServer::QueryInfo, m_server),
              "\\hostname\\\\hostport\\0\\mapname\\testworld\\gametype\\DM\\numplayers\\1\\maxplayers\\0"
              "\\gamemode\\exiting");
}

TEST_F(ServerSessionTest, HandshakeWalksAClientIntoTheGame)
{
    Host();
    Join(first);
    EXPECT_EQ(State(first), KcServer::client_connected);
    // The request for details goes out in a pass, not on joining, so a frame is needed here.
    Frame(101);
    ASSERT_EQ(m_device.ControlsTo(first).size(), 1u);
    EXPECT_STREQ(m_device.ControlsTo(first)[0]->Name(), "KmMultiplaySendClientInfo");
    EXPECT_EQ(m_device.ControlsTo(first)[0]->Sender(), m_server.ID());
    EXPECT_EQ(State(first), KcServer::client_awaiting_info);

    // The answer comes straight from the handling of the message; no frame passes between the
    // details and the world's description.
    Send(first, KmMultiplayClientInfo(client_object, 17, "wren"));
    EXPECT_TRUE(m_device.Joined().empty());
    ASSERT_EQ(m_device.ControlsTo(first).size(), 2u);
    const auto& info = static_cast<const KmMultiplayWorldInfo&>(*m_device.ControlsTo(first)[1]);
    EXPECT_STREQ(info.Name(), "KmMultiplayWorldInfo");
    EXPECT_EQ(info.ProtocolVersion(), 17u);
    EXPECT_EQ(info.WorldName(), KcString("testworld"));
    EXPECT_EQ(info.PackageName(), KcString("testpack"));
    EXPECT_FALSE(info.ArcadeMode());
    EXPECT_EQ(State(first), KcServer::client_loading);

    Send(first, KmMultiplayClientReady(client_object));
    EXPECT_EQ(State(first), KcServer::client_in_game);
    EXPECT_EQ(m_server.FindClient(first)->m_object_id, client_object);
    // Only now does the device count the client towards the limit.
    EXPECT_EQ(m_device.Joined(), std::vector<unsigned char>{first});
    // In the game nothing times out.
    Frames(1000);
    // A thousand frames of 101 ms are 101 s, several times the 15 s after which a silent client in
    // the handshake is sent to again.
    EXPECT_EQ(State(first), KcServer::client_in_game);
    EXPECT_EQ(m_device.ControlsTo(first).size(), 2u);
}

TEST_F(ServerSessionTest, RefusalsGiveTheirReasons)
{
    // In the second row both version and player are wrong and the version is the reason given, so
    // it is checked first.
    const struct
    {
        unsigned version;
        const char* player;
        const char* reason;
    } cases[] = {
        {16, "wren", "Version not compatible"},
        {16, "outcast", "Version not compatible"},
        {17, "outcast", "Player not permitted to join"},
    };
    Host();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        Join(first);
        Frame(101);
        Send(first, KmMultiplayClientInfo(client_object, c.version, c.player));
        ASSERT_EQ(m_device.ControlsTo(first).size(), 2u);
        const auto& rejected = static_cast<const KmMultiplayRejected&>(*m_device.ControlsTo(first)[1]);
        EXPECT_STREQ(rejected.Name(), "KmMultiplayRejected");
        EXPECT_EQ(rejected.Reason(), KcString(c.reason));
        EXPECT_EQ(State(first), KcServer::client_rejected);
        // A rejected client keeps its record until it leaves; without this the next row's join
        // would be ignored as a duplicate.
        Leave(first);
        // Starts the count again, so that index 1 is the answer to this row's details.
        m_device.ClearSent();
    }
}

// The first send, three resends 15 s apart, the rejection at the fourth
// silence and the disconnection 15 s after it, each within the pass after
// the 15 s are up: frames of 70 ms, a pass every second frame.
TEST_F(ServerSessionTest, ASilentClientIsResentToThenRejectedThenDisconnected)
{
    Host();
    Join(first);
    // PingTime() of the frame in which something new was seen. The loop covers 2000 * 70 ms = 140
    // s, well over the 75 s the whole sequence takes.
    std::vector<unsigned> sent_at;
    std::vector<unsigned> disconnected_at;
    for (unsigned frame = 0; frame < 2000; ++frame) {
        Frame(70);
        if (m_device.ControlsTo(first).size() > sent_at.size())
            sent_at.push_back(KcServer::PingTime());
        if (m_device.Disconnects(first) > disconnected_at.size())
            disconnected_at.push_back(KcServer::PingTime());
    }
    // The first request, three resends and the rejection.
    ASSERT_EQ(sent_at.size(), 5u);
    for (unsigned i = 1; i < 4; ++i)
        EXPECT_STREQ(m_device.ControlsTo(first)[i]->Name(), "KmMultiplaySendClientInfo");
    const auto& rejected = static_cast<const KmMultiplayRejected&>(*m_device.ControlsTo(first)[4]);
    EXPECT_EQ(rejected.Reason(), KcString("Control connection timed out"));
    EXPECT_EQ(State(first), KcServer::client_rejected);
    // Disconnected from then on, every pass, until the device says it left.
    ASSERT_GT(disconnected_at.size(), 1u);
    // Appended as the last step, so that the loop can check the gap from rejection to
    // disconnection like the others.
    sent_at.push_back(disconnected_at[0]);
    for (unsigned i = 1; i < sent_at.size(); ++i) {
        // More than 15 s must have passed, and the next pass comes at most 140 ms later, two
        // frames of 70 ms.
        EXPECT_GT(sent_at[i] - sent_at[i - 1], 15000u) << i;
        EXPECT_LE(sent_at[i] - sent_at[i - 1], 15140u) << i;
    }
    EXPECT_LE(disconnected_at[1] - disconnected_at[0], 140u);
    // The server keeps asking for the disconnection; only the device's leave message takes the
    // record away.
    Leave(first);
    EXPECT_EQ(m_server.FindClient(first), nullptr);
}

TEST_F(ServerSessionTest, ClientReplyKeepsALoadingClientAlive)
{
    Host();
    Join(first);
    Frame(101);
    Send(first, KmMultiplayClientInfo(client_object, 17, "wren"));
    // A round is ten frames of 101 ms, 1.01 s. A reply in every tenth round comes about every 10.1
    // s, inside the 15 s, so in 121 s nothing is sent again.
    for (unsigned second_count = 0; second_count < 120; ++second_count) {
        Frames(10);
        if (second_count % 10 == 0)
            Send(first, KmMultiplayClientReply(client_object));
    }
    EXPECT_EQ(m_device.ControlsTo(first).size(), 2u);
    EXPECT_EQ(State(first), KcServer::client_loading);
    // Silent from here: the world's description is sent again.
    Frames(160);
    // The last reply came in round 110. The 90 frames after it and the 160 here are 25.25 s of
    // silence: past 15 s but short of 30 s, hence exactly one resend.
    ASSERT_EQ(m_device.ControlsTo(first).size(), 3u);
    EXPECT_STREQ(m_device.ControlsTo(first)[2]->Name(), "KmMultiplayWorldInfo");
}

TEST_F(ServerSessionTest, AtMostTenPassesASecond)
{
    // Three frames of 33333333 ns fall just short of 100 ms. If each pass waits for the fourth
    // frame, 300 frames give 75 passes, which is why at least 70 are asked for. At 300 frames a
    // second less is lost, so the bound is 90.
    const struct
    {
        unsigned frames_per_second;
        unsigned nanoseconds;
        unsigned least;
    } rates[] = {{30, 33333333, 70}, {300, 3333333, 90}};
    Host();
    Enter(first, client_object);
    for (const auto& rate : rates) {
        SCOPED_TRACE(rate.frames_per_second);
        Frames(10);
        // Only one client is in the table, so this counts passes. The frames before it keep the
        // handshake out of the count.
        m_server.m_maintained = 0;
        for (unsigned frame = 0; frame < rate.frames_per_second * 10; ++frame) {
            m_clock.AdvanceNanoseconds(rate.nanoseconds);
            KnTimeWin32::Tick();
            m_server.Tick();
        }
        EXPECT_LE(m_server.m_maintained, 100u);
        EXPECT_GE(m_server.m_maintained, rate.least);
    }
}

TEST_F(ServerSessionTest, ClientsJoinAndLeaveOnce)
{
    Host();
    Join(first);
    KcTraceCapture trace;
    // The second join must leave the existing record alone; the table still holds one client
    // below.
    Join(first);
    EXPECT_TRUE(trace.Contains("WARNING: Client 2 is already connected - ignoring\n"));
    Leave(second);
    EXPECT_TRUE(trace.Contains("WARNING: Client 3 is not connected - ignoring\n"));
    EXPECT_EQ(m_server.TableCount(), 1u);
    Leave(first);
    EXPECT_TRUE(trace.Contains("Client 2 disconnected from the server\n"));
    EXPECT_EQ(m_server.TableCount(), 0u);
    // The session's end is the device's.
    FromDevice(new KmNetworkSessionLost(0));
    // A lost session is answered with one EndSession() on the device.
    EXPECT_EQ(m_device.m_sessions_ended, 1u);
}

TEST_F(ServerSessionTest, RejectClientRejectsThenDisconnects)
{
    Host();
    Enter(first, client_object);
    // No such client is in the table, so nothing is sent.
    m_server.RejectClient(second, "nobody");
    m_server.RejectClient(first, "cheating");
    // The request for details, the world's description and now the rejection.
    ASSERT_EQ(m_device.ControlsTo(first).size(), 3u);
    EXPECT_EQ(static_cast<const KmMultiplayRejected&>(*m_device.ControlsTo(first)[2]).Reason(), KcString("cheating"));
    EXPECT_EQ(State(first), KcServer::client_rejected);
    EXPECT_EQ(m_device.Disconnects(first), 0u);
    // On a client already rejected the same call disconnects it and marks the record as finished.
    m_server.RejectClient(first, "cheating");
    EXPECT_EQ(m_device.Disconnects(first), 1u);
    EXPECT_EQ(State(first), KcServer::client_finished);
    // The next pass takes the finished record away.
    Frame(101);
    // No leave message is needed here: being finished is enough for the pass to remove the record.
    EXPECT_EQ(m_server.FindClient(first), nullptr);
}

// Server-only messages from a client never reach the handlers; game
// messages do only in the game, and user messages also while loading.
TEST_F(ServerSessionTest, MessagesAreRoutedByKindAndState)
{
    Host();
    Join(first);
    Frame(101);
    // One of each kind that only a server sends, both control and game messages.
    const std::vector<KcPtr<KmBase>> server_only = {
        KcPtr<KmBase>(new KmMultiplaySendClientInfo(1)),
        KcPtr<KmBase>(new KmMultiplayWorldInfo(1, 17, "w", "p", false)),
        KcPtr<KmBase>(new KmMultiplayRejected(1, "no")),
        KcPtr<KmBase>(new KmMultiplayEndGame()),
        KcPtr<KmBase>(new KmMultiplayDestroyPlayer(1, 0, 0)),
        KcPtr<KmBase>(new KmMultiplayRespawnSim(1, 0, KcGenericVector<double>(KZero))),
        KcPtr<KmBase>(new KmMultiplayServerPlayerID(1, 0)),
        KcPtr<KmBase>(new KmMultiplayScores()),
    };
    for (const auto& message : server_only)
        m_device.Inject(first, *message);
    m_device.Update();
    // The device delivered them all, so it is the server that held them back from its hooks.
    EXPECT_EQ(m_device.Dropped(), 0u);
    EXPECT_TRUE(m_server.m_control_messages.empty());
    EXPECT_TRUE(m_server.m_game_messages.empty());

    const struct
    {
        unsigned state;
        bool user;
        bool other;
    } cases[] = {
        {KcServer::client_connected, false, false}, {KcServer::client_awaiting_info, false, false},
        {KcServer::client_loading, true, false},    {KcServer::client_in_game, true, true},
        {KcServer::client_rejected, false, false},  {KcServer::client_finished, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.state);
        // The state is set by hand, so each one can be tried without walking the handshake to it.
        m_server.FindClient(first)->m_state = c.state;
        m_server.m_game_messages.clear();
        Send(first, KmMultiplayUser(client_object, 1, 7, "hello"));
        Send(first, KmMultiplayResendRequest(client_object, 1, 5));
        // The flags count as 0 or 1: while loading only the user message arrives, 1 in all, and in
        // the game both do, 2 in all.
        EXPECT_EQ(m_server.m_game_messages.size(), unsigned(c.user) + unsigned(c.other));
    }
    // Nobody outside the table is heard.
    Send(second, KmMultiplayClientInfo(client_object, 17, "wren"));
    // Client 3 has not joined, so even a well-formed control message from it goes unheard.
    EXPECT_EQ(m_server.m_control_messages.size(), 0u);
}

TEST_F(ServerSessionTest, UnexpectedControlMessagesAreTraced)
{
    Host();
    Join(first);
    KcTraceCapture trace;
    // The ready message comes before the server has even asked for details. It is traced and must
    // not move the client on.
    Send(first, KmMultiplayClientReady(client_object));
    EXPECT_TRUE(trace.Contains("Unexpected control message received and ignored byclient (#2)\n"));
    EXPECT_EQ(State(first), KcServer::client_connected);
}

namespace
{
// Puts one client in the game with pinging enabled. Tests call MaintainClient() or OnMessage()
// directly, so the clock moves only where a test wants it to.
class ServerPingTest : public ServerSessionTest
{
protected:
    void SetUp() override
    {
        Host();
        Enter(first, client_object);
        m_client = m_server.FindClient(first);
        // Ten seconds in, so stamps from before now are real times.
        Frames(100);
        // Enabled only now, so the frames above sent no probe and the sequence has not yet moved.
        m_client->m_ping_enabled = true;
        m_device.ClearSent();
    }

    // The probes sent so far.
    std::vector<const KmMultiplayControlPing*> Probes()
    {
        std::vector<const KmMultiplayControlPing*> probes;
        // The cast relies on pings being the only ordinary messages these tests cause to be sent
        // to the player.
        for (const auto& sent : m_device.MessagesTo(first))
            probes.push_back(static_cast<const KmMultiplayControlPing*>(sent.Get()));
        return probes;
    }

    // The ping read now, as the device reads it, and handed to the server
    // after it waited here held_here ms (whole frames of 100 ms).
    void Deliver(KmMultiplayControlPing ping, unsigned held_here = 0)
    {
        // Writing and reading the message gives it the time of its arrival. Only after that does
        // the clock move, so the wait counts as time held by the server.
        KcPtr<KmBase> read = message_testing::Loaded(ping.ID(), message_testing::Stored(ping));
        for (unsigned held = 0; held < held_here; held += 100) {
            m_clock.Advance(101);
            KnTimeWin32::Tick();
        }
        // The message goes to the server directly and not through the device, so its sender has to
        // be filled in here for the server to find the client.
        read->SetSenderPlayer(first);
        m_server.OnMessage(read);
    }

    // An answer to the probe with that sequence, stamped first and held by
    // the client for hold ms.
    void Answer(unsigned first_stamp, unsigned hold, unsigned sequence, unsigned held_here = 0)
    {
        // A sender of 0 marks an answer and any other a probe: the server's own probes carry 1,
        // and a client's probe in a later test carries 2.
        Deliver(KmMultiplayControlPing(0, first_stamp, hold, sequence), held_here);
    }

    KcServer::Client* m_client = nullptr;
};
}  // namespace

TEST_F(ServerPingTest, ProbesGoEveryEleventhUpdateWithSequencesWrappingTo1)
{
    // 11 * 256 updates give 256 probes, one more than there are sequence numbers, so the wrap is
    // reached.
    for (unsigned update = 0; update < 11 * 256; ++update)
        m_server.MaintainClient(*m_client);
    const auto probes = Probes();
    ASSERT_EQ(probes.size(), 256u);
    for (unsigned i = 0; i < probes.size(); ++i) {
        EXPECT_EQ(probes[i]->Sender(), 1u);
        // Probe 254 carries 255 and probe 255 carries 1 again; 0 is not used.
        EXPECT_EQ(probes[i]->SequenceNumber(), i % 255 + 1) << i;
        unsigned stamps[2] = {};
        probes[i]->TimeStamps(stamps[0], stamps[1]);
        // The second stamp is the time the receiver held the probe, so it is still 0 on the way
        // out.
        EXPECT_EQ(stamps[1], 0u);
    }
    EXPECT_EQ(m_device.Sent().back().m_id, client_object);
    EXPECT_FALSE(m_device.Sent().back().m_guaranteed);
    // Not without a player sim, nor when pinging is off.
    m_device.ClearSent();
    // There are two switches, one in the client's record and one for the server's pinging as a
    // whole, and either one stops the probes. Thirty updates would otherwise bring two.
    m_client->m_ping_enabled = false;
    for (unsigned update = 0; update < 30; ++update)
        m_server.MaintainClient(*m_client);
    m_client->m_ping_enabled = true;
    m_server.SetClientPinging(false);
    for (unsigned update = 0; update < 30; ++update)
        m_server.MaintainClient(*m_client);
    EXPECT_TRUE(Probes().empty());
}

TEST_F(ServerPingTest, AnswersMakeSamplesInSignedArithmetic)
{
    m_client->m_ping_sequence = 7;
    // The clock stands still throughout, so every row can be dated from this one reading.
    const unsigned now = KcServer::PingTime();
    // A sample is half of the round trip less the hold and 20 ms, and at least 0: (300 - 100 - 20)
    // / 2 = 90. The ping is the mean of the samples, rounded down: 90, 0 and 95 give 61. At most
    // five are kept, so the last row drops the 90 and gives (0 + 95 + 190 + 240 + 0) / 5 = 105.
    const struct
    {
        const char* what;
        unsigned first_stamp;
        unsigned hold;
        unsigned sequence;
        unsigned samples;
        unsigned ping;
    } steps[] = {
        {"300 ms round trip, 100 held", now - 300, 100, 7, 1, 90},
        {"another sequence only counts", now - 100, 0, 6, 1, 90},
        {"held longer than the round trip", now - 100, 200, 7, 1, 90},
        {"stamped in the future", now + 5000, 0, 7, 1, 90},
        {"too quick for the allowance: 0", now - 10, 0, 7, 2, 45},
        {"a second or more is no sample", now - 2500, 0, 7, 2, 45},
        {"210 ms", now - 210, 0, 7, 3, 61},
        {"400 ms", now - 400, 0, 7, 4, 93},
        {"500 ms", now - 500, 0, 7, 5, 123},
        {"the oldest of six goes", now - 100, 80, 7, 5, 105},
    };
    unsigned received = 0;
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        Answer(step.first_stamp, step.hold, step.sequence);
        // Each answer counts as received, even one that is refused as a sample for its sequence or
        // its times.
        EXPECT_EQ(m_client->m_pings_received, ++received);
        EXPECT_EQ(m_client->m_latency_samples.Count(), step.samples);
        EXPECT_EQ(m_client->m_ping, step.ping);
    }
}

TEST_F(ServerPingTest, TheServerHoldsAnAnswerTooAndItIsTakenOff)
{
    m_client->m_ping_sequence = 3;
    // 300 ms round trip by the time it is taken: 100 held by the client,
    // 100 more here.
    Answer(KcServer::PingTime() - 200, 100, 3, 100);
    // Both holds come off the round trip: (300 - 100 - 100 - 20) / 2 = 40. Without the server's
    // own share the result would be 90.
    EXPECT_EQ(m_client->m_ping, 40u);
}

TEST_F(ServerPingTest, ProbesFromTheClientAreAnsweredAtOnce)
{
    Deliver(KmMultiplayControlPing(2, 123456, 0, 9), 100);
    ASSERT_EQ(m_device.MessagesTo(first).size(), 1u);
    const auto& answer = static_cast<const KmMultiplayControlPing&>(*m_device.MessagesTo(first)[0]);
    unsigned stamps[2] = {};
    answer.TimeStamps(stamps[0], stamps[1]);
    EXPECT_EQ(answer.Sender(), 0u);
    // The client's stamp comes back unchanged, since only the client's clock can be compared with
    // it. The second stamp tells the client how long the server held the probe.
    EXPECT_EQ(stamps[0], 123456u);
    EXPECT_EQ(stamps[1], 100u);
    EXPECT_EQ(answer.SequenceNumber(), 9u);
    EXPECT_EQ(m_device.Sent().back().m_id, client_object);
    EXPECT_FALSE(m_device.Sent().back().m_guaranteed);
    // A probe is not an answer, so the statistics of the client's ping stay as they were.
    EXPECT_EQ(m_client->m_pings_received, 0u);
}

TEST_F(ServerSessionTest, QueryRepliesAreExact)
{
    m_server.SetGameName("orrery2");
    m_server.SetGameVersion("1.0");
    // A backslash separates the fields of a reply, so one inside a name is replaced by a slash;
    // otherwise it would begin a new field.
    ASSERT_TRUE(Initialise("Wren's \\ fleet", 6));
    m_server.SetQueryTimeLimit(20);
    m_server.SetQueryFragLimit(15);
    EXPECT_EQ(Reply(&KcServer::QueryBasic, m_server), "\\gamename\\orrery2\\gamever\\1.0\\location\\UK");
    EXPECT_EQ(Reply(&KcServer::QueryRules, m_server), "\\timelimit\\20\\fraglimit\\15\\teamplay\\0");
    EXPECT_EQ(Reply(&KcServer::QueryPlayers, m_server), "");

    Join(first);
    Join(second);
    // The names are set directly because both clients are still in the handshake. Queries count
    // and list them all the same, the first with an empty name.
    m_server.FindClient(second)->m_name = "a\\b";
    m_server.FindClient(second)->m_ping = 42;
    EXPECT_EQ(Reply(&KcServer::QueryInfo, m_server),
              "\\hostname\\Wren's / fleet\\hostport\\0\\mapname\\testworld\\gametype\\DM\\numplayers\\2"
              "\\maxplayers\\6\\gamemode\\openplaying");
    EXPECT_EQ(Reply(&KcServer::QueryPlayers, m_server),
              "\\player_0\\\\frags_0\\0\\deaths_0\\0\\skill_0\\0\\ping_0\\0\\team_0\\none"
              "\\player_1\\a/b\\frags_1\\0\\deaths_1\\0\\skill_1\\0\\ping_1\\42\\team_1\\none");
}

// A client names its ship and its team: each entry of the players' reply
// keeps to a bounded length whatever the names.
TEST_F(ServerSessionTest, QueriesCutPlayerAndTeamNames)
{
    Host();
    Join(first);
    const std::string name(1000, 'n');
    m_server.FindClient(first)->m_name = name.c_str();
    // The team name is longer than the limit before its backslash is reached, so only the leading
    // letters are left after the cut.
    m_server.FindClient(first)->m_team = (std::string(40, 't') + "\\x").c_str();
    const std::string limit = std::string(KcServer::m_query_name_limit, 'n');
    EXPECT_EQ(Reply(&KcServer::QueryPlayers, m_server),
              "\\player_0\\" + limit + "\\frags_0\\0\\deaths_0\\0\\skill_0\\0\\ping_0\\0\\team_0\\" +
                  std::string(KcServer::m_query_name_limit, 't'));
}

TEST_F(ServerSessionTest, QueryRepliesAreCutAtTheBuffer)
{
    const std::string whole = "\\timelimit\\0\\fraglimit\\0\\teamplay\\0";
    // The length includes the terminator, so one character fewer fits: 10 gives the nine
    // characters of "\timelimi". The whole reply has 35 characters and needs 36; a length of 1
    // leaves an empty text.
    for (int length : {1, 2, 10, int(whole.size()), int(whole.size()) + 1, int(whole.size()) + 5})
        EXPECT_EQ(Reply(&KcServer::QueryRules, m_server, length), whole.substr(0, size_t(length - 1))) << length;
    // Nothing at all is written into no room.
    char untouched = '#';
    // With a length of 0 there is not even room for the terminator.
    m_server.QueryRules(&untouched, 0);
    EXPECT_EQ(untouched, '#');
}

// Over the wire, answered only inside the server's tick.
TEST_F(ServerSessionTest, TheQueryPortAnswersFromTheTick)
{
    m_server.SetGameName("orrery2");
    m_server.SetGameVersion("1.0");
    Host();
    Join(first);
    KcUdpTestSocket asker;
    ASSERT_TRUE(asker.SendTo(m_server.BoundQueryPort(), serverquery::PaddedRequest("\\status\\")));
    // The request has arrived, but the server looks at the port only in its tick, so waiting
    // brings nothing yet.
    EXPECT_FALSE(asker.Receive(50));
    Frame();
    // No answer becomes an empty text, so the comparison fails instead of reading a value that is
    // not there.
    const std::string answer = asker.Receive(1000).value_or("");
    // A status reply is the basic, info, rules and players replies in this order, closed by the
    // final mark.
    EXPECT_EQ(answer, "\\gamename\\orrery2\\gamever\\1.0\\location\\UK"
                      "\\hostname\\\\hostport\\0\\mapname\\testworld\\gametype\\DM\\numplayers\\1\\maxplayers\\0"
                      "\\gamemode\\openplaying"
                      "\\timelimit\\0\\fraglimit\\0\\teamplay\\0"
                      "\\player_0\\\\frags_0\\0\\deaths_0\\0\\skill_0\\0\\ping_0\\0\\team_0\\none"
                      "\\final\\");
}

// A flood costs each tick one batch of answers at most, and a flooding
// address a few of them.
TEST_F(ServerSessionTest, AQueryFloodIsAnsweredABatchATick)
{
    Host();
    KcUdpTestSocket flooder;
    std::vector<std::unique_ptr<KcUdpTestSocket>> askers;
    const std::string request = serverquery::PaddedRequest("\\rules\\");
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(flooder.SendTo(m_server.BoundQueryPort(), request));
    // Five askers more than one batch, each with its own host number, so that the limit per
    // address does not apply to them.
    for (unsigned char host = 2; host < 2 + serverquery::max_requests_per_process + 5; ++host) {
        askers.push_back(std::make_unique<KcUdpTestSocket>(0, host));
        ASSERT_TRUE(askers.back()->SendTo(m_server.BoundQueryPort(), request));
    }
    // Let the loopback deliver them all before the tick.
    EXPECT_FALSE(flooder.Receive(100));
    const int batch = serverquery::max_requests_per_process;
    const int flood = serverquery::answers_per_address;
    // The first tick answers a full batch. The second answers what is left, the five extra askers
    // and the flooder's share, together 5 + flood. The flooder's requests beyond its share are
    // dropped, so the third tick has nothing to do.
    for (int expected : {batch, int(askers.size()) + flood - batch, 0}) {
        Frame();
        int answers = 0;
        // Waits long while answers are still due and only briefly once the expected number is
        // there, just to catch a surplus.
        while (flooder.Receive(answers < expected ? 200 : 20))
            ++answers;
        for (const auto& asker : askers)
            answers += asker->Receive(answers < expected ? 200 : 0).has_value();
        EXPECT_EQ(answers, expected);
    }
}

TEST(ServerConfigurationTest, TheServerSectionSetsTheClassProperties)
{
    KcConfig& config = KcConfig::Instance();
    // Each value differs from the initial one, so a key that was not read would show. The initial
    // ones are put back below.
    const struct
    {
        const char* key;
        const char* value;
        const char* initial;
    } keys[] = {
        {"ai_bots", "0", "1"},       {"ai_bots_skill", "0.25", "0.6"}, {"arcade_mode", "1", "0"},
        {"ai_bots_count", "5", "0"}, {"query_port", "26950", "26900"}, {"query_location", "DE", "UK"},
    };
    for (const auto& key : keys)
        config.SetValue("KcServer", key.key, key.value);
    KcServer::StaticClass()->LoadConfiguration();
    EXPECT_FALSE(KcServer::QueryAIBots());
    // 0.25 is exact in binary, so the comparison needs no tolerance.
    EXPECT_EQ(KcServer::QueryAIBotsSkillLevel(), 0.25f);
    EXPECT_TRUE(KcServer::QueryArcadeMode());
    EXPECT_EQ(KcServer::QueryAIBotsCount(), 5);
    EXPECT_EQ(KcServer::QueryPort(), 26950);
    {
        KcServer server;
        // The location is read through the reply to a query. The game's name and version are empty
        // because nothing has set them on this server.
        EXPECT_EQ(Reply(&KcServer::QueryBasic, server), "\\gamename\\\\gamever\\\\location\\DE");
    }
    // The properties belong to the class and outlive this test, so they are set back and loaded
    // again.
    for (const auto& key : keys)
        config.SetValue("KcServer", key.key, key.initial);
    KcServer::StaticClass()->LoadConfiguration();
    EXPECT_EQ(KcServer::QueryPort(), 26900);
    EXPECT_FALSE(KcServer::QueryArcadeMode());
    KcRegistry::Instance().SetUniqueMachineID(0);
}

TEST(ServerDeviceTest, ADeviceDestroyedUnderTheServerIsNeverReached)
{
    KcTestClock clock;
    QueryOnLoopback();
    // Declared outside the block, so the server outlives the device it was started with.
    KcTestedServer server;
    {
        KcHostingDevice device;
        ASSERT_TRUE(server.Initialise("testworld", "", "", 0));
        server.Start();
        // Handed to the server directly, so that it has a client to serve once the device is gone.
        server.OnMessage(KcPtr<KmBase>(new KmNetworkClientJoin(0, first)));
    }
    clock.Advance(101);
    // With a device, this pass would send the request for details, the rejection would send a
    // message and the end would close the session. Without one, each of them must do the rest of
    // its work.
    server.Tick();
    server.RejectClient(first, "gone");
    server.Terminate();
    EXPECT_EQ(server.World(), nullptr);
    // There is no fixture here, so the test puts back the shared port and machine id itself.
    KcServer::SetQueryPort(26900);
    KcRegistry::Instance().SetUniqueMachineID(0);
}
