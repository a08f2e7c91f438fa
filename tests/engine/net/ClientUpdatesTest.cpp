/*
 * Checks the traffic about sims between a client in the game and its server, in both directions.
 * Incoming messages create, update, collide, respawn and destroy proxies or call the game's hooks,
 * which log to m_events. Outgoing ones come from UpdateWorldToServer, which compares the world
 * with the client's mementos and empties the message queues in a fixed order. Server ids and local
 * ids differ for proxies, so many checks turn on which of the two a message or hook carries. The
 * helpers build real packets from a throwaway sim, and the capture device shows what was sent.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "ClientSessionFixture.h"
#include "engine/net/GameMessages.h"
#include "engine/utils/BitArchive.h"
#include "engine/utils/NativeTime.h"
#include "engine/utils/Registry.h"
#include "engine/world/SimMemento.h"
#include "engine/world/World.h"
#include "support/NetTesting.h"
#include "support/TraceCapture.h"

namespace
{
using namespace client_session;
typedef KcGenericVector<double> Position;
typedef KcGenericVector<float> Vector;
typedef KcClient::eBcastMessageType eType;

// Server ids: the server's machine is 1.
constexpr unsigned ship_id = (1u << 24) | 40;
constexpr unsigned rock_id = (1u << 24) | 41;

// The packets a server's sim at that place writes: its create packet and a
// complete update packet, or the update alone.
KcBitArchive Packets(const Position& position, bool create)
{
    // This sim never enters a world; it exists to write packets in the format that a proxy reads.
    // The create packet has to come first, as the reader takes the two in that order.
    KcNetTestSim original;
    original.SetPosition(position);
    original.SetVelocity(Vector(1, 0, 0));
    KcTestSimMemento memento(original);
    KcBitArchive archive(KcArchive::Store);
    if (create) {
        original.WriteCreatePacket(archive);
    }
    // Asks for the full state. A partial update could leave out what equals the memento, which was
    // just taken from this same sim.
    bool complete = true;
    original.WriteUpdatePacket(archive, memento, complete);
    return archive;
}

// A client in the game, with the sim template "ini:/sims/ship" of the test
// sims that keep mementos.
class ClientUpdatesTest : public ClientSessionFixture
{
protected:
    // The templates member belongs to the base class and is already constructed when the
    // initialiser list writes the ship template.
    ClientUpdatesTest()
        : m_ship_url(m_templates.WriteTemplate("sims/ship", KcTemplateFolder::ClassSection("KcNetTestSim")))
    {
        // A valid template of a class that is not a sim, for the test of failed creations.
        m_templates.WriteTemplate("sims/notasim", KcTemplateFolder::ClassSection("KcWorld"));
        m_client.m_player_class = "KcNetTestSim";
        EnterGame();
    }

    KcWorld& World() { return *m_client.World(); }

    // Of the ship template unless another is named.
    void Create(unsigned server_id, bool server_sim = true, const char* url = nullptr,
                const Position& at = Position(10, 20, 30), float stamp = 1.0f)
    {
        // The create packet is followed by a full update, so a new proxy has its position from the
        // start.
        const KcBitArchive packets = Packets(at, true);
        Deliver(KmMultiplayCreateSim(server_id, stamp, url ? KcString(url) : m_ship_url, server_sim, packets));
    }
    KcNetTestSim* Proxy(unsigned server_id)
    {
        // Goes from server id to local id through the client's table and from there to the object.
        // The cast gives null for an object of another class.
        return dynamic_cast<KcNetTestSim*>(KcRegistry::Instance().FindInstance(m_client.ResolveProxyID(server_id)));
    }
    void Update(unsigned server_id, float stamp, const Position& at, float delta = 0.05f)
    {
        Deliver(KmMultiplayUpdateSim(server_id, stamp, delta, false, Packets(at, false)));
    }
    unsigned SimCount()
    {
        unsigned count = 0;
        for (KcCompactArrayIterator<KiSim*> it = World().Sims(); !it.IsDone(); it.Next()) {
            ++count;
        }
        return count;
    }

    // The client's own ship, sent to the server.
    KcNetTestSim* AddOwnSim(unsigned flags = KiSim::sim_transmit | KiSim::sim_update)
    {
        auto* sim = new KcNetTestSim();
        sim->SetTemplateName(m_ship_url);
        sim->SetNetRole(KiSim::net_role_client_owned);
        // Clears both flags before setting the wanted ones, so that the sim has exactly the flags
        // asked for whatever its constructor set.
        sim->ClearSimFlag(KiSim::sim_transmit | KiSim::sim_update);
        sim->SetSimFlag(flags);
        World().AddSim(sim);
        return sim;
    }
    // An own sim the server was told of, then taken out of the world but
    // alive; the caller deletes it.
    KcNetTestSim* OwnSimOutOfTheWorld()
    {
        KcNetTestSim* sim = AddOwnSim();
        // The server has to be told while the sim is still in the world; otherwise the client
        // would have no creation to take back. The create message is then cleared from the
        // capture.
        m_client.UpdateWorldToServer();
        m_device.ClearSent();
        World().RemoveSim(sim);
        return sim;
    }
    // The cast is unchecked, so compare SentNames() with the expected names first. An index past
    // the end throws from at().
    template<class M>
    const M& SentAs(unsigned i) const
    {
        return static_cast<const M&>(*m_device.Sent().at(i).m_message);
    }

    KcString m_ship_url;
};
}  // namespace

// The role follows from whether the server or another player owns the sim; the player list also
// depends on the class. In the third case another player's sim is mirrored as a proxy but not
// listed, because its class is not the players' class.
TEST_F(ClientUpdatesTest, MirrorsServerSimsAndOtherPlayersSims)
{
    const struct
    {
        bool m_server_sim;
        const char* m_player_class;
        KiSim::eNetRole m_role;
        bool m_listed;
    } cases[] = {
        {true, "KcNetTestSim", KiSim::net_role_server_sim, false},
        {false, "KcNetTestSim", KiSim::net_role_proxy, true},
        {false, "KcTestSim", KiSim::net_role_proxy, false},
    };
    unsigned server_id = ship_id;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.m_player_class);
        m_client.m_player_class = c.m_player_class;
        // Each case takes a fresh id, since a second create for an id already mirrored would be
        // ignored.
        Create(++server_id, c.m_server_sim);
        KcNetTestSim* proxy = Proxy(server_id);
        ASSERT_NE(proxy, nullptr);
        EXPECT_EQ(proxy->NetRole(), c.m_role);
        EXPECT_EQ(proxy->RemoteID(), server_id);
        EXPECT_EQ(proxy->World(), &World());
        EXPECT_EQ(proxy->Position(), Position(10, 20, 30));
        EXPECT_EQ(m_client.ResolveProxyID(proxy->ID()), server_id);
        ASSERT_NE(m_client.MementoFromSim(proxy->ID()), nullptr);
        EXPECT_EQ(m_client.MementoFromSim(proxy->ID())->m_position, Position(10, 20, 30));
        // Holds for all three cases: the sim at the head of the list is this proxy just when it
        // was expected to be listed.
        EXPECT_EQ(m_client.PlayerID(0) == proxy->ID(), c.m_listed);
    }
    EXPECT_EQ(m_client.PlayerCount(), 1u);
    EXPECT_TRUE(m_device.Sent().empty());
}

TEST_F(ClientUpdatesTest, ASecondCreateForAMirroredSimIsIgnored)
{
    Create(ship_id);
    KcNetTestSim* first = Proxy(ship_id);
    const unsigned sims = SimCount();
    // As the server sends it again after a resend request.
    Create(ship_id, true, nullptr, Position(1, 1, 1));
    // The second create carries another position, so an unchanged count, pointer and position
    // together show that it neither added, replaced nor moved the sim.
    EXPECT_EQ(SimCount(), sims);
    EXPECT_EQ(Proxy(ship_id), first);
    EXPECT_EQ(first->Position(), Position(10, 20, 30));
}

TEST_F(ClientUpdatesTest, TemplatesThatNameNoSimOrNoPlainTemplateMakeNothing)
{
    // The first two urls are well formed but yield no sim, so loading fails. The others are
    // refused for their form: a step to the parent folder, wildcards, a colon after the path,
    // another prefix, no prefix or an empty text.
    const struct
    {
        const char* m_url;
        const char* m_trace;
    } cases[] = {
        {"ini:/sims/missing", "Failed to create sim \"ini:/sims/missing\"\n"},
        {"ini:/sims/notasim", "Failed to create sim \"ini:/sims/notasim\"\n"},
        {"ini:/sims/../sims/ship", "Refused sim template \"ini:/sims/../sims/ship\"\n"},
        {"ini:/sims/sh*", "Refused sim template"},
        {"ini:/sims/sh?p", "Refused sim template"},
        {"ini:/sims/ship:fast", "Refused sim template"},
        {"ini:/sims/ship::fast", "Refused sim template"},
        {"tga:/sims/ship", "Refused sim template"},
        {"/sims/ship", "Refused sim template"},
        {"", "Refused sim template"},
    };
    const unsigned sims = SimCount();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.m_url);
        KcTraceCapture trace;
        Create(ship_id, false, c.m_url);
        EXPECT_TRUE(trace.Contains(c.m_trace)) << trace.Text();
        // A failed creation must leave neither a sim in the world nor an entry in the table.
        EXPECT_EQ(SimCount(), sims);
        EXPECT_EQ(m_client.ResolveProxyID(ship_id), 0u);
    }
    // The plain spelling in other letter cases loads.
    Create(ship_id, false, "INI:\\Sims\\Ship");
    // This also relies on the failures above having left nothing under ship_id, as a leftover
    // entry would make this create a repeated one and have it ignored.
    EXPECT_NE(Proxy(ship_id), nullptr);
}

TEST_F(ClientUpdatesTest, UpdatesApplyInStampOrder)
{
    Create(ship_id, true, nullptr, Position(10, 20, 30), 1.0f);
    KcNetTestSim* proxy = Proxy(ship_id);
    const KiSimMemento& memento = *m_client.MementoFromSim(proxy->ID());
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // An equal stamp still applies, an earlier one does not. NaN needs a check of its own, since
    // every ordered comparison with it is false and a test for "earlier" would let it through. The
    // x values are all different, so the position tells which packet was taken.
    const struct
    {
        float m_stamp;
        float m_delta;
        double m_x;
        bool m_applied;
    } cases[] = {
        {2.0f, 0.05f, 11, true},  {2.0f, 0.07f, 12, true},  // an equal stamp
        {1.5f, 0.05f, 13, false},  // an earlier one
        {nan, 0.05f, 14, false},  {3.0f, nan, 15, false},  {3.0f, 0.02f, 16, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.m_x);
        const unsigned packets = memento.RecentPacketCount();
        Update(ship_id, c.m_stamp, Position(c.m_x, 20, 30), c.m_delta);
        if (c.m_applied) {
            EXPECT_EQ(memento.LastPacketPosition(), Position(c.m_x, 20, 30));
            EXPECT_EQ(memento.LastUpdateTime(), c.m_stamp);
            EXPECT_EQ(memento.NetworkDelay(), c.m_delta);
        } else {
            // A dropped packet must leave no trace in the memento, neither in the packet count nor
            // in the last position.
            EXPECT_EQ(memento.RecentPacketCount(), packets);
            EXPECT_NE(memento.LastPacketPosition(), Position(c.m_x, 20, 30));
        }
    }
    // The stamp 3.0 came twice, first with a NaN delta and then with a good one; the good one was
    // still accepted.
    EXPECT_EQ(memento.LastUpdateTime(), 3.0f);
}

TEST_F(ClientUpdatesTest, MessagesForUnknownSimsAndOutsideTheGameChangeNothing)
{
    // The client is in the game here, but nothing is mirrored under ship_id, so these messages
    // find no sim and no hook is called.
    Update(ship_id, 1.0f, Position(1, 2, 3));
    Deliver(KmMultiplayDestroySim(ship_id, 1.0f));
    Deliver(KmMultiplayRespawnSim(ship_id, 1.0f, Position(1, 2, 3)));
    Deliver(KmMultiplayDestroyPlayer(ship_id, 1.0f, 0));
    EXPECT_TRUE(m_client.m_events.empty());

    m_client.Terminate();
    // Now the client is back in the handshake. The same kinds of message that work in the game
    // must neither create a proxy nor reach the hooks.
    Join();
    Create(ship_id);
    Deliver(KmMultiplayFire(ship_id, 1.0f, "gun", 0, "nobody"));
    EXPECT_EQ(m_client.ResolveProxyID(ship_id), 0u);
    EXPECT_TRUE(m_client.m_events.empty());
}

TEST_F(ClientUpdatesTest, DestroyMessagesReleaseTheProxyAndNameTheAttacker)
{
    Create(ship_id);
    Create(rock_id);
    KcNetTestSim* ship = Proxy(ship_id);
    KcNetTestSim* rock = Proxy(rock_id);
    // The local ids are noted first, because the hooks report local ids while the messages carry
    // server ids.
    const std::string ship_local = std::to_string(ship->ID());
    const std::string rock_local = std::to_string(rock->ID());

    // An attacker the client does not know passes 0.
    Deliver(KmMultiplayDestroyPlayer(ship_id, 1.0f, (1u << 24) | 99));
    Deliver(KmMultiplayDestroySim(rock_id, 1.0f));
    EXPECT_EQ(m_client.m_events,
              (std::vector<std::string>{"destroyed " + ship_local + " by 0", "destroyed " + rock_local + " by 0"}));
    // Both sims outlive their destruction on the network: they turn local and lose their memento
    // and both table entries, but they can still be read.
    for (KcNetTestSim* sim : {ship, rock}) {
        EXPECT_EQ(sim->NetRole(), KiSim::net_role_local);
        EXPECT_EQ(m_client.MementoFromSim(sim->ID()), nullptr);
        EXPECT_EQ(m_client.ResolveProxyID(sim->ID()), 0u);
    }
    EXPECT_EQ(m_client.ResolveProxyID(ship_id), 0u);

    // A known attacker by its local id.
    m_client.m_events.clear();
    Create(ship_id + 10);
    Create(rock_id + 10);
    const std::string victim = std::to_string(Proxy(ship_id + 10)->ID());
    const std::string attacker = std::to_string(Proxy(rock_id + 10)->ID());
    // The message names victim and attacker by server id, and the hook receives both as local ids.
    Deliver(KmMultiplayDestroyPlayer(ship_id + 10, 1.0f, rock_id + 10));
    EXPECT_EQ(m_client.m_events, (std::vector<std::string>{"destroyed " + victim + " by " + attacker}));
}

TEST_F(ClientUpdatesTest, RespawnsMoveTheSimToAFinitePlace)
{
    Create(ship_id);
    KcNetTestSim* ship = Proxy(ship_id);
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // 1e39 is a finite double but lies beyond the largest float, about 3.4e38, and would become
    // infinite when narrowed. Such a place is refused like NaN and infinity.
    const struct
    {
        Position m_at;
        bool m_taken;
    } cases[] = {
        {Position(1, 2, 3), true},    {Position(nan, 2, 3), false},
        {Position(1, inf, 3), false}, {Position(1, 2, 1e39), false},  // beyond a float
        {Position(-4, 5, 6), true},
    };
    for (const auto& c : cases) {
        m_client.m_events.clear();
        // Taken anew in each round, since an accepted respawn earlier in the table has moved the
        // ship.
        const Position before = ship->Position();
        Deliver(KmMultiplayRespawnSim(ship_id, 1.0f, c.m_at));
        if (c.m_taken) {
            EXPECT_EQ(ship->Position(), c.m_at);
            EXPECT_EQ(m_client.m_events, (std::vector<std::string>{"respawn " + std::to_string(ship->ID())}));
        } else {
            // A refused respawn does nothing at all: the ship stays where it was and the game is
            // not told.
            EXPECT_EQ(ship->Position(), before);
            EXPECT_TRUE(m_client.m_events.empty());
        }
    }
}

TEST_F(ClientUpdatesTest, CollisionsReachTheProxy)
{
    Create(ship_id);
    Create(rock_id);
    KcNetTestSim* ship = Proxy(ship_id);
    KcNetTestSim* rock = Proxy(rock_id);
    KcBitArchive packet(KcArchive::Store);
    KcNetTestSim original;
    original.SetVelocity(Vector(0, 3, 0));
    KcTestSimMemento memento(original);
    KcNetTestSim other_on_server;
    // The packet will name this other sim by its id and give the point of impact, which is what
    // the receiving client passes on to its own copy of that sim.
    memento.SetCollisionInfo(other_on_server, Position(4, 5, 6), Vector(0, 0, 1));
    original.WriteCollisionPacket(packet, memento);
    // The packet names the other sim by its server id.
    m_client.RemoveFromProxyTable(rock);
    m_client.AddProxy(*rock, other_on_server.ID());
    Deliver(KmMultiplayCollisionSim(ship_id, 1.0f, packet));
    // The ship takes its new velocity from the packet, while the other party is informed through
    // its network collision call, once and with the point from the packet.
    EXPECT_EQ(ship->Velocity(), Vector(0, 3, 0));
    EXPECT_EQ(rock->m_calls.m_network_collision, 1u);
    EXPECT_EQ(rock->m_network_point, Position(4, 5, 6));
}

TEST_F(ClientUpdatesTest, TextsUsersFireAndScoresReachTheGame)
{
    Create(ship_id);
    const std::string ship_local = std::to_string(Proxy(ship_id)->ID());
    // The hooks differ in the ids they receive. Texts and shots pass on the server ids as sent,
    // while a user message has its sender translated to the local id; a sender of 0 stays 0.
    Deliver(KmMultiplayBroadcastPlayer(ship_id, 1.0f, "hello", eType(3)));
    Deliver(KmMultiplayUser(ship_id, 1.0f, 7, "data"));
    Deliver(KmMultiplayUser(0, 1.0f, 8, "all"));
    Deliver(KmMultiplayFire(ship_id, 1.0f, "gun", rock_id, "rock"));
    KcList<KcMultiplayGameInfo> rows;
    rows.AddTail(KcMultiplayGameInfo("ace", "red", 3, 0, 1));
    rows.AddTail(KcMultiplayGameInfo("bob", "blue", 1, 0, 2));
    Deliver(KmMultiplayScores(server_object, 1.0f, rows, "red"));
    EXPECT_EQ(m_client.m_events, (std::vector<std::string>{
                                     "text hello " + std::to_string(ship_id) + " 3",
                                     "user " + ship_local + " 7 data",
                                     "user 0 8 all",
                                     "fire " + std::to_string(ship_id) + " gun " + std::to_string(rock_id) + " rock",
                                     "scores 2 red",
                                 }));
    // Scores during the game also fill the list that the end of the game uses, so both rows are
    // found there.
    EXPECT_EQ(m_client.EndGameInfo().Count(), 2u);
    EXPECT_TRUE(m_device.Sent().empty());
}

TEST_F(ClientUpdatesTest, TheOwnPlayerLearnsItsServerID)
{
    KcNetTestSim* own = AddOwnSim();
    // The 0 means that no other player is replaced. Until the server names its id for this player,
    // the sim must not be filed under 0, which the lookup below checks.
    m_client.AddOwnPlayer(own->ID(), 0);
    EXPECT_EQ(m_client.OwnPlayerSim(), own->ID());
    EXPECT_EQ(m_client.OwnPlayerServerID(), 0u);
    EXPECT_EQ(m_client.ResolveProxyID(0), 0u);
    // The sender of this message is the server's id for the player. From here on messages with
    // that id reach the client's own sim, as the user message below shows.
    Deliver(KmMultiplayServerPlayerID(ship_id, 1.0f));
    EXPECT_EQ(m_client.OwnPlayerServerID(), ship_id);
    EXPECT_EQ(own->RemoteID(), ship_id);
    EXPECT_EQ(m_client.ResolveProxyID(ship_id), own->ID());
    Deliver(KmMultiplayUser(ship_id, 1.0f, 1, "mine"));
    EXPECT_EQ(m_client.m_events, (std::vector<std::string>{"user " + std::to_string(own->ID()) + " 1 mine"}));
}

TEST_F(ClientUpdatesTest, ThePlayerListHoldsEachPlayerOnceNewestFirst)
{
    KcNetTestSim& a = *AddOwnSim(0);
    KcNetTestSim& b = *AddOwnSim(0);
    KcNetTestSim& c = *AddOwnSim(0);
    m_client.OnNewPlayer(&a);
    m_client.OnNewPlayer(&b);
    // Adding a player again moves it to the head instead of listing it twice, so the order becomes
    // a, b. A null sim is ignored, and an index past the end gives 0.
    m_client.OnNewPlayer(&a);
    m_client.OnNewPlayer(nullptr);
    EXPECT_EQ(m_client.PlayerCount(), 2u);
    EXPECT_EQ(m_client.PlayerID(0), a.ID());
    EXPECT_EQ(m_client.PlayerID(1), b.ID());
    EXPECT_EQ(m_client.PlayerID(2), 0u);
    // The own player replaces another.
    m_client.AddOwnPlayer(c.ID(), a.ID());
    EXPECT_EQ(m_client.PlayerCount(), 2u);
    EXPECT_EQ(m_client.PlayerID(0), c.ID());
    EXPECT_EQ(m_client.PlayerID(1), b.ID());
    m_client.OnPlayerLeave(&b);
    m_client.OnPlayerLeave(nullptr);
    EXPECT_EQ(m_client.PlayerCount(), 1u);
    // A new game starts with no players and empty queues.
    m_client.AddUserMessage(1, 2, "stale");
    m_client.Terminate();
    EXPECT_EQ(m_client.PlayerCount(), 0u);
    EXPECT_EQ(m_client.OwnPlayerSim(), 0u);
    EnterGame();
    m_client.UpdateWorldToServer();
    EXPECT_TRUE(m_device.Sent().empty());
}

TEST_F(ClientUpdatesTest, OwnSimsAreCreatedOnceThenUpdatedWhenTheyMove)
{
    // The two flags act separately. Transmit alone gets the sim created on the server but not
    // updated when it moves; update alone keeps it unknown to the server.
    KcNetTestSim* own = AddOwnSim();
    KcNetTestSim* quiet = AddOwnSim(KiSim::sim_transmit);
    KcNetTestSim* local = AddOwnSim(KiSim::sim_update);
    own->SetPosition(Position(1, 2, 3));
    m_client.UpdateWorldToServer();
    ASSERT_EQ(SentNames(), (std::vector<std::string>{"KmMultiplayCreateSim", "KmMultiplayCreateSim"}));
    for (unsigned i = 0; i < 2; ++i) {
        EXPECT_TRUE(m_device.Sent()[i].m_guaranteed);
        EXPECT_EQ(m_device.Sent()[i].m_player, server_player);
        EXPECT_EQ(m_device.Sent()[i].m_id, server_object);
    }
    const auto& create = SentAs<KmMultiplayCreateSim>(0);
    EXPECT_EQ(create.Sender(), own->ID());
    EXPECT_EQ(create.TemplateName(), m_ship_url);
    EXPECT_FALSE(create.ServerSim());
    // The server reads the create packet and a complete update from it.
    KcNetTestSim copy;
    KcBitArchive archive(KcArchive::Load);
    // The message holds bytes and the archive counts bits, hence the factor 8. The packets are
    // then read in the order they were written.
    archive.SetBits(&create.Data()[0], create.Data().Count() * 8);
    copy.ReadCreatePacket(archive);
    copy.ReadUpdatePacket(archive, 0);
    EXPECT_EQ(copy.Position(), Position(1, 2, 3));
    // An own sim is filed under its own id as its remote id, so the server can use that id in
    // messages back to this client.
    EXPECT_EQ(m_client.ResolveProxyID(own->ID()), own->ID());
    EXPECT_EQ(m_client.MementoFromSim(local->ID()), nullptr);

    const float created_at = create.TimeStamp();
    m_device.ClearSent();
    // The delta is a difference in game time, so the game timer has to run and the clock has to
    // move before the next update, or the delta would be 0.
    KnTimeWin32::GameTimerStart();
    for (unsigned i = 0; i < 2; ++i) {
        m_clock.Advance(100);
        KnTimeWin32::Tick();
    }
    own->SetPosition(Position(2, 2, 3));
    quiet->SetPosition(Position(9, 9, 9));
    m_client.UpdateWorldToServer();
    // Both sims moved, but only the one with the update flag is reported. The sim is known by now,
    // so it gets an update without guaranteed delivery and no second create.
    ASSERT_EQ(SentNames(), (std::vector<std::string>{"KmMultiplayUpdateSim"}));
    EXPECT_FALSE(m_device.Sent()[0].m_guaranteed);
    const auto& update = SentAs<KmMultiplayUpdateSim>(0);
    EXPECT_EQ(update.Sender(), own->ID());
    EXPECT_FALSE(update.IsPlayerSim());
    EXPECT_GT(update.Delta(), 0.0f);
    // The delta is the time since the last packet for this sim, which here was its creation.
    EXPECT_NEAR(update.Delta(), update.TimeStamp() - created_at, 1e-5f);
    auto* memento = static_cast<KcTestSimMemento*>(m_client.MementoFromSim(own->ID()));
    EXPECT_EQ(memento->m_simulate_calls, 1u);
    EXPECT_EQ(memento->m_position, Position(2, 2, 3));

    // At rest: nothing.
    m_device.ClearSent();
    // The memento now matches the sim's state, and without a difference there is nothing to send.
    m_client.UpdateWorldToServer();
    EXPECT_TRUE(m_device.Sent().empty());
}

TEST_F(ClientUpdatesTest, AnOwnSimRemovedFromTheWorldIsDestroyedOnceOnTheServer)
{
    KcNetTestSim* own = OwnSimOutOfTheWorld();
    m_client.UpdateWorldToServer();
    ASSERT_EQ(SentNames(), (std::vector<std::string>{"KmMultiplayDestroySim"}));
    EXPECT_TRUE(m_device.Sent()[0].m_guaranteed);
    EXPECT_EQ(m_device.Sent()[0].m_message->Sender(), own->ID());
    // The memento goes with the destroy message, so the second update finds nothing left to
    // report.
    EXPECT_EQ(m_client.MementoFromSim(own->ID()), nullptr);
    m_device.ClearSent();
    m_client.UpdateWorldToServer();
    EXPECT_TRUE(m_device.Sent().empty());
    delete own;
}

TEST_F(ClientUpdatesTest, AnUpdateSendsInTheStepOrder)
{
    // Step 1: a sim gone from the world; step 2, in world order: a proxy
    // that collided, a new own sim; steps 3 to 6: the queues.
    KcNetTestSim* gone = OwnSimOutOfTheWorld();
    Create(ship_id);
    KcNetTestSim* proxy = Proxy(ship_id);
    KcNetTestSim other;
    // Recorded in the proxy's memento and sent with the next update, even though the sim is the
    // server's.
    m_client.OnCollision(*proxy, other, Position(1, 2, 3), Vector(0, 1, 0));
    KcNetTestSim* own = AddOwnSim();
    // The queues are filled in almost the reverse of the order in which they are sent, so the
    // expected list shows that the order depends on the kind of message and not on the calls.
    m_client.AddResendRequest(rock_id);
    m_client.AddUserMessage(own->ID(), 4, "user");
    m_client.AddBroadcastTeamMessage("red", "to blue", own->ID(), eType(1));
    m_client.AddBroadcastMessage("to all", own->ID(), eType(2));
    m_client.AddFireMessage(own->ID(), "gun", ship_id, "ship");
    m_device.ClearSent();

    m_client.UpdateWorldToServer();
    EXPECT_EQ(SentNames(),
              (std::vector<std::string>{"KmMultiplayDestroySim", "KmMultiplayCollisionSim", "KmMultiplayCreateSim",
                                        "KmMultiplayFire", "KmMultiplayBroadcastTeam", "KmMultiplayBroadcastPlayer",
                                        "KmMultiplayUser", "KmMultiplayResendRequest"}));
    // Only the destroy and the create have guaranteed delivery, since each is sent once and not
    // repeated by later updates.
    const std::vector<bool> guaranteed{true, false, true, false, false, false, false, false};
    for (unsigned i = 0; i < guaranteed.size(); ++i) {
        EXPECT_EQ(m_device.Sent()[i].m_guaranteed, guaranteed[i]) << i;
        EXPECT_FALSE(m_device.Sent()[i].m_control);
        EXPECT_EQ(m_device.Sent()[i].m_id, server_object);
    }
    EXPECT_EQ(SentAs<KmMultiplayDestroySim>(0).Sender(), gone->ID());
    // A proxy is named to the server by the server's own id, while the client's own sims go under
    // their local ids.
    EXPECT_EQ(SentAs<KmMultiplayCollisionSim>(1).Sender(), ship_id);
    // The flag is cleared by sending, so the same collision is not reported again.
    EXPECT_FALSE(m_client.MementoFromSim(proxy->ID())->Collided());
    EXPECT_EQ(SentAs<KmMultiplayCreateSim>(2).Sender(), own->ID());
    const auto& fire = SentAs<KmMultiplayFire>(3);
    EXPECT_EQ(fire.Sender(), own->ID());
    EXPECT_EQ(fire.WeaponName(), "gun");
    EXPECT_EQ(fire.TargetID(), ship_id);
    EXPECT_EQ(fire.TargetName(), "ship");
    const auto& team = SentAs<KmMultiplayBroadcastTeam>(4);
    EXPECT_EQ(team.Team(), "red");
    EXPECT_EQ(team.BcastMessage(), "to blue");
    EXPECT_EQ(team.MessageType(), eType(1));
    EXPECT_EQ(SentAs<KmMultiplayBroadcastPlayer>(5).BcastMessage(), "to all");
    EXPECT_EQ(SentAs<KmMultiplayBroadcastPlayer>(5).Sender(), own->ID());
    EXPECT_EQ(SentAs<KmMultiplayUser>(6).UserData(), "user");
    EXPECT_EQ(SentAs<KmMultiplayResendRequest>(7).Sender(), 0u);
    EXPECT_EQ(SentAs<KmMultiplayResendRequest>(7).ResendSim(), rock_id);

    // Every queue was emptied; the collision went once.
    m_device.ClearSent();
    m_client.UpdateWorldToServer();
    EXPECT_TRUE(m_device.Sent().empty());
    delete gone;
}

TEST_F(ClientUpdatesTest, TheServerMovesTheClientsOwnSimsOnlyByRespawns)
{
    KcNetTestSim* own = AddOwnSim();
    own->SetPosition(Position(1, 2, 3));
    m_client.UpdateWorldToServer();
    // The client's own sim is found under its own id, so the message does resolve; it is the sim's
    // role that has to keep the server from moving it.
    Update(own->ID(), 5.0f, Position(50, 50, 50));
    KcBitArchive collision(KcArchive::Store);
    KcTestSimMemento memento(*own);
    // The packet is written before the velocity changes. If the client applied it, the old
    // velocity would return and the check below would fail.
    own->WriteCollisionPacket(collision, memento);
    own->SetVelocity(Vector(0, 0, 2));
    Deliver(KmMultiplayCollisionSim(own->ID(), 5.0f, collision));
    EXPECT_EQ(own->Position(), Position(1, 2, 3));
    EXPECT_EQ(own->Velocity(), Vector(0, 0, 2));
    // A respawn is the exception: the server chooses the place, so it moves an own sim as well and
    // the game's hook is called.
    Deliver(KmMultiplayRespawnSim(own->ID(), 5.0f, Position(7, 8, 9)));
    EXPECT_EQ(own->Position(), Position(7, 8, 9));
    EXPECT_EQ(m_client.m_events, (std::vector<std::string>{"respawn " + std::to_string(own->ID())}));
}
