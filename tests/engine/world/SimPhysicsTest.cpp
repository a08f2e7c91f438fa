/*
 * These tests drive sims through their physics: forces and torques become momentum, momentum
 * becomes velocity, and velocity moves the pose in Simulate. They use exact small numbers, so each
 * expected value can be worked out by hand. Later groups build on that step: setters that keep
 * derived values in line, contacts that exchange an impulse and push bodies apart, parents that
 * gather mass, inertia and bounds from their children, and network roles that let a memento steer
 * the motion. Two orders recur: the mass is set before the velocity, because momentum is derived
 * from it, and a step of length zero refreshes derived values without moving anything.
 */
#include <cfloat>
#include <cmath>
#include <memory>

#include <gtest/gtest.h>

#include "engine/net/Client.h"
#include "engine/net/Server.h"
#include "engine/utils/NativeTime.h"
#include "engine/utils/Registry.h"
#include "engine/world/SphereCollider.h"
#include "engine/world/World.h"
#include "support/CaptureNetworkDevice.h"
#include "support/MathsTesting.h"
#include "support/NetTesting.h"
#include "support/SimTesting.h"
#include "support/TestClock.h"

namespace
{
using KnMathsTesting::Near;
using tVector = KiSim::tVector;
using tPosition = KiSim::tPosition;
using tQuaternion = KiSim::tQuaternion;
using tMatrix = KiSim::tMatrix;

// The scalar part comes first, so (1, 0, 0, 0) is no turn at all.
const tQuaternion identity_turn(1, 0, 0, 0);
// A quaternion holds the cosine and sine of half the angle; half of 90 degrees is 45, where both
// are sqrt(0.5). This constant has to stand above the quaternion built from it, since dynamic
// initialisation within a file runs in order of definition.
const float root_half = std::sqrt(0.5f);
// A quarter turn about z: own x points along world y.
const tQuaternion quarter_turn_z(root_half, 0, 0, root_half);

// The three values land at places 0, 4 and 8 of the nine, so the result is the same whether the
// matrix takes its arguments by rows or by columns.
tMatrix Diagonal(float xx, float yy, float zz)
{
    return tMatrix(xx, 0, 0, 0, yy, 0, 0, 0, zz);
}

// The caller owns the sim. A test that hands it to a world has to call release() first, or it
// would be deleted twice.
std::unique_ptr<KcTestSim> MakeSim(float mass, const tPosition& position = tPosition(0, 0, 0),
                                   const tVector& velocity = tVector(0, 0, 0))
{
    auto sim = std::make_unique<KcTestSim>();
    // The mass goes in before the velocity: SetVelocity works out the momentum from the mass it
    // finds, and a later SetMass leaves that momentum as it is. In the other order the sim would
    // start with the momentum of a massless body.
    sim->SetMass(mass);
    sim->SetPosition(position);
    sim->SetVelocity(velocity);
    return sim;
}

// A running game timer after one frame, so that the contact push has a step.
class GameStep
{
public:
    GameStep()
    {
        // The first Tick gives the timer a reading to measure from; the second comes after the
        // clock has moved and so yields a delta above zero. The contact tests need that delta,
        // because the push is a multiple of it.
        KnTimeWin32::GameTimerStart();
        KnTimeWin32::Tick();
        m_clock.Advance(100);
        KnTimeWin32::Tick();
    }
    // The body of the destructor runs before the members are destroyed, so the timer is stopped
    // while the test clock still exists.
    ~GameStep() { KnTimeWin32::GameTimerStop(); }

private:
    // A member is constructed before the constructor body runs, so the test clock is in place when
    // the timer starts.
    KcTestClock m_clock;
};

TEST(SimIntegration, ForceOverOneStepMovesByHalfAccelerationTimesStepSquared)
{
    auto sim = MakeSim(2);
    sim->ApplyForce(tVector(1, 0, 0));
    sim->Simulate(0.5f);
    // Force 1 for 0.5 gives momentum 0.5, and mass 2 turns that into velocity 0.25. The position
    // then moves by the new velocity for the whole step: 0.25 * 0.5 = 0.125.
    EXPECT_TRUE(Near(sim->m_momentum, tVector(0.5f, 0, 0), 1e-6));
    EXPECT_TRUE(Near(sim->Velocity(), tVector(0.25f, 0, 0), 1e-6));
    EXPECT_NEAR(sim->Position().x, 0.125, 1e-9);
    EXPECT_EQ(sim->m_force, tVector(0, 0, 0));

    // Simulate has cleared the accumulated force, so this step only coasts: 0.125 + 0.25 * 0.5 =
    // 0.25. If the force stayed, the velocity would reach 0.5.
    sim->Simulate(0.5f);
    EXPECT_TRUE(Near(sim->Velocity(), tVector(0.25f, 0, 0), 1e-6)) << "the force lasts one step";
    EXPECT_NEAR(sim->Position().x, 0.25, 1e-9);
}

TEST(SimIntegration, ForcesAndTorquesAreGivenInTheSimsOwnFrame)
{
    auto sim = MakeSim(1);
    sim->SetOrientation(quarter_turn_z);
    sim->ApplyForce(tVector(1, 0, 0));
    // The rows of the orientation matrix are the sim's own axes in world coordinates. A force
    // along own x therefore equals row 0, which is world y after the quarter turn.
    const tMatrix& r = sim->OrientationMatrix();
    EXPECT_TRUE(Near(sim->m_force, tVector(r.m00, r.m01, r.m02), 1e-6));
    EXPECT_TRUE(Near(sim->m_force, tVector(0, 1, 0), 1e-6));

    // Own y points along world -x after the quarter turn, so a torque of 2 about it is stored as
    // (-2, 0, 0).
    sim->ApplyTorque(tVector(0, 2, 0));
    EXPECT_TRUE(Near(sim->m_torque, tVector(-2, 0, 0), 1e-6));
}

TEST(SimIntegration, ForceAtAPointAddsTorqueUnlessThePointIsTheCentre)
{
    auto sim = MakeSim(1);
    // Offsets this small count as the centre: 5e-7 gives a torque of exactly zero, not merely a
    // small one. The force itself is still added both times, which makes 2.
    sim->ApplyForce(tVector(1, 0, 0), tVector(0, 0, 0));
    sim->ApplyForce(tVector(1, 0, 0), tVector(5e-7f, -5e-7f, 0));
    EXPECT_EQ(sim->m_torque, tVector(0, 0, 0));
    EXPECT_TRUE(Near(sim->m_force, tVector(2, 0, 0), 1e-6));

    // The torque is offset cross force: (0, 1, 0) x (1, 0, 0) = (0, 0, -1). The sim has not been
    // turned, so its own frame and the world frame agree here.
    sim->ApplyForce(tVector(1, 0, 0), tVector(0, 1, 0));
    EXPECT_TRUE(Near(sim->m_torque, tVector(0, 0, -1), 1e-6));
}

TEST(SimIntegration, TorqueTurnsTheBodyThroughItsInverseInertia)
{
    auto sim = MakeSim(1);
    sim->SetMomentOfInertia(Diagonal(2, 2, 2));
    sim->ApplyTorque(tVector(0, 0, 1));
    sim->Simulate(0.5f);
    // Torque 1 for 0.5 gives angular momentum 0.5, and inertia 2 turns it into an angular velocity
    // of 0.25. The z part of the quaternion then grows by 0.5 * 0.25 * 0.5 = 0.0625.
    EXPECT_TRUE(Near(sim->m_angular_momentum, tVector(0, 0, 0.5f), 1e-6));
    EXPECT_TRUE(Near(sim->AngularVelocity(), tVector(0, 0, 0.25f), 1e-6));
    // One Euler step of q' = ½ (0, ω) ⊗ q, normalised.
    tQuaternion expected(1, 0, 0, 0.0625f);
    expected.Normalise();
    EXPECT_TRUE(Near(sim->Orientation(), expected, 1e-6));
    // The matrix is stored beside the quaternion, so a step has to rebuild it; otherwise forces in
    // the next step would be turned by an old orientation.
    EXPECT_TRUE(Near(sim->OrientationMatrix(), tMatrix(sim->Orientation()), 1e-6));
}

// The spin turns the body by about 0.1 during the step. Had the tensor been computed from the
// orientation after it, its xx entry would be about 0.505 instead of 0.5, far outside the
// tolerance. The spin is about a principal axis, so the angular velocity itself stays 1.
TEST(SimIntegration, WorldInverseInertiaUsesTheOrientationBeforeTheStep)
{
    auto sim = MakeSim(1);
    sim->SetOrientation(quarter_turn_z);
    sim->SetMomentOfInertia(Diagonal(1, 2, 4));
    sim->SetAngularVelocity(tVector(0, 0, 1));
    sim->Simulate(0.1f);
    // Own x lies along world y, so the world y axis takes the own x inertia.
    EXPECT_TRUE(Near(sim->m_world_inverse_moment_of_inertia, Diagonal(0.5f, 1, 0.25f), 1e-6));
    EXPECT_TRUE(Near(sim->AngularVelocity(), tVector(0, 0, 1), 1e-6));
}

// A mass of zero stands for an immovable body: its inverse mass is zero as well, so a force of any
// size changes neither velocity nor position.
TEST(SimIntegration, ImmovableBodyIgnoresForces)
{
    auto sim = MakeSim(0);
    sim->ApplyForce(tVector(10, 0, 0));
    sim->Simulate(1);
    EXPECT_EQ(sim->Velocity(), tVector(0, 0, 0));
    EXPECT_EQ(sim->Position(), tPosition(0, 0, 0));
}

TEST(SimIntegration, PositionStaysExactFarFromTheOrigin)
{
    // Near 1e9 neighbouring floats lie 64 apart, so a float position would lose the step of 0.25.
    // In double the sum is exact, which is why the check asks for equality.
    auto sim = MakeSim(1, tPosition(1e9, 0, 0), tVector(0.25f, 0, 0));
    sim->Simulate(1);
    EXPECT_EQ(sim->Position().x, 1e9 + 0.25);
}

// The threshold applies to the size of the mass, so -4 is kept and -9e-7 is not. 1e-6 is still
// stored, with an inverse of 1e6; 9e-7 becomes 0, and the inverse is then 0 too instead of a huge
// number.
TEST(SimSetters, MassBelowTheThresholdBecomesZero)
{
    const struct
    {
        float m_mass, m_stored, m_inverse;
    } cases[] = {{2, 2, 0.5f}, {-4, -4, -0.25f}, {1e-6f, 1e-6f, 1e6f}, {9e-7f, 0, 0}, {-9e-7f, 0, 0}, {0, 0, 0}};
    for (const auto& c : cases) {
        auto sim = MakeSim(c.m_mass);
        EXPECT_EQ(sim->Mass(), c.m_stored) << c.m_mass;
        EXPECT_FLOAT_EQ(sim->MassInverse(), c.m_inverse) << c.m_mass;
    }
}

TEST(SimSetters, SettingTheMassLeavesTheMomentum)
{
    // Momentum is 2 * 3 = 6. The new mass of 4 leaves it alone, and the velocity is only brought
    // in line by the next step: 6 / 4 = 1.5. The step has length zero, so nothing else changes.
    auto sim = MakeSim(2, tPosition(0, 0, 0), tVector(3, 0, 0));
    EXPECT_TRUE(Near(sim->m_momentum, tVector(6, 0, 0), 1e-6));
    sim->SetMass(4);
    EXPECT_TRUE(Near(sim->m_momentum, tVector(6, 0, 0), 1e-6));
    sim->Simulate(0);
    EXPECT_TRUE(Near(sim->Velocity(), tVector(1.5f, 0, 0), 1e-6));
}

TEST(SimSetters, InertiaIsInvertedOrZeroedWhenSingular)
{
    auto sim = MakeSim(1);
    // The determinant is 2 * 3 * 4 - 1 * 1 * 4 = 20, so this tensor can be inverted although it is
    // not diagonal.
    const tMatrix tensor(2, 1, 0, 1, 3, 0, 0, 0, 4);
    sim->SetMomentOfInertia(tensor);
    EXPECT_EQ(sim->MomentOfInertia(), tensor);
    EXPECT_TRUE(Near(sim->m_inverse_moment_of_inertia * tensor, tMatrix(KIdentity), 1e-6));

    // The first tensor has an inverse on paper, but its determinant of 1e-9 is small enough to
    // count as singular; in the second, row two is twice row one. In both cases the stored tensor
    // is zeroed along with its inverse, so the two never disagree.
    for (const tMatrix& singular : {Diagonal(1e-3f, 1e-3f, 1e-3f), tMatrix(1, 2, 3, 2, 4, 6, 0, 0, 1)}) {
        sim->SetMomentOfInertia(singular);
        EXPECT_EQ(sim->MomentOfInertia(), Diagonal(0, 0, 0));
        EXPECT_EQ(sim->m_inverse_moment_of_inertia, Diagonal(0, 0, 0));
    }
}

TEST(SimSetters, AngularMomentumFollowsTheInertiaInTheOwnFrame)
{
    auto sim = MakeSim(1);
    sim->SetOrientation(quarter_turn_z);
    sim->SetMomentOfInertia(Diagonal(1, 2, 4));
    // World x is own -y, whose inertia is 2; world z is own z.
    sim->SetAngularVelocity(tVector(1, 0, 1));
    // In the sim's own frame the angular velocity is (0, -1, 1). Multiplied by the inertia (1, 2,
    // 4) it becomes (0, -2, 4), and turned back to the world it is (2, 0, 4): the momentum is kept
    // in world axes.
    EXPECT_TRUE(Near(sim->m_angular_momentum, tVector(2, 0, 4), 1e-6));
    // The zero step recomputes the angular velocity from the momentum, so it gives the old value
    // back only if the setter and the step use inverse operations.
    sim->Simulate(0);
    EXPECT_TRUE(Near(sim->AngularVelocity(), tVector(1, 0, 1), 1e-6)) << "momentum and velocity agree";
}

TEST(SimSetters, RadiusSetsBoundsAndCollider)
{
    auto sim = MakeSim(1);
    // The raw pointer is kept only to look at the collider after it has been attached; the test
    // does not delete it. It starts with radius 1, so the 3 read below has to come through
    // SetRadius.
    auto* collider = new KcSphereCollider(1.0f);
    sim->AttachCollider(collider);
    sim->SetRadius(3);
    EXPECT_EQ(sim->Radius(), 3);
    EXPECT_EQ(sim->BoundsRadius(), 3);
    EXPECT_EQ(collider->Radius(), 3);
}

TEST(SimSetters, PositionJumpCountsAsTheCollidersDisplacement)
{
    auto sim = MakeSim(1);
    auto* collider = new KcSphereCollider(10.0f);
    sim->AttachCollider(collider);
    // The sim jumps from the origin to (5, 0, 0). The collider takes the new place as its previous
    // position and keeps the jump itself as its motion.
    sim->SetPosition(tPosition(5, 0, 0));
    EXPECT_EQ(collider->PreviousPosition(), tPosition(5, 0, 0));
    tVector motion;
    collider->FastMoving(motion);
    EXPECT_TRUE(Near(motion, tVector(5, 0, 0), 1e-6));

    sim->SetPosition(tPosition(5, 0, 0));
    collider->FastMoving(motion);
    EXPECT_TRUE(Near(motion, tVector(5, 0, 0), 1e-6)) << "the same place again is no jump";
    // The motion is that of the latest jump alone: (0, 2, 0), not the sum (5, 2, 0).
    sim->SetPosition(tPosition(5, 2, 0));
    collider->FastMoving(motion);
    EXPECT_TRUE(Near(motion, tVector(0, 2, 0), 1e-6));
}

TEST(SimCollisionHooks, CanCollideNeedsAColliderAndNoBar)
{
    auto sim = MakeSim(1);
    EXPECT_FALSE(sim->CanCollide());
    sim->AttachCollider(new KcSphereCollider(1.0f));
    EXPECT_TRUE(sim->CanCollide());
    sim->SetSimFlag(KiSim::sim_no_collision);
    EXPECT_FALSE(sim->CanCollide());
}

TEST(SimCollisionHooks, CollidingNeedsTwoColliders)
{
    auto a = MakeSim(1, tPosition(0, 0, 0));
    auto b = MakeSim(1, tPosition(1, 0, 0));
    // The sevens are marks that no real contact here produces, so a normal that differs from them
    // must have been written by the collider. The centres lie 1 apart with radii of 1, so the
    // spheres overlap once both exist.
    tPosition point(7, 7, 7);
    tVector normal(7, 7, 7);
    a->AttachCollider(new KcSphereCollider(1.0f));
    EXPECT_FALSE(a->IsCollidingWith(*b, point, normal));
    EXPECT_FALSE(b->IsCollidingWith(*a, point, normal));
    b->AttachCollider(new KcSphereCollider(1.0f));
    EXPECT_TRUE(a->IsCollidingWith(*b, point, normal));
    EXPECT_FALSE(normal == tVector(7, 7, 7)) << "the collider fills the contact";
}

TEST(SimCollisionHooks, OnCollisionMarksTheSim)
{
    auto a = MakeSim(1);
    auto b = MakeSim(1);
    // The qualified name calls the base version directly, without virtual dispatch. It marks the
    // sim it is called on and not the other one, so a contact needs a call for each side.
    a->KiSim::OnCollision(*b, tPosition(0, 0, 0), tVector(1, 0, 0));
    EXPECT_TRUE(a->IsSimFlagSet(KiSim::sim_collided));
    EXPECT_FALSE(b->IsSimFlagSet(KiSim::sim_collided));
}

TEST(SimCollisionHooks, CollisionOrderFollowsTheObjectIds)
{
    auto first = MakeSim(1);
    auto second = MakeSim(1);
    // IDs grow with construction, and the checks below rest on that. The order is correct when the
    // first sim has the greater ID; equal IDs do not count. In the correct order the normal is
    // reversed, otherwise it is returned as given.
    ASSERT_GT(second->ID(), first->ID());
    EXPECT_TRUE(KiSim::IsSimCollisionOrderCorrect(*second, *first));
    EXPECT_FALSE(KiSim::IsSimCollisionOrderCorrect(*first, *second));
    EXPECT_FALSE(KiSim::IsSimCollisionOrderCorrect(*first, *first));
    const tVector n(0, 1, 0);
    EXPECT_EQ(KiSim::CollisionOrderedNormal(*second, *first, n), -n);
    EXPECT_EQ(KiSim::CollisionOrderedNormal(*first, *second, n), n);
}

TEST(SimDistance, BetweenSurfacesAndCentres)
{
    auto a = MakeSim(1, tPosition(0, 0, 0));
    auto b = MakeSim(1, tPosition(0, 3, 4));
    a->SetRadius(2);
    b->SetRadius(1);
    // The offset (0, 3, 4) has length 5, and without the radii 2 and 1 a gap of 2 remains. With a
    // radius of 10 the sum would be 5 - 12 = -7, which is clamped to 0.
    EXPECT_FLOAT_EQ(a->DistanceBetweenCentres(b.get()), 5);
    EXPECT_FLOAT_EQ(a->DistanceBetween(b.get()), 2);
    b->SetRadius(3);
    EXPECT_EQ(a->DistanceBetween(b.get()), 0) << "touching";
    b->SetRadius(10);
    EXPECT_EQ(a->DistanceBetween(b.get()), 0) << "overlapping";
    EXPECT_EQ(a->DistanceBetween(nullptr), FLT_MAX);
    EXPECT_EQ(a->DistanceBetweenCentres(nullptr), FLT_MAX);
}

TEST(SimDistance, SimsOfDifferentWorldsAreInfinitelyFarApart)
{
    KcWorld first, second;
    // The worlds delete the sims they hold, so the unique_ptrs give them up here.
    KcTestSim* a = MakeSim(1, tPosition(0, 0, 0)).release();
    KcTestSim* b = MakeSim(1, tPosition(3, 0, 0)).release();
    first.AddSim(a);
    // A sim in a world and one in none count as different worlds. Two sims that are both in none
    // do have a distance, as the test above shows.
    EXPECT_EQ(a->DistanceBetween(b), FLT_MAX) << "one in no world";
    EXPECT_EQ(b->DistanceBetweenCentres(a), FLT_MAX) << "one in no world";
    second.AddSim(b);
    EXPECT_EQ(a->DistanceBetween(b), FLT_MAX);
    EXPECT_EQ(a->DistanceBetweenCentres(b), FLT_MAX);
    // Removing the sim gives it back without deleting it, so it can go into the other world. It
    // must leave its old world first, or both would delete it.
    second.RemoveSim(b);
    first.AddSim(b);
    EXPECT_FLOAT_EQ(a->DistanceBetweenCentres(b), 3);
}

// Two unit masses closing head on along x at 2 each, touching at the origin;
// the normal points from b toward a.
class SimContactTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_a = MakeSim(1, tPosition(-1, 0, 0), tVector(2, 0, 0));
        m_b = MakeSim(1, tPosition(1, 0, 0), tVector(-2, 0, 0));
    }

    bool Contact() { return m_a->ProcessContact(*m_b, tPosition(0, 0, 0), m_normal); }

    // Declared before the sims, so the timer runs before they are made and until they are gone.
    GameStep m_step;
    std::unique_ptr<KcTestSim> m_a, m_b;
    const tVector m_normal = tVector(-1, 0, 0);
};

