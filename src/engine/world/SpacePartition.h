#pragma once

#include "engine/utils/Array.h"
#include "engine/utils/BoundingSphere.h"
#include "engine/utils/Bounds.h"
#include "engine/utils/Tree.h"
#include "engine/utils/Vector.h"

class KcBoundingCylinder;
class KcTransform;
class KcTriangleMesh;

// A bounding-sphere tree over the triangles of one hull. Inner nodes split
// their triangles into octants around the mean of their sphere centres;
// leaves keep the indices of at most two triangles, or of any number whose
// centres coincide. Every query takes the hull's per-triangle spheres, which
// the tree does not copy.
class KcSpacePartition : public KcTree
{
    KM_DECLARE_CLASS(KcSpacePartition);

public:
    using tVector = KcGenericVector<float>;
    using tSpheres = KcArray<KcBoundingSphere>;
    using tIndices = KcCompactArray<unsigned>;

    struct tPair
    {
        unsigned first;
        unsigned second;
    };
    using tPairs = KcArray<tPair>;

    KcSpacePartition();
    // A deep copy: the copy owns clones of the children.
    KcSpacePartition(const KcSpacePartition& other);
    ~KcSpacePartition() override;
    KcSpacePartition* Clone() const override;

    // The tree over the listed triangles, or null for an empty list.
    static KcSpacePartition* Build(const tIndices& triangles, const KcTriangleMesh& mesh, const tSpheres& spheres);

    bool IsLeaf() const { return !FirstChild(); }
    const tVector& SplitPoint() const { return m_split_point; }
    const tIndices& Triangles() const { return m_triangles; }
    const KcBoundingSphere& BoundingSphere() const { return m_sphere; }
    const KcBounds& Bounds() const { return m_bounds; }

    // Appends the triangles whose spheres meet the query (touching counts).
    void Search(const KcBoundingSphere& sphere, const tSpheres& spheres, tIndices& result) const;
    void Search(const KcBoundingCylinder& cylinder, const tSpheres& spheres, tIndices& result) const;

    // The pairs (triangle of a, triangle of b) whose spheres and boxes overlap
    // once b's coordinates are taken into a's by t. The array is shared by
    // every call and is overwritten by the next; either tree null gives none.
    static const tPairs& Intersection(const KcSpacePartition* a, const tSpheres& a_spheres, const KcSpacePartition* b,
                                      const tSpheres& b_spheres, const KcTransform& t);

private:
    void Fill(const tIndices& triangles, const KcTriangleMesh& mesh, const tSpheres& spheres);
    void Split(const tIndices& triangles, const KcTriangleMesh& mesh, const tSpheres& spheres);
    template<class tQuery>
    void SearchNode(const tQuery& query, const tSpheres& spheres, tIndices& result) const;

    tVector m_split_point;
    tIndices m_triangles;
    KcBoundingSphere m_sphere;
    KcBounds m_bounds;
};
