/*
 * Moves a dolly between two sims 1000 apart and checks its place, speed and phase along the way.
 * SetMotion puts it at the start and sets its speed from distance and time, and each Simulate call
 * then carries it on until its phase is at rest. The tests call Simulate themselves in steps of
 * 1/64 second, so a count of steps is an exact time. Cuts, missing sims, restarts and the
 * orientation modes are covered as well.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

#include "CoreTesting.h"
#include "game/core/Dolly.h"

namespace
{
typedef KcGenericVector<float> tVector;
typedef KcGenericVector<double> tPosition;

// Exact in binary, so phase timers run out on a step.
constexpr float step = 1.0f / 64;

class DollyTest : public ::testing::Test
{
protected:
    // Start and end differ in y only, so progress can be read from one coordinate while x stays at
    // 500.
    DollyTest()
        : m_start(m_world.Add(MakeTarget(), tPosition(500, 0, 0))),
          m_end(m_world.Add(MakeTarget(), tPosition(500, 1000, 0))), m_dolly(m_world.Add(new qcDolly()))
    {}

    // Steps until the dolly is at rest, at most a minute; the top speed.
    float RunToRest()
    {
        // The limit of 64 x 60 steps keeps a dolly that never rests from hanging the test; the
        // checks after the call then fail instead.
        float top = 0;
        for (int i = 0; i < 64 * 60 && m_dolly->Phase() != qcDolly::P_Rest; ++i) {
            m_dolly->Simulate(step);
            top = std::max(top, m_dolly->Velocity().Length());
        }
        return top;
    }
    double Travelled() const { return m_dolly->Position().y; }

    GameWorld m_world;
    qiSim* m_start;
    qiSim* m_end;
    qcDolly* m_dolly;
};

TEST_F(DollyTest, ItIsAnInvisibleIndestructibleSimThatClonesAtRest)
{
    EXPECT_EQ(m_dolly->Type(), qiSim::T_Dolly);
    EXPECT_EQ(m_dolly->SensorType(), 4u);
    EXPECT_TRUE(m_dolly->IsSimFlagSet(KiSim::sim_non_cullable));
    EXPECT_FALSE(m_dolly->IsSimFlagSet(KiSim::sim_transmit));
    EXPECT_TRUE(m_dolly->IsIndestructible());
    EXPECT_FALSE(m_dolly->VisibleToSensor());
    EXPECT_EQ(m_dolly->Brightness(), -1.0f);
    EXPECT_EQ(m_dolly->Phase(), qcDolly::P_Rest);
    EXPECT_EQ(m_dolly->UseOrientation(), qcDolly::VO_Default);
    // The clone is taken in mid-motion, as one taken at rest could not show that the motion is
    // left behind.
    m_dolly->SetMotion(m_start, m_end, 10, 2);
    std::unique_ptr<qcDolly> clone(dynamic_cast<qcDolly*>(m_dolly->Clone()));
    EXPECT_EQ(clone->Phase(), qcDolly::P_Rest);
    EXPECT_EQ(clone->Type(), qiSim::T_Dolly);
    const tPosition at = clone->Position();
    clone->Simulate(1);
    EXPECT_EQ(clone->Position(), at);
}

TEST_F(DollyTest, WithoutARampItCrossesAtTheDistanceOverTheTimeAndStops)
{
    m_dolly->SetMotion(m_start, m_end, 10, 0);
    EXPECT_EQ(m_dolly->Position(), m_start->Position());
    // 640 steps of 1/64 second make the full 10 seconds, at 1000 / 10 = 100 units a second.
    for (int i = 0; i < 640; ++i) {
        m_dolly->Simulate(step);
        ASSERT_NEAR(m_dolly->Velocity().y, 100.0f, 1e-3f) << i;
    }
    EXPECT_NEAR(Travelled(), 1000.0, 1e-2);
    EXPECT_NEAR(m_dolly->Elapsed(), 10.0f, 1e-4f);
    RunToRest();
    EXPECT_LE(m_dolly->Elapsed(), 10.0f + 2 * step + 1e-4f) << "at rest in the step after its time";
    const double stopped = Travelled();
    // The end is noticed a step late at most, so the dolly may overrun by 100 / 64, about 1.6
    // units; it is not pulled back to the end.
    EXPECT_NEAR(stopped, 1000.0, 100.0 * step + 1e-2);
    for (int i = 0; i < 64; ++i)
        m_dolly->Simulate(step);
    EXPECT_EQ(Travelled(), stopped);
    // Rest is a matter of the phase and not of the speed: the dolly stands still with its velocity
    // unchanged, so code that reads the velocity must look at the phase too.
    EXPECT_NEAR(m_dolly->Velocity().y, 100.0f, 1e-3f) << "the velocity stays set";
    EXPECT_EQ(m_dolly->Position().x, 500.0);
}

TEST_F(DollyTest, WithARampItPeaksAtTheSameSpeedAndStopsShort)
{
    m_dolly->SetMotion(m_start, m_end, 10, 2);
    EXPECT_EQ(m_dolly->Phase(), qcDolly::P_Accelerating);
    EXPECT_EQ(m_dolly->Velocity(), tVector(0, 0, 0));
    // Two ramps of 2 seconds average half speed and cover 100 each, and 6 seconds of cruising
    // cover 600. That makes 800 of the 1000 units, in the same 10 seconds.
    const float top = RunToRest();
    EXPECT_NEAR(top, 100.0f, 1e-2f);
    EXPECT_NEAR(m_dolly->Elapsed(), 10.0f, 3 * step);
    // D x R / T short of the end, give or take the steps at the changes.
    EXPECT_NEAR(Travelled(), 800.0, 2 * 100.0 * step + 1e-2);
}

TEST_F(DollyTest, AStartAtTheEndStaysThere)
{
    // The distance is zero here, which leaves no direction to travel in, with or without a ramp.
    for (float ramp : {0.0f, 2.0f}) {
        m_dolly->SetMotion(m_end, m_end, 10, ramp);
        RunToRest();
        EXPECT_EQ(m_dolly->Position(), m_end->Position()) << ramp;
    }
}

// Natives pass no time for a cut, and a sim that is gone as null.
TEST_F(DollyTest, WithoutTimeItStandsAtTheEndAndWithoutBothSimsNothingChanges)
{
    // Not-a-number compares false with everything, so a check for "zero or less" alone would let
    // it through to the division.
    for (float time : {0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN()}) {
        // Each round starts from a dolly under way, so rest, place and zero velocity have to come
        // from the cut itself.
        m_dolly->SetMotion(m_start, m_end, 10, 0);
        m_dolly->Simulate(1);
        m_dolly->SetMotion(m_start, m_end, time, 2);
        EXPECT_EQ(m_dolly->Phase(), qcDolly::P_Rest) << time;
        EXPECT_EQ(m_dolly->Position(), m_end->Position()) << time;
        EXPECT_EQ(m_dolly->Velocity(), tVector(0, 0, 0)) << time;
        m_dolly->Simulate(1);
        EXPECT_EQ(m_dolly->Position(), m_end->Position()) << time;
    }
    m_dolly->SetMotion(m_start, m_end, 10, 0);
    m_dolly->Simulate(1);
    const tPosition at = m_dolly->Position();
    // With either sim missing the call is ignored as a whole: the motion begun above keeps its
    // place, its phase and its elapsed second.
    m_dolly->SetMotion(m_start, nullptr, 10, 0);
    m_dolly->SetMotion(nullptr, m_end, 10, 0);
    EXPECT_EQ(m_dolly->Position(), at);
    EXPECT_EQ(m_dolly->Phase(), qcDolly::P_Cruising);
    EXPECT_NEAR(m_dolly->Elapsed(), 1.0f, 1e-6f);
}

TEST_F(DollyTest, ANewMotionStartsAgainFromTheStart)
{
    m_dolly->SetMotion(m_start, m_end, 10, 0);
    for (int i = 0; i < 64 * 3; ++i)
        m_dolly->Simulate(step);
    EXPECT_NEAR(Travelled(), 300.0, 1e-2);
    // Given while the first motion is at 300. It goes back to the start and takes the new speed,
    // 1000 / 20 = 50 a second.
    m_dolly->SetMotion(m_start, m_end, 20, 0);
    EXPECT_EQ(m_dolly->Position(), m_start->Position());
    EXPECT_EQ(m_dolly->Elapsed(), 0.0f);
    m_dolly->Simulate(1);
    EXPECT_NEAR(Travelled(), 50.0, 1e-2);
}

TEST_F(DollyTest, TheOrientationModesAreKeptAndASimThatWentIsForgotten)
{
    m_dolly->SetUseDollyOrientation(true);
    EXPECT_EQ(m_dolly->UseOrientation(), qcDolly::VO_Dolly);
    m_dolly->SetUseDollyOrientation(false);
    EXPECT_EQ(m_dolly->UseOrientation(), qcDolly::VO_Default);
    m_dolly->SetUseFowardOrientation();
    EXPECT_EQ(m_dolly->UseOrientation(), qcDolly::VO_Forward);
    // In no world, so the test may delete it itself while the dolly still refers to it.
    qiSim* watched = MakeTarget();
    m_dolly->SetUseSimOrientation(watched);
    EXPECT_EQ(m_dolly->UseOrientation(), qcDolly::VO_Sim);
    EXPECT_EQ(m_dolly->OrientationSim(), watched);
    delete watched;
    // The reference has to turn null with the sim; a kept pointer would dangle here.
    EXPECT_EQ(m_dolly->OrientationSim(), nullptr);
}
}  // namespace
