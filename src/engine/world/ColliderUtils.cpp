/*
 * Decides whether two colliders touch, and gives the contact point and normal in world
 * coordinates. Check sorts both into line, sphere or hull and takes the test for that pair from a
 * table; a mixed pair in the reverse order runs the same test swapped and negates the result. Each
 * test leaves the normal pointing from the first collider to the second, and Check then finishes
 * the results. Hull tests work in the frame of a hull's sim, and fast pairs are swept. Scratch
 * records and a moved mesh shared by all calls carry data between steps, so one test must finish
 * before another starts.
 */
#include "engine/world/ColliderUtils.h"

#include "engine/utils/BoundingCylinder.h"
#include "engine/utils/BoundingSphere.h"
#include "engine/utils/Bounds.h"
#include "engine/utils/Line.h"
#include "engine/utils/Transform.h"
#include "engine/world/CollisionResults.h"
#include "engine/world/HullCollider.h"
#include "engine/world/HullMesh.h"
#include "engine/world/LineCollider.h"
#include "engine/world/Sim.h"
#include "engine/world/SphereCollider.h"
#include "engine/world/Triangle.h"
#include "engine/world/TriangleMesh.h"

#include <algorithm>
#include <cfloat>

namespace
{

using tVector = KcGenericVector<float>;
using tPosition = KcGenericVector<double>;
using tMatrix = KcGenericMatrix3x3<float>;
using tMatrix4x4 = KcGenericMatrix4x4<float>;

// The order is that of the rows and columns of pair_tests, which Check indexes with the kind less
// one. kind_none is zero and has to be turned away before that, as it would index outside the
// table.
enum eKind
{
    kind_none,
    kind_line,
    kind_sphere,
    kind_hull
};

// The exact classes are asked first, at one virtual call: every pair tested
// is classified twice, and colliders are seldom of a class derived from these.
eKind Kind(const KiCollider& collider)
{
    const KcClass* const own = collider.DynamicClass();
    if (own == KcSphereCollider::StaticClass())
        return kind_sphere;
    if (own == KcHullCollider::StaticClass())
        return kind_hull;
    if (own == KcLineCollider::StaticClass())
        return kind_line;
    if (collider.IsKindOf(KcLineCollider::StaticClass()))
        return kind_line;
    if (collider.IsKindOf(KcSphereCollider::StaticClass()))
        return kind_sphere;
    if (collider.IsKindOf(KcHullCollider::StaticClass()))
        return kind_hull;
    return kind_none;
}

using tTest = bool (*)(const KiCollider*, const KiCollider*, KcCollisionResults&);

// Check has already classified both colliders, so the casts are safe.
template<class A, class B, bool (*test)(const A*, const B*, KcCollisionResults&)>
bool Run(const KiCollider* first, const KiCollider* second, KcCollisionResults& results)
{
    return test(static_cast<const A*>(first), static_cast<const B*>(second), results);
}

using U = KcColliderUtils;
using L = KcLineCollider;
using S = KcSphereCollider;
using H = KcHullCollider;

// The row is the first collider's kind, the column the second's: a sphere (2) against a hull (3)
// reads pair_tests[1][2], CheckSphereHull. The casts in Run rest on each cell naming the classes
// of its own row and column.
const tTest pair_tests[3][3] = {
    {&Run<L, L, &U::CheckLineLine>, &Run<L, S, &U::CheckLineSphere>, &Run<L, H, &U::CheckLineHull>},
    {&Run<S, L, &U::CheckSphereLine>, &Run<S, S, &U::CheckSphereSphere>, &Run<S, H, &U::CheckSphereHull>},
    {&Run<H, L, &U::CheckHullLine>, &Run<H, S, &U::CheckHullSphere>, &Run<H, H, &U::CheckHullHull>},
};

// The scratch records the lazily computed results point at.
struct sSphereContact
{
    tVector offset;
    tVector a;
    tVector b;
    float ra;
    float rb;
};
// One record serves all calls. Results hold its address until they are calculated, so another
// sphere test in between would replace the spheres they are to be computed from.
sSphereContact s_sphere_contact;
float s_segment_hit;

// The hull/hull test's copy of the smaller hull's vertices and planes in the
// larger one's frame. Its arrays keep their storage between calls and only
// grow; the triangles index them through the smaller hull's own array.
KcTriangleMesh s_transformed;

// A world position in the frame of a sim.
tVector ToLocal(const KiSim& frame, const tPosition& position, const tMatrix& inverse)
{
    tVector local;
    // Subtracted as doubles, with just the difference rounded: 100000000 and 100000001 would round
    // to the same float, and the offset of 1 between them would be lost.
    KPositionSubtract(position, frame.Position(), local);
    local *= inverse;
    return local;
}

// A point of a sim's frame in world coordinates, rotated in double precision.
tPosition ToWorld(const KiSim& frame, const tPosition& local)
{
    KcGenericMatrix3x3<double> orientation;
    KMathChangePrecision(frame.OrientationMatrix(), orientation);
    tPosition world = local;
    world *= orientation;
    return world + frame.Position();
}

tPosition ToWorld(const KiSim& frame, const tVector& local)
{
    tPosition point;
    KMathChangePrecision(local, point);
    return ToWorld(frame, point);
}

tVector Rotated(tVector v, const tMatrix& m)
{
    v *= m;
    return v;
}

tVector Normalised(tVector v)
{
    v.Normalise();
    return v;
}

tVector Projected(const tVector& point, const KcGenericPlane<float>& plane)
{
    // Lands on the plane as long as its normal has unit length: for the plane z = 2 facing up, the
    // point (1, 1, 5) evaluates to 3 and moves to (1, 1, 2).
    return point - plane.normal * plane.Evaluate(point);
}

// The sphere/sphere test on two sims' positions; the second sim is the origin.
bool SpheresMeet(const KiSim& a, float ra, const KiSim& b, float rb, KcCollisionResults& results)
{
    KcBoundingSphere first, second;
    tVector centre;
    KPositionSubtract(a.Position(), b.Position(), centre);
    first.SetPosition(centre);
    first.SetRadius(ra);
    second.SetRadius(rb);
    // The spheres are placed relative to b, so their contact is too;
    // BoundingSphereBoundingSphereResults adds this origin to bring it back to world coordinates.
    results.SetOrigin(b.Position());
    return KcColliderUtils::BoundingSphereBoundingSphereTest(first, second, results);
}

bool HasTriangles(const KcHullCollider& hull)
{
    // The tests follow Mesh() without another check once this has passed, so it has to come first.
    // It turns away both a hull without a mesh and one whose mesh is empty.
    return hull.Mesh() && hull.Mesh()->Mesh().TriangleCount() > 0;
}

// The triangle j of the smaller hull as the hull/hull test moved it.
KcTriangle TransformedTriangle(const KcTriangleMesh& source, unsigned j)
{
    // Meaningful only after Gather has moved the vertices and planes for the current pair. The
    // source mesh supplies the three vertex indices; the corners and the plane come from the moved
    // copy.
    tVector corners[3];
    source.IndexedTriangle(j).Get(s_transformed.Vertices(), corners);
    return KcTriangle(corners[0], corners[1], corners[2], s_transformed.Planes()[j]);
}

// What the hull/hull test gathers over the touching triangle pairs.
struct sHullContact
{
    unsigned count = 0;
    tVector small_normals{KZero};
    tVector large_normals{KZero};
    // Below any absolute value, so that the first pair added sets both triangles.
    float small_weight = -1000;
    float large_weight = -1000;
    unsigned small_triangle = 0;
    unsigned large_triangle = 0;
};

// Two hulls, the smaller one seen from the larger one's frame.
class sHullPair
{
public:
    // Both meshes are dereferenced here, so CheckHullHull makes sure of them first. A point of the
    // smaller hull is turned by its own sim, shifted by the offset between the two sims, then
    // turned back by the larger sim's orientation. The transpose stands for the inverse, which
    // holds while that orientation is a pure rotation.
    sHullPair(const KcHullCollider& small, const KcHullCollider& large)
        : m_small(*small.Mesh()), m_large(*large.Mesh()), m_large_sim(*large.Sim())
    {
        KPositionSubtract(small.Sim()->Position(), m_large_sim.Position(), m_offset);
        tMatrix unturn = m_large_sim.OrientationMatrix();
        unturn.Transpose();
        tMatrix4x4 place, back;
        place.Set(m_offset, small.Sim()->OrientationMatrix());
        back.Set(tVector(KZero), unturn);
        m_small_to_large = place * back;
    }

