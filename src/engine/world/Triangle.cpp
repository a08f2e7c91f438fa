#include "engine/world/Triangle.h"

#include "engine/utils/Transform.h"

#include <algorithm>

namespace
{

using tVector = KcTriangle::tVector;

// The two coordinate axes kept by a projection, in ascending order.
struct tAxes
{
    unsigned u, v;
};

tAxes Without(unsigned dropped)
{
    if (dropped == 0)
        return {1, 2};
    return dropped == 1 ? tAxes{0, 2} : tAxes{0, 1};
}

// Ties go to x, then y.
unsigned LargestAxis(const tVector& v)
{
    const float ax = KAbs(v.x), ay = KAbs(v.y), az = KAbs(v.z);
    if (ax >= ay && ax >= az)
        return 0;
    return ay >= az ? 1 : 2;
}

// Coplanar triangles break ties their own way.
unsigned CoplanarDroppedAxis(const tVector& n)
{
    const float ax = KAbs(n.x), ay = KAbs(n.y), az = KAbs(n.z);
    if (ax > ay)
        return ax > az ? 0 : 2;
    return az > ay ? 2 : 1;
}

struct tPoint2
{
    float x, y;
};

tPoint2 Project(const tVector& p, tAxes axes)
{
    return {p[axes.u], p[axes.v]};
}

// The edge from v along a against the edge from u0 to u1; touching counts.
bool EdgesCross(tPoint2 v, tPoint2 a, tPoint2 u0, tPoint2 u1)
{
    const float bx = u0.x - u1.x, by = u0.y - u1.y;
    const float cx = v.x - u0.x, cy = v.y - u0.y;
    const float f = a.y * bx - a.x * by;
    const float d = by * cx - bx * cy;
    const float e = a.x * cy - a.y * cx;
    if (f > 0)
        return d >= 0 && d <= f && e >= 0 && e <= f;
    if (f < 0)
        return d <= 0 && d >= f && e <= 0 && e >= f;
    return false;
}

bool EdgeCrossesTriangle(tPoint2 from, tPoint2 to, const tPoint2 triangle[3])
{
    const tPoint2 a{to.x - from.x, to.y - from.y};
    for (unsigned i = 0; i < 3; ++i)
        if (EdgesCross(from, a, triangle[i], triangle[(i + 1) % 3]))
            return true;
    return false;
}

float EdgeFunction(tPoint2 from, tPoint2 to, tPoint2 p)
{
    return (to.x - from.x) * (p.y - from.y) - (to.y - from.y) * (p.x - from.x);
}

bool StrictlyInside(tPoint2 p, const tPoint2 triangle[3])
{
    const float d0 = EdgeFunction(triangle[0], triangle[1], p);
    const float d1 = EdgeFunction(triangle[1], triangle[2], p);
    const float d2 = EdgeFunction(triangle[2], triangle[0], p);
    return d0 * d1 > 0 && d0 * d2 > 0;
}

bool CoplanarIntersection(const KcTriangle& a, const KcTriangle& b)
{
    const tAxes axes = Without(CoplanarDroppedAxis(a.Normal()));
    tPoint2 p[3], q[3];
    for (unsigned i = 0; i < 3; ++i) {
        p[i] = Project(a[i], axes);
        q[i] = Project(b[i], axes);
    }
    for (unsigned i = 0; i < 3; ++i)
        if (EdgeCrossesTriangle(p[i], p[(i + 1) % 3], q))
            return true;
    return StrictlyInside(p[0], q) || StrictlyInside(q[0], p);
}

struct tDistances
{
    float d[3];
};

tDistances DistancesFrom(const KcTriangle::tPlane& plane, const KcTriangle& t)
{
    return {{plane.Evaluate(t[0]), plane.Evaluate(t[1]), plane.Evaluate(t[2])}};
}

bool AllOnOneSide(const tDistances& s)
{
    return s.d[0] * s.d[1] > 0 && s.d[0] * s.d[2] > 0;
}

// A triangle's stretch of the line where the two planes meet, measured along
// the projection axis and kept undivided: its ends are a + b / x0 and a + c / x1.
struct tInterval
{
    float a, b, c, x0, x1;
};

// Corner k lies alone on its side of the other plane; i and j are the other two.
tInterval PivotOn(const float p[3], const float d[3], unsigned k, unsigned i, unsigned j)
{
    return {p[k], (p[i] - p[k]) * d[k], (p[j] - p[k]) * d[k], d[k] - d[i], d[k] - d[j]};
}

// False when every corner lies on the other plane: the triangles are coplanar.
bool FindInterval(const float p[3], const float d[3], tInterval& out)
{
    if (d[0] * d[1] > 0)
        out = PivotOn(p, d, 2, 0, 1);
    else if (d[0] * d[2] > 0)
        out = PivotOn(p, d, 1, 0, 2);
    else if (d[1] * d[2] > 0 || d[0] != 0)
        out = PivotOn(p, d, 0, 1, 2);
    else if (d[1] != 0)
        out = PivotOn(p, d, 1, 0, 2);
    else if (d[2] != 0)
        out = PivotOn(p, d, 2, 0, 1);
    else
        return false;
    return true;
}

// Both intervals scaled by the product of all four denominators, so that no
// division is needed; touching counts.
bool IntervalsOverlap(const tInterval& p, const tInterval& q)
{
    const float xx = p.x0 * p.x1, yy = q.x0 * q.x1, xxyy = xx * yy;
    const float p0 = p.a * xxyy + p.b * p.x1 * yy, p1 = p.a * xxyy + p.c * p.x0 * yy;
    const float q0 = q.a * xxyy + q.b * xx * q.x1, q1 = q.a * xxyy + q.c * xx * q.x0;
    return std::max(p0, p1) >= std::min(q0, q1) && std::max(q0, q1) >= std::min(p0, p1);
}

// Solves P - V0 = alpha·(V1 - V0) + beta·(V2 - V0) in the two axes the normal
// leaves widest. Written so that a NaN from a degenerate triangle never passes.
bool ProjectedInside(const KcTriangle& triangle, const tVector& p)
{
    const tAxes k = Without(LargestAxis(triangle.Normal()));
    const tVector &v0 = triangle[0], &v1 = triangle[1], &v2 = triangle[2];
    const float u0 = p[k.u] - v0[k.u], u1 = v1[k.u] - v0[k.u], u2 = v2[k.u] - v0[k.u];
    const float w0 = p[k.v] - v0[k.v], w1 = v1[k.v] - v0[k.v], w2 = v2[k.v] - v0[k.v];
    float alpha, beta;
    if (u1 != 0) {
        beta = (u1 * w0 - w1 * u0) / (u1 * w2 - w1 * u2);
        if (!(beta >= 0 && beta <= 1))
            return false;
        alpha = (u0 - u2 * beta) / u1;
    } else {
        beta = u0 / u2;
        if (!(beta >= 0 && beta <= 1))
            return false;
        alpha = (w0 - w2 * beta) / w1;
    }
    return alpha >= 0 && alpha + beta <= 1;
}

// The least of quad·u² + 2·lin·u + base over 0 <= u <= 1, with quad >= 0.
float MinimumOnUnitInterval(float quad, float lin, float base)
{
    if (lin >= 0)
        return base;
    if (-lin >= quad)
        return quad + 2 * lin + base;
    return base + lin * (-lin / quad);
}

}  // namespace