TEST_F(SimContactTest, HeadOnContactReboundsWithHalfTheClosingSpeed)
{
    const float step = KnTimeWin32::GameDeltaTimeSeconds();
    // With a step of zero the position checks below would expect no push and prove nothing.
    ASSERT_GT(step, 0);
    EXPECT_TRUE(Contact());
    // The normal speed is (2 - -2) * -1 = -4, negative while closing. The two inverse masses sum
    // to 2, so the impulse is 1.5 * 4 / 2 = 3: the velocities go from 2 to -1 and from -2 to 1.
    // They part at 2, half the speed they met at.
    EXPECT_TRUE(Near(m_a->Velocity(), tVector(-1, 0, 0), 1e-6));
    EXPECT_TRUE(Near(m_b->Velocity(), tVector(1, 0, 0), 1e-6));
    EXPECT_TRUE(Near(m_a->m_momentum, tVector(-1, 0, 0), 1e-6));
    EXPECT_TRUE(m_a->IsSimFlagSet(KiSim::sim_collided));
    EXPECT_TRUE(m_b->IsSimFlagSet(KiSim::sim_collided));
    // Each goes back by 1.1 steps of its closing speed.
    EXPECT_NEAR(m_a->Position().x, -1 - 2.2 * step, 1e-6);
    // The push uses the speed of 2 from before the rebound, hence 1.1 * 2 = 2.2; with the new
    // speed of 1 it would be half of that.
    EXPECT_NEAR(m_b->Position().x, 1 + 2.2 * step, 1e-6);
    EXPECT_FALSE(Contact()) << "now separating at 2";
}

