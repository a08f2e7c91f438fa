/*
 * Checks the generic vector type and its scalar helpers in single and double precision, each test
 * building its own values and sharing no state. Expected results are compared exactly where the
 * inputs make the arithmetic exact, and within a tolerance where rounding is expected. Later tests
 * cover what depends on precision: the length below which normalising does nothing, narrowing to
 * float, and large double positions whose small differences must survive.
 */
#include "engine/utils/Vector.h"

#include "support/MathsTesting.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

namespace
{
using KnMathsTesting::Near;
using KnMathsTesting::RandomVector;
using Vector = KcGenericVector<float>;
using DoubleVector = KcGenericVector<double>;

TEST(Vector, ConstructorsAndNamedVectors)
{
    EXPECT_EQ(Vector(KZero), Vector(0, 0, 0));
    EXPECT_EQ(DoubleVector(KZero), DoubleVector(0, 0, 0));
    EXPECT_EQ(Vector::Origin(), Vector(0, 0, 0));
    EXPECT_EQ(Vector::UnitY(), Vector(0, 1, 0));
    EXPECT_EQ(Vector::UnitZ(), Vector(0, 0, 1));

    // Starts from non-zero components so that a SetZero that did nothing would be noticed.
    Vector v(1, 2, 3);
    v.SetZero();
    EXPECT_EQ(v, Vector(0, 0, 0));
    v.Set(4, 5, 6);
    EXPECT_EQ(v, Vector(4, 5, 6));
}

TEST(Vector, IndexReadsAndWritesComponents)
{
    Vector v(1, 2, 3);
    // Reading through a const reference needs an index operator callable on const vectors; the
    // write below needs one that returns a reference into v.
    const Vector& c = v;
    EXPECT_EQ(c[0], 1);
    EXPECT_EQ(c[1], 2);
    EXPECT_EQ(c[2], 3);
    v[1] = 7;
    EXPECT_EQ(v.y, 7);
}

TEST(Vector, ArithmeticIsComponentWise)
{
    const Vector a(1, 2, 3), b(4, -5, 0.5f);
    EXPECT_EQ(a + b, Vector(5, -3, 3.5f));
    EXPECT_EQ(a - b, Vector(-3, 7, 2.5f));
    EXPECT_EQ(-a, Vector(-1, -2, -3));
    EXPECT_EQ(a * 2.0f, Vector(2, 4, 6));
    EXPECT_EQ(2.0f * a, Vector(2, 4, 6));
    EXPECT_EQ(Vector(2, 4, 8) / 4.0f, Vector(0.5f, 1, 2));

    Vector c = a;
    c += b;
    EXPECT_EQ(c, a + b);
    // Gives back a exactly only because these sums are small multiples of 0.5, which float holds
    // without rounding.
    c -= b;
    EXPECT_EQ(c, a);
}

TEST(Vector, EqualityIsExact)
{
    const Vector a(1, 2, 3);
    EXPECT_TRUE(a == Vector(1, 2, 3));
    // nextafter gives the adjacent float, so even a last-bit difference must count as unequal. The
    // exact EXPECT_EQ checks elsewhere depend on this.
    EXPECT_FALSE(a == Vector(1, 2, std::nextafter(3.0f, 4.0f)));
    EXPECT_TRUE(a != Vector(std::nextafter(1.0f, 0.0f), 2, 3));
}

TEST(Vector, DotAndCrossFollowTheRightHandRule)
{
    const Vector x(1, 0, 0), y(0, 1, 0), z(0, 0, 1);
    EXPECT_EQ(x.Cross(y), z);
    EXPECT_EQ(y.Cross(z), x);
    EXPECT_EQ(z.Cross(x), y);
    EXPECT_EQ(y.Cross(x), -z);
    EXPECT_EQ(Vector(1, 2, 3).Dot(Vector(4, -5, 6)), 12);

    std::mt19937 rng(7);
    for (int i = 0; i < 100; ++i) {
        const Vector a = RandomVector(rng, 10), b = RandomVector(rng, 10);
        const Vector n = a.Cross(b);
        EXPECT_NEAR(n.Dot(a), 0, 1e-3);
        EXPECT_NEAR(n.Dot(b), 0, 1e-3);
        // Zero tolerance is possible because swapping the operands turns each component's u - w
        // into w - u, which rounds to the exact negative.
        EXPECT_TRUE(Near(b.Cross(a), -n, 0));
    }
}

TEST(Vector, LengthAndNormalise)
{
    EXPECT_EQ(Vector(3, 0, 4).LengthSquared(), 25);
    EXPECT_EQ(Vector(3, 0, 4).Length(), 5);

    const struct
    {
        Vector in, out;
    } cases[] = {
        {{3, 0, 4}, {0.6f, 0, 0.8f}},   {{0, 0, 0}, {0, 0, 0}},
        {{5e-7f, 0, 0}, {5e-7f, 0, 0}},  // below the single-precision tolerance
        {{2e-6f, 0, 0}, {1, 0, 0}},     {{0, -8, 0}, {0, -1, 0}},
    };
    for (const auto& c : cases) {
        // Normalise works in place, so a copy is used and the input stays available for the
        // failure message.
        Vector v = c.in;
        v.Normalise();
        EXPECT_TRUE(Near(v, c.out, 1e-7)) << c.in.x << ", " << c.in.y << ", " << c.in.z;
    }
}

TEST(Vector, DoublePrecisionNormalisesDownToItsOwnTolerance)
{
    DoubleVector tiny(5e-15, 0, 0);
    tiny.Normalise();
    EXPECT_EQ(tiny, DoubleVector(5e-15, 0, 0));

    // The length is 5e-10, which the float cases above would leave untouched, yet in double it
    // must scale to 0.6 and 0.8.
    DoubleVector small(0, 3e-10, 4e-10);
    small.Normalise();
    EXPECT_NEAR(small.y, 0.6, 1e-15);
    EXPECT_NEAR(small.z, 0.8, 1e-15);
}

TEST(Vector, ApproximateLengthUsesTheWeightedFormula)
{
    // The expected values fit largest + 0.25 * middle + 0.34375 * smallest, on absolute
    // components. For (4, 3, 2) that is 4 + 0.75 + 0.6875 = 5.4375, against a true length of about
    // 5.385.
    const struct
    {
        Vector v;
        float expected;
    } cases[] = {
        {{3, 4, 0}, 4.75f}, {{-3, -4, 0}, 4.75f},  {{0, 0, 5}, 5.0f},
        {{5, 0, 0}, 5.0f},  {{1, 1, 1}, 1.59375f}, {{4, 3, 2}, 4 + 0.34375f * 2 + 0.25f * 3},
        {{0, 0, 0}, 0.0f},
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(c.v.ApproximateLength(), c.expected) << c.v.x << ", " << c.v.y << ", " << c.v.z;
}

TEST(Vector, LerpBlendsEndpoints)
{
    const Vector a(0, 2, -4), b(10, 4, 4);
    EXPECT_EQ(KLerp(a, b, 0.0f), a);
    EXPECT_EQ(KLerp(a, b, 1.0f), b);
    EXPECT_EQ(KLerp(a, b, 0.25f), Vector(2.5f, 2.5f, -2));
}

TEST(Vector, FiniteRejectsAnyNanOrInfiniteComponent)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // 3e38 is finite but its square overflows a float, so a check based on squared length would
    // wrongly reject it. Likewise 1e300 below would become infinite if narrowed to float.
    EXPECT_TRUE(KFinite(Vector(1, -2, 3e38f)));
    EXPECT_TRUE(KFinite(DoubleVector(1, -2, 1e300)));
    for (unsigned i = 0; i < 3; ++i) {
        for (float bad : {nan, inf, -inf}) {
            Vector v(1, 2, 3);
            v[i] = bad;
            EXPECT_FALSE(KFinite(v)) << "component " << i << " = " << bad;
            DoubleVector d(1, 2, 3);
            d[i] = bad;
            EXPECT_FALSE(KFinite(d)) << "component " << i << " = " << bad;
        }
    }
}

TEST(Vector, ChangePrecisionRoundsToNearest)
{
    // Floats near 1e9 are 64 apart, so the extra 0.25 rounds away, as does 1e-12 beside 1.
    const DoubleVector d(0.1, -1e9 - 0.25, 1.0 + 1e-12);
    Vector f;
    KMathChangePrecision(d, f);
    EXPECT_EQ(f, Vector(0.1f, -1e9f, 1.0f));

    DoubleVector back;
    KMathChangePrecision(Vector(0.5f, -3, 1e20f), back);
    // 1e20 has no exact float, so the expected value is the widened float rather than the double
    // literal 1e20.
    EXPECT_EQ(back, DoubleVector(0.5, -3, double(1e20f)));
}

TEST(Vector, PositionSubtractKeepsSmallOffsetsFarFromTheOrigin)
{
    const DoubleVector a(1e9 + 0.25, -1e9, 1e9 - 0.5), b(1e9, -1e9 - 0.125, 1e9);
    Vector offset;
    // The difference has to be taken in double and only then narrowed: 1e9 + 0.25 less 1e9 leaves
    // 0.25, which float holds exactly.
    KPositionSubtract(a, b, offset);
    EXPECT_EQ(offset, Vector(0.25f, 0.125f, -0.5f));

    // The same subtraction done in single precision loses the offset altogether.
    EXPECT_EQ(float(a.x) - float(b.x), 0.0f);
}

TEST(Vector, PositionAddWorksInDouble)
{
    DoubleVector p(1e9, -1e9, 0);
    KPositionAdd(p, Vector(0.25f, -0.5f, 1));
    EXPECT_EQ(p, DoubleVector(1e9 + 0.25, -1e9 - 0.5, 1));

    DoubleVector out;
    KPositionAdd(p, Vector(-0.25f, 0.5f, -1), out);
    EXPECT_EQ(out, DoubleVector(1e9, -1e9, 0));
    // The three-argument form writes only to out, so p must still hold the sum from the in-place
    // call.
    EXPECT_EQ(p, DoubleVector(1e9 + 0.25, -1e9 - 0.5, 1));
}

TEST(MathScalars, ClampTestsAndComparisons)
{
    // Both bounds map to themselves, and NaN must come out as the lower bound, although every
    // ordered comparison with it is false.
    const struct
    {
        float in, out;
    } cases[] = {
        {-2, -1}, {3, 2}, {0.5f, 0.5f}, {-1, -1}, {2, 2}, {std::numeric_limits<float>::quiet_NaN(), -1},
    };
    for (const auto& c : cases) {
        float x = c.in;
        KMathClamp(x, -1.0f, 2.0f);
        EXPECT_EQ(x, c.out) << c.in;
    }

    EXPECT_TRUE(KIsZero(9e-7f));
    // A negative value checks that magnitude is tested, since a plain "less than the tolerance"
    // would accept it.
    EXPECT_FALSE(KIsZero(-1e-6f));
    EXPECT_TRUE(KMathNearlyEqual(1.0f, 1.0f + 5e-7f));
    EXPECT_FALSE(KMathNearlyEqual(1.0f, 1.0f + 3e-6f));
    EXPECT_EQ(KSquare(-3.0f), 9.0f);
    EXPECT_EQ(KAbs(-3.5), 3.5);
    EXPECT_EQ(KSqrt(16.0f), 4.0f);
}

}  // namespace