KcLine KcTriangle::Edge(unsigned i) const
{
    const unsigned k = std::min(i, 2u);
    KcLine edge;
    edge.Set(m_vertices[k], m_vertices[(k + 1) % 3]);
    return edge;
}

void KcTriangle::MoveBy(const tMatrix4x4& m)
{
    for (tVector& v : m_vertices)
        v *= m;
    m_plane.Transform(m);
}

void KcTriangle::Transform(const tMatrix4x4& m)
{
    MoveBy(m);
    m_plane.normal.Normalise();
}

KcTriangle KcTriangle::Transform(const tMatrix4x4& m) const
{
    KcTriangle moved(*this);
    moved.MoveBy(m);
    return moved;
}

void KcTriangle::Transform(const KcTransform& t)
{
    for (tVector& v : m_vertices)
        t.Transform(v);
    m_plane.Transform(t.Matrix());
    // A scale in the next node stretches the distance from the origin.
    if (const KcTransform* next = t.Next())
        m_plane.d *= next->Scale();
    m_plane.normal.Normalise();
}

bool KcTriangle::CalculateIntersection(const KcTriangle& a, const KcTriangle& b)
{
    const tDistances du = DistancesFrom(a.m_plane, b);
    if (AllOnOneSide(du))
        return false;
    const tDistances dv = DistancesFrom(b.m_plane, a);
    if (AllOnOneSide(dv))
        return false;
    // Both triangles cross the line where the planes meet; compare their
    // stretches of it on the axis that line runs most along.
    const unsigned axis = LargestAxis(a.Normal().Cross(b.Normal()));
    const float vp[3] = {a[0][axis], a[1][axis], a[2][axis]};
    const float up[3] = {b[0][axis], b[1][axis], b[2][axis]};
    tInterval ia, ib;
    if (!FindInterval(vp, dv.d, ia) || !FindInterval(up, du.d, ib))
        return CoplanarIntersection(a, b);
    return IntervalsOverlap(ia, ib);
}

