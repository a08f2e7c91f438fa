#pragma once

#include "engine/world/Collider.h"

class KcHullMesh;
class KcSphereCollider;

// A collision hull shared through the resource manager, with a sphere around
// it for cheap rejection. Each collider holds one reference on its hull.
class KcHullCollider : public KiCollider
{
    KM_DECLARE_CLASS(KcHullCollider);

public:
    // No hull, and a sphere of radius 0.
    KcHullCollider();
    // A hull that does not load (or has no triangles) leaves the collider
    // without one, its sphere then of the sim's radius.
    KcHullCollider(KiSim* sim, const KcString& name);
    KcHullCollider(const KcHullCollider& other);
    KcHullCollider& operator=(const KcHullCollider& other);
    ~KcHullCollider() override;
    KcHullCollider* Clone() const override;

    float Radius() const override;
    void SetSim(KiSim* sim) override;
    void DebugRender() override;

    const KcHullMesh* Mesh() const { return m_p_mesh; }
    const KcSphereCollider* SphereCollider() const { return m_p_sphere_collider; }
    float Scale() const { return m_scale; }
    // The sphere's radius follows the ratio of the new scale to the old.
    void SetScale(float scale);

private:
    void Share(KcHullMesh* mesh);
    void ReleaseMesh();

    KcHullMesh* m_p_mesh;
    KcSphereCollider* m_p_sphere_collider;
    float m_scale;
};
