#include "engine/net/Server.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <vector>

#include "engine/net/ServerResolver.h"
#include "engine/utils/BitArchive.h"
#include "engine/world/MultiplayMessages.h"
#include "engine/world/SimMemento.h"
#include "support/CaptureNetworkDevice.h"
#include "support/NetTesting.h"
#include "support/TestClock.h"

namespace
{
typedef KcGenericVector<double> Position;
typedef KcGenericVector<float> Vector;

constexpr unsigned char player = 3;
constexpr unsigned own_id = (unsigned(player) << 24) | 5;

// A collision packet naming the other sim by the given id.
KcBitArchive CollisionPacket(const Vector& velocity, unsigned other_id, const Vector& normal)
{
    KcBitArchive archive(KcArchive::Store);
    float orientation[4] = {1, 0, 0, 0};
    for (float& f : orientation)
        archive << f;
    Vector v = velocity;
    archive << v.x << v.y << v.z;
    float zero = 0;
    float one = 1;
    archive << zero << zero << zero;
    for (int i = 0; i < 9; ++i)
        archive << (i % 4 == 0 ? one : zero);
    archive << other_id;
    double point[3] = {4, 5, 6};
    for (double& d : point)
        archive << d;
    Vector n = normal;
    archive << n.x << n.y << n.z;
    return archive;
}

template<class M>
KcPtr<KmBase> From(unsigned char sender, M* message)
{
    message->SetSenderPlayer(sender);
    return KcPtr<KmBase>(message);
}

// A game's server: every sim is a player's, and attackers are known.
class KcPlayerServer : public KcServer
{
public:
    bool IsPlayerSim(KiSim*) override { return true; }
    void OnPlayerEnter(KiSim* sim) override { m_p_entered = sim; }
    unsigned FindLastAttacker(KiSim*) override { return 99; }
    void OnSimUpdatesSent(KiSim* sim) override { m_updates_sent.push_back(sim); }

    KiSim* m_p_entered = nullptr;
    std::vector<KiSim*> m_updates_sent;
};

class ServerTest : public ::testing::Test
{
protected:
    ServerTest() : m_url(m_templates.WriteTemplate("sims/ship", KcTemplateFolder::ClassSection("KcNetTestSim")))
    {
        m_device.SetSessions(true, false);
        Connect(player);
    }
    // No world here holds the proxies: the test deletes them.
    ~ServerTest() override
    {
        for (unsigned char id : {player, (unsigned char)4})
            if (KcServer::Client* client = m_server.FindClient(id))
                m_server.DeleteProxies(*client);
        KcRegistry::Instance().SetUniqueMachineID(0);
    }

    // A client past the handshake, whose game messages count.
    void Connect(unsigned char id)
    {
        m_server.OnClientConnect(id);
        m_server.FindClient(id)->m_state = KcServer::client_in_game;
    }

    // The client's sim own_id, created on the server from its messages.
    KcNetTestSim* CreateProxy(unsigned char sender = player, unsigned id = own_id)
    {
        KcNetTestSim original;
        original.SetPosition(Position(10, 20, 30));
        original.SetVelocity(Vector(1, 0, 0));
        original.SetName("wren");
        KcTestSimMemento memento(original);
        KcBitArchive packet(KcArchive::Store);
        original.WriteCreatePacket(packet);
        bool complete = true;
        original.WriteUpdatePacket(packet, memento, complete);
        m_server.OnMessage(From(sender, new KmMultiplayCreateSim(id, 0.5f, m_url, false, packet)));
        return Proxy(id);
    }

    KcNetTestSim* Proxy(unsigned id)
    {
        return dynamic_cast<KcNetTestSim*>(KcRegistry::Instance().FindInstance(m_server.ResolveProxyID(id)));
    }

    KcTemplateFolder m_templates;
    KcString m_url;
    KcCaptureNetworkDevice m_device;
    KcPlayerServer m_server;
};
}  // namespace

TEST(ServerLifeTest, ServerNumbersThisMachineAndIsResolved)
{
    {
        KcServer server;
        KcNetTestSim sim;
        EXPECT_EQ(sim.ID() >> 24, 1u);
        ASSERT_NE(KcServerResolver::Instance(), nullptr);
        EXPECT_EQ(KcServerResolver::Instance()->Server(), &server);
        EXPECT_EQ(KcServerResolver::Instance()->ResolveProxyID(12), 0u);
    }
    EXPECT_EQ(KcServerResolver::Instance(), nullptr);
    KcRegistry::Instance().SetUniqueMachineID(0);

    KcServerResolver::Create();
    EXPECT_EQ(KcServerResolver::Instance()->Server(), nullptr);
    EXPECT_EQ(KcServerResolver::Instance()->ResolveProxyID(12), 0u);
    KcServerResolver::Destroy();
    EXPECT_EQ(KcServerResolver::Instance(), nullptr);
}