TEST_F(SimContactTest, SlowlySeparatingContactIsAnsweredFasterOneIsNot)
{
    m_a->SetVelocity(tVector(-0.025f, 0, 0));
    m_b->SetVelocity(tVector(0.025f, 0, 0));
    // A positive normal speed means separating, and 0.05 is still slow enough to be answered. The
    // impulse is -1.5 * 0.05 / 2 = -0.0375, which turns -0.025 into 0.0125. At 0.2 the contact is
    // refused and leaves no mark on either sim.
    EXPECT_TRUE(Contact()) << "vn 0.05";
    EXPECT_TRUE(Near(m_a->Velocity(), tVector(0.0125f, 0, 0), 1e-6));

    auto c = MakeSim(1, tPosition(-1, 0, 0), tVector(-0.1f, 0, 0));
    auto d = MakeSim(1, tPosition(1, 0, 0), tVector(0.1f, 0, 0));
    EXPECT_FALSE(c->ProcessContact(*d, tPosition(0, 0, 0), m_normal)) << "vn 0.2";
    EXPECT_FALSE(c->IsAnySimFlagSet(KiSim::sim_collided));
    EXPECT_FALSE(d->IsAnySimFlagSet(KiSim::sim_collided));
    EXPECT_TRUE(Near(c->Velocity(), tVector(-0.1f, 0, 0), 1e-6));
}

