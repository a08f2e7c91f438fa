/*
 * Tests KcBoundingSphere: its stored centre and radius, its intersection tests against other
 * shapes, and how it is moved, grown and merged. Fixed cases use offsets with whole-number
 * lengths, such as 3-4-5, to hit the boundary exactly. Random cases compare against a reference
 * computed separately in the test, skipping or tolerating results that float rounding could tip
 * either way. Encloses supports the merging tests by checking that one sphere holds another. The
 * coarse and the finer triangle tests differ on purpose, and the cases record where each one says
 * yes.
 */
#include "engine/utils/BoundingSphere.h"
#include "support/ShapeTesting.h"

#include "engine/utils/BoundingCylinder.h"
#include "engine/utils/Bounds.h"
#include "engine/utils/Line.h"
#include "engine/utils/Transform.h"

#include "support/MathsTesting.h"
#include "support/TriangleTesting.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

namespace
{
using KnMathsTesting::Near;
using KnMathsTesting::RandomVector;
using KnMathsTesting::Uniform;
using Vector = KcGenericVector<float>;
using KnShapeTesting::Segment;
using KnShapeTesting::Sphere;
using Matrix3 = KcGenericMatrix3x3<float>;
using Matrix4 = KcGenericMatrix4x4<float>;

// The sphere holds the other, allowing for rounding.
::testing::AssertionResult Encloses(const KcBoundingSphere& outer, const KcBoundingSphere& inner)
{
    // The farthest point of the inner sphere from the outer centre: the distance between centres
    // plus the inner radius. The slack below is partly relative and partly absolute, so that it
    // still works for a radius near zero.
    const float reach = (inner.Position() - outer.Position()).Length() + inner.Radius();
    if (reach <= outer.Radius() * (1 + 1e-5f) + 1e-5f)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "reaches " << reach << " beyond radius " << outer.Radius();
}

TEST(BoundingSphere, StartsAndResetsAtTheOriginWithNoRadius)
{
    KcBoundingSphere sphere;
    EXPECT_EQ(sphere.Position(), Vector(0, 0, 0));
    EXPECT_EQ(sphere.Radius(), 0);
    EXPECT_EQ(sphere.RadiusSquared(), 0);

    sphere = Sphere(Vector(1, 2, 3), 4);
    EXPECT_EQ(sphere.RadiusSquared(), 16);
    sphere.Reset();
    EXPECT_EQ(sphere, KcBoundingSphere());
    // Checked separately because equality looks at the squared radius only and would miss a stale
    // plain radius.
    EXPECT_EQ(sphere.Radius(), 0);
}

TEST(BoundingSphere, PositionFromDoublePrecisionRoundsToFloat)
{
    KcBoundingSphere sphere;
    // Floats near 1e10 are 1024 apart, so the added 1 disappears in the conversion.
    sphere.SetPosition(KcGenericVector<double>(0.1, 1e10 + 1, -2.5));
    EXPECT_EQ(sphere.Position(), Vector(0.1f, float(1e10 + 1), -2.5f));
}

TEST(BoundingSphere, EqualityLooksAtTheCentreAndTheSquaredRadius)
{
    // Radii of 2 and -2 both square to 4, so the spheres compare equal.
    EXPECT_EQ(Sphere(Vector(1, 2, 3), 2), Sphere(Vector(1, 2, 3), -2));
    EXPECT_FALSE(Sphere(Vector(1, 2, 3), 2) == Sphere(Vector(1, 2, 3), 3));
    EXPECT_FALSE(Sphere(Vector(1, 2, 3), 2) == Sphere(Vector(1, 2, 4), 2));
}

TEST(BoundingSphere, PointsOnTheSurfaceIntersect)
{
    // (3, 3, 2) is offset by (2, 2, 1), and 4 + 4 + 1 = 9 is exactly the squared radius. Raising z
    // by 0.01 gives 9.0201, which is outside.
    const KcBoundingSphere sphere = Sphere(Vector(1, 1, 1), 3);
    const struct
    {
        Vector point;
        bool inside;
    } cases[] = {{{1, 1, 1}, true},      {{4, 1, 1}, true},      {{1, -2, 1}, true},  {{3, 3, 2}, true},
                 {{1, 1, 4.01f}, false}, {{3, 3, 2.01f}, false}, {{-10, 1, 1}, false}};
    for (const auto& c : cases)
        EXPECT_EQ(sphere.IsIntersecting(c.point), c.inside) << c.point.x << " " << c.point.y << " " << c.point.z;
}

TEST(BoundingSphere, TouchingSpheresIntersect)
{
    const KcBoundingSphere a = Sphere(Vector(0, 0, 0), 1);
    // Spheres compare with the square of the summed radii, (1 + 2)^2 = 9. The sum of squares that
    // the cylinder uses would be 5 and would reject this pair.
    EXPECT_TRUE(a.IsIntersecting(Sphere(Vector(3, 0, 0), 2)));
    EXPECT_TRUE(a.IsIntersecting(Sphere(Vector(0, 0, -3), 2)));
    EXPECT_FALSE(a.IsIntersecting(Sphere(Vector(3.01f, 0, 0), 2)));

    std::mt19937 rng(3);
    for (int n = 0; n < 2000; ++n) {
        const KcBoundingSphere p = Sphere(RandomVector(rng, 3), Uniform(rng, 0, 2));
        const KcBoundingSphere q = Sphere(RandomVector(rng, 3), Uniform(rng, 0, 2));
        // The reference works in double precision, widening before the subtraction so that no
        // float rounding enters the offset.
        const KcGenericVector<double> offset(double(p.Position().x) - q.Position().x,
                                             double(p.Position().y) - q.Position().y,
                                             double(p.Position().z) - q.Position().z);
        const double reach = double(p.Radius()) + q.Radius();
        // Pairs this close to touching are skipped, as float rounding inside the sphere's own test
        // may decide them either way.
        if (std::abs(offset.LengthSquared() - reach * reach) < 1e-4)
            continue;
        EXPECT_EQ(p.IsIntersecting(q), offset.LengthSquared() <= reach * reach);
    }
}

TEST(BoundingSphere, LinesCountOnlyBetweenTheirEnds)
{
    const KcBoundingSphere sphere = Sphere(Vector(0, 0, 0), 1);
    EXPECT_TRUE(sphere.IsIntersecting(Segment(Vector(-5, 0.5f, 0), Vector(5, 0.5f, 0))));
    // At y = 1 the segment only grazes the sphere, and that counts as meeting.
    EXPECT_TRUE(sphere.IsIntersecting(Segment(Vector(-5, 1, 0), Vector(5, 1, 0))));
    EXPECT_FALSE(sphere.IsIntersecting(Segment(Vector(-5, 1.01f, 0), Vector(5, 1.01f, 0))));
    // The line through the centre, but the segment stops short of the sphere.
    EXPECT_FALSE(sphere.IsIntersecting(Segment(Vector(5, 0, 0), Vector(1.01f, 0, 0))));
    // The end lies exactly on the surface, which is enough.
    EXPECT_TRUE(sphere.IsIntersecting(Segment(Vector(5, 0, 0), Vector(1, 0, 0))));
}

TEST(BoundingSphere, CoarseTriangleTestComparesBoxes)
{
    const KcTriangle triangle = KnTriangleTesting::Flat(Vector(0, 0, 0), Vector(4, 0, 0), Vector(0, 4, 0));
    // Beyond the hypotenuse, clear of the triangle, but inside its box.
    EXPECT_TRUE(Sphere(Vector(3.5f, 3.5f, 0), 0.5f).IsIntersecting(triangle));
    EXPECT_FALSE(Sphere(Vector(3.5f, 3.5f, 0), 0.5f).IsIntersecting2(triangle));
    // The nearest corner of the triangle's box, (4, 4, 0), is about 1.41 away, well beyond the
    // radius of 0.5.
    EXPECT_FALSE(Sphere(Vector(5, 5, 0), 0.5f).IsIntersecting(triangle));
    // The triangle's box is flat at z = 0 and the sphere just touches it. The finer test below
    // answers no for this same sphere.
    EXPECT_TRUE(Sphere(Vector(1, 1, 1), 1).IsIntersecting(triangle));
}

TEST(BoundingSphere, FinerTriangleTest)
{
    // Two conditions make the finer test say yes: a corner within the radius, or a centre whose
    // foot on the plane falls inside the triangle at less than the radius. A corner exactly on the
    // surface counts, but a plane that is only touched does not.
    const KcTriangle triangle = KnTriangleTesting::Flat(Vector(0, 0, 0), Vector(4, 0, 0), Vector(0, 4, 0));
    const struct
    {
        const char* what;
        KcBoundingSphere sphere;
        bool meets;
    } cases[] = {
        {"holds a corner", Sphere(Vector(4.5f, 0, 0.5f), 1), true},
        {"a corner on its surface", Sphere(Vector(0, 4, 2), 2), true},
        {"over the inside, in reach", Sphere(Vector(1, 1, 0.9f), 1), true},
        {"behind the inside, in reach", Sphere(Vector(1, 1, -0.9f), 1), true},
        {"centred in the triangle", Sphere(Vector(1, 1, 0), 0.5f), true},
        {"over the inside, out of reach", Sphere(Vector(1, 1, 1.5f), 1), false},
        {"just touching the plane", Sphere(Vector(1, 1, 1), 1), false},
        {"beside it in its plane", Sphere(Vector(-2, 1, 0), 1), false},
        // Crossing an edge with no corner inside and the centre's foot outside
        // the triangle is beyond this test.
        {"across an edge only", Sphere(Vector(2, -0.5f, 0), 1), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.sphere.IsIntersecting2(triangle), c.meets) << c.what;
}

TEST(BoundingSphere, BoxAndCylinderTestsAreTheirs)
{
    KcBounds box;
    box.Set(0, 0, 0, 1, 1, 1);
    // The box face at x = 1 is exactly 1 from the centre, so a radius of 1 touches and 0.99 falls
    // short.
    EXPECT_TRUE(Sphere(Vector(2, 0.5f, 0.5f), 1).IsIntersecting(box));
    EXPECT_FALSE(Sphere(Vector(2, 0.5f, 0.5f), 0.99f).IsIntersecting(box));

    KcBoundingCylinder cylinder;
    cylinder.SetLine(Segment(Vector(0, 0, 0), Vector(10, 0, 0)));
    cylinder.SetRadius(3);
    // Follows the cylinder's rule, 9 + 16 = 25, so the limit is a distance of 5 and not the 7 of
    // the summed radii.
    EXPECT_TRUE(Sphere(Vector(5, 5, 0), 4).IsIntersecting(cylinder));
    EXPECT_FALSE(Sphere(Vector(5, 5.01f, 0), 4).IsIntersecting(cylinder));
}

TEST(BoundingSphere, TransformsMoveTheCentreAndKeepTheRadius)
{
    const Matrix3 quarterZ(0, 1, 0, -1, 0, 0, 0, 0, 1);
    KcBoundingSphere sphere = Sphere(Vector(1, 2, 3), 5);
    sphere.Transform(quarterZ);
    // Each vector is a row multiplied by the matrix: x becomes -y and y becomes x, taking (1, 2)
    // to (-2, 1).
    EXPECT_EQ(sphere, Sphere(Vector(-2, 1, 3), 5));

    Matrix4 m;
    m.Set(Vector(10, 0, 0), Matrix3(2, 0, 0, 0, 2, 0, 0, 0, 2));
    sphere.Transform(m);
    // Doubling gives (-4, 2, 6) and the move adds 10 to x. The radius stays 5 although the matrix
    // scales by 2, so a caller who needs a scaled sphere must set the radius too.
    EXPECT_EQ(sphere, Sphere(Vector(6, 2, 6), 5));

    KcTransform scale, move;
    scale.SetScale(2);
    move.SetTranslation(Vector(0, 0, 1));
    // The linked node is applied after the first: z goes from 3 to 6 to 7. In the other order it
    // would end at 8.
    scale.SetNext(&move);
    sphere = Sphere(Vector(1, 2, 3), 5);
    sphere.Transform(scale);
    EXPECT_EQ(sphere, Sphere(Vector(2, 4, 7), 5));
}

TEST(BoundingSphere, AddingAPointGrowsTheRadiusOnly)
{
    KcBoundingSphere sphere = Sphere(Vector(1, 1, 1), 1);
    // Half a unit from the centre is already inside, so nothing changes.
    sphere.Add(Vector(1, 1, 1.5f));
    EXPECT_EQ(sphere, Sphere(Vector(1, 1, 1), 1));
    // Offset (3, 4, 0) is 5 long and becomes the radius. The centre does not move, so the result
    // is usually larger than the tightest sphere around both.
    sphere.Add(Vector(4, 5, 1));
    EXPECT_EQ(sphere, Sphere(Vector(1, 1, 1), 5));
}

TEST(BoundingSphere, MergingKeepsWhicheverSphereAlreadyEnclosesTheOther)
{
    const KcBoundingSphere big = Sphere(Vector(1, 2, 3), 4);
    const struct
    {
        const char* what;
        // In the last case the centres are 4 apart with radii of 1, so the merged radius is (4 + 1
        // + 1) / 2 = 3 and the centre lies halfway. Concentric spheres matter because there is no
        // direction between their centres to move along.
        KcBoundingSphere start, other, expected;
    } cases[] = {
        {"itself", big, big, big},
        {"a concentric smaller one", big, Sphere(Vector(1, 2, 3), 1), big},
        {"a concentric larger one", Sphere(Vector(1, 2, 3), 1), big, big},
        {"one inside", big, Sphere(Vector(2, 2, 3), 2), big},
        {"one touching inside", big, Sphere(Vector(3, 2, 3), 2), big},
        {"one around it", Sphere(Vector(2, 2, 3), 2), big, big},
        {"one beside it", Sphere(Vector(0, 0, 0), 1), Sphere(Vector(4, 0, 0), 1), Sphere(Vector(2, 0, 0), 3)},
    };
    for (const auto& c : cases) {
        KcBoundingSphere sphere = c.start;
        sphere.Add(c.other);
        EXPECT_TRUE(Near(sphere.Position(), c.expected.Position(), 1e-6)) << c.what;
        EXPECT_FLOAT_EQ(sphere.Radius(), c.expected.Radius()) << c.what;
    }
}

TEST(BoundingSphere, MergingEnclosesBothAndNoMore)
{
    std::mt19937 rng(5);
    for (int n = 0; n < 1000; ++n) {
        const KcBoundingSphere a = Sphere(RandomVector(rng, 5), Uniform(rng, 0, 3));
        const KcBoundingSphere b = Sphere(RandomVector(rng, 5), Uniform(rng, 0, 3));
        KcBoundingSphere merged = a;
        merged.Add(b);
        EXPECT_TRUE(Encloses(merged, a));
        EXPECT_TRUE(Encloses(merged, b));
        const float distance = (b.Position() - a.Position()).Length();
        // The smallest enclosing radius. One of the first two wins when a sphere already holds the
        // other; otherwise the result spans from far side to far side.
        const float smallest = std::max({a.Radius(), b.Radius(), (distance + a.Radius() + b.Radius()) / 2});
        EXPECT_NEAR(merged.Radius(), smallest, 1e-5f * smallest);
        // The radius and its square are both readable, so merging must keep them in step.
        EXPECT_FLOAT_EQ(merged.RadiusSquared(), merged.Radius() * merged.Radius());
    }
}

TEST(BoundingSphere, UnionGrowsTheFirstSphereByTheRest)
{
    KcArray<KcBoundingSphere> spheres;
    KcBoundingSphere sphere = Sphere(Vector(9, 9, 9), 9);
    // An empty array resets the sphere instead of leaving its old value.
    sphere.Union(spheres);
    EXPECT_EQ(sphere, KcBoundingSphere());

    std::mt19937 rng(13);
    for (unsigned i = 0; i < 6; ++i)
        spheres.Add(Sphere(RandomVector(rng, 5), Uniform(rng, 0, 2)));
    sphere.Union(spheres);
    // Merging depends on order, so the expected sphere starts from the first element and adds the
    // others in sequence. The sphere's previous value plays no part, which is why the origin is
    // not drawn in.
    KcBoundingSphere expected = spheres[0];
    for (unsigned i = 1; i < spheres.Count(); ++i)
        expected.Add(spheres[i]);
    EXPECT_EQ(sphere, expected);
    for (unsigned i = 0; i < spheres.Count(); ++i)
        EXPECT_TRUE(Encloses(sphere, spheres[i])) << i;
}

}  // namespace
