/*
 * Tests a triangle mesh that stores vertices, indexed triangles and one plane per triangle.
 * Vertices and room for triangles must be in place before AddTriangle, which computes the plane
 * and skips a triangle whose corner positions are already held in the same order. Most tests start
 * from SmallMesh and then resize, copy, transform or replace its arrays. They check that counts,
 * planes and duplicate detection keep up with each change.
 */
#include "engine/world/TriangleMesh.h"

#include "engine/utils/Transform.h"

#include "support/MathsTesting.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <random>

namespace
{
using KnMathsTesting::Near;
using KnMathsTesting::RandomRotation;
using KnMathsTesting::RandomVector;
using Vector = KcGenericVector<float>;
using Matrix3 = KcGenericMatrix3x3<float>;
using Matrix4 = KcGenericMatrix4x4<float>;
using Plane = KcGenericPlane<float>;
using Vertices = KcTriangleMesh::tVertices;

// Turns a braced list into the engine's array type, which AddVertices takes.
Vertices MeshVertices(std::initializer_list<Vector> corners)
{
    Vertices vertices;
    for (const Vector& v : corners)
        vertices.Add(v);
    return vertices;
}

// A unit square in z = 1 cut into two triangles facing +z, and one facing -y.
KcTriangleMesh SmallMesh()
{
    KcTriangleMesh mesh;
    // The vertices come first because AddTriangle refuses indices that have no vertex. The maximum
    // of 4 leaves one free place, which other tests fill or find missing.
    mesh.AddVertices(MeshVertices({{0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}, {0, 0, 0}}));
    mesh.SetMaxTriangles(4);
    mesh.AddTriangle(0, 1, 2);
    mesh.AddTriangle(0, 2, 3);
    mesh.AddTriangle(4, 1, 0);
    return mesh;
}

TEST(TriangleMesh, StartsEmpty)
{
    const KcTriangleMesh mesh;
    EXPECT_EQ(mesh.TriangleCount(), 0u);
    EXPECT_EQ(mesh.VertexCount(), 0u);
    EXPECT_EQ(mesh.MaxTriangles(), 0u);
    // No triangle array exists until a maximum is set.
    EXPECT_EQ(mesh.Triangles(), nullptr);
}

TEST(TriangleMesh, AddTriangleAppendsItAndItsPlane)
{
    const KcTriangleMesh mesh = SmallMesh();
    ASSERT_EQ(mesh.TriangleCount(), 3u);
    // A point on the plane satisfies normal * point + d = 0, so the square in z = 1 with normal
    // (0, 0, 1) has d = -1. The third triangle passes through the origin and has d = 0.
    EXPECT_EQ(mesh.Planes()[0], Plane(Vector(0, 0, 1), -1));
    EXPECT_EQ(mesh.PlaneEquations()[1], Plane(Vector(0, 0, 1), -1));
    EXPECT_EQ(mesh.Planes()[2], Plane(Vector(0, -1, 0), 0));
    for (unsigned k = 0; k < 3; ++k)
        EXPECT_EQ(mesh[k].PlaneIndex(), k);
    EXPECT_EQ(mesh.IndexedTriangle(1).VertexIndex(2), 3u);
    // Both ways of access must reach the same storage, not a copy.
    EXPECT_EQ(&mesh.Triangles()[2], &mesh[2]);
}

TEST(TriangleMesh, AShortNormalIsLeftAsItIs)
{
    KcTriangleMesh mesh;
    // Two corners coincide, so the cross product of the edges is zero. Normalising it would divide
    // by zero; the plane stays all zero and the triangle is accepted nonetheless.
    mesh.AddVertices(MeshVertices({{2, 0, 0}, {2, 0, 0}, {2, 1, 0}}));
    mesh.SetMaxTriangles(1);
    EXPECT_TRUE(mesh.AddTriangle(0, 1, 2));
    EXPECT_EQ(mesh.Planes()[0], Plane(Vector(0, 0, 0), 0));
}

TEST(TriangleMesh, TheSameCornersInTheSameOrderAreAddedOnce)
{
    KcTriangleMesh mesh = SmallMesh();
    // Vertex 5 repeats the position of vertex 0.
    Vertices vertices = mesh.Vertices();
    vertices.Add(Vector(0, 0, 1));
    // AddVertices writes from slot 0, so the extended copy rewrites vertices 0 to 4 with equal
    // values and adds just vertex 5.
    mesh.AddVertices(vertices);
    // A duplicate counts as success: the call returns true and the count stays at 3.
    EXPECT_TRUE(mesh.AddTriangle(0, 1, 2));
    EXPECT_TRUE(mesh.AddTriangle(5, 1, 2));
    EXPECT_EQ(mesh.TriangleCount(), 3u);
    // The same corners starting from another one make a different triangle, which takes the last
    // free place.
    EXPECT_TRUE(mesh.AddTriangle(1, 2, 0));
    EXPECT_EQ(mesh.TriangleCount(), 4u);
    EXPECT_EQ(mesh[3].VertexIndex(0), 1u);
}

// Held triangles are found by position, so the index must follow every
// change to the positions and treat equal floats alike.
TEST(TriangleMesh, DuplicatesFollowThePositionsHeldNow)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct sCase
    {
        const char* name;
        Vector moved;  // the new position of vertex 0 before the second add
        // Whether the triangle through vertex 5 counts as new. Negative zero equals zero and makes
        // a duplicate, while NaN equals nothing, not even itself, and so is always new.
        bool added;
    } const cases[] = {
        {"unchanged", {0, 0, 1}, false},
        {"moved", {0, 0, 2}, true},
        {"negative zero", {-0.0f, 0, 1}, false},
        {"not a number", {nan, 0, 1}, true},
    };
    for (const sCase& c : cases) {
        SCOPED_TRACE(c.name);
        KcTriangleMesh mesh = SmallMesh();
        EXPECT_TRUE(mesh.AddTriangle(0, 1, 2));
        // Resizing must leave the duplicate index working, which the repeated add below checks. It
        // also makes room for the two triangles that may follow.
        ASSERT_TRUE(mesh.SetMaxTriangles(8));
        EXPECT_TRUE(mesh.AddTriangle(0, 1, 2));
        ASSERT_EQ(mesh.TriangleCount(), 3u);
        // A copy of the same positions: only vertex 5 changes.
        Vertices vertices = mesh.Vertices();
        vertices.Add(c.moved);
        mesh.AddVertices(vertices);
        // Matches triangle (0, 1, 2) only if vertex 5 lies where vertex 0 does.
        EXPECT_TRUE(mesh.AddTriangle(5, 1, 2));
        EXPECT_EQ(mesh.TriangleCount(), c.added ? 4u : 3u);
        // Moving a held triangle's own vertex frees its old positions.
        vertices[0] = Vector(7, 7, 7);
        mesh.AddVertices(vertices);
        const unsigned before = mesh.TriangleCount();
        vertices.Add(Vector(0, 0, 1));
        mesh.AddVertices(vertices);
        // Vertex 6 stands where vertex 0 used to be, but triangle 0 has moved away. The triangle
        // is therefore new in all four cases: where vertex 5 shares that position, its own
        // triangle was skipped as a duplicate and is not held.
        EXPECT_TRUE(mesh.AddTriangle(6, 1, 2));
        EXPECT_EQ(mesh.TriangleCount(), before + 1);
    }
}

