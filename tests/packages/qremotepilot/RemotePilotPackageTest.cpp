/*
 * Checks the natives that let the player fly another ship by remote link. The fixture puts the
 * player's own ship and a drone in a world; a link needs the drone to be the player's target and
 * to allow remote connections, and the tests add these conditions one after the other. Ending the
 * link has to give the player the own ship back. A separate test runs the natives with no player
 * pilot at all.
 */
#include <gtest/gtest.h>

#include "game/core/CoreTesting.h"
#include "support/PackageScriptTesting.h"
#include "support/PackageTesting.h"

namespace
{
using C = cNativeCaller;
using tPosition = KcGenericVector<double>;

// Uses no fixture, as that would bring a player pilot. The last call has no result to check: it
// just has to return.
TEST(RemotePilotPackageWithoutPlayerTest, NothingIsLinkedWithoutAPlayerPilot)
{
    cNativeCaller natives("qRemotePilot");
    ASSERT_NE(natives.Package(), nullptr);
    EXPECT_EQ(natives.Package()->NativeCount(), 5u);
    ASSERT_EQ(qcPlayerPilot::Instance(), nullptr);
    EXPECT_FALSE(natives.Call("RemoteActive").Bool());
    EXPECT_FALSE(natives.Call("Install").Bool());
    EXPECT_EQ(natives.Call("ReturnCurrentRemoteVessel").m_unsigned, 0u);
    natives.Call("DeactivateConnection");
}

// The player flying a ship, with a drone ahead.
class RemotePilotPackageTest : public ::testing::Test
{
protected:
    RemotePilotPackageTest()
    {
        m_world.Add(m_p_own, tPosition(0, 0, 0));
        m_world.Add(m_p_drone, tPosition(0, 0, 100));
        m_p_own->AttachPilot(qcPlayerPilot::Instance());
        KcRegistry::Instance().FinishInstanceRegistration();
    }
    // The drone as the player's only contact and target.
    void TargetDrone()
    {
        qcContact contact;
        contact.m_id = m_p_drone->ID();
        contact.m_range = 100;
        contact.m_disposition = 2;
        contact.m_flags = qcContact::CF_Neutral | qcContact::CF_Vessel;
        qcPlayerContactList* p_list = qcPlayerContactList::Instance();
        p_list->PreProcess();
        p_list->Process(contact);
        p_list->PostProcess();
        p_list->TargetSim(m_p_drone->ID());
        ASSERT_NE(p_list->Target(), nullptr);
    }
    static KtQuillValue Id(const KcObject* object) { return C::Id(object->ID()); }

    GameSession m_session;
    GameWorld m_world;
    qcShip* m_p_own = new qcShip();
    qcShip* m_p_drone = new qcShip();
    cNativeCaller m_natives{"qRemotePilot"};
};

TEST_F(RemotePilotPackageTest, ALinkNeedsATargetThatTakesIt)
{
    EXPECT_FALSE(m_natives.Call("Install").Bool()) << "nothing targeted";
    EXPECT_EQ(m_natives.Call("ReturnCurrentRemoteVessel").m_unsigned, 0u) << "the own ship is no remote vessel";
    TargetDrone();
    // Without the second argument the flag reads as off, so the drone is targeted but still
    // refuses the link.
    m_natives.Call("EnableRemoteConnection", {Id(m_p_drone)});
    EXPECT_FALSE(m_p_drone->HasRemoteProtocols());
    EXPECT_FALSE(m_natives.Call("Install").Bool()) << "the drone takes no link";
    m_natives.Call("EnableRemoteConnection", {Id(m_p_drone), C::Int(1)});
    EXPECT_TRUE(m_p_drone->HasRemoteProtocols());
    EXPECT_TRUE(m_natives.Call("Install").Bool());
    EXPECT_TRUE(m_natives.Call("RemoteActive").Bool());
    EXPECT_EQ(m_natives.Call("ReturnCurrentRemoteVessel").m_unsigned, m_p_drone->ID());
    // The drone is still targeted and still allows links, so it is this call that ends the link
    // and not a lost condition.
    m_natives.Call("DeactivateConnection");
    EXPECT_FALSE(m_natives.Call("RemoteActive").Bool());
    EXPECT_EQ(m_p_own->Pilot(), qcPlayerPilot::Instance());
}

TEST_F(RemotePilotPackageTest, AScriptAllowsAShipToBeFlownRemotely)
{
    cPackageScript script;
    // The drone's id is loaded first and then a one as the flag, the same two arguments as in the
    // direct call.
    ASSERT_TRUE(script.Run("", " LoadImmediate32U " + script.Cell(m_p_drone->ID()) +
                                   "\n LoadOne\n call qRemotePilot.EnableRemoteConnection 2\n Pop\n"));
    EXPECT_TRUE(m_p_drone->HasRemoteProtocols());
}
}  // namespace
