/*
 * Tests KcBoundingCylinder, a line segment with a radius that takes in whatever lies close enough
 * to the segment, so its ends are round. Capsule builds the shapes, and the tests query them with
 * points and spheres, then move them with matrices and transform nodes. Dimensions are chosen so
 * that squared distances on the boundary are whole numbers, which lets exact touching be tested.
 */
#include "engine/utils/BoundingCylinder.h"
#include "support/ShapeTesting.h"

#include "support/MathsTesting.h"

#include <gtest/gtest.h>

namespace
{
using KnMathsTesting::Near;
using Vector = KcGenericVector<float>;
using KnShapeTesting::Segment;
using KnShapeTesting::Sphere;
using Matrix3 = KcGenericMatrix3x3<float>;

KcBoundingCylinder Capsule(const Vector& start, const Vector& end, float radius)
{
    KcBoundingCylinder cylinder;
    cylinder.SetLine(Segment(start, end));
    cylinder.SetRadius(radius);
    return cylinder;
}

TEST(BoundingCylinder, StartsAsAPointAtTheOriginWithNoRadius)
{
    KcBoundingCylinder cylinder;
    EXPECT_EQ(cylinder.RadiusSquared(), 0);
    EXPECT_EQ(cylinder.Line().Start(), Vector(0, 0, 0));
    EXPECT_EQ(cylinder.Line().Length(), 0);
    // With no radius the shape still contains its single point, since a distance equal to the
    // radius counts as inside.
    EXPECT_TRUE(cylinder.IsIntersecting(Vector(0, 0, 0)));
    EXPECT_FALSE(cylinder.IsIntersecting(Vector(0, 0.01f, 0)));

    cylinder = Capsule(Vector(1, 2, 3), Vector(4, 5, 6), 2);
    cylinder.Reset();
    EXPECT_EQ(cylinder, KcBoundingCylinder());
}

TEST(BoundingCylinder, KeepsOnlyTheSquaredRadius)
{
    KcBoundingCylinder cylinder;
    cylinder.SetRadius(-3);
    // The sign is lost in squaring, and Radius comes back as the positive root.
    EXPECT_EQ(cylinder.RadiusSquared(), 9);
    EXPECT_EQ(cylinder.Radius(), 3);
    EXPECT_EQ(cylinder, Capsule(Vector(0, 0, 0), Vector(0, 0, 0), 3));
    // Equality takes the segment into account as well as the radius.
    EXPECT_FALSE(cylinder == Capsule(Vector(0, 0, 0), Vector(0, 0, 1), 3));
}

TEST(BoundingCylinder, PointsWithinTheRadiusOfTheSegment)
{
    // The squared limit is 4. Past the end, (0, 0, 12) is exactly 2 from (0, 0, 10) and counts.
    // (1.5, 1.5, 10) is within 2 along each axis, but 2.25 + 2.25 = 4.5 puts it outside.
    const KcBoundingCylinder capsule = Capsule(Vector(0, 0, 0), Vector(0, 0, 10), 2);
    const struct
    {
        Vector point;
        bool inside;
    } cases[] = {{{0, 0, 5}, true},       {{2, 0, 5}, true},         {{0, -2, 0}, true},
                 {{0, 0, 12}, true},      {{0, 0, -2}, true},        {{2.01f, 0, 5}, false},
                 {{0, 0, 12.01f}, false}, {{1.5f, 1.5f, 11}, false}, {{1.5f, 1.5f, 10}, false}};
    for (const auto& c : cases)
        EXPECT_EQ(capsule.IsIntersecting(c.point), c.inside) << c.point.x << " " << c.point.y << " " << c.point.z;
}

TEST(BoundingCylinder, SpheresMeetWithinTheSumOfTheSquaredRadii)
{
    // The bound is 9 + 16 = 25 on the squared distance, so a centre 5 away from the segment still
    // meets and one 5.01 away does not.
    const KcBoundingCylinder capsule = Capsule(Vector(0, 0, 0), Vector(0, 0, 10), 3);
    const struct
    {
        KcBoundingSphere sphere;
        bool meets;
    } cases[] = {
        {Sphere(Vector(5, 0, 5), 4), true},
        {Sphere(Vector(0, 5, 10), 4), true},
        {Sphere(Vector(0, 0, -5), 4), true},
        {Sphere(Vector(5.01f, 0, 5), 4), false},
        // Touching at 3 + 4 = 7 is beyond the bound of 9 + 16.
        {Sphere(Vector(7, 0, 5), 4), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(capsule.IsIntersecting(c.sphere), c.meets) << c.sphere.Position().x;
}

TEST(BoundingCylinder, TransformsMoveTheAxis)
{
    const Matrix3 quarterZ(0, 1, 0, -1, 0, 0, 0, 0, 1);
    KcBoundingCylinder cylinder = Capsule(Vector(1, 0, 0), Vector(1, 2, 0), 1);
    cylinder.Transform(quarterZ);
    // A 3x3 turns the direction and leaves the start.
    EXPECT_EQ(cylinder.Line().Start(), Vector(1, 0, 0));
    // Vectors multiply from the left, so this matrix sends +y to -x.
    EXPECT_TRUE(Near(cylinder.Line().Direction(), Vector(-1, 0, 0), 1e-6));
    EXPECT_EQ(cylinder.RadiusSquared(), 1);

    KcTransform turn, scale;
    turn.SetRotation(quarterZ);
    turn.SetTranslation(Vector(5, 5, 5));
    scale.SetScale(3);
    turn.SetNext(&scale);
    cylinder = Capsule(Vector(1, 0, 0), Vector(1, 2, 0), 1);
    // Copied before the cylinder is transformed, so both go through the same chain from the same
    // start.
    KcLine expected = cylinder.Line();
    turn.Transform(expected);
    cylinder.Transform(turn);
    EXPECT_EQ(cylinder.Line(), expected);
    // The segment was 2 long, and the scale of 3 in the second node makes it 6, which shows that
    // the linked node is applied too.
    EXPECT_EQ(cylinder.Line().Length(), 6);
}

}  // namespace
