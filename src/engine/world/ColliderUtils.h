#pragma once

#include "engine/utils/Vector.h"

class KcBoundingSphere;
class KcCollisionResults;
class KcHullCollider;
class KcLine;
class KcLineCollider;
class KcSphereCollider;
class KcTriangle;
class KiCollider;

// The exact tests between two colliders. Every pair test reports its normal
// pointing from the first collider's sim towards the second's; Check then
// orients it by object id.
class KcColliderUtils
{
public:
    using tVector = KcGenericVector<float>;

    // Colliders of no known kind, or without a sim, never collide.
    static bool Check(const KiCollider* first, const KiCollider* second, KcCollisionResults& results);

    static bool CheckLineLine(const KcLineCollider* first, const KcLineCollider* second, KcCollisionResults& results);
    static bool CheckLineSphere(const KcLineCollider* first, const KcSphereCollider* second,
                                KcCollisionResults& results);
    static bool CheckLineHull(const KcLineCollider* first, const KcHullCollider* second, KcCollisionResults& results);
    static bool CheckSphereLine(const KcSphereCollider* first, const KcLineCollider* second,
                                KcCollisionResults& results);
    static bool CheckSphereSphere(const KcSphereCollider* first, const KcSphereCollider* second,
                                  KcCollisionResults& results);
    static bool CheckSphereHull(const KcSphereCollider* first, const KcHullCollider* second,
                                KcCollisionResults& results);
    static bool CheckHullLine(const KcHullCollider* first, const KcLineCollider* second, KcCollisionResults& results);
    static bool CheckHullSphere(const KcHullCollider* first, const KcSphereCollider* second,
                                KcCollisionResults& results);
    static bool CheckHullHull(const KcHullCollider* first, const KcHullCollider* second, KcCollisionResults& results);

    // Only segments running against the triangle's normal count; t may be
    // negative for a start already behind the plane.
    static bool LineSegmentPlaneTest(const KcLine& line, const KcTriangle& triangle, float limit, float& t);
    // t is the limit on entry and the hit's parameter after a hit.
    static bool LineSegmentTriangleTest(const KcLine& line, const KcTriangle& triangle, float& t,
                                        KcCollisionResults& results);
    // The segment runs along z from 0 to its length; the sphere is given in
    // that frame. A box-and-slab test, not an exact distance.
    static bool LineSegmentBoundingSphereTest(const KcLine& line, const KcBoundingSphere& sphere,
                                              KcCollisionResults& results);
    // On a hit the point and normal are left to Calculate. One shared data
    // block serves every call, so calculate before the next sphere test.
    static bool BoundingSphereBoundingSphereTest(const KcBoundingSphere& a, const KcBoundingSphere& b,
                                                 KcCollisionResults& results);
    static void BoundingSphereBoundingSphereResults(KcCollisionResults& results, void* data);

private:
    static bool CheckFastMovingSphereSphere(const KiCollider* first, const tVector& first_displacement,
                                            const KiCollider* second, const tVector& second_displacement,
                                            KcCollisionResults& results, bool sphere_against_hull);
};
