// The remote link: the player flies another ship from the own one, within
// range, and comes back when the link ends.
#include "PilotTesting.h"

#include "game/ai/AIPilot.h"
#include "game/systems/Cannon.h"
#include "game/systems/Sensor.h"

namespace
{
class RemoteLinkTest : public PilotTest
{
protected:
    RemoteLinkTest()
    {
        // A ship without a sensor gets one when it is linked to; this template is in place for
        // that before a test links.
        m_templates.WriteTemplate("subsims/systems/nonplayer/nps_sensor",
                                  KcTemplateFolder::ClassSection("qcSensor") + "[Properties]\nrange=5000\n");
    }
    // Walks the subsims because Sensor() gives one sensor and would hide a second. The const_cast
    // is there for the iterator; nothing is changed.
    unsigned Sensors(const qcShip& ship) const
    {
        unsigned count = 0;
        for (KiSim::tSubsimIterator it = const_cast<qcShip&>(ship).Subsims(); !it.IsDone(); it.Next())
            count += dynamic_cast<qcSensor*>(it.Current()) != nullptr;
        return count;
    }

    KcTemplateFolder m_templates;
    // 100000 along z is exactly the range of the link: at 100001 it breaks.
    qcShip* m_drone = m_world.Add(RemoteShip(), KcGenericVector<double>(0, 0, 100000));
};

TEST_F(RemoteLinkTest, TheLinkHoldsToItsRangeAndNoFarther)
{
    EXPECT_TRUE(Pilot().RemoteLink(m_drone));
    EXPECT_EQ(Events(), std::vector<unsigned>({qcLog::E_REMLinkCompleted}));
    // Mode 2 goes with an active link, mode 1 with flying the own ship.
    EXPECT_EQ(qcHUD::Instance()->Mode(), 2u);
    EXPECT_EQ(Pilot().Ship(), m_drone);
    EXPECT_EQ(Pilot().TrueShip(), m_ship);
    // Without the remote-link program no guard takes over, so the own ship is left with no pilot.
    EXPECT_EQ(m_ship->Pilot(), nullptr);
    EXPECT_TRUE(m_ship->IsSimFlagSet(KiSim::sim_always_interesting));
    // Exactly at the range: a warning, with the caution of an active link.
    Tick();
    EXPECT_EQ(Events(), std::vector<unsigned>({qcLog::E_REMRangeWarning, qcLog::E_REMLinkActive}));
    EXPECT_TRUE(Pilot().IsRemotePiloting());

    // One unit past the range, the tick ends the link and reports the abort alone, without the
    // caution of an active link, as the player is back in the own ship.
    m_drone->SetPosition(KiSim::tPosition(0, 0, 100001));
    Tick();
    EXPECT_FALSE(Pilot().IsRemotePiloting());
    EXPECT_EQ(Events(), std::vector<unsigned>({qcLog::E_REMLinkAborted}));
    EXPECT_EQ(qcHUD::Instance()->Mode(), 1u);
    EXPECT_EQ(Pilot().Ship(), m_ship);
    EXPECT_EQ(m_ship->Pilot(), &Pilot());
    EXPECT_EQ(m_drone->Pilot(), nullptr);
    EXPECT_TRUE(m_ship->IsSimFlagSet(KiSim::sim_always_interesting));
}

TEST_F(RemoteLinkTest, WithinAQuarterOfTheRangeNoWarning)
{
    // Half the range, or a quarter of it in squared distance: 50000^2 is 2.5e9 against 1e10.
    m_drone->SetPosition(KiSim::tPosition(0, 0, 50000));
    Pilot().RemoteLink(m_drone);
    Events();
    Tick();
    EXPECT_EQ(Events(), std::vector<unsigned>({qcLog::E_REMLinkActive}));
}

TEST_F(RemoteLinkTest, EitherShipKilledEndsTheLink)
{
    for (qcShip* ship : {m_drone, m_ship}) {
        // The round before left a ship killed, so both are revived before linking again.
        m_drone->SetKilled(false);
        m_ship->SetKilled(false);
        ASSERT_TRUE(Pilot().RemoteLink(m_drone));
        ship->SetKilled(true);
        Tick();
        EXPECT_FALSE(Pilot().IsRemotePiloting());
        EXPECT_EQ(Pilot().Ship(), m_ship);
    }
}

TEST_F(RemoteLinkTest, AShipWithoutSensorGetsOneOnce)
{
    ASSERT_EQ(m_drone->Sensor(), nullptr);
    Pilot().RemoteLink(m_drone);
    ASSERT_NE(m_drone->Sensor(), nullptr);
    EXPECT_EQ(Sensors(*m_drone), 1u);
    // The sensor stays on the drone when the link ends, so linking again finds it and adds none.
    Pilot().SeverRemoteLink();
    Pilot().RemoteLink(m_drone);
    EXPECT_EQ(Sensors(*m_drone), 1u);
}

TEST_F(RemoteLinkTest, RefusalsChangeNothing)
{
    EXPECT_FALSE(Pilot().RemoteLink(nullptr));
    // At 50 units the ship is well in range, so the missing protocol is the reason it is refused.
    qcShip* closed = m_world.Add(RemoteShip(), KcGenericVector<double>(0, 0, 50));
    closed->SetRemoteProtocols(false);
    EXPECT_FALSE(Pilot().RemoteLink(closed));
    EXPECT_EQ(Events(), std::vector<unsigned>({qcLog::E_NoREMTarget, qcLog::E_NoREMProtocol}));
    EXPECT_EQ(Pilot().Ship(), m_ship);
    EXPECT_EQ(qcHUD::Instance()->Mode(), 1u);
}

TEST_F(RemoteLinkTest, TheCommandLinksToTheTargetAndBack)
{
    Targets(m_drone);
    Press(qcPlayerPilot::BC_RemotePilot);
    Tick();
    EXPECT_EQ(Pilot().Ship(), m_drone);
    Press(qcPlayerPilot::BC_RemotePilot);
    Tick();
    EXPECT_EQ(Pilot().Ship(), m_ship);
    EXPECT_FALSE(Pilot().IsRemotePiloting());
}

// With the remote-link program the own ship guards itself: a persistent gun
// platform holding its position, for whatever the contact list gives it.
TEST_F(RemoteLinkTest, TheOwnShipGuardsItselfWithTheProgram)
{
    m_ship->AddSubsim(new qcCannon());
    FitCPU(qcCPU::P_RemoteLink);
    Pilot().RemoteLink(m_drone);
    const qcAIPilot* guard = m_ship->GameAIPilot();
    ASSERT_NE(guard, nullptr);
    const qcAIOrder* order = guard->Order(qcAIPilot::S_Attack);
    ASSERT_NE(order, nullptr);
    EXPECT_EQ(order->Agent(), qcAIOrder::A_Attack);
    EXPECT_EQ(order->Data().OrderFlags(), 0x111u);
    EXPECT_EQ(order->Data().Flags(), 0x10u);
    EXPECT_EQ(order->Data().FlagsExt(), 0x120u);
    // Target 0 leaves the order without a fixed ship to attack.
    EXPECT_EQ(order->Data().TargetSim(), 0u);

    Pilot().SeverRemoteLink();
    EXPECT_EQ(m_ship->Pilot(), &Pilot()) << "the player takes the ship back from the guard";
    // Giving the ship back to the player also removes the AI pilot that guarded it.
    EXPECT_EQ(m_ship->GameAIPilot(), nullptr);
}

TEST_F(RemoteLinkTest, LinkingDisengagesTheAutopilot)
{
    Targets(m_drone);
    // The approach is set with the drone as target, the very ship linked to next.
    Pilot().SetAutopilot(qcPlayerPilot::AP_Approach);
    ASSERT_TRUE(Pilot().AutopilotEngaged());
    Pilot().RemoteLink(m_drone);
    EXPECT_FALSE(Pilot().AutopilotEngaged());
}
}  // namespace
