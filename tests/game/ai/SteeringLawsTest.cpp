// The per-axis journey planner, the lateral plan and yoke, and where a path
// meets a sphere.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "game/ai/SteeringLaws.h"

namespace
{
// Checks the steering calculations against figures worked out by hand or by an independent
// formula. Journey and Lateral build a plain case with round limits, and a test changes just the
// fields it is about before it calls the law and compares the result. The intercept test has no
// table: it draws random paths from a fixed seed and judges the answers against a quadratic solved
// in double precision, with room for the tolerance of the law itself. No state passes from one
// test to another.
typedef qcSteeringLaws::tVector tVector;

// From rest with these limits, half the distance goes on speeding up and half on braking, both at
// 10, so the peak is sqrt(10 x distance). Fields not set here, skill and efficiency among them,
// come from sJourney itself, and the plain rows of the table depend on those values.
qcSteeringLaws::sJourney Journey(float distance, float velocity)
{
    qcSteeringLaws::sJourney journey;
    journey.distance = distance;
    journey.velocity = velocity;
    journey.max_positive = 10;
    journey.max_negative = -10;
    journey.max_speed = 500;
    journey.tick = 0.1f;
    return journey;
}

// The damped rows fit accelerations scaled by distance over damping distance: 1000 / 4000 leaves
// 2.5 m/s^2 and a peak of sqrt(2.5 x 1000) = 50. The last row would scale by 1 / 1000, but its
// sqrt(0.1) fits a scale of 0.01, the floor.
TEST(SteeringLawsTest, JourneyPlannerTable)
{
    struct sCase
    {
        const char* name;
        qcSteeringLaws::sJourney journey;
        float expected;
    };
    // Takes the journey by value, so a row can alter its copy while rest stays unchanged for the
    // rows after it.
    auto with = [](qcSteeringLaws::sJourney j, auto change) {
        change(j);
        return j;
    };
    const qcSteeringLaws::sJourney rest = Journey(1000, 0);
    // With no acceleration or no efficiency the planner must hand back the current velocity, 7.
    // The braking rows cannot stop in time: 60 m/s needs 60^2 / 20 = 180 m and has 100. Matched
    // then expects distance over tick, 100 / 1, and catching up adds the target velocity, 100 + 5.
    // With the 0.1 s tick the same division gives 1000, which the cap cuts to 500.
    const sCase cases[] = {
        // Accelerate over 500 m and brake over 500 m at 10 m/s^2: 100 m/s.
        {"peak ahead", rest, 100},
        {"peak behind", Journey(-1000, 0), -100},
        {"equal accelerations", with(Journey(1000, 7), [](auto& j) { j.max_positive = j.max_negative = 0; }), 7},
        {"no efficiency", with(Journey(1000, 7), [](auto& j) { j.efficiency = 0; }), 7},
        // Half the accelerations: still sqrt(2 x 5 x 500); half the cap.
        {"half skill", with(rest, [](auto& j) { j.skill = 0.5f; }), std::sqrt(5000.0f)},
        {"half skill cap", with(rest, [](auto& j) { j.skill = 0.5f, j.max_speed = 60; }), 30},
        {"capped", with(rest, [](auto& j) { j.max_speed = 40; }), 40},
        // Moving the same way: only one tick's acceleration more.
        {"one step", with(Journey(1000, 20), [](auto& j) { j.one_step = true; }), 21},
        {"one step from rest", with(rest, [](auto& j) { j.one_step = true; }), 100},
        // Faster than the peak: braking already, so the target velocity.
        {"braking", Journey(100, 60), 0},
        {"braking matched", with(Journey(100, 60), [](auto& j) { j.matched = true, j.tick = 1; }), 100},
        {"braking catching up",
         with(Journey(100, 60), [](auto& j) { j.catch_up = true, j.target_velocity = 5, j.tick = 1; }), 105},
        {"braking capped", with(Journey(100, 60), [](auto& j) { j.matched = true; }), 500},
        {"damped", with(rest, [](auto& j) { j.damping_distance = 4000; }), 50},
        {"damped to the floor", with(Journey(1, 0), [](auto& j) { j.damping_distance = 1000; }), std::sqrt(0.1f)},
    };
    // The tolerance grows with the expected value, about 0.1 at 100 and 0.001 near zero, because
    // float error does too.
    for (const sCase& c : cases)
        EXPECT_NEAR(qcSteeringLaws::ComputeJourneyComponent(c.journey), c.expected, 1e-3f * (1 + std::fabs(c.expected)))
            << c.name;
}

TEST(SteeringLawsTest, PeakInsideTheTickCoversTheSameDistance)
{
    // 0.5 m to go from rest at 10 m/s^2 in a 1 s tick: the peak, sqrt(5),
    // comes after 0.2236 s.
    qcSteeringLaws::sJourney journey = Journey(0.5f, 0);
    journey.tick = 1;
    const float peak = std::sqrt(5.0f);
    const float to_peak = peak / 10;
    const float rest = 1 - to_peak;
    // Distance while speeding up, plus coasting at the peak, less what braking takes off. Braking
    // counts for the whole remainder of the tick, even past the stop, so the sum is 0.25 + 1.736 -
    // 3.014 = -1.028 and the expected answer is negative.
    const float covered = to_peak * peak / 2 + peak * rest - rest * rest * 10 / 2;
    // A steady change from rest to v over a 1 s tick covers v / 2, so the velocity that covers the
    // same distance is twice it.
    EXPECT_NEAR(qcSteeringLaws::ComputeJourneyComponent(journey), 2 * covered, 1e-4f);
}

qcSteeringLaws::sLateral Lateral(const tVector& distance)
{
    qcSteeringLaws::sLateral lateral;
    lateral.distance = distance;
    // Kept as a separate field, so whoever changes distance must set this again.
    lateral.scalar_distance = distance.Length();
    lateral.limits.max_positive = tVector(10, 10, 10);
    lateral.limits.max_negative = tVector(-10, -10, -10);
    lateral.limits.max_speed = tVector(50, 50, 500);
    lateral.tick = 0.1f;
    lateral.completion_radius = 10;
    lateral.completion_velocity = 1;
    return lateral;
}

TEST(SteeringLawsTest, FarAwayOnlyTheForwardAxisIsPlanned)
{
    // The z axis gets sqrt(10 x 20000) = 447.2, still under its cap of 500, while the sideways
    // axes get exactly zero. The near case, about 1414 m away, plans x as well and stops at the
    // cap of 50.
    const qcSteeringLaws::sLateralPlan far = qcSteeringLaws::PlanLateral(Lateral(tVector(20000, -15000, 20000)));
    EXPECT_EQ(far.request.x, 0);
    EXPECT_EQ(far.request.y, 0);
    EXPECT_NEAR(far.request.z, 447.2f, 0.1f);
    EXPECT_FALSE(far.done);

    const qcSteeringLaws::sLateralPlan near = qcSteeringLaws::PlanLateral(Lateral(tVector(1000, 0, 1000)));
    EXPECT_NEAR(near.request.x, 50, 1e-3f);
    EXPECT_NEAR(near.request.z, 100, 1e-3f);

    qcSteeringLaws::sLateral avoiding = Lateral(tVector(20000, 0, 20000));
    avoiding.avoiding = true;
    // Avoiding brings the sideways axis back at long range and lets it exceed its usual cap of 50.
    EXPECT_GT(qcSteeringLaws::PlanLateral(avoiding).request.x, 50);
}

TEST(SteeringLawsTest, ArrivalAsksForTheTargetVelocityButNotWhileAvoiding)
{
    // Inside both completion limits: the distance is sqrt(14) = 3.74 against 10, and the
    // velocities differ by sqrt(0.5) = 0.71 against 1.
    qcSteeringLaws::sLateral lateral = Lateral(tVector(1, -2, 3));
    lateral.velocity = tVector(0.5f, 0, 0);
    lateral.target_velocity = tVector(0, 0, 0.5f);
    const qcSteeringLaws::sLateralPlan plan = qcSteeringLaws::PlanLateral(lateral);
    EXPECT_TRUE(plan.matched);
    EXPECT_TRUE(plan.done);
    EXPECT_EQ(plan.request, lateral.target_velocity);

    lateral.avoiding = true;
    const qcSteeringLaws::sLateralPlan avoiding = qcSteeringLaws::PlanLateral(lateral);
    EXPECT_TRUE(avoiding.matched);
    EXPECT_FALSE(avoiding.done);
}

TEST(SteeringLawsTest, EfficiencyIsRemappedAboveAQuarter)
{
    // The range from 0.25 to 1 is stretched over 0 to 1: (0.625 - 0.25) / 0.75 = 0.5. An
    // efficiency of 0 must give 0, not -1/3.
    const float cases[][2] = {{0.25f, 0}, {0.625f, 0.5f}, {1, 1}, {0, 0}};
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(qcSteeringLaws::RemapEfficiency(c[0]), c[1]) << c[0];
}

TEST(SteeringLawsTest, FrozenAIBrakesToAStop)
{
    const tVector request(40, 0, 100);
    const tVector speed(50, 50, 500);
    const tVector moving(3, -20, 30);
    // The yoke is the velocity still wanted over what one tick can add, 0.1 x 100 = 10, clamped to
    // 1: x is (40 - 3) / 10 = 3.7 and z is 70 / 10, so both saturate.
    const tVector yoke = qcSteeringLaws::ComputeLateralYoke(request, moving, speed, 0.1f, 100, false, false);
    EXPECT_NEAR(yoke.x, 1, 1e-6f);
    EXPECT_NEAR(yoke.z, 1, 1e-6f);
    // Frozen replaces the request by zero: x becomes -3 / 10, while y at 20 / 10 and z at -30 / 10
    // are clamped.
    const tVector frozen = qcSteeringLaws::ComputeLateralYoke(request, moving, speed, 0.1f, 100, false, true);
    EXPECT_NEAR(frozen.x, -0.3f, 1e-5f);
    EXPECT_NEAR(frozen.y, 1, 1e-6f);
    EXPECT_NEAR(frozen.z, -1, 1e-6f);
    // With the first flag set the yoke is request over top speed, 40 / 50 and 100 / 500, whatever
    // the current velocity; frozen then gives zero.
    EXPECT_EQ(qcSteeringLaws::ComputeLateralYoke(request, moving, speed, 0.1f, 100, true, true), tVector(0, 0, 0));
    EXPECT_EQ(qcSteeringLaws::ComputeLateralYoke(request, moving, speed, 0.1f, 100, true, false),
              tVector(0.8f, 0, 0.2f));
}

TEST(SteeringLawsTest, AnglesFaceTheDirection)
{
    const qcSteeringLaws::sAngleLimits limits{0.0001f, 0.01f, 1.6f};
    const qcEuler ahead = qcSteeringLaws::ComputeAnglesForDirection(tVector(0, 0, 5), limits);
    EXPECT_EQ(ahead.AsVector(), tVector(0, 0, 0));
    const qcEuler right = qcSteeringLaws::ComputeAnglesForDirection(tVector(1, 0, 0), limits);
    EXPECT_NEAR(right.Yaw(), 1.5707963f, 1e-6f);
    // Only the size of this roll is checked; its sign is left open.
    EXPECT_NEAR(std::fabs(right.Roll()), 1.5707963f, 1e-6f);
    const qcEuler up = qcSteeringLaws::ComputeAnglesForDirection(tVector(0, 1, 1), limits);
    // A direction above the nose gives a negative pitch.
    EXPECT_NEAR(up.Pitch(), -0.7853982f, 1e-6f);
    const qcEuler below = qcSteeringLaws::ComputeAnglesForDirection(tVector(1, -1, 0), limits);
    EXPECT_NEAR(below.Roll(), -0.7853982f, 1e-6f);
    EXPECT_NEAR(qcSteeringLaws::ComputeAnglesForNormal(tVector(0, -1, 0.5f), limits).Roll(), 3.1415927f, 1e-6f);
    EXPECT_NEAR(qcSteeringLaws::ComputeAnglesForNormal(tVector(-1, 0, 0), limits).Roll(), -1.5707963f, 1e-6f);
}

// Where P - V t enters and leaves the sphere, solved exactly in double
// precision; false when it never gets inside after time 0.
bool ClosedFormCrossing(const tVector& p, const tVector& v, double s, double& entry, double& exit)
{
    const double pv = double(p.x) * v.x + double(p.y) * v.y + double(p.z) * v.z;
    const double vv = double(v.x) * v.x + double(v.y) * v.y + double(v.z) * v.z;
    const double pp = double(p.x) * p.x + double(p.y) * p.y + double(p.z) * p.z;
    // From |P - V t|^2 = s^2, a quadratic in t. Zero means the path just touches the sphere, and
    // entry equals exit.
    const double discriminant = pv * pv - vv * (pp - s * s);
    if (vv == 0 || discriminant < 0)
        return false;
    entry = (pv - std::sqrt(discriminant)) / vv;
    exit = (pv + std::sqrt(discriminant)) / vv;
    return entry >= 0;
}

TEST(SteeringLawsTest, InterceptAgreesWithTheClosedFormWithinItsGap)
{
    std::mt19937 random(57);
    std::uniform_real_distribution<float> place(-1000, 1000);
    std::uniform_real_distribution<float> size(5, 200);
    std::uniform_real_distribution<float> aim(-1, 1);
    std::uniform_real_distribution<float> speed(1, 300);
    int found = 0;
    for (int i = 0; i < 10000; ++i) {
        const tVector p(place(random), place(random), place(random));
        const float s = size(random);
        // A start inside the sphere has its entry before time 0, which the closed form reports as
        // no crossing, so such draws are left out.
        if (p.Length() <= s)
            continue;
        // Mostly towards the sphere, some anywhere.
        const tVector miss(aim(random), aim(random), aim(random));
        tVector v = p + miss * (i % 4 ? s : 1000.0f);
        v.Normalise();
        v = v * speed(random);
        float time = -1;
        tVector point;
        const bool hit = qcSteeringLaws::Intercept(p, v, s, time, point);
        double entry = 0;
        double exit = 0;
        if (!ClosedFormCrossing(p, v, s, entry, exit)) {
            EXPECT_FALSE(hit) << i;
            continue;
        }
        // A miss is tolerated here even though the exact path crosses; the count at the end keeps
        // this from hiding a law that seldom hits.
        if (!hit)
            continue;
        ++found;
        const tVector at = p - v * time;
        EXPECT_NEAR((point - at).Length(), 0, 1e-3f) << i;
        const double excess = double(at.x) * at.x + double(at.y) * at.y + double(at.z) * at.z - double(s) * s;
        // The gap of 4 in squared distance, plus float rounding.
        EXPECT_LE(std::fabs(excess), 4.5) << i;
        const tVector on_entry = p - v * float(entry);
        // How fast the squared distance changes at entry. It turns the gap into time: head on at
        // speed 100 into a radius of 100 the slope is 20000, so the hit may come 4.5 / 20000 =
        // 0.000225 s early. A grazing path has a small slope and gets more room.
        const double slope = 2 * std::fabs(double(on_entry.Dot(v)));
        EXPECT_GE(time, entry - 4.5 / slope - 1e-5 * entry) << i;
        EXPECT_LE(time, exit) << i;
    }
    EXPECT_GT(found, 5000);
}
}  // namespace
