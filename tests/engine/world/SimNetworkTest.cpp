/*
 * Checks what a sim tells the installed network when it collides, is destroyed or ceases to exist,
 * and how it acts on the answer. The fixture installs a recording network for the length of each
 * test. Its flags play the session and say whether a side is there, and its lists show which side
 * was called. Destroy only marks these sims, so their flags can be read afterwards.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/world/SimNetwork.h"
#include "support/SimTesting.h"

namespace
{
// Answers as a session of the given kind would, with or without the side's
// records, and notes which side each call reached.
class RecordingSimNetwork final : public KiSimNetwork
{
public:
    bool IsServerSession() const override { return m_server_session; }
    bool IsClientSession() const override { return m_client_session; }
    KiSimMemento* MementoFromSim(eSide, unsigned) const override { return nullptr; }
    unsigned ResolveProxyID(eSide, unsigned) const override { return 0; }
    bool OnSimDestruction(eSide side, KiSim&) override
    {
        m_destructions.push_back(side);
        // The answer steers Destroy: for a mirrored sim, true puts the destruction off and false
        // lets it happen at once.
        return m_side_exists;
    }
    void OnCollision(eSide side, KiSim&, KiSim&, const KcGenericVector<double>&, const KcGenericVector<float>&) override
    {
        m_collisions.push_back(side);
    }
    void RemoveFromProxyTable(KiSim&) override { ++m_removals; }

    bool m_server_session = false;
    bool m_client_session = false;
    bool m_side_exists = false;
    std::vector<eSide> m_destructions;
    std::vector<eSide> m_collisions;
    unsigned m_removals = 0;
};

class SimNetworkTest : public ::testing::Test
{
protected:
    void SetUp() override { m_p_previous = KiSimNetwork::Install(&m_network); }
    // m_network dies with the fixture, so the former network has to go back in first.
    void TearDown() override { KiSimNetwork::Install(m_p_previous); }

    RecordingSimNetwork m_network;
    KiSimNetwork* m_p_previous = nullptr;
};
}  // namespace

TEST_F(SimNetworkTest, InstallingReturnsTheNetworkReplacedAndNullRestoresNoSession)
{
    EXPECT_EQ(&KiSimNetwork::Instance(), &m_network);
    EXPECT_EQ(KiSimNetwork::Install(nullptr), &m_network);
    // With both flags raised on the removed network, a false from Instance() can only come from
    // the no-session default.
    m_network.m_server_session = m_network.m_client_session = true;
    EXPECT_FALSE(KiSimNetwork::Instance().IsServerSession());
    EXPECT_FALSE(KiSimNetwork::Instance().IsClientSession());
    // The default is reported as null, so a saved result can go straight back into Install, as
    // TearDown does.
    EXPECT_EQ(KiSimNetwork::Install(&m_network), nullptr);
}

TEST_F(SimNetworkTest, CollisionsGoToTheSideOfTheSession)
{
    struct Case
    {
        bool server;
        bool client;
        std::vector<KiSimNetwork::eSide> expected;
    };
    // With both sessions in one process only the server is told, so a collision is not reported
    // twice. With neither, nobody is told, yet the collided flag is still set.
    const Case cases[] = {{false, false, {}},
                          {true, false, {KiSimNetwork::side_server}},
                          {false, true, {KiSimNetwork::side_client}},
                          {true, true, {KiSimNetwork::side_server}}};
    for (const Case& c : cases) {
        m_network.m_server_session = c.server;
        m_network.m_client_session = c.client;
        m_network.m_collisions.clear();
        KcTestSim sim;
        KcTestSim other;
        sim.OnCollision(other, KcGenericVector<double>(0, 0, 0), KcGenericVector<float>(0, 1, 0));
        EXPECT_EQ(m_network.m_collisions, c.expected) << c.server << c.client;
        EXPECT_TRUE(sim.IsSimFlagSet(KiSim::sim_collided));
    }
}

TEST_F(SimNetworkTest, AHostedSimIsDestroyedAtOnceAfterTheServerHearsOfIt)
{
    m_network.m_server_session = true;
    KcTestSim sim;
    sim.SetNetRole(KiSim::net_role_server_sim);
    sim.Destroy();
    EXPECT_EQ(m_network.m_destructions, std::vector<KiSimNetwork::eSide>{KiSimNetwork::side_server});
    EXPECT_TRUE(sim.IsSimFlagSet(KiSim::sim_destroyed));
}

// The client decides when its sim goes; without a client, or once the
// destruction is confirmed, the sim goes at once.
TEST_F(SimNetworkTest, AMirroredSimWaitsForTheClientWhileOneExists)
{
    m_network.m_client_session = true;
    for (const bool client_exists : {true, false}) {
        m_network.m_side_exists = client_exists;
        m_network.m_destructions.clear();
        KcTestSim sim;
        sim.SetNetRole(KiSim::net_role_proxy);
        sim.Destroy();
        EXPECT_EQ(m_network.m_destructions, std::vector<KiSimNetwork::eSide>{KiSimNetwork::side_client});
        EXPECT_EQ(sim.IsSimFlagSet(KiSim::sim_destroyed), !client_exists);
    }
    m_network.m_side_exists = true;
    // The last pass of the loop left an entry behind.
    m_network.m_destructions.clear();
    KcTestSim confirmed;
    confirmed.SetNetRole(KiSim::net_role_proxy);
    // The client exists again, so only this flag can explain that the sim goes without asking.
    confirmed.SetSimFlag(KiSim::sim_destruction_confirmed);
    confirmed.Destroy();
    EXPECT_TRUE(m_network.m_destructions.empty());
    EXPECT_TRUE(confirmed.IsSimFlagSet(KiSim::sim_destroyed));
}

TEST_F(SimNetworkTest, EverySimLeavesTheProxyTableAsItGoes)
{
    {
        // Leaving the block runs the destructor, which makes the removal by itself: this sim has
        // no role set and Destroy was not called.
        KcTestSim sim;
    }
    EXPECT_EQ(m_network.m_removals, 1u);
}
