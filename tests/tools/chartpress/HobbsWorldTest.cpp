// The fourth sample system, packed by chartpress from its database and
// converted at build time, loads in the game.
#include "game/core/SaveGame.h"
#include "game/core/Ship.h"
#include "game/universe/AsteroidBelt.h"
#include "game/universe/LagrangePoint.h"
#include "game/universe/Nebula.h"
#include "game/universe/SolarSystem.h"
#include "game/universe/Station.h"
#include "support/GraphicsTesting.h"
#include "support/SampleSystemsTesting.h"
#include "support/SimTesting.h"

#include <gtest/gtest.h>

namespace
{
class HobbsWorldTest : public cSampleSystemsTest
{};

TEST_F(HobbsWorldTest, TheSystemLoadsWithItsStationsSunBeltAndGate)
{
    qcSolarSystem system;
    ASSERT_TRUE(system.Load("map:/geog/fellmarch/hobbs_world"));
    // The port, the refinery and the asteroid base that took over the dig.
    EXPECT_EQ(system.HabitatSet().Count(), 3u);
    EXPECT_EQ(Count<qcStation>(system), 3u);
    EXPECT_GT(Count<qcShip>(system), 0u) << "the port's gunstar array";
    EXPECT_EQ(system.Suns().Count(), 1u);
    EXPECT_EQ(Count<qcAsteroidBelt>(system), 1u);
    EXPECT_EQ(Count<qcNebula>(system), 1u);
    EXPECT_EQ(Count<qcLagrangePointWaypoint>(system), 1u);
}
}  // namespace
