/*
 * Tests KcBounds, an axis-aligned box that carries a flag telling whether it is valid. Much of the
 * behaviour turns on that flag: an invalid box still holds its old extents, but adding to it,
 * copying it and transforming it must not treat them as real. The intersection tests count
 * touching as meeting, and the sphere and transform tests compare random input with a reference
 * worked out in the test. The last test projects a box through the shared graphics engine and
 * compares the screen rectangle with the perspective formula.
 */
#include "engine/utils/Bounds.h"
#include "support/ShapeTesting.h"

#include "engine/render/GraphicsEngine.h"
#include "engine/utils/BoundingSphere.h"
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
using KnMathsTesting::RandomInvertible;
using KnMathsTesting::RandomVector;
using KnMathsTesting::Uniform;
using Vector = KcGenericVector<float>;
using KnShapeTesting::Sphere;
using Matrix3 = KcGenericMatrix3x3<float>;
using Matrix4 = KcGenericMatrix4x4<float>;

KcBounds Box(float xmin, float ymin, float zmin, float xmax, float ymax, float zmax)
{
    KcBounds box;
    // Going through Set means that a minimum above its maximum would leave the box invalid.
    box.Set(xmin, ymin, zmin, xmax, ymax, zmax);
    return box;
}

void ExpectExtents(const KcBounds& box, const Vector& min, const Vector& max)
{
    // Validity comes first because Min and Max still return old values from an invalid box.
    EXPECT_TRUE(box.IsValid());
    EXPECT_EQ(box.Min(), min);
    EXPECT_EQ(box.Max(), max);
}

TEST(Bounds, StartsEmpty)
{
    EXPECT_FALSE(KcBounds().IsValid());
}

TEST(Bounds, SetNeedsEveryMinimumAtMostItsMaximum)
{
    // A minimum equal to its maximum is allowed, so a single point makes a valid box.
    ExpectExtents(Box(1, 2, 3, 1, 2, 3), Vector(1, 2, 3), Vector(1, 2, 3));
    ExpectExtents(KcBounds(Vector(-1, -2, -3), Vector(4, 5, 6)), Vector(-1, -2, -3), Vector(4, 5, 6));

    // Each entry breaks just one axis, 2 against a maximum of 1.5, so a check that skipped an axis
    // would be noticed.
    const Vector inverted[] = {{2, 0, 0}, {0, 2, 0}, {0, 0, 2}};
    for (const Vector& min : inverted) {
        KcBounds box = Box(-1, -1, -1, 1, 1, 1);
        box.Set(min, Vector(1.5f, 1.5f, 1.5f));
        EXPECT_FALSE(box.IsValid());
        // The extents stay as they were.
        EXPECT_EQ(box.Min(), Vector(-1, -1, -1));
        EXPECT_EQ(box.Max(), Vector(1, 1, 1));
    }
}

TEST(Bounds, AddPointMakesAnEmptyBoxThePointThenGrows)
{
    // Real extents are set before the box is invalidated. If AddPoint grew those instead of
    // starting afresh, the box would reach from (1, 2, 3) to (6, 6, 6).
    KcBounds box = Box(5, 5, 5, 6, 6, 6);
    box.SetInvalid();
    box.AddPoint(1, 2, 3);
    ExpectExtents(box, Vector(1, 2, 3), Vector(1, 2, 3));
    box.AddPoint(Vector(-1, 4, 3));
    box.AddPoint(0, 0, 7);
    ExpectExtents(box, Vector(-1, 0, 3), Vector(1, 4, 7));
}

TEST(Bounds, AddIgnoresAnEmptyBoxAndCopiesIntoOne)
{
    KcBounds empty;
    KcBounds box = Box(0, 0, 0, 1, 1, 1);
    box.Add(empty);
    ExpectExtents(box, Vector(0, 0, 0), Vector(1, 1, 1));

    empty.Add(box);
    ExpectExtents(empty, Vector(0, 0, 0), Vector(1, 1, 1));

    // The operator merges like Add, axis by axis: x takes its minimum and y its maximum from the
    // new box, and the rest stays.
    box += Box(-1, 0.5f, 0.5f, 0.5f, 3, 0.75f);
    ExpectExtents(box, Vector(-1, 0, 0), Vector(1, 3, 1));
}

