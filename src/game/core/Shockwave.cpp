/*
 * Runs an expanding spherical blast as a sim of its own. Each simulation step ages it, sets radius
 * and collider from that age, and moves it; once past its lifetime it destroys itself. Contacts
 * reported by the collider are then sorted by distance: those in the hollow middle are dropped,
 * while those in the outer shell are damaged, pushed outwards and, for the player's ship, felt as
 * a camera shake.
 */
#include "game/core/Shockwave.h"

#include <cmath>

#include "engine/render/SceneNode.h"
#include "engine/utils/NativeTime.h"
#include "engine/world/SimNetwork.h"
#include "engine/world/SphereCollider.h"
#include "game/core/WorldCues.h"
#include "game/visuals/VisualEffects.h"

KM_DEFINE_CLASS(qcShockwave, qiSim);
KM_BEGIN_PROPERTIES(qcShockwave)
KM_RW_PROPERTY(qcShockwave, m_initial_damage_rate, "initial_damage_rate", KtFloat),
    KM_RW_PROPERTY(qcShockwave, m_front_depth, "front_depth", KtFloat),
    KM_RW_PROPERTY(qcShockwave, m_final_radius, "final_radius", KtFloat),
    KM_RW_PROPERTY(qcShockwave, m_lifetime, "lifetime", KtFloat),
    KM_RW_PROPERTY(qcShockwave, m_antimatter, "antimatter", KtBool), KM_END_PROPERTIES(qcShockwave, qiSim);

namespace
{
const char* const antimatter_template = "ini:/sims/explosions/missile_antimatter_explosion";
// The player's view shakes harder while the front passes the player's ship.
constexpr float player_shake = 0.7f;
constexpr unsigned shaken_camera = 1;
}  // namespace

qcShockwave::qcShockwave()
{
    SetSensorType(static_cast<eSensorType>(1));
    SetType(T_None);
    SetIndestructible(true);
    AttachCollider(new KcSphereCollider(0.0f));
    SetCollisionMask(static_cast<eCollisionMask>(2));
    // The contact code in qiSim looks for this flag before it tests for a shockwave; without it
    // the blast would be handled as a solid body and deal collision damage.
    SetSimFlag(sim_always_mobile);
}

qcShockwave::qcShockwave(const qcShockwave& other)
    : qiSim(other), m_initial_damage_rate(other.m_initial_damage_rate), m_front_depth(other.m_front_depth),
      m_final_radius(other.m_final_radius), m_lifetime(other.m_lifetime), m_antimatter(other.m_antimatter)
{}

qcShockwave* qcShockwave::CreateAntimatter(float final_radius)
{
    KiSim* sim = KiSim::Create(antimatter_template);
    qcShockwave* shockwave = dynamic_cast<qcShockwave*>(sim);
    // A failed Create and a sim of another class both end here, since casting or deleting null
    // does no harm.
    if (!shockwave) {
        delete sim;
        return nullptr;
    }
    shockwave->SetFinalRadius(final_radius);
    return shockwave;
}

bool qcShockwave::Load(const KcINIFile& ini)
{
    return qiSim::Load(ini) && RequireFinite(std::isfinite(m_initial_damage_rate) && std::isfinite(m_front_depth) &&
                                             std::isfinite(m_final_radius) && std::isfinite(m_lifetime));
}

void qcShockwave::Simulate(float dt)
{
    // Tested at each step, so the effect is requested again for as long as there is no avatar. A
    // server session asks for none.
    if (!Avatar() && !KiSimNetwork::Instance().IsServerSession()) {
        const unsigned kind = m_antimatter ? qcVisualEffects::VE_AntimatterShockwave : qcVisualEffects::VE_Shockwave;
        qcWorldCues::VisualEffect(kind, *this, tVector(0, 0, 0), tQuaternion(1, 0, 0, 0), Radius());
    }
    m_age += dt;
    // The radius grows linearly: with a lifetime of 4 and a final radius of 800, age 1 gives 200.
    // The qualified Destroy goes past qiSim::Destroy and its handling of weapons and the player's
    // ship.
    if (m_age > m_lifetime)
        KiSim::Destroy();
    else
        GrowTo(m_age * m_final_radius / m_lifetime);
    tPosition position = Position();
    KPositionAdd(position, Velocity() * dt);
    SetPosition(position);
}

// The sim's radius and the collider's must change together, as OnCollision measures the front from
// the one while contacts are found with the other.
void qcShockwave::GrowTo(float radius)
{
    SetRadius(radius);
    if (KcSphereCollider* sphere = dynamic_cast<KcSphereCollider*>(Collider()))
        sphere->SetRadius(radius);
}

void qcShockwave::UpdateAvatar()
{
    KiSim::UpdateAvatar();
    if (Avatar())
        Avatar()->SetScale(tVector(Radius(), Radius(), Radius()));
}

// Only the front hurts: sims inside it were passed already.
// A shockwave of no lifetime is gone at its first step and touches nothing.
void qcShockwave::OnCollision(KiSim& other, const tPosition& /*point*/, const tVector& /*normal*/)
{
    if (!(m_lifetime > 0))
        return;
    tVector offset;
    KPositionSubtract(other.Position(), Position(), offset);
    // With a radius of 100 and a front depth of 0.2, everything within 80 of the centre is inside.
    // The axis tests reject most distant sims cheaply, and they also fail for a negative inner
    // radius, which the squared comparison alone would let through.
    const float inner = (1 - m_front_depth) * Radius();
    if (std::fabs(offset.x) <= inner && std::fabs(offset.y) <= inner && std::fabs(offset.z) <= inner &&
        offset.LengthSquared() <= inner * inner) {
        other.ClearSimFlag(sim_collided);
        return;
    }
    qiSim* sim = dynamic_cast<qiSim*>(&other);
    if (sim) {
        sim->SetLastAggressor(ID());
        // Scaled by the frame time because a sim is hurt again on each frame it spends in the
        // front.
        sim->qiSim::ApplyDamage(m_age / m_lifetime * m_initial_damage_rate * KnTimeWin32::GameDeltaTimeSeconds(),
                                DS_Blast);
    }
    tVector direction = offset;
    // An offset of almost no length has no usable direction; left as it is, it adds next to no
    // push.
    if (direction.Length() >= 1e-6f)
        direction.Normalise();
    const float outward = direction.Dot(other.Velocity());
    // Half the speed at which the front grows. For a final radius of 1000 and a lifetime of 5 this
    // is 100, so a sim moving outwards at 30 gains 70, and one already faster than 100 is left
    // alone.
    const float push = m_final_radius * 0.5f / m_lifetime;
    if (outward < push)
        other.SetVelocity(other.Velocity() + direction * (push - outward));
    if (sim && sim->IsPlayerShip())
        qcWorldCues::ShakePlayerShip(shaken_camera, player_shake);
}
