// Inhibition and traffic control regions acting on the ships of a star
// system as they come and go.
#include "game/universe/Region.h"

#include "engine/utils/Registry.h"
#include "game/core/Ship.h"
#include "game/player/PlayerPilot.h"
#include "game/universe/SolarSystem.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
using tPosition = KcGenericVector<double>;

class RegionTest : public ::testing::Test
{
protected:
    // m_system is a member, so it is built before this body and torn down after the destructor's:
    // the pilot lives inside the system's lifetime.
    RegionTest() { qcPlayerPilot::Create(); }
    ~RegionTest() override { qcPlayerPilot::Destroy(); }

    // The system holds the ship from here on. A test that takes one out with RemoveSim deletes it
    // itself, and the same goes for a region after RemoveRegion.
    qcShip* Ship(const tPosition& position)
    {
        auto* ship = new qcShip;
        m_system.PlaceSim(ship, position);
        return ship;
    }
    template<class T, class... Args>
    T* Add(Args... args)
    {
        auto* region = new T(args...);
        m_system.AddRegion(*region);
        return region;
    }

    qcSolarSystem m_system{"map:/geog/test/regions"};
};

// Two regions take turns: a ship that is inside one only between that
// region's turns is never seen by it, but the player's ship is checked every
// tick.
TEST_F(RegionTest, ThePlayerAlwaysEntersWhileOthersSlipThroughBetweenTurns)
{
    // Both ships start at the same place and move together, so being the player's is the only
    // difference between them.
    qcShip* drone = Ship(tPosition(0, 0, -5000));
    qcShip* player = Ship(tPosition(0, 0, -5000));
    qcPlayerPilot::Instance()->SetShip(player);
    Add<qcLDSIRegion>(tPosition(0, 0, 5000), 100.0f);
    const qcLDSIRegion* gate = Add<qcLDSIRegion>(tPosition(0, 0, 0), 100.0f);

    m_system.Tick();  // the gate's turn
    drone->SetPosition(tPosition(0, 0, 0));
    player->SetPosition(tPosition(0, 0, 0));
    m_system.Tick();  // the other's turn
    EXPECT_TRUE(player->IsLDSInhibited());
    EXPECT_EQ(qcPlayerPilot::Instance()->LDSIRegion(), gate);
    EXPECT_FALSE(drone->IsLDSInhibited());
    // 4900 lies exactly the radius, 100, from the other region's centre at 5000, and far outside
    // the gate.
    drone->SetPosition(tPosition(0, 0, 5000 - 100));
    player->SetPosition(tPosition(0, 0, 5000 - 100));
    m_system.Tick();  // the gate's turn: the drone is gone again
    EXPECT_FALSE(drone->IsLDSInhibited());
    EXPECT_EQ(gate->Sims().Count(), 0u);
    m_system.Tick();  // the other's turn: its edge is inside
    EXPECT_TRUE(drone->IsLDSInhibited());
    EXPECT_TRUE(player->IsLDSInhibited());
}

TEST_F(RegionTest, OverlappingRegionsInhibitUntilTheShipHasLeftBoth)
{
    // The regions cover -100 to 100 and 0 to 200. At 50 the ship is in both, at -50 only in the
    // first, at 150 only in the second, and at -150 and 250 in neither.
    qcShip* ship = Ship(tPosition(0, 0, 50));
    Add<qcLDSIRegion>(tPosition(0, 0, 0), 100.0f);
    Add<qcLDSIRegion>(tPosition(0, 0, 100), 100.0f);
    const struct
    {
        double z;
        bool inhibited;
    } path[] = {{50, true}, {-50, true}, {-150, false}, {150, true}, {250, false}};
    for (const auto& step : path) {
        SCOPED_TRACE(step.z);
        ship->SetPosition(tPosition(0, 0, step.z));
        // One region acts each tick, so two ticks let both see the new place before the check.
        m_system.Tick();
        m_system.Tick();
        EXPECT_EQ(ship->IsLDSInhibited(), step.inhibited);
    }
}