TEST(Bounds, CopiesTakeTheExtentsOnlyFromAValidBox)
{
    KcBounds emptied = Box(5, 5, 5, 6, 6, 6);
    emptied.SetInvalid();

    KcBounds target = Box(1, 1, 1, 2, 2, 2);
    target = emptied;
    // Only the invalid state is taken over. The target keeps its own extents, neither cleared nor
    // replaced by the 5 to 6 of the source, so they mean nothing until IsValid is checked.
    EXPECT_FALSE(target.IsValid());
    EXPECT_EQ(target.Min(), Vector(1, 1, 1));
    EXPECT_EQ(target.Max(), Vector(2, 2, 2));

    const KcBounds copy(Box(1, 2, 3, 4, 5, 6));
    ExpectExtents(copy, Vector(1, 2, 3), Vector(4, 5, 6));
    EXPECT_FALSE(KcBounds(emptied).IsValid());
}

TEST(Bounds, SizesAndMiddle)
{
    const KcBounds box = Box(-1, 2, 3, 3, 3, 9);
    EXPECT_EQ(box.XMin(), -1);
    EXPECT_EQ(box.YMin(), 2);
    EXPECT_EQ(box.ZMin(), 3);
    EXPECT_EQ(box.XMax(), 3);
    EXPECT_EQ(box.YMax(), 3);
    EXPECT_EQ(box.ZMax(), 9);
    EXPECT_EQ(box.XSize(), 4);
    EXPECT_EQ(box.YSize(), 1);
    EXPECT_EQ(box.ZSize(), 6);
    // Halfway along each axis: (-1 + 3) / 2 = 1, (2 + 3) / 2 = 2.5 and (3 + 9) / 2 = 6.
    EXPECT_EQ(box.Middle(), Vector(1, 2.5f, 6));
}

TEST(Bounds, PointsOnTheFacesAreInside)
{
    const KcBounds box = Box(0, 0, 0, 1, 2, 3);
    const struct
    {
        Vector point;
        bool inside;
    } cases[] = {{{0.5f, 1, 1}, true},    {{0, 0, 0}, true},         {{1, 2, 3}, true},        {{1, 1, 1}, true},
                 {{-0.01f, 1, 1}, false}, {{0.5f, 2.01f, 1}, false}, {{0.5f, 1, 3.01f}, false}};
    for (const auto& c : cases)
        EXPECT_EQ(box.IsIntersecting(c.point), c.inside) << c.point.x << " " << c.point.y << " " << c.point.z;
}

TEST(Bounds, BoxesThatTouchIntersect)
{
    // Covers overlap, a shared face, a shared corner, and one box wholly inside the other in both
    // roles. The last needs care, as the outer box then has no corner within the inner one.
    const KcBounds box = Box(0, 0, 0, 1, 1, 1);
    const struct
    {
        KcBounds other;
        bool meets;
    } cases[] = {{Box(0.5f, 0.5f, 0.5f, 2, 2, 2), true}, {Box(1, 0, 0, 2, 1, 1), true},
                 {Box(-1, -1, -1, 0, 0, 0), true},       {Box(0.2f, 0.2f, 0.2f, 0.3f, 0.3f, 0.3f), true},
                 {Box(-5, -5, -5, 5, 5, 5), true},       {Box(1.01f, 0, 0, 2, 1, 1), false},
                 {Box(0, -2, 0, 1, -0.01f, 1), false},   {Box(0, 0, 1.5f, 1, 1, 2), false}};
    for (const auto& c : cases) {
        EXPECT_EQ(box.IsIntersecting(c.other), c.meets) << c.other.XMin() << " " << c.other.YMin();
        // The answer must not depend on which box is asked.
        EXPECT_EQ(c.other.IsIntersecting(box), c.meets);
    }
}