    // Every pair of triangles that really cross, counted and weighed.
    void Gather(sHullContact& contact) const
    {
        KcTransform transform;
        transform.SetMatrix(m_small_to_large);
        const KcHullMesh::tPairs& pairs = m_large.Intersection(m_small, transform);
        bool transformed = false;
        for (unsigned k = 0; k < pairs.Count(); ++k) {
            // The larger hull's triangle comes first in a pair, the smaller's second. The tests
            // run from cheap to dear: the smaller triangle's sphere against the larger triangle's
            // box, the reverse once the vertices are moved, and the exact intersection last.
            const unsigned i = pairs[k].first, j = pairs[k].second;
            const KcTriangle large_triangle = m_large.Mesh().Triangle(i);
            KcBoundingSphere small_sphere = m_small.BoundingSpheres()[j];
            small_sphere.Transform(m_small_to_large);
            if (!KcBounds(small_sphere).IsIntersecting(large_triangle.BoundingBox()))
                continue;
            // Only now is the smaller hull worth moving, once for the call.
            if (!transformed) {
                s_transformed.Transform(m_small.Mesh().Vertices(), m_small.Mesh().Planes(), m_small_to_large);
                transformed = true;
            }
            const KcTriangle small_triangle = TransformedTriangle(m_small.Mesh(), j);
            if (KcBounds(m_large.BoundingSpheres()[i]).IsIntersecting(small_triangle.BoundingBox()) &&
                KcTriangle::CalculateIntersection(large_triangle, small_triangle))
                Add(contact, i, large_triangle, j, small_triangle);
        }
    }

