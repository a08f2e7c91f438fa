/*
 * Checks how sims find, reserve, join and leave dock ports. A port is a subsim with a mask of type
 * bits, and two ports fit when their masks share a bit. FindFreeDockPort searches one sim for a
 * partner to a given port, FindFreeDockPorts picks a pair from two sims, and Dock joins such a
 * pair. Reserve followed by Dock on a port does the same in two stages. Undocking then depends on
 * locks and on the docking priority of both sims.
 */
#include <gtest/gtest.h>

#include <memory>

#include "CoreTesting.h"
#include "game/systems/DockPort.h"

namespace
{
typedef KcGenericVector<float> tVector;
typedef KcGenericVector<double> tPosition;

qcDockPort* AddPort(qiSim& sim, unsigned type, const tVector& position)
{
    qcDockPort* port = new qcDockPort();
    port->SetType(type);
    port->SetPosition(position);
    sim.AddSubsim(port);
    return port;
}

TEST(SimDocking, TheDockPortsAreTheSimsPortSubsimsInOrder)
{
    qiSim sim;
    qcDockPort* a = AddPort(sim, 1, tVector(0, 0, 0));
    // A subsim that is no dock port must not be counted, though it sits between the two that are.
    sim.AddSubsim(new KcSubsim());
    qcDockPort* b = AddPort(sim, 2, tVector(0, 0, 0));
    ASSERT_EQ(sim.DockPortCount(), 2u);
    sim.RemoveSubsim(a);
    ASSERT_EQ(sim.DockPortCount(), 1u);
    EXPECT_EQ(sim.DockPorts().Current(), b);
    // Removing a subsim hands it back to the caller, who has to delete it.
    delete a;
    std::unique_ptr<qiSim> clone(dynamic_cast<qiSim*>(sim.Clone()));
    EXPECT_EQ(clone->DockPortCount(), 1u) << "a clone finds its own ports";
    EXPECT_NE(clone->DockPorts().Current(), b);
}

TEST(SimDocking, FewerTypeBitsWinOverDistance)
{
    GameWorld world;
    qiSim* station = world.Add(new qiSim());
    qiSim* ship = world.Add(new qiSim(), tPosition(0, 0, 1000));
    // Seen from the ship's port at z 1000, this one is 10 away with two bits and the next is 900
    // away with one, so the farther port wins. The third lies at distance 0 but shares no bit with
    // type 0x1.
    qcDockPort* near_two_bits = AddPort(*station, 0x3, tVector(0, 0, 990));
    qcDockPort* far_one_bit = AddPort(*station, 0x1, tVector(0, 0, 100));
    qcDockPort* other_type = AddPort(*station, 0x4, tVector(0, 0, 1000));
    qcDockPort* ships_port = AddPort(*ship, 0x1, tVector(0, 0, 0));
    EXPECT_EQ(station->FindFreeDockPort(ships_port), far_one_bit);
    far_one_bit->SetLocked(true);
    EXPECT_EQ(station->FindFreeDockPort(ships_port), near_two_bits) << "a locked port is not free";
    qcDockPort wide;
    wide.SetType(0x3FF);
    // The wide port fits every type here. With the one-bit port locked, the choice is between two
    // bits and one, so 0x4 beats 0x3.
    EXPECT_EQ(station->FindFreeDockPort(&wide), other_type) << "the port's own bits count";
    ships_port->SetType(0x3FF);
    bool compatible = false;
    qcDockPort *mine = nullptr, *theirs = nullptr;
    EXPECT_FALSE(ship->FindFreeDockPorts(*station, &mine, &theirs, compatible)) << "ten bits never win";
    EXPECT_TRUE(compatible);
}

TEST(SimDocking, DockingPairsTheBestPortsAndUndockingHonoursPriorityAndLocks)
{
    GameWorld world;
    qiSim* station = world.Add(new qiSim());
    qiSim* ship = world.Add(new qiSim(), tPosition(0, 0, 50));
    station->SetDockingPriority(10);
    qcDockPort* bay = AddPort(*station, 0x1, tVector(0, 0, 40));
    // Nearer to the hatch than the bay, 5 against 10, but type 0x2 shares no bit with 0x1, so it
    // must not be chosen.
    AddPort(*station, 0x2, tVector(0, 0, 45));
    qcDockPort* hatch = AddPort(*ship, 0x1, tVector(0, 0, 0));
    bool compatible = false;
    qcDockPort *mine = nullptr, *theirs = nullptr;
    ASSERT_TRUE(ship->FindFreeDockPorts(*station, &mine, &theirs, compatible));
    EXPECT_EQ(mine, hatch);
    EXPECT_EQ(theirs, bay);

    ASSERT_TRUE(ship->Dock(station));
    EXPECT_TRUE(ship->IsDocked());
    EXPECT_TRUE(station->IsDocked());
    EXPECT_FALSE(ship->IsDocking());
    EXPECT_TRUE(ship->IsDockedTo(station, false));
    // DockedTo asks about a port of the other side, so the ship's own hatch counts for the station
    // and not for the ship.
    EXPECT_TRUE(station->DockedTo(hatch));
    EXPECT_FALSE(ship->DockedTo(hatch));

    station->Undock(false, true);
    EXPECT_TRUE(station->IsDocked()) << "its partner ranks lower: the station stays";
    hatch->SetLocked(true);
    ship->Undock(false, false);
    EXPECT_TRUE(ship->IsDocked()) << "locked";
    // The last argument decides whether a lock is overridden: false leaves the pair docked, true
    // parts it.
    EXPECT_FALSE(ship->Undock(station, false, false));
    EXPECT_TRUE(ship->Undock(station, false, true));
    EXPECT_FALSE(ship->IsDocked());
    EXPECT_FALSE(bay->IsLocked());

    ASSERT_TRUE(ship->Dock(station));
    ship->Undock(false, true);
    EXPECT_FALSE(ship->IsDocked()) << "the station ranks higher: the ship leaves";
}

TEST(SimDocking, AReservedPairIsDockingAndAFreedChildLeavesItsPorts)
{
    GameWorld world;
    qiSim* carrier = world.Add(new qiSim());
    qiSim* fighter = new qiSim();
    qcDockPort* bay = AddPort(*carrier, 0x1, tVector(0, 0, 0));
    qcDockPort* clamp = AddPort(*fighter, 0x1, tVector(0, 0, 0));
    carrier->AttachChild(fighter, tVector(0, 0, 5), KcGenericUnitQuaternion<float>(1, 0, 0, 0));
    // Reserving from one side is enough to make the pair count as docking but not yet docked. Dock
    // on the same port completes it.
    bay->Reserve(clamp);
    EXPECT_TRUE(carrier->IsDocking());
    EXPECT_TRUE(carrier->IsDockingTo(fighter));
    EXPECT_FALSE(carrier->IsDockedTo(fighter, false));
    bay->Dock();
    EXPECT_TRUE(carrier->IsDockedTo(fighter, true));
    carrier->DetachChild(fighter);
    EXPECT_FALSE(carrier->IsDocked());
    EXPECT_FALSE(clamp->IsDocked());
    EXPECT_TRUE(clamp->IsFree());
    // The fighter lost its owner when it was detached, so the world takes it over.
    world.World().AddSim(fighter);
}
}  // namespace