TEST(Bounds, SphereTestMeasuresToTheNearestPointOfTheBox)
{
    const KcBounds box = Box(0, 0, 0, 1, 1, 1);
    // Centre (4, 5, 0.5) lies 3 and 4 beyond the corner edge: 5 away.
    EXPECT_TRUE(box.IsIntersecting(Sphere(Vector(4, 5, 0.5f), 5)));
    // The squared distance is 9 + 16 + 0 = 25, since z lies between the faces and adds nothing,
    // while 4.99 squared is about 24.9.
    EXPECT_FALSE(box.IsIntersecting(Sphere(Vector(4, 5, 0.5f), 4.99f)));
    EXPECT_TRUE(box.IsIntersecting(Sphere(Vector(0.5f, 0.5f, 0.5f), 0)));
    EXPECT_TRUE(box.IsIntersecting(Sphere(Vector(0.5f, 0.5f, 3), 2)));

    std::mt19937 rng(7);
    for (int n = 0; n < 2000; ++n) {
        const KcBoundingSphere sphere = Sphere(RandomVector(rng, 3), Uniform(rng, 0, 2));
        double squared = 0;
        for (unsigned i = 0; i < 3; ++i) {
            const double c = sphere.Position()[i];
            // Clamping finds the nearest point of the box on each axis. A coordinate already
            // between the faces is its own nearest point and contributes zero, so a centre inside
            // the box gives a distance of 0.
            const double nearest = std::clamp(c, double(box.Min()[i]), double(box.Max()[i]));
            squared += (c - nearest) * (c - nearest);
        }
        const double r2 = sphere.RadiusSquared();
        // Near-touching cases are left out because the float code and this double reference may
        // round to different sides.
        if (std::abs(squared - r2) < 1e-4)
            continue;
        EXPECT_EQ(box.IsIntersecting(sphere), squared <= r2);
        // Asking the sphere must give the same answer as asking the box.
        EXPECT_EQ(sphere.IsIntersecting(box), squared <= r2);
    }
}

TEST(Bounds, BoxesOfASphereAndATriangle)
{
    // The sphere's box extends the radius of 2 from the centre along each axis.
    ExpectExtents(KcBounds(Sphere(Vector(1, 2, 3), 2)), Vector(-1, 0, 1), Vector(3, 4, 5));
    const KcTriangle triangle = KnTriangleTesting::Flat(Vector(1, -2, 0), Vector(-1, 5, 2), Vector(0, 0, -3));
    ExpectExtents(KcBounds(triangle), Vector(-1, -2, -3), Vector(1, 5, 2));
    ExpectExtents(triangle.BoundingBox(), Vector(-1, -2, -3), Vector(1, 5, 2));
}

TEST(Bounds, TransformOfAUnitBoxTurnedAQuarterOfPiAboutZ)
{
    KcBounds box = Box(-0.5f, -0.5f, -0.5f, 0.5f, 0.5f, 0.5f);
    Matrix3 turn;
    turn.SetAxisAngle(Vector(0, 0, 1), KMathPi / 4);
    Matrix4 m;
    m.Set(Vector(10, 20, 30), turn);
    box.Transform(m);
    // Turned by 45 degrees, the unit square reaches half its diagonal, about 0.707, along x and y.
    // The height keeps its half unit, hence 29.5 and 30.5.
    const float half = std::sqrt(2.0f) * 0.5f;
    EXPECT_TRUE(Near(box.Min(), Vector(10 - half, 20 - half, 29.5f), 1e-5));
    EXPECT_TRUE(Near(box.Max(), Vector(10 + half, 20 + half, 30.5f), 1e-5));
}

TEST(Bounds, TransformGivesTheTightBoxOfTheEightCorners)
{
    std::mt19937 rng(11);
    for (int n = 0; n < 300; ++n) {
        const Vector a = RandomVector(rng, 5), b = RandomVector(rng, 5);
        KcBounds box;
        // Two points added in either order give a valid box, whichever of them has the larger
        // coordinates.
        box.AddPoint(a);
        box.AddPoint(b);
        Matrix4 m;
        m.Set(RandomVector(rng, 20), RandomInvertible(rng));

        KcBounds expected;
        for (unsigned corner = 0; corner < 8; ++corner) {
            // The three bits of the corner number pick minimum or maximum per axis: corner 5 takes
            // the largest x, the smallest y and the largest z. This must run before the box itself
            // is transformed, which overwrites the extents.
            Vector p((corner & 1) ? box.XMax() : box.XMin(), (corner & 2) ? box.YMax() : box.YMin(),
                     (corner & 4) ? box.ZMax() : box.ZMin());
            p *= m;
            expected.AddPoint(p);
        }
        box.Transform(m);
        EXPECT_TRUE(Near(box.Min(), expected.Min(), 1e-4));
        EXPECT_TRUE(Near(box.Max(), expected.Max(), 1e-4));
    }
}