TEST_F(RegionTest, TheLowestLimitHoldsWhicheverRegionCameFirst)
{
    // With 100 the regions get 300 and 100, with 300 they get 100 and 300: the limit after one
    // tick differs, but after two it is 100 either way.
    for (const float first : {100.0f, 300.0f}) {
        SCOPED_TRACE(first);
        qcShip* ship = Ship(tPosition(0, 0, 0));
        // The second region has the first turn.
        auto* a = Add<qcTrafficControlRegion>(tPosition(0, 0, 0), 100.0f, 400 - first);
        auto* b = Add<qcTrafficControlRegion>(tPosition(0, 0, 0), 100.0f, first);
        m_system.Tick();
        EXPECT_TRUE(ship->IsSpeedLimited());
        EXPECT_EQ(ship->SpeedLimit(), first);
        m_system.Tick();
        EXPECT_EQ(ship->SpeedLimit(), 100.0f);
        EXPECT_TRUE(ship->IsLDSInhibited()) << "traffic control inhibits too";
        for (qiRegion* region : {static_cast<qiRegion*>(a), static_cast<qiRegion*>(b)}) {
            m_system.RemoveRegion(*region);
            delete region;
        }
        // No tick comes between: removal alone must lift the limit and the inhibition.
        EXPECT_FALSE(ship->IsSpeedLimited());
        EXPECT_FALSE(ship->IsLDSInhibited());
        m_system.RemoveSim(ship);
        delete ship;
    }
}

TEST_F(RegionTest, RemovalMakesEveryShipInsideLeaveAtOnce)
{
    qcShip* one = Ship(tPosition(0, 0, 10));
    qcShip* two = Ship(tPosition(0, 0, -100));
    qcShip* outside = Ship(tPosition(0, 0, 500));
    // Inhibited by a region the system does not know, so the flag must outlast the removal; it
    // would be lost if removal cleared ships that were never inside.
    outside->EnterLDSInhibitRegion(qcLDSIRegion());
    auto* region = Add<qcTrafficControlRegion>(tPosition(0, 0, 0), 100.0f, 200.0f);
    m_system.Tick();
    ASSERT_TRUE(one->IsSpeedLimited() && two->IsSpeedLimited());
    m_system.RemoveRegion(*region);
    EXPECT_EQ(region->World(), nullptr);
    EXPECT_EQ(region->Sims().Count(), 0u);
    for (const qcShip* ship : {one, two}) {
        EXPECT_FALSE(ship->IsSpeedLimited());
        EXPECT_FALSE(ship->IsLDSInhibited());
    }
    EXPECT_TRUE(outside->IsLDSInhibited()) << "a ship outside is left alone";
    delete region;
}

TEST_F(RegionTest, AShipDestroyedInsideIsForgottenOnTheRegionsNextTurn)
{
    qcShip* ship = Ship(tPosition(0, 0, 0));
    const auto* region = Add<qcLDSIRegion>(tPosition(0, 0, 0), 100.0f);
    m_system.Tick();
    ASSERT_EQ(region->Sims().Count(), 1u);
    // Nothing here tells the region that the ship is gone; with a single region the next tick is
    // its turn, and that alone must drop it.
    m_system.RemoveSim(ship);
    delete ship;
    m_system.Tick();
    EXPECT_EQ(region->Sims().Count(), 0u);
}

TEST_F(RegionTest, ACopyHoldsTheSameShipsInsideAndTheSameLimit)
{
    Ship(tPosition(0, 0, 0));
    const auto* region = Add<qcTrafficControlRegion>(tPosition(0, 0, 30), 100.0f, 250.0f);
    m_system.Tick();
    // The copy is never added to the system, yet it takes over the world and the ships inside: the
    // same pointers, not new ships.
    const qcTrafficControlRegion copy(*region);
    EXPECT_EQ(copy.Position(), tPosition(0, 0, 30));
    EXPECT_EQ(copy.Radius(), 100.0f);
    EXPECT_EQ(copy.SpeedLimit(), 250.0f);
    EXPECT_EQ(copy.World(), &m_system);
    ASSERT_EQ(copy.Sims().Count(), 1u);
    EXPECT_EQ(copy.Sims()[0], region->Sims()[0]);
}

TEST(RegionFactory, ARegionMadeByNameStartsEmptyAtTheOrigin)
{
    for (const char* name : {"qcLDSIRegion", "qcTrafficControlRegion"}) {
        SCOPED_TRACE(name);
        std::unique_ptr<KcObject> made(KcRegistry::Instance().CreateInstance(KcString(name)));
        // The cast holds for both names because a traffic control region is a qcLDSIRegion as
        // well.
        const auto* region = dynamic_cast<const qcLDSIRegion*>(made.get());
        ASSERT_NE(region, nullptr);
        EXPECT_EQ(region->Position(), tPosition(0, 0, 0));
        EXPECT_EQ(region->Radius(), 0.0f);
        EXPECT_EQ(region->World(), nullptr);
        EXPECT_EQ(region->Sims().Count(), 0u);
    }
    EXPECT_EQ(KcRegistry::Instance().CreateInstance(KcString("qiRegion")), nullptr);
}
}  // namespace
