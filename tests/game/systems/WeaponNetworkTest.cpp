// Fire messages of a client's weapons, through a joined client session on
// the capture device.
#include <gtest/gtest.h>

#include "../../engine/net/ClientSessionFixture.h"
#include "SystemsTesting.h"
#include "engine/net/GameMessages.h"
#include "game/systems/WeaponLink.h"

namespace
{
// Puts a player's ship armed with test weapons into a joined client's world and checks which fire
// messages the capture device receives. Each test fits weapons, fires them and then calls
// FireMessages, which forgets earlier traffic, runs one client update and picks the fire messages
// out of what was sent. A shot must therefore come before that call to be counted in it.
class WeaponNetworkTest : public ClientSessionFixture
{
protected:
    void SetUp() override
    {
        // The client must have joined before it is asked for its world.
        EnterGame();
        qcLog::Create();
        qcPlayerPilot::Create();
        m_world = m_client.World();
        ASSERT_NE(m_world, nullptr);
        m_ship = new qcShip();
        m_world->PlaceSim(m_ship, KcGenericVector<double>(0, 0, 0));
        m_ship->AttachPilot(qcPlayerPilot::Instance());
        m_target = new qiSim();
        m_world->PlaceSim(m_target, KcGenericVector<double>(0, 0, 300));
    }
    void TearDown() override
    {
        // The ship lets go of the pilot before the pilot is destroyed.
        m_ship->DetachPilot();
        qcPlayerPilot::Destroy();
        qcLog::Destroy();
    }

    // Automatic, named, at the target.
    qcTestWeapon* Fit(const char* name)
    {
        qcTestWeapon* weapon = new qcTestWeapon();
        weapon->SetName(name);
        m_ship->AddSubsim(weapon);
        weapon->SetMode(qiWeapon::M_Automatic);
        weapon->SetTarget(m_target->ID());
        return weapon;
    }

    std::vector<const KmMultiplayFire*> FireMessages()
    {
        // Clearing first limits the result to this one update. The pointers are borrowed from the
        // device's records, so use them before the next call clears those.
        m_device.ClearSent();
        m_client.UpdateWorldToServer();
        std::vector<const KmMultiplayFire*> fired;
        for (const auto& sent : m_device.Sent()) {
            if (const KmMultiplayFire* fire = dynamic_cast<const KmMultiplayFire*>(sent.m_message.Get()))
                fired.push_back(fire);
        }
        return fired;
    }

    KcWorld* m_world = nullptr;
    qcShip* m_ship = nullptr;
    qiSim* m_target = nullptr;
};

TEST_F(WeaponNetworkTest, AClientsShotIsAnnouncedOnceAndANetworkShotNever)
{
    qcTestWeapon* gun = Fit("gun");
    ASSERT_EQ(gun->AttemptToActivateWeapon(0.02f), qiWeapon::FR_Fired);
    std::vector<const KmMultiplayFire*> fired = FireMessages();
    ASSERT_EQ(fired.size(), 1u);
    EXPECT_EQ(fired[0]->Sender(), m_ship->ID());
    EXPECT_EQ(fired[0]->WeaponName(), "gun");
    // The message names the target by the id that ResolveProxyID gives, so the local id is
    // translated before comparing.
    EXPECT_EQ(fired[0]->TargetID(), m_client.ResolveProxyID(m_target->ID()));

    // The weapon still fires on a network request; only the announcement is left out.
    gun->SetExplicitNetworkFiring();
    ASSERT_EQ(gun->AttemptToActivateWeapon(0.02f), qiWeapon::FR_Fired);
    EXPECT_TRUE(FireMessages().empty()) << "a shot from the network is not sent back";
}

TEST_F(WeaponNetworkTest, TwoWeaponsOfALinkFiringInOneTickSendOneMessage)
{
    qcWeaponLink* link = new qcWeaponLink();
    qcTestWeapon* first = Fit("twin");
    qcTestWeapon* second = Fit("twin");
    link->AddWeapon(*first);
    link->AddWeapon(*second);
    m_ship->AddSubsim(link);
    // One step of the link fires both weapons, yet their shared name and tick leave one message.
    link->Simulate(0.02f);
    ASSERT_EQ(first->m_shots.Count(), 1u);
    ASSERT_EQ(second->m_shots.Count(), 1u);
    EXPECT_EQ(FireMessages().size(), 1u);
    link->Simulate(0.02f);
    EXPECT_EQ(FireMessages().size(), 1u) << "one again in the next tick";
}
}  // namespace