TEST(Bounds, TransformLeavesAnEmptyBoxAlone)
{
    KcBounds box = Box(1, 2, 3, 4, 5, 6);
    box.SetInvalid();
    Matrix4 m;
    m.Set(Vector(100, 100, 100), Matrix3(KIdentity));
    // If the old extents were moved anyway, the minimum would become (101, 102, 103).
    box.Transform(m);
    EXPECT_FALSE(box.IsValid());
    EXPECT_EQ(box.Min(), Vector(1, 2, 3));
}

TEST(Bounds, TransformByANodeTakesItsMatrixOrItsStoredParts)
{
    const KcBounds start = Box(-1, -2, -3, 1, 2, 3);
    const Matrix3 quarterZ(0, 1, 0, -1, 0, 0, 0, 0, 1);

    KcTransform parts;
    parts.SetRotation(quarterZ);
    parts.SetScale(2);
    parts.SetTranslation(Vector(10, 0, 0));
    KcTransform ignored;
    ignored.SetTranslation(Vector(1000, 0, 0));
    // A box uses only the node it is given, unlike the sphere and cylinder, which follow the link.
    // Were this node applied, x would be shifted by 1000.
    parts.SetNext(&ignored);
    KcBounds box = start;
    box.Transform(parts);
    // The quarter turn swaps the half sizes (1, 2, 3) to (2, 1, 3), the scale doubles them to (4,
    // 2, 6), and the move centres x on 10, giving 6 to 14.
    ExpectExtents(box, Vector(6, -2, -6), Vector(14, 2, 6));

    // With the flags cleared the stored parts still make the matrix.
    parts.Reset();
    box = start;
    box.Transform(parts);
    ExpectExtents(box, Vector(6, -2, -6), Vector(14, 2, 6));

    KcTransform held;
    Matrix4 m;
    m.Set(Vector(0, 5, 0), Matrix3(KIdentity));
    held.SetMatrix(m);
    // A node that holds a matrix uses that matrix alone. The scale set afterwards has no effect on
    // the box, which only moves 5 along y.
    held.SetScale(3);
    box = start;
    box.Transform(held);
    ExpectExtents(box, Vector(-1, 3, -3), Vector(1, 7, 3));
}

}  // namespace

// The shared engine looks along +z from 10 in front of the origin into a
// 640 x 480 viewport; its state is put back afterwards.
TEST(Bounds, ScreenBoundsHoldEveryProjectedCorner)
{
    using E = KcGraphicsEngine;
    E& engine = E::Instance();
    engine.Push(0x7f);
    engine.SetViewport(E::sViewport{0, 0, 640, 480}, false);
    E::sCamera camera;
    camera.m_eye = Vector(0, 0, -10);
    engine.SetCamera(camera);
    // The box lies 10 to 15 from the camera, right of and above the view axis. Distance pulls
    // points towards the centre, so the far corners give the left and bottom edges and the near
    // ones the right and top. Both rectangles are taken before Pop, while the test's camera and
    // viewport are in force.
    const KcRect<float> rect = Box(1, 2, 0, 3, 4, 5).GetScreenBounds();
    const KcRect<float> empty = KcBounds().GetScreenBounds();
    engine.Pop();

    // Perspective: the projected depth of a point at camera distance z.
    const float cot = 1 / std::tan(0.35f), aspect = 640.0f / 480.0f;
    const float n = engine.NearClipPlane(), f = engine.FarClipPlane();
    const auto depth = [&](float z) { return (z - n) * f / (f - n); };
    const auto x = [&](float world_x, float z) { return (world_x * cot / depth(z) + 1) * 320; };
    // Screen y grows downwards, so the sign is flipped and a higher point gets a smaller value.
    // The aspect factor makes up for the viewport being wider than it is tall.
    const auto y = [&](float world_y, float z) { return (1 - world_y * aspect * cot / depth(z)) * 240; };
    // Nearest and farthest corners decide each edge.
    EXPECT_NEAR(rect.left, x(1, 15), 1e-3);
    EXPECT_NEAR(rect.right, x(3, 10), 1e-3);
    EXPECT_NEAR(rect.top, y(4, 10), 1e-3);
    EXPECT_NEAR(rect.bottom, y(2, 15), 1e-3);

    // An empty box gives an inside-out rectangle, with left and top at the largest finite float
    // and right and bottom at its negative. Callers can recognise it by left being greater than
    // right.
    EXPECT_EQ(empty, KcRect<float>(3.4028235e38f, 3.4028235e38f, -3.4028235e38f, -3.4028235e38f));
}