    // The contact lies on the plane of the bigger of the two chosen
    // triangles; the normal points from the smaller hull into the larger.
    void Contact(const sHullContact& contact, tPosition& point, tVector& normal) const
    {
        // Needs s_transformed as Gather left it. The centroid of the triangle with the smaller
        // bounding sphere is projected onto the plane of the other; equal radii take the larger
        // hull's plane. The normals are sums over the touching pairs: the smaller hull's already
        // face the larger, while the larger's have to be turned round.
        const unsigned li = contact.large_triangle, sj = contact.small_triangle;
        tVector local;
        if (m_large.BoundingSpheres()[li].Radius() < m_small.BoundingSpheres()[sj].Radius()) {
            local = Projected(m_large.Mesh().Centroid(li), s_transformed.Planes()[sj]);
            normal = Normalised(contact.small_normals);
        } else {
            local = Projected(TransformedTriangle(m_small.Mesh(), sj).Centroid(), m_large.Mesh().Planes()[li]);
            normal = -Normalised(contact.large_normals);
        }
        point = ToWorld(m_large_sim, local);
        normal *= m_large_sim.OrientationMatrix();
    }

private:
    void Add(sHullContact& contact, unsigned i, const KcTriangle& large_triangle, unsigned j,
             const KcTriangle& small_triangle) const
    {
        ++contact.count;
        contact.small_normals += small_triangle.Normal();
        contact.large_normals += large_triangle.Normal();
        // The smaller hull's normal is taken in its own frame.
        const float small_weight = KAbs(m_small.Mesh().Planes()[j].normal.Dot(m_offset));
        const float large_weight = KAbs(large_triangle.Normal().Dot(m_offset));
        // The two triangles are chosen independently and need not come from the same pair: if pair
        // (3, 7) weighs 0.9 small and 0.2 large, and pair (5, 8) weighs 0.4 and 0.6, the choice is
        // small 7 and large 5. Among equal weights the earliest stays.
        if (small_weight > contact.small_weight) {
            contact.small_weight = small_weight;
            contact.small_triangle = j;
        }
        if (large_weight > contact.large_weight) {
            contact.large_weight = large_weight;
            contact.large_triangle = i;
        }
    }

