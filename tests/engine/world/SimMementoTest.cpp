/*
 * Checks the memento, which holds a sim's state and a short track of recent network packets, and
 * predicts velocity from that track. The fixture feeds timed positions into one memento. With
 * three packets the angle at the middle one decides how speed is found: from a parabola on an open
 * track, from the last leg alone at a sharp turn. The interpolation tests then move the track on
 * and blend the caller's value toward it. A capture device sets the session, as a server shifts
 * and blends positions differently.
 */
#include "engine/world/SimMemento.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "support/CaptureNetworkDevice.h"
#include "support/MathsTesting.h"
#include "support/NetTesting.h"

using KnMathsTesting::Near;

namespace
{
// Positions are double and the rest float: near 1e9 neighbouring floats lie 64 apart, so the one
// unit step in SimulateMovesTheStoredState would vanish.
typedef KcGenericVector<double> Position;
typedef KcGenericVector<float> Vector;
typedef KcGenericUnitQuaternion<float> Quaternion;

class SimMementoTest : public ::testing::Test
{
protected:
    // Packets at the given times along the x axis, oldest first.
    void Receive(std::initializer_list<std::pair<double, float>> packets)
    {
        for (const auto& [x, time] : packets)
            m_memento.AddRecentPacketDetails(Position(x, 0, 0), time);
    }

    KcNetTestSim m_sim;
    KcTestSimMemento m_memento{m_sim};
};
}  // namespace

TEST_F(SimMementoTest, StartsEmptyWithIdentityOrientations)
{
    EXPECT_EQ(m_memento.SimID(), m_sim.ID());
    EXPECT_EQ(m_memento.m_position, Position(KZero));
    EXPECT_EQ(m_memento.m_orientation, Quaternion(1, 0, 0, 0));
    EXPECT_EQ(m_memento.TargetOrientation(), Quaternion(1, 0, 0, 0));
    EXPECT_EQ(m_memento.RecentOrientation(), Quaternion(1, 0, 0, 0));
    EXPECT_EQ(m_memento.m_mass, 0.0f);
    EXPECT_EQ(m_memento.RecentPacketCount(), 0u);
    EXPECT_FALSE(m_memento.Collided());
    EXPECT_EQ(m_memento.Sim(), &m_sim);
}

TEST_F(SimMementoTest, SimIsNullOnceTheSimIsGone)
{
    // On the heap so that it can die before the memento, which then must not hand out the old
    // address.
    auto* sim = new KcNetTestSim();
    KcTestSimMemento memento(*sim);
    delete sim;
    EXPECT_EQ(memento.Sim(), nullptr);
}

TEST_F(SimMementoTest, SimulateMovesTheStoredState)
{
    m_memento.m_position = Position(1e9, 0, 0);
    m_memento.m_velocity = Vector(2, 0, -4);
    m_memento.m_angular_velocity = Vector(0, 0, 2);
    m_memento.SetTime(1);
    m_memento.Simulate(0.5f);
    EXPECT_EQ(m_memento.m_position, Position(1e9 + 1, 0, -2));
    // q + ½(0, ω)q·dt, not normalised: (1, 0, 0, 0.5).
    EXPECT_TRUE(Near(m_memento.m_orientation, Quaternion(1, 0, 0, 0.5f), 1e-6));
    EXPECT_EQ(m_memento.Time(), 1.5f);
}

TEST_F(SimMementoTest, KeepsTheThreeNewestPackets)
{
    m_memento.IncDelta(0.3f);
    Receive({{1, 1}, {2, 2}, {3, 3}, {4, 4}});
    EXPECT_EQ(m_memento.RecentPacketCount(), 3u);
    EXPECT_EQ(m_memento.AccumulatedDelta(), 0.0f);
    EXPECT_EQ(m_memento.LastPacketPosition(), Position(4, 0, 0));
    // The newest three (2, 3, 4 one unit a second) give a speed of 1.
    EXPECT_TRUE(Near(m_memento.PredictedVelocity(), Vector(1, 0, 0), 1e-6));
}

TEST_F(SimMementoTest, PacketWithoutPositionRepeatsTheNewest)
{
    m_memento.AddRecentPacketDetails(1.0f);
    EXPECT_EQ(m_memento.RecentPacketCount(), 0u);
    Receive({{5, 1}});
    m_memento.AddRecentPacketDetails(2.0f);
    // Now x = 5 is held at times 1, 2 and 3. The legs have no length, and the prediction must
    // still be an exact zero.
    m_memento.AddRecentPacketDetails(3.0f);
    EXPECT_EQ(m_memento.RecentPacketCount(), 3u);
    EXPECT_EQ(m_memento.LastPacketPosition(), Position(5, 0, 0));
    EXPECT_EQ(m_memento.PredictedVelocity(), Vector(KZero));
}