TEST(TriangleMesh, RefusesTrianglesItHasNoRoomOrNoVerticesFor)
{
    KcTriangleMesh mesh;
    mesh.AddVertices(MeshVertices({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}}));
    // The vertices exist, but the maximum is still 0.
    EXPECT_FALSE(mesh.AddTriangle(0, 1, 2));
    mesh.SetMaxTriangles(2);
    // Four vertices make 3 the highest valid index, so 4 is just past the end.
    EXPECT_FALSE(mesh.AddTriangle(0, 1, 4));
    // This index would turn negative as a signed 32-bit number and could then pass a plain upper
    // limit check.
    EXPECT_FALSE(mesh.AddTriangle(4000000000u, 1, 2));
    EXPECT_TRUE(mesh.AddTriangle(0, 1, 2));
    EXPECT_TRUE(mesh.AddTriangle(0, 1, 3));
    // Both places are taken, so a valid new triangle is refused and the counts below stay
    // unchanged.
    EXPECT_FALSE(mesh.AddTriangle(0, 2, 3));
    EXPECT_EQ(mesh.TriangleCount(), 2u);
    EXPECT_EQ(mesh.VertexCount(), 4u);
}

TEST(TriangleMesh, AddVerticesOverwritesFromTheFirstSlot)
{
    KcTriangleMesh mesh;
    mesh.AddVertices(MeshVertices({{1, 1, 1}, {2, 2, 2}, {3, 3, 3}, {4, 4, 4}, {5, 5, 5}}));
    // Three vertices written over five replace slots 0 to 2. The count stays at 5 and the last two
    // keep their values.
    mesh.AddVertices(MeshVertices({{-1, 0, 0}, {-2, 0, 0}, {-3, 0, 0}}));
    ASSERT_EQ(mesh.VertexCount(), 5u);
    EXPECT_EQ(mesh.Vertices()[0], Vector(-1, 0, 0));
    EXPECT_EQ(mesh.Vertices()[2], Vector(-3, 0, 0));
    EXPECT_EQ(mesh.Vertices()[3], Vector(4, 4, 4));
    EXPECT_EQ(mesh.Vertices()[4], Vector(5, 5, 5));

    // Raising the maximum adds no vertices, while lowering it to 2 cuts the list and keeps the
    // first two.
    mesh.SetMaxVertices(20);
    EXPECT_EQ(mesh.VertexCount(), 5u);
    EXPECT_EQ(mesh.Vertices()[4], Vector(5, 5, 5));
    mesh.SetMaxVertices(2);
    EXPECT_EQ(mesh.VertexCount(), 2u);
    EXPECT_EQ(mesh.Vertices()[1], Vector(-2, 0, 0));
}