bool KcTriangle::LineSegmentPlaneTest(const KcLine& line, float limit, float& t) const
{
    const float den = line.Segment().Dot(m_plane.normal);
    // Segments leaving through the front or running nearly along the plane do not count.
    if (den > -KMathEpsilon)
        return false;
    t = (m_vertices[2] - line.Start()).Dot(m_plane.normal) / den;
    return t >= 0 && t < limit;
}

bool KcTriangle::IsIntersecting(const KcLine& line, float& t) const
{
    float hit;
    if (!LineSegmentPlaneTest(line, t, hit) || !ProjectedInside(*this, line.Point(hit)))
        return false;
    t = hit;
    return true;
}

float KcTriangle::DistanceTo(const tVector& p) const
{
    const tVector e0 = m_vertices[1] - m_vertices[0];
    const tVector e1 = m_vertices[2] - m_vertices[0];
    const tVector w = m_vertices[0] - p;
    // Q(s, t) = a·s² + 2b·s·t + c·t² + 2d·s + 2e·t + f is the squared distance
    // from p to V0 + s·E0 + t·E1.
    const float a = e0.Dot(e0), b = e0.Dot(e1), c = e1.Dot(e1);
    const float d = e0.Dot(w), e = e1.Dot(w), f = w.Dot(w);
    const float det = a * c - b * b;
    const float sn = b * e - c * d, tn = b * d - a * e;
    if (det > 0 && sn >= 0 && tn >= 0 && sn + tn <= det) {
        const float s = sn / det, t = tn / det;
        return KAbs(s * (a * s + b * t + 2 * d) + t * (b * s + c * t + 2 * e) + f);
    }
    // Otherwise the nearest point lies on an edge: t = 0, s = 0 or s + t = 1.
    const float alongE0 = MinimumOnUnitInterval(a, d, f);
    const float alongE1 = MinimumOnUnitInterval(c, e, f);
    const float across = MinimumOnUnitInterval(a - 2 * b + c, b - a + e - d, a + 2 * d + f);
    return KAbs(std::min({alongE0, alongE1, across}));
}

void KcTriangleIndexed::Get(const tVertices& vertices, tVector out[3]) const
{
    for (unsigned j = 0; j < 3; ++j)
        out[j] = Vertex(j, vertices);
}

KcTriangleIndexed::tVector KcTriangleIndexed::Centroid(const tVertices& vertices) const
{
    return KcTriangle::CalculateCentroid(Vertex(0, vertices), Vertex(1, vertices), Vertex(2, vertices));
}

KcTriangle KcTriangleIndexed::Transform(const tVertices& vertices, const tPlanes& planes,
                                        const KcGenericMatrix4x4<float>& m) const
{
    KcTriangle triangle(Vertex(0, vertices), Vertex(1, vertices), Vertex(2, vertices), planes[m_plane]);
    triangle.Transform(m);
    return triangle;
}
