#include "engine/world/TriangleMesh.h"

#include "engine/utils/Transform.h"

#include <algorithm>
#include <new>

namespace
{

using tVertices = KcTriangleMesh::tVertices;
using tPlanes = KcTriangleMesh::tPlanes;

// Sizes the targets to the sources and moves each element across; a source may
// be its own target, since element i is read before it is written.
template<class VertexMove, class PlaneMove>
void FillMoved(tVertices& vertices, tPlanes& planes, const tVertices& fromVertices, const tPlanes& fromPlanes,
               VertexMove moveVertex, PlaneMove movePlane)
{
    vertices.SetSize(fromVertices.Count());
    for (unsigned i = 0; i < fromVertices.Count(); ++i) {
        KcTriangleMesh::tVector v = fromVertices[i];
        moveVertex(v);
        vertices[i] = v;
    }
    planes.SetSize(fromPlanes.Count());
    for (unsigned i = 0; i < fromPlanes.Count(); ++i) {
        KcTriangleMesh::tPlane p = fromPlanes[i];
        movePlane(p);
        planes[i] = p;
    }
}

}  // namespace

KcTriangleMesh::KcTriangleMesh(const KcTriangleMesh& other) : KcTriangleMesh()
{
    *this = other;
}

KcTriangleMesh& KcTriangleMesh::operator=(const KcTriangleMesh& other)
{
    if (this == &other)
        return *this;
    m_vertices = other.m_vertices;
    m_planes = other.m_planes;
    ReplaceTriangles(other.m_maxTriangles, other.m_triangles.get(), other.TrianglesHeld());
    return *this;
}

bool KcTriangleMesh::ReplaceTriangles(unsigned n, const KcTriangleIndexed* from, unsigned kept)
{
    KcTriangleIndexed* block = n > 0 ? new (std::nothrow) KcTriangleIndexed[n] : nullptr;
    if (n > 0 && block == nullptr) {
        m_triangles.reset();
        m_maxTriangles = 0;
        m_planes.Clear(true);
        return false;
    }
    // Copied before the old array goes, since from may be it.
    std::copy_n(from, std::min(kept, n), block);
    m_triangles.reset(block);
    m_maxTriangles = n;
    return true;
}

bool KcTriangleMesh::SetMaxTriangles(unsigned n)
{
    if (!ReplaceTriangles(n, m_triangles.get(), TrianglesHeld()))
        return false;
    m_planes.SetCapacity(n);
    return true;
}

void KcTriangleMesh::SetTriangles(std::unique_ptr<KcTriangleIndexed[]> triangles, unsigned size)
{
    m_maxTriangles = triangles ? size : 0;
    m_triangles = std::move(triangles);
}

void KcTriangleMesh::AddVertices(const tVertices& vertices)
{
    if (vertices.Count() > m_vertices.Count())
        m_vertices.SetSize(vertices.Count());
    for (unsigned i = 0; i < vertices.Count(); ++i)
        m_vertices[i] = vertices[i];
}

bool KcTriangleMesh::Holds(const tVector& v0, const tVector& v1, const tVector& v2) const
{
    for (unsigned k = 0; k < TriangleCount(); ++k) {
        tVector held[3];
        GetVertices(k, held);
        if (held[0] == v0 && held[1] == v1 && held[2] == v2)
            return true;
    }
    return false;
}

bool KcTriangleMesh::AddTriangle(uint32_t i0, uint32_t i1, uint32_t i2)
{
    const unsigned count = m_vertices.Count();
    const unsigned k = TriangleCount();
    if (i0 >= count || i1 >= count || i2 >= count || k >= m_maxTriangles)
        return false;
    // Read through a const view so that no index grows the array.
    const tVertices& v = m_vertices;
    if (Holds(v[i0], v[i1], v[i2]))
        return true;
    tVector normal = (v[i1] - v[i0]).Cross(v[i2] - v[i0]);
    normal.Normalise();
    m_planes.Add(tPlane(normal, -normal.Dot(v[i0])));
    m_triangles[k].Set(i0, i1, i2, k);
    return true;
}

KcTriangle KcTriangleMesh::Triangle(unsigned i) const
{
    const KcTriangleIndexed& t = m_triangles[i];
    return KcTriangle(t.Vertex(0, m_vertices), t.Vertex(1, m_vertices), t.Vertex(2, m_vertices), m_planes[i]);
}

void KcTriangleMesh::Transform(const tVertices& vertices, const tPlanes& planes, const KcGenericMatrix4x4<float>& m)
{
    FillMoved(
        m_vertices, m_planes, vertices, planes, [&m](tVector& v) { v *= m; },
        [&m](tPlane& p) {
            p.Transform(m);
            p.normal.Normalise();
        });
}

void KcTriangleMesh::Transform(const tVertices& vertices, const tPlanes& planes, const KcTransform& t)
{
    const KcGenericMatrix4x4<float> first = t.Matrix();
    FillMoved(
        m_vertices, m_planes, vertices, planes, [&t](tVector& v) { t.Transform(v); },
        [&first](tPlane& p) { p.Transform(first); });
}