    const KcHullMesh& m_small;
    const KcHullMesh& m_large;
    const KiSim& m_large_sim;
    tVector m_offset;
    tMatrix4x4 m_small_to_large;
};

}  // namespace

bool KcColliderUtils::Check(const KiCollider* first, const KiCollider* second, KcCollisionResults& results)
{
    if (!first || !second || !first->Sim() || !second->Sim())
        return false;
    const eKind a = Kind(*first), b = Kind(*second);
    if (a == kind_none || b == kind_none)
        return false;
    if (!pair_tests[a - 1][b - 1](first, second, results))
        return false;
    // The sphere contact is worked out here, while the scratch record still holds this pair, and
    // before Normalise, which settles the direction of the finished normal.
    results.Calculate();
    results.Normalise(*first->Sim(), *second->Sim());
    return true;
}

// Lines never hit each other; this fills their cell of pair_tests so that Check needs no special
// case.
bool KcColliderUtils::CheckLineLine(const KcLineCollider*, const KcLineCollider*, KcCollisionResults&)
{
    return false;
}

bool KcColliderUtils::CheckLineSphere(const KcLineCollider* first, const KcSphereCollider* second,
                                      KcCollisionResults& results)
{
    const KiSim& line_sim = *first->Sim();
    const tMatrix& orientation = line_sim.OrientationMatrix();
    KcBoundingSphere sphere;
    sphere.SetPosition(ToLocal(line_sim, second->Sim()->Position(), orientation.Inverse()));
    sphere.SetRadius(second->Radius());
    // LineSegmentBoundingSphereTest takes the segment to lie on the z axis from the origin and
    // reads just its length. That is why the sphere was brought into the line's frame and not the
    // line into the sphere's.
    KcLine segment;
    segment.SetOrigin(tVector(KZero));
    segment.SetDirection(tMatrix(KIdentity));
    segment.SetLength(first->Length());
    if (!LineSegmentBoundingSphereTest(segment, sphere, results))
        return false;
    results.SetPoint(ToWorld(line_sim, results.Point()));
    results.SetNormal(Rotated(results.Normal(), orientation));
    results.SetValid(true);
    return true;
}

bool KcColliderUtils::CheckLineHull(const KcLineCollider* first, const KcHullCollider* second,
                                    KcCollisionResults& results)
{
    if (!HasTriangles(*second))
        return false;
    const KiSim& hull_sim = *second->Sim();
    const tMatrix inverse = hull_sim.OrientationMatrix().Inverse();
    KcLine segment;
    segment.SetOrigin(ToLocal(hull_sim, first->Sim()->Position(), inverse));
    segment.SetDirection(first->Sim()->OrientationMatrix() * inverse);
    segment.SetLength(first->Length());
    segment.NormalForm();
    // SegmentDistanceToPoint counts as a squared distance here and below, so it is held against
    // squared radii. This one test with the hull's own sphere spares the walk over its triangles.
    if (segment.SegmentDistanceToPoint(tVector(KZero)) > second->SphereCollider()->RadiusSquared())
        return false;

    const KcTriangleMesh& mesh = second->Mesh()->Mesh();
    const KcArray<KcBoundingSphere>& spheres = second->Mesh()->BoundingSpheres();
    // Shrinks with each accepted triangle: after a hit at 0.7 one at 0.4 is taken, and one at 0.5
    // after that is refused. The results and best therefore end on the lowest hit whatever order
    // the triangles come in.
    float limit = FLT_MAX;
    bool hit = false;
    unsigned best = 0;
    for (unsigned i = 0; i < mesh.TriangleCount(); ++i) {
        if (segment.SegmentDistanceToPoint(spheres[i].Position()) > spheres[i].RadiusSquared())
            continue;
        if (LineSegmentTriangleTest(segment, mesh.Triangle(i), limit, results)) {
            hit = true;
            best = i;
        }
    }
    if (!hit)
        return false;
    results.SetPoint(ToWorld(hull_sim, results.Point()));
    // Replaces the normal left by the triangle test, which is in the hull's frame and faces out of
    // it. The line is the first collider, so the normal has to point into the hull.
    results.SetNormal(-Rotated(mesh.Planes()[best].normal, hull_sim.OrientationMatrix()));
    results.SetValid(true);
    return true;
}

