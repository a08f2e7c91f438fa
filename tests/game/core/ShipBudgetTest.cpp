/*
 * Exercises a ship's power, repair and heat pools directly, without simulating. Power and repair
 * stop at zero and grant at most what is left, while heat may go negative or pass the damage
 * threshold.
 */
#include <gtest/gtest.h>

#include "game/core/Ship.h"

namespace
{
TEST(ShipBudgets, PowerAndRepairStayWithinTheirBoundsAndGrantWhatIsLeft)
{
    qcShip ship;
    ship.AddPower(3);
    // 3 - 5 is held at 0, so adding 4 next leaves 4 and not 2.
    ship.AddPower(-5);
    EXPECT_EQ(ship.PowerLeft(), 0.0f);
    ship.AddPower(4);
    EXPECT_EQ(ship.UsePower(10), 4.0f);
    EXPECT_EQ(ship.PowerLeft(), 0.0f);
    ship.AddPower(2 * qcShip::max_budget);
    EXPECT_EQ(ship.PowerLeft(), qcShip::max_budget);
    EXPECT_EQ(ship.UsePower(1), 1.0f);
    ship.AddRepairRate(3);
    EXPECT_EQ(ship.UseRepairRate(2), 2.0f);
    EXPECT_EQ(ship.UseRepairRate(2), 1.0f);
    ship.AddRepairRate(-1);
    EXPECT_EQ(ship.RepairRateLeft(), 0.0f);
}

TEST(ShipBudgets, HeatIsUnboundedUntilTheShipSimulates)
{
    qcShip ship;
    ship.AddHeatRate(5);
    ship.AddHeatRate(-8);
    EXPECT_EQ(ship.HeatRate(), -3.0f);
    ship.AddHeat(200);
    ship.AddExternalHeat(30);
    EXPECT_EQ(ship.TotalHeat(), 230.0f);
    ship.ResetHeat();
    EXPECT_EQ(ship.InternalHeat(), 0.0f);
    EXPECT_EQ(ship.ExternalHeat(), 0.0f);
    EXPECT_EQ(qcShip::HeatDamageThreshold(), 500.0f);
}
}  // namespace
