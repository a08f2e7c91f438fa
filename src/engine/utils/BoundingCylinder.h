#pragma once

#include "engine/utils/BoundingSphere.h"
#include "engine/utils/Line.h"
#include "engine/utils/Matrix.h"
#include "engine/utils/Transform.h"
#include "engine/utils/Vector.h"

// A capsule: every point within the radius of the axis segment. Only the
// squared radius is kept.
class KcBoundingCylinder
{
public:
    using tVector = KcGenericVector<float>;

    KcBoundingCylinder() { Reset(); }

    // Until SetLine the axis is a segment of no length at the origin.
    void Reset()
    {
        m_axis.Set(tVector(KZero), tVector(KZero));
        m_radiusSquared = 0;
    }

    void SetLine(const KcLine& axis) { m_axis = axis; }
    const KcLine& Line() const { return m_axis; }

    void SetRadius(float r) { m_radiusSquared = r * r; }
    float Radius() const { return KSqrt(m_radiusSquared); }
    float RadiusSquared() const { return m_radiusSquared; }

    bool operator==(const KcBoundingCylinder&) const = default;

    // A 3x3 turns the axis direction only.
    void Transform(const KcGenericMatrix3x3<float>& m) { m_axis.Transform(m); }
    void Transform(const KcTransform& t) { t.Transform(m_axis); }

    bool IsIntersecting(const tVector& point) const { return m_axis.SegmentDistanceToPoint(point) <= m_radiusSquared; }
    // The bound is the sum of the squared radii, as the space partition's leaf
    // tests use, not the square of the summed radii.
    bool IsIntersecting(const KcBoundingSphere& sphere) const
    {
        return m_axis.SegmentDistanceToPoint(sphere.Position()) <= m_radiusSquared + sphere.RadiusSquared();
    }

private:
    KcLine m_axis;
    float m_radiusSquared;
};