bool KcColliderUtils::CheckSphereLine(const KcSphereCollider* first, const KcLineCollider* second,
                                      KcCollisionResults& results)
{
    if (!CheckLineSphere(second, first, results))
        return false;
    // The swapped test left the normal running from line to sphere; negated, it runs from first to
    // second again. CheckHullLine and CheckHullSphere rely on the same step.
    results.Negate();
    return true;
}

bool KcColliderUtils::CheckSphereSphere(const KcSphereCollider* first, const KcSphereCollider* second,
                                        KcCollisionResults& results)
{
    return SpheresMeet(*first->Sim(), first->Radius(), *second->Sim(), second->Radius(), results);
}

bool KcColliderUtils::CheckSphereHull(const KcSphereCollider* first, const KcHullCollider* second,
                                      KcCollisionResults& results)
{
    const KiSim& sphere_sim = *first->Sim();
    const KiSim& hull_sim = *second->Sim();
    if (!SpheresMeet(sphere_sim, first->Radius(), hull_sim, second->Radius(), results))
        return false;

    const KcFlags a = sphere_sim.OnCollider(1), b = hull_sim.OnCollider(1);
    // When both sims set flag 2, the meeting spheres are already a hit, and neither the sweep nor
    // the triangles are consulted. With flag 4 on both as well, the contact is computed at once;
    // otherwise it waits for Check.
    if (a.IsSet(2) && b.IsSet(2)) {
        if (a.IsSet(4) && b.IsSet(4))
            results.Calculate();
        return true;
    }

    tVector sphere_motion, hull_motion;
    const bool sphere_fast = first->FastMoving(sphere_motion);
    const bool hull_fast = second->FastMoving(hull_motion);
    if (sphere_fast || hull_fast)
        return CheckFastMovingSphereSphere(first, sphere_motion, second, hull_motion, results, true);

    if (!HasTriangles(*second))
        return false;
    KcBoundingSphere sphere;
    sphere.SetPosition(ToLocal(hull_sim, sphere_sim.Position(), hull_sim.OrientationMatrix().Inverse()));
    sphere.SetRadius(first->Radius());
    const KcBounds box(sphere);
    const KcTriangleMesh& mesh = second->Mesh()->Mesh();
    const KcHullMesh::tIndices& candidates = second->Mesh()->Search(sphere);
    // The triangles decide just whether there is a hit, box against box, and the first one found
    // is enough. The contact remains the one SpheresMeet registered, between the two bounding
    // spheres.
    for (unsigned k = 0; k < candidates.Count(); ++k)
        if (KcBounds(mesh.Triangle(candidates[k])).IsIntersecting(box))
            return true;
    return false;
}

bool KcColliderUtils::CheckHullLine(const KcHullCollider* first, const KcLineCollider* second,
                                    KcCollisionResults& results)
{
    if (!CheckLineHull(second, first, results))
        return false;
    results.Negate();
    return true;
}

