#pragma once

#include "engine/utils/Matrix.h"
#include "engine/utils/Vector.h"

// A segment from its start along a unit direction for a length; it also serves
// as a ray or an infinite line. Parameter t names the point start + t·segment,
// so t = 0 is the start and t = 1 the end. Distances are squared.
class KcLine
{
public:
    using tVector = KcGenericVector<float>;

    KcLine() = default;

    // A segment shorter than 1e-6 keeps its raw vector as the direction.
    void Set(const tVector& start, const tVector& end);

    const tVector& Start() const { return m_start; }
    const tVector& Direction() const { return m_direction; }
    float Length() const { return m_length; }
    tVector Segment() const { return m_direction * m_length; }
    tVector End() const { return m_start + Segment(); }
    tVector Point(float t) const { return m_start + Segment() * t; }

    void SetOrigin(const tVector& start) { m_start = start; }
    void SetLength(float length) { m_length = length; }
    // The forward axis, row 2, of an orientation.
    void SetDirection(const KcGenericMatrix3x3<float>& orientation);

    // The same segment with a positive length and the same direction.
    void NormalForm();

    // A 3x3 turns the direction only; the start and length stay.
    void Transform(const KcGenericMatrix3x3<float>& m) { m_direction *= m; }
    // The direction is not renormalised.
    void Transform(const KcGenericMatrix4x4<float>& m);
    void Transform(float scale);

    bool operator==(const KcLine&) const = default;

    // The parameter on this line where it crosses the plane that holds the
    // other line and is perpendicular to the plane through the other line and
    // this start: for crossing lines, the crossing. Not for parallel lines.
    float LineIntersection(const KcLine& line) const;
    // Squared distance to the infinite line; t receives the foot's parameter.
    float LineDistanceToPoint(const tVector& p, float& t) const;
    // The largest float for points behind the start or level with it.
    float RayDistanceToPoint(const tVector& p) const;
    float SegmentDistanceToPoint(const tVector& p) const;
    float LineDistanceToLine(const KcLine& line) const;
    float RayDistanceToRay(const KcLine& line) const;
    // s and t receive the parameters of the closest points, both in 0..1.
    float SegmentDistanceToSegment(const KcLine& line, float& s, float& t) const;

private:
    tVector m_start;
    tVector m_direction;
    float m_length;
};