TEST_F(ServerTest, ClientCreatesAProxyOfItsSim)
{
    KcNetTestSim* proxy = CreateProxy();
    ASSERT_NE(proxy, nullptr);
    EXPECT_EQ(proxy->NetRole(), KiSim::net_role_client_copy);
    EXPECT_EQ(proxy->RemoteID(), own_id);
    EXPECT_TRUE(proxy->IsSimFlagSet(KiSim::sim_networked));
    EXPECT_EQ(proxy->Name(), KcString("wren"));
    EXPECT_EQ(proxy->Position(), Position(10, 20, 30));
    EXPECT_EQ(proxy->Velocity(), Vector(1, 0, 0));
    EXPECT_EQ(m_server.ResolveProxyID(proxy->ID()), own_id);
    EXPECT_EQ(m_server.ResolveProxyID(0), 0u);

    const KiSimMemento* memento = m_server.MementoFromSim(proxy->ID());
    ASSERT_NE(memento, nullptr);
    EXPECT_EQ(memento->Time(), 0.5f);
    EXPECT_EQ(memento->m_position, Position(10, 20, 30));
    EXPECT_EQ(m_server.FindClient(player)->m_p_player_sim, proxy);
    EXPECT_EQ(m_server.m_p_entered, proxy);
}

TEST_F(ServerTest, OnlyTheOwnerCreatesAndOnlyOnce)
{
    Connect(4);
    const int alive = KcTestSim::s_alive;
    // Another client naming player 3's sim, a player not connected, a
    // template that makes no sim.
    EXPECT_EQ(CreateProxy(4, own_id), nullptr);
    EXPECT_EQ(CreateProxy(7, (7u << 24) | 1), nullptr);
    m_url = "ini:/sims/missing";
    EXPECT_EQ(CreateProxy(player, own_id), nullptr);
    EXPECT_EQ(KcTestSim::s_alive, alive);

    m_url = "ini:/sims/ship";
    KcNetTestSim* proxy = CreateProxy();
    ASSERT_NE(proxy, nullptr);
    EXPECT_EQ(CreateProxy(), proxy);
    EXPECT_EQ(KcTestSim::s_alive, alive + 1);
}

TEST_F(ServerTest, ClientsAreIndexedInTableOrderAndFoundByTheirPlayerSim)
{
    Connect(4);
    KcNetTestSim* proxy = CreateProxy(4, (4u << 24) | 1);
    ASSERT_NE(proxy, nullptr);
    const int index = m_server.ClientIndexFromID(proxy->ID());
    ASSERT_GE(index, 0);
    EXPECT_EQ(m_server.ClientAt(unsigned(index)), m_server.FindClient(4));
    EXPECT_EQ(m_server.ClientAt(1u - unsigned(index)), m_server.FindClient(player));
    EXPECT_EQ(m_server.ClientAt(2), nullptr);
    // Player 3 has no player sim, so no id names it.
    EXPECT_EQ(m_server.ClientIndexFromID(0), -1);
    EXPECT_EQ(m_server.ClientIndexFromID(proxy->ID() + 1), -1);
}

TEST_F(ServerTest, UpdatesReachTheProxyInStampOrder)
{
    Connect(4);
    KcNetTestSim* proxy = CreateProxy();
    ASSERT_NE(proxy, nullptr);
    const KiSimMemento& memento = *m_server.MementoFromSim(proxy->ID());
    const struct
    {
        unsigned char sender;
        float stamp;
        unsigned packets;
    } steps[] = {
        {player, 2, 1},
        {player, 2, 2},  // an equal stamp is not older
        {player, 1, 2},  // older: dropped
        {player, std::numeric_limits<float>::quiet_NaN(), 2},
        {4, 3, 2},  // not player 4's sim
        {player, 3, 3},
    };
    for (const auto& step : steps) {
        m_server.OnMessage(
            From(step.sender, new KmMultiplayUpdateSim(own_id, step.stamp, 0, true, KPositionPacket(7))));
        EXPECT_EQ(memento.RecentPacketCount(), step.packets) << int(step.sender) << " " << step.stamp;
    }
    // The proxy follows the track instead of jumping to it.
    EXPECT_EQ(proxy->Position(), Position(10, 20, 30));
}

// The server takes a client's orientation at once; only the position is
// pulled toward the received track.
TEST_F(ServerTest, ProxyTurnsAtOnceButFollowsTheTrack)
{
    KcNetTestSim* proxy = CreateProxy();
    ASSERT_NE(proxy, nullptr);
    KcBitArchive packet(KcArchive::Store);
    packet.StoreBit(false);
    packet.StoreBit(false);
    packet.StoreBit(true);
    double x = 7, zero = 0;
    packet << x << zero << zero;
    packet.StoreBit(true);
    float w = 0, i = 0, j = 1, k = 0;
    packet << w << i << j << k;
    m_server.OnMessage(From(player, new KmMultiplayUpdateSim(own_id, 1, 0, true, packet)));

    EXPECT_EQ(proxy->Orientation(), KcGenericUnitQuaternion<float>(0, 0, 1, 0));
    EXPECT_EQ(proxy->Position(), Position(10, 20, 30));
    const KiSimMemento& memento = *m_server.MementoFromSim(proxy->ID());
    EXPECT_EQ(memento.RecentPacketCount(), 1u);
    EXPECT_EQ(memento.LastPacketPosition(), Position(7, 0, 0));
    EXPECT_EQ(memento.TargetOrientation(), KcGenericUnitQuaternion<float>(1, 0, 0, 0));
}

