#pragma once

#include "engine/utils/Array.h"
#include "engine/utils/Matrix.h"
#include "engine/utils/Plane.h"
#include "engine/utils/Vector.h"
#include "engine/world/Triangle.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

class KcTransform;

// The shared vertices, the planes and the indexed triangles of one hull.
// Triangle k uses plane k, so the plane count is the triangle count; the
// triangle array is sized up front and holds at most that many.
class KcTriangleMesh
{
public:
    using tVector = KcGenericVector<float>;
    using tPlane = KcGenericPlane<float>;
    using tVertices = KcArray<tVector>;
    using tPlanes = KcArray<tPlane>;

    KcTriangleMesh() = default;
    // A copy owns a triangle array of its own.
    KcTriangleMesh(const KcTriangleMesh& other);
    KcTriangleMesh& operator=(const KcTriangleMesh& other);

    // A new triangle array of n entries; the triangles and their planes are
    // kept up to n. False, leaving no triangles at all, when the array cannot
    // be allocated.
    bool SetMaxTriangles(unsigned n);
    unsigned MaxTriangles() const { return m_maxTriangles; }
    void SetMaxVertices(unsigned n)
    {
        m_vertices.SetCapacity(n);
        ForgetIndex();
    }

    // Element i goes to vertex slot i: from slot 0, not after the vertices held.
    void AddVertices(const tVertices& vertices);
    // Appends the triangle and its plane. False, adding nothing, when an index
    // has no vertex or the triangle array is full. The same three positions in
    // the same order as a triangle already held are not added again; held
    // triangles are found through a hash of their positions, so each addition
    // costs the same however many are held.
    bool AddTriangle(uint32_t i0, uint32_t i1, uint32_t i2);

    unsigned TriangleCount() const { return m_planes.Count(); }
    unsigned VertexCount() const { return m_vertices.Count(); }

    const tVertices& Vertices() const { return m_vertices; }
    const tPlanes& Planes() const { return m_planes; }
    const tPlanes& PlaneEquations() const { return m_planes; }
    const KcTriangleIndexed* Triangles() const { return m_triangles.get(); }

    void SetVertices(const tVertices& vertices)
    {
        m_vertices = vertices;
        ForgetIndex();
    }
    void SetPlanes(const tPlanes& planes)
    {
        m_planes = planes;
        ForgetIndex();
    }
    // Takes over an array of size entries, which becomes the maximum. Its
    // first TriangleCount() entries must index this mesh's arrays.
    void SetTriangles(std::unique_ptr<KcTriangleIndexed[]> triangles, unsigned size);

    // i must be below TriangleCount().
    const KcTriangleIndexed& IndexedTriangle(unsigned i) const { return m_triangles[i]; }
    const KcTriangleIndexed& operator[](unsigned i) const { return m_triangles[i]; }
    const tVector& TriangleVertex(unsigned i, unsigned j) const { return m_triangles[i].Vertex(j, m_vertices); }
    void GetVertices(unsigned i, tVector out[3]) const { m_triangles[i].Get(m_vertices, out); }
    KcTriangle Triangle(unsigned i) const;
    tVector Centroid(unsigned i) const { return m_triangles[i].Centroid(m_vertices); }

    // Fill this mesh from source arrays, which may be this mesh's own: every
    // vertex as a point and every plane through the matrix, normals renormalised.
    void Transform(const tVertices& vertices, const tPlanes& planes, const KcGenericMatrix4x4<float>& m);
    // The same through a chain for the vertices; the planes go through the
    // first node's matrix alone and keep the length it gives their normals.
    void Transform(const tVertices& vertices, const tPlanes& planes, const KcTransform& t);

private:
    // A new array of n entries that starts with the first kept entries of
    // from. False, clearing the planes as well, when it cannot be allocated.
    bool ReplaceTriangles(unsigned n, const KcTriangleIndexed* from, unsigned kept);
    // The entries in use that the triangle array really holds.
    unsigned TrianglesHeld() const { return std::min(TriangleCount(), m_maxTriangles); }
    // The index of held triangles by position: open addressing over triangle
    // numbers, rebuilt from the held triangles after anything but AddTriangle
    // changes them or their vertices.
    static constexpr uint32_t no_triangle = UINT32_MAX;
    void ForgetIndex();
    // Indexes the held triangles not indexed yet.
    void UpdateIndex();
    // Keeps the table at most half full with one more entry.
    void ReserveIndexEntry();
    // The slot holding a triangle with these positions, or the empty slot
    // where it would go.
    std::size_t Slot(const tVector corners[3]) const;

    tVertices m_vertices;
    tPlanes m_planes;
    std::unique_ptr<KcTriangleIndexed[]> m_triangles;
    unsigned m_maxTriangles = 0;
    std::vector<uint32_t> m_index;
    unsigned m_indexed = 0;
    unsigned m_indexCount = 0;
};
