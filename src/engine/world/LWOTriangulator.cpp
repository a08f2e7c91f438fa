#include "engine/world/LWOTriangulator.h"

#include <cstdint>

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

void AddFan(const KcLWO::sPolygon& polygon, KcTriangleMesh& mesh)
{
    if (polygon.m_vertices.Count() < 3)
        return;
    const KcTriangleMesh::tVertices& vertices = mesh.Vertices();
    const unsigned first = polygon.m_vertices[0];
    for (unsigned k = 1; k + 1 < polygon.m_vertices.Count(); ++k) {
        const unsigned second = polygon.m_vertices[k];
        const unsigned third = polygon.m_vertices[k + 1];
        if (!IsDegenerate(vertices[first], vertices[second], vertices[third]))
            mesh.AddTriangle(first, second, third);
    }
}
}  // namespace

KcLWOTriangulator::KcLWOTriangulator() = default;

KcLWOTriangulator::~KcLWOTriangulator() = default;

bool KcLWOTriangulator::BuildMesh(KcLWO& lwo, KcTriangleMesh& mesh)
{
    const KcArray<KcGenericVector<float>>& points = lwo.Points();
    mesh.SetMaxVertices(points.Count());
    mesh.AddVertices(points);
    // The reader keeps polygons to what the file holds, so the count is
    // bounded by the file's size and fits the 32-bit maximum.
    const std::uint64_t candidates = CandidateCount(lwo.Polygons());
    if (candidates > UINT32_MAX || !mesh.SetMaxTriangles(static_cast<unsigned>(candidates)))
        return false;
    const KcArray<KcLWO::sPolygon>& polygons = lwo.Polygons();
    for (unsigned i = 0; i < polygons.Count(); ++i)
        AddFan(polygons[i], mesh);
    return true;
}
