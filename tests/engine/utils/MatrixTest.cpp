/*
 * Checks 3x3 and 4x4 matrices against algebraic laws on random input and against small cases
 * worked by hand. Vectors are rows and multiply on the left, so in a * b the factor a acts first,
 * and a translation sits in the fourth row. Quaternion products compose the other way round, which
 * the rotation tests pin down by comparing matrices with Sandwich. Each random test seeds its own
 * generator with a fixed number, so the generator's sequence repeats from run to run.
 */
#include "engine/utils/Matrix.h"

#include "support/MathsTesting.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace
{
using KnMathsTesting::Near;
using KnMathsTesting::RandomInvertible;
using KnMathsTesting::RandomRotation;
using KnMathsTesting::RandomVector;
using KnMathsTesting::Uniform;
using Vector = KcGenericVector<float>;
using Matrix3 = KcGenericMatrix3x3<float>;
using Matrix4 = KcGenericMatrix4x4<float>;
using Quaternion = KcGenericUnitQuaternion<float>;
using KnMathsTesting::Times;

// q·p·q*, with p as a pure quaternion.
Vector Sandwich(const Quaternion& q, const Vector& p)
{
    // Inverse stands in for the conjugate, which is the same for a unit quaternion. The scalar
    // part of the result is zero apart from rounding and is dropped.
    const Quaternion r = q * Quaternion(0, p.x, p.y, p.z) * q.Inverse();
    return Vector(r.x, r.y, r.z);
}

Matrix4 RandomAffine(std::mt19937& rng)
{
    Matrix4 m;
    m.Set(RandomVector(rng, 100), RandomInvertible(rng));
    return m;
}

TEST(Matrix, IdentityZeroAndComponents)
{
    const Matrix3 m(1, 2, 3, 4, 5, 6, 7, 8, 9);
    EXPECT_EQ(m.m01, 2);
    EXPECT_EQ(m.m10, 4);
    EXPECT_EQ(m.m22, 9);
    EXPECT_EQ(Matrix3(KIdentity), Matrix3(1, 0, 0, 0, 1, 0, 0, 0, 1));
    Matrix3 z = m;
    z.SetZero();
    EXPECT_EQ(z, Matrix3(0, 0, 0, 0, 0, 0, 0, 0, 0));
    z.SetIdentity();
    EXPECT_EQ(z, Matrix3(KIdentity));

    Matrix4 four(KIdentity);
    EXPECT_EQ(four, Matrix4(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1));
    four.SetZero();
    EXPECT_EQ(four, Matrix4(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0));
}

TEST(Matrix, RowVectorsMultiplyOnTheLeft)
{
    const Matrix3 m(1, 2, 3, 4, 5, 6, 7, 8, 9);
    // Row i is the image of axis i.
    EXPECT_EQ(Times(Vector(1, 0, 0), m), Vector(1, 2, 3));
    EXPECT_EQ(Times(Vector(0, 0, 1), m), Vector(7, 8, 9));
    // First component: 1 * 1 + 1 * 4 + 2 * 7 = 19. With the translation of 10 added below, it
    // becomes 29.
    EXPECT_EQ(Times(Vector(1, 1, 2), m), Vector(19, 23, 27));

    Matrix4 t;
    t.Set(Vector(10, 20, 30), m);
    EXPECT_EQ(Times(Vector(1, 1, 2), t), Vector(29, 43, 57));
    EXPECT_EQ(t.Rotation(), m);
    EXPECT_EQ(t.m03, 0);
    EXPECT_EQ(t.m13, 0);
    EXPECT_EQ(t.m23, 0);
    EXPECT_EQ(t.m33, 1);
}

TEST(Matrix, ProductAppliesTheLeftFactorFirst)
{
    std::mt19937 rng(11);
    for (int i = 0; i < 200; ++i) {
        const Matrix3 a = RandomInvertible(rng), b = RandomInvertible(rng), c = RandomInvertible(rng);
        const Vector p = RandomVector(rng, 10);
        EXPECT_TRUE(Near(Times(p, a * b), Times(Times(p, a), b), 1e-4));
        EXPECT_TRUE(Near((a * b) * c, a * (b * c), 1e-5));

        Matrix3 transposedProduct = a * b, at = a, bt = b;
        transposedProduct.Transpose();
        at.Transpose();
        bt.Transpose();
        // Transposing a product reverses its factors, hence bt * at.
        EXPECT_TRUE(Near(transposedProduct, bt * at, 1e-5));

        const Matrix4 f = RandomAffine(rng), g = RandomAffine(rng);
        EXPECT_TRUE(Near(Times(p, f * g), Times(Times(p, f), g), 2e-2));
    }
}

TEST(Matrix, InPlaceProductEqualsProductEvenWhenAliased)
{
    std::mt19937 rng(12);
    const Matrix3 a = RandomInvertible(rng), b = RandomInvertible(rng);
    Matrix3 c = a;
    c *= b;
    EXPECT_EQ(c, a * b);
    c = a;
    // Both operands are the same object, so writing result elements straight into c would spoil
    // values still to be read. The comparison is exact, not within a tolerance.
    c *= c;
    EXPECT_EQ(c, a * a);

    const Matrix4 f = RandomAffine(rng), g = RandomAffine(rng);
    Matrix4 h = f;
    h *= g;
    EXPECT_EQ(h, f * g);
    h = f;
    h *= h;
    EXPECT_EQ(h, f * f);
}

TEST(Matrix, InverseUndoesTheMatrix)
{
    std::mt19937 rng(13);
    const Matrix3 identity(KIdentity);
    for (int i = 0; i < 200; ++i) {
        const Matrix3 a = RandomInvertible(rng);
        const Matrix3 inverse = a.Inverse();
        EXPECT_TRUE(Near(a * inverse, identity, 1e-5));
        EXPECT_TRUE(Near(inverse * a, identity, 1e-5));
        Matrix3 inverted = a;
        inverted.Invert();
        EXPECT_EQ(inverted, inverse);
    }

    // The diagonal entries are powers of two, apart from sign, so their reciprocals are exact in
    // float and the tolerance can be 0.
    EXPECT_TRUE(Near(Matrix3(2, 0, 0, 0, 4, 0, 0, 0, -0.5f).Inverse(), Matrix3(0.5f, 0, 0, 0, 0.25f, 0, 0, 0, -2), 0));
}

TEST(Matrix, TransposeSwapsAcrossTheDiagonalAndInvertsRotations)
{
    Matrix3 m(1, 2, 3, 4, 5, 6, 7, 8, 9);
    m.Transpose();
    EXPECT_EQ(m, Matrix3(1, 4, 7, 2, 5, 8, 3, 6, 9));

    std::mt19937 rng(14);
    for (int i = 0; i < 50; ++i) {
        const Matrix3 r(RandomRotation(rng));
        Matrix3 t = r;
        t.Transpose();
        EXPECT_TRUE(Near(t, r.Inverse(), 1e-5));
    }
}

TEST(Matrix, QuaternionMatrixTurnsPointsAsTheSandwichDoes)
{
    Quaternion quarterZ;
    quarterZ.FromAxisAngle(Vector(0, 0, 1), KMathHalfPi);
    // Fixes the direction of turn: a positive quarter turn about z takes x to y, not to -y.
    EXPECT_TRUE(Near(Times(Vector(1, 0, 0), Matrix3(quarterZ)), Vector(0, 1, 0), 1e-6));

    std::mt19937 rng(15);
    for (int i = 0; i < 200; ++i) {
        const Quaternion a = RandomRotation(rng), b = RandomRotation(rng);
        const Vector p = RandomVector(rng, 10);
        const Matrix3 ma(a), mb(b);
        EXPECT_TRUE(Near(Times(p, ma), Sandwich(a, p), 1e-4));
        // With q = a ⊗ b, b turns first.
        EXPECT_TRUE(Near(Matrix3(a * b), mb * ma, 1e-5));

        Matrix3 set;
        set.SetRotation(a);
        EXPECT_EQ(set, ma);
    }
}

TEST(Matrix, AxisAngleMatchesTheQuaternionOfTheSameRotation)
{
    std::mt19937 rng(16);
    for (int i = 0; i < 200; ++i) {
        const Vector axis = RandomVector(rng, 5);  // not unit: normalised first
        const float angle = Uniform(rng, -7, 7);
        Quaternion q;
        q.FromAxisAngle(axis, angle);
        Matrix3 m;
        m.SetAxisAngle(axis, angle);
        EXPECT_TRUE(Near(m, Matrix3(q), 1e-5));
    }

    // Starting from other values shows that a zero axis, which has no direction to normalise,
    // writes the identity instead of leaving the matrix as it was.
    Matrix3 m(1, 2, 3, 4, 5, 6, 7, 8, 9);
    m.SetAxisAngle(Vector(0, 0, 0), 1.0f);
    EXPECT_EQ(m, Matrix3(KIdentity));
}

TEST(Matrix, RotationYPlacesSinesAsGiven)
{
    // Filled with non-zero values so that an element SetRotationY failed to write, such as one in
    // the fourth row, would show.
    Matrix4 m(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
    const float angle = 0.3f;
    m.SetRotationY(angle);
    const float c = std::cos(angle), s = std::sin(angle);
    EXPECT_EQ(m, Matrix4(c, 0, s, 0, 0, 1, 0, 0, -s, 0, c, 0, 0, 0, 0, 1));
    EXPECT_TRUE(Near(Times(Vector(1, 0, 0), m), Vector(c, 0, s), 0));
}

TEST(Matrix, ChangePrecisionCopiesEveryElement)
{
    // Each value is exact in float, even 3e7, which is 234375 * 128, so going to double and back
    // loses nothing.
    Matrix4 f(1, 2, 3, 0.5f, 4, 5, 6, 0.25f, 7, 8, 9, 0.125f, 100.5f, -200.25f, 3e7f, 1);
    KcGenericMatrix4x4<double> d;
    KMathChangePrecision(f, d);
    EXPECT_EQ(d, KcGenericMatrix4x4<double>(1, 2, 3, 0.5, 4, 5, 6, 0.25, 7, 8, 9, 0.125, 100.5, -200.25, 3e7, 1));
    Matrix4 back;
    KMathChangePrecision(d, back);
    EXPECT_EQ(back, f);

    const KcGenericMatrix3x3<double> precise(0.1, 0, 0, 0, 1, 0, 0, 0, 1);
    Matrix3 rounded;
    KMathChangePrecision(precise, rounded);
    // 0.1 has no exact binary form; narrowing rounds the double to the nearest float, the same
    // value as 0.1f.
    EXPECT_EQ(rounded, Matrix3(0.1f, 0, 0, 0, 1, 0, 0, 0, 1));
}

TEST(Matrix, DoubleInstancesCompute)
{
    using Matrix3d = KcGenericMatrix3x3<double>;
    const Matrix3d a(2, 1, 0, 0, 3, 1, 1, 0, 4);
    // A tolerance of 1e-15 is far below float precision, so an inverse rounded to float would
    // fail: the determinant is 25, and the inverse holds fractions such as 12/25.
    EXPECT_TRUE(Near(a * a.Inverse(), Matrix3d(KIdentity), 1e-15));
    KcGenericVector<double> p(1, 2, 3);
    p *= a;
    // First component: 1 * 2 + 2 * 0 + 3 * 1 = 5.
    EXPECT_EQ(p, KcGenericVector<double>(5, 7, 14));
}

}  // namespace
