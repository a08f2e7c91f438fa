/*
 * Checks the triangle classes with hand-worked cases and with seeded random ones compared against
 * slow references in double precision. The intersection and segment references withdraw when a
 * small change could flip the answer, so a mismatch points at the tested code and not at rounding.
 * Those random tests count hits and misses and demand a minimum of both, since skipped or
 * one-sided samples would otherwise pass unnoticed. Where a segment is tested against the triangle
 * itself, one float carries the limit in and the hit parameter out.
 */
#include "engine/world/Triangle.h"

#include "engine/utils/Transform.h"

#include "support/MathsTesting.h"
#include "support/TriangleTesting.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <random>

namespace
{
using KnMathsTesting::Near;
using KnMathsTesting::RandomRotation;
using KnMathsTesting::RandomVector;
using KnMathsTesting::Uniform;
using KnTriangleTesting::Flat;
using Vector = KcGenericVector<float>;
using Matrix3 = KcGenericMatrix3x3<float>;
using Matrix4 = KcGenericMatrix4x4<float>;
using Plane = KcGenericPlane<float>;
using Precise = KcGenericVector<double>;

KcLine Segment(const Vector& start, const Vector& end)
{
    KcLine line;
    line.Set(start, end);
    return line;
}

// Every float is exactly a double, so the references start from the very corners the tested code
// sees and differ only in how they calculate.
Precise ToPrecise(const Vector& v)
{
    return {v.x, v.y, v.z};
}

// Rotation and translation without any scale, so a unit normal stays a unit normal.
Matrix4 RandomRigid(std::mt19937& rng)
{
    Matrix4 m;
    m.Set(RandomVector(rng, 20), Matrix3(RandomRotation(rng)));
    return m;
}

// Corners in double precision, the reference's own.
struct tCorners
{
    Precise v[3];

    // Not normalised: the length is twice the triangle's area. Sign tests can use it as it is, but
    // code that needs real distances divides by the length first, as ExpectedHit and
    // ReferenceDistance do.
    Precise Normal() const { return (v[1] - v[0]).Cross(v[2] - v[0]); }
};

tCorners CornersOf(const KcTriangle& t)
{
    return {{ToPrecise(t[0]), ToPrecise(t[1]), ToPrecise(t[2])}};
}

// Scaled about the centroid: a factor above 1 gives a triangle holding the
// original, below 1 one held by it.
tCorners Scaled(const tCorners& t, double factor)
{
    const Precise c = (t.v[0] + t.v[1] + t.v[2]) * (1.0 / 3);
    return {{c + (t.v[0] - c) * factor, c + (t.v[1] - c) * factor, c + (t.v[2] - c) * factor}};
}

// A question whose answer may flip within a small change of the corners is
// not asked of the single-precision code: shrinking both triangles a little
// can only turn a meeting into a miss, and growing them a miss into a meeting.
template<class Reference>
std::optional<bool> Robustly(const KcTriangle& a, const KcTriangle& b, Reference reference)
{
    // The margin is relative: each corner shifts by a thousandth of its distance from the
    // centroid, so a corner 3 away ends at 2.997 or 3.003.
    const double margin = 1e-3;
    const bool shrunk = reference(Scaled(CornersOf(a), 1 - margin), Scaled(CornersOf(b), 1 - margin));
    const bool grown = reference(Scaled(CornersOf(a), 1 + margin), Scaled(CornersOf(b), 1 + margin));
    // The real pair lies between the two scaled ones, so when both agree their answer is its
    // answer too. Two triangles touching at just a corner miss when shrunk and meet when grown,
    // and therefore give nothing.
    if (shrunk != grown)
        return std::nullopt;
    return shrunk;
}

// Inside or on the border, for a point in the triangle's plane.
bool HoldsInPlane(const tCorners& t, const Precise& x)
{
    // For each edge, the cross product with the way to x points along n when x is on the inner
    // side. As n comes from the same corners, either winding works. The triangle needs an area:
    // with a zero normal no product is negative and every point would be held.
    const Precise n = t.Normal();
    for (unsigned i = 0; i < 3; ++i)
        if ((t.v[(i + 1) % 3] - t.v[i]).Cross(x - t.v[i]).Dot(n) < 0)
            return false;
    return true;
}

bool EdgeMeetsTriangle(const Precise& p, const Precise& q, const tCorners& t)
{
    // dp and dq are the ends' distances from the plane, both scaled by the length of n, which
    // cancels in the quotient. With dp = 1 and dq = -3 the crossing lies 1/4 of the way from p to
    // q. Equal values mean an edge parallel to the plane or in it; leaving early avoids dividing
    // by zero, and contact along such an edge is found through other edges of the pair.
    const Precise n = t.Normal();
    const double dp = n.Dot(p - t.v[0]), dq = n.Dot(q - t.v[0]);
    if ((dp > 0 && dq > 0) || (dp < 0 && dq < 0) || dp == dq)
        return false;
    return HoldsInPlane(t, p + (q - p) * (dp / (dp - dq)));
}

// Triangles in different planes meet exactly when an edge of one meets the other.
bool EdgesMeet(const tCorners& a, const tCorners& b)
{
    // Both directions are needed: a small triangle can pierce the inside of a large one without
    // any edge of the large one touching it.
    for (unsigned i = 0; i < 3; ++i)
        if (EdgeMeetsTriangle(a.v[i], a.v[(i + 1) % 3], b) || EdgeMeetsTriangle(b.v[i], b.v[(i + 1) % 3], a))
            return true;
    return false;
}

// Coplanar triangles, compared in the plane that drops the given axis.
struct tFlatReference
{
    // 0 drops x, 1 drops y and anything else z. It has to be the axis perpendicular to the common
    // plane, since only then does the flattened picture keep the true shape.
    unsigned dropped;

