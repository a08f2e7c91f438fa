/*
 * Checks how a ship's template figures become mass, inertia, radius and limits of thrust and
 * torque, and how steering demands become force and torque within those limits. FlightModelTest
 * loads a qcTestShip from property lines; a load gives null when a figure, given or derived, is
 * not finite. ComputeInDouble repeats the force and torque sum on its own in double precision, and
 * seeded random demands are compared with it. The remaining tests cover speed limit regions and
 * their log, collisions under the LDS drive, the alien infection and cloning.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

#include "CoreTesting.h"
#include "engine/render/LightNode.h"
#include "engine/resources/ResourceManager.h"
#include "engine/utils/Debug.h"
#include "engine/utils/Random.h"
#include "engine/utils/Registry.h"
#include "engine/world/SphereCollider.h"
#include "game/core/Euler.h"
#include "game/systems/LDSDrive.h"
#include "game/visuals/ElectricEffectAvatar.h"
#include "support/TraceCapture.h"

namespace
{
typedef KcGenericVector<float> tVector;
typedef KcGenericVector<double> tPosition;

class FlightModelTest : public TemplateSimTest
{
protected:
    std::unique_ptr<qcTestShip> Load(const std::string& properties)
    {
        return TemplateSimTest::Load<qcTestShip>("qcTestShip", properties);
    }

    void ExpectRefusedAsNotFinite(const std::string& properties)
    {
        // The capture has to be running before Load, since the message is written during it. A
        // refusal shows in three ways: a null ship, the error code and the text in the trace.
        KcTraceCapture trace;
        KDebugLastError();
        EXPECT_EQ(Load(properties), nullptr);
        EXPECT_EQ(KDebugLastError(), 0xC0004u);
        EXPECT_TRUE(trace.Contains("holds a number that is not finite"));
    }
};

TEST(EulerAngles, NegateIndexAndTurnIntoAVector)
{
    const qcEuler e(1, -2, 3);
    const qcEuler n = -e;
    EXPECT_EQ(n[0], -1.0f);
    EXPECT_EQ(n[1], 2.0f);
    EXPECT_EQ(n[2], -3.0f);
    EXPECT_EQ(qcEuler(1, 2, 3).AsVector(), tVector(1, 2, 3));
    qcEuler z(4, 5, 6);
    z[1] = 9;
    // The second of the three numbers is the pitch, and the assignment through the index writes
    // the same value that Pitch() reads. The order is yaw, pitch, roll, which differs from the x,
    // y, z order of the body axes.
    EXPECT_EQ(z.Pitch(), 9.0f);
    z.SetZero();
    EXPECT_EQ(z.AsVector(), qcEuler::Zero().AsVector());
}

TEST(FlightModelClass, IsAnAbstractGameSimWithItsEighteenProperties)
{
    const KcClass* record = KcRegistry::Instance().FindClass("qiThrusterSim");
    ASSERT_NE(record, nullptr);
    EXPECT_TRUE(record->IsAbstract());
    EXPECT_EQ(record->BaseClass()->Name(), KcString("qiSim"));
    EXPECT_EQ(record->PropertyCount(), 18u);
    // Indices count from 0, so 16 and 17 are the last two of the eighteen.
    EXPECT_TRUE(record->IsPropertyStatic(16));
    EXPECT_TRUE(record->IsPropertyStatic(17));
    // The class is abstract, so its defaults are read from a qcShip. They differ from a plain
    // qiSim, which has sensor type 4, is not visible to sensors and is never culled.
    qcShip ship;
    EXPECT_EQ(ship.SensorType(), 2u);
    EXPECT_TRUE(ship.VisibleToSensor());
    EXPECT_FALSE(ship.IsSimFlagSet(KiSim::sim_non_cullable)) << "culled with distance";
    // No limit is expressed as the largest float, so taking the lower of two limits needs no
    // special case.
    EXPECT_EQ(ship.SpeedLimit(), std::numeric_limits<float>::max());
}

TEST_F(FlightModelTest, ABoxOfTenByFiveByTwentyWeighsOneTonne)
{
    std::unique_ptr<qcTestShip> ship = Load("width=10\nheight=5\nlength=20\nacceleration=(1,2,40)\n"
                                            "pitch_accel=90\nyaw_accel=45\nroll_accel=180\n"
                                            "pitch_rate=90\nyaw_rate=180\nroll_rate=360\n");
    ASSERT_NE(ship, nullptr);
    // 10 x 5 x 20 is a volume of 1000, and the mass is a thousandth of the volume.
    EXPECT_FLOAT_EQ(ship->Mass(), 1.0f);
    // The radius is half the diagonal of the box: 100 + 25 + 400 = 525, whose root is 22.91, and
    // half of that is 11.456.
    EXPECT_NEAR(ship->Radius(), std::sqrt(525.0) / 2, 1e-5);
    EXPECT_NEAR(ship->Radius(), 11.456f, 1e-3f);
    const KcGenericMatrix3x3<float>& inertia = ship->MomentOfInertia();
    // This is the inertia of a solid box, the mass over 12 times the squares of the two sides
    // across the axis. About x that is 5 and 20, 25 + 400 = 425; about y 10 and 20, 500; about z
    // 10 and 5, 125.
    EXPECT_NEAR(inertia.m00, 425.0 / 12, 1e-4);
    EXPECT_NEAR(inertia.m11, 500.0 / 12, 1e-4);
    EXPECT_NEAR(inertia.m22, 125.0 / 12, 1e-4);
    EXPECT_EQ(inertia.m01, 0.0f);
    // Template angles are in degrees and are turned into radians before the torque is formed as
    // inertia times acceleration.
    EXPECT_NEAR(ship->MaxTorque().x, 425.0 / 12 * 90 * M_PI / 180, 1e-3);
    EXPECT_NEAR(ship->MaxTorque().y, 500.0 / 12 * 45 * M_PI / 180, 1e-3);
    EXPECT_NEAR(ship->MaxTorque().z, 125.0 / 12 * 180 * M_PI / 180, 1e-3);
    EXPECT_NEAR(ship->MaxPosThrust().z, 40.0f, 1e-5f);
    EXPECT_NEAR(ship->MaxAngularSpeed().x, M_PI / 2, 1e-5);
    EXPECT_NEAR(ship->MaxAngularSpeedEuler().Yaw(), M_PI, 1e-5);
    // An AI ship's acceleration is 1.42 times the forward figure of 40, that is 56.8.
    EXPECT_NEAR(ship->MaxAIAccel(), 40 * 1.42, 1e-4);
    // The result is in degrees and in yaw, pitch, roll order: its first component is the yaw_accel
    // of 45, not the pitch_accel of 90.
    EXPECT_NEAR(ship->AngularAcceleration().x, 45.0f, 1e-3f) << "the inertia gives back the acceleration";
}

TEST_F(FlightModelTest, LateralAxesGetAShareOfTheForwardAxis)
{
    std::unique_ptr<qcTestShip> ship = Load("width=1\nheight=1\nlength=1\nacceleration=(0,0,100)\nspeed=(1,2,500)\n");
    ASSERT_NE(ship, nullptr);
    // Sideways and vertical figures are raised to at least a twentieth of the forward one: 100
    // gives 5 and 500 gives 25, replacing the 0, 1 and 2 of the template. The second ship's
    // figures all lie above that floor and stay.
    EXPECT_EQ(ship->Acceleration(), tVector(5, 5, 100));
    EXPECT_EQ(ship->BaseSpeed(), tVector(25, 25, 500));
    std::unique_ptr<qcTestShip> kept = Load("width=1\nheight=1\nlength=1\nacceleration=(7,6,100)\nspeed=(30,40,500)\n");
    EXPECT_EQ(kept->Acceleration(), tVector(7, 6, 100));
    EXPECT_EQ(kept->BaseSpeed(), tVector(30, 40, 500));
}

TEST_F(FlightModelTest, BoostBelowOneLoadsAsOneAndNegativeFiguresAsTheirSize)
{
    std::unique_ptr<qcTestShip> ship =
        Load("width=-2\nheight=1\nlength=1\nturn_rate_boost=0.5\nyaw_rate=-30\npitch_accel=-10\n");
    ASSERT_NE(ship, nullptr);
    // 1 is the lowest boost, so 0.5 is raised to it while the 3 further down is kept. The other
    // figures lose their sign: width -2 becomes 2 and a yaw rate of -30 becomes 30 degrees.
    EXPECT_EQ(ship->TurnRateBoost(), 1.0f);
    EXPECT_EQ(ship->Width(), 2.0f);
    EXPECT_NEAR(ship->MaxAngularSpeed().y, 30 * M_PI / 180, 1e-6);
    EXPECT_GT(ship->MaxTorque().x, 0);
    EXPECT_EQ(Load("width=1\nheight=1\nlength=1\nturn_rate_boost=3\n")->TurnRateBoost(), 3.0f);
}

TEST_F(FlightModelTest, ATemplateWithANumberThatIsNotFiniteFailsWithAClearError)
{
    // The lines cover a box side, one component of a vector, an angular rate and the boost, so the
    // check is not tied to one kind of property.
    for (const char* line : {"width=nan\n", "speed=(1,inf,2)\n", "yaw_rate=-inf\n", "turn_rate_boost=nan\n"}) {
        SCOPED_TRACE(line);
        ExpectRefusedAsNotFinite(std::string("height=1\nlength=1\n") + line);
    }
}

// Finite figures whose mass, inertia, radius or limits overflow single
// precision; a box just inside the range still loads.
TEST_F(FlightModelTest, ABoxWhoseDerivedFiguresOverflowIsRefused)
{
    // The largest float is about 3.4e38. Sides of 1e15 give a mass of 1e42. Sides of 1e13 give
    // 1e36, which fits, but the inertia multiplies it by squares of 1e26. In the long thin box the
    // mass is tiny, yet the square of 1e20 is 1e40 and is already too large on the way to the
    // radius.
    const struct
    {
        const char* properties;
        // Names the figure that fails, for the trace. The 100 box has mass 1000, so a finite
        // acceleration of 1e38 needs a thrust of 1e41, and the yaw torque goes over in the same
        // way. In the last case the mass is 1: a thrust of 3e38 still fits, but 1.42 times the
        // acceleration is 4.26e38.
        const char* overflows;
    } cases[] = {
        {"width=1e15\nheight=1e15\nlength=1e15\n", "mass"},
        {"width=1e13\nheight=1e13\nlength=1e13\n", "inertia"},
        {"width=1e20\nheight=1e-20\nlength=1e-20\n", "radius"},
        {"width=100\nheight=100\nlength=100\nacceleration=(0,0,1e38)\n", "thrust"},
        {"width=100\nheight=100\nlength=100\nyaw_accel=1e38\n", "torque"},
        {"width=10\nheight=10\nlength=10\nacceleration=(0,0,3e38)\n", "AI acceleration"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.overflows);
        ExpectRefusedAsNotFinite(c.properties);
    }
    // The mass is 1e15 / 1000 = 1e12 and the thrust 1e12 x 1e20 = 1e32. The inertia, near 1.7e21,
    // fits too, so large figures alone are no ground for refusal.
    const std::unique_ptr<qcTestShip> large = Load("width=1e5\nheight=1e5\nlength=1e5\nacceleration=(0,0,1e20)\n");
    ASSERT_NE(large, nullptr);
    EXPECT_FLOAT_EQ(large->Mass(), 1e12f);
    EXPECT_FLOAT_EQ(large->MaxPosThrust().z, 1e32f);
}

TEST_F(FlightModelTest, MassChangesKeepTheLimitsAndMoveTheAccelerations)
{
    std::unique_ptr<qcTestShip> ship = Load("width=10\nheight=10\nlength=10\nacceleration=(10,10,20)\nyaw_accel=30\n");
    ASSERT_NE(ship, nullptr);
    // The limits are fixed in absolute terms at loading. They are saved here because a change of
    // mass or inertia must leave them alone and alter just the accelerations they produce.
    const tVector thrust = ship->MaxPosThrust();
    const float yaw_torque = ship->MaxTorque().y;
    ship->SetMass(2 * ship->Mass());
    EXPECT_EQ(ship->MaxPosThrust(), thrust);
    // The mass went from 1 to 2 under the same thrust, so 28.4 becomes 14.2.
    EXPECT_NEAR(ship->MaxAIAccel(), 20 * 1.42f / 2, 1e-4f);
    KcGenericMatrix3x3<float> inertia = ship->MomentOfInertia();
    // The y axis carries the yaw. With three times the inertia and the same torque, 30 degrees per
    // second squared becomes 10.
    inertia.m11 *= 3;
    ship->SetMomentOfInertia(inertia);
    EXPECT_EQ(ship->MaxTorque().y, yaw_torque);
    EXPECT_NEAR(ship->AngularAcceleration().x, 10.0f, 1e-3f);
    ship->EnableAIThrusters(true);
    // With the AI thrusters on, even the x axis gets the AI acceleration times the current mass:
    // 14.2 x 2 = 28.4.
    EXPECT_NEAR(ship->MaxThrust().x, ship->Mass() * ship->MaxAIAccel(), 1e-3f);
}

// The flight model's arithmetic, written out in double precision.
struct Expected
{
    // Both arrays are in body axes, with 0, 1 and 2 for x, y and z.
    double force[3];
    double torque[3];
};

Expected ComputeInDouble(const qcTestShip& ship, const qcEuler& turn, const tVector& move, bool velocity_control,
                         const tVector& thrust_limit, const tVector& torque_limit, double dt)
{
    // The orientation's rows are the body axes in world coordinates; a world
    // vector's body components are its projections on them.
    const KcGenericMatrix3x3<float>& m = ship.OrientationMatrix();
    const double axes[3][3] = {{m.m00, m.m01, m.m02}, {m.m10, m.m11, m.m12}, {m.m20, m.m21, m.m22}};
    const auto to_body = [&axes](const tVector& v, double out[3]) {
        for (int i = 0; i < 3; ++i)
            out[i] = axes[i][0] * v.x + axes[i][1] * v.y + axes[i][2] * v.z;
    };
    double spin[3], velocity[3];
    to_body(ship.AngularVelocity(), spin);
    to_body(ship.Velocity(), velocity);
    // Moves the demands from yaw, pitch, roll to the body axes: pitch turns about x, yaw about y,
    // and roll about z with its sign reversed. A turn of (0.2, 0.5, 1) becomes (0.5, 0.2, -1).
    const double demand[3] = {turn[1], turn[0], -turn[2]};
    // The diagonal is enough because a box has no inertia terms off it.
    const double inertia[3] = {ship.MomentOfInertia().m00, ship.MomentOfInertia().m11, ship.MomentOfInertia().m22};
    // The boost applies just when velocity control is off; with it on, the plain angular speed is
    // the target.
    const double boost = velocity_control ? 1 : ship.TurnRateBoost();
    Expected e{};
    for (int i = 0; i < 3; ++i) {
        // The torque that would bring the spin to its target within this one step, cut to the
        // limit. With inertia 2, a target of 1, a spin of 0.5 and a step of 0.1 it is 2 x 0.5 /
        // 0.1 = 10. The step divides, so dt must not be zero.
        const double wanted = inertia[i] * (boost * ship.MaxAngularSpeed()[i] * demand[i] - spin[i]) / dt;
        e.torque[i] = std::clamp(wanted, -double(torque_limit[i]), double(torque_limit[i]));
        if (velocity_control) {
            // Under velocity control the demand is a share of the top speed, and the force is what
            // closes the gap to it in one step. A demand of zero therefore brakes.
            const double f = (ship.MaxSpeed(false)[i] * move[i] - velocity[i]) * ship.Mass() / dt;
            e.force[i] = std::clamp(f, -double(thrust_limit[i]), double(thrust_limit[i]));
        } else {
            // Without velocity control the demand is a direct share of the thrust, whatever the
            // present velocity. No clamp is needed as long as demands stay within -1 to 1.
            e.force[i] = move[i] * thrust_limit[i];
        }
    }
    return e;
}

TEST_F(FlightModelTest, ForceAndTorqueOfSeededDemandsMatchADoublePrecisionSum)
{
    std::unique_ptr<qcTestShip> ship =
        Load("width=12\nheight=6\nlength=30\nacceleration=(20,15,60)\nspeed=(50,40,300)\n"
             "pitch_accel=40\nyaw_accel=35\nroll_accel=90\npitch_rate=50\n"
             "yaw_rate=45\nroll_rate=120\nturn_rate_boost=1.5\n");
    ASSERT_NE(ship, nullptr);
    // A fixed seed repeats the same demands on each run, so the n in a failure message leads back
    // to its case.
    KcRandom random(20261218);
    // The totals catch an error that leans one way and stays within the tolerance of each single
    // demand but adds up over 200 of them.
    double force_sum[3] = {}, expected_force_sum[3] = {}, torque_sum[3] = {}, expected_torque_sum[3] = {};
    for (int n = 0; n < 200; ++n) {
        KcGenericUnitQuaternion<float> q(random.Float(-1, 1), random.Float(-1, 1), random.Float(-1, 1),
                                         random.Float(-1, 1));
        // Four independent random numbers do not make a unit quaternion, and a rotation matrix
        // built from one of another length would scale the vectors.
        q.Normalise();
        ship->SetOrientation(q);
        ship->SetVelocity(tVector(random.Float(-100, 100), random.Float(-100, 100), random.Float(-400, 400)));
        ship->SetAngularVelocity(tVector(random.Float(-2, 2), random.Float(-2, 2), random.Float(-2, 2)));
        const qcEuler turn(random.Float(-1, 1), random.Float(-1, 1), random.Float(-1, 1));
        const tVector move(random.Float(-1, 1), random.Float(-1, 1), random.Float(-1, 1));
        // Demands 0, 3, 6 and so on use direct thrust; the other two of every three use velocity
        // control.
        const bool velocity_control = (n % 3) != 0;
        const float dt = random.Float(0.01f, 0.2f);
        tVector force, torque;
        ship->ComputeForceAndTorque(dt, turn, move, velocity_control, ship->MaxThrust(), ship->MaxTorque(), force,
                                    torque);
        const Expected e =
            ComputeInDouble(*ship, turn, move, velocity_control, ship->MaxThrust(), ship->MaxTorque(), dt);
        for (int i = 0; i < 3; ++i) {
            force_sum[i] += force[i];
            torque_sum[i] += torque[i];
            expected_force_sum[i] += e.force[i];
            expected_torque_sum[i] += e.torque[i];
            // The tolerance grows with the expected value, and the added 1 keeps it from shrinking
            // to nothing near zero.
            EXPECT_NEAR(force[i], e.force[i], 1e-3 * (1 + std::fabs(e.force[i]))) << n << " " << i;
            EXPECT_NEAR(torque[i], e.torque[i], 1e-3 * (1 + std::fabs(e.torque[i]))) << n << " " << i;
        }
    }
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(force_sum[i], expected_force_sum[i], 1e-3 * (1 + std::fabs(expected_force_sum[i])));
        EXPECT_NEAR(torque_sum[i], expected_torque_sum[i], 1e-3 * (1 + std::fabs(expected_torque_sum[i])));
    }
}

TEST_F(FlightModelTest, TheRatiosShareOutTheLimitsUsed)
{
    std::unique_ptr<qcTestShip> ship = Load("width=10\nheight=10\nlength=10\nacceleration=(10,10,10)\n");
    tVector force, torque;
    ship->ComputeForceAndTorque(0.1f, qcEuler(), tVector(1, -0.5f, 0), false, tVector(10, 10, 20), tVector(0, 0, 0),
                                force, torque);
    // Direct thrust: each demand times its limit, 1 x 10, -0.5 x 10 and 0 x 20.
    EXPECT_EQ(force, tVector(10, -5, 0));
    // The ratio adds sizes regardless of sign: 10 + 5 used, out of 10 + 10 + 20 available.
    EXPECT_NEAR(ship->TotalForceRatio(), 15.0f / 40, 1e-6f);
    // All torque limits are zero here, so there is nothing to divide by, and the answer for that
    // case is 1.
    EXPECT_EQ(ship->TotalTorqueRatio(), 1.0f) << "no torque to share";
    ship->SetVelocity(tVector(0, 0, 7));
    ship->ComputeForceAndTorque(0.1f, qcEuler(), tVector(0, 0, 0), true, tVector(1e6f, 1e6f, 1e6f), tVector(1, 1, 1),
                                force, torque);
    // The target speed is 0, so the 7 has to go within 0.1 seconds: a force of -70 for a mass of
    // 1, well inside the limit of 1e6.
    EXPECT_NEAR(force.z, -7 * ship->Mass() / 0.1f, 1e-2f) << "no demand brakes";
}

TEST_F(FlightModelTest, ASpeedLimitScalesTheVelocityTargets)
{
    std::unique_ptr<qcTestShip> ship = Load("width=1\nheight=1\nlength=1\nspeed=(50,50,400)\n");
    ASSERT_NE(ship, nullptr);
    EXPECT_EQ(ship->MaxSpeed(false), tVector(50, 50, 400));
    ship->EnterSpeedLimitRegion(100);
    ship->EnterSpeedLimitRegion(300);
    EXPECT_TRUE(ship->IsSpeedLimited());
    // Two regions are open and the lower limit counts, although the higher one was entered last.
    EXPECT_EQ(ship->SpeedLimit(), 100.0f);
    // The whole vector is scaled by the limit over the forward speed, not cut axis by axis. 100 /
    // 400 is a quarter, so 50 becomes 12.5. Passing true leaves the limit out.
    EXPECT_EQ(ship->MaxSpeed(false), tVector(12.5f, 12.5f, 100));
    EXPECT_EQ(ship->MaxSpeed(true), tVector(50, 50, 400));
    tVector force, torque;
    const float dt = 0.5f;
    // The thrust limits are far above what is needed, so no clamp hides the scaled targets. The
    // ship is at rest, which makes each force the target speed times mass over dt.
    ship->ComputeForceAndTorque(dt, qcEuler(), tVector(1, -1, 0.5f), true, tVector(1e9f, 1e9f, 1e9f), tVector(1, 1, 1),
                                force, torque);
    EXPECT_NEAR(force.x, 12.5f * ship->Mass() / dt, 1e-4f);
    EXPECT_NEAR(force.y, -12.5f * ship->Mass() / dt, 1e-4f);
    EXPECT_NEAR(force.z, 50 * ship->Mass() / dt, 1e-4f);

    // The limit is set aside and not forgotten: the ship is still counted inside both regions when
    // the flag is cleared again.
    ship->SetIgnoreSpeedLimit(true);
    EXPECT_FALSE(ship->IsSpeedLimited());
    EXPECT_EQ(ship->MaxSpeed(false), tVector(50, 50, 400));
    ship->SetIgnoreSpeedLimit(false);

    // Regions are counted, and the limit is dropped when the count reaches zero. Leaving the 300
    // region first keeps the 100.
    ship->LeaveSpeedLimitRegion(300);
    EXPECT_EQ(ship->SpeedLimit(), 100.0f) << "still inside the first";
    ship->LeaveSpeedLimitRegion(100);
    EXPECT_FALSE(ship->IsSpeedLimited());
    EXPECT_EQ(ship->SpeedLimit(), std::numeric_limits<float>::max()) << "no limit once out of every region";
    // The earlier 100 must not survive the last exit, or it would win over this 300 as the lower
    // of the two.
    ship->EnterSpeedLimitRegion(300);
    EXPECT_EQ(ship->SpeedLimit(), 300.0f);
    EXPECT_EQ(ship->MaxSpeed(false), tVector(37.5f, 37.5f, 300));
    ship->LeaveSpeedLimitRegion(300);
    // A leave without a matching enter has to keep the count at zero. Wrapped below it, the count
    // would look like a ship inside a great many regions.
    ship->LeaveSpeedLimitRegion(300);
    EXPECT_FALSE(ship->IsSpeedLimited()) << "one leave too many does not wrap the count";
}

TEST_F(FlightModelTest, ThePlayersShipLogsEachEntryAndTheLastExitOfTrafficControl)
{
    GameSession session;
    std::unique_ptr<qcTestShip> ship = Load("width=1\nheight=1\nlength=1\nspeed=(50,50,400)\n");
    // The log entries are for the player's ship, so the pilot has to hold it before the first
    // region is entered.
    qcPlayerPilot::Instance()->SetShip(ship.get());
    ship->EnterSpeedLimitRegion(120.7f);
    ship->EnterSpeedLimitRegion(300);
    ship->LeaveSpeedLimitRegion(300);
    ship->LeaveSpeedLimitRegion(120.7f);
    // The ship is destroyed before the session, being declared after it. Taking it from the pilot
    // first, ahead of any ASSERT that may end the test, leaves no pointer to a deleted ship.
    qcPlayerPilot::Instance()->SetShip(nullptr);
    const KcArray<qcLog::sEntry>& events = GameSession::Events();
    // Four calls give three entries, because leaving the 300 region while still inside the other
    // logs nothing.
    ASSERT_EQ(events.Count(), 3u);
    EXPECT_EQ(events[0].m_event, qcLog::E_EnteringTrafficControlRegion);
    // The logged value is a whole number, and 120.7 loses its fraction and is not rounded up to
    // 121.
    EXPECT_EQ(events[0].m_value, 120);
    EXPECT_EQ(events[1].m_value, 120) << "the lowest limit";
    EXPECT_EQ(events[2].m_event, qcLog::E_LeavingTrafficControlRegion);
}

TEST_F(FlightModelTest, UnderLDSOnlyPlanetsAreSolid)
{
    GameWorld world;
    // release hands the ship over as a plain pointer, so the unique_ptr does not delete it while
    // the world uses it.
    qcTestShip* ship = world.Add(Load("width=1\nheight=1\nlength=1\n").release());
    qcLDSDrive* drive = new qcLDSDrive();
    ship->AddSubsim(drive);
    ASSERT_EQ(ship->LDSDrive(), drive);
    qiSim* asteroid = world.Add(new qiSim());
    asteroid->SetType(qiSim::T_Asteroid);
    asteroid->AttachCollider(new KcSphereCollider(1.0f));
    qiSim* planet = world.Add(new qiSim());
    planet->SetType(qiSim::T_Planet);
    planet->AttachCollider(new KcSphereCollider(1.0f));
    qcShip* other_ship = world.Add(new qcShip());
    other_ship->AttachCollider(new KcSphereCollider(1.0f));
    // No collider is attached to this ship here, so the test makes sure that it has one: without
    // it the refusals below would prove nothing about the drive.
    ASSERT_NE(ship->Collider(), nullptr);

    EXPECT_TRUE(ship->CanCollideWith(*asteroid));
    drive->SetState(qcLDSDrive::S_WarmingUp);
    EXPECT_TRUE(ship->CanCollideWith(*asteroid)) << "only a running drive";
    // Warming up counts for this question but not for IsLDSEngaged or collisions, which change
    // when the drive is running.
    EXPECT_TRUE(ship->IsLDSRunningOrWarmingUp());
    drive->SetState(qcLDSDrive::S_Running);
    EXPECT_TRUE(ship->IsLDSEngaged());
    EXPECT_FALSE(ship->CanCollideWith(*asteroid));
    EXPECT_FALSE(ship->CanCollideWith(*other_ship));
    EXPECT_TRUE(ship->CanCollideWith(*planet));
    EXPECT_TRUE(ship->IsLDSAvailable());
    drive->SetState(qcLDSDrive::S_Unusable);
    EXPECT_FALSE(ship->IsLDSAvailable());

    // After the removal the drive belongs to the test, which deletes it. The ship must have
    // dropped its own pointer by then, and the questions about the drive answer false without one.
    ship->RemoveSubsim(drive);
    EXPECT_EQ(ship->LDSDrive(), nullptr);
    delete drive;
    EXPECT_FALSE(ship->IsLDSEngaged());
}

TEST_F(FlightModelTest, AnAlienInfectionEatsTheHullEachStep)
{
    std::unique_ptr<qcTestShip> ship = Load("width=1\nheight=1\nlength=1\nhit_points=100\n");
    ship->SetAlienInfectionDamage(10);
    ship->Simulate(0.5f);
    // The damage is a rate per second: 10 for half a second takes 5 from the 100.
    EXPECT_FLOAT_EQ(ship->HitPoints(), 95.0f);
}

TEST_F(FlightModelTest, TheInfectionEffectIsOneElectricNodeUnderTheAvatarWithoutEndOrLight)
{
    std::unique_ptr<qcTestShip> ship = Load("width=1\nheight=1\nlength=1\n");
    ship->AlienInfectionEffect(true);
    EXPECT_FALSE(ship->IsAlienEffectOn()) << "no avatar to carry it";
    // From here on the avatar is present and the template still missing, so the next call fails
    // for that reason alone. The template is written after it for the same purpose.
    ship->AttachAvatar(new KcSceneNode());
    ship->AlienInfectionEffect(true);
    EXPECT_FALSE(ship->IsAlienEffectOn()) << "no effect template";

    m_templates.WriteTemplate("sfx/infection/node", KcTemplateFolder::ClassSection("qcElectricEffectAvatar"));
    ship->AlienInfectionEffect(true);
    // Switching on twice must leave one node, which the sibling check below confirms.
    ship->AlienInfectionEffect(true);
    ASSERT_TRUE(ship->IsAlienEffectOn());
    const auto* effect = dynamic_cast<const qcElectricEffectAvatar*>(ship->Avatar()->FirstChildNode());
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->NextSiblingNode(), nullptr) << "one effect";
    // A cube of side 1 has a radius of about 0.87, and a fifteenth of that is below 1, so the
    // lower bound sets the scale here.
    EXPECT_EQ(effect->Scale().x, std::max(ship->Radius() / 15, 1.0f)) << "bolts widened by the radius over 15";
    EXPECT_EQ(effect->Duration(), 0.0f) << "no end";
    EXPECT_EQ(effect->Light(), nullptr) << "and no light";
    ship->AlienInfectionEffect(false);
    EXPECT_FALSE(ship->IsAlienEffectOn());
    EXPECT_EQ(ship->Avatar()->FirstChildNode(), nullptr);

    m_templates.WriteTemplate("sfx/infection/node", KcTemplateFolder::ClassSection("KcSceneNode"));
    // The effect's template may still be in memory from the first part of the test. Without the
    // purge, the call below could use it instead of the file just rewritten.
    KcResourceManager::Instance().PurgeUnreferencedResources();
    ship->AlienInfectionEffect(true);
    EXPECT_FALSE(ship->IsAlienEffectOn()) << "a node of another class is not the effect";
    // The node of the wrong class must not stay behind under the avatar.
    EXPECT_EQ(ship->Avatar()->FirstChildNode(), nullptr);
}

TEST_F(FlightModelTest, ACloneKeepsThePerformanceAndStartsOutsideEveryRegion)
{
    std::unique_ptr<qcTestShip> ship = Load("width=2\nheight=3\nlength=4\nacceleration=(1,1,10)\nturn_rate_boost=2\n");
    // Puts the source inside a region, so that the clone's freedom from the limit is shown to be a
    // reset and not a copy.
    ship->EnterSpeedLimitRegion(10);
    std::unique_ptr<qcTestShip> clone(dynamic_cast<qcTestShip*>(ship->Clone()));
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->MaxPosThrust(), ship->MaxPosThrust());
    EXPECT_EQ(clone->MaxTorque(), ship->MaxTorque());
    EXPECT_EQ(clone->TurnRateBoost(), 2.0f);
    EXPECT_EQ(clone->Mass(), ship->Mass());
    EXPECT_FALSE(clone->IsSpeedLimited());
}
}  // namespace
