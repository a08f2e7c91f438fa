/*
 * Tests a plane stored as a normal and an offset d, where a point's signed distance is
 * normal·point + d. The cases cover evaluation, transformation by a matrix, comparison and
 * conversion between float and double.
 */
#include "engine/utils/Plane.h"

#include "support/MathsTesting.h"

#include <gtest/gtest.h>

#include <random>

namespace
{
using KnMathsTesting::Near;
using KnMathsTesting::RandomDirection;
using KnMathsTesting::RandomRotation;
using KnMathsTesting::RandomVector;
using Vector = KcGenericVector<float>;
using Plane = KcGenericPlane<float>;

TEST(Plane, EvaluatesTheSignedDistance)
{
    // The plane y = 2: normal (0, 1, 0), d = -2.
    const Plane plane(Vector(0, 1, 0), -2);
    EXPECT_EQ(plane.Evaluate(Vector(5, 2, -3)), 0);
    EXPECT_EQ(plane.Evaluate(Vector(0, 5, 0)), 3);
    EXPECT_EQ(plane.Evaluate(Vector(1, -1, 1)), -3);
}

TEST(Plane, TransformKeepsPointsOnThePlane)
{
    // The fixed seed repeats the same 200 cases on each run.
    std::mt19937 rng(51);
    for (int n = 0; n < 200; ++n) {
        const Vector normal = RandomDirection(rng), onPlane = RandomVector(rng, 20);
        // Choosing d = -normal·point puts the point on the plane, so it must still evaluate to
        // about 0 after both are moved.
        Plane plane(normal, -normal.Dot(onPlane));
        KcGenericMatrix4x4<float> m;
        m.Set(RandomVector(rng, 50), KcGenericMatrix3x3<float>(RandomRotation(rng)));
        plane.Transform(m);

        Vector moved = onPlane;
        moved *= m;
        EXPECT_NEAR(plane.Evaluate(moved), 0, 1e-4) << n;
        EXPECT_NEAR(plane.normal.Length(), 1, 1e-5);
    }
}

TEST(Plane, TransformDoesNotRenormalise)
{
    Plane plane(Vector(0, 0, 1), -1);
    KcGenericMatrix4x4<float> m;
    // Scaling by 2 doubles the normal, and d becomes -1 - 2 * 10 = -21. Only rotations with a
    // translation keep the normal at unit length.
    m.Set(Vector(0, 0, 10), KcGenericMatrix3x3<float>(2, 0, 0, 0, 2, 0, 0, 0, 2));
    plane.Transform(m);
    EXPECT_EQ(plane, Plane(Vector(0, 0, 2), -21));
}

TEST(Plane, EqualityAndChangePrecision)
{
    EXPECT_NE(Plane(Vector(0, 0, 1), 1), Plane(Vector(0, 0, 1), 2));
    EXPECT_NE(Plane(Vector(0, 0, 1), 1), Plane(Vector(0, 1, 0), 1));

    KcGenericPlane<double> precise;
    KMathChangePrecision(Plane(Vector(0.5f, 0, -1), 0.25f), precise);
    EXPECT_EQ(precise, KcGenericPlane<double>(KcGenericVector<double>(0.5, 0, -1), 0.25));
    Plane rounded;
    // 0.1 and 0.3 have no exact binary form, so this direction has to round to the nearest float.
    KMathChangePrecision(KcGenericPlane<double>(KcGenericVector<double>(0.1, 0, 0), 0.3), rounded);
    EXPECT_EQ(rounded, Plane(Vector(0.1f, 0, 0), 0.3f));
}

}  // namespace