    struct tPoint
    {
        double x, y;
    };

    tPoint Flatten(const Precise& p) const
    {
        return dropped == 0 ? tPoint{p.y, p.z} : dropped == 1 ? tPoint{p.x, p.z} : tPoint{p.x, p.y};
    }

    // Twice the signed area of o, a, b: positive for a left turn, negative for a right turn, zero
    // on one line. For (0, 0), (1, 0), (0, 1) it is 1 * 1 - 0 * 0 = 1.
    static double Turn(tPoint o, tPoint a, tPoint b) { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); }

    // Tests only the box spanned by a and b, so it answers for the segment only if p is known to
    // lie on their line. SegmentsMeet checks for a zero Turn first.
    static bool Between(tPoint a, tPoint b, tPoint p)
    {
        return std::min(a.x, b.x) <= p.x && p.x <= std::max(a.x, b.x) && std::min(a.y, b.y) <= p.y &&
               p.y <= std::max(a.y, b.y);
    }

    static bool SegmentsMeet(tPoint p1, tPoint p2, tPoint q1, tPoint q2)
    {
        // Opposite signs for both segments are a proper crossing; what remains is an end lying
        // exactly on the other segment. Overlap on one line ends up there too: for (0, 0)-(2, 0)
        // and (1, 0)-(3, 0) each turn is zero, and the end (2, 0) lies between the other two.
        const double d1 = Turn(q1, q2, p1), d2 = Turn(q1, q2, p2), d3 = Turn(p1, p2, q1), d4 = Turn(p1, p2, q2);
        if (((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0)))
            return true;
        return (d1 == 0 && Between(q1, q2, p1)) || (d2 == 0 && Between(q1, q2, p2)) ||
               (d3 == 0 && Between(p1, p2, q1)) || (d4 == 0 && Between(p1, p2, q2));
    }

    static bool Holds(const tPoint t[3], tPoint p)
    {
        // Either all turns to the left or all to the right will do, because dropping y mirrors the
        // picture and reverses the winding.
        const double d0 = Turn(t[0], t[1], p), d1 = Turn(t[1], t[2], p), d2 = Turn(t[2], t[0], p);
        return (d0 >= 0 && d1 >= 0 && d2 >= 0) || (d0 <= 0 && d1 <= 0 && d2 <= 0);
    }

    bool operator()(const tCorners& a, const tCorners& b) const
    {
        tPoint p[3], q[3];
        for (unsigned i = 0; i < 3; ++i) {
            p[i] = Flatten(a.v[i]);
            q[i] = Flatten(b.v[i]);
        }
        for (unsigned i = 0; i < 3; ++i)
            for (unsigned j = 0; j < 3; ++j)
                if (SegmentsMeet(p[i], p[(i + 1) % 3], q[j], q[(j + 1) % 3]))
                    return true;
        // With no borders meeting, the triangles are either apart or one lies wholly within the
        // other, so a single corner of each decides it.
        return Holds(q, p[0]) || Holds(p, q[0]);
    }
};

TEST(Triangle, HoldsItsCornersAndPlane)
{
    const Plane plane(Vector(0, 0, 1), -2);
    const KcTriangle t(Vector(1, 0, 2), Vector(0, 1, 2), Vector(0, 0, 2), plane);
    EXPECT_EQ(t.Vertex(0), Vector(1, 0, 2));
    EXPECT_EQ(t[1], Vector(0, 1, 2));
    EXPECT_EQ(t.Vertex(2), Vector(0, 0, 2));
    // An index past the end is expected to give the last corner. Wrapping 7 modulo 3 would give
    // the second one instead.
    EXPECT_EQ(t.Vertex(7), Vector(0, 0, 2));
    EXPECT_EQ(t.PlaneEquation(), plane);
    EXPECT_EQ(t.Normal(), Vector(0, 0, 1));

    // The plane is the builder's, whatever the corners say.
    KcTriangle copy = t;
    copy.Set(Vector(5, 5, 5), Vector(6, 5, 5), Vector(5, 6, 5), plane);
    EXPECT_EQ(copy.PlaneEquation(), plane);
    EXPECT_EQ(copy[0], Vector(5, 5, 5));
}

