#include "engine/utils/Line.h"

#include <algorithm>
#include <limits>

namespace
{

using tVector = KcLine::tVector;

// Closest points of two lines: parameters and the squared distance there.
struct tClosest
{
    float s, t, q;
};

struct tEdgeMinimum
{
    float u, q;
};

// The smallest of quad·u² + 2·lin·u + base over 0 <= u <= 1, with quad >= 0.
tEdgeMinimum MinimiseOnUnitInterval(float quad, float lin, float base)
{
    if (lin >= 0)
        return {0, base};
    if (-lin >= quad)
        return {1, quad + 2 * lin + base};
    const float u = -lin / quad;
    return {u, lin * u + base};
}

// The smallest of quad·u² + 2·lin·u + base over u >= 0, with quad >= 0.
float MinimiseOnHalfLine(float quad, float lin, float base)
{
    if (lin >= 0 || quad <= 0)
        return base;
    return base + lin * (-lin / quad);
}

// The quadratic Q(s, t) = a·s² + 2b·s·t + c·t² + 2d·s + 2e·t + f whose value
// is the squared distance between P0 + s·M0 and P1 + t·M1, with D = P0 - P1.
struct tQuadratic
{
    float a, b, c, d, e, f;

    tQuadratic(const tVector& D, const tVector& M0, const tVector& M1)
        : a(M0.Dot(M0)), b(-M0.Dot(M1)), c(M1.Dot(M1)), d(D.Dot(M0)), e(-D.Dot(M1)), f(D.Dot(D))
    {}

    float Determinant() const { return KAbs(a * c - b * b); }
    // For long segments rounding alone leaves det of exactly parallel ones
    // far above 1e-6, so there the tolerance grows with a·c.
    bool SegmentsParallel(float det) const { return det < KMathEpsilon * std::max(1.0f, a * c); }
    float At(float s, float t) const { return s * (a * s + b * t + 2 * d) + t * (b * s + c * t + 2 * e) + f; }

    tClosest SideT0() const
    {
        const tEdgeMinimum m = MinimiseOnUnitInterval(a, d, f);
        return {m.u, 0, m.q};
    }
    tClosest SideT1() const
    {
        const tEdgeMinimum m = MinimiseOnUnitInterval(a, b + d, c + 2 * e + f);
        return {m.u, 1, m.q};
    }
    tClosest SideS0() const
    {
        const tEdgeMinimum m = MinimiseOnUnitInterval(c, e, f);
        return {0, m.u, m.q};
    }
    tClosest SideS1() const
    {
        const tEdgeMinimum m = MinimiseOnUnitInterval(c, b + e, a + 2 * d + f);
        return {1, m.u, m.q};
    }

    // Parallel within the tolerance. A first segment of no length is a point
    // whose distance lies along the second alone.
    tClosest Parallel() const
    {
        if (a == 0)
            return SideS0();
        return b > 0 ? ParallelObtuse() : ParallelAcute();
    }

    // Segments pointing away from each other (b > 0).
    tClosest ParallelObtuse() const
    {
        if (d >= 0)
            return {0, 0, f};
        if (-d <= a) {
            const float s = -d / a;
            return {s, 0, d * s + f};
        }
        const float g = a + d;
        if (-g >= b)
            return {1, 1, a + c + f + 2 * (b + d + e)};
        const float t = -g / b;
        return {1, t, a + 2 * d + f + t * (c * t + 2 * (b + e))};
    }

    // Segments pointing the same way (b <= 0).
    tClosest ParallelAcute() const
    {
        if (-d >= a)
            return {1, 0, a + 2 * d + f};
        if (d <= 0) {
            const float s = -d / a;
            return {s, 0, d * s + f};
        }
        if (d >= -b)
            return {0, 1, c + 2 * e + f};
        const float t = -d / b;
        return {0, t, f + t * (2 * e + c * t)};
    }

    // The unconstrained minimum lies at (sn, tn) / det; outside the unit
    // square the closest points lie on the side the region points to.
    tClosest Region(float sn, float tn, float det) const
    {
        const bool sBelow = sn<0, sAbove = sn> det;
        const bool tBelow = tn<0, tAbove = tn> det;
        if (!sBelow && !sAbove) {
            if (tAbove)
                return SideT1();
            if (tBelow)
                return SideT0();
            const float s = sn / det, t = tn / det;
            return {s, t, At(s, t)};
        }
        if (!tBelow && !tAbove)
            return sAbove ? SideS1() : SideS0();
        if (sAbove) {
            if (tAbove)
                return -(b + d) <= a ? SideT1() : SideS1();
            return -d < a ? SideT0() : SideS1();
        }
        if (tAbove)
            return b + d < 0 ? SideT1() : SideS0();
        return d < 0 ? SideT0() : SideS0();
    }
};

}  // namespace