TEST_F(SimMementoTest, StraightTrackPredictsItsSpeed)
{
    EXPECT_EQ(m_memento.AngleOfEmbrace(), 1.0);
    EXPECT_EQ(m_memento.PredictedVelocity(), Vector(KZero));
    Receive({{1, 1}, {2, 2}, {3, 3}});
    // The angle is measured at the middle packet, between the legs to its neighbours, so going
    // straight on gives 180 and turning back gives 0.
    EXPECT_NEAR(m_memento.AngleOfEmbrace(), 180.0, 1e-9);
    EXPECT_TRUE(Near(m_memento.PredictedVelocity(), Vector(1, 0, 0), 1e-6));
}

TEST_F(SimMementoTest, CurvedTrackPredictsTheSlopeOfItsParabola)
{
    // x = t², sampled at 1, 2, 3: the slope at 3 is 6.
    Receive({{1, 1}, {4, 2}, {9, 3}});
    // The legs have slopes 3 and 5. The newest speed is the last slope plus half the change, 5 +
    // (5 - 3) / 2 = 6; the last leg alone would give 5.
    EXPECT_GT(m_memento.AngleOfEmbrace(), 90.0);
    EXPECT_TRUE(Near(m_memento.PredictedVelocity(), Vector(6, 0, 0), 1e-5));
}

TEST_F(SimMementoTest, SharpTurnUsesTheNewestLeg)
{
    m_memento.AddRecentPacketDetails(Position(0, 0, 0), 1);
    m_memento.AddRecentPacketDetails(Position(2, 0, 0), 2);
    // The last leg covers 1 unit in 0.5 seconds, a speed of 2 along y. A right angle already
    // counts as sharp: the parabola would add an x part of about -0.67.
    m_memento.AddRecentPacketDetails(Position(2, 1, 0), 2.5f);
    EXPECT_NEAR(m_memento.AngleOfEmbrace(), 90.0, 1e-9);
    EXPECT_TRUE(Near(m_memento.PredictedVelocity(), Vector(0, 2, 0), 1e-6));
    Receive({{0, 1}, {1, 2}, {0, 3}});
    EXPECT_NEAR(m_memento.AngleOfEmbrace(), 0.0, 1e-9);
    EXPECT_TRUE(Near(m_memento.PredictedVelocity(), Vector(-1, 0, 0), 1e-6));
}

// Speeds divide by the time between packets, so on a straight track both steps must be positive.
// The reversed row shows that a test for zero is not enough: 1 unit over -1 second would give a
// plausible backward speed. The third row is refused although its newest step is a full second.
TEST_F(SimMementoTest, UnorderedStampsPredictNoMotion)
{
    const struct
    {
        float t0, t1, t2;  // oldest first
        double x0, x1, x2;
    } cases[] = {
        {2, 2, 2, 1, 2, 3},  // equal stamps, straight
        {1, 2, 2, 1, 2, 3},  // newest step zero
        {1, 1, 2, 1, 2, 3},  // older step zero
        {3, 2, 1, 1, 2, 3},  // reversed order, straight
        {1, 3, 2, 1, 2, 3},  // newest packet older than the one before
        {2, 2, 2, 0, 1, 0},  // equal stamps, sharp turn
        {1, 3, 2, 0, 1, 0},  // reordered, sharp turn
    };
    for (const auto& c : cases) {
        KcTestSimMemento memento(m_sim);
        memento.AddRecentPacketDetails(Position(c.x0, 0, 0), c.t0);
        memento.AddRecentPacketDetails(Position(c.x1, 0, 0), c.t1);
        memento.AddRecentPacketDetails(Position(c.x2, 0, 0), c.t2);
        EXPECT_EQ(memento.PredictedVelocity(), Vector(KZero)) << c.t0 << " " << c.t1 << " " << c.t2;
    }
}

TEST_F(SimMementoTest, SpeedBeyondSinglePrecisionPredictsNoMotion)
{
    Receive({{1e300, 1}, {-1e300, 2}, {1e300, 3}});
    EXPECT_EQ(m_memento.PredictedVelocity(), Vector(KZero));
    // These stamps are one float step apart, about 2.4e-7 seconds, so 1e35 units become a speed
    // near 4e41, past the largest float of about 3.4e38.
    Receive({{0, 3}, {1e35, 3.0000002f}, {2e35, 3.0000005f}});
    EXPECT_EQ(m_memento.PredictedVelocity(), Vector(KZero));
}

TEST_F(SimMementoTest, AngleStaysANumberAlongAnyStraightTrack)
{
    std::mt19937 random(7);
    std::uniform_real_distribution<double> any(-1e6, 1e6);
    for (int i = 0; i < 2000; ++i) {
        const Position start(any(random), any(random), any(random));
        const Position step(any(random) * 1e-3, any(random) * 1e-3, any(random) * 1e-3);
        KcTestSimMemento memento(m_sim);
        memento.AddRecentPacketDetails(start, 1);
        memento.AddRecentPacketDetails(start + step * 1.7, 2);
        memento.AddRecentPacketDetails(start + step * 3.1, 3);
        const double angle = memento.AngleOfEmbrace();
        // Rounding leaves the three points slightly off a line. A cosine worked out from them can
        // land just past -1, where acos gives NaN.
        ASSERT_FALSE(std::isnan(angle)) << i;
        ASSERT_NEAR(angle, 180.0, 1e-3) << i;
    }
}

