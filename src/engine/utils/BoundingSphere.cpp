/*
 * Grows bounding spheres and tests them against other shapes using squared distances. Box and
 * cylinder tests are passed to those shapes, while Union folds an array together through the
 * sphere Add. New radii go through SetRadius so that the stored square stays matched.
 */
#include "engine/utils/BoundingSphere.h"

#include "engine/utils/BoundingCylinder.h"
#include "engine/utils/Bounds.h"
#include "engine/utils/Line.h"
#include "engine/utils/Transform.h"

void KcBoundingSphere::Transform(const KcTransform& t)
{
    t.Transform(m_centre);
}

bool KcBoundingSphere::IsIntersecting(const tVector& a, const tVector& b, float bound)
{
    float sum = 0;
    for (unsigned i = 0; i < 3; ++i) {
        sum += KSquare(a[i] - b[i]);
        // Squares only add to the sum, so once it passes the bound no later axis can bring it
        // back.
        if (sum > bound)
            return false;
    }
    return true;
}

bool KcBoundingSphere::IsIntersecting(const KcLine& line) const
{
    return line.SegmentDistanceToPoint(m_centre) <= m_radiusSquared;
}

bool KcBoundingSphere::IsIntersecting(const KcBounds& bounds) const
{
    return bounds.IsIntersecting(*this);
}

bool KcBoundingSphere::IsIntersecting(const KcBoundingCylinder& cylinder) const
{
    return cylinder.IsIntersecting(*this);
}

void KcBoundingSphere::Add(const tVector& point)
{
    const float distanceSquared = (point - m_centre).LengthSquared();
    if (distanceSquared > m_radiusSquared)
        SetRadius(KSqrt(distanceSquared));
}

void KcBoundingSphere::Add(const KcBoundingSphere& other)
{
    tVector u = other.m_centre - m_centre;
    const float distance = u.Length();
    // Centres this close give no usable direction, and the division below could be by zero, so the
    // larger radius wins.
    if (distance < KMathEpsilon) {
        if (other.m_radius > m_radius)
            SetRadius(other.m_radius);
        return;
    }
    u = u / distance;
    // The far points of the two spheres along the line of their centres span
    // the diameter of the sphere around both.
    const tVector p1 = m_centre - u * m_radius;
    const tVector p2 = other.m_centre + u * other.m_radius;
    const float r = (p2 - p1).Length() * 0.5f;
    // r is half the sum of the distance and both radii, so a radius at or above it already covers
    // the other sphere. Radii 5 and 1 with centres 2 apart give r = 4, and the first sphere stays.
    const bool thisEncloses = m_radius >= r;
    const bool otherEncloses = other.m_radius >= r;
    if (thisEncloses && !otherEncloses)
        return;
    if (otherEncloses && !thisEncloses) {
        *this = other;
        return;
    }
    m_centre = (p1 + p2) * 0.5f;
    SetRadius(r);
}

void KcBoundingSphere::Union(const KcArray<KcBoundingSphere>& spheres)
{
    if (spheres.Count() == 0) {
        Reset();
        return;
    }
    *this = spheres[0];
    for (unsigned i = 1; i < spheres.Count(); ++i)
        Add(spheres[i]);
}