bool KcColliderUtils::CheckHullSphere(const KcHullCollider* first, const KcSphereCollider* second,
                                      KcCollisionResults& results)
{
    if (!CheckSphereHull(second, first, results))
        return false;
    results.Negate();
    return true;
}

bool KcColliderUtils::CheckHullHull(const KcHullCollider* first, const KcHullCollider* second,
                                    KcCollisionResults& results)
{
    tVector first_motion, second_motion;
    const bool first_fast = first->FastMoving(first_motion);
    const bool second_fast = second->FastMoving(second_motion);
    if (first_fast || second_fast)
        return CheckFastMovingSphereSphere(first, first_motion, second, second_motion, results, false);
    if (!HasTriangles(*first) || !HasTriangles(*second))
        return false;

    // The hull with fewer triangles is the one carried into the other's frame.
    const bool swapped = second->Mesh()->Mesh().TriangleCount() < first->Mesh()->Mesh().TriangleCount();
    // With equal triangle counts the first hull is the one moved. Gather has to run before
    // Contact, which reads the moved triangles and the ones Gather chose.
    const sHullPair pair(swapped ? *second : *first, swapped ? *first : *second);
    sHullContact contact;
    pair.Gather(contact);
    if (contact.count == 0)
        return false;
    tPosition point;
    tVector normal;
    pair.Contact(contact, point, normal);
    results.SetPoint(point);
    // Contact's normal runs from the smaller hull to the larger. When swapped, the smaller is the
    // second collider, so the normal is turned round to run from first to second.
    results.SetNormal(swapped ? -normal : normal);
    results.SetValid(true);
    return true;
}

bool KcColliderUtils::CheckFastMovingSphereSphere(const KiCollider* first, const tVector& first_displacement,
                                                  const KiCollider* second, const tVector& second_displacement,
                                                  KcCollisionResults& results, bool sphere_against_hull)
{
    // Without the flag both are hulls and the smaller one is swept.
    const bool swapped = !sphere_against_hull && second->Radius() < first->Radius();
    // Equal radii leave the first collider as the mover. The cast below holds because the second
    // collider is a hull with or without the flag, and the two are swapped only when both are
    // hulls.
    const KiCollider& mover = swapped ? *second : *first;
    const KcHullCollider& hull = static_cast<const KcHullCollider&>(swapped ? *first : *second);
    if (!HasTriangles(hull))
        return false;

    const KiSim& hull_sim = *hull.Sim();
    const KiSim& mover_sim = *mover.Sim();
    // When only the hull moved fast, the mover's own step may be nothing at
    // all and would never reach it: the motion relative to the hull is swept.
    const tVector& own = swapped ? second_displacement : first_displacement;
    const tVector& other = swapped ? first_displacement : second_displacement;
    // For a mover of radius 1 that stood still while the hull moved by (5, 0, 0), the sweep is
    // (-5, 0, 0). A mover that is fast itself is swept by its own step alone.
    const tVector displacement = own.LengthSquared() > KSquare(mover_sim.Radius()) ? own : own - other;
    const tMatrix inverse = hull_sim.OrientationMatrix().Inverse();
    const tVector start = ToLocal(hull_sim, mover_sim.Position(), inverse);
    KcLine sweep;
    // The sweep begins at the mover's present position. The displacement is a direction, so it is
    // turned into the hull's frame but not shifted by the hull's position.
    sweep.Set(start, start + Rotated(displacement, inverse));
    const float radius = mover.Radius();
    KcBoundingCylinder cylinder;
    cylinder.SetLine(sweep);
    cylinder.SetRadius(radius);

    const KcTriangleMesh& mesh = hull.Mesh()->Mesh();
    const KcArray<KcBoundingSphere>& spheres = hull.Mesh()->BoundingSpheres();
    const KcHullMesh::tIndices& candidates = hull.Mesh()->Search(cylinder);
    for (unsigned k = 0; k < candidates.Count(); ++k) {
        const unsigned t = candidates[k];
        if (sweep.SegmentDistanceToPoint(spheres[t].Position()) > spheres[t].RadiusSquared() + radius * radius)
            continue;
        const KcTriangle triangle = mesh.Triangle(t);
        float hit;
        // A limit of 1 ends the search for a crossing at the end of the sweep. The plane runs on
        // past the triangle's edges, so a sphere of the mover's radius is then set at the crossing
        // and tested against the triangle itself.
        if (!triangle.LineSegmentPlaneTest(sweep, 1, hit))
            continue;
        KcBoundingSphere swept;
        swept.SetPosition(sweep.Point(hit));
        swept.SetRadius(radius);
        if (!swept.IsIntersecting2(triangle))
            continue;
        KcGenericVector<double> lead;
        // The contact is the foremost point of the mover's sphere where it now stands: radius 2
        // and a displacement of (0, 0, 6) put it 2 along z from the centre. The displacement is
        // still in world axes, so no rotation is needed.
        KMathChangePrecision(Normalised(displacement) * radius, lead);
        results.SetPoint(mover_sim.Position() + lead);
        results.SetNormal(Rotated(triangle.Normal(), hull_sim.OrientationMatrix()));
        results.SetValid(true);
        // The triangle's normal faces from the hull to the mover. That is first to second when
        // swapped, as the hull is then the first collider; otherwise it has to be reversed.
        if (!swapped)
            results.Negate();
        return true;
    }
    return false;
}

