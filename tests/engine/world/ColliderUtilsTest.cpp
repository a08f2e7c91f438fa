/*
 * Checks collisions between line, sphere and hull colliders, from the dispatching Check down to
 * single segment tests. Check picks a routine by the kinds in the pair and gives a normal that
 * points from the sim with the greater id to the one with the smaller, so the order in which a
 * test makes its sims matters. A sphere or hull whose last step is longer than its radius is swept
 * ahead by that step rather than tested where it stands. The fixed cases have known contacts;
 * ColliderScanTest compares random placements with plain loops over the triangles.
 */
#include "engine/world/ColliderUtils.h"
#include "engine/utils/BoundingSphere.h"
#include "engine/utils/Bounds.h"
#include "engine/utils/Line.h"
#include "engine/world/CollisionResults.h"
#include "engine/world/HullMesh.h"
#include "engine/world/Triangle.h"

#include "support/ColliderTesting.h"
#include "support/MathsTesting.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace
{

using namespace KnColliderTesting;
using KnMathsTesting::Near;

// Local z turned onto world +x.
const tQuaternion along_x = Turn(tVector(0, 1, 0), KMathPi / 2);

enum eShape
{
    shape_line,
    shape_sphere,
    shape_cube,
    shape_tetrahedron,
    shape_big_box
};

// Recipe for a test sim, built by Make. Hulls ignore size and spheres ignore orientation, so a
// case can fill in those fields without effect.
struct sShape
{
    eShape shape;
    tPosition position;
    // Radius of a sphere, length of a line.
    float size = 1;
    tQuaternion orientation = identity;
};

// A box of the given half side around the origin, faces out; with a fin, one
// more triangle stands well clear of it.
std::string Box(float h, bool fin = false)
{
    KnHullTesting::tPoints points = {{-h, -h, -h}, {h, -h, -h}, {h, h, -h}, {-h, h, -h},
                                     {-h, -h, h},  {h, -h, h},  {h, h, h},  {-h, h, h}};
    // The winding decides which way a face looks. {0, 3, 2, 1} starts at (-h, -h, -h) and goes
    // along +y, then +x; the cross product of those two edges points to -z, out of the box.
    KnHullTesting::tPolygons polygons = {{{0, 3, 2, 1}, 1}, {{4, 5, 6, 7}, 1}, {{0, 1, 5, 4}, 1},
                                         {{2, 3, 7, 6}, 1}, {{1, 2, 6, 5}, 1}, {{0, 4, 7, 3}, 1}};
    // The six quads give 12 triangles and the fin a thirteenth. At z = 4h it is clear of the box's
    // top at h, so it raises the count without moving the box's faces.
    if (fin) {
        points.insert(points.end(), {{0, 0, 4 * h}, {h, 0, 4 * h}, {0, h, 4 * h}});
        polygons.push_back({{8, 9, 10}, 1});
    }
    return KnHullTesting::Object(points, polygons);
}

class ColliderUtilsTest : public ::testing::Test
{
protected:
    tSim Make(const sShape& s) const
    {
        switch (s.shape) {
        case shape_line: return LineSim(s.position, s.orientation, s.size);
        case shape_sphere: return SphereSim(s.position, s.size);
        case shape_cube: return HullSim(s.position, s.orientation, m_cube);
        case shape_tetrahedron: return HullSim(s.position, s.orientation, m_tetrahedron);
        case shape_big_box: return HullSim(s.position, s.orientation, m_big_box);
        }
        return nullptr;
    }

    // The cast is unchecked: the sim must have been made with a hull collider.
    static const KcHullCollider& Hull(const tSim& sim) { return static_cast<const KcHullCollider&>(*sim->Collider()); }

    // Declared ahead of the URLs, whose initialisers write through it; members are initialised in
    // declaration order.
    KcHullFolder m_hulls;
    const KcString m_cube = m_hulls.Write("utils_cube", KnHullTesting::Cube());
    const KcString m_tetrahedron = m_hulls.Write("utils_tetrahedron", KnHullTesting::Tetrahedron());
    const KcString m_big_box = m_hulls.Write("utils_big_box", Box(3));
    const KcString m_finned_cube = m_hulls.Write("utils_finned_cube", Box(1, true));
};

bool Check(const tSim& a, const tSim& b, KcCollisionResults& results)
{
    return KcColliderUtils::Check(a->Collider(), b->Collider(), results);
}

// Each pair is checked both ways round with the same two sims. As the ids and not the arguments
// settle the direction, both results must agree, even where the routine needs its operands in a
// fixed order.
TEST_F(ColliderUtilsTest, NormalIsTheSameWhicheverOrderThePairComesIn)
{
    const struct
    {
        const char* name;
        sShape a;
        sShape b;
        // The normal then lies along x, from b (made later, so of greater id)
        // towards a.
        bool along_x;
    } cases[] = {
        {"sphere/sphere", {shape_sphere, {0, 0, 0}, 1}, {shape_sphere, {1.5, 0, 0}, 1}, true},
        {"line/sphere", {shape_line, {-3, 0, 0}, 6, along_x}, {shape_sphere, {0, 0, 0}, 1}, true},
        {"sphere/line", {shape_sphere, {0, 0, 0}, 1}, {shape_line, {-3, 0, 0}, 6, along_x}, true},
        {"line/hull", {shape_line, {-3, 0.2, 0.1}, 6, along_x}, {shape_cube, {0, 0, 0}}, true},
        {"hull/line", {shape_cube, {0, 0, 0}}, {shape_line, {-3, 0.2, 0.1}, 6, along_x}, true},
        {"sphere/hull", {shape_sphere, {1.5, 0, 0}, 0.8f}, {shape_cube, {0, 0, 0}}, true},
        {"hull/sphere", {shape_cube, {0, 0, 0}}, {shape_sphere, {1.5, 0, 0}, 0.8f}, true},
        {"fewer triangles first", {shape_tetrahedron, {-0.5, -0.3, -0.2}}, {shape_cube, {0, 0, 0}}, false},
        {"fewer triangles second", {shape_cube, {0, 0, 0}}, {shape_tetrahedron, {-0.5, -0.3, -0.2}}, false},
    };
    for (const auto& c : cases) {
        const tSim a = Make(c.a);
        const tSim b = Make(c.b);
        KcCollisionResults forward, backward;
        ASSERT_TRUE(Check(a, b, forward)) << c.name;
        ASSERT_TRUE(Check(b, a, backward)) << c.name;
        EXPECT_TRUE(forward.IsValid()) << c.name;
        EXPECT_TRUE(Near(forward.Normal(), backward.Normal(), 1e-5)) << c.name;
        EXPECT_TRUE(Near(forward.Point(), backward.Point(), 1e-4)) << c.name;
        EXPECT_NEAR(forward.Normal().Length(), 1, 1e-5) << c.name;
        if (c.along_x) {
            // In the first case a is at x = 0 and b at 1.5, so the expected normal is -1 along x;
            // in the third b is the line at -3, and it is +1.
            EXPECT_TRUE(Near(forward.Normal(), tVector(a->Position().x > b->Position().x ? 1 : -1, 0, 0), 1e-5))
                << c.name;
        }
    }
}

// Touching counts as a hit: radii 1 and 1 at distance 2, or a line from z = -3 of length 2 that
// ends on the sphere at -1. A line starts at its position and runs along its local z, so the half
// turn sends it away from the hull. Crossing lines do not collide. A hull is a surface, not a
// solid, so a sphere or cube inside one that reaches no triangle misses.
TEST_F(ColliderUtilsTest, HitsMissesAndTouches)
{
    // The cube reaches 1 along x, but sqrt(2) = 1.414 when turned by 45 degrees about z. At 2.3
    // its edge is at 0.886, inside the other cube; at 2.5 it is at 1.086 and clear of it.
    const struct
    {
        const char* name;
        sShape a;
        sShape b;
        bool hit;
    } cases[] = {
        {"spheres overlapping", {shape_sphere, {0, 0, 0}, 1}, {shape_sphere, {0, 1, 1}, 1}, true},
        {"spheres touching", {shape_sphere, {0, 0, 0}, 1}, {shape_sphere, {2, 0, 0}, 1}, true},
        {"spheres apart", {shape_sphere, {0, 0, 0}, 1}, {shape_sphere, {2.01, 0, 0}, 1}, false},
        {"lines crossing", {shape_line, {0, 0, -1}, 2}, {shape_line, {-1, 0, 0}, 2, along_x}, false},
        {"line through sphere", {shape_line, {0, 0, -3}, 6}, {shape_sphere, {0, 0, 0}, 1}, true},
        {"line beside sphere", {shape_line, {1.5, 0, -3}, 6}, {shape_sphere, {0, 0, 0}, 1}, false},
        {"line grazing sphere", {shape_line, {1, 0, -3}, 6}, {shape_sphere, {0, 0, 0}, 1}, true},
        {"line short of sphere", {shape_line, {0, 0, -3}, 1.5f}, {shape_sphere, {0, 0, 0}, 1}, false},
        {"line ending on sphere", {shape_line, {0, 0, -3}, 2}, {shape_sphere, {0, 0, 0}, 1}, true},
        {"line past sphere", {shape_line, {0, 0, 1.5}, 2}, {shape_sphere, {0, 0, 0}, 1}, false},
        {"line in slab beside sphere", {shape_line, {0.9, 0.9, -0.5}, 1}, {shape_sphere, {0, 0, 0}, 1}, true},
        {"line through hull", {shape_line, {0.2, 0.1, -3}, 6}, {shape_cube, {0, 0, 0}}, true},
        {"line short of hull", {shape_line, {0.2, 0.1, -4}, 1.5f}, {shape_cube, {0, 0, 0}}, false},
        {"line beside hull", {shape_line, {1.5, 0.1, -3}, 6}, {shape_cube, {0, 0, 0}}, false},
        {"line leaving hull sphere",
         {shape_line, {0.2, 0.1, -3}, 6, Turn(tVector(0, 1, 0), KMathPi)},
         {shape_cube, {0, 0, 0}},
         false},
        {"line through turned hull",
         {shape_line, {0.2, 0.1, -3}, 6},
         {shape_cube, {0, 0, 0}, 1, Turn(tVector(1, 1, 0), 0.7f)},
         true},
        {"sphere into hull face", {shape_sphere, {1.5, 0, 0}, 0.8f}, {shape_cube, {0, 0, 0}}, true},
        {"sphere touching hull face", {shape_sphere, {1.5, 0.1, 0}, 0.5f}, {shape_cube, {0, 0, 0}}, true},
        {"sphere off hull edge", {shape_sphere, {1.6, 1.6, 0}, 0.5f}, {shape_cube, {0, 0, 0}}, false},
        {"sphere inside hull", {shape_sphere, {0, 0, 0}, 0.5f}, {shape_cube, {0, 0, 0}}, false},
        {"sphere far from hull", {shape_sphere, {5, 0, 0}, 1}, {shape_cube, {0, 0, 0}}, false},
        {"sphere against turned hull",
         {shape_sphere, {1.5, 0, 0}, 0.5f},
         {shape_cube, {0, 0, 0}, 1, Turn(tVector(0, 0, 1), KMathPi / 4)},
         true},
        {"hulls overlapping", {shape_cube, {0, 0, 0}}, {shape_cube, {1.5, 0.3, 0.1}}, true},
        {"hulls apart", {shape_cube, {0, 0, 0}}, {shape_cube, {2.5, 0, 0}}, false},
        {"hulls turned into each other",
         {shape_cube, {0, 0, 0}},
         {shape_cube, {2.3, 0, 0}, 1, Turn(tVector(0, 0, 1), KMathPi / 4)},
         true},
        {"hulls turned apart",
         {shape_cube, {0, 0, 0}},
         {shape_cube, {2.5, 0, 0}, 1, Turn(tVector(0, 0, 1), KMathPi / 4)},
         false},
        {"hull nested without crossing", {shape_big_box, {0, 0, 0}}, {shape_cube, {0.5, 0, 0}}, false},
    };
    for (const auto& c : cases) {
        const tSim a = Make(c.a);
        const tSim b = Make(c.b);
        KcCollisionResults forward, backward;
        EXPECT_EQ(Check(a, b, forward), c.hit) << c.name;
        EXPECT_EQ(Check(b, a, backward), c.hit) << c.name;
    }
}

// CheckLineHull is called directly, so the normal runs from line to hull; turning it by the ids is
// left to Check. The line crosses the faces at z = -1 and z = 1, and the one it reaches first has
// to win.
TEST_F(ColliderUtilsTest, LineReachesTheFirstHullFaceAlongIt)
{
    const tSim line = Make({shape_line, {0.2, 0.1, -3}, 6});
    const tSim cube = Make({shape_cube, {10, 0, 0}});
    // Turned about y, the face met is one of the cube's x faces.
    for (const tVector& axis : {tVector(0, 0, 1), tVector(0, 1, 0)}) {
        cube->Place(tPosition(0, 0, 0), Turn(axis, KMathPi / 2));
        KcCollisionResults results;
        ASSERT_TRUE(
            KcColliderUtils::CheckLineHull(static_cast<const KcLineCollider*>(line->Collider()), &Hull(cube), results));
        EXPECT_TRUE(results.IsValid());
        EXPECT_TRUE(Near(results.Point(), tPosition(0.2, 0.1, -1), 1e-5)) << axis.y;
        // From the line into the face it enters.
        EXPECT_TRUE(Near(results.Normal(), tVector(0, 0, 1), 1e-5)) << axis.y;
    }
}

// A line of negative length is the same segment run from its far end, so it
// first meets the face nearest that end.
TEST_F(ColliderUtilsTest, LineOfNegativeLengthMeetsTheHullFromItsFarEnd)
{
    // From z = 3 a length of -6 reaches down to -3, the same stretch as a line of length 6
    // starting there, so the point is again at z = -1 and the normal along +z.
    tSim line = Sim(3);
    line->AttachCollider(new KcLineCollider(-6));
    line->Place(tPosition(0.2, 0.1, 3));
    const tSim cube = Make({shape_cube, {0, 0, 0}});
    KcCollisionResults results;
    ASSERT_TRUE(
        KcColliderUtils::CheckLineHull(static_cast<const KcLineCollider*>(line->Collider()), &Hull(cube), results));
    EXPECT_TRUE(Near(results.Point(), tPosition(0.2, 0.1, -1), 1e-5));
    EXPECT_TRUE(Near(results.Normal(), tVector(0, 0, 1), 1e-5));
}

TEST_F(ColliderUtilsTest, HullContactLiesOnTheFaceThatTheOtherHullCrosses)
{
    // The cube reaches half a unit into the box through its x = 3 face.
    const tSim box = Make({shape_big_box, {100, 0, 0}});
    // The cube spans x from 102.5 to 104.5 and the box ends at 103. The point lies on the box's
    // face, not on the cube's at 102.5. Both hulls have 12 triangles, so the count does not settle
    // it.
    const tSim cube = Make({shape_cube, {103.5, 0.2, 0.1}});
    for (const bool box_first : {true, false}) {
        KcCollisionResults results;
        ASSERT_TRUE(box_first ? Check(box, cube, results) : Check(cube, box, results)) << box_first;
        EXPECT_NEAR(results.Point().x, 103, 1e-5) << box_first;
        // From the cube, the later sim, into the box.
        EXPECT_TRUE(Near(results.Normal(), tVector(-1, 0, 0), 1e-5)) << box_first;
    }
}

// Chosen triangles of the same size put the contact on the face of the hull
// with more triangles, whichever order the pair comes in.
TEST_F(ColliderUtilsTest, HullWithFewerTrianglesIsTheOneCarriedIntoTheOther)
{
    const tSim cube = Make({shape_cube, {0, 0, 0}});
    // At x = 1.5 with half side 1 this hull's near face is at 0.5, while the other cube's far face
    // is at 1, so the point's x tells which hull's face was used.
    const tSim finned = HullSim(tPosition(1.5, 0.3, 0.1), identity, m_finned_cube);
    ASSERT_EQ(Hull(finned).Mesh()->Mesh().TriangleCount(), 13u);
    for (const bool cube_first : {true, false}) {
        KcCollisionResults results;
        ASSERT_TRUE(cube_first ? Check(cube, finned, results) : Check(finned, cube, results)) << cube_first;
        // The finned cube's x = 0.5 face, not the cube's x = 1 face.
        EXPECT_NEAR(results.Point().x, 0.5, 1e-5) << cube_first;
    }
    // With as many triangles in each, the first is carried into the second.
    const tSim other = Make({shape_cube, {1.5, 0.3, 0.1}});
    // With equal counts the argument order matters: the point is on the second hull's face, 0.5
    // when other comes second and 1 when cube does.
    KcCollisionResults results;
    ASSERT_TRUE(Check(cube, other, results));
    EXPECT_NEAR(results.Point().x, 0.5, 1e-5);
    ASSERT_TRUE(Check(other, cube, results));
    EXPECT_NEAR(results.Point().x, 1, 1e-5);
}

// The segment runs from z = -0.5 to 0.5, wholly between the sphere's ends at -1 and 1, so it has
// no entry point. The point is then the spot on the axis level with the centre, and the normal
// goes from there to the centre.
TEST_F(ColliderUtilsTest, LineInsideTheSphereSlabReportsTheAxisPointNearestTheCentre)
{
    const tSim line = Make({shape_line, {0.5, 0, -0.5}, 1});
    const tSim sphere = Make({shape_sphere, {0, 0, 0}, 1});
    KcCollisionResults results;
    ASSERT_TRUE(KcColliderUtils::CheckLineSphere(static_cast<const KcLineCollider*>(line->Collider()),
                                                 static_cast<const KcSphereCollider*>(sphere->Collider()), results));
    EXPECT_TRUE(Near(results.Point(), tPosition(0.5, 0, 0), 1e-6));
    EXPECT_TRUE(Near(results.Normal(), tVector(-1, 0, 0), 1e-6));

    // Turned, the axis point and the normal turn with the line.
    const tSim turned = Make({shape_line, {-0.5, 0.5, 0}, 1, along_x});
    ASSERT_TRUE(KcColliderUtils::CheckLineSphere(static_cast<const KcLineCollider*>(turned->Collider()),
                                                 static_cast<const KcSphereCollider*>(sphere->Collider()), results));
    EXPECT_TRUE(Near(results.Point(), tPosition(0, 0.5, 0), 1e-6));
    EXPECT_TRUE(Near(results.Normal(), tVector(0, -1, 0), 1e-6));
}

// The line lies on the z axis, and the slab is the stretch of it between centre.z - radius and
// centre.z + radius. A hit from outside reports the slab's lower end on the axis, not a point on
// the curved surface: centre (1, 0, 5) with radius 1 gives (0, 0, 4), and the normal from there to
// the centre is (1, 0, 1) made unit length, 0.7071 each.
TEST(ColliderSegmentTest, SegmentSphereSlabTest)
{
    // When the segment ends inside the slab, it matters which side of the centre the end is on.
    // With the centre at (0, 0.9, 9.5) the end at z = 10 is past it, so the axis distance of 0.9
    // decides and it hits. With the centre at 10.5 the end stops short, and its distance sqrt(0.81
    // + 0.25) = 1.03 exceeds the radius, so it misses.
    const struct
    {
        tVector centre;
        float radius;
        float length;
        bool hit;
        tVector normal;
    } cases[] = {
        {{0, 0, 5}, 1, 10, true, {0, 0, 1}},
        {{1, 0, 5}, 1, 10, true, {0.70710677f, 0, 0.70710677f}},
        {{1.01f, 0, 5}, 1, 10, false, {}},
        {{0, 0, 10.5f}, 1, 10, true, {0, 0, 1}},
        {{0, 0.8f, 9.5f}, 1, 10, true, {0, 0.62469506f, 0.7808688f}},
        {{0, 0.9f, 9.5f}, 1, 10, true, {0, 0.66896474f, 0.7432941f}},
        {{0, 0.9f, 10.5f}, 1, 10, false, {}},
        {{0, 0, 12}, 1, 10, false, {}},
        {{0, 0, -2}, 1, 10, false, {}},
        {{0, 0, 11.5f}, 1, 10, false, {}},
        // A negative length runs the segment down z: the start lies above the
        // slab, and an end outside the sphere misses only when the centre is
        // not above it.
        {{0, 0, -10.5f}, 1, -10, true, {0, 0, 1}},
        {{0, 0.9f, -10.5f}, 1, -10, false, {}},
        {{0, 0.9f, -9.5f}, 1, -10, true, {0, 0.66896474f, 0.7432941f}},
    };
    for (const auto& c : cases) {
        KcLine line;
        line.SetOrigin(tVector(KZero));
        // The segment follows the third axis of its direction matrix, so the identity makes a
        // positive length run along +z.
        line.SetDirection(KcGenericMatrix3x3<float>(KIdentity));
        line.SetLength(c.length);
        KcBoundingSphere sphere;
        sphere.SetPosition(c.centre);
        sphere.SetRadius(c.radius);
        KcCollisionResults results;
        ASSERT_EQ(KcColliderUtils::LineSegmentBoundingSphereTest(line, sphere, results), c.hit) << c.centre.z;
        if (!c.hit)
            continue;
        EXPECT_TRUE(Near(results.Normal(), c.normal, 1e-6)) << c.centre.z;
        EXPECT_EQ(results.Point(), tPosition(0, 0, c.centre.z - c.radius));
    }
}

TEST(ColliderSegmentTest, SegmentMeetsATriangleOnlyFromItsFront)
{
    // Facing +z at z = 1.
    const KcTriangle triangle(tVector(0, 0, 1), tVector(2, 0, 1), tVector(0, 2, 1),
                              KcGenericPlane<float>(tVector(0, 0, 1), -1));
    // The test is bounded by the limit passed in, not by the segment's ends. From z = 3 to 2 the
    // plane at z = 1 is met at t = 2, and from 0.5 to -1 at t = -0.33, and both hit under FLT_MAX.
    // Segments that run with the normal or along the plane miss, and the corner at (0, 0) counts
    // as inside.
    const struct
    {
        tVector start;
        tVector end;
        bool hit;
    } cases[] = {
        {{0.5f, 0.5f, 3}, {0.5f, 0.5f, -1}, true},
        {{0.5f, 0.5f, -1}, {0.5f, 0.5f, 3}, false},
        {{0.5f, 0.5f, 3}, {1.5f, 0.5f, 3}, false},
        {{1.5f, 1.5f, 3}, {1.5f, 1.5f, -1}, false},
        {{0, 0, 3}, {0, 0, -1}, true},
        {{0.5f, 0.5f, 3}, {0.5f, 0.5f, 2}, true},
        {{0.5f, 0.5f, 0.5f}, {0.5f, 0.5f, -1}, true},
    };
    for (const auto& c : cases) {
        KcLine line;
        line.Set(c.start, c.end);
        KcCollisionResults results;
        // Goes in as the limit on the parameter and comes out as the hit's, so a loop over
        // triangles can keep the lowest by passing the same variable on. A miss leaves it alone.
        float t = FLT_MAX;
        ASSERT_EQ(KcColliderUtils::LineSegmentTriangleTest(line, triangle, t, results), c.hit)
            << c.start.x << ", " << c.start.y << ", " << c.start.z;
        if (!c.hit) {
            EXPECT_EQ(t, FLT_MAX);
            continue;
        }
        EXPECT_TRUE(results.IsValid());
        EXPECT_EQ(*static_cast<float*>(results.ColliderData()), t);
        EXPECT_NEAR(results.Point().z, 1, 1e-6);
        EXPECT_EQ(results.Normal(), tVector(0, 0, 1));
        // The plane test alone, with the same limit, agrees on the parameter.
        float plane_t;
        EXPECT_TRUE(KcColliderUtils::LineSegmentPlaneTest(line, triangle, FLT_MAX, plane_t));
        EXPECT_EQ(plane_t, t);
        // A nearer limit than the hit rejects it, and so does the hit itself.
        float limit = t * 0.5f;
        // A hit needs t below the limit. For t = 0.5 the limit 0.25 rejects it; for t = -0.33 half
        // is -0.17, which is greater, so the hit is still accepted.
        EXPECT_EQ(KcColliderUtils::LineSegmentTriangleTest(line, triangle, limit, results), t < 0);
        limit = t;
        EXPECT_FALSE(KcColliderUtils::LineSegmentTriangleTest(line, triangle, limit, results));
    }
}

// At x = 2 with radius 0.5 the sphere reaches to 1.5, short of the face at 1. The step from 4 to 2
// is longer than the radius, so the sphere is swept one more step, from 2 towards 0, and hits. The
// point is its leading side, 2 - 0.5 = 1.5, and not a place on the cube.
TEST_F(ColliderUtilsTest, FastSphereIsSweptAlongItsLastStep)
{
    const tSim cube = Make({shape_cube, {0, 0, 0}});
    const tSim sphere = Make({shape_sphere, {2, 0.2, 0.1}, 0.5f});
    KcCollisionResults results;
    EXPECT_FALSE(Check(sphere, cube, results));

    sphere->Step(tPosition(4, 0.2, 0.1), tPosition(2, 0.2, 0.1));
    KcCollisionResults forward, backward;
    ASSERT_TRUE(Check(sphere, cube, forward));
    ASSERT_TRUE(Check(cube, sphere, backward));
    EXPECT_TRUE(Near(forward.Point(), tPosition(1.5, 0.2, 0.1), 1e-6));
    // From the sphere, the later sim, towards the cube.
    EXPECT_TRUE(Near(forward.Normal(), tVector(-1, 0, 0), 1e-6));
    EXPECT_TRUE(Near(backward.Normal(), forward.Normal(), 1e-6));

    // Moving away, the sweep runs from 2 towards 4 and finds nothing.
    sphere->Step(tPosition(0, 0.2, 0.1), tPosition(2, 0.2, 0.1));
    EXPECT_FALSE(Check(sphere, cube, results));
}

// The step of 2 is longer than the cube's radius of sqrt(3) = 1.732, so the cube is swept as a
// sphere of that radius. Its leading point is at 4.2 - 1.732 = 2.468, though the cube's own face
// is at 3.2.
TEST_F(ColliderUtilsTest, FastHullSweepsTheSmallerHull)
{
    const tSim box = Make({shape_big_box, {0, 0, 0}});
    const tSim cube = Make({shape_cube, {4.2, 0.2, 0.1}});
    KcCollisionResults results;
    EXPECT_FALSE(Check(cube, box, results));

    cube->Step(tPosition(6.2, 0.2, 0.1), tPosition(4.2, 0.2, 0.1));
    KcCollisionResults forward, backward;
    ASSERT_TRUE(Check(cube, box, forward));
    ASSERT_TRUE(Check(box, cube, backward));
    EXPECT_TRUE(Near(forward.Point(), tPosition(4.2 - std::sqrt(3.0f), 0.2, 0.1), 1e-5));
    EXPECT_TRUE(Near(forward.Normal(), tVector(-1, 0, 0), 1e-6));
    EXPECT_TRUE(Near(backward.Normal(), forward.Normal(), 1e-6));
}

// Of two hulls of one radius the first is swept, here the one at rest along
// its motion relative to the other, so the contact lies ahead of whichever
// comes first.
TEST_F(ColliderUtilsTest, FastHullsOfOneRadiusSweepTheFirst)
{
    const tSim still = Make({shape_cube, {0, 0, 0}});
    const tSim moving = Make({shape_cube, {3.2, 0.2, 0.1}});
    // The step is 3 along -x, so seen from moving the cube at rest travels 3 along +x. Its leading
    // point is then at sqrt(3), while that of moving is at 3.2 - 1.732 = 1.468.
    moving->Step(tPosition(6.2, 0.2, 0.1), tPosition(3.2, 0.2, 0.1));
    const double lead = std::sqrt(3.0);
    KcCollisionResults results;
    ASSERT_TRUE(Check(still, moving, results));
    EXPECT_TRUE(Near(results.Point(), tPosition(lead, 0, 0), 1e-5));
    EXPECT_TRUE(Near(results.Normal(), tVector(-1, 0, 0), 1e-6));
    ASSERT_TRUE(Check(moving, still, results));
    EXPECT_TRUE(Near(results.Point(), tPosition(3.2 - lead, 0.2, 0.1), 1e-5));
    EXPECT_TRUE(Near(results.Normal(), tVector(-1, 0, 0), 1e-6));
}

// The collider at rest is the one swept, along its motion relative to the
// hull that ran at it: its own step is nothing at all.
TEST_F(ColliderUtilsTest, HullRunningAtAColliderAtRestIsSweptRelativeToIt)
{
    const struct
    {
        eShape at_rest;
        double x;  // of the collider at rest; the moving hull ends at the origin
        double from;
        bool hit;
        double point_x;
    } cases[] = {
        // Already overlapping, and about to.
        {shape_sphere, 1.2, -2, true, 0.7},
        {shape_sphere, 1.6, -2, true, 1.1},
        // Running away.
        {shape_sphere, 1.6, 2, false, 0},
        {shape_cube, 4.2, -2, true, 4.2 - std::sqrt(3.0)},
        {shape_cube, 4.2, 2, false, 0},
    };
    for (const auto& c : cases) {
        // In each case the moving hull has the larger radius, so the collider at rest is the one
        // swept. The big box's step of 2 is well below its own radius of about 5.2 but above the
        // cube's 1.732, and the cube is swept all the same.
        const tSim hull = Make({c.at_rest == shape_sphere ? shape_cube : shape_big_box, {0, 0, 0}});
        const tSim rest = Make({c.at_rest, {c.x, 0.2, 0.1}, 0.5f});
        // Coming from -2 the hull moves towards +x, so relative to it the other moves towards -x
        // and into it; from 2 it is the reverse, and the pair separates.
        hull->Step(tPosition(c.from, 0, 0), tPosition(0, 0, 0));
        KcCollisionResults forward, backward;
        ASSERT_EQ(Check(rest, hull, forward), c.hit) << c.x << " " << c.from;
        ASSERT_EQ(Check(hull, rest, backward), c.hit) << c.x << " " << c.from;
        if (!c.hit)
            continue;
        // The leading side of the collider at rest, as the hull sees it.
        EXPECT_TRUE(Near(forward.Point(), tPosition(c.point_x, 0.2, 0.1), 1e-5)) << c.x;
        // From the later sim, the one at rest, towards the hull.
        EXPECT_TRUE(Near(forward.Normal(), tVector(-1, 0, 0), 1e-6)) << c.x;
        EXPECT_TRUE(Near(backward.Normal(), forward.Normal(), 1e-6)) << c.x;
    }
}

// The sphere sits inside the cube without reaching a face, which the triangle test alone calls a
// miss, so the hits here come from the sims' answers. A 0 from either side means no hit. An answer
// of 2 from the hull's sim gives a hit whose contact is not calculated, and 6 from both gives one
// that is.
TEST_F(ColliderUtilsTest, SimsCanSettleForTheSphereTest)
{
    const tSim sphere = Make({shape_sphere, {0, 0, 0}, 0.5f});
    const tSim cube = Make({shape_cube, {0, 0, 0}});
    const auto* s = static_cast<const KcSphereCollider*>(sphere->Collider());
    const struct
    {
        unsigned sphere_answer;
        unsigned hull_answer;
        bool hit;
        bool calculated;
    } cases[] = {{0, 0, false, false}, {2, 0, false, false}, {0, 6, false, false},
                 {2, 2, true, false},  {6, 2, true, false},  {6, 6, true, true}};
    for (const auto& c : cases) {
        sphere->m_collider_answer = c.sphere_answer;
        cube->m_collider_answer = c.hull_answer;
        KcCollisionResults results;
        EXPECT_EQ(KcColliderUtils::CheckSphereHull(s, &Hull(cube), results), c.hit)
            << c.sphere_answer << " " << c.hull_answer;
        if (c.hit) {
            EXPECT_EQ(results.IsValid(), c.calculated) << c.sphere_answer << " " << c.hull_answer;
        }
    }
}

class KcOddCollider : public KiCollider
{
public:
    float Radius() const override { return 5; }
    KcOddCollider* Clone() const override { return new KcOddCollider(*this); }
};

TEST_F(ColliderUtilsTest, UnknownKindsAndMissingSimsNeverCollide)
{
    const tSim sphere = Make({shape_sphere, {0, 0, 0}, 1});
    tSim odd = Sim(5);
    odd->AttachCollider(new KcOddCollider);
    KcCollisionResults results;
    EXPECT_FALSE(Check(sphere, odd, results));
    EXPECT_FALSE(Check(odd, sphere, results));

    // A collider without a sim is turned down even with a radius this large, as is a null one.
    const KcSphereCollider loose(10.0f);
    EXPECT_FALSE(KcColliderUtils::Check(&loose, sphere->Collider(), results));
    EXPECT_FALSE(KcColliderUtils::Check(sphere->Collider(), nullptr, results));

    // A hull that did not load has nothing to hit, only its sphere.
    tSim empty = HullSim(tPosition(KZero), identity, "collision_hull:/hulls/utils_absent");
    // The radius reaches over the sphere at the origin, so the miss is due to the lack of
    // triangles and not to distance.
    empty->SetRadius(3);
    EXPECT_FALSE(Check(sphere, empty, results));
    EXPECT_FALSE(Check(empty, sphere, results));
}

// Seeded random placements of a hull of scattered triangles, compared with
// scans of every triangle.
class ColliderScanTest : public ColliderUtilsTest
{
protected:
    tSim SoupSim(std::mt19937& rng, const std::string& name, const tPosition& position)
    {
        const KcString url = m_hulls.Write(name, KnHullTesting::Soup(rng, 80, 3, 0.8f));
        std::uniform_real_distribution<float> unit(-1, 1);
        return HullSim(position, Turn(tVector(unit(rng), unit(rng), unit(rng)), unit(rng) * 3), url);
    }

    // The hull's triangle in world coordinates relative to origin.
    static KcTriangle WorldTriangle(const tSim& sim, unsigned i, const tPosition& origin)
    {
        tVector offset;
        KPositionSubtract(sim->Position(), origin, offset);
        KcGenericMatrix4x4<float> m;
        m.Set(offset, sim->OrientationMatrix());
        const KcTriangle triangle = Hull(sim).Mesh()->Mesh().Triangle(i);
        return triangle.Transform(m);
    }

    // Takes a world position into the hull's own space: the sim's position comes off first, then
    // the inverse orientation undoes the turn. The other order would rotate about the world's
    // origin instead of the sim.
    static tVector Local(const tSim& sim, const tPosition& p)
    {
        tVector v;
        KPositionSubtract(p, sim->Position(), v);
        v *= sim->OrientationMatrix().Inverse();
        return v;
    }
};

TEST_F(ColliderScanTest, SphereAgainstHullMatchesAScanOfEveryTriangle)
{
    std::mt19937 rng(11);
    const tSim hull = SoupSim(rng, "scan_sphere_soup", tPosition(1000, -20, 5));
    const KcHullMesh& mesh = *Hull(hull).Mesh();
    std::uniform_real_distribution<float> place(-4.5f, 4.5f), size(0.05f, 1.2f);
    unsigned hits = 0, misses = 0;
    for (unsigned n = 0; n < 400; ++n) {
        tVector local(place(rng), place(rng), place(rng));
        tVector offset = local;
        offset *= hull->OrientationMatrix();
        tPosition position = hull->Position();
        KPositionAdd(position, offset);
        const tSim sphere = Make({shape_sphere, position, size(rng)});

        KcBoundingSphere query;
        query.SetPosition(Local(hull, position));
        query.SetRadius(sphere->Radius());
        bool expected = false;
        // The rule Check has to match: first sphere against sphere for the whole hull, then for
        // each triangle its bounding sphere and its bounding box against the query's. This is not
        // an exact triangle test, so near corners it may report hits that exact geometry would
        // not.
        if (query.Position().LengthSquared() <= KSquare(query.Radius() + Hull(hull).Radius()))
            for (unsigned i = 0; i < mesh.Mesh().TriangleCount() && !expected; ++i)
                expected = mesh.BoundingSpheres()[i].IsIntersecting(query) &&
                           KcBounds(mesh.Mesh().Triangle(i)).IsIntersecting(KcBounds(query));
        KcCollisionResults results;
        EXPECT_EQ(Check(sphere, hull, results), expected) << n;
        ++(expected ? hits : misses);
    }
    // Agreement means little if nearly all cases fall on one side, so both outcomes must turn up
    // often among the 400 rounds.
    EXPECT_GT(hits, 40u);
    EXPECT_GT(misses, 40u);
}

TEST_F(ColliderScanTest, FastSphereAgainstHullMatchesAScanOfEveryTriangle)
{
    std::mt19937 rng(12);
    const tSim hull = SoupSim(rng, "scan_sweep_soup", tPosition(-300, 40, 2));
    const KcHullMesh& mesh = *Hull(hull).Mesh();
    std::uniform_real_distribution<float> place(-3.5f, 3.5f), size(0.05f, 0.6f), step(-3, 3);
    unsigned hits = 0, misses = 0;
    for (unsigned n = 0; n < 400; ++n) {
        tVector offset(place(rng), place(rng), place(rng));
        tPosition position = hull->Position();
        KPositionAdd(position, offset);
        const tSim sphere = Make({shape_sphere, position, size(rng)});
        tVector motion(step(rng), step(rng), step(rng));
        tPosition from = position;
        KPositionAdd(from, -motion);
        sphere->Step(from, position);
        tVector displacement;
        // Slower spheres are tested where they stand, which the scan above covers.
        if (!sphere->Collider()->FastMoving(displacement))
            continue;

        KcLine sweep;
        const tVector start = Local(hull, position);
        tVector direction = motion;
        direction *= hull->OrientationMatrix().Inverse();
        // The sweep looks ahead: it starts where the sphere stands now and goes one more step.
        // direction is a difference, so it is turned into hull space but not moved.
        sweep.Set(start, start + direction);
        const float r = sphere->Radius();
        bool expected = false;
        // Checked at the start of the sweep only, so a sphere that would reach the hull's sphere
        // only later in its step counts as a miss.
        if (start.LengthSquared() <= KSquare(r + Hull(hull).Radius()))
            for (unsigned i = 0; i < mesh.Mesh().TriangleCount() && !expected; ++i) {
                const KcBoundingSphere& ts = mesh.BoundingSpheres()[i];
                const KcTriangle triangle = mesh.Mesh().Triangle(i);
                float t;
                if (sweep.SegmentDistanceToPoint(ts.Position()) > ts.RadiusSquared() + r * r ||
                    !triangle.LineSegmentPlaneTest(sweep, 1, t))
                    continue;
                // The sphere is put where its centre crosses the triangle's plane, within one
                // step, and must touch the triangle there.
                KcBoundingSphere moved;
                moved.SetPosition(sweep.Point(t));
                moved.SetRadius(r);
                expected = moved.IsIntersecting2(triangle);
            }
        KcCollisionResults results;
        EXPECT_EQ(Check(sphere, hull, results), expected) << n;
        ++(expected ? hits : misses);
    }
    EXPECT_GT(hits, 20u);
    EXPECT_GT(misses, 20u);
}

TEST_F(ColliderScanTest, HullAgainstHullMatchesAScanOfEveryTrianglePair)
{
    std::mt19937 rng(13);
    const tSim large = SoupSim(rng, "scan_pair_large", tPosition(50, 50, 50));
    std::uniform_real_distribution<float> place(-6, 6), unit(-1, 1);
    unsigned hits = 0, misses = 0;
    for (unsigned n = 0; n < 60; ++n) {
        const KcString url = m_hulls.Write("scan_pair_small_" + std::to_string(n), KnHullTesting::Soup(rng, 30, 2, 1));
        tPosition position = large->Position();
        KPositionAdd(position, tVector(place(rng), place(rng), place(rng)));
        const tSim small = HullSim(position, Turn(tVector(unit(rng), unit(rng), unit(rng)), unit(rng) * 3), url);
        const unsigned small_count = Hull(small).Mesh()->Mesh().TriangleCount();
        const unsigned large_count = Hull(large).Mesh()->Mesh().TriangleCount();
        // The hull with fewer triangles is the one carried into the other; this makes sure that
        // small has that role in both orders.
        ASSERT_LT(small_count, large_count);

        bool expected = false;
        for (unsigned i = 0; i < large_count && !expected; ++i) {
            // Triangles can be compared only in one frame, so both hulls are expressed relative to
            // the large one's position, which also keeps the single precision offsets small.
            const KcTriangle a = WorldTriangle(large, i, large->Position());
            for (unsigned j = 0; j < small_count && !expected; ++j)
                expected = KcTriangle::CalculateIntersection(a, WorldTriangle(small, j, large->Position()));
        }
        KcCollisionResults forward, backward;
        EXPECT_EQ(Check(small, large, forward), expected) << n;
        EXPECT_EQ(Check(large, small, backward), expected) << n;
        if (expected) {
            EXPECT_TRUE(Near(forward.Normal(), backward.Normal(), 1e-5)) << n;
        }
        ++(expected ? hits : misses);
    }
    EXPECT_GT(hits, 10u);
    EXPECT_GT(misses, 10u);
}

}  // namespace