TEST(TriangleMesh, SetMaxTrianglesKeepsThePlanesUpToTheMaximum)
{
    KcTriangleMesh mesh = SmallMesh();
    // The third triangle and its plane are dropped together.
    mesh.SetMaxTriangles(2);
    EXPECT_EQ(mesh.MaxTriangles(), 2u);
    ASSERT_EQ(mesh.TriangleCount(), 2u);
    EXPECT_EQ(mesh.Planes()[1], Plane(Vector(0, 0, 1), -1));
    // The triangles stay with their planes.
    EXPECT_EQ(mesh[1].VertexIndex(2), 3u);
    EXPECT_EQ(mesh.TriangleVertex(0, 1), Vector(1, 0, 1));
    EXPECT_TRUE(mesh.SetMaxTriangles(3));
    EXPECT_EQ(mesh[1].VertexIndex(2), 3u);
    // The dropped triangle must also have left the duplicate index; if not, this add would be
    // skipped and the count would stay at 2.
    EXPECT_TRUE(mesh.AddTriangle(4, 1, 0));
    EXPECT_EQ(mesh.TriangleCount(), 3u);
    mesh.SetMaxTriangles(0);
    EXPECT_EQ(mesh.TriangleCount(), 0u);
    EXPECT_EQ(mesh.Triangles(), nullptr);
    EXPECT_FALSE(mesh.AddTriangle(0, 1, 2));
}

TEST(TriangleMesh, TrianglesReadThroughTheirIndices)
{
    const KcTriangleMesh mesh = SmallMesh();
    // Triangle 1 is (0, 2, 3), so its corner 1 is vertex 2 at (1, 1, 1).
    EXPECT_EQ(mesh.TriangleVertex(1, 1), Vector(1, 1, 1));
    EXPECT_EQ(mesh.TriangleVertex(2, 0), Vector(0, 0, 0));
    Vector corners[3];
    mesh.GetVertices(1, corners);
    EXPECT_EQ(corners[0], Vector(0, 0, 1));
    EXPECT_EQ(corners[2], Vector(0, 1, 1));
    // The corners (0, 0), (1, 0) and (1, 1) average to x = 2/3 and y = 1/3 in the plane z = 1.
    EXPECT_TRUE(Near(mesh.Centroid(0), Vector(2.0f / 3, 1.0f / 3, 1), 1e-6));

    const KcTriangle triangle = mesh.Triangle(2);
    EXPECT_EQ(triangle[0], Vector(0, 0, 0));
    EXPECT_EQ(triangle[1], Vector(1, 0, 1));
    EXPECT_EQ(triangle.PlaneEquation(), mesh.Planes()[2]);
}

TEST(TriangleMesh, TransformByAMatrixFillsFromTheSourceArrays)
{
    std::mt19937 rng(43);
    const KcTriangleMesh source = SmallMesh();
    Matrix4 m;
    m.Set(RandomVector(rng, 10), Matrix3(RandomRotation(rng)) * Matrix3(2, 0, 0, 0, 2, 0, 0, 0, 2));

    KcTriangleMesh moved = SmallMesh();
    // Seven vertices are more than the source has, so Transform must also shrink the list to five.
    moved.AddVertices(MeshVertices({{9, 9, 9}, {9, 9, 9}, {9, 9, 9}, {9, 9, 9}, {9, 9, 9}, {9, 9, 9}, {9, 9, 9}}));
    moved.Transform(source.Vertices(), source.Planes(), m);
    ASSERT_EQ(moved.VertexCount(), source.VertexCount());
    ASSERT_EQ(moved.TriangleCount(), source.TriangleCount());
    for (unsigned i = 0; i < source.VertexCount(); ++i) {
        Vector expected = source.Vertices()[i];
        expected *= m;
        EXPECT_EQ(moved.Vertices()[i], expected);
    }
    for (unsigned k = 0; k < source.TriangleCount(); ++k) {
        Plane expected = source.Planes()[k];
        expected.Transform(m);
        // The matrix doubles lengths, so a transformed normal has to be brought back to length 1.
        expected.normal.Normalise();
        EXPECT_EQ(moved.Planes()[k], expected);
        EXPECT_NEAR(moved.Planes()[k].normal.Length(), 1, 1e-6);
    }

    // A mesh may be its own source.
    KcTriangleMesh self = source;
    // Source and target are the same arrays here, so no element may be overwritten before it has
    // been read.
    self.Transform(self.Vertices(), self.Planes(), m);
    for (unsigned i = 0; i < source.VertexCount(); ++i)
        EXPECT_EQ(self.Vertices()[i], moved.Vertices()[i]);
    for (unsigned k = 0; k < source.TriangleCount(); ++k)
        EXPECT_EQ(self.Planes()[k], moved.Planes()[k]);
}

