/*
 * Stores a triangle mesh as shared vertices, one plane per triangle and an array of vertex
 * indices, and drops triangles whose positions are already held. Vertices go in first, because
 * AddTriangle turns down an index that has no vertex and works out the plane from the positions.
 * Repeats are found through a hash table of triangle numbers that is filled lazily: the other
 * changes to the arrays empty it through ForgetIndex, and the next AddTriangle that passes its
 * checks fills it again through UpdateIndex.
 */
#include "engine/world/TriangleMesh.h"

#include "engine/utils/Transform.h"

#include <algorithm>
#include <bit>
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

// Equal positions hash alike: the two zeros compare equal, so both hash as +0.
std::size_t PositionHash(const KcTriangleMesh::tVector corners[3])
{
    std::uint64_t h = 0xcbf29ce484222325u;
    for (unsigned j = 0; j < 3; ++j)
        for (float f : {corners[j].x, corners[j].y, corners[j].z}) {
            h = (h ^ (f == 0 ? 0u : std::bit_cast<std::uint32_t>(f))) * 0x100000001b3u;
            // Brings high bits down, because Slot keeps only the low bits of the hash.
            h ^= h >> 29;
        }
    return static_cast<std::size_t>(h ^ (h >> 32));
}

// Compares corner by corner, so A, B, C and B, C, A count as two different triangles.
bool SamePositions(const KcTriangleMesh::tVector a[3], const KcTriangleMesh::tVector b[3])
{
    return a[0] == b[0] && a[1] == b[1] && a[2] == b[2];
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
    // The planes go before the triangles: if ReplaceTriangles cannot allocate, it clears them
    // again, which leaves a mesh with vertices and no triangles.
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
        // TriangleCount() is the plane count, so this makes it 0. The index may stay stale: with a
        // maximum of 0 AddTriangle returns before reading it, and both methods that set a new
        // maximum forget it.
        m_planes.Clear(true);
        return false;
    }
    // Copied before the old array goes, since from may be it.
    std::copy_n(from, std::min(kept, n), block);
    ForgetIndex();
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
    // Tested before the move below empties the pointer. A null array gives a maximum of 0 whatever
    // size says.
    m_maxTriangles = triangles ? size : 0;
    m_triangles = std::move(triangles);
    ForgetIndex();
}

void KcTriangleMesh::AddVertices(const tVertices& vertices)
{
    // Only grows: with 8 vertices held and 3 given, slots 0 to 2 are overwritten and 3 to 7 stay.
    if (vertices.Count() > m_vertices.Count())
        m_vertices.SetSize(vertices.Count());
    for (unsigned i = 0; i < vertices.Count(); ++i)
        m_vertices[i] = vertices[i];
    ForgetIndex();
}

void KcTriangleMesh::ForgetIndex()
{
    m_index.clear();
    m_indexed = 0;
    m_indexCount = 0;
}

// A held triangle whose indices have no vertex (the arrays were replaced
// under it) can match nothing and stays out.
void KcTriangleMesh::UpdateIndex()
{
    const unsigned count = m_vertices.Count();
    for (const unsigned held = TrianglesHeld(); m_indexed < held; ++m_indexed) {
        const KcTriangleIndexed& t = m_triangles[m_indexed];
        if (t.VertexIndex(0) >= count || t.VertexIndex(1) >= count || t.VertexIndex(2) >= count)
            continue;
        // Comes before Slot, since growing the table moves the entries to other slots.
        ReserveIndexEntry();
        tVector corners[3];
        GetVertices(m_indexed, corners);
        const std::size_t slot = Slot(corners);
        // A repeat among the held triangles finds the slot taken; the first one keeps it and the
        // count stays.
        if (m_index[slot] == no_triangle) {
            m_index[slot] = m_indexed;
            ++m_indexCount;
        }
    }
}

void KcTriangleMesh::ReserveIndexEntry()
{
    // With 64 slots the 32nd entry still fits (2 * 32 = 64); the 33rd needs 66 and doubles the
    // table to 128.
    if (2 * (std::size_t(m_indexCount) + 1) <= m_index.size())
        return;
    std::vector<uint32_t> entries = std::move(m_index);
    // Starting at 64 and doubling keeps the size a power of two, which the mask in Slot relies on.
    m_index.assign(std::max<std::size_t>(64, 2 * entries.size()), no_triangle);
    for (uint32_t k : entries)
        if (k != no_triangle) {
            tVector corners[3];
            GetVertices(k, corners);
            m_index[Slot(corners)] = k;
        }
}

std::size_t KcTriangleMesh::Slot(const tVector corners[3]) const
{
    // Needs a table that is not empty, so ReserveIndexEntry must have run. The probe wraps at the
    // end and stops because at least half the slots are free.
    const std::size_t mask = m_index.size() - 1;
    for (std::size_t slot = PositionHash(corners) & mask;; slot = (slot + 1) & mask) {
        const uint32_t k = m_index[slot];
        tVector held[3];
        if (k == no_triangle)
            return slot;
        GetVertices(k, held);
        if (SamePositions(held, corners))
            return slot;
    }
}

bool KcTriangleMesh::AddTriangle(uint32_t i0, uint32_t i1, uint32_t i2)
{
    const unsigned count = m_vertices.Count();
    const unsigned k = TriangleCount();
    if (i0 >= count || i1 >= count || i2 >= count || k >= m_maxTriangles)
        return false;
    // Read through a const view so that no index grows the array.
    const tVertices& v = m_vertices;
    UpdateIndex();
    ReserveIndexEntry();
    const tVector corners[3] = {v[i0], v[i1], v[i2]};
    const std::size_t slot = Slot(corners);
    // A repeat counts as success and changes nothing. The limits were checked first, so a full
    // array refuses even a repeat.
    if (m_index[slot] != no_triangle)
        return true;
    tVector normal = (v[i1] - v[i0]).Cross(v[i2] - v[i0]);
    normal.Normalise();
    // The second value makes the plane pass through corner i0: corners (0,0,2), (1,0,2), (0,1,2)
    // give normal (0,0,1) and -2. Adding the plane raises TriangleCount(), which is why k was read
    // earlier.
    m_planes.Add(tPlane(normal, -normal.Dot(v[i0])));
    m_triangles[k].Set(i0, i1, i2, k);
    m_index[slot] = k;
    ++m_indexCount;
    // The new triangle is already in the table, so the next UpdateIndex has nothing to catch up
    // on.
    m_indexed = k + 1;
    return true;
}

KcTriangle KcTriangleMesh::Triangle(unsigned i) const
{
    const KcTriangleIndexed& t = m_triangles[i];
    return KcTriangle(t.Vertex(0, m_vertices), t.Vertex(1, m_vertices), t.Vertex(2, m_vertices), m_planes[i]);
}

void KcTriangleMesh::Transform(const tVertices& vertices, const tPlanes& planes, const KcGenericMatrix4x4<float>& m)
{
    // The hash depends on positions, which are about to change. The triangle entries are left as
    // they are, so they must suit the numbering of the source arrays.
    ForgetIndex();
    FillMoved(
        m_vertices, m_planes, vertices, planes, [&m](tVector& v) { v *= m; },
        [&m](tPlane& p) {
            p.Transform(m);
            p.normal.Normalise();
        });
}

void KcTriangleMesh::Transform(const tVertices& vertices, const tPlanes& planes, const KcTransform& t)
{
    ForgetIndex();
    const KcGenericMatrix4x4<float> first = t.Matrix();
    FillMoved(
        m_vertices, m_planes, vertices, planes, [&t](tVector& v) { t.Transform(v); },
        [&first](tPlane& p) { p.Transform(first); });
}