TEST(Triangle, EdgesRunFromEachCornerToTheNext)
{
    // A 3-4-5 triangle keeps the lengths whole: edge 1 runs from (3, 0, 0) to (0, 4, 0), which is
    // (-3, 4, 0) / 5. Edge 2 closes the loop back to corner 0.
    const KcTriangle t = Flat(Vector(0, 0, 0), Vector(3, 0, 0), Vector(0, 4, 0));
    const struct
    {
        unsigned index;
        Vector start, direction;
        float length;
    } cases[] = {{0, {0, 0, 0}, {1, 0, 0}, 3}, {1, {3, 0, 0}, {-0.6f, 0.8f, 0}, 5}, {2, {0, 4, 0}, {0, -1, 0}, 4}};
    for (const auto& c : cases) {
        const KcLine edge = t.Edge(c.index);
        EXPECT_EQ(edge.Start(), c.start) << c.index;
        EXPECT_TRUE(Near(edge.Direction(), c.direction, 1e-6)) << c.index;
        EXPECT_FLOAT_EQ(edge.Length(), c.length) << c.index;
    }
    EXPECT_EQ(t.Edge(5), t.Edge(2));
}

TEST(Triangle, CentroidIsTheMeanOfTheCorners)
{
    EXPECT_EQ(KcTriangle::CalculateCentroid(Vector(0, 0, 0), Vector(3, 0, 0), Vector(0, 3, 0)), Vector(1, 1, 0));
    const Vector corners[3] = {{1, 2, 3}, {4, -2, 0}, {-2, 3, 6}};
    EXPECT_TRUE(Near(KcTriangle::CalculateCentroid(corners), Vector(1, 1, 3), 1e-6));
    EXPECT_TRUE(Near(Flat(corners[0], corners[1], corners[2]).Centroid(), Vector(1, 1, 3), 1e-6));

    // Corners on one line, or nearly so, have medians that never cross or
    // cross far away.
    const struct
    {
        // In order: three distinct points on a line, two equal corners, three equal corners, a
        // sliver 10 long and 1e-4 high, and points at 0, 0.001 and -0.5 along a slanted direction,
        // whose rounded coordinates need not be exactly in line.
        Vector v0, v1, v2;
    } degenerate[] = {{{0, 0, 0}, {1, 1, 1}, {3, 3, 3}},
                      {{5, 5, 5}, {5, 5, 5}, {6, 5, 5}},
                      {{2, 2, 2}, {2, 2, 2}, {2, 2, 2}},
                      {{0, 0, 0}, {10, 0, 0}, {4, 1e-4f, 0}},
                      {{1.1f, 2.3f, -0.7f},
                       {1.1f + 3.3f * 1e-3f, 2.3f + 1.9f * 1e-3f, -0.7f - 2.9f * 1e-3f},
                       {1.1f - 3.3f * 0.5f, 2.3f - 1.9f * 0.5f, -0.7f + 2.9f * 0.5f}}};
    for (const auto& d : degenerate) {
        const Vector mean((d.v0.x + d.v1.x + d.v2.x) / 3, (d.v0.y + d.v1.y + d.v2.y) / 3,
                          (d.v0.z + d.v1.z + d.v2.z) / 3);
        EXPECT_TRUE(Near(KcTriangle::CalculateCentroid(d.v0, d.v1, d.v2), mean, 1e-5));
    }
}

TEST(Triangle, TransformInPlaceKeepsThePlaneOnTheCorners)
{
    std::mt19937 rng(17);
    for (int n = 0; n < 200; ++n) {
        const KcTriangle original = Flat(RandomVector(rng, 5), RandomVector(rng, 5), RandomVector(rng, 5));
        const Matrix4 m = RandomRigid(rng);
        KcTriangle moved = original;
        moved.Transform(m);
        for (unsigned i = 0; i < 3; ++i) {
            // The corner goes through the same matrix product, so exact equality is asked; the
            // plane is worked out separately and gets a tolerance.
            Vector expected = original[i];
            expected *= m;
            EXPECT_EQ(moved[i], expected);
            EXPECT_NEAR(moved.PlaneEquation().Evaluate(moved[i]), 0, 1e-4);
        }
        // A rotation keeps the winding, so the moved normal must still point to the side from
        // which the corners run the same way round.
        const Vector faces = (moved[1] - moved[0]).Cross(moved[2] - moved[0]);
        EXPECT_NEAR(moved.Normal().Length(), 1, 1e-6);
        EXPECT_GT(moved.Normal().Dot(faces), 0);
    }
}

