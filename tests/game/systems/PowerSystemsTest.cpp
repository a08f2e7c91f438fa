/*
 * Fits power and heat systems to a test ship from property text, ticks them with Simulate and
 * compares the ship's power pool or heat rate with worked values. Reactors and capacitors share
 * that pool, so tests that measure it empty it between ticks, and what remains then belongs to one
 * tick. The order of ticks matters: a capacitor draws by the usage left from the tick before, and
 * the emergency supply judges a reactor that has already been ticked. Several tests lower hit
 * points to separate behaviour that depends on damage from behaviour that does not.
 */
#include <gtest/gtest.h>

#include "SystemsTesting.h"
#include "game/systems/CPU.h"
#include "game/systems/Capacitor.h"
#include "game/systems/HeatSink.h"
#include "game/systems/Reactor.h"

namespace
{
typedef qcCapacitor::eState eState;

// A tick of 0.5 s is a quarter of the 2 s ramp, so the level climbs by 0.25 and the output by 25,
// until it stops at the nominal 100.
TEST_F(ShipSystemTest, AReactorRampsOverItsRampUpTime)
{
    qcReactor* reactor = Fit<qcReactor>("qcReactor", "output_power=100\nramp_up_time=2\n");
    ASSERT_NE(reactor, nullptr);
    EXPECT_EQ(reactor->Priority(), 3);
    EXPECT_TRUE(reactor->IsSwitchable());
    const float expected[] = {25, 50, 75, 100, 100};
    for (const float output : expected) {
        // Emptying the pool first makes PowerLeft show this tick's output alone; otherwise the
        // second pass would read 75 instead of 50.
        m_ship->UsePower(m_ship->PowerLeft());
        reactor->Simulate(0.5f);
        EXPECT_FLOAT_EQ(reactor->Output(), output);
        EXPECT_FLOAT_EQ(m_ship->PowerLeft(), output);
        EXPECT_EQ(reactor->NominalOutput(), 100.0f);
    }
    // A target below zero is clamped to 0, and the level then falls at the same rate as it rose:
    // one tick takes it from 1 to 0.75.
    reactor->SetTargetLevel(-1);
    EXPECT_EQ(reactor->TargetLevel(), 0.0f);
    reactor->Simulate(0.5f);
    EXPECT_FLOAT_EQ(reactor->OutputLevel(), 0.75f);
}

TEST_F(ShipSystemTest, AReactorWithoutRampTimeReachesItsTargetInOneTick)
{
    qcReactor* reactor = Fit<qcReactor>("qcReactor", "output_power=40\nramp_up_time=0\n");
    reactor->Simulate(0.1f);
    EXPECT_EQ(reactor->OutputLevel(), 1.0f);
    EXPECT_EQ(m_ship->PowerLeft(), 40.0f);
}

// The pod's factors are lost when the reactor is switched off; the output
// and the heat of the base stay.
TEST_F(ShipSystemTest, ASwitchedOffReactorKeepsItsBaseOutput)
{
    qcReactor* reactor = Fit<qcReactor>(
        "qcReactor", "output_power=40\nheat_rate=10\nramp_up_time=0\nhas_power_pod=1\npod_power_factor=2\n"
                     "pod_heat_factor=3\n");
    reactor->Simulate(0.1f);
    EXPECT_EQ(reactor->Output(), 80.0f);
    EXPECT_EQ(reactor->MaxHeatRate(), 30.0f);
    // Switching off leaves the reactor working: output drops from 40 x 2 = 80 to 40, and heat from
    // 10 x 3 = 30 to 10.
    reactor->TurnOff();
    reactor->Simulate(0.1f);
    EXPECT_TRUE(reactor->IsWorking());
    EXPECT_EQ(reactor->Output(), 40.0f);
    EXPECT_EQ(reactor->MaxHeatRate(), 10.0f);
}

TEST_F(ShipSystemTest, EngineManagementMultipliesTheReactorsOutput)
{
    qcReactor* reactor = Fit<qcReactor>("qcReactor", "output_power=40\nramp_up_time=0\n");
    // The value 33 is 0x21. Writing 0x1 later clears bit 0x20, and the output falls from 40 x 1.5
    // = 60 back to 40, so that bit enables the multiplier.
    qcCPU* cpu = Fit<qcCPU>("qcCPU", "programs=33\nengine_management_power_multiplier=1.5\n");
    ASSERT_NE(cpu, nullptr);
    cpu->BeginDisrupt();
    reactor->Simulate(0.1f);
    EXPECT_FLOAT_EQ(reactor->Output(), 60.0f) << "whether or not the computer works";
    cpu->SetProperty("programs", KcValue(0x1));
    reactor->Simulate(0.1f);
    EXPECT_FLOAT_EQ(reactor->Output(), 40.0f);
}

TEST_F(ShipSystemTest, ACapacitorChargesHoldsAndDischarges)
{
    qcCapacitor* capacitor = Fit<qcCapacitor>("qcCapacitor", "power=10\ncapacity=15\noutput_power=10\n");
    ASSERT_NE(capacitor, nullptr);
    // Discharge returns the resulting state. An empty capacitor refuses and stays discharged,
    // which is why the first step below still starts by charging.
    EXPECT_EQ(capacitor->Discharge(), qcCapacitor::S_Discharged);
    // What the tick draws follows the usage the tick before set: full while
    // charging, the base quarter otherwise.
    struct sStep
    {
        bool discharge;
        eState state;
        float charge;
        float drawn;
        // In the discharge step drawn and given are not compared, because no tick runs there.
        float given;
    } const steps[] = {
        {false, qcCapacitor::S_Charging, 0, 2.5f, 0},    {false, qcCapacitor::S_Charging, 10, 10, 0},
        {false, qcCapacitor::S_Charged, 15, 10, 0},      {false, qcCapacitor::S_Charged, 15, 2.5f, 0},
        {true, qcCapacitor::S_Discharging, 15, 0, 0},    {false, qcCapacitor::S_Discharging, 5, 2.5f, 10},
        {false, qcCapacitor::S_Discharged, 0, 2.5f, 10}, {false, qcCapacitor::S_Charging, 0, 2.5f, 0},
    };
    for (const sStep& step : steps) {
        SCOPED_TRACE(step.charge);
        if (step.discharge) {
            const eState previous = capacitor->Discharge();
            EXPECT_EQ(previous, qcCapacitor::S_Charged);
            EXPECT_EQ(capacitor->Discharge(), qcCapacitor::S_Discharging) << "unchanged";
        } else {
            // The large supply keeps power from limiting the charge. In the sixth step the pool
            // ends at 1000 - 2.5 + 10 = 1007.5.
            m_ship->AddPower(1000);
            capacitor->Simulate(1);
            EXPECT_FLOAT_EQ(m_ship->PowerLeft(), 1000 - step.drawn + step.given);
            m_ship->UsePower(m_ship->PowerLeft());
        }
        EXPECT_EQ(capacitor->State(), step.state);
        EXPECT_FLOAT_EQ(capacitor->Charge(), step.charge);
    }
}

TEST_F(ShipSystemTest, ACapacitorWithoutPowerIsChargedTheTickAfterItStarts)
{
    qcCapacitor* capacitor = Fit<qcCapacitor>("qcCapacitor", "capacity=15\noutput_power=20\n");
    capacitor->Simulate(0.1f);
    EXPECT_EQ(capacitor->State(), qcCapacitor::S_Charging);
    capacitor->Simulate(0.1f);
    EXPECT_EQ(capacitor->State(), qcCapacitor::S_Charged);
    EXPECT_EQ(capacitor->Charge(), 15.0f);
    // Copying takes over neither state nor charge; the copy starts empty even though its source is
    // full.
    const qcCapacitor copy(*capacitor);
    EXPECT_EQ(copy.State(), qcCapacitor::S_Discharged);
    EXPECT_EQ(copy.Charge(), 0.0f);
}

// The limit is half the reactor's hit points and is exclusive: 4.9 of 10 triggers the supply, 5 of
// 10 does not.
TEST_F(ShipSystemTest, TheEmergencySupplyDischargesOnlyForAMissingOrFailingReactor)
{
    struct sCase
    {
        bool reactor;
        float reactor_hit_points;
        eState state;
    } const cases[] = {
        {false, 10, qcCapacitor::S_Discharging},
        {true, 4.9f, qcCapacitor::S_Discharging},
        {true, 5, qcCapacitor::S_Charged},
    };
    for (const sCase& c : cases) {
        SCOPED_TRACE(c.reactor_hit_points);
        // Rebuilding the fixture gives each case a fresh ship, so a reactor fitted for one case
        // cannot count in the next.
        TearDown();
        SetUp();
        qcReactor* reactor = c.reactor ? Fit<qcReactor>("qcReactor", "hit_points=10\n") : nullptr;
        qcEPS* eps = Fit<qcEPS>("qcEPS", "capacity=15\noutput_power=20\n");
        ASSERT_NE(eps, nullptr);
        if (reactor) {
            reactor->SetHitPoints(c.reactor_hit_points);
            reactor->Simulate(0.1f);
        }
        eps->Simulate(0.1f);
        EXPECT_EQ(eps->State(), qcCapacitor::S_Charging);
        eps->Simulate(0.1f);
        EXPECT_EQ(eps->State(), c.state);
    }
}

TEST_F(ShipSystemTest, ACapsuleDriveIsAPropulsionStoreReadyWhenCharged)
{
    qcCapsuleDrive* drive = Fit<qcCapsuleDrive>("qcCapsuleDrive", "capacity=15\n");
    ASSERT_NE(drive, nullptr);
    EXPECT_EQ(drive->Type(), qiShipSystem::T_Propulsion);
    EXPECT_EQ(drive->Priority(), 1);
    drive->Simulate(0.1f);
    EXPECT_FALSE(drive->IsCharged());
    drive->Simulate(0.1f);
    EXPECT_TRUE(drive->IsCharged());
    // IsCharged turns false at once, before a tick has drained the store.
    drive->Discharge();
    EXPECT_FALSE(drive->IsCharged());
    // Without output power the drive empties in one tick and charges again,
    // ready for the next jump.
    const eState after_jump[] = {qcCapacitor::S_Discharged, qcCapacitor::S_Charging, qcCapacitor::S_Charged};
    for (const eState state : after_jump) {
        drive->Simulate(0.1f);
        EXPECT_EQ(drive->State(), state);
    }
    EXPECT_FLOAT_EQ(drive->Charge(), 15.0f);
}

// The threshold is 500, so the full rate starts at 450.
TEST_F(ShipSystemTest, AHeatSinkRemovesMoreTheHotterTheShip)
{
    // The share has a floor of 0.2 on a cold ship and a ceiling of 1. It is not a straight line
    // between them: halfway, at 225, it is 0.75 rather than 0.6.
    struct sCase
    {
        float heat;
        float share;
    } const cases[] = {{0, 0.2f}, {225, 0.75f}, {450, 1}, {600, 1}};
    for (const sCase& c : cases) {
        SCOPED_TRACE(c.heat);
        qcHeatSink* sink = Fit<qcHeatSink>("qcHeatSink", "heat_loss_rate=40\nhit_points=10\n");
        ASSERT_NE(sink, nullptr);
        // One hit point of ten shows that damage does not reduce the heat removed.
        sink->SetHitPoints(1);
        m_ship->ResetHeat();
        m_ship->AddHeat(c.heat);
        // Cancelling the current rate leaves the sink's own contribution, for example -40 x 0.75 =
        // -30 at 225. Sinks from earlier passes stay fitted but are not ticked again.
        m_ship->AddHeatRate(-m_ship->HeatRate());
        sink->Simulate(0.1f);
        EXPECT_FLOAT_EQ(m_ship->HeatRate(), -40 * c.share);
        EXPECT_EQ(sink->Usage(), 0.0f);
    }
}
}  // namespace
