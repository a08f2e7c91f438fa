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

    // Triangles whose third corner lies within 1e-6 of the line through the
    // first two, or whose first two corners coincide, are dropped. False only
    // when the triangle array cannot be allocated.
    bool BuildMesh(KcLWO& lwo, KcTriangleMesh& mesh);
};
