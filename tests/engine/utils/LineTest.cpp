/*
 * Checks KcLine, which holds a start point, a direction and a length, and can be queried as an
 * endless line, a ray or a segment. Distances come back squared, and parameters along a line count
 * in segment lengths, 0 at the start and 1 at the end. Tables with hand-worked numbers pin down
 * the special cases, such as parallel or zero-length lines. Random cases are compared with a
 * closed formula, a crossing known in advance or a numeric search in double precision. The
 * generators use fixed seeds so that a failing case can be repeated.
 */
#include "engine/utils/Line.h"
#include "support/ShapeTesting.h"

#include "support/MathsTesting.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>

namespace
{
using KnMathsTesting::Near;
using KnMathsTesting::RandomDirection;
using KnMathsTesting::RandomRotation;
using KnMathsTesting::RandomVector;
using KnMathsTesting::Uniform;
using Vector = KcGenericVector<float>;
using KnShapeTesting::Segment;
using Matrix3 = KcGenericMatrix3x3<float>;
using Matrix4 = KcGenericMatrix4x4<float>;
using DoubleVector = KcGenericVector<double>;

// Works in double so that rounding in the reference value stays small beside that of the float
// code under test. The parameter is not clamped, so it may lie beyond either end.
DoubleVector PointInDouble(const KcLine& line, double t)
{
    DoubleVector start, segment;
    KMathChangePrecision(line.Start(), start);
    KMathChangePrecision(line.Segment(), segment);
    return start + segment * t;
}

// Left squared to match what the KcLine queries return; s runs along a and t along b.
double SquaredDistance(const KcLine& a, double s, const KcLine& b, double t)
{
    return (PointInDouble(a, s) - PointInDouble(b, t)).LengthSquared();
}

// Dense sampling of the unit square, then repeated sampling of a shrinking
// window around the best sample. The squared distance is convex in (s, t), so
// this closes in on the true minimum.
double SampledSegmentDistance(const KcLine& a, const KcLine& b, double& bestS, double& bestT)
{
    double best = std::numeric_limits<double>::max();
    bestS = bestT = 0;
    // Clamping lets a window that sticks out of the unit square sample its border, so a minimum at
    // an end is found at exactly 0 or 1. The ray test depends on that exact 1.
    const auto sample = [&](double s, double t) {
        s = std::clamp(s, 0.0, 1.0);
        t = std::clamp(t, 0.0, 1.0);
        const double q = SquaredDistance(a, s, b, t);
        if (q < best) {
            best = q;
            bestS = s;
            bestT = t;
        }
    };
    const int coarse = 32;
    for (int i = 0; i <= coarse; ++i)
        for (int j = 0; j <= coarse; ++j)
            sample(double(i) / coarse, double(j) / coarse);
    // Each pass tries 7 by 7 points up to one window either side of the best so far, then halves
    // the window; from 1/32 down to 1e-9 that is 25 passes. The centre is copied first because
    // sample moves bestS and bestT during the loops.
    for (double window = 1.0 / coarse; window > 1e-9; window /= 2) {
        const double centreS = bestS, centreT = bestT;
        for (int i = -3; i <= 3; ++i)
            for (int j = -3; j <= 3; ++j)
                sample(centreS + window * i / 3, centreT + window * j / 3);
    }
    return best;
}

// Float arithmetic on coordinates of this size loses about this much.
double Tolerance(const KcLine& a, const KcLine& b)
{
    // The compared values are squared distances, so their rounding error grows with the squares of
    // the sizes involved. Two unit segments with a common start give 1e-5 * (1 + 0 + 1 + 1) =
    // 3e-5.
    const double scale = (a.Start() - b.Start()).LengthSquared() + KSquare(a.Length()) + KSquare(b.Length());
    return 1e-5 * (1 + scale);
}

void ExpectSegmentDistanceMatchesSampling(const KcLine& a, const KcLine& b)
{
    // Outside the valid range on purpose, so a parameter that is never written fails the checks
    // below.
    float s = -1, t = -1;
    const float distance = a.SegmentDistanceToSegment(b, s, t);
    const double tolerance = Tolerance(a, b);
    // These are not compared with s and t, because parallel segments can have many equally close
    // pairs of points. The returned pair is instead put back into the distance.
    double sampledS, sampledT;
    EXPECT_NEAR(distance, SampledSegmentDistance(a, b, sampledS, sampledT), tolerance);
    EXPECT_GE(s, 0);
    EXPECT_LE(s, 1);
    EXPECT_GE(t, 0);
    EXPECT_LE(t, 1);
    // The parameters name the closest points.
    EXPECT_NEAR(distance, SquaredDistance(a, s, b, t), tolerance);
}

TEST(Line, SetMeasuresTheSegment)
{
    // The ends differ by (3, 4, 0), hence length 5 and direction (0.6, 0.8, 0). Point is not
    // clamped: at -1 it gives (1, 2, 3) - (3, 4, 0) = (-2, -2, 3).
    const KcLine line = Segment(Vector(1, 2, 3), Vector(4, 6, 3));
    EXPECT_EQ(line.Start(), Vector(1, 2, 3));
    EXPECT_EQ(line.Length(), 5);
    EXPECT_TRUE(Near(line.Direction(), Vector(0.6f, 0.8f, 0), 1e-7));
    EXPECT_TRUE(Near(line.Segment(), Vector(3, 4, 0), 1e-6));
    EXPECT_TRUE(Near(line.End(), Vector(4, 6, 3), 1e-6));
    EXPECT_TRUE(Near(line.Point(0.5f), Vector(2.5f, 4, 3), 1e-6));
    EXPECT_TRUE(Near(line.Point(-1), Vector(-2, -2, 3), 1e-6));
}

TEST(Line, SetOfAPointOrATinySegment)
{
    // With no length to divide by, the direction must stay zero and not turn into NaN.
    const KcLine point = Segment(Vector(1, 2, 3), Vector(1, 2, 3));
    EXPECT_EQ(point.Length(), 0);
    EXPECT_EQ(point.Direction(), Vector(0, 0, 0));
    EXPECT_EQ(point.End(), Vector(1, 2, 3));

    // Shorter than 1e-6: the raw vector stays as the direction.
    const KcLine tiny = Segment(Vector(0, 0, 0), Vector(5e-7f, 0, 0));
    // The direction is not a unit vector in this case, so code that needs one must allow for tiny
    // segments.
    EXPECT_EQ(tiny.Length(), 5e-7f);
    EXPECT_EQ(tiny.Direction(), Vector(5e-7f, 0, 0));
}

TEST(Line, SettersAndNormalForm)
{
    KcLine line = Segment(Vector(0, 0, 0), Vector(0, 0, 2));
    line.SetOrigin(Vector(1, 1, 1));
    // A negative length is kept and runs against the direction: from z = 1 by -4 along z puts the
    // end at z = -3.
    line.SetLength(-4);
    EXPECT_TRUE(Near(line.End(), Vector(1, 1, -3), 0));
    // Moves the start to the former end and makes the length positive. The direction stays, so the
    // line covers the same points from the other side.
    line.NormalForm();
    EXPECT_EQ(line.Start(), Vector(1, 1, -3));
    EXPECT_EQ(line.Length(), 4);
    EXPECT_EQ(line.Direction(), Vector(0, 0, 1));
    EXPECT_EQ(line.End(), Vector(1, 1, 1));

    // A line already in normal form must come through unchanged.
    const KcLine before = line;
    line.NormalForm();
    EXPECT_EQ(line, before);

    // The direction is taken from the last three values given to the matrix.
    line.SetDirection(Matrix3(1, 0, 0, 0, 1, 0, 0.6f, 0, 0.8f));
    EXPECT_EQ(line.Direction(), Vector(0.6f, 0, 0.8f));
}

TEST(Line, EqualityAndCopyCoverEveryField)
{
    const KcLine line = Segment(Vector(1, 2, 3), Vector(4, 6, 3));
    KcLine copy;
    copy = line;
    EXPECT_EQ(copy, line);
    // Each change starts from a fresh copy and touches one field, so the comparison has to look at
    // all three. The identity matrix used last gives the direction (0, 0, 1).
    copy.SetLength(5.5f);
    EXPECT_NE(copy, line);
    copy = line;
    copy.SetOrigin(Vector(1, 2, 3.5f));
    EXPECT_NE(copy, line);
    copy = line;
    copy.SetDirection(Matrix3(KIdentity));
    EXPECT_NE(copy, line);
}

TEST(Line, Transforms)
{
    const Matrix3 quarterZ(0, 1, 0, -1, 0, 0, 0, 0, 1);  // x -> y
    KcLine line = Segment(Vector(1, 2, 3), Vector(3, 2, 3));

    KcLine turned = line;
    // A 3x3 matrix turns only the direction, so the line pivots about its own start.
    turned.Transform(quarterZ);
    EXPECT_EQ(turned.Start(), line.Start());
    EXPECT_EQ(turned.Length(), line.Length());
    EXPECT_EQ(turned.Direction(), Vector(0, 1, 0));

    Matrix4 affine;
    // Rotates by a quarter turn, doubles and then shifts: (1, 2, 3) becomes (-4, 2, 6) and, with
    // the offset added, (6, 22, 36). The doubling ends up in the direction while the length stays
    // 2, so the segment still becomes twice as long.
    affine.Set(Vector(10, 20, 30), Matrix3(0, 2, 0, -2, 0, 0, 0, 0, 2));
    KcLine moved = line;
    moved.Transform(affine);
    EXPECT_EQ(moved.Start(), Vector(6, 22, 36));
    EXPECT_EQ(moved.Direction(), Vector(0, 2, 0));  // not renormalised
    EXPECT_EQ(moved.Length(), 2);

    KcLine scaled = line;
    // A plain factor goes into the start and the length, 2 * 3 = 6, and leaves the direction a
    // unit vector.
    scaled.Transform(3.0f);
    EXPECT_EQ(scaled.Start(), Vector(3, 6, 9));
    EXPECT_EQ(scaled.Length(), 6);
    EXPECT_EQ(scaled.Direction(), line.Direction());
}

TEST(Line, LineDistanceToPoint)
{
    const KcLine line = Segment(Vector(0, 0, 0), Vector(4, 0, 0));
    const struct
    {
        Vector p;
        // The parameter counts in lengths of 4 and is not clamped: x = -4 gives -1 and x = 12
        // gives 3. For the latter the distance is 1 + 1 = 2, squared.
        float distance, t;
    } cases[] = {
        {{2, 3, 0}, 9, 0.5f},
        {{-4, 0, 2}, 4, -1},
        {{12, -1, 1}, 2, 3},
        {{4, 0, 0}, 0, 1},
    };
    for (const auto& c : cases) {
        float t = -99;
        EXPECT_FLOAT_EQ(line.LineDistanceToPoint(c.p, t), c.distance) << c.p.x;
        EXPECT_FLOAT_EQ(t, c.t) << c.p.x;
    }

    // A line of no length measures to its start.
    float t = -99;
    EXPECT_EQ(Segment(Vector(1, 1, 1), Vector(1, 1, 1)).LineDistanceToPoint(Vector(1, 4, 5), t), 25);
    EXPECT_EQ(t, 0);
}

TEST(Line, RayAndSegmentDistanceToPoint)
{
    const KcLine line = Segment(Vector(0, 0, 0), Vector(4, 0, 0));
    // The largest finite float, which the ray query returns when the point is not in front of the
    // start. A point exactly level with the start counts as not in front.
    const float largest = 3.4028235e38f;
    const struct
    {
        Vector p;
        // For (7, 0, 4) the ray passes directly beneath the point, 4 * 4 = 16, while the segment
        // stops at x = 4, giving 3 * 3 + 4 * 4 = 25.
        float ray, segment;
    } cases[] = {
        {{0, 0, 0}, largest, 0},  // level with the start
        {{0, 5, 0}, largest, 25},  // level with the start, off the line
        {{-2, 1, 0}, largest, 5},  // behind the start
        {{2, 3, 0}, 9, 9},  // beside the segment
        {{7, 0, 4}, 16, 25},  // beyond the end: the ray is not clamped
        {{4, 2, 0}, 4, 4},  // level with the end
    };
    for (const auto& c : cases) {
        EXPECT_FLOAT_EQ(line.RayDistanceToPoint(c.p), c.ray) << c.p.x << ", " << c.p.y;
        EXPECT_FLOAT_EQ(line.SegmentDistanceToPoint(c.p), c.segment) << c.p.x << ", " << c.p.y;
    }

    // Without a length no point is in front of the start, so the ray query finds nothing; the
    // segment query still measures to the start, 9 + 16 = 25.
    const KcLine point = Segment(Vector(1, 1, 1), Vector(1, 1, 1));
    EXPECT_EQ(point.SegmentDistanceToPoint(Vector(1, 4, 5)), 25);
    EXPECT_EQ(point.RayDistanceToPoint(Vector(1, 4, 5)), largest);
}

TEST(Line, LineIntersectionFindsTheCrossing)
{
    const KcLine line = Segment(Vector(0, 0, 0), Vector(10, 0, 0));
    // The result is the parameter on the calling line, so a crossing at x = 5 of 10 gives 0.5. The
    // second case crosses at x = 25, beyond the ends of both segments, and gives 2.5.
    EXPECT_FLOAT_EQ(line.LineIntersection(Segment(Vector(5, -5, 0), Vector(5, 5, 0))), 0.5f);
    EXPECT_FLOAT_EQ(line.LineIntersection(Segment(Vector(25, 3, 3), Vector(25, 1, 1))), 2.5f);

    std::mt19937 rng(31);
    for (int n = 0; n < 500; ++n) {
        const Vector crossing = RandomVector(rng, 10);
        const Vector d0 = RandomDirection(rng), d1 = RandomDirection(rng);
        // Nearly parallel lines are left out: a tiny rounding error would move their crossing a
        // long way along the line.
        if (std::abs(d0.Dot(d1)) > 0.95f)
            continue;
        const float s = Uniform(rng, -2, 2), u = Uniform(rng, -2, 2);
        // Built backwards from the answer: a is 5 long and starts s lengths before the crossing,
        // so its parameter there is s. The same holds for b with u and a length of 7.
        const KcLine a = Segment(crossing - d0 * (s * 5), crossing + d0 * ((1 - s) * 5));
        const KcLine b = Segment(crossing - d1 * (u * 7), crossing + d1 * ((1 - u) * 7));
        EXPECT_NEAR(a.LineIntersection(b), s, 1e-3) << n;
    }
}

TEST(Line, LineDistanceToLine)
{
    const KcLine x = Segment(Vector(0, 0, 0), Vector(1, 0, 0));
    // Skew lines 3 apart, parallel lines 2 apart, crossing lines.
    EXPECT_FLOAT_EQ(x.LineDistanceToLine(Segment(Vector(7, -4, 3), Vector(7, 5, 3))), 9);
    // Parallel lines are worked by hand, in the same and in opposite directions, because the
    // closed form used below would divide by zero for them.
    EXPECT_FLOAT_EQ(x.LineDistanceToLine(Segment(Vector(-5, 0, 2), Vector(9, 0, 2))), 4);
    EXPECT_FLOAT_EQ(x.LineDistanceToLine(Segment(Vector(-5, 0, 2), Vector(-9, 0, 2))), 4);
    EXPECT_NEAR(x.LineDistanceToLine(Segment(Vector(3, -1, -1), Vector(3, 1, 1))), 0, 1e-6);

    // A line of no length is its start point.
    const KcLine point = Segment(Vector(5, 3, 4), Vector(5, 3, 4));
    EXPECT_FLOAT_EQ(point.LineDistanceToLine(x), 25);
    EXPECT_FLOAT_EQ(x.LineDistanceToLine(point), 25);
    EXPECT_FLOAT_EQ(point.LineDistanceToLine(Segment(Vector(5, 3, 1), Vector(5, 3, 1))), 9);

    // Against the closed form |D·(d0×d1)|² / |d0×d1|².
    std::mt19937 rng(32);
    for (int n = 0; n < 500; ++n) {
        const KcLine a = Segment(RandomVector(rng, 10), RandomVector(rng, 10));
        const KcLine b = Segment(RandomVector(rng, 10), RandomVector(rng, 10));
        DoubleVector d0, d1, offset;
        KMathChangePrecision(a.Direction(), d0);
        KMathChangePrecision(b.Direction(), d1);
        KMathChangePrecision(a.Start() - b.Start(), offset);
        const DoubleVector normal = d0.Cross(d1);
        // The squared cross product of two unit directions is the squared sine of their angle, so
        // this skips angles under about 6 degrees, where the division magnifies rounding.
        if (normal.LengthSquared() < 1e-2)
            continue;
        const double expected = KSquare(offset.Dot(normal)) / normal.LengthSquared();
        EXPECT_NEAR(a.LineDistanceToLine(b), expected, 1e-5 * (1 + offset.LengthSquared())) << n;
    }
}

TEST(Line, RayDistanceToRay)
{
    const KcLine x = Segment(Vector(0, 0, 0), Vector(1, 0, 0));
    const struct
    {
        Vector start, end;
        // In the second row the crossing lies at x = -5, behind the first ray's start, so the
        // distance runs from (0, 0, 0) to (-5, 0, 2): 25 + 4 = 29.
        float distance;
    } cases[] = {
        {{5, -3, 2}, {5, 3, 2}, 4},  // crosses above the first ray
        {{-5, -3, 2}, {-5, 3, 2}, 29},  // crosses behind the first ray's start
        {{-1, 0, 0}, {-2, 0, 0}, 1},  // pointing away along the same line
        {{-1, 0, 3}, {5, 0, 3}, 9},  // parallel, overlapping
        {{3, 4, 0}, {3, 5, 0}, 16},  // pointing away: its start is closest
        {{3, 4, 0}, {3, 3, 0}, 0},  // pointing at the first ray
    };
    for (const auto& c : cases) {
        const KcLine other = Segment(c.start, c.end);
        EXPECT_NEAR(x.RayDistanceToRay(other), c.distance, 1e-5) << c.start.x << ", " << c.start.y;
        // Swapping the rays must not change the distance.
        EXPECT_NEAR(other.RayDistanceToRay(x), c.distance, 1e-5) << c.start.x << ", " << c.start.y;
    }

    // Long segments stand in for the rays where their closest points lie
    // short of the far ends.
    std::mt19937 rng(33);
    for (int n = 0; n < 300; ++n) {
        const KcLine a = Segment(RandomVector(rng, 10), RandomVector(rng, 10));
        const KcLine b = Segment(RandomVector(rng, 10), RandomVector(rng, 10));
        KcLine longA = a, longB = b;
        longA.SetLength(1000);
        longB.SetLength(1000);
        double s, t;
        const double expected = SampledSegmentDistance(longA, longB, s, t);
        // A closest point at a far end means the real rays might come closer beyond it, so the
        // segments prove nothing there. The exact comparison works because the sampler clamps to
        // 1.
        if (s == 1 || t == 1)
            continue;
        EXPECT_NEAR(a.RayDistanceToRay(b), expected, 1e-4 * (1 + (a.Start() - b.Start()).LengthSquared())) << n;
    }
}

TEST(Line, SegmentDistanceToSegmentCases)
{
    const struct
    {
        Vector a0, a1, b0, b1;
        // Side-by-side segments have many equally close pairs, and the table fixes the one to be
        // returned: s = 0 when they run the same way, s = 1 when opposed. In the clamped skew row
        // the distance is 3 * 3 + 1 * 1 = 10, with t held at 0.
        float distance, s, t;
    } cases[] = {
        {{-5, 0, 0}, {5, 0, 0}, {0, -5, 0}, {0, 5, 0}, 0, 0.5f, 0.5f},  // crossing at the midpoints
        {{0, 0, 0}, {10, 0, 0}, {0, 2, 0}, {10, 2, 0}, 4, 0, 0},  // side by side
        {{0, 0, 0}, {10, 0, 0}, {10, 2, 0}, {0, 2, 0}, 4, 1, 0},  // side by side, opposed
        {{0, 0, 0}, {1, 0, 0}, {3, 0, 0}, {5, 0, 0}, 4, 1, 0},  // in line, apart
        {{0, 0, 0}, {1, 0, 0}, {5, 0, 0}, {3, 0, 0}, 4, 1, 1},  // in line, apart, opposed
        {{0, 0, 0}, {4, 0, 0}, {2, 0, 0}, {6, 0, 0}, 0, 0.5f, 0},  // in line, overlapping
        {{0, 0, 0}, {4, 0, 0}, {5, 1, 0}, {5, 9, 0}, 2, 1, 0},  // corner to corner
        {{0, 0, 0}, {4, 0, 0}, {2, 3, -1}, {2, 3, 1}, 9, 0.5f, 0.5f},  // skew, interior
        {{0, 0, 0}, {4, 0, 0}, {2, 3, 1}, {2, 3, 5}, 10, 0.5f, 0},  // skew, clamped on one
        {{1, 1, 1}, {1, 1, 1}, {1, 4, 5}, {1, 4, 5}, 25, 0, 0},  // two points
        {{1, 1, 1}, {1, 1, 1}, {-3, 3, 1}, {5, 3, 1}, 4, 0, 0.5f},  // a point and a segment
        {{-3, 3, 1}, {5, 3, 1}, {1, 1, 1}, {1, 1, 1}, 4, 0.5f, 0},  // a segment and a point
    };
    for (const auto& c : cases) {
        const KcLine a = Segment(c.a0, c.a1), b = Segment(c.b0, c.b1);
        float s = -1, t = -1;
        EXPECT_NEAR(a.SegmentDistanceToSegment(b, s, t), c.distance, 1e-5) << c.a0.x << " " << c.b0.x;
        EXPECT_NEAR(s, c.s, 1e-6) << c.a0.x << " " << c.b0.x;
        EXPECT_NEAR(t, c.t, 1e-6) << c.a0.x << " " << c.b0.x;
    }
}

TEST(Line, SegmentDistanceToSegmentAgreesWithDenseSampling)
{
    // Random pairs are hardly ever parallel, so that case has its own test below.
    std::mt19937 rng(34);
    for (int n = 0; n < 1000; ++n) {
        SCOPED_TRACE(n);
        ExpectSegmentDistanceMatchesSampling(Segment(RandomVector(rng, 10), RandomVector(rng, 10)),
                                             Segment(RandomVector(rng, 10), RandomVector(rng, 10)));
    }
}

TEST(Line, ParallelSegmentDistanceAgreesWithDenseSampling)
{
    std::mt19937 rng(35);
    for (int n = 0; n < 300; ++n) {
        SCOPED_TRACE(n);
        // Directions along an axis stay exactly parallel after normalising.
        Vector direction(0, 0, 0);
        // Takes the x, y and z axes in turn.
        direction[n % 3] = 1;
        const Vector start = RandomVector(rng, 10);
        const Vector other = start + RandomVector(rng, 10);
        // The second length may be negative, which makes the segments run in opposite directions.
        const float length = Uniform(rng, 0.5f, 10), otherLength = Uniform(rng, -10, 10);
        ExpectSegmentDistanceMatchesSampling(Segment(start, start + direction * length),
                                             Segment(other, other + direction * otherLength));
    }
}

}  // namespace
