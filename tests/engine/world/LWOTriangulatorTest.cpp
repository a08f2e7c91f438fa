#include "engine/world/LWOTriangulator.h"

#include "engine/resources/LWO.h"
#include "engine/world/TriangleMesh.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <vector>

namespace
{
using Vector = KcGenericVector<float>;
using Corners = std::array<unsigned, 3>;

void AddPolygon(KcLWO& lwo, const std::vector<std::uint16_t>& corners)
{
    KcLWO::sPolygon polygon;
    for (std::uint16_t corner : corners)
        polygon.m_vertices.Add(corner);
    polygon.m_vertex_count = static_cast<std::uint16_t>(corners.size());
    lwo.Polygons().Add(polygon);
}

std::vector<Corners> Triangles(const KcTriangleMesh& mesh)
{
    std::vector<Corners> triangles;
    for (unsigned i = 0; i < mesh.TriangleCount(); ++i) {
        const KcTriangleIndexed& t = mesh.IndexedTriangle(i);
        triangles.push_back({t.VertexIndex(0), t.VertexIndex(1), t.VertexIndex(2)});
    }
    return triangles;
}

TEST(LWOTriangulatorTest, PolygonsBecomeFansOverThePoints)
{
    KcLWO lwo;
    for (const Vector& p :
         {Vector(0, 0, 0), Vector(2, 0, 0), Vector(3, 1, 0), Vector(1, 3, 0), Vector(-1, 1, 0), Vector(0, 0, 5)})
        lwo.Points().Add(p);
    AddPolygon(lwo, {0, 1, 2, 3, 4});
    AddPolygon(lwo, {5, 1, 0});
    AddPolygon(lwo, {5, 1});
    KcTriangleMesh mesh;
    KcLWOTriangulator triangulator;
    EXPECT_TRUE(triangulator.BuildMesh(lwo, mesh));
    EXPECT_EQ(mesh.VertexCount(), 6u);
    EXPECT_EQ(mesh.Vertices()[3], Vector(1, 3, 0));
    EXPECT_EQ(Triangles(mesh), (std::vector<Corners>{{0, 1, 2}, {0, 2, 3}, {0, 3, 4}, {5, 1, 0}}));
    EXPECT_EQ(mesh.Planes()[0].normal, Vector(0, 0, 1));
}

// Six polygons of all 65,535 corners of a circle once cost minutes: every
// candidate triangle was compared with every kept one. Every fan after the
// first repeats it, so the mesh holds the first fan alone, in its order.
TEST(LWOTriangulatorTest, RepeatedHugePolygonsKeepOneFan)
{
    const unsigned corners = 65535;
    std::vector<std::uint16_t> all;
    KcLWO lwo;
    for (unsigned i = 0; i < corners; ++i) {
        const double angle = 6.283185307179586 * i / corners;
        lwo.Points().Add(
            Vector(static_cast<float>(1000 * std::cos(angle)), static_cast<float>(1000 * std::sin(angle)), 0));
        all.push_back(static_cast<std::uint16_t>(i));
    }
    AddPolygon(lwo, all);
    KcTriangleMesh once;
    KcLWOTriangulator triangulator;
    ASSERT_TRUE(triangulator.BuildMesh(lwo, once));
    for (int i = 0; i < 5; ++i)
        AddPolygon(lwo, all);
    KcTriangleMesh six;
    ASSERT_TRUE(triangulator.BuildMesh(lwo, six));
    EXPECT_GT(once.TriangleCount(), 60000u);
    EXPECT_EQ(Triangles(six), Triangles(once));
}

// The third corner must lie at least 1e-6 from the line through the first
// two, which must be two points; polygons of fewer than three corners give
// nothing. Corners too small for their squares in single precision, or not
// numbers at all, reach no such distance either.
TEST(LWOTriangulatorTest, DegenerateTrianglesAreDropped)
{
    KcLWO lwo;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (const Vector& p :
         {Vector(0, 0, 0), Vector(1, 0, 0), Vector(0.5f, 2e-6f, 0), Vector(0.5f, 5e-7f, 0), Vector(3, 0, 0),
          Vector(0, 4, 0), Vector(nan, 0, 0), Vector(1e-20f, 0, 0), Vector(0, 1e-20f, 0)})
        lwo.Points().Add(p);
    AddPolygon(lwo, {0, 1, 2});
    AddPolygon(lwo, {0, 1, 3});
    AddPolygon(lwo, {0, 1, 4, 5});
    AddPolygon(lwo, {5, 5, 0});
    AddPolygon(lwo, {});
    AddPolygon(lwo, {4});
    AddPolygon(lwo, {4, 5, 6});
    AddPolygon(lwo, {6, 4, 5});
    AddPolygon(lwo, {0, 7, 8});
    KcTriangleMesh mesh;
    EXPECT_TRUE(KcLWOTriangulator().BuildMesh(lwo, mesh));
    EXPECT_EQ(Triangles(mesh), (std::vector<Corners>{{0, 1, 2}, {0, 4, 5}}));
}
}  // namespace

namespace
{
TEST(LWOTriangulatorTest, TrianglesKeepTheirSurfaceAndUnitNormal)
{
    KcLWO lwo;
    for (const Vector& p : {Vector(0, 0, 0), Vector(2, 0, 0), Vector(2, 0, 3), Vector(0, 0, 3)})
        lwo.Points().Add(p);
    AddPolygon(lwo, {0, 1, 2, 3});
    lwo.Polygons()[0].m_surface = 4;
    AddPolygon(lwo, {0, 1});
    KcLWOTriangulator triangulator;
    ASSERT_TRUE(triangulator.Triangulate(lwo));
    ASSERT_EQ(triangulator.Triangles().Count(), 2u);
    const std::uint16_t expected[2][3] = {{0, 1, 2}, {0, 2, 3}};
    for (unsigned i = 0; i < 2; ++i) {
        const KcLWOTriangulator::sTriangle& t = triangulator.Triangles()[i];
        EXPECT_EQ(t.m_vertices[0], expected[i][0]);
        EXPECT_EQ(t.m_vertices[1], expected[i][1]);
        EXPECT_EQ(t.m_vertices[2], expected[i][2]);
        EXPECT_EQ(t.m_surface, 4u);
        // (P1 - P0) x (P2 - P1) of a fan in the y = 0 plane, made unit.
        EXPECT_EQ(t.m_normal, Vector(0, -1, 0));
    }
}
}  // namespace
