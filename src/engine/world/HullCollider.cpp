/*
 * Ties a hull mesh and a bounding sphere to one sim, under two kinds of ownership. The mesh is
 * counted: Share takes a reference and ReleaseMesh gives it back, so copies use one mesh. The
 * sphere belongs to its collider alone and is cloned on copying. Radius answers from the sphere,
 * so a change of scale has to reach the sphere as well as m_scale.
 */
#include "engine/world/HullCollider.h"

#include "engine/render/GraphicsEngine.h"
#include "engine/resources/ResourceManager.h"
#include "engine/world/HullMesh.h"
#include "engine/world/Sim.h"
#include "engine/world/SphereCollider.h"
#include "engine/world/World.h"

KM_DEFINE_CLASS(KcHullCollider, KiCollider);

KcHullCollider::KcHullCollider() : m_p_mesh(nullptr), m_p_sphere_collider(new KcSphereCollider()), m_scale(1) {}

KcHullCollider::KcHullCollider(KiSim* sim, const KcString& name)
    : m_p_mesh(nullptr), m_p_sphere_collider(nullptr), m_scale(1)
{
    // A file that cannot be read comes back as an empty default hull, which
    // counts as no hull at all.
    KcHullMesh* mesh = dynamic_cast<KcHullMesh*>(KcResourceManager::Instance().Load(name));
    if (mesh && mesh->Mesh().TriangleCount() > 0)
        Share(mesh);
    // Read after Share, since m_p_mesh decides the case: the hull's radius if there is one, else
    // the sim's, else 0 when sim is null too.
    const float radius = m_p_mesh ? m_p_mesh->Radius() : (sim ? sim->Radius() : 0.0f);
    m_p_sphere_collider = new KcSphereCollider(radius);
}

KcHullCollider::KcHullCollider(const KcHullCollider& other)
    : KiCollider(other), m_p_mesh(nullptr), m_p_sphere_collider(other.m_p_sphere_collider->Clone()),
      m_scale(other.m_scale)
{
    Share(other.m_p_mesh);
}

KcHullCollider& KcHullCollider::operator=(const KcHullCollider& other)
{
    if (this == &other)
        return *this;
    KiCollider::operator=(other);
    KcHullMesh* mesh = other.m_p_mesh;
    // When both colliders hold the same hull, other's own reference keeps the count above zero
    // between these two calls.
    ReleaseMesh();
    Share(mesh);
    KcSphereCollider* sphere = other.m_p_sphere_collider->Clone();
    delete m_p_sphere_collider;
    m_p_sphere_collider = sphere;
    m_p_sphere_collider->SetSim(Sim());
    m_scale = other.m_scale;
    return *this;
}

KcHullCollider::~KcHullCollider()
{
    delete m_p_sphere_collider;
    ReleaseMesh();
}

KcHullCollider* KcHullCollider::Clone() const
{
    return new KcHullCollider(*this);
}

float KcHullCollider::Radius() const
{
    return m_p_sphere_collider->Radius();
}

void KcHullCollider::SetSim(KiSim* sim)
{
    m_p_sphere_collider->SetSim(sim);
    KiCollider::SetSim(sim);
}

void KcHullCollider::DebugRender()
{
    m_p_sphere_collider->DebugRender();
    const KiSim* sim = Sim();
    if (!sim)
        return;
    const KcWorld* world = sim->World();
    tVector relative;
    KPositionSubtract(sim->Position(), world ? world->GraphicsFocus() : tPosition(KZero), relative);
    const KcGenericMatrix3x3<float> scale(m_scale, 0, 0, 0, m_scale, 0, 0, 0, m_scale);
    KcGenericMatrix4x4<float> transform;
    transform.Set(relative, sim->OrientationMatrix() * scale);
    KcGraphicsEngine& engine = KcGraphicsEngine::Instance();
    engine.SetTransform(transform);
    if (m_p_mesh && !engine.OutsideViewFrustrum(relative, sim->BoundsRadius()))
        m_p_mesh->Render(transform);
}

void KcHullCollider::SetScale(float scale)
{
    // Dividing by the old scale gives the unscaled radius, so m_scale may change only afterwards:
    // radius 10 at scale 2 becomes 10 / 2 * 3 = 15 at scale 3.
    m_p_sphere_collider->SetRadius(m_p_sphere_collider->Radius() / m_scale * scale);
    m_scale = scale;
}

void KcHullCollider::Share(KcHullMesh* mesh)
{
    // Overwrites the pointer without releasing it, so a caller must hold no hull at this point.
    m_p_mesh = mesh;
    if (mesh)
        mesh->IncRef();
}

void KcHullCollider::ReleaseMesh()
{
    if (m_p_mesh)
        m_p_mesh->DecRef();
    m_p_mesh = nullptr;
}
