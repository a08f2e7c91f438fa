#include "engine/world/LWOTriangulator.h"

#include "engine/resources/LWO.h"
#include "engine/world/TriangleMesh.h"

namespace
{
using tVector = KcGenericVector<float>;

constexpr double degenerate_distance = 1e-6;

KcGenericVector<double> Precise(const tVector& v)
{
    return {v.x, v.y, v.z};
}

// Distance of c from the line through a and b, compared squared so that no
// root is taken. Worked in double, where the squares of float corners neither
// overflow nor vanish; a corner that is not a number reaches no distance.
bool IsDegenerate(const tVector& a, const tVector& b, const tVector& c)
{
    const KcGenericVector<double> edge = Precise(b) - Precise(a);
    const double edgeSquared = edge.LengthSquared();
    if (edgeSquared == 0)
        return true;
    const double areaSquared = edge.Cross(Precise(c) - Precise(a)).LengthSquared();
    return !(areaSquared >= degenerate_distance * degenerate_distance * edgeSquared);
}

// Each polygon of n corners gives at most n - 2 triangles.
std::uint64_t CandidateCount(const KcArray<KcLWO::sPolygon>& polygons)
{
    std::uint64_t count = 0;
    for (unsigned i = 0; i < polygons.Count(); ++i)
        if (polygons[i].m_vertices.Count() > 2)
            count += polygons[i].m_vertices.Count() - 2;
    return count;
}

// A corner beyond the points (possible only in an object built by hand)
// leaves the normal zero.
tVector FanNormal(const KcArray<tVector>& points, unsigned a, unsigned b, unsigned c)
{
    if (a >= points.Count() || b >= points.Count() || c >= points.Count())
        return tVector(0, 0, 0);
    tVector normal = (points[b] - points[a]).Cross(points[c] - points[b]);
    normal.Normalise();
    return normal;
}
}  // namespace

KcLWOTriangulator::KcLWOTriangulator() = default;

KcLWOTriangulator::~KcLWOTriangulator() = default;

bool KcLWOTriangulator::Triangulate(const KcLWO& lwo)
{
    const KcArray<KcLWO::sPolygon>& polygons = lwo.Polygons();
    const KcArray<tVector>& points = lwo.Points();
    // The reader keeps polygons to what the file holds, so the count is
    // bounded by the file's size and fits the 32-bit maximum.
    const std::uint64_t count = CandidateCount(polygons);
    m_triangles.Clear(true);
    if (count > UINT32_MAX)
        return false;
    m_triangles.SetCapacity(static_cast<unsigned>(count));
    for (unsigned p = 0; p < polygons.Count(); ++p) {
        const KcLWO::sPolygon& polygon = polygons[p];
        for (unsigned k = 2; k < polygon.m_vertices.Count(); ++k) {
            sTriangle triangle;
            triangle.m_vertices[0] = polygon.m_vertices[0];
            triangle.m_vertices[1] = polygon.m_vertices[k - 1];
            triangle.m_vertices[2] = polygon.m_vertices[k];
            triangle.m_surface = static_cast<std::uint16_t>(polygon.m_surface);
            triangle.m_normal =
                FanNormal(points, triangle.m_vertices[0], triangle.m_vertices[1], triangle.m_vertices[2]);
            m_triangles.Add(triangle);
        }
    }
    return true;
}

bool KcLWOTriangulator::BuildMesh(KcLWO& lwo, KcTriangleMesh& mesh)
{
    const KcArray<tVector>& points = lwo.Points();
    mesh.SetMaxVertices(points.Count());
    mesh.AddVertices(points);
    if (!Triangulate(lwo) || !mesh.SetMaxTriangles(m_triangles.Count()))
        return false;
    const KcTriangleMesh::tVertices& vertices = mesh.Vertices();
    for (unsigned i = 0; i < m_triangles.Count(); ++i) {
        const std::uint16_t* corner = m_triangles[i].m_vertices;
        if (!IsDegenerate(vertices[corner[0]], vertices[corner[1]], vertices[corner[2]]))
            mesh.AddTriangle(corner[0], corner[1], corner[2]);
    }
    return true;
}