bool KcColliderUtils::LineSegmentPlaneTest(const KcLine& line, const KcTriangle& triangle, float limit, float& t)
{
    const tVector& normal = triangle.Normal();
    const float den = line.Segment().Dot(normal);
    // Accepts lines running against the normal, so a triangle is hit from its front alone; the
    // negated form also refuses NaN. From (0, 0, 4) along (0, 0, -8) to the plane z = 0 facing up,
    // den is -8 and t is -4 / -8 = 0.5, a fraction of the segment.
    if (!(den <= -KMathEpsilon))
        return false;
    t = (triangle[2] - line.Start()).Dot(normal) / den;
    return t < limit;
}

bool KcColliderUtils::LineSegmentTriangleTest(const KcLine& line, const KcTriangle& triangle, float& t,
                                              KcCollisionResults& results)
{
    // Kept apart from t until the triangle is known to be hit: LineSegmentPlaneTest writes its
    // result even when it refuses it for the limit, and t is the limit the caller carries from
    // triangle to triangle.
    float hit;
    if (!LineSegmentPlaneTest(line, triangle, t, hit))
        return false;
    // Solve in the two axes along which the triangle is widest.
    const tVector& n = triangle.Normal();
    // Dropping the axis with the largest normal component leaves the widest projection and the
    // steadiest division. A normal of (0, 0.6, 0.8) drops z and solves in x and y.
    const float ax = KAbs(n.x), ay = KAbs(n.y), az = KAbs(n.z);
    unsigned u = 0, v = 1;
    if (ax >= ay && ax >= az)
        u = 1, v = 2;
    else if (ay >= az)
        v = 2;
    const tVector point = line.Point(hit);
    const tVector e1 = triangle[1] - triangle[0], e2 = triangle[2] - triangle[0], p = point - triangle[0];
    float beta, gamma;
    // Solves p = beta * e1 + gamma * e2 in the two axes kept. With e1 = (4, 0), e2 = (0, 4) and p
    // = (1, 2), gamma is 8 / 16 = 0.5 and beta is 1 / 4 = 0.25; their sum of 0.75 lies inside.
    // When e1[u] is zero the first form would divide by it, but gamma then follows from the u axis
    // alone.
    if (e1[u] != 0) {
        gamma = (e1[u] * p[v] - e1[v] * p[u]) / (e1[u] * e2[v] - e1[v] * e2[u]);
        beta = (p[u] - gamma * e2[u]) / e1[u];
    } else {
        gamma = p[u] / e2[u];
        beta = (p[v] - gamma * e2[v]) / e1[v];
    }
    // Written so that a degenerate triangle's NaN misses.
    if (!(gamma >= 0 && gamma <= 1 && beta >= 0 && beta + gamma <= 1))
        return false;
    s_segment_hit = hit;
    tPosition at;
    KMathChangePrecision(point, at);
    results.SetPoint(at);
    results.SetNormal(n);
    results.SetColliderData(nullptr, &s_segment_hit);
    results.SetValid(true);
    t = hit;
    return true;
}

