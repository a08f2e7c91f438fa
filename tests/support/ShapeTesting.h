#pragma once

// Bounding spheres and line segments made in one expression, for the tests of
// the shapes that meet them.

#include "engine/utils/BoundingSphere.h"
#include "engine/utils/Line.h"
#include "engine/utils/Vector.h"

namespace KnShapeTesting
{

inline KcBoundingSphere Sphere(const KcGenericVector<float>& centre, float radius)
{
    KcBoundingSphere sphere;
    sphere.SetPosition(centre);
    sphere.SetRadius(radius);
    return sphere;
}

inline KcLine Segment(const KcGenericVector<float>& start, const KcGenericVector<float>& end)
{
    KcLine line;
    line.Set(start, end);
    return line;
}

}  // namespace KnShapeTesting