// Three to one pushes the lighter body alone, while exactly two to one still pushes both. A mass
// of zero counts as the heavier side whatever the other weighs, so an immovable body stays where
// it is.
TEST_F(SimContactTest, OnlyTheLighterIsPushedWhenOneIsMoreThanTwiceTheOther)
{
    const struct
    {
        float m_mass_a, m_mass_b;
        bool m_a_moves, m_b_moves;
    } cases[] = {{3, 1, false, true}, {1, 3, true, false}, {1.5f, 1, true, true},
                 {1, 2, true, true},  {0, 1, false, true}, {1, 0, true, false}};
    for (const auto& c : cases) {
        // The contact of the last case moved these sims and changed their velocities, so each case
        // starts with a new pair.
        SetUp();
        m_a->SetMass(c.m_mass_a);
        m_b->SetMass(c.m_mass_b);
        EXPECT_TRUE(Contact());
        EXPECT_EQ(m_a->Position().x != -1, c.m_a_moves) << c.m_mass_a << " against " << c.m_mass_b;
        EXPECT_EQ(m_b->Position().x != 1, c.m_b_moves) << c.m_mass_a << " against " << c.m_mass_b;
    }
}

TEST_F(SimContactTest, ImmovableBodyTakesNoImpulse)
{
    m_b->SetMass(0);
    m_b->SetVelocity(tVector(0, 0, 0));
    EXPECT_TRUE(Contact());
    // The closing speed is 2 and the inverse masses are 1 and 0, so the impulse is 1.5 * 2 / 1 = 3
    // and the velocity goes from 2 to -1. For the other body the same impulse is multiplied by
    // zero.
    EXPECT_TRUE(Near(m_a->Velocity(), tVector(-1, 0, 0), 1e-6));
    EXPECT_EQ(m_b->Velocity(), tVector(0, 0, 0));

    // With two immovable bodies there is nothing to answer: the contact is refused before either
    // sim is marked.
    auto c = MakeSim(0, tPosition(-1, 0, 0));
    auto d = MakeSim(0, tPosition(1, 0, 0));
    EXPECT_FALSE(c->ProcessContact(*d, tPosition(0, 0, 0), m_normal));
    EXPECT_FALSE(c->IsAnySimFlagSet(KiSim::sim_collided));
}

