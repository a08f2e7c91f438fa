/*
 * Exercises what ship systems have in common: damage and repair, the share of power granted, heat,
 * the power triangle, the player's event log and the tie to a ship. Most tests fit a qcTestSystem
 * to the fixture's ship from a short template, fill the ship's budgets of repair, power or heat by
 * hand, run Simulate and read back both the system and what is left of the budget. Budgets and the
 * triangle are shared state, so a test that runs several cases on one ship has to drain or set
 * them again for each case.
 */
#include <gtest/gtest.h>

#include <memory>

#include "SystemsTesting.h"
#include "engine/render/SceneNode.h"
#include "engine/resources/LocalisedText.h"
#include "engine/utils/Registry.h"
#include "game/core/Sim.h"
#include "game/systems/Reactor.h"

namespace
{
// A tenth of a second, so a rate of 20 a second moves 2 points in one step. Tests that want the
// numbers of a whole second pass 1 instead.
constexpr float system_dt = 0.1f;

TEST(ShipSystemClass, IsAnAbstractSubsimWithTenProperties)
{
    const KcClass* record = KcRegistry::Instance().FindClass("qiShipSystem");
    ASSERT_NE(record, nullptr);
    EXPECT_TRUE(record->IsAbstract());
    EXPECT_EQ(record->BaseClass()->Name(), KcString("KcSubsim"));
    // The abstract class cannot be made, so its defaults are read from a concrete class derived
    // from it. Built on its own, the system has no ship.
    qcTestSystem system;
    EXPECT_EQ(system.Type(), qiShipSystem::T_Unweighted);
    EXPECT_EQ(system.Efficiency(), 1.0f);
    EXPECT_TRUE(system.IsWorking());
    EXPECT_EQ(system.Ship(), nullptr);
}

TEST(ShipSystemClass, ACopyStartsUnusedAtFullEfficiency)
{
    qcTestSystem system;
    system.SetProperty("power", KcValue(7.0f));
    // Usage is held to at most 1, so asking for 2 gives 1.
    system.SetUsage(2);
    EXPECT_EQ(system.Usage(), 1.0f);
    system.Flags().Set(qiShipSystem::F_Disrupted);
    // Power and flags go into the copy, but usage is running state and starts again at 0 although
    // the source stands at 1.
    const qcTestSystem copy(system);
    EXPECT_EQ(copy.Power(), 7.0f);
    EXPECT_EQ(copy.Usage(), 0.0f);
    EXPECT_TRUE(copy.Flags().IsSet(qiShipSystem::F_Disrupted));
}

TEST_F(ShipSystemTest, WithoutMaximumHitPointsHealthIsWholeAndNothingIsRepaired)
{
    // With a maximum of 0 there is no share of health to work out, so efficiency is 1. The rate of
    // 5 takes nothing from the repair budget of 100.
    qcTestSystem* system = Fit("repair_rate=5\nhit_points=0\n");
    m_ship->AddRepairRate(100);
    system->Simulate(system_dt);
    EXPECT_EQ(system->Efficiency(), 1.0f);
    EXPECT_EQ(m_ship->RepairRateLeft(), 100.0f);
    // Damage is ignored as well: hit points stay at 0 and do not drop to -5.
    system->InflictDamage(5, false);
    EXPECT_EQ(system->HitPoints(), 0.0f);
}

TEST_F(ShipSystemTest, HitPointsStayAtMinusTheMaximumAndAreRepairedFromThere)
{
    qcTestSystem* system = Fit("repair_rate=2\nhit_points=10\n");
    // 10 - 35 leaves -25 until the next step. Simulate first lifts that to -10, minus the maximum,
    // and then repairs 2 * 0.1 = 0.2, which gives -9.8.
    system->InflictDamage(35, false);
    EXPECT_EQ(system->HitPoints(), -25.0f) << "only the simulation clamps";
    m_ship->AddRepairRate(100);
    system->Simulate(system_dt);
    EXPECT_FLOAT_EQ(system->HitPoints(), -9.8f);
    EXPECT_TRUE(system->Flags().IsSet(qiShipSystem::F_BelowZero));
    // Being below zero sets a flag and takes the efficiency, but does not destroy a system that
    // lacks F_DestroyBelowZero.
    EXPECT_FALSE(system->IsDestroyed());
    EXPECT_EQ(system->Efficiency(), 0.0f);
    // The repair budget is counted as a rate: a step takes the full 2 from it, not 2 * 0.1.
    EXPECT_FLOAT_EQ(m_ship->RepairRateLeft(), 98.0f);
}

TEST_F(ShipSystemTest, RepairIsLimitedByTheBudgetAndTheMaximum)
{
    qcTestSystem* system = Fit("repair_rate=20\nhit_points=10\n");
    system->SetHitPoints(5);
    // The budget of 10 is less than the system's own rate of 20, so the step repairs 10 * 0.1 = 1
    // point, from 5 to 6.
    m_ship->AddRepairRate(10);
    system->Simulate(system_dt);
    EXPECT_FLOAT_EQ(system->HitPoints(), 6.0f);
    EXPECT_FLOAT_EQ(system->Efficiency(), 0.6f);
    m_ship->AddRepairRate(1000);
    // Now the system's own rate is the limit, at 2 points a step. Two steps reach 10 and the other
    // eight must not go past it.
    for (int i = 0; i < 10; ++i)
        system->Simulate(system_dt);
    EXPECT_EQ(system->HitPoints(), 10.0f);
}

TEST_F(ShipSystemTest, DestroyedBelowZeroAtOnceWithTwoExplosions)
{
    qcTestSystem* system = Fit("hit_points=10\n");
    KcSceneNode* avatar = new KcSceneNode();
    // The size of the explosions comes from the avatar's radius: 0.2 to 0.4 times 10, so each has
    // a radius between 2 and 4.
    avatar->SetRadius(10);
    system->AttachAvatar(avatar);
    system->Flags().Set(qiShipSystem::F_DestroyBelowZero);
    // Half a point more than the maximum, so the system lands at -0.5, just below zero. The
    // destruction itself happens in the Simulate that follows.
    system->InflictDamage(10.5f, false);
    system->Simulate(system_dt);
    EXPECT_TRUE(system->IsDestroyed());
    EXPECT_EQ(system->Avatar(), nullptr);
    const KcArray<const qcExplosion*> explosions = Explosions();
    ASSERT_EQ(explosions.Count(), 2u);
    for (const qcExplosion* explosion : explosions) {
        EXPECT_GE(explosion->Radius(), 0.2f * 10 - 1e-4f);
        EXPECT_LE(explosion->Radius(), 0.4f * 10 + 1e-4f);
    }
    // A further step must leave the wreck alone: the count of explosions stays at two.
    system->Simulate(system_dt);
    EXPECT_EQ(system->Efficiency(), 0.0f);
    EXPECT_EQ(system->Usage(), 0.0f);
    EXPECT_EQ(Explosions().Count(), 2u);
    // The destroyed system has let go of its avatar without deleting it, so freeing it falls to
    // the test.
    delete avatar;
}

TEST_F(ShipSystemTest, WithoutPowerNothingIsAskedAndTheRatioIsOne)
{
    // An empty template leaves power at 0, so there is no demand to divide the grant by and the
    // ratio is taken as 1, not as unpowered.
    qcTestSystem* system = Fit("");
    system->Simulate(system_dt);
    EXPECT_EQ(system->Efficiency(), 1.0f);
    EXPECT_EQ(system->PowerDrain(), 0.0f);
    EXPECT_TRUE(system->IsWorking());
}

// Power 10 at full usage asks 10 a second of the budget, a quarter of it at
// none. A share of exactly a quarter is underpowered and gives nothing.
TEST_F(ShipSystemTest, EfficiencyFollowsTheGrantedShareOfPower)
{
    // At usage 0 the demand is 10 / 4 = 2.5, so a budget of 2.5 is a full grant and a budget of 1
    // gives 1 / 2.5 = 0.4. At usage 1 the same 2.5 is a share of exactly 0.25 and shuts the system
    // down, while 2.6 still gives 0.26.
    struct sCase
    {
        float budget;
        float usage;
        float efficiency;
        bool underpowered;
        float left;
    } const cases[] = {
        {20, 1, 1, false, 10}, {5, 1, 0.5f, false, 0}, {2.6f, 1, 0.26f, false, 0}, {2.5f, 1, 0, true, 0},
        {0, 1, 0, true, 0},    {2.5f, 0, 1, false, 0}, {1, 0, 0.4f, false, 0},
    };
    for (const sCase& c : cases) {
        SCOPED_TRACE(c.budget);
        // The minimum of 0.2 lies below the quarter, so the zero at a share of 0.25 comes from the
        // power rule and not from the minimum.
        qcTestSystem* system = Fit("power=10\nminimum_efficiency=0.2\n");
        system->SetUsage(c.usage);
        // Systems of earlier cases stay fitted but are not stepped again; power they left would
        // still add to this case's budget, so it is drained first.
        m_ship->UsePower(m_ship->PowerLeft());
        m_ship->AddPower(c.budget);
        system->Simulate(1);
        EXPECT_FLOAT_EQ(system->Efficiency(), c.efficiency);
        EXPECT_EQ(system->Flags().IsSet(qiShipSystem::F_Underpowered), c.underpowered);
        EXPECT_FLOAT_EQ(m_ship->PowerLeft(), c.left);
    }
}

TEST_F(ShipSystemTest, BelowItsMinimumEfficiencyASystemGivesNothing)
{
    qcTestSystem* system = Fit("hit_points=10\nminimum_efficiency=0.7\n");
    // 7 of 10 is exactly the minimum of 0.7 and still counts; 6.9 gives 0.69, which falls to 0.
    system->SetHitPoints(7);
    system->Simulate(system_dt);
    EXPECT_FLOAT_EQ(system->Efficiency(), 0.7f);
    system->SetHitPoints(6.9f);
    system->Simulate(system_dt);
    EXPECT_EQ(system->Efficiency(), 0.0f);
    // Working and efficient are separate answers: a system at efficiency 0 through damage is still
    // working.
    EXPECT_TRUE(system->IsWorking());
}

TEST_F(ShipSystemTest, HeatIsAddedInTheShareOfPowerGranted)
{
    qcTestSystem* system = Fit("power=10\nheat_rate=8\n");
    system->SetUsage(1);
    // Half of the 10 asked for is granted, so half of the heat rate of 8 is added.
    m_ship->AddPower(5);
    system->Simulate(1);
    EXPECT_FLOAT_EQ(m_ship->HeatRate(), 4.0f);
}

TEST_F(ShipSystemTest, AHotShipCapsEverySystemButTheReactor)
{
    qcTestSystem* system = Fit("");
    qcReactor* reactor = Fit<qcReactor>("qcReactor", "");
    // The cap of 0.75 applies with 300 of heat and 200 external. One unit less lifts it at the
    // next step, since efficiency is worked out anew there.
    m_ship->AddHeat(300);
    m_ship->AddExternalHeat(200);
    system->Simulate(system_dt);
    reactor->Simulate(system_dt);
    EXPECT_FLOAT_EQ(system->Efficiency(), 0.75f);
    EXPECT_EQ(reactor->Efficiency(), 1.0f);
    m_ship->AddHeat(-1);
    system->Simulate(system_dt);
    EXPECT_EQ(system->Efficiency(), 1.0f);
}

TEST_F(ShipSystemTest, TheTriangleWeighsThePlayersSystemsByType)
{
    qcTestSystem* systems[qiShipSystem::type_count];
    // A weight belongs to a type, so one system of each type is fitted and kept under its type's
    // number.
    for (unsigned type = 0; type < qiShipSystem::type_count; ++type) {
        systems[type] = Fit("");
        systems[type]->SetSystemType(static_cast<qiShipSystem::eType>(type));
    }
    qcPlayerPilot::Instance()->SetShip(m_ship);
    // A position of 1 gives the maximum weight, 0 the minimum of 0.5 and a third gives 1; the
    // fourth type stays at 1 throughout. The last case asks for a maximum of 5 and gets 3.
    struct sCase
    {
        float positions[3];
        float max_weight;
        float weights[qiShipSystem::type_count];
        float max_weight_after;
    } const cases[] = {
        {{1.0f / 3, 1.0f / 3, 1.0f / 3}, 1.5f, {1, 1, 1, 1}, 1.5f},
        {{1, 0, 0}, 1.5f, {1.5f, 0.5f, 0.5f, 1}, 1.5f},
        {{0, 0, 1}, 1.5f, {0.5f, 0.5f, 1.5f, 1}, 1.5f},
        {{1, 0, 0}, 5, {3, 0.5f, 0.5f, 1}, 3},
    };
    for (const sCase& c : cases) {
        SCOPED_TRACE(c.positions[0]);
        // Set through one system but shared by the class, so the weights of the others follow it
        // too.
        systems[0]->SetProperty("max_tri_weight", KcValue(c.max_weight));
        qiShipSystem::SetTRIPosition(c.positions[0], c.positions[1], c.positions[2]);
        for (unsigned type = 0; type < qiShipSystem::type_count; ++type)
            EXPECT_FLOAT_EQ(systems[type]->TRIWeight(), c.weights[type]) << type;
        EXPECT_EQ(systems[0]->Property("max_tri_weight").Float(), c.max_weight_after);
        EXPECT_FLOAT_EQ(qiShipSystem::TRIPosition(qiShipSystem::T_Unweighted), 1.0f / 3);
    }
    // The last case left the first type at a weight of 3. Once the pilot flies no ship, the same
    // system reads 1.
    qcPlayerPilot::Instance()->SetShip(nullptr);
    EXPECT_EQ(systems[0]->TRIWeight(), 1.0f) << "another ship's systems";
}

TEST_F(ShipSystemTest, ThePlayersSystemsLogDamageShutdownAndRecovery)
{
    // The same steps run first without a player's ship and then with one, so the log can only
    // differ because of the pilot.
    for (const bool player : {false, true}) {
        SCOPED_TRACE(player);
        qcPlayerPilot::Instance()->SetShip(player ? m_ship : nullptr);
        qcTestSystem* system = Fit("power=10\nhit_points=10\n");
        system->SetName("sensor");
        // Drains whatever the first pass left of its 10, or the step without power would not shut
        // the system down.
        m_ship->UsePower(m_ship->PowerLeft());
        const unsigned before = Events().Count();
        system->InflictDamage(2.5f, false);
        system->InflictDamage(2.6f, false);
        system->Simulate(1);
        m_ship->AddPower(10);
        system->Simulate(1);
        if (!player) {
            EXPECT_EQ(Events().Count(), before);
            continue;
        }
        // Two hits take it from 10 to 4.9 but log one damage event. The step without power logs
        // the shutdown, and the step after the refill logs the recovery.
        ASSERT_EQ(Events().Count(), before + 3);
        EXPECT_EQ(Events()[before].m_event, qcLog::E_SystemDamaged);
        // The name is a text key, shown as the text tables give it (marked as missing in developer mode).
        EXPECT_EQ(Events()[before].m_text, KcLocalisedText::Instance().Field("sensor", 0));
        EXPECT_EQ(Events()[before + 1].m_event, qcLog::E_SystemShutdown);
        EXPECT_EQ(Events()[before + 2].m_event, qcLog::E_SystemWorking);
    }
}

TEST_F(ShipSystemTest, SwitchingNeedsASwitchableSystemAndDisconnectingLeavesTheShip)
{
    qcTestSystem* system = Fit("");
    // Without SetSwitchable the call has no effect; the same call below, after it, does turn the
    // system off.
    system->TurnOff();
    EXPECT_TRUE(system->IsOn());
    system->SetSwitchable(true);
    system->TurnOff();
    EXPECT_FALSE(system->IsWorking());
    system->ResetOnOff();
    EXPECT_TRUE(system->IsOn());
    EXPECT_EQ(system->Ship(), m_ship);
    system->Disconnect(m_ship);
    EXPECT_EQ(system->Ship(), nullptr);
}
TEST_F(ShipSystemTest, ASystemsShipIsTheOneItIsConnectedToWhileFittedThere)
{
    qcTestSystem* system = Fit("");
    ASSERT_EQ(system->Ship(), m_ship);
    const std::unique_ptr<KcObject> copy(system->Clone());
    EXPECT_EQ(static_cast<qcTestSystem*>(copy.get())->Ship(), nullptr) << "a copy is fitted nowhere yet";
    m_ship->RemoveSubsim(system);
    qiSim carrier;
    carrier.AddSubsim(system);
    // Connect is handed the ship, but the system is fitted to the carrier, which is a plain qiSim.
    // The argument alone does not make it the system's ship.
    system->Connect(m_ship);
    EXPECT_EQ(system->Ship(), nullptr) << "fitted to a sim that is no ship";
}
}  // namespace
