#pragma once

#include "engine/resources/Resource.h"
#include "engine/utils/Array.h"
#include "engine/utils/BoundingSphere.h"
#include "engine/utils/Bounds.h"
#include "engine/utils/Matrix.h"
#include "engine/world/SpacePartition.h"
#include "engine/world/TriangleMesh.h"

class KcBoundingCylinder;
class KcTransform;

// A collision hull ("collision_hull": ".lwo"): the triangles of a LightWave
// object with a bounding sphere per triangle, a box around them all and a
// sphere tree for the searches of the collision tests. Built once at load
// and only read afterwards.
class KcHullMesh : public KiResource
{
    KM_DECLARE_CLASS(KcHullMesh);

public:
    using tIndices = KcSpacePartition::tIndices;
    using tPairs = KcSpacePartition::tPairs;

    KcHullMesh();
    // An empty hull, whatever other holds.
    KcHullMesh(const KcHullMesh& other);
    ~KcHullMesh() override;
    // The triangles, spheres and box, with a tree of the target's own built
    // from them; the name and the count stay the target's own.
    KcHullMesh& operator=(const KcHullMesh& other);
    // An empty hull, whatever this one holds.
    KcHullMesh* Clone() const override;

    // A missing or unreadable file leaves the hull without triangles.
    bool Load(KiFile* file) override;
    void Default() override {}

    // The largest distance from the hull's origin to a corner; 0 without
    // triangles.
    float Radius() const;

    // The triangles whose spheres meet the query, in hull coordinates. The
    // array is shared by both forms and overwritten by the next search.
    const tIndices& Search(const KcBoundingSphere& sphere) const;
    const tIndices& Search(const KcBoundingCylinder& cylinder) const;
    // Pairs (triangle here, triangle of other) whose spheres and boxes
    // overlap once t takes other's coordinates into this hull's.
    const tPairs& Intersection(const KcHullMesh& other, const KcTransform& t) const;

    // Debug drawing through the graphics engine, with the transform as the
    // world transform: the triangles textured and white, then a line out of
    // each triangle's sphere centre along three times its normal.
    void Render(const KcGenericMatrix4x4<float>& transform) const;

    const KcTriangleMesh& Mesh() const { return m_mesh; }
    const KcArray<KcBoundingSphere>& BoundingSpheres() const { return m_spheres; }
    const KcBounds& Bounds() const { return m_bounds; }
    const KcSpacePartition* Partition() const { return m_p_partition; }

private:
    void Clear();
    bool BuildMesh(KiFile& file);
    void BuildSpheres();
    void BuildPartition();

    KcTriangleMesh m_mesh;
    KcArray<KcBoundingSphere> m_spheres;
    KcBounds m_bounds;
    KcSpacePartition* m_p_partition;
};