TEST_F(SimContactTest, ContactWithoutEffectiveMassTakesNoImpulse)
{
    // The inverse masses 1 and -1 sum to zero, and the impulse is divided by that sum. The contact
    // still counts as handled, but no impulse is applied, so no infinity or NaN gets into the
    // momenta.
    m_b->SetMass(-1);
    const tVector velocity_a = m_a->Velocity(), velocity_b = m_b->Velocity();
    EXPECT_TRUE(Contact());
    EXPECT_EQ(m_a->Velocity(), velocity_a);
    EXPECT_EQ(m_b->Velocity(), velocity_b);
    EXPECT_TRUE(std::isfinite(m_a->m_momentum.x) && std::isfinite(m_b->m_momentum.x));
}

TEST_F(SimContactTest, DestroyedSimIsNotPushedButTakesTheImpulse)
{
    // One destroyed sim is enough to stop the push for both sides, while the impulse works as in
    // the head-on case.
    m_b->SetSimFlag(KiSim::sim_destroyed);
    EXPECT_TRUE(Contact());
    EXPECT_EQ(m_a->Position().x, -1);
    EXPECT_EQ(m_b->Position().x, 1);
    EXPECT_TRUE(Near(m_a->Velocity(), tVector(-1, 0, 0), 1e-6));
    EXPECT_TRUE(Near(m_b->Velocity(), tVector(1, 0, 0), 1e-6));
}

TEST_F(SimContactTest, PushTakesBackTheLastStepsOfTurn)
{
    // The spin about z moves the contact point across the normal only, so the
    // contact is still the head-on one.
    m_a->SetMomentOfInertia(Diagonal(1, 1, 1));
    m_a->SetAngularVelocity(tVector(0, 0, 1));
    EXPECT_TRUE(Contact());
    // The pose is taken back by 1.1 steps, and the quaternion changes by half the angle: 0.5 * 1 *
    // 1.1 = 0.55 of the step, negative because the turn is undone.
    tQuaternion expected(1, 0, 0, -0.55f * KnTimeWin32::GameDeltaTimeSeconds());
    expected.Normalise();
    EXPECT_TRUE(Near(m_a->Orientation(), expected, 1e-6));
    EXPECT_TRUE(Near(m_a->OrientationMatrix(), tMatrix(expected), 1e-6));
    EXPECT_EQ(m_b->Orientation(), identity_turn) << "a body without spin keeps its orientation";
}

TEST_F(SimContactTest, OffCentreContactSpinsTheBodies)
{
    for (KcTestSim* sim : {m_a.get(), m_b.get()}) {
        sim->SetMomentOfInertia(Diagonal(1, 1, 1));
        // The impulse uses the world inverse inertia, which a step computes from the tensor. The
        // length of zero keeps the sims where they are.
        sim->Simulate(0);
    }
    m_a->m_flags |= KiSim::sim_destroyed;  // keep the poses fixed
    // The contact lies 1 above the line of centres: each rotational term is 1,
    // so D = 4 and j = 1.5.
    EXPECT_TRUE(m_a->ProcessContact(*m_b, tPosition(0, 1, 0), m_normal));
    // The impulse is 1.5 * 4 / 4 = 1.5, so each speed drops from 2 to 0.5 without changing sign.
    // The contact offset crossed with the normal is (0, 0, 1) for both bodies; they take the
    // impulse with opposite signs and so spin in opposite directions.
    EXPECT_TRUE(Near(m_a->Velocity(), tVector(0.5f, 0, 0), 1e-6));
    EXPECT_TRUE(Near(m_b->Velocity(), tVector(-0.5f, 0, 0), 1e-6));
    EXPECT_TRUE(Near(m_a->AngularVelocity(), tVector(0, 0, 1.5f), 1e-6));
    EXPECT_TRUE(Near(m_b->AngularVelocity(), tVector(0, 0, -1.5f), 1e-6));
}