TEST(TriangleMesh, TransformByAChainTakesThePlanesThroughTheFirstNodeOnly)
{
    const KcTriangleMesh source = SmallMesh();
    KcTransform first, second;
    first.SetRotation(Matrix3(0, 1, 0, -1, 0, 0, 0, 0, 1));
    first.SetScale(2);
    second.SetTranslation(Vector(0, 0, 10));
    first.SetNext(&second);

    KcTriangleMesh moved;
    moved.Transform(source.Vertices(), source.Planes(), first);
    ASSERT_EQ(moved.VertexCount(), 5u);
    ASSERT_EQ(moved.TriangleCount(), 3u);
    // Vertex 1 at (1, 0, 1) turns to (0, 1, 1), doubles to (0, 2, 2) and is moved by the second
    // node to (0, 2, 12). Vertices go through the whole chain.
    EXPECT_EQ(moved.Vertices()[1], Vector(0, 2, 12));
    EXPECT_EQ(moved.Vertices()[2], Vector(-2, 2, 12));
    // (0, 0, 1) turned and doubled, and d less the normal along the first
    // node's translation of 0: the second node is not seen.
    EXPECT_EQ(moved.Planes()[0], Plane(Vector(0, 0, 2), -1));
    // The normal (0, -1, 0) turns to (1, 0, 0) and doubles. Unlike the matrix overload, this one
    // leaves normals unnormalised.
    EXPECT_EQ(moved.Planes()[2], Plane(Vector(2, 0, 0), 0));
}

TEST(TriangleMesh, CopiesOwnTheirTriangles)
{
    auto original = std::make_unique<KcTriangleMesh>(SmallMesh());
    const KcTriangleMesh copy(*original);
    KcTriangleMesh assigned;
    assigned = *original;
    // The source is destroyed first, so a copy that still used its triangle array would be reading
    // freed memory.
    original.reset();

    const KcTriangleMesh* meshes[] = {&copy, &assigned};
    for (const KcTriangleMesh* mesh : meshes) {
        EXPECT_EQ(mesh->MaxTriangles(), 4u);
        ASSERT_EQ(mesh->TriangleCount(), 3u);
        EXPECT_NE(mesh->Triangles(), nullptr);
        EXPECT_EQ(mesh->TriangleVertex(2, 0), Vector(0, 0, 0));
        EXPECT_EQ(mesh->Planes()[2], Plane(Vector(0, -1, 0), 0));
    }
    EXPECT_NE(copy.Triangles(), assigned.Triangles());

    KcTriangleMesh grown = copy;
    // Fills the free place in the third mesh; the copy it was made from must stay at 3 triangles.
    EXPECT_TRUE(grown.AddTriangle(3, 2, 1));
    EXPECT_EQ(grown.TriangleCount(), 4u);
    EXPECT_EQ(copy.TriangleCount(), 3u);
}

TEST(TriangleMesh, SetTrianglesTakesOverAnArray)
{
    KcTriangleMesh mesh = SmallMesh();
    auto triangles = std::make_unique<KcTriangleIndexed[]>(2);
    triangles[0].Set(3, 2, 1, 0);
    triangles[1].Set(4, 3, 2, 1);
    // Remembered before the move, which leaves the unique pointer empty. The mesh must keep this
    // very array instead of copying it.
    const KcTriangleIndexed* installed = triangles.get();
    mesh.SetTriangles(std::move(triangles), 2);
    EXPECT_EQ(mesh.Triangles(), installed);
    EXPECT_EQ(mesh.MaxTriangles(), 2u);

    Vertices vertices = mesh.Vertices();
    KcTriangleMesh::tPlanes planes = mesh.Planes();
    // Cut to one plane for each of the two new triangles.
    planes.SetSize(2);
    mesh.SetVertices(vertices);
    mesh.SetPlanes(planes);
    ASSERT_EQ(mesh.TriangleCount(), 2u);
    EXPECT_EQ(mesh.TriangleVertex(1, 0), Vector(0, 0, 0));
    // The array came with exactly two places, and both are in use.
    EXPECT_FALSE(mesh.AddTriangle(0, 1, 2));

    // Without an array the given count of 7 is ignored and the maximum becomes 0.
    mesh.SetTriangles(nullptr, 7);
    EXPECT_EQ(mesh.MaxTriangles(), 0u);
}

}  // namespace
