#pragma once

// Triangles for the geometry tests, with their plane made from the corners the
// way a mesh makes it.

#include "engine/world/Triangle.h"

namespace KnTriangleTesting
{

inline KcTriangle Flat(const KcGenericVector<float>& v0, const KcGenericVector<float>& v1,
                       const KcGenericVector<float>& v2)
{
    KcGenericVector<float> normal = (v1 - v0).Cross(v2 - v0);
    normal.Normalise();
    return KcTriangle(v0, v1, v2, KcGenericPlane<float>(normal, -normal.Dot(v0)));
}

}  // namespace KnTriangleTesting