TEST_F(SimContactTest, ContactsAreHandledBetweenTheRoots)
{
    auto root = MakeSim(4, tPosition(-3, 0, 0));
    root->AttachChild(m_a.get(), tVector(2, 0, 0), identity_turn);
    ASSERT_EQ(root->Mass(), 5);
    root->SetVelocity(tVector(2, 0, 0));
    // The zero step passes the root's velocity on to the child, which the contact is called on.
    // The child sits at -3 + 2 = -1, the same place as without a root.
    root->Simulate(0);
    ASSERT_TRUE(Near(m_a->Velocity(), tVector(2, 0, 0), 1e-6));
    // The call is made on the child, but the impulse goes to its root with the mass of the whole
    // tree: 2 - 5 / 5 = 1 for the root and -2 + 5 = 3 for the other body.
    EXPECT_TRUE(Contact());
    // D = 1/5 + 1, vn = -4: j = 5.
    EXPECT_TRUE(Near(root->Velocity(), tVector(1, 0, 0), 1e-5));
    EXPECT_TRUE(Near(m_b->Velocity(), tVector(3, 0, 0), 1e-5));
    EXPECT_TRUE(root->IsSimFlagSet(KiSim::sim_collided));
    root->DetachChild(m_a.get());
}

TEST_F(SimContactTest, ContactBetweenTwoImmovableRootsIsNotAnswered)
{
    // The child has a mass, so the contact goes on to its root, which has none.
    auto root = MakeSim(0, tPosition(-3, 0, 0));
    root->AttachChild(m_a.get(), tVector(2, 0, 0), identity_turn);
    m_b->SetMass(0);
    EXPECT_FALSE(Contact());
    EXPECT_FALSE(root->IsAnySimFlagSet(KiSim::sim_collided));
    EXPECT_EQ(m_b->Velocity(), tVector(-2, 0, 0));
    root->DetachChild(m_a.get());
}

TEST(SimHierarchyPhysics, ChildAddsItsMassAndOffsetInertiaToItsParent)
{
    auto parent = MakeSim(5);
    parent->SetMomentOfInertia(Diagonal(1, 1, 1));
    auto child = MakeSim(3);
    child->SetMomentOfInertia(Diagonal(2, 2, 2));
    parent->AttachChild(child.get(), tVector(2, 0, 0), identity_turn);
    EXPECT_EQ(parent->Mass(), 8);
    // The offset lies along x, so the x entry is just 1 + 2 = 3. About y and z the squared offset
    // of 2 * 2 = 4 comes on top: 1 + 2 + 4 = 7.
    EXPECT_TRUE(Near(parent->MomentOfInertia(), Diagonal(3, 7, 7), 1e-6));

    // Detaching subtracts what attaching added. Float subtraction may not give back the exact
    // bits, hence the wider tolerance.
    parent->DetachChild(child.get());
    EXPECT_EQ(parent->Mass(), 5);
    EXPECT_TRUE(Near(parent->MomentOfInertia(), Diagonal(1, 1, 1), 1e-5));
}

TEST(SimHierarchyPhysics, InertiaOfADeeperChildReachesTheRootOnce)
{
    auto grand = MakeSim(1);
    auto parent = MakeSim(1);
    auto child = MakeSim(1);
    for (KcTestSim* sim : {grand.get(), parent.get(), child.get()})
        sim->SetMomentOfInertia(Diagonal(1, 1, 1));
    grand->AttachChild(parent.get(), tVector(0, 1, 0), identity_turn);
    // Own (1, 1, 1) + the parent's (1, 1, 1) + the offset term (1, 0, 1).
    EXPECT_TRUE(Near(grand->MomentOfInertia(), Diagonal(3, 2, 3), 1e-6));

    // The parent becomes 1 + 1 = 2 about x and 1 + 1 + 4 = 6 about y and z, and the change travels
    // on to the grandparent: (1, 1, 1) + (2, 6, 6) + (1, 0, 1) = (4, 7, 8).
    parent->AttachChild(child.get(), tVector(2, 0, 0), identity_turn);
    EXPECT_TRUE(Near(parent->MomentOfInertia(), Diagonal(2, 6, 6), 1e-6));
    // The parent's old share is replaced by its new tensor at the same offset.
    EXPECT_TRUE(Near(grand->MomentOfInertia(), Diagonal(4, 7, 8), 1e-5));

    parent->DetachChild(child.get());
    EXPECT_TRUE(Near(parent->MomentOfInertia(), Diagonal(1, 1, 1), 1e-5));
    EXPECT_TRUE(Near(grand->MomentOfInertia(), Diagonal(3, 2, 3), 1e-5));
    grand->DetachChild(parent.get());
}

TEST(SimHierarchyPhysics, ImmovableOrSingularParentAccumulatesNothing)
{
    auto parent = MakeSim(0);
    auto child = MakeSim(3);
    child->SetMomentOfInertia(Diagonal(2, 2, 2));
    parent->AttachChild(child.get(), tVector(2, 0, 0), identity_turn);
    // If the child's mass were added, an immovable parent would become movable as soon as
    // something was attached to it.
    EXPECT_EQ(parent->Mass(), 0);
    EXPECT_EQ(parent->MomentOfInertia(), Diagonal(0, 0, 0));
    // Locals are destroyed in reverse order, so the child goes before its parent; it is detached
    // first so that it does not die while attached.
    parent->DetachChild(child.get());
}

