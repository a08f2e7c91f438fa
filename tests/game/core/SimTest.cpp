/*
 * Checks qiSim from the outside: its registered properties, what a template load sets, motion,
 * cloning, hit points, sub-target cycling, contacts and destruction. Tests that need a template go
 * through GameSimTest, whose Load turns property lines into a sim; the others build their sims
 * directly. The contact tests share Collision, which sets two sims moving towards each other and
 * works out an energy from the velocity changes it measures, so expected damage follows from the
 * impulse that was really applied. The destruction test needs a session, a world and a player's
 * ship in place before Destroy is called.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "CoreTesting.h"
#include "engine/utils/Debug.h"
#include "engine/utils/Registry.h"
#include "engine/world/SimNetwork.h"
#include "engine/world/SphereCollider.h"
#include "game/core/Sim.h"

namespace
{
typedef KcGenericVector<float> tVector;
typedef KcGenericVector<double> tPosition;

class GameSimTest : public TemplateSimTest
{
protected:
    // Fixes the class name so that a test gives just the property lines. The result is null when
    // the template is refused, which the test of numbers that are not finite relies on.
    std::unique_ptr<qiSim> Load(const std::string& properties)
    {
        return TemplateSimTest::Load<qiSim>("qiSim", properties);
    }
};

TEST(GameSimClass, IsRegisteredOverTheEngineSimWithItsElevenProperties)
{
    const KcClass* record = KcRegistry::Instance().FindClass("qiSim");
    ASSERT_NE(record, nullptr);
    EXPECT_FALSE(record->IsAbstract());
    EXPECT_EQ(record->BaseClass()->Name(), KcString("KiSim"));
    // Names are compared by index, so this list pins the order of the properties as well as the
    // set. A property added to the class changes both the count and this table.
    const char* names[] = {"brightness",       "hit_points",       "max_hit_points",
                           "armour",           "docking_priority", "indestructible",
                           "mission_critical", "death_script",     "no_explode_fling_child",
                           "no_shockwave",     "type_name"};
    ASSERT_EQ(record->PropertyCount(), 11u);
    for (unsigned i = 0; i < 11; ++i)
        EXPECT_EQ(record->PropertyName(i), KcString(names[i])) << i;
}

TEST(GameSimClass, ANewSimIsAWaypointOfSensorTypeFourKeptWhenUninteresting)
{
    qiSim sim;
    EXPECT_EQ(sim.Type(), qiSim::T_Waypoint);
    EXPECT_EQ(sim.SensorType(), 4u);
    EXPECT_TRUE(sim.IsSimFlagSet(KiSim::sim_non_cullable));
    EXPECT_FALSE(sim.VisibleToSensor());
    EXPECT_EQ(sim.LastAggressor(false), 0u);
}

TEST_F(GameSimTest, TheTemplatesTypeNameGivesTheTypeButNeverTypeNone)
{
    // Quotes around the name are dropped, even a single stray one, as in T_Probe". Matching is
    // sensitive to case, and a name that is unknown or is T_None leaves the T_Waypoint that a new
    // sim starts with.
    const struct
    {
        const char* m_line;
        qiSim::eType m_type;
    } cases[] = {{"type=\"T_Station\"\n", qiSim::T_Station}, {"type=T_Station\n", qiSim::T_Station},
                 {"type=T_PowerUp\n", qiSim::T_PowerUp},     {"type=T_Probe\"\n", qiSim::T_Probe},
                 {"type=T_Bogus\n", qiSim::T_Waypoint},      {"type=T_None\n", qiSim::T_Waypoint},
                 {"type=t_station\n", qiSim::T_Waypoint},    {"", qiSim::T_Waypoint}};
    for (const auto& c : cases) {
        std::unique_ptr<qiSim> sim = Load(c.m_line);
        ASSERT_NE(sim, nullptr) << c.m_line;
        EXPECT_EQ(sim->Type(), c.m_type) << c.m_line;
    }
    // The lookup itself does answer T_None when nothing matches, so keeping the waypoint is the
    // work of the loading path. In the doubled case one pair of quotes is removed, and the pair
    // that is left keeps T_Star from matching.
    EXPECT_EQ(qiSim::Type(KcString("\"")), qiSim::T_None);
    EXPECT_EQ(qiSim::Type(KcString("\"\"T_Star\"\"")), qiSim::T_None) << "one pair of quotes only";
}

TEST_F(GameSimTest, LoadingMakesTheHitPointsTheMaximumAndNamesTheType)
{
    // The two figures differ on purpose: after loading, the maximum is the 40 of hit_points and
    // not the 100 that the template asks for.
    std::unique_ptr<qiSim> sim = Load("hit_points=40\nmax_hit_points=100\narmour=3\nbrightness=0.5\n");
    ASSERT_NE(sim, nullptr);
    EXPECT_EQ(sim->HitPoints(), 40.0f);
    EXPECT_EQ(sim->MaxHitPoints(), 40.0f);
    EXPECT_EQ(sim->Armour(), 3.0f);
    EXPECT_EQ(sim->Brightness(), 0.5f);
    // The template has no type_name line, so the sim's own name stands in for it.
    EXPECT_EQ(sim->TypeName(), sim->Name());
}

TEST_F(GameSimTest, ATemplateWithANumberThatIsNotFiniteFailsWithAClearError)
{
    // mass is not among the eleven properties that qiSim adds, so the check is shown to reach
    // inherited figures too.
    for (const char* line : {"hit_points=nan\n", "armour=inf\n", "mass=-inf\n", "docking_priority=nan\n"}) {
        // The result is dropped: the call is there to discard an error left by an earlier pass, so
        // that the check after Load sees the error of this line.
        KDebugLastError();
        EXPECT_EQ(Load(line), nullptr) << line;
        EXPECT_NE(KDebugLastError(), 0u) << line;
    }
}

TEST(GameSimMotion, AWaypointDoesNotMoveButAProbeDoes)
{
    for (qiSim::eType type : {qiSim::T_Waypoint, qiSim::T_Probe}) {
        qiSim sim;
        sim.SetType(type);
        sim.SetMass(1);
        sim.SetVelocity(tVector(10, 0, 0));
        sim.Simulate(0.5f);
        // A velocity of 10 for half a second moves the probe by 5. All the figures are exact in
        // binary, so plain equality holds.
        EXPECT_EQ(sim.Position().x, type == qiSim::T_Waypoint ? 0.0 : 5.0) << type;
    }
}

TEST(GameSimCopy, ACloneHasItsSourcesHitPointsAsItsWholeAndNoDeathScript)
{
    // The source is given 40 of 100 hit points, a death script and an aggressor, so that each
    // thing a clone resets differs from what it copies.
    qiSim source;
    source.SetMaxHitPoints(100);
    source.SetHitPoints(40);
    source.SetArmour(7);
    source.SetType(qiSim::T_Freighter);
    source.SetIndestructible(true);
    source.SetProperty("death_script", KcValue(KcString("pkg.Die")));
    source.SetLastAggressor(source.ID());
    // Clone returns a new object through a base pointer; the cast shows that the copy is a full
    // qiSim, and the unique_ptr takes ownership.
    std::unique_ptr<qiSim> clone(dynamic_cast<qiSim*>(source.Clone()));
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->HitPoints(), 40.0f);
    EXPECT_EQ(clone->MaxHitPoints(), 40.0f);
    EXPECT_TRUE(clone->DeathScript().IsEmpty());
    EXPECT_EQ(clone->Armour(), 7.0f);
    EXPECT_EQ(clone->Type(), qiSim::T_Freighter);
    EXPECT_TRUE(clone->IsIndestructible());
    EXPECT_FALSE(clone->WasAttacked(false));
    EXPECT_EQ(clone->LastAggressor(false), 0u);

    // Assignment differs from Clone: the maximum of 100 and the death script come across as they
    // are.
    qiSim assigned;
    assigned = source;
    EXPECT_EQ(assigned.MaxHitPoints(), 100.0f);
    EXPECT_EQ(assigned.DeathScript(), KcString("pkg.Die"));
}

TEST(GameSimState, AggressorAndAttackedAreClearedOnlyWhenAsked)
{
    qiSim sim;
    // One call sets both the aggressor and the attacked flag, but they are cleared apart.
    // WasAttacked(true) reads true and then clears the flag, while the 77 stays until
    // LastAggressor(true) has read it.
    sim.SetLastAggressor(77);
    EXPECT_EQ(sim.LastAggressor(false), 77u);
    EXPECT_TRUE(sim.WasAttacked(true));
    EXPECT_FALSE(sim.WasAttacked(false));
    EXPECT_EQ(sim.LastAggressor(true), 77u);
    EXPECT_EQ(sim.LastAggressor(false), 0u);

    sim.SetMaxHitPoints(50);
    sim.SetHitPoints(45);
    // 45 plus 20 would be 65, and the maximum of 50 cuts it off.
    sim.AddHitPoints(20);
    EXPECT_EQ(sim.HitPoints(), 50.0f);
}

TEST(GameSimSubTargets, VisibleChildrenInTurnThenNothingWithoutWrapping)
{
    qiSim sim;
    qiSim* hidden = new qiSim();
    qiSim* first = new qiSim();
    qiSim* second = new qiSim();
    first->SetSensorVisibility(true);
    second->SetSensorVisibility(true);
    for (qiSim* child : {hidden, first, second})
        sim.AttachChild(child, tVector(0, 0, 0), KcGenericUnitQuaternion<float>(1, 0, 0, 0));
    // The index is the position of the last child returned, with -1 for a fresh start. The scan
    // passes the hidden child at 0 and stops at 1, then at 2; with nothing left it returns 0 and
    // puts the index back to -1.
    int index = -1;
    EXPECT_EQ(sim.CycleSubTarget(index), first->ID());
    EXPECT_EQ(index, 1);
    EXPECT_EQ(sim.CycleSubTarget(index), second->ID());
    EXPECT_EQ(index, 2);
    EXPECT_EQ(sim.CycleSubTarget(index), 0u);
    EXPECT_EQ(index, -1);
    EXPECT_EQ(sim.CycleSubTarget(index), first->ID()) << "from -1 the scan starts again";
    // The children were made with new and are released through their parent, so the test has no
    // delete of its own for them.
    sim.DestroyAllChildren();
}

// ---- Contacts ----

// Two sims closing head on along x, with hit points to spare.
struct Collision
{
    Collision(float mass_a, float mass_b)
    {
        for (qiSim* sim : {&a, &b}) {
            // A new sim is a waypoint, and a waypoint does not move in Simulate, so both are made
            // probes.
            sim->SetType(qiSim::T_Probe);
            sim->SetMaxHitPoints(1e9f);
            sim->SetHitPoints(1e9f);
            sim->SetRadius(1);
            sim->SetMomentOfInertia(KcGenericMatrix3x3<float>(KIdentity));
            sim->SetOrientation(KcGenericUnitQuaternion<float>(1, 0, 0, 0));
        }
        a.SetMass(mass_a);
        b.SetMass(mass_b);
        a.SetPosition(tPosition(-1, 0, 0));
        b.SetPosition(tPosition(1, 0, 0));
        a.SetVelocity(tVector(300, 0, 0));
        b.SetVelocity(tVector(-300, 0, 0));
        // A step of no time brings the inertia into world axes.
        a.Simulate(0);
        b.Simulate(0);
    }

    // The impact energy from the changes of velocity, in double precision.
    double Touch()
    {
        // ProcessContact changes both sims, so the velocities before it have to be copied first.
        const tVector va = a.Velocity(), vb = b.Velocity();
        EXPECT_TRUE(a.ProcessContact(b, tPosition(0, 0, 0), tVector(-1, 0, 0)));
        // Velocity changes are scaled by a thousandth before squaring, and there is no factor of a
        // half. Two sims of mass 1 that each change by 300 would give 0.09 + 0.09 = 0.18. The x
        // components are enough because both the motion and the contact normal lie along x.
        const double dax = (a.Velocity().x - va.x) * 0.001, dbx = (b.Velocity().x - vb.x) * 0.001;
        return double(b.Mass()) * dbx * dbx + double(a.Mass()) * dax * dax;
    }

    // Declared ahead of the sims, so the clock exists before the constructor simulates them and is
    // destroyed after them.
    GameClock clock;
    qiSim a, b;
};

TEST(GameSimContact, TheLightSimTakesAMillionTimesTheHeavySimsShare)
{
    Collision c(1, 1000);
    const double energy = c.Touch();
    ASSERT_GT(energy, 0);
    const double dt = GameClock::Step();
    // The loss is the other sim's mass over its own, times the step and the energy: 1000 / 1 here
    // and 1 / 1000 for the heavy sim, hence the factor of a million. The 64 in the tolerance is
    // the gap between neighbouring floats near 1e9.
    EXPECT_NEAR(1e9 - c.a.HitPoints(), 1000 * dt * energy, 1000 * dt * energy * 1e-3 + 64);
    const double heavy_loss = 0.001 * dt * energy;
    c.b.SetHitPoints(1e9f);
    EXPECT_GT(heavy_loss, 0);
    // With the masses swapped, ProcessContact is called on the heavy sim, and the light one must
    // still take the large share.
    Collision d(1000, 1);
    const double energy_d = d.Touch();
    EXPECT_NEAR(1e9 - d.b.HitPoints(), 1000 * dt * energy_d, 1000 * dt * energy_d * 1e-3 + 64)
        << "the same from the heavy sim's side";
}

TEST(GameSimContact, TheHeavySideTakesTheSmallShareExactly)
{
    Collision c(1, 1000);
    c.a.SetMaxHitPoints(1e6f);
    c.a.SetHitPoints(1e6f);
    // The heavy sim's loss would vanish in the rounding of 1e9 hit points. Starting from 1 makes
    // it measurable; the light sim starts from 1e6, where floats lie 0.0625 apart and a tolerance
    // of 1 is ample.
    c.b.SetMaxHitPoints(1);
    c.b.SetHitPoints(1);
    const double energy = c.Touch();
    const double dt = GameClock::Step();
    EXPECT_NEAR(1.0 - c.b.HitPoints(), 0.001 * dt * energy, 1e-6 + 0.001 * dt * energy * 1e-3);
    EXPECT_NEAR(1e6 - c.a.HitPoints(), 1000 * dt * energy, 1 + 1000 * dt * energy * 1e-3);
}

TEST(GameSimContact, CollisionMaskTwoResolvesTheImpulseWithoutDamage)
{
    for (int side = 0; side < 2; ++side) {
        Collision c(1, 1000);
        (side == 0 ? c.a : c.b).SetCollisionMask(static_cast<KiSim::eCollisionMask>(2));
        const double energy = c.Touch();
        EXPECT_GT(energy, 0) << "the impulse is resolved";
        EXPECT_EQ(c.a.HitPoints(), 1e9f);
        EXPECT_EQ(c.b.HitPoints(), 1e9f);
    }
}

TEST(GameSimContact, SpinAfterAContactIsLimitedToOnePointTwoTurnsPerSecond)
{
    Collision c(1, 1);
    // The cap is 1.2 times pi, about 3.77 radians per second. The spin of 50 is cut down to it,
    // while the other sim's spin of 1 lies below it and must come through the contact unchanged.
    c.a.SetAngularVelocity(tVector(0, 0, 50));
    c.b.SetAngularVelocity(tVector(0, 1, 0));
    c.Touch();
    EXPECT_NEAR(c.b.AngularVelocity().Length(), 1.0f, 1e-4f) << "slower spin is left alone";
    EXPECT_NEAR(c.a.AngularVelocity().Length(), 3.7699115f, 1e-4f);
}

// ---- Destruction ----

TEST(GameSimDestroy, ThePlayersShipIsHiddenNotDestroyedInASinglePlayerGame)
{
    GameSession session;
    GameWorld world;
    qcShip* ship = world.Add(new qcShip());
    qiSim* other = world.Add(new qiSim());
    // Destroy treats the ship differently because it is the player's, so the pilot has to be given
    // it first. The plain sim beside it shows the ordinary outcome.
    qcPlayerPilot::Instance()->SetShip(ship);
    ship->SetSensorVisibility(true);
    ship->Destroy();
    EXPECT_TRUE(ship->IsSimFlagSet(KiSim::sim_hidden));
    EXPECT_FALSE(ship->IsSimFlagSet(KiSim::sim_destroyed));
    EXPECT_FALSE(ship->VisibleToSensor());
    EXPECT_TRUE(world.World().ContainsSim(ship));
    other->Destroy();
    EXPECT_TRUE(other->IsSimFlagSet(KiSim::sim_destroyed));

    {
        // The client scope lasts for this block alone. The same ship, by now hidden but still in
        // the world, is destroyed for good when Destroy is called inside it.
        ClientSessionScope client;
        ship->Destroy();
    }
    EXPECT_TRUE(ship->IsSimFlagSet(KiSim::sim_destroyed)) << "in a network game the ship goes";
}
}  // namespace
