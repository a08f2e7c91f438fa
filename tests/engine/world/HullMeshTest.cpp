/*
 * Checks KcHullMesh by loading LightWave object bytes built in memory and inspecting the
 * triangles, bounding spheres, bounds and partition tree that come out. A load replaces whatever
 * the hull held, and the sphere list stays in step with the triangle list, one sphere per
 * triangle. Later tests cover searches, copying, and loading by name through the resource manager.
 */
#include "engine/world/HullMesh.h"

#include "engine/resources/ResourceManager.h"
#include "engine/utils/BoundingCylinder.h"

#include "support/HullTesting.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

namespace
{
using Vector = KcGenericVector<float>;

// One input file with the values expected after loading it.
struct sHullCase
{
    const char* name;
    std::string bytes;
    unsigned triangles;
    float radius;
    Vector min, max;
};

TEST(HullMeshTest, LoadsTrianglesSpheresBoundsAndTree)
{
    // The radius is measured from the origin, not from the centre of the box. A cube corner at (1,
    // 1, 1) gives sqrt(3), and the tetrahedron's farthest vertex gives 4, although half its box
    // diagonal is only about 2.7.
    const sHullCase cases[] = {
        {"cube", KnHullTesting::Cube(), 12, std::sqrt(3.0f), {-1, -1, -1}, {1, 1, 1}},
        {"tetrahedron", KnHullTesting::Tetrahedron(), 4, 4, {0, 0, 0}, {2, 3, 4}},
    };
    for (const sHullCase& c : cases) {
        SCOPED_TRACE(c.name);
        KcHullMesh hull;
        ASSERT_TRUE(KnHullTesting::Load(hull, c.bytes));
        ASSERT_EQ(hull.Mesh().TriangleCount(), c.triangles);
        EXPECT_NEAR(hull.Radius(), c.radius, 1e-5f);
        EXPECT_EQ(hull.Bounds().Min(), c.min);
        EXPECT_EQ(hull.Bounds().Max(), c.max);
        ASSERT_EQ(hull.BoundingSpheres().Count(), c.triangles);
        for (unsigned i = 0; i < c.triangles; ++i) {
            const KcBoundingSphere& sphere = hull.BoundingSpheres()[i];
            EXPECT_EQ(sphere.Position(), hull.Mesh().Centroid(i));
            // Sphere i sits on the centroid of triangle i and reaches its farthest corner, so it
            // encloses the triangle.
            float farthest = 0;
            for (unsigned j = 0; j < 3; ++j)
                farthest = std::max(farthest, (hull.Mesh().TriangleVertex(i, j) - sphere.Position()).Length());
            EXPECT_FLOAT_EQ(sphere.Radius(), farthest);
        }
        ASSERT_NE(hull.Partition(), nullptr);
        EXPECT_FALSE(hull.Partition()->IsLeaf());
    }
}

TEST(HullMeshTest, OnlyDegeneratePolygonsGiveAnEmptyHull)
{
    KcHullMesh hull;
    // Loading succeeds although no triangle survives; no tree is built and the bounds stay
    // invalid.
    EXPECT_TRUE(KnHullTesting::Load(hull, KnHullTesting::DegenerateOnly()));
    EXPECT_EQ(hull.Mesh().TriangleCount(), 0u);
    EXPECT_EQ(hull.Radius(), 0.0f);
    EXPECT_EQ(hull.BoundingSpheres().Count(), 0u);
    EXPECT_FALSE(hull.Bounds().IsValid());
    EXPECT_EQ(hull.Partition(), nullptr);
    // With no tree to descend, even a huge search sphere must give an empty result.
    KcBoundingSphere everywhere;
    everywhere.SetRadius(1e6f);
    EXPECT_EQ(hull.Search(everywhere).Count(), 0u);
}

// A failed load empties a hull that held triangles.
TEST(HullMeshTest, UnreadableFilesLeaveNoTriangles)
{
    for (const std::string& bytes : {std::string("not a LightWave object"), KcLWOWriter("ILBM").Bytes()}) {
        KcHullMesh hull;
        // Filling the hull first makes the zero counts below prove that the failed load cleared
        // it.
        ASSERT_TRUE(KnHullTesting::Load(hull, KnHullTesting::Cube()));
        EXPECT_FALSE(KnHullTesting::Load(hull, bytes));
        EXPECT_EQ(hull.Mesh().TriangleCount(), 0u);
        EXPECT_EQ(hull.BoundingSpheres().Count(), 0u);
        EXPECT_EQ(hull.Partition(), nullptr);
        EXPECT_EQ(hull.Radius(), 0.0f);
    }
    KcHullMesh hull;
    EXPECT_FALSE(hull.Load(nullptr));
    EXPECT_EQ(hull.Partition(), nullptr);
}

// The object reader keeps what a cut-off file holds: here no polygons.
TEST(HullMeshTest, CutOffFileKeepsOnlyWholeTriangles)
{
    std::string cut = KnHullTesting::Cube();
    cut.resize(cut.size() - 30);
    KcHullMesh hull;
    // The return value is left unchecked; what matters is that spheres and triangles still match
    // in number.
    KnHullTesting::Load(hull, cut);
    EXPECT_LT(hull.Mesh().TriangleCount(), 12u);
    EXPECT_EQ(hull.BoundingSpheres().Count(), hull.Mesh().TriangleCount());
}

TEST(HullMeshTest, SearchesWorkInHullCoordinates)
{
    KcHullMesh hull;
    ASSERT_TRUE(KnHullTesting::Load(hull, KnHullTesting::Tetrahedron()));
    // Only the face on z = 0 reaches down to z = -0.1.
    KcBoundingSphere below;
    below.SetPosition(Vector(0.5f, 0.5f, -0.2f));
    below.SetRadius(0.1f + hull.BoundingSpheres()[0].Radius());
    const auto& found = hull.Search(below);
    // Only a lower bound is tested, since bounding spheres extend beyond their triangles and other
    // faces may be found too.
    ASSERT_GE(found.Count(), 1u);
    KcLine axis;
    // The axis runs about 141 units from the x axis, while the hull ends at 4, so a radius of 1
    // meets nothing.
    axis.Set(Vector(100, 100, 100), Vector(101, 100, 100));
    KcBoundingCylinder far;
    far.SetLine(axis);
    far.SetRadius(1);
    EXPECT_EQ(hull.Search(far).Count(), 0u);
}

TEST(HullMeshTest, CopiesNeverShareTheTree)
{
    auto source = std::make_unique<KcHullMesh>();
    ASSERT_TRUE(KnHullTesting::Load(*source, KnHullTesting::Cube()));
    // Copy construction and Clone give an empty hull, while assignment further down yields a full
    // one with its own tree.
    const KcHullMesh copy(*source);
    std::unique_ptr<KcHullMesh> clone(source->Clone());
    // The cast adds const so that both list entries have the same type.
    for (const KcHullMesh* empty : {&copy, const_cast<const KcHullMesh*>(clone.get())}) {
        EXPECT_EQ(empty->Mesh().TriangleCount(), 0u);
        EXPECT_EQ(empty->BoundingSpheres().Count(), 0u);
        EXPECT_EQ(empty->Partition(), nullptr);
    }
    KcHullMesh assigned;
    assigned = *source;
    ASSERT_NE(assigned.Partition(), nullptr);
    EXPECT_NE(assigned.Partition(), source->Partition());
    // Destroying the source first shows that the assigned hull depends on none of its data.
    source.reset();
    EXPECT_EQ(assigned.Mesh().TriangleCount(), 12u);
    EXPECT_NEAR(assigned.Radius(), std::sqrt(3.0f), 1e-5f);
    KcBoundingSphere all;
    all.SetRadius(0.1f);
    // Each triangle's centroid lies about 1.11 from the cube's centre and its sphere's radius is
    // about 1.49, so all 12 spheres cover the centre, though no triangle comes within 0.1 of it.
    EXPECT_EQ(assigned.Search(all).Count(), 12u);
}

TEST(HullMeshTest, LoadsThroughTheResourceManager)
{
    KcTempFolder folder;
    folder.Enter();
    folder.WriteBytes("hulls/Cube.lwo", KnHullTesting::Cube());
    KcResourceManager& manager = KcResourceManager::Instance();
    manager.Initialise();
    // The resource name has no extension and is lower case, yet it must find Cube.lwo.
    auto* hull = dynamic_cast<KcHullMesh*>(manager.Load("collision_hull:/hulls/cube"));
    ASSERT_NE(hull, nullptr);
    EXPECT_EQ(hull->Mesh().TriangleCount(), 12u);
    // A second load returns the same object instead of reading the file again.
    EXPECT_EQ(manager.Load("collision_hull:/hulls/cube"), hull);
    auto* missing = dynamic_cast<KcHullMesh*>(manager.Load("collision_hull:/hulls/missing"));
    // A missing file still yields a hull object, only an empty one.
    ASSERT_NE(missing, nullptr);
    EXPECT_EQ(missing->Partition(), nullptr);
    // The manager is a singleton, so both entries are purged to keep them from later tests.
    EXPECT_TRUE(manager.PurgeResource("collision_hull:/hulls/cube"));
    EXPECT_TRUE(manager.PurgeResource("collision_hull:/hulls/missing"));
}
}  // namespace
