/*
 * Tests a polygon that owns a copy of its vertices and derives its plane from the first three of
 * them. SetVertices replaces the vertices and determines the plane anew, and Clear returns to the
 * empty state with the zero plane. The remaining cases check ownership under copying, moving and
 * self-assignment of vertices, and conversion between precisions.
 */
#include "engine/utils/Polygon.h"

#include "support/MathsTesting.h"

#include <gtest/gtest.h>

#include <utility>

namespace
{
using KnMathsTesting::Near;
using Vector = KcGenericVector<float>;
using Polygon = KcGenericPolygon<float>;
using Plane = KcGenericPlane<float>;

// The plane of a polygon that has too few vertices, or whose first three lie on one line.
const Plane zeroPlane(Vector(0, 0, 0), 0);

TEST(Polygon, StartsEmptyWithTheZeroPlane)
{
    const Polygon polygon;
    EXPECT_EQ(polygon.VertexCount(), 0u);
    EXPECT_EQ(polygon.Plane(), zeroPlane);
}

TEST(Polygon, FewerThanThreeVerticesGiveTheZeroPlane)
{
    const Vector two[] = {{0, 0, 0}, {1, 0, 0}};
    Polygon polygon;
    ASSERT_TRUE(polygon.SetVertices(2, two));
    // The vertices are kept even though they are too few to determine a plane.
    EXPECT_EQ(polygon.VertexCount(), 2u);
    EXPECT_EQ(polygon.Vertex(1), Vector(1, 0, 0));
    EXPECT_EQ(polygon.Plane(), zeroPlane);
}

TEST(Polygon, PlaneComesFromTheFirstThreeVertices)
{
    // A square at height 3, counter-clockwise seen from above; the fourth
    // corner lies off the plane and must not matter.
    const Vector square[] = {{0, 3, 0}, {0, 3, 2}, {2, 3, 2}, {2, 9, 0}};
    Polygon polygon;
    ASSERT_TRUE(polygon.SetVertices(4, square));
    EXPECT_EQ(polygon.VertexCount(), 4u);
    EXPECT_TRUE(Near(polygon.Plane().normal, Vector(0, 1, 0), 1e-7));
    // d = +normal·(first vertex), opposite in sign to triangle planes.
    EXPECT_FLOAT_EQ(polygon.Plane().d, 3);
}

TEST(Polygon, NormalsTooShortToNormaliseStayAsTheyAre)
{
    const Vector collinear[] = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}};
    Polygon polygon;
    ASSERT_TRUE(polygon.SetVertices(3, collinear));
    EXPECT_EQ(polygon.Plane(), zeroPlane);

    // The edges are 1e-3 along x and 5e-4 along y, so their cross product is 5e-7 along z. That is
    // too short to normalise, and the plane keeps it unscaled, so callers cannot count on a unit
    // normal.
    const Vector tiny[] = {{0, 0, 0}, {1e-3f, 0, 0}, {1e-3f, 5e-4f, 0}};
    ASSERT_TRUE(polygon.SetVertices(3, tiny));
    EXPECT_TRUE(Near(polygon.Plane().normal, Vector(0, 0, 5e-7f), 1e-12));
}

TEST(Polygon, ClearAndResetting)
{
    const Vector triangle[] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}};
    Polygon polygon;
    ASSERT_TRUE(polygon.SetVertices(3, triangle));
    polygon.Clear();
    EXPECT_EQ(polygon.VertexCount(), 0u);
    EXPECT_EQ(polygon.Plane(), zeroPlane);

    ASSERT_TRUE(polygon.SetVertices(3, triangle));
    // A null array is valid for zero vertices and clears the polygon, but with a count of three it
    // is refused.
    ASSERT_TRUE(polygon.SetVertices(0, nullptr));
    EXPECT_EQ(polygon.VertexCount(), 0u);
    EXPECT_EQ(polygon.Plane(), zeroPlane);

    EXPECT_FALSE(polygon.SetVertices(3, nullptr));
    EXPECT_EQ(polygon.VertexCount(), 0u);
}

TEST(Polygon, SetVerticesFromItsOwnArray)
{
    const Vector quad[] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    Polygon polygon;
    ASSERT_TRUE(polygon.SetVertices(4, quad));
    // The source lies inside the polygon's own storage, so the vertices must be read before that
    // storage is freed or overwritten. Old vertices 1 to 3 become 0 to 2.
    ASSERT_TRUE(polygon.SetVertices(3, &polygon.Vertex(1)));
    EXPECT_EQ(polygon.VertexCount(), 3u);
    EXPECT_EQ(polygon.Vertex(0), Vector(1, 0, 0));
    EXPECT_EQ(polygon.Vertex(2), Vector(0, 1, 0));
}

TEST(Polygon, CopiesOwnTheirVertices)
{
    const Vector triangle[] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}};
    Polygon original;
    ASSERT_TRUE(original.SetVertices(3, triangle));
    Polygon copy(original);
    Polygon assigned;
    assigned = original;
    // Clearing the original first would expose copies that merely share its storage.
    original.Clear();
    for (const Polygon* p : {&copy, &assigned}) {
        ASSERT_EQ(p->VertexCount(), 3u);
        EXPECT_EQ(p->Vertex(2), Vector(1, 1, 0));
        EXPECT_EQ(p->Plane(), Plane(Vector(0, 0, 1), 0));
    }

    Polygon moved(std::move(copy));
    EXPECT_EQ(moved.VertexCount(), 3u);
    // Moving hands over the vertices and leaves the source empty.
    EXPECT_EQ(copy.VertexCount(), 0u);
}

TEST(Polygon, ChangePrecisionConvertsVerticesAndRedeterminesThePlane)
{
    const KcGenericVector<double> triangle[] = {{0.1, 0, 5}, {1, 0, 5}, {1, 1, 5}};
    KcGenericPolygon<double> precise;
    ASSERT_TRUE(precise.SetVertices(3, triangle));

    Polygon rounded;
    ASSERT_TRUE(KMathChangePrecision(precise, rounded));
    ASSERT_EQ(rounded.VertexCount(), 3u);
    EXPECT_EQ(rounded.Vertex(0), Vector(0.1f, 0, 5));
    EXPECT_EQ(rounded.Plane(), Plane(Vector(0, 0, 1), 5));

    KcGenericPolygon<double> back;
    ASSERT_TRUE(KMathChangePrecision(rounded, back));
    // Precision lost in the first conversion does not return: the result is the double nearest to
    // nothing but 0.1f itself, not 0.1.
    EXPECT_EQ(back.Vertex(0), KcGenericVector<double>(double(0.1f), 0, 5));

    // An empty source clears the target.
    ASSERT_TRUE(KMathChangePrecision(KcGenericPolygon<double>(), rounded));
    EXPECT_EQ(rounded.VertexCount(), 0u);
    EXPECT_EQ(rounded.Plane(), zeroPlane);
}

}  // namespace