bool KcColliderUtils::LineSegmentBoundingSphereTest(const KcLine& line, const KcBoundingSphere& sphere,
                                                    KcCollisionResults& results)
{
    const tVector& c = sphere.Position();
    const float r = sphere.Radius();
    const float length = line.Length();
    if (KAbs(c.x) > r || KAbs(c.y) > r)
        return false;
    const float zmin = c.z - r, zmax = c.z + r;
    // Places an end of the segment against the sphere's extent along z: 2 below it, 1 above it, 0
    // within. Two ends on the same side share a bit, so the segment misses when start & end is not
    // zero.
    const auto code = [zmin, zmax](float z) { return z < zmin ? 2u : (z > zmax ? 1u : 0u); };
    const unsigned start = code(0), end = code(length);
    if (start == 0 && end == 0) {
        // Both ends inside the slab: the contact is the axis point nearest
        // the centre, the normal from there towards the centre.
        const float z = std::clamp(c.z, std::min(0.0f, length), std::max(0.0f, length));
        results.SetPoint(tPosition(0, 0, z));
        results.SetNormal(Normalised(tVector(c.x, c.y, c.z - z)));
        return true;
    }
    if (start & end)
        return false;
    // An end within the slab can still lie outside the sphere. If it has also not passed the
    // centre's height, the segment stops short: with the centre at (2, 2, 5), r = 2.5 and length
    // 3, the end is at squared distance 12 against 6.25, and 3 <= 5 makes it a miss.
    const bool end_outside = r * r < c.x * c.x + c.y * c.y + KSquare(c.z - length);
    if (end == 0 && end_outside && ((start == 1 && c.z <= length) || (start == 2 && length <= c.z)))
        return false;
    results.SetPoint(tPosition(0, 0, zmin));
    results.SetNormal(Normalised(tVector(c.x, c.y, r)));
    return true;
}

bool KcColliderUtils::BoundingSphereBoundingSphereTest(const KcBoundingSphere& a, const KcBoundingSphere& b,
                                                       KcCollisionResults& results)
{
    if (!a.IsIntersecting(b))
        return false;
    // The spheres are copied, as the caller's are gone by the time the contact is wanted. The
    // results stay marked not valid until BoundingSphereBoundingSphereResults has filled in point
    // and normal.
    s_sphere_contact = {b.Position() - a.Position(), a.Position(), b.Position(), a.Radius(), b.Radius()};
    results.SetColliderData(&BoundingSphereBoundingSphereResults, &s_sphere_contact);
    results.SetValid(false);
    return true;
}

void KcColliderUtils::BoundingSphereBoundingSphereResults(KcCollisionResults& results, void* data)
{
    if (!data)
        return;
    // The contact is halfway between the points where the line of centres leaves each sphere
    // towards the other. With a at (-3, 0, 0), b at the origin and both radii 2, those are x = -1
    // and x = -2, and the middle is -1.5.
    const sSphereContact& contact = *static_cast<const sSphereContact*>(data);
    const tVector n = Normalised(contact.offset);
    const tVector on_a = contact.a + n * contact.ra;
    const tVector on_b = contact.b - n * contact.rb;
    tPosition middle;
    KMathChangePrecision((on_a + on_b) * 0.5f, middle);
    results.SetPoint(middle + results.Origin());
    results.SetNormal(n);
}
