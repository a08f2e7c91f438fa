#pragma once

#include "engine/utils/Array.h"
#include "engine/utils/Bounds.h"
#include "engine/utils/Line.h"
#include "engine/utils/Matrix.h"
#include "engine/utils/Plane.h"
#include "engine/utils/Vector.h"

#include <algorithm>
#include <cstdint>

class KcTransform;

// Three corners and the plane they lie in. The plane comes from whoever builds
// the triangle and is never recomputed; its normal points to the front side.
class KcTriangle
{
public:
    using tVector = KcGenericVector<float>;
    using tPlane = KcGenericPlane<float>;
    using tMatrix4x4 = KcGenericMatrix4x4<float>;

    KcTriangle() = default;
    KcTriangle(const tVector& v0, const tVector& v1, const tVector& v2, const tPlane& plane) { Set(v0, v1, v2, plane); }

    void Set(const tVector& v0, const tVector& v1, const tVector& v2, const tPlane& plane)
    {
        m_vertices[0] = v0;
        m_vertices[1] = v1;
        m_vertices[2] = v2;
        m_plane = plane;
    }

    // Any index above 2 reads vertex 2: never outside the triangle.
    const tVector& Vertex(unsigned i) const { return m_vertices[std::min(i, 2u)]; }
    const tVector& operator[](unsigned i) const { return Vertex(i); }
    const tPlane& PlaneEquation() const { return m_plane; }
    const tVector& Normal() const { return m_plane.normal; }

    // From vertex i to the next one round; any index above 2 gives edge 2.
    KcLine Edge(unsigned i) const;
    KcBounds BoundingBox() const { return KcBounds(*this); }

    tVector Centroid() const { return CalculateCentroid(m_vertices); }
    // The mean of the corners, which is where the medians cross. Crossing the
    // medians in single precision goes badly wrong for thin triangles and has
    // no answer for corners on one line.
    static tVector CalculateCentroid(const tVector& v0, const tVector& v1, const tVector& v2)
    {
        return (v0 + v1 + v2) / 3.0f;
    }
    static tVector CalculateCentroid(const tVector vertices[3])
    {
        return CalculateCentroid(vertices[0], vertices[1], vertices[2]);
    }

    // In place, the normal renormalised after the plane is transformed.
    void Transform(const tMatrix4x4& m);
    // A transformed copy whose normal is left as the matrix makes it.
    KcTriangle Transform(const tMatrix4x4& m) const;
    // The corners go through the whole chain, the plane through the first
    // node's matrix with d scaled by the second node's scale.
    void Transform(const KcTransform& t);

    // Touching counts. Decided on the stored planes with no tolerance: only an
    // exact 0 lies on a plane.
    bool IsIntersecting(const KcTriangle& other) const { return CalculateIntersection(*this, other); }
    static bool CalculateIntersection(const KcTriangle& a, const KcTriangle& b);

    // Only segments that enter the plane from the front count. t receives the
    // crossing's parameter; the answer is whether 0 <= t < limit.
    bool LineSegmentPlaneTest(const KcLine& line, float limit, float& t) const;
    bool IsIntersectingPlane(const KcLine& line, float& t) const { return LineSegmentPlaneTest(line, 1, t); }
    // t is the limit on entry and the hit's parameter on a hit; a miss leaves it.
    bool IsIntersecting(const KcLine& line, float& t) const;

    // Squared distance to the nearest point of the triangle.
    float DistanceTo(const tVector& p) const;

private:
    // Corners and plane through m, the normal as the matrix leaves it.
    void MoveBy(const tMatrix4x4& m);

    tVector m_vertices[3];
    tPlane m_plane;
};

// A triangle of a mesh: indices into the mesh's vertex and plane arrays.
class KcTriangleIndexed
{
public:
    using tVector = KcGenericVector<float>;
    using tVertices = KcArray<KcGenericVector<float>>;
    using tPlanes = KcArray<KcGenericPlane<float>>;

    KcTriangleIndexed() = default;
    KcTriangleIndexed(uint32_t i0, uint32_t i1, uint32_t i2, uint32_t plane) { Set(i0, i1, i2, plane); }

    void Set(uint32_t i0, uint32_t i1, uint32_t i2, uint32_t plane)
    {
        m_vertices[0] = i0;
        m_vertices[1] = i1;
        m_vertices[2] = i2;
        m_plane = plane;
    }

    // Any j above 2 reads the index of vertex 2.
    uint32_t VertexIndex(unsigned j) const { return m_vertices[std::min(j, 2u)]; }
    uint32_t PlaneIndex() const { return m_plane; }

    // The indices must lie within the arrays passed.
    const tVector& Vertex(unsigned j, const tVertices& vertices) const { return vertices[VertexIndex(j)]; }
    void Get(const tVertices& vertices, tVector out[3]) const;
    const tVector& Normal(const tPlanes& planes) const { return planes[m_plane].normal; }
    tVector Centroid(const tVertices& vertices) const;
    // The triangle built from the arrays, transformed in place by m.
    KcTriangle Transform(const tVertices& vertices, const tPlanes& planes, const KcGenericMatrix4x4<float>& m) const;

private:
    uint32_t m_vertices[3];
    uint32_t m_plane;
};