TEST_F(ServerTest, ClientCollisionWithAServerSimNotifiesTheProxy)
{
    KcNetTestSim* proxy = CreateProxy();
    ASSERT_NE(proxy, nullptr);
    KcNetTestSim server_sim;
    server_sim.SetNetRole(KiSim::net_role_server_sim);
    // The client was sent the server's sim.
    m_server.FindClient(player)->m_known_sims[server_sim.ID()] = server_sim.CreateMemento();
    // The client names its own sim by its own id; the server turns that
    // into the proxy's id.
    m_server.OnMessage(
        From(player, new KmMultiplayCollisionSim(server_sim.ID(), 1,
                                                 CollisionPacket(Vector(0, 2, 0), own_id, Vector(1, 0, 0)))));
    EXPECT_EQ(server_sim.Velocity(), Vector(0, 2, 0));
    ASSERT_EQ(proxy->m_calls.m_network_collision, 1u);
    EXPECT_EQ(proxy->m_p_last_other, &server_sim);
    EXPECT_EQ(proxy->m_network_point, Position(4, 5, 6));
    EXPECT_EQ(proxy->m_network_normal, Vector(-1, 0, 0));

    // Respawning is the server's own business.
    m_server.OnMessage(From(player, new KmMultiplayRespawnSim(server_sim.ID(), 1, Position(9, 9, 9))));
    EXPECT_EQ(server_sim.Position(), Position(KZero));
}

TEST_F(ServerTest, CollisionsAreRecordedForEveryClientThatKnowsTheSim)
{
    KcNetTestSim* proxy = CreateProxy();
    ASSERT_NE(proxy, nullptr);
    KcNetTestSim other;
    m_server.OnCollision(*proxy, other, Position(1, 1, 1), Vector(0, 1, 0));
    m_server.OnCollision(other, *proxy, Position(1, 1, 1), Vector(0, 1, 0));
    const KiSimMemento* memento = m_server.MementoFromSim(proxy->ID());
    ASSERT_TRUE(memento->Collided());
    EXPECT_EQ(memento->CollisionSimID(), other.ID());
    EXPECT_EQ(m_server.MementoFromSim(other.ID()), nullptr);
}

TEST_F(ServerTest, DestroyedPlayerSimLeavesItsClient)
{
    KcNetTestSim* proxy = CreateProxy();
    ASSERT_NE(proxy, nullptr);
    m_server.OnSimDestruction(proxy);
    const KcServer::Client& client = *m_server.FindClient(player);
    EXPECT_EQ(client.m_p_player_sim, nullptr);
    EXPECT_EQ(client.m_last_attacker, 99u);
    EXPECT_EQ(m_server.ResolveProxyID(own_id), 0u);
    // Until the next pass the client's record still knows the sim.
    EXPECT_NE(m_server.MementoFromSim(proxy->ID()), nullptr);
    // The world would delete it; here nobody holds it any more.
    delete proxy;
    m_server.OnSimDestruction(nullptr);
}

// Every pass ends with each client's known sims: collision marks cleared, and
// the game told once per entry, with null for an id that names no sim.
TEST_F(ServerTest, APassEndsWithTheKnownSims)
{
    KcTestClock clock;
    KcNetTestSim* proxy = CreateProxy();
    ASSERT_NE(proxy, nullptr);
    KcNetTestSim other;
    m_server.OnCollision(*proxy, other, Position(1, 1, 1), Vector(0, 1, 0));
    KiSimMemento* gone = proxy->CreateMemento();
    m_server.FindClient(player)->m_known_sims[0x01000777] = gone;
    // Known sims are walked whatever the client's state; in the game the
    // sims outside the world would be destroyed first.
    m_server.FindClient(player)->m_state = KcServer::client_loading;
    m_server.Start();
    clock.Advance(101);
    m_server.Tick();
    EXPECT_FALSE(m_server.MementoFromSim(proxy->ID())->Collided());
    ASSERT_EQ(m_server.m_updates_sent.size(), 2u);
    EXPECT_EQ(std::count(m_server.m_updates_sent.begin(), m_server.m_updates_sent.end(), proxy), 1);
    EXPECT_EQ(std::count(m_server.m_updates_sent.begin(), m_server.m_updates_sent.end(), nullptr), 1);
}