TEST(Triangle, TransformedCopyLeavesTheNormalAsTheMatrixMakesIt)
{
    const KcTriangle original = Flat(Vector(0, 0, 1), Vector(1, 0, 1), Vector(0, 1, 1));
    Matrix4 m;
    m.Set(Vector(0, 0, 3), Matrix3(2, 0, 0, 0, 2, 0, 0, 0, 2));
    // Constness picks the overload: on a const triangle Transform returns a moved copy, on a
    // non-const one it changes the triangle itself. Dropping the const from original would select
    // the other one.
    const KcTriangle copy = original.Transform(m);
    EXPECT_EQ(copy[1], Vector(2, 0, 5));
    EXPECT_EQ(copy.Normal(), Vector(0, 0, 2));
    // The original d of -1 less the dot product of the turned normal (0, 0, 2) with the
    // translation (0, 0, 3), which is 6. The in-place form below is expected to give the same d
    // but a normal of length 1.
    EXPECT_EQ(copy.PlaneEquation().d, -1 - 6);
    EXPECT_EQ(original[1], Vector(1, 0, 1));

    KcTriangle inPlace = original;
    inPlace.Transform(m);
    EXPECT_EQ(inPlace.Normal(), Vector(0, 0, 1));
    EXPECT_EQ(inPlace.PlaneEquation().d, -7);
}

TEST(Triangle, TransformThroughAChainScalesThePlaneDistance)
{
    std::mt19937 rng(19);
    for (int n = 0; n < 200; ++n) {
        const KcTriangle original = Flat(RandomVector(rng, 5), RandomVector(rng, 5), RandomVector(rng, 5));
        KcTransform rigid, scale;
        rigid.SetRotation(Matrix3(RandomRotation(rng)));
        rigid.SetTranslation(RandomVector(rng, 10));
        scale.SetScale(Uniform(rng, 0.5f, 3));
        // The chain links to scale by address, so scale has to live as long as rigid is used.
        rigid.SetNext(&scale);

        KcTriangle moved = original;
        moved.Transform(rigid);
        for (unsigned i = 0; i < 3; ++i) {
            Vector expected = original[i];
            rigid.Transform(expected);
            EXPECT_EQ(moved[i], expected);
            // With a unit normal, a uniform scale has to reach d as well: the plane z = 2 scaled
            // by 3 becomes z = 6, and d goes from -2 to -6.
            EXPECT_NEAR(moved.PlaneEquation().Evaluate(moved[i]), 0, 1e-4);
        }
        EXPECT_NEAR(moved.Normal().Length(), 1, 1e-6);
    }
}