TEST(SimHierarchyPhysics, EveryAncestorCountsEachDescendantOnce)
{
    // The masses are chosen so that each sum shows who was counted: 111.5 holds every sim once,
    // and a child counted twice would make it 112.
    auto great = MakeSim(100);
    auto grand = MakeSim(10);
    auto parent = MakeSim(1);
    auto child = MakeSim(0.5f);
    great->AttachChild(grand.get(), tVector(1, 0, 0), identity_turn);
    grand->AttachChild(parent.get(), tVector(1, 0, 0), identity_turn);
    parent->AttachChild(child.get(), tVector(1, 0, 0), identity_turn);
    EXPECT_FLOAT_EQ(great->Mass(), 111.5f);
    EXPECT_FLOAT_EQ(grand->Mass(), 11.5f);
    EXPECT_FLOAT_EQ(parent->Mass(), 1.5f);

    parent->DetachChild(child.get());
    EXPECT_FLOAT_EQ(great->Mass(), 111);
    EXPECT_FLOAT_EQ(grand->Mass(), 11);
    grand->DetachChild(parent.get());
    great->DetachChild(grand.get());
}

TEST(SimHierarchyPhysics, WeakChildKeepsItsOwnMassAndBounds)
{
    auto parent = MakeSim(5);
    parent->SetRadius(1);
    auto child = MakeSim(3);
    child->SetRadius(1);
    // The flag has to be set before attaching, because that is when the parent gathers mass and
    // bounds. A strong child would give mass 8 and bounds of 5 + 1 = 6 here.
    child->m_weakly_parented = true;
    parent->AttachChild(child.get(), tVector(5, 0, 0), identity_turn);
    EXPECT_EQ(parent->Mass(), 5);
    EXPECT_EQ(parent->BoundsRadius(), 1);
    parent->DetachChild(child.get());
}

TEST(SimHierarchyPhysics, BoundsReachAroundStrongDescendants)
{
    auto parent = MakeSim(1);
    parent->SetRadius(2);
    auto child = MakeSim(1);
    child->SetRadius(1);
    auto grandchild = MakeSim(1);
    grandchild->SetRadius(0.5f);
    parent->AttachChild(child.get(), tVector(0, 3, 0), identity_turn);
    // The bounds are the greater of the own radius and offset plus child bounds: 3 + 1 = 4 against
    // 2. Deeper levels add up along the chain, 3 + (4 + 0.5) = 7.5, even when the offsets point in
    // different directions, so the sphere may be larger than needed but not too small.
    EXPECT_FLOAT_EQ(parent->BoundsRadius(), 4);
    child->AttachChild(grandchild.get(), tVector(0, 0, 4), identity_turn);
    EXPECT_FLOAT_EQ(child->BoundsRadius(), 4.5f);
    EXPECT_FLOAT_EQ(parent->BoundsRadius(), 7.5f);
    grandchild->SetRadius(2.5f);
    EXPECT_FLOAT_EQ(parent->BoundsRadius(), 9.5f) << "a descendant's change reaches the root";
    child->DetachChild(grandchild.get());
    parent->DetachChild(child.get());
}

TEST(SimHierarchyPhysics, OnlyTheRootsForcesMoveTheTree)
{
    auto parent = MakeSim(1);
    auto child = MakeSim(1);
    parent->AttachChild(child.get(), tVector(1, 0, 0), identity_turn);
    // A force on an attached child is dropped by the step: it is cleared without moving the child
    // or the parent.
    child->ApplyForce(tVector(100, 0, 0));
    parent->SimulateTraversal(1);
    EXPECT_EQ(child->m_force, tVector(0, 0, 0));
    EXPECT_TRUE(Near(parent->Velocity(), tVector(0, 0, 0), 1e-6));
    EXPECT_NEAR(child->Position().x, 1, 1e-9);

    // Force 2 on the tree's mass of 2 gives speed 1, and one step of 1 carries the child from 1 to
    // 2.
    parent->ApplyForce(tVector(2, 0, 0));
    parent->SimulateTraversal(1);
    EXPECT_TRUE(Near(parent->Velocity(), tVector(1, 0, 0), 1e-6)) << "the tree's mass is 2";
    EXPECT_NEAR(child->Position().x, 2, 1e-6);
    EXPECT_TRUE(Near(child->Velocity(), tVector(1, 0, 0), 1e-6));
    parent->DetachChild(child.get());
}

TEST(SimHierarchyPhysics, SpinningParentCarriesItsChildRound)
{
    auto parent = MakeSim(1, tPosition(10, 0, 0));
    parent->SetMomentOfInertia(Diagonal(1, 1, 1));
    auto child = MakeSim(1);
    parent->AttachChild(child.get(), tVector(1, 0, 0), quarter_turn_z);
    parent->SetAngularVelocity(tVector(0, 0, 1));
    parent->Simulate(0.5f);
    const tQuaternion turned = parent->Orientation();
    const tMatrix r(turned);
    // The child's offset is own x of the parent, which is row 0 of the turned matrix. The parent
    // itself has no velocity, so the child's comes from the spin alone: angular velocity cross
    // offset.
    EXPECT_NEAR(child->Position().x, 10 + r.m00, 1e-6);
    EXPECT_NEAR(child->Position().y, r.m01, 1e-6);
    EXPECT_TRUE(Near(child->Orientation(), turned * quarter_turn_z, 1e-6));
    EXPECT_TRUE(Near(child->AngularVelocity(), parent->AngularVelocity(), 1e-6));
    const tVector offset(r.m00, r.m01, r.m02);
    EXPECT_TRUE(Near(child->Velocity(), parent->AngularVelocity().Cross(offset), 1e-6));
    parent->DetachChild(child.get());
}

TEST(SimHierarchyPhysics, WeakChildPlacedInTheWorldKeepsItsPlaceUnderItsParent)
{
    auto parent = MakeSim(1, tPosition(10, 0, 0));
    parent->SetOrientation(quarter_turn_z);
    auto child = MakeSim(1);
    child->m_weakly_parented = true;
    parent->AttachChild(child.get(), tVector(1, 0, 0), identity_turn);
    // In the world the child is now 3 along y from its parent, and the parent's own x points that
    // way, so the stored offset is (3, 0, 0). The half turn in the world is the parent's quarter
    // turn followed by another quarter.
    child->SetPosition(tPosition(10, 3, 0));
    child->SetOrientation(quarter_turn_z * quarter_turn_z);
    EXPECT_TRUE(Near(child->ChildPosition(), tVector(3, 0, 0), 1e-6));
    EXPECT_TRUE(Near(child->ChildOrientation(), quarter_turn_z, 1e-6));
    // A step places the child from its stored offset, so it would jump back to its old place if
    // the setters had changed the world pose alone.
    parent->Simulate(0);
    EXPECT_TRUE(Near(child->Position(), tPosition(10, 3, 0), 1e-6));
    parent->DetachChild(child.get());
}

