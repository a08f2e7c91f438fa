/*
 * Checks the tables in which the client files proxies of the server's sims: a lookup between
 * server ids and local ids in both directions, and a memento for each proxy under its local id.
 * The fixture files one proxy, and the tests then look it up, collide it, destroy it or delete it
 * and check which entries remain. Entries have to vanish with the proxy, or later lookups would
 * lead to a sim that is gone.
 */
#include "engine/net/Client.h"

#include <gtest/gtest.h>

#include "engine/world/SimMemento.h"
#include "support/CaptureNetworkDevice.h"
#include "support/NetTesting.h"

namespace
{
constexpr unsigned server_id = (1u << 24) | 40;

// A client session whose client mirrors the server's sim server_id.
class ClientTest : public ::testing::Test
{
protected:
    ClientTest()
    {
        m_device.SetSessions(false, true);
        m_client = KcClient::Create();
        m_proxy = new KcNetTestSim();
        m_proxy->SetNetRole(KiSim::net_role_server_sim);
        m_proxy->SetRemoteID(server_id);
        m_client->AddProxy(*m_proxy, server_id);
    }
    // The proxy goes first, while the client whose tables list it still exists. Tests that delete
    // the proxy themselves set the pointer to null, which makes this delete do nothing.
    ~ClientTest() override
    {
        delete m_proxy;
        KcClient::Destroy();
    }

    KcCaptureNetworkDevice m_device;
    KcClient* m_client = nullptr;
    KcNetTestSim* m_proxy = nullptr;
};
}  // namespace

TEST_F(ClientTest, IsTheInstanceUntilDestroyed)
{
    EXPECT_EQ(KcClient::Instance(), m_client);
    EXPECT_TRUE(KcRegistry::Instance().IsDerivedFrom(KcClient::StaticClassID(), KcObject::StaticClassID()));
    KcClient::Destroy();
    EXPECT_EQ(KcClient::Instance(), nullptr);
    // The proxy's table entries went with the client.
    m_client = KcClient::Create();
    EXPECT_EQ(m_client->MementoFromSim(m_proxy->ID()), nullptr);
}

TEST_F(ClientTest, ResolvesBothNumberings)
{
    // One call translates both ways, depending on which kind of id it is given. An unknown id and
    // 0 both give 0.
    EXPECT_EQ(m_client->ResolveProxyID(server_id), m_proxy->ID());
    EXPECT_EQ(m_client->ResolveProxyID(m_proxy->ID()), server_id);
    EXPECT_EQ(m_client->ResolveProxyID(server_id + 1), 0u);
    EXPECT_EQ(m_client->ResolveProxyID(0), 0u);
}

TEST_F(ClientTest, KeepsAMementoOfTheProxyState)
{
    const KiSimMemento* memento = m_client->MementoFromSim(m_proxy->ID());
    ASSERT_NE(memento, nullptr);
    EXPECT_EQ(memento->SimID(), m_proxy->ID());
    // Mementos are filed by local id, so asking with the server id finds none.
    EXPECT_EQ(m_client->MementoFromSim(server_id), nullptr);
}

TEST_F(ClientTest, RecordsCollisionsOfSimsWithMementos)
{
    KcNetTestSim other;
    KcNetTestSim unmirrored;
    m_client->OnCollision(*m_proxy, other, KcGenericVector<double>(1, 2, 3), KcGenericVector<float>(1, 0, 0));
    // A sim without a memento has nowhere to record the collision; the call must pass over it and
    // not make a memento.
    m_client->OnCollision(unmirrored, other, KcGenericVector<double>(1, 2, 3), KcGenericVector<float>(1, 0, 0));
    const KiSimMemento* memento = m_client->MementoFromSim(m_proxy->ID());
    ASSERT_TRUE(memento->Collided());
    EXPECT_EQ(memento->CollisionSimID(), other.ID());
    EXPECT_EQ(memento->CollisionPoint(), KcGenericVector<double>(1, 2, 3));
    EXPECT_EQ(m_client->MementoFromSim(unmirrored.ID()), nullptr);
}

TEST_F(ClientTest, DestructionReleasesTheProxy)
{
    m_client->OnSimDestruction(m_proxy, 0);
    // Destruction frees the sim from the server's control but does not delete it, so it can still
    // be examined here and is deleted by the fixture.
    EXPECT_EQ(m_proxy->NetRole(), KiSim::net_role_local);
    EXPECT_FALSE(m_proxy->IsSimFlagSet(KiSim::sim_transmit));
    EXPECT_EQ(m_client->MementoFromSim(m_proxy->ID()), nullptr);
    EXPECT_EQ(m_client->ResolveProxyID(server_id), 0u);
    EXPECT_EQ(m_client->ResolveProxyID(m_proxy->ID()), 0u);
    m_client->OnSimDestruction(nullptr, 0);
}

TEST_F(ClientTest, RemovingFromTheTablesKeepsOtherProxies)
{
    // A second proxy filed under the first one's id as a server id.
    KcNetTestSim second;
    // The same number is now a key twice over: the first proxy's local id and the second one's
    // server id. Removing the first must take out just its own entries, after which the number
    // resolves to the second.
    second.SetRemoteID(m_proxy->ID());
    m_client->AddProxy(second, m_proxy->ID());
    m_client->RemoveFromProxyTable(m_proxy);
    EXPECT_EQ(m_client->ResolveProxyID(server_id), 0u);
    EXPECT_EQ(m_client->MementoFromSim(m_proxy->ID()), nullptr);
    EXPECT_EQ(m_client->ResolveProxyID(m_proxy->ID()), second.ID());
    EXPECT_NE(m_client->MementoFromSim(second.ID()), nullptr);
    m_client->RemoveFromProxyTable(nullptr);
}

TEST_F(ClientTest, DeletedProxyLeavesTheTables)
{
    // The id is kept beforehand because the sim cannot be asked after the delete.
    const unsigned id = m_proxy->ID();
    delete m_proxy;
    m_proxy = nullptr;
    EXPECT_EQ(m_client->MementoFromSim(id), nullptr);
    EXPECT_EQ(m_client->ResolveProxyID(server_id), 0u);
}

TEST_F(ClientTest, ADeletedProxyLeavesTheTablesAfterTheSessionEnded)
{
    // Ends the session before the delete: clearing the tables must not depend on being in one.
    m_device.SetSessions(false, false);
    const unsigned id = m_proxy->ID();
    delete m_proxy;
    m_proxy = nullptr;
    EXPECT_EQ(m_client->ResolveProxyID(server_id), 0u);
    EXPECT_EQ(m_client->MementoFromSim(id), nullptr);
}
