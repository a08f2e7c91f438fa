/*
 * Ties a collider to its sim and measures how far a root sim went between one Update and the next.
 * SetSim starts the displacement at zero, each later Update replaces it, and FastMoving lends a
 * child sim its root's. The hull tests ask FastMoving whether to sweep, and CheckCollision hands a
 * pair to KcColliderUtils.
 */
#include "engine/world/Collider.h"

#include "engine/resources/INIFile.h"
#include "engine/world/ColliderUtils.h"
#include "engine/world/CollisionResults.h"
#include "engine/world/HullCollider.h"
#include "engine/world/Sim.h"
#include "engine/world/SphereCollider.h"

#include <new>

KM_DEFINE_ABSTRACT_CLASS(KiCollider, KcObject);

KiCollider::KiCollider() : m_p_sim(nullptr), m_previous_position(KZero), m_motion(KZero) {}

KiCollider::KiCollider(const KiCollider& other)
    : KcObject(other), m_p_sim(nullptr), m_previous_position(other.m_previous_position), m_motion(other.m_motion)
{}

// The target stays with its own sim.
KiCollider& KiCollider::operator=(const KiCollider& other)
{
    KcObject::operator=(other);
    m_previous_position = other.m_previous_position;
    m_motion = other.m_motion;
    return *this;
}

KiCollider::~KiCollider() = default;

void KiCollider::SetRadius(float) {}

void KiCollider::SetSim(KiSim* sim)
{
    m_p_sim = sim;
    if (!sim || sim->Parent())
        return;
    // Whatever position an earlier sim left behind is no step of this one:
    // the displacement starts at nothing.
    m_previous_position = sim->Position();
    Update(0);
}

void KiCollider::DebugRender() {}

KiCollider* KiCollider::Create(KiSim* sim, const KcINIFile& ini, float scale)
{
    return Create(sim, ini.String("CollisionHull", "name", ""), scale);
}

KiCollider* KiCollider::Create(KiSim* sim, const KcString& name, float)
{
    // Stays null when the object cannot be allocated; SetSim is then skipped and the caller gets
    // the null.
    KiCollider* collider = nullptr;
    if (name.IsEmpty())
        collider = new (std::nothrow) KcSphereCollider(sim);
    else
        collider = new (std::nothrow) KcHullCollider(sim, name);
    if (collider)
        collider->SetSim(sim);
    return collider;
}

void KiCollider::Update(float)
{
    if (!m_p_sim || m_p_sim->Parent())
        return;
    KPositionSubtract(m_p_sim->Position(), m_previous_position, m_motion);
    m_previous_position = m_p_sim->Position();
}

bool KiCollider::FastMoving(tVector& displacement) const
{
    // Written before the verdict, as the sweep of a fast pair also reads the motion of a partner
    // that was not fast.
    displacement = m_motion;
    if (!m_p_sim)
        return false;
    if (m_p_sim->Parent()) {
        const KiCollider* root = m_p_sim->Root()->Collider();
        if (root)
            displacement = root->m_motion;
    }
    // Strictly greater, in squares: at radius 2 a motion of 3 gives 9 > 4 and is fast, one of
    // exactly 2 is not. A child is measured by its own radius.
    return displacement.LengthSquared() > KSquare(m_p_sim->Radius());
}

bool KiCollider::CheckCollision(const KiCollider* other, tPosition& point, tVector& normal) const
{
    KcCollisionResults results;
    if (!KcColliderUtils::Check(this, other, results))
        return false;
    point = results.Point();
    normal = results.Normal();
    return true;
}