TEST(TriangleIntersection, KnownCases)
{
    const KcTriangle a = Flat(Vector(0, 0, 0), Vector(2, 0, 0), Vector(0, 2, 0));
    const struct
    {
        const char* what;
        // The cases "along y" stand in the plane x = 0.5, where the first triangle covers y from 0
        // to 1.5. The one beside it crosses z = 0 from y = 3.25 to 3.75, the one through it from 0
        // to 2. Just past the hypotenuse means 1.1 + 1 = 2.1 against a border at x + y = 2.
        KcTriangle b;
        bool meets;
    } cases[] = {
        {"piercing", Flat(Vector(0.5f, 0.5f, -1), Vector(0.5f, 0.5f, 1), Vector(1.5f, 0.5f, 0)), true},
        {"through an edge", Flat(Vector(1, -1, -1), Vector(1, 1, -1), Vector(1, 0, 1)), true},
        {"parallel above", Flat(Vector(0, 0, 1), Vector(2, 0, 1), Vector(0, 2, 1)), false},
        {"wholly in front", Flat(Vector(0, 0, 1), Vector(2, 0, 2), Vector(0, 2, 1.5f)), false},
        {"wholly behind", Flat(Vector(0, 0, -1), Vector(2, 0, -2), Vector(0, 2, -1.5f)), false},
        {"crossing the plane beside it", Flat(Vector(3, 3, -1), Vector(4, 3, 1), Vector(3, 4, 1)), false},
        {"crossing the plane along y, beside it", Flat(Vector(0.5f, 3, -1), Vector(0.5f, 4, -1), Vector(0.5f, 3.5f, 1)),
         false},
        {"crossing the plane along y, through it", Flat(Vector(0.5f, 0, -1), Vector(0.5f, 4, -1), Vector(0.5f, 0, 1)),
         true},
        {"a corner on its face", Flat(Vector(0.5f, 0.5f, 0), Vector(1, 0.5f, 1), Vector(0.5f, 1, 1)), true},
        {"meeting a corner along the planes' line", Flat(Vector(2, 0, -1), Vector(4, 0, -1), Vector(2, 0, 1)), true},
        {"sharing an edge", Flat(Vector(0, 0, 0), Vector(2, 0, 0), Vector(1, 0, 1)), true},
        {"coplanar, overlapping", Flat(Vector(1, -1, 0), Vector(3, 1, 0), Vector(1, 1, 0)), true},
        {"coplanar, inside it", Flat(Vector(0.2f, 0.2f, 0), Vector(0.8f, 0.2f, 0), Vector(0.2f, 0.8f, 0)), true},
        {"coplanar, around it", Flat(Vector(-1, -1, 0), Vector(5, -1, 0), Vector(-1, 5, 0)), true},
        {"coplanar, corner to corner", Flat(Vector(2, 0, 0), Vector(3, 0, 0), Vector(2, 1, 0)), true},
        {"coplanar, a corner on its edge", Flat(Vector(1, -1, 0), Vector(1.5f, -1, 0), Vector(1, 0, 0)), true},
        {"coplanar, an edge along its edge", Flat(Vector(-1, 0, 0), Vector(3, 0, 0), Vector(1, -1, 0)), true},
        {"coplanar, apart", Flat(Vector(3, 3, 0), Vector(4, 3, 0), Vector(3, 4, 0)), false},
        {"coplanar, just past the hypotenuse", Flat(Vector(1.1f, 1, 0), Vector(2, 1, 0), Vector(2, 2, 0)), false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(a.IsIntersecting(c.b), c.meets) << c.what;
        EXPECT_EQ(KcTriangle::CalculateIntersection(c.b, a), c.meets) << c.what << ", other way round";
    }
}

// Random pairs, both ways round, against the edge-by-edge reference.
TEST(TriangleIntersection, AgreesWithTheEdgeByEdgeReference)
{
    std::mt19937 rng(23);
    int meets = 0, misses = 0, unsure = 0;
    for (int n = 0; n < 4000; ++n) {
        const Vector ca = RandomVector(rng, 0.3f), cb = RandomVector(rng, 0.3f);
        // C++ leaves open the order in which arguments draw from rng, so another compiler may
        // build other triangles from the same seed. Bounds on the counts tolerate that, exact
        // counts would not.
        const KcTriangle a = Flat(ca + RandomVector(rng, 1), ca + RandomVector(rng, 1), ca + RandomVector(rng, 1));
        const KcTriangle b = Flat(cb + RandomVector(rng, 1), cb + RandomVector(rng, 1), cb + RandomVector(rng, 1));
        const std::optional<bool> expected = Robustly(a, b, EdgesMeet);
        if (!expected) {
            ++unsure;
            continue;
        }
        (*expected ? meets : misses)++;
        EXPECT_EQ(KcTriangle::CalculateIntersection(a, b), *expected) << "pair " << n;
        EXPECT_EQ(b.IsIntersecting(a), *expected) << "pair " << n << ", other way round";
    }
    EXPECT_GT(meets, 600);
    EXPECT_GT(misses, 1000);
    // At most 99 of the 4000 pairs may be skipped, so at least 3901 are really compared.
    EXPECT_LT(unsure, 100);
}

// Triangles in one plane normal to each axis in turn, so that every corner
// lies exactly on the other's plane.
TEST(TriangleIntersection, CoplanarAgreesWithTheReference)
{
    std::mt19937 rng(29);
    for (unsigned axis = 0; axis < 3; ++axis) {
        const tFlatReference reference{axis};
        // The coordinate is overwritten after the random offset is added, and 0.5 is exact in a
        // float, so the corners share one plane without rounding.
        const auto corner = [&](const Vector& centre) {
            Vector p = centre + RandomVector(rng, 1);
            p[axis] = 0.5f;
            return p;
        };
        int meets = 0, misses = 0;
        for (int n = 0; n < 1500; ++n) {
            const Vector ca = RandomVector(rng, 1), cb = RandomVector(rng, 1);
            const KcTriangle a = Flat(corner(ca), corner(ca), corner(ca));
            const KcTriangle b = Flat(corner(cb), corner(cb), corner(cb));
            const std::optional<bool> expected = Robustly(a, b, reference);
            if (!expected)
                continue;
            (*expected ? meets : misses)++;
            EXPECT_EQ(a.IsIntersecting(b), *expected) << "axis " << axis << ", pair " << n;
            EXPECT_EQ(b.IsIntersecting(a), *expected) << "axis " << axis << ", pair " << n << ", other way round";
        }
        EXPECT_GT(meets, 300) << axis;
        EXPECT_GT(misses, 300) << axis;
    }
}

TEST(TriangleSegment, PlaneTestCountsSegmentsEnteringFromTheFront)
{
    const KcTriangle triangle = Flat(Vector(0, 0, 0), Vector(1, 0, 0), Vector(0, 1, 0));
    const float untouched = 99;
    const struct
    {
        const char* what;
        KcLine line;
        float limit;
        bool hits;
        // The parameter is written as soon as the segment runs against the normal, even when the
        // answer is no: going from z = 4 to 2 gives 4 / 2 = 2, beyond the limit of 1. Segments
        // running along the plane or out through its back leave it untouched.
        float t;
    } cases[] = {
        {"down through it", Segment(Vector(5, 5, 1), Vector(5, 5, -1)), 1, true, 0.5f},
        {"up through it", Segment(Vector(5, 5, -1), Vector(5, 5, 1)), 1, false, untouched},
        {"along it", Segment(Vector(-5, 0, 0.5f), Vector(5, 0, 0.5f)), 1, false, untouched},
        {"stopping short", Segment(Vector(0, 0, 4), Vector(0, 0, 2)), 1, false, 2},
        {"starting behind", Segment(Vector(0, 0, -1), Vector(0, 0, -2)), 5, false, -1},
        {"at the limit", Segment(Vector(0, 0, 1), Vector(0, 0, -1)), 0.5f, false, 0.5f},
        {"within a larger limit", Segment(Vector(0, 0, 4), Vector(0, 0, 2)), 2.5f, true, 2},
    };
    for (const auto& c : cases) {
        float t = untouched;
        EXPECT_EQ(triangle.LineSegmentPlaneTest(c.line, c.limit, t), c.hits) << c.what;
        EXPECT_FLOAT_EQ(t, c.t) << c.what;
    }
    float t = 0;
    EXPECT_TRUE(triangle.IsIntersectingPlane(Segment(Vector(9, 9, 0.25f), Vector(9, 9, -0.75f)), t));
    EXPECT_FLOAT_EQ(t, 0.25f);
    // Its limit is 1: a segment that ends on the plane does not reach it.
    EXPECT_FALSE(triangle.IsIntersectingPlane(Segment(Vector(9, 9, 2), Vector(9, 9, 0)), t));
    EXPECT_FLOAT_EQ(t, 1);
}

TEST(TriangleSegment, HitsOnTheBorderCount)
{
    const KcTriangle triangle = Flat(Vector(0, 0, 0), Vector(1, 0, 0), Vector(0, 1, 0));
    const struct
    {
        const char* what;
        Vector through;
        bool hits;
    } cases[] = {
        {"inside", {0.25f, 0.25f, 0}, true},
        {"on the edge from V0 to V2", {0, 0.5f, 0}, true},
        {"on the edge from V0 to V1", {0.5f, 0, 0}, true},
        {"on the hypotenuse", {0.5f, 0.5f, 0}, true},
        {"on a corner", {1, 0, 0}, true},
        {"beyond the hypotenuse", {0.5f, 0.5625f, 0}, false},
        {"beside V0", {-0.0625f, 0.5f, 0}, false},
        {"below V1", {0.5f, -0.0625f, 0}, false},
    };
    for (const auto& c : cases) {
        float t = 1;
        // From 1 above to 3 below, the plane is met at 1/4 of the way. The coordinates are exact
        // binary fractions, so the border cases really lie on the border.
        const KcLine line = Segment(c.through + Vector(0, 0, 1), c.through - Vector(0, 0, 3));
        EXPECT_EQ(triangle.IsIntersecting(line, t), c.hits) << c.what;
        EXPECT_EQ(t, c.hits ? 0.25f : 1) << c.what;
    }
}

TEST(TriangleSegment, ALimitAtTheHitMisses)
{
    const KcTriangle triangle = Flat(Vector(0, 0, 0), Vector(0, 1, 0), Vector(0, 0, 1));
    // The segment runs from x = 2 to x = -2 and meets the plane x = 0 at 2 / 4 = 0.5. The limit is
    // exclusive, so 0.5 misses and 0.5001 hits.
    const KcLine line = Segment(Vector(2, 0.25f, 0.25f), Vector(-2, 0.25f, 0.25f));
    float t = 0.5f;
    EXPECT_FALSE(triangle.IsIntersecting(line, t));
    EXPECT_EQ(t, 0.5f);
    t = 0.5001f;
    EXPECT_TRUE(triangle.IsIntersecting(line, t));
    EXPECT_EQ(t, 0.5f);
}

// The expected parameter of a segment's hit, in double precision; nothing when
// the answer could turn on rounding.
std::optional<std::optional<double>> ExpectedHit(const KcTriangle& t, const KcLine& line, double limit)
{
    // An empty outer optional means the case is not to be asked, a filled one with an empty inner
    // optional means a sure miss. Returning nullopt gives the first, returning
    // std::optional<double>() the second.
    const tCorners c = CornersOf(t);
    Precise n = c.Normal();
    n = n * (1 / n.Length());
    const Precise start = ToPrecise(line.Start()), segment = ToPrecise(line.Segment());
    const double den = segment.Dot(n);
    const double margin = 1e-4;
    // den is negative when the segment runs against the normal. The cut between hit and miss is at
    // -1e-6, and cases within the margin around it are dropped.
    if (std::abs(den + 1e-6) < margin)
        return std::nullopt;
    if (den > -1e-6)
        return std::optional<double>();
    const double hit = (c.v[0] - start).Dot(n) / den;
    if (std::abs(hit) < margin || std::abs(hit - limit) < margin)
        return std::nullopt;
    if (hit < 0 || hit >= limit)
        return std::optional<double>();
    const Precise x = start + segment * hit;
    // Becomes the signed distance from x to the nearest edge line, positive inside. Dividing by
    // the edge length makes it a true distance, so the margin means the same for long and short
    // edges.
    double inward = 1e300;
    for (unsigned i = 0; i < 3; ++i) {
        const Precise edge = c.v[(i + 1) % 3] - c.v[i];
        inward = std::min(inward, edge.Cross(x - c.v[i]).Dot(n) / edge.Length());
    }
    if (std::abs(inward) < margin)
        return std::nullopt;
    return inward > 0 ? std::optional<double>(hit) : std::optional<double>();
}

TEST(TriangleSegment, AgreesWithTheReference)
{
    std::mt19937 rng(31);
    int hits = 0, misses = 0;
    for (int n = 0; n < 4000; ++n) {
        const KcTriangle t = Flat(RandomVector(rng, 1), RandomVector(rng, 1), RandomVector(rng, 1));
        // Aim near the triangle, mostly from its front, so that many segments reach it.
        const float s = Uniform(rng, -0.3f, 1.3f), u = Uniform(rng, -0.3f, 1.3f - s);
        // The triangle itself is s >= 0, u >= 0, s + u <= 1; the draws reach 0.3 past each side,
        // so near misses are sampled as well as hits.
        const Vector target = t[0] + (t[1] - t[0]) * s + (t[2] - t[0]) * u;
        const Vector start = target + t.Normal() * Uniform(rng, -1, 3) + RandomVector(rng, 1);
        // The target sits at 1 / factor along the segment, from 0.4 to 2, so some segments stop
        // short of it.
        const KcLine line = Segment(start, start + (target - start) * Uniform(rng, 0.5f, 2.5f));
        const float limit = Uniform(rng, 0.3f, 3);

        const std::optional<std::optional<double>> expected = ExpectedHit(t, line, limit);
        if (!expected)
            continue;
        float parameter = limit;
        const bool hit = t.IsIntersecting(line, parameter);
        EXPECT_EQ(hit, expected->has_value()) << "segment " << n;
        if (hit && expected->has_value()) {
            EXPECT_NEAR(parameter, **expected, 1e-4) << "segment " << n;
            ++hits;
        } else {
            EXPECT_EQ(parameter, limit) << "segment " << n;
            ++misses;
        }
    }
    EXPECT_GT(hits, 400);
    EXPECT_GT(misses, 800);
}

TEST(TriangleDistance, EachRegionOfTheTriangle)
{
    const KcTriangle t = Flat(Vector(0, 0, 0), Vector(1, 0, 0), Vector(0, 1, 0));
    const struct
    {
        const char* what;
        Vector point;
        // The distance is squared: from (3, 0, 1) to V1 at (1, 0, 0) it is 4 + 1 = 5.
        float squared;
    } cases[] = {
        {"over the inside", {0.25f, 0.25f, 2}, 4},
        {"in the plane inside", {0.25f, 0.25f, 0}, 0},
        {"beyond V0", {-1, -1, 0}, 2},
        {"beyond V1", {3, 0, 1}, 5},
        {"beyond V2", {-1, 3, 0}, 5},
        {"beside the edge V0 V1", {0.5f, -1, 0}, 1},
        {"beside the edge V0 V2", {-1, 0.5f, 2}, 5},
        {"beside the hypotenuse", {1, 1, 0}, 0.5f},
        {"over the hypotenuse", {0.5f, 0.5f, 3}, 9},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(t.DistanceTo(c.point), c.squared, 2e-6 * (1 + c.squared)) << c.what;
}

double SegmentDistanceSquared(const Precise& p, const Precise& a, const Precise& b)
{
    const Precise ab = b - a;
    // Clamping turns the nearest point of the line into that of the segment: for (3, 0, 1) and the
    // segment from 0 to 1 on x, s = 3 becomes 1. The ends must differ, or this divides zero by
    // zero.
    const double s = std::clamp((p - a).Dot(ab) / ab.Dot(ab), 0.0, 1.0);
    return (p - (a + ab * s)).LengthSquared();
}

double ReferenceDistance(const KcTriangle& t, const Vector& point)
{
    const tCorners c = CornersOf(t);
    const Precise p = ToPrecise(point);
    Precise n = c.Normal();
    n = n * (1 / n.Length());
    // If the foot of the perpendicular falls inside, the height is the distance; otherwise the
    // nearest point is on the border, and the closest of the three edges gives it.
    const double height = n.Dot(p - c.v[0]);
    if (HoldsInPlane(c, p - n * height))
        return height * height;
    return std::min({SegmentDistanceSquared(p, c.v[0], c.v[1]), SegmentDistanceSquared(p, c.v[1], c.v[2]),
                     SegmentDistanceSquared(p, c.v[2], c.v[0])});
}

TEST(TriangleDistance, AgreesWithTheReference)
{
    std::mt19937 rng(37);
    for (int n = 0; n < 4000; ++n) {
        const KcTriangle t = Flat(RandomVector(rng, 1), RandomVector(rng, 1), RandomVector(rng, 1));
        const Vector p = RandomVector(rng, 2);
        const double expected = ReferenceDistance(t, p);
        EXPECT_NEAR(t.DistanceTo(p), expected, 1e-4 * (1 + expected)) << "point " << n;
    }
}

TEST(TriangleDistance, ACornerOnlyTriangleIsItsPoint)
{
    const Vector p(1, 2, 3);
    // The plane given here is z = 0 although the point is at z = 3, so an answer taken from the
    // plane would be 25 and not 4.
    const KcTriangle point(p, p, p, Plane(Vector(0, 0, 1), 0));
    EXPECT_FLOAT_EQ(point.DistanceTo(Vector(1, 2, 5)), 4);
    const KcTriangle line(Vector(0, 0, 0), Vector(2, 0, 0), Vector(1, 0, 0), Plane(Vector(0, 0, 1), 0));
    EXPECT_FLOAT_EQ(line.DistanceTo(Vector(1, 3, 0)), 9);
    EXPECT_FLOAT_EQ(line.DistanceTo(Vector(4, 0, 0)), 4);
}

TEST(TriangleIndexed, ReadsThroughTheMeshArrays)
{
    KcArray<Vector> vertices;
    // An entry that no index refers to, like the first plane below, so reading from the start of
    // the arrays would show.
    vertices.Add(Vector(9, 9, 9));
    vertices.Add(Vector(0, 0, 0));
    vertices.Add(Vector(3, 0, 0));
    vertices.Add(Vector(0, 3, 0));
    KcArray<Plane> planes;
    planes.Add(Plane(Vector(1, 0, 0), 0));
    planes.Add(Plane(Vector(0, 0, 1), 0));

    KcTriangleIndexed indexed(1, 2, 3, 1);
    EXPECT_EQ(indexed.VertexIndex(0), 1u);
    EXPECT_EQ(indexed.VertexIndex(2), 3u);
    EXPECT_EQ(indexed.PlaneIndex(), 1u);
    EXPECT_EQ(indexed.Vertex(1, vertices), Vector(3, 0, 0));
    EXPECT_EQ(indexed.Normal(planes), Vector(0, 0, 1));
    EXPECT_EQ(indexed.Centroid(vertices), Vector(1, 1, 0));
    Vector corners[3];
    indexed.Get(vertices, corners);
    EXPECT_EQ(corners[0], Vector(0, 0, 0));
    EXPECT_EQ(corners[2], Vector(0, 3, 0));

    Matrix4 m;
    // A quarter turn about z with scale 2: (3, 0, 0) becomes (0, 6, 0) before the translation. The
    // normal is expected at length 1 despite the scale, unlike in the copy made by
    // KcTriangle::Transform.
    m.Set(Vector(0, 0, 5), Matrix3(0, 2, 0, -2, 0, 0, 0, 0, 2));
    const KcTriangle moved = indexed.Transform(vertices, planes, m);
    EXPECT_EQ(moved[0], Vector(0, 0, 5));
    EXPECT_EQ(moved[1], Vector(0, 6, 5));
    EXPECT_EQ(moved[2], Vector(-6, 0, 5));
    EXPECT_EQ(moved.Normal(), Vector(0, 0, 1));

    const KcTriangleIndexed copy = indexed;
    indexed.Set(0, 0, 0, 0);
    EXPECT_EQ(copy.VertexIndex(1), 2u);
    EXPECT_EQ(indexed.VertexIndex(1), 0u);
}

}  // namespace
