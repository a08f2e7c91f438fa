#pragma once

class KcLWO;
class KcTriangleMesh;

// Turns a LightWave object into a triangle mesh: the points become the
// vertices and every polygon is split into a fan from its first corner.
class KcLWOTriangulator
{
public:
    KcLWOTriangulator();
    ~KcLWOTriangulator();
    KcLWOTriangulator(const KcLWOTriangulator&) = delete;
    KcLWOTriangulator& operator=(const KcLWOTriangulator&) = delete;

    // Only triangles whose third corner lies at least 1e-6 from the line
    // through the first two are kept: coinciding first corners, or a corner
    // that is not a number, drop the triangle. False only when the triangle
    // array cannot be allocated.
    bool BuildMesh(KcLWO& lwo, KcTriangleMesh& mesh);
};
