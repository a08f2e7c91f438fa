/*
 * Tests a sphere against a triangle in two ways: one compares bounding boxes only, the other tries
 * the corners, then the plane, then a diameter along the triangle's normal.
 */
#include "engine/utils/BoundingSphere.h"

#include "engine/utils/Bounds.h"
#include "engine/utils/Line.h"
#include "engine/world/Triangle.h"

// The world half of KcBoundingSphere: the tests against triangles.

bool KcBoundingSphere::IsIntersecting(const KcTriangle& triangle) const
{
    return KcBounds(*this).IsIntersecting(triangle.BoundingBox());
}

bool KcBoundingSphere::IsIntersecting2(const KcTriangle& triangle) const
{
    for (unsigned i = 0; i < 3; ++i)
        if (IsIntersecting(triangle.Vertex(i)))
            return true;
    // A plane value equal to the radius already counts as a miss.
    if (KAbs(triangle.PlaneEquation().Evaluate(m_centre)) >= m_radius)
        return false;
    const tVector reach = triangle.Normal() * m_radius;
    KcLine diameter;
    diameter.Set(m_centre + reach, m_centre - reach);
    float t = 1;
    return triangle.IsIntersecting(diameter, t) && t >= 0;
}