TEST(SimHierarchyPhysics, ChildOrientationTakesEffectAtOnce)
{
    auto parent = MakeSim(1);
    parent->SetOrientation(quarter_turn_z);
    auto child = MakeSim(1);
    parent->AttachChild(child.get(), tVector(0, 0, 0), identity_turn);
    // No step follows before the check: the setter has to combine parent and child itself, and two
    // quarter turns make the expected half turn.
    child->SetChildOrientation(quarter_turn_z);
    EXPECT_TRUE(Near(child->Orientation(), quarter_turn_z * quarter_turn_z, 1e-6));
    parent->DetachChild(child.get());
}
// A multiplayer session on one side, with a memento for the sim: on a client
// the proxy's, on a server the one a connected client was sent.
class NetworkSession
{
public:
    NetworkSession(bool server, bool client, KcNetTestSim& sim)
    {
        // The sessions are set first, so that the server or client is created on a machine that
        // already has its role.
        m_device.SetSessions(server, client);
        if (server) {
            m_server = std::make_unique<KcServer>();
            m_server->OnClientConnect(3);
            m_memento = sim.CreateMemento();
            m_server->FindClient(3)->m_known_sims[sim.ID()] = m_memento;
        } else {
            // This branch also runs when there is no session at all. The sim then has a memento
            // that the step has to ignore.
            KcClient::Create()->AddProxy(sim, 77);
            m_memento = KcClient::Instance()->MementoFromSim(sim.ID());
        }
    }

    ~NetworkSession()
    {
        KcClient::Destroy();
        if (m_server) {
            m_server.reset();
            // The registry is shared by the whole process, so its machine ID is put back to 0 for
            // the tests that follow.
            KcRegistry::Instance().SetUniqueMachineID(0);
        }
    }

    KiSimMemento& Memento() const { return *m_memento; }

private:
    KcCaptureNetworkDevice m_device;
    std::unique_ptr<KcServer> m_server;
    // Not deleted here: it was made for, or came from, the server's or client's own records.
    KiSimMemento* m_memento = nullptr;
};

TEST(SimNetworkPhysics, IntegrationFollowsTheMementoThatTheRoleAndSessionChoose)
{
    const struct
    {
        bool m_server, m_client;
        KiSim::eNetRole m_role;
        bool m_position, m_orientation;
    } cases[] = {
        {false, true, KiSim::net_role_proxy, true, true},
        {false, true, KiSim::net_role_server_sim, true, true},
        {false, true, KiSim::net_role_local, false, false},
        {false, true, KiSim::net_role_client_copy, false, false},
        {true, false, KiSim::net_role_client_copy, true, false},
        {true, false, KiSim::net_role_server_sim, false, false},
        {true, false, KiSim::net_role_local, false, false},
        {false, false, KiSim::net_role_proxy, false, false},
    };
    const tPosition origin(0, 0, 0);
    for (const auto& c : cases) {
        KcNetTestSim sim;
        sim.SetMass(1);
        NetworkSession session(c.m_server, c.m_client, sim);
        // The role is set after the session has been built, so it replaces whatever adding the
        // proxy left behind.
        sim.m_net_role = c.m_role;
        // Three packets at rest at (100, 0, 0), turned a quarter about z.
        KiSimMemento& memento = session.Memento();
        for (float time : {1.0f, 2.0f, 3.0f})
            memento.AddRecentPacketDetails(tPosition(100, 0, 0), time);
        memento.AddRecentOrientation(quarter_turn_z);
        // The copy is taken before the step, so that the expected values are interpolated from the
        // same state the step starts with, even if interpolating changes the memento.
        KcTestSimMemento twin(static_cast<KcTestSimMemento&>(memento));

        sim.Simulate(0.1f);
        const tPosition position = c.m_position ? twin.InterpolatePosition(origin, 0.1f) : origin;
        tQuaternion orientation = c.m_orientation ? twin.InterpolateOrientation(identity_turn, 0.1f) : identity_turn;
        orientation.Normalise();
        const auto label = ::testing::Message() << "role " << c.m_role << (c.m_server ? " on a server" : "")
                                                << (c.m_client ? " on a client" : "");
        EXPECT_TRUE(Near(sim.Position(), position, 1e-9)) << label;
        EXPECT_TRUE(Near(sim.Orientation(), orientation, 1e-6)) << label;
        // The comparison with the twin would also pass if interpolation did nothing. This check
        // and the next make sure that the sim really moved toward 100 and really turned.
        EXPECT_EQ(c.m_position, sim.Position().x > 1) << label;
        EXPECT_EQ(c.m_orientation, sim.Orientation().z > 0.1f) << label;
        EXPECT_TRUE(Near(sim.OrientationMatrix(), tMatrix(sim.Orientation()), 1e-6)) << label;
    }
}

TEST(SimNetworkPhysics, CollisionIsRecordedForTheSessionsNextPacket)
{
    for (bool server : {false, true}) {
        KcNetTestSim sim, other;
        NetworkSession session(server, !server, sim);
        // The base version is called directly. It has to find the memento through the server in
        // one pass and through the client in the other, and write down the other sim and the
        // point.
        sim.KiSim::OnCollision(other, tPosition(1, 2, 3), tVector(0, 1, 0));
        EXPECT_TRUE(sim.IsSimFlagSet(KiSim::sim_collided));
        EXPECT_TRUE(session.Memento().Collided()) << (server ? "server" : "client");
        EXPECT_EQ(session.Memento().CollisionSimID(), other.ID());
        EXPECT_EQ(session.Memento().CollisionPoint(), tPosition(1, 2, 3));
    }
}
}  // namespace
