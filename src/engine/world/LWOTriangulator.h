#pragma once

#include <cstdint>

#include "engine/utils/Array.h"
#include "engine/utils/Vector.h"

class KcLWO;
class KcTriangleMesh;

// Turns a LightWave object into triangles: every polygon is split into a fan
// from its first corner.
class KcLWOTriangulator
{
public:
    struct sTriangle
    {
        std::uint16_t m_vertices[3] = {0, 0, 0};  // into the object's points
        std::uint16_t m_surface = 0;
        KcGenericVector<float> m_normal{0, 0, 0};  // unit length unless degenerate
    };

    KcLWOTriangulator();
    ~KcLWOTriangulator();
    KcLWOTriangulator(const KcLWOTriangulator&) = delete;
    KcLWOTriangulator& operator=(const KcLWOTriangulator&) = delete;

    // Replaces the triangles with the fans of the object's polygons. False
    // only when the array cannot be sized.
    bool Triangulate(const KcLWO& lwo);
    const KcArray<sTriangle>& Triangles() const { return m_triangles; }

    // Only triangles whose third corner lies at least 1e-6 from the line
    // through the first two are kept: coinciding first corners, or a corner
    // that is not a number, drop the triangle. False only when the triangle
    // array cannot be allocated.
    bool BuildMesh(KcLWO& lwo, KcTriangleMesh& mesh);

private:
    KcArray<sTriangle> m_triangles;
};
