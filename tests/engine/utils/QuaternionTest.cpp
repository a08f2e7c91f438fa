/*
 * Checks quaternion arithmetic, the conversions from axis and angle and from Euler angles, the
 * rotation between two directions, and spherical interpolation. Expected values are either worked
 * out by hand or rebuilt from axis-angle quaternions, and rotations are judged by what they do to
 * a vector. Random cases use fixed seeds, so a failure can be repeated. Exact comparison is used
 * where the result must be exact, and Near with a tolerance elsewhere.
 */
#include "engine/utils/Quaternion.h"

#include "engine/utils/Matrix.h"
#include "support/MathsTesting.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

namespace
{
using KnMathsTesting::Near;
using KnMathsTesting::RandomDirection;
using KnMathsTesting::RandomRotation;
using KnMathsTesting::Uniform;
using Vector = KcGenericVector<float>;
using Quaternion = KcGenericUnitQuaternion<float>;

Quaternion AxisAngle(const Vector& axis, float angle)
{
    Quaternion q;
    q.FromAxisAngle(axis, angle);
    return q;
}

// Turns the vector through the matrix built from q, so these tests also pin down the conversion to
// a matrix and its direction of rotation.
Vector Turn(Vector p, const Quaternion& q)
{
    p *= KcGenericMatrix3x3<float>(q);
    return p;
}

TEST(Quaternion, ConstructorsAndSetters)
{
    EXPECT_EQ(Quaternion(KZero), Quaternion(0, 0, 0, 0));
    EXPECT_EQ(KcGenericQuaternion<double>(KZero), KcGenericQuaternion<double>(0, 0, 0, 0));
    Quaternion q(5, 6, 7, 8);
    EXPECT_EQ(q.w, 5);
    EXPECT_EQ(q.z, 8);
    q.Identity();
    EXPECT_EQ(q, Quaternion(1, 0, 0, 0));
    q.Zero();
    EXPECT_EQ(q, Quaternion(0, 0, 0, 0));
    // The two differ by the smallest float there is, which shows that == allows no tolerance.
    EXPECT_FALSE(Quaternion(1, 0, 0, 0) == Quaternion(1, 0, 0, std::numeric_limits<float>::denorm_min()));
}

TEST(Quaternion, HamiltonProductOfTheBasis)
{
    const Quaternion one(1, 0, 0, 0), i(0, 1, 0, 0), j(0, 0, 1, 0), k(0, 0, 0, 1);
    const Quaternion minusOne(-1, 0, 0, 0);
    // The basis products fix the order of the factors: i * j is k, but j * i is -k. In the last
    // row w is 1*5 - 2*6 - 3*7 - 4*8 = -60 and x is 1*6 + 2*5 + 3*8 - 4*7 = 12.
    const struct
    {
        Quaternion a, b, product;
    } cases[] = {
        {i, j, k},
        {j, k, i},
        {k, i, j},
        {j, i, {0, 0, 0, -1}},
        {k, j, {0, -1, 0, 0}},
        {i, k, {0, 0, -1, 0}},
        {i, i, minusOne},
        {j, j, minusOne},
        {k, k, minusOne},
        {one, k, k},
        {k, one, k},
        {{1, 2, 3, 4}, {5, 6, 7, 8}, {-60, 12, 30, 24}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.a * c.b, c.product);
        // The in-place product must put c.a on the left and must not read components that it has
        // already overwritten.
        Quaternion inPlace = c.a;
        inPlace *= c.b;
        EXPECT_EQ(inPlace, c.product);
    }
}

TEST(Quaternion, InverseIsTheConjugate)
{
    // The squared length here is 30, yet nothing is divided by it. Inverse() only flips the signs
    // of x, y and z, so it undoes a rotation just for quaternions of unit length.
    EXPECT_EQ(Quaternion(1, 2, 3, 4).Inverse(), Quaternion(1, -2, -3, -4));
    std::mt19937 rng(21);
    for (int n = 0; n < 100; ++n) {
        const Quaternion q = RandomRotation(rng);
        EXPECT_TRUE(Near(q * q.Inverse(), Quaternion(1, 0, 0, 0), 1e-6));
    }
}

TEST(Quaternion, NormaliseLeavesTooShortQuaternionsAlone)
{
    Quaternion q(2, 0, 0, 0);
    EXPECT_EQ(q.LengthSquared(), 4);
    q.Normalise();
    EXPECT_EQ(q, Quaternion(1, 0, 0, 0));

    // The length is 2, so each component is halved.
    Quaternion r(1, 1, 1, 1);
    r.Normalise();
    EXPECT_EQ(r, Quaternion(0.5f, 0.5f, 0.5f, 0.5f));

    // Scaling this one up would give (1, 0, 0, 0). Its length of 5e-7 is below the limit, so it
    // has to come back unchanged.
    Quaternion tiny(5e-7f, 0, 0, 0);
    tiny.Normalise();
    EXPECT_EQ(tiny, Quaternion(5e-7f, 0, 0, 0));
}

TEST(Quaternion, FromAxisAngleNormalisesTheAxis)
{
    const float angle = 1.2f;
    const Quaternion q = AxisAngle(Vector(0, 3, 4), angle);
    const float s = std::sin(angle / 2);
    // The axis (0, 3, 4) has length 5 and becomes (0, 0.6, 0.8); the quaternion holds the sine and
    // cosine of half the angle.
    EXPECT_TRUE(Near(q, Quaternion(std::cos(angle / 2), 0, 0.6f * s, 0.8f * s), 1e-7));

    // No axis, no rotation.
    EXPECT_EQ(AxisAngle(Vector(0, 0, 0), angle), Quaternion(1, 0, 0, 0));
}

TEST(Quaternion, FromEulerIsHeadingTimesPitchTimesRoll)
{
    const Vector x(1, 0, 0), y(0, 1, 0), z(0, 0, 1);
    std::mt19937 rng(22);
    for (int n = 0; n < 200; ++n) {
        // The range of -4 to 4 goes past half a turn either way, so angles beyond pi are covered
        // too.
        const float a = Uniform(rng, -4, 4), b = Uniform(rng, -4, 4), c = Uniform(rng, -4, 4);
        Quaternion q;
        q.FromEuler(a, b, c);
        EXPECT_TRUE(Near(q, AxisAngle(y, a) * AxisAngle(x, b) * AxisAngle(z, c), 1e-6)) << a << " " << b << " " << c;
    }

    // A heading of a quarter turn swings the forward axis onto +x.
    Quaternion heading;
    // Fixes the sign of the heading, which the product above could not do if AxisAngle turned the
    // wrong way as well.
    heading.FromEuler(KMathHalfPi, 0, 0);
    EXPECT_TRUE(Near(Turn(Vector(0, 0, 1), heading), Vector(1, 0, 0), 1e-6));
}

TEST(Quaternion, RotationBetweenTurnsOneDirectionOntoTheOther)
{
    std::mt19937 rng(23);
    for (int n = 0; n < 500; ++n) {
        const Vector u = RandomDirection(rng), v = RandomDirection(rng);
        const Quaternion q = KRotationBetween(u, v);
        EXPECT_NEAR(q.LengthSquared(), 1, 1e-5);
        // The tolerance is wider than elsewhere. Pairs that count as parallel get the identity, as
        // the next test shows, and so keep their small difference.
        EXPECT_TRUE(Near(Turn(u, q), v, 2e-3)) << n;
    }
}

TEST(Quaternion, RotationBetweenSpecialCases)
{
    const Vector forward(0, 0, 1);
    EXPECT_EQ(KRotationBetween(forward, forward), Quaternion(1, 0, 0, 0));
    // Parallel within the tolerance counts as parallel.
    const Vector nearly(0, 1e-4f, std::sqrt(1 - 1e-8f));
    // In float 1 - 1e-8 rounds to 1, so the two directions differ by a y of 1e-4 alone, and the
    // result is exactly the identity.
    EXPECT_EQ(KRotationBetween(forward, nearly), Quaternion(1, 0, 0, 0));

    const Quaternion halfTurn = KRotationBetween(forward, -forward);
    // For a level direction the half turn is about the y axis. The cosine of the float half pi is
    // not quite zero, so the expected value is computed the same way and compared with no
    // tolerance.
    EXPECT_TRUE(Near(halfTurn, Quaternion(std::cos(KMathHalfPi), 0, std::sin(KMathHalfPi), 0), 0));
    EXPECT_TRUE(Near(Turn(forward, halfTurn), -forward, 1e-6));
}

TEST(Quaternion, RotationBetweenOppositesTurnsEveryDirectionRound)
{
    // The half turn about the up axis alone would leave any u with a vertical
    // component pointing partly the wrong way.
    const Vector directions[] = {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0.6f, 0.8f}, {0.8f, -0.6f, 0}};
    // For u = (0, 1, 0) a turn about y would change nothing, and for (0, 0.6, 0.8) it would give
    // (0, 0.6, -0.8) instead of -u.
    for (const Vector& u : directions) {
        const Quaternion q = KRotationBetween(u, -u);
        EXPECT_NEAR(q.LengthSquared(), 1, 1e-6);
        EXPECT_TRUE(Near(Turn(u, q), -u, 1e-6)) << u.x << ", " << u.y << ", " << u.z;
    }
    std::mt19937 rng(27);
    for (int n = 0; n < 200; ++n) {
        const Vector u = RandomDirection(rng);
        EXPECT_TRUE(Near(Turn(u, KRotationBetween(u, -u)), -u, 1e-5));
    }
}