TEST_F(SimMementoTest, ServerMovesTheReportedPositionOnByTheDelay)
{
    KcCaptureNetworkDevice device;
    device.SetSessions(true, false);
    m_memento.SetNetworkDelay(0.5f);
    Receive({{1, 1}, {2, 2}});
    EXPECT_EQ(m_memento.LastPacketPosition(), Position(2, 0, 0));
    // Two packets were too few for a speed. With three it is 1, and the delay of 0.5 seconds moves
    // the reported 3 on to 3.5.
    Receive({{3, 3}});
    EXPECT_TRUE(Near(m_memento.LastPacketPosition(), Position(3.5, 0, 0), 1e-6));
}

TEST_F(SimMementoTest, InterpolatedPositionBlendsTowardTheTrack)
{
    EXPECT_EQ(m_memento.InterpolatePosition(Position(7, 7, 7), 0.1f), Position(7, 7, 7));
    Receive({{1, 1}, {2, 2}, {3, 3}});
    // The track is extrapolated to 3.5 first.
    EXPECT_TRUE(Near(m_memento.InterpolatePosition(Position(7, 0, 0), 0.5f), Position(6.125, 0, 0), 1e-6));
    EXPECT_TRUE(Near(m_memento.LastPacketPosition(), Position(3.5, 0, 0), 1e-6));

    KcCaptureNetworkDevice device;
    device.SetSessions(true, false);
    // The next half second takes the track from 3.5 to 4. On a server the blend goes halfway, from
    // 7 to 5.5; the first call went a quarter of the way.
    EXPECT_TRUE(Near(m_memento.InterpolatePosition(Position(7, 0, 0), 0.5f), Position(5.5, 0, 0), 1e-6));
}

TEST_F(SimMementoTest, InterpolatedOrientationAndVelocity)
{
    const Quaternion quarter(std::cos(0.25f * float(KMathPi)), 0, std::sin(0.25f * float(KMathPi)), 0);
    m_memento.AddRecentOrientation(quarter);
    const Quaternion eighth(std::cos(0.125f * float(KMathPi)), 0, std::sin(0.125f * float(KMathPi)), 0);
    // No spin is set yet, so the target stays at 90 degrees about y and the result lies halfway,
    // at 45.
    EXPECT_TRUE(Near(m_memento.InterpolateOrientation(Quaternion(1, 0, 0, 0), 0.1f), eighth, 1e-6));

    m_memento.AddRecentAngularVelocity(Vector(0, 0, 2));
    m_memento.InterpolateOrientation(Quaternion(1, 0, 0, 0), 0.5f);
    const Quaternion spin = Quaternion(0, 0, 0, 2) * quarter;
    // The factor 0.25 is the ½ of q + ½(0, ω)q·dt times the step of 0.5. Only the target turns;
    // the received orientation stays as it came.
    EXPECT_TRUE(Near(m_memento.TargetOrientation(),
                     Quaternion(quarter.w + spin.w * 0.25f, quarter.x + spin.x * 0.25f, quarter.y + spin.y * 0.25f,
                                quarter.z + spin.z * 0.25f),
                     1e-6));
    EXPECT_EQ(m_memento.RecentOrientation(), quarter);

    Receive({{1, 1}, {2, 2}, {3, 3}});
    // The result is the mean of (3, 2, 0) and the predicted (1, 0, 0); the step of 9 does not
    // weigh in.
    EXPECT_TRUE(Near(m_memento.InterpolateVelocity(Vector(3, 2, 0), 9), Vector(2, 1, 0), 1e-6));
}

TEST_F(SimMementoTest, CollisionRecordAndCopies)
{
    KcNetTestSim other;
    m_memento.SetCollisionInfo(other, Position(1, 2, 3), Vector(0, 1, 0));
    EXPECT_TRUE(m_memento.Collided());
    EXPECT_EQ(m_memento.CollisionSimID(), other.ID());
    EXPECT_EQ(m_memento.CollisionPoint(), Position(1, 2, 3));
    EXPECT_EQ(m_memento.CollisionNormal(), Vector(0, 1, 0));

    Receive({{1, 1}, {2, 2}, {3, 3}});
    // The copy takes the packets and the collision record along, and its flag is its own:
    // resetting the original leaves it set.
    KcTestSimMemento copy(m_memento);
    EXPECT_TRUE(Near(copy.PredictedVelocity(), Vector(1, 0, 0), 1e-6));
    EXPECT_TRUE(copy.Collided());
    m_memento.ResetCollisionFlag();
    EXPECT_FALSE(m_memento.Collided());
    EXPECT_TRUE(copy.Collided());
}
