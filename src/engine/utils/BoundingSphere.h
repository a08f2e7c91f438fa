#pragma once

#include "engine/utils/Array.h"
#include "engine/utils/Matrix.h"
#include "engine/utils/Vector.h"

class KcBoundingCylinder;
class KcBounds;
class KcLine;
class KcTransform;
class KcTriangle;

// A sphere keeping its squared radius beside the radius, since every test
// compares squared distances.
class KcBoundingSphere
{
public:
    using tVector = KcGenericVector<float>;

    KcBoundingSphere() : m_centre(KZero), m_radius(0), m_radiusSquared(0) {}

    void Reset() { *this = KcBoundingSphere(); }

    void SetPosition(const tVector& centre) { m_centre = centre; }
    void SetPosition(const KcGenericVector<double>& centre) { KMathChangePrecision(centre, m_centre); }
    const tVector& Position() const { return m_centre; }

    void SetRadius(float r)
    {
        m_radius = r;
        m_radiusSquared = r * r;
    }
    float Radius() const { return m_radius; }
    float RadiusSquared() const { return m_radiusSquared; }

    bool operator==(const KcBoundingSphere& other) const
    {
        return m_centre == other.m_centre && m_radiusSquared == other.m_radiusSquared;
    }

    // Transforms move the centre only: the radius stays, scale included.
    void Transform(const KcGenericMatrix4x4<float>& m) { m_centre *= m; }
    void Transform(const KcGenericMatrix3x3<float>& m) { m_centre *= m; }
    void Transform(const KcTransform& t);

    // All tests are inclusive: touching counts.
    bool IsIntersecting(const tVector& point) const { return IsIntersecting(m_centre, point, m_radiusSquared); }
    bool IsIntersecting(const KcBoundingSphere& other) const
    {
        return IsIntersecting(m_centre, other.m_centre, KSquare(m_radius + other.m_radius));
    }
    // Against the segment, clamped to its ends.
    bool IsIntersecting(const KcLine& line) const;
    // Coarse: the two boxes overlap.
    bool IsIntersecting(const KcTriangle& triangle) const;
    // Finer: a corner inside the sphere, or the plane-normal diameter through
    // the triangle. A sphere that meets only an edge is not found.
    bool IsIntersecting2(const KcTriangle& triangle) const;
    bool IsIntersecting(const KcBounds& bounds) const;
    bool IsIntersecting(const KcBoundingCylinder& cylinder) const;

    // Grows the radius to reach the point; the centre stays.
    void Add(const tVector& point);
    // Grows to enclose the other sphere.
    void Add(const KcBoundingSphere& other);
    // The first sphere grown by each further one in order; reset when empty.
    void Union(const KcArray<KcBoundingSphere>& spheres);

private:
    // The squared distance is summed axis by axis and given up on as soon as
    // it passes the bound.
    static bool IsIntersecting(const tVector& a, const tVector& b, float bound);

    tVector m_centre;
    float m_radius;
    float m_radiusSquared;
};