TEST(Slerp, OfARotationWithItselfIsThatRotation)
{
    // The angle between the ends is zero here, and the usual slerp formula would divide by its
    // sine.
    std::mt19937 rng(24);
    for (int n = 0; n < 50; ++n) {
        const Quaternion a = RandomRotation(rng);
        for (float t : {0.0f, 0.3f, 0.5f, 1.0f})
            EXPECT_TRUE(Near(KSlerp(a, a, t), a, 1e-6)) << t;
    }
    const Quaternion a(1, 0, 0, 0);
    EXPECT_EQ(KSlerp(a, a, 0.7f), a);
}

TEST(Slerp, TurnsAtAConstantRateBetweenTheEnds)
{
    const Vector axis(0.48f, 0.6f, 0.64f);
    const Quaternion a = AxisAngle(axis, 0.2f);
    const Quaternion b = AxisAngle(axis, 1.8f);
    // The angle is 0.2 + 1.6 * t, so t = 0.25 gives 0.6. Values of t outside 0 to 1 are not
    // clamped: 1.5 carries on to 2.6 and -0.5 goes back to -0.6.
    const struct
    {
        float t, angle;
    } cases[] = {{0, 0.2f}, {0.25f, 0.6f}, {0.5f, 1.0f}, {1, 1.8f}, {1.5f, 2.6f}, {-0.5f, -0.6f}};
    for (const auto& c : cases)
        EXPECT_TRUE(Near(KSlerp(a, b, c.t), AxisAngle(axis, c.angle), 2e-6)) << c.t;

    std::mt19937 rng(25);
    for (int n = 0; n < 200; ++n) {
        const Quaternion p = RandomRotation(rng), q = RandomRotation(rng);
        const float t = Uniform(rng, 0, 1);
        EXPECT_NEAR(KSlerp(p, q, t).LengthSquared(), 1, 1e-4);
    }
}

