// The AI services: the radii round sims, the default descriptions, and
// orders to ships and groups.
#include <iterator>
#include <vector>

#include "AITesting.h"
#include "engine/world/Group.h"
#include "game/ai/AIServices.h"
#include "game/systems/Cannon.h"
#include "game/universe/Nebula.h"
#include "game/universe/Planet.h"

namespace
{
using tPosition = KcGenericVector<double>;
using tData = qcAITarget::cData;

// Traces the marker rules kind by kind. For the planet the radius of 1000 enters the formula as
// 1500 and the ship's 50 is weighted by 1.25: 1.75 * (1650 + 62.5) = 2996.875, with the outer
// marker half as far out again, about 4495.
TEST(AIServicesMarkers, InnerAndOuterMarkersFollowTheTargetsKind)
{
    qiSim ship;
    ship.SetRadius(50);
    qcPlanet planet;
    planet.SetRadius(1000);
    const float inner = qcAIServices::InnerMarkerRadius(&ship, &planet);
    EXPECT_NEAR(inner, 1.75f * (1.1f * 1500 + 1.25f * 50), 0.01f);
    EXPECT_NEAR(inner, 2997, 1);
    EXPECT_FLOAT_EQ(qcAIServices::OuterMarkerRadius(&ship, &planet), 1.5f * inner);

    qiSim power_up;
    power_up.SetType(qiSim::T_PowerUp);
    power_up.SetRadius(5);
    EXPECT_EQ(qcAIServices::InnerMarkerRadius(&ship, &power_up), 0.0f);
    qiSim waypoint;
    // No radius is set on this sim, yet the result is 20 and not 0, so an approach to a bare point
    // still has a distance to stop at.
    EXPECT_EQ(qcAIServices::InnerMarkerRadius(&ship, &waypoint), 20.0f);
    qiSim buoy;
    buoy.SetRadius(10);
    // The planet's formula would give a radius of 10 far less than 400, so here the floor decides.
    EXPECT_EQ(qcAIServices::InnerMarkerRadius(&ship, &buoy), 400.0f) << "at least 400";

    // A nebula's markers follow its own radius and ignore the 1.5 ratio: inner 900 lies inside the
    // cloud, outer 1000 on its rim, where the ratio would give 1350. The far outer marker lies
    // 25000 beyond the rim.
    qcNebula nebula;
    nebula.SetRadius(1000);
    EXPECT_FLOAT_EQ(qcAIServices::InnerMarkerRadius(&ship, &nebula), 900);
    EXPECT_FLOAT_EQ(qcAIServices::OuterMarkerRadius(&ship, &nebula), 1000);
    EXPECT_FLOAT_EQ(qcAIServices::FarOuterMarkerRadius(&ship, &nebula), 26000);
}

TEST(AIServicesDescriptions, TheDefaultsAimAtTheirTargets)
{
    qiSim ship;
    ship.SetRadius(50);
    qiSim target;
    target.SetRadius(1000);
    const tData approach = qcAIServices::DefaultApproach(&ship, &target);
    EXPECT_EQ(approach.TargetSim(), target.ID());
    EXPECT_FLOAT_EQ(approach.Radius(), qcAIServices::InnerMarkerRadius(&ship, &target));
    EXPECT_FLOAT_EQ(approach.CompletionRadius(), 0.5f) << "capped";
    EXPECT_TRUE(approach.Flags() & tData::F_CompleteWithinRadius);

    // A group has no single ship whose radius could be measured, so the description keeps the
    // marker's identifier in place of a length, to be replaced once a ship steers by it.
    KcGroup group;
    const tData by_group = qcAIServices::DefaultApproach(&group, &target);
    EXPECT_EQ(by_group.Radius(), qcAIServices::InnerMarkerIdentifier());
    const tData at_group = qcAIServices::DefaultAttack(&group);
    EXPECT_EQ(at_group.TargetGroup(), group.ID());
    // Comparing with the whole mask demands both bits; a bare truth test would pass with either
    // one.
    EXPECT_EQ(at_group.Flags() & (tData::F_Sim | tData::F_TargetGroup), tData::F_Sim | tData::F_TargetGroup);

    const tData flee = qcAIServices::DefaultFlee(&target);
    // The radius is 2.5e14, too far out for a fleeing ship to reach in practice, so the flight
    // does not end by arriving there.
    EXPECT_FLOAT_EQ(flee.Radius(), 25000 * 1e10f);
    EXPECT_FLOAT_EQ(flee.CompletionRadius(), 25000);
    EXPECT_TRUE(flee.FlagsExt() & tData::FX_Fleeing);
    EXPECT_FALSE(flee.Flags() & tData::F_PositionComponent);
}

// Filled by Record, a plain function without a context argument, hence the global. Clear it before
// giving the order to be recorded.
std::vector<qcAIPilot*> g_ordered;

void Record(qcAIPilot* pilot, tData* /*data*/)
{
    g_ordered.push_back(pilot);
}

class AIServicesOrders : public AIWorldTest
{
protected:
    // Returns the ship it was given, so arming can be nested between Place and Fly.
    qcShip* Armed(qcShip* ship)
    {
        ship->AddSubsim(new qcCannon());
        return ship;
    }
};

TEST_F(AIServicesOrders, AGroupOrderReachesItsAIPilotsNotThePlayers)
{
    KcGroup group_store;
    KcGroup* group = &group_store;
    qcAIPilot* pilots[3];
    // The loop variable is a reference to the array element, so the assignment below fills pilots
    // for the checks that follow.
    for (qcAIPilot*& pilot : pilots) {
        qcShip* ship = Place(tPosition(0, 0, 0), m_navy);
        pilot = Fly(ship);
        group->AddSim(ship);
    }
    qcShip* player = PlayerShip(1);
    group->AddSim(player);
    qcShip* target = Place(tPosition(0, 0, 5000), m_raiders);
    tData data = qcAIServices::DefaultApproach(group, target);
    qcAIServices::Instance()->GiveOrder(group, qcAIServices::Approach, &data);
    for (const qcAIPilot* pilot : pilots) {
        ASSERT_NE(pilot->CurrentOrder(), nullptr);
        EXPECT_STREQ(pilot->CurrentOrder()->Name(), "ScriptedApproach");
        EXPECT_EQ(pilot->CurrentOrder()->Data().ShipGroup(), group->ID());
        EXPECT_TRUE(pilot->CurrentOrder()->Data().Flags() & tData::F_ShipGroup);
    }
    g_ordered.clear();
    qcAIServices::Instance()->GiveOrder(group, &Record, &data);
    // Vector equality also fixes the order and the count: the pilots come once each, in the order
    // their ships joined the group.
    EXPECT_EQ(g_ordered, std::vector<qcAIPilot*>(std::begin(pilots), std::end(pilots))) << "not the player";
    // The player's ship does have a pilot, so it was passed over for the kind of pilot and not for
    // lacking one.
    EXPECT_NE(player->Pilot(), nullptr);
}

TEST_F(AIServicesOrders, AnAttackNeedsWeapons)
{
    qcShip* unarmed = Place(tPosition(0, 0, 0), m_navy);
    qcAIPilot* unarmed_pilot = Fly(unarmed);
    qcAIPilot* armed_pilot = Fly(Armed(Place(tPosition(0, 100, 0), m_navy)));
    qcShip* target = Place(tPosition(0, 0, 5000), m_raiders);
    tData data = qcAIServices::DefaultAttack(target);
    qcAIServices::Instance()->GiveOrder(unarmed, qcAIServices::Attack, &data);
    EXPECT_EQ(unarmed_pilot->CurrentOrder(), nullptr);
    // The same description that left the unarmed ship without an order is given here, so the
    // cannon alone makes the difference.
    qcAIServices::Instance()->GiveOrder(armed_pilot->Ship(), qcAIServices::Attack, &data);
    ASSERT_NE(armed_pilot->CurrentOrder(), nullptr);
    EXPECT_EQ(armed_pilot->Order(qcAIPilot::S_Attack)->Agent(), qcAIOrder::A_Attack);
}

TEST_F(AIServicesOrders, OrdersOfAGroupAreCompleteWhenNoAIShipIsBusy)
{
    qcAIServices& services = *qcAIServices::Instance();
    KcGroup group_store;
    KcGroup* group = &group_store;
    // Neither a ship without a pilot nor the player's ship can hold up the group: both count as
    // done from the start.
    qcShip* pilotless = Place(tPosition(0, 0, 0), m_navy);
    group->AddSim(pilotless);
    group->AddSim(PlayerShip(1));
    EXPECT_TRUE(services.IsOrderComplete(group));
    EXPECT_TRUE(services.IsOrderComplete(pilotless));

    qcShip* ship = Place(tPosition(0, 100, 0), m_navy);
    TestPilot* pilot = new TestPilot();
    ship->AttachPilot(pilot);
    group->AddSim(ship);
    // The order and its agent are put in by hand, which keeps the pilot busy without running the
    // world.
    pilot->AddOrder(qcAIOrder("Busy", tData(), qcAIOrder::A_Approach, 0));
    pilot->PushAgent(new TestAgent());
    EXPECT_FALSE(services.IsOrderComplete(group));
    EXPECT_FALSE(services.IsOrderComplete(ship));
    services.GiveOrder(group, qcAIServices::Purge, nullptr);
    EXPECT_TRUE(services.IsOrderComplete(group));
    // Null counts as complete, so a caller waiting on an object that is gone does not wait
    // forever.
    EXPECT_TRUE(services.IsOrderComplete(nullptr));
}
}  // namespace