void KcLine::Set(const tVector& start, const tVector& end)
{
    m_start = start;
    m_direction = end - start;
    m_length = m_direction.Length();
    if (m_length >= KMathEpsilon)
        m_direction = m_direction / m_length;
}

void KcLine::SetDirection(const KcGenericMatrix3x3<float>& orientation)
{
    m_direction.Set(orientation.m20, orientation.m21, orientation.m22);
}

void KcLine::NormalForm()
{
    if (m_length >= 0)
        return;
    m_start = End();
    m_length = -m_length;
}

void KcLine::Transform(const KcGenericMatrix4x4<float>& m)
{
    m_direction *= m.Rotation();
    m_start *= m;
}

void KcLine::Transform(float scale)
{
    m_start = m_start * scale;
    m_length *= scale;
}

float KcLine::LineIntersection(const KcLine& line) const
{
    const tVector offset = line.m_start - m_start;
    tVector w = offset;
    w.Normalise();
    const tVector& L = line.m_direction;
    tVector n = L.Cross(L.Cross(w));
    n.Normalise();
    return offset.Dot(n) / Segment().Dot(n);
}

float KcLine::LineDistanceToPoint(const tVector& p, float& t) const
{
    const tVector w = p - m_start;
    const float lengthSquared = m_length * m_length;
    if (lengthSquared == 0) {
        // A line of no length is its start point.
        t = 0;
        return w.LengthSquared();
    }
    const tVector S = Segment();
    t = w.Dot(S) / lengthSquared;
    return (w - S * t).LengthSquared();
}

float KcLine::RayDistanceToPoint(const tVector& p) const
{
    const tVector w = p - m_start;
    const tVector S = Segment();
    const float h = w.Dot(S);
    if (h <= 0)
        return std::numeric_limits<float>::max();
    return (w - S * (h / (m_length * m_length))).LengthSquared();
}

float KcLine::SegmentDistanceToPoint(const tVector& p) const
{
    const tVector w = p - m_start;
    const tVector S = Segment();
    const float h = w.Dot(S);
    if (h <= 0)
        return w.LengthSquared();
    const float lengthSquared = m_length * m_length;
    if (h >= lengthSquared)
        return (p - End()).LengthSquared();
    return (w - S * (h / lengthSquared)).LengthSquared();
}

float KcLine::LineDistanceToLine(const KcLine& line) const
{
    const tQuadratic q(m_start - line.m_start, m_direction, line.m_direction);
    const float det = q.Determinant();
    if (det < KMathEpsilon) {
        // A line without a direction is its start point: measure it against the other.
        if (q.a == 0)
            return KAbs(q.c == 0 ? q.f : q.f - q.e * q.e / q.c);
        return KAbs(q.f - q.d * q.d / q.a);
    }
    const float s = (q.b * q.e - q.c * q.d) / det;
    const float t = (q.b * q.d - q.a * q.e) / det;
    return KAbs(q.At(s, t));
}

float KcLine::RayDistanceToRay(const KcLine& line) const
{
    const tQuadratic q(m_start - line.m_start, m_direction, line.m_direction);
    const float det = q.Determinant();
    if (det >= KMathEpsilon) {
        const float s = (q.b * q.e - q.c * q.d) / det;
        const float t = (q.b * q.d - q.a * q.e) / det;
        if (s >= 0 && t >= 0)
            return KAbs(q.At(s, t));
    }
    // Otherwise the closest points include one of the two starts.
    return KAbs(std::min(MinimiseOnHalfLine(q.a, q.d, q.f), MinimiseOnHalfLine(q.c, q.e, q.f)));
}

float KcLine::SegmentDistanceToSegment(const KcLine& line, float& s, float& t) const
{
    const tQuadratic q(m_start - line.m_start, Segment(), line.Segment());
    const float det = q.Determinant();
    tClosest closest;
    if (q.SegmentsParallel(det))
        closest = q.Parallel();
    else
        closest = q.Region(q.b * q.e - q.c * q.d, q.b * q.d - q.a * q.e, det);
    s = closest.s;
    t = closest.t;
    return KAbs(closest.q);
}