TEST(Slerp, TakesTheLongWayWhenTheEndsAreInOppositeHemispheres)
{
    const Vector z(0, 0, 1);
    const Quaternion a(1, 0, 0, 0);
    // The same rotation as -20 degrees, but written as +320 degrees: a·b < 0.
    const Quaternion b = AxisAngle(z, 320 * KMathPi / 180);
    ASSERT_LT(a.Dot(b), 0);
    // The dot product is the cosine of 160 degrees, about -0.94. KSlerp does not negate an end to
    // shorten the path, so the midpoint lies at 160 degrees. Callers who want the short way must
    // flip the sign themselves.
    EXPECT_TRUE(Near(KSlerp(a, b, 0.5f), AxisAngle(z, 160 * KMathPi / 180), 1e-6));
}

TEST(Slerp, OppositeEndsTurnThroughAPerpendicularQuaternion)
{
    std::mt19937 rng(26);
    for (int n = 0; n < 50; ++n) {
        const Quaternion a = RandomRotation(rng);
        // Negating all four components gives the same rotation, but the opposite point on the unit
        // sphere, where no single shortest path exists.
        const Quaternion b(-a.w, -a.x, -a.y, -a.z);
        EXPECT_TRUE(Near(KSlerp(a, b, 0), a, 1e-6));
        // With opposite ends, t = 1 does not arrive at b but at a quaternion perpendicular to a.
        const Quaternion end = KSlerp(a, b, 1);
        EXPECT_NEAR(end.Dot(a), 0, 1e-6);
        for (float t : {0.25f, 0.5f, 0.75f, 1.0f}) {
            const Quaternion q = KSlerp(a, b, t);
            EXPECT_NEAR(q.LengthSquared(), 1, 1e-5);
            // The path covers a quarter circle away from a: at t = 0.5 the dot product is cos(pi /
            // 4), about 0.707.
            EXPECT_NEAR(q.Dot(a), std::cos(t * KMathHalfPi), 1e-6) << t;
        }
    }
}

TEST(Quaternion, FiniteAndChangePrecision)
{
    EXPECT_TRUE(KFinite(KcGenericQuaternion<float>(1, 2, 3, 4)));
    const float bad[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()};
    // Puts the bad value into one component at a time, so a check that skipped any of the four
    // would be noticed.
    for (float b : bad) {
        EXPECT_FALSE(KFinite(KcGenericQuaternion<float>(b, 0, 0, 0)));
        EXPECT_FALSE(KFinite(KcGenericQuaternion<float>(0, b, 0, 0)));
        EXPECT_FALSE(KFinite(KcGenericQuaternion<double>(0, 0, b, 0)));
        EXPECT_FALSE(KFinite(KcGenericQuaternion<double>(0, 0, 0, -b)));
    }

    KcGenericQuaternion<double> d;
    // These values are exact in binary, so widening must keep them unchanged. The narrowing below
    // has to round, 0.1 becoming 0.1f.
    KMathChangePrecision(KcGenericQuaternion<float>(0.5f, -1, 2, 0.25f), d);
    EXPECT_EQ(d, KcGenericQuaternion<double>(0.5, -1, 2, 0.25));
    KcGenericUnitQuaternion<float> f;
    KMathChangePrecision(KcGenericUnitQuaternion<double>(0.1, 0.2, 0.3, 0.4), f);
    EXPECT_EQ(f, Quaternion(0.1f, 0.2f, 0.3f, 0.4f));
}

}  // namespace
