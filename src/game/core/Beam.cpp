/*
 * Runs a beam as a line collider that lengthens along the sim's forward axis. The collision
 * callbacks only record the nearest touch; Think then grows the beam, lets HitNearest cut it back
 * to that touch and deal the step's damage, and clears the record for the next pass. The
 * extension, a share of the full length, ties the parts together: it sets both the collider's
 * length and the avatar's stretch.
 */
#include "game/core/Beam.h"

#include <cmath>
#include <limits>

#include "engine/render/SceneNode.h"
#include "engine/resources/INIFile.h"
#include "engine/utils/Registry.h"
#include "engine/world/LineCollider.h"
#include "engine/world/SimNetwork.h"
#include "engine/world/World.h"
#include "game/core/Projectile.h"
#include "game/core/WorldCues.h"
#include "game/visuals/VisualEffects.h"

KM_DEFINE_CLASS(qcBeam, qiSim);
KM_BEGIN_PROPERTIES(qcBeam)
KM_RW_PROPERTY(qcBeam, m_length, "length", KtFloat), KM_RW_PROPERTY(qcBeam, m_penetration, "penetration", KtFloat),
    KM_RW_PROPERTY(qcBeam, m_damage_rate, "damage_rate", KtFloat),
    KM_RW_PROPERTY(qcBeam, m_antimatter_based, "antimatter_based", KtBool), KM_END_PROPERTIES(qcBeam, qiSim);

namespace
{
// Seconds from nothing to the full length.
constexpr float growth_seconds = 0.75f;
constexpr float penetration_factor = 7.5f;
// Marks an empty record; being the largest float, it loses to the first touch of a step.
constexpr float no_hit = std::numeric_limits<float>::max();
}  // namespace

qcBeam::qcBeam() : m_nearest_hit_distance(no_hit)
{
    SetSensorType(static_cast<eSensorType>(0));
    SetType(T_Weapon);
    SetCollisionMask(static_cast<eCollisionMask>(2));
    ClearSimFlag(sim_non_cullable | sim_transmit | sim_update);
    SetSimFlag(sim_always_mobile);
}

qcBeam::qcBeam(const qcBeam& other)
    : qiSim(other), m_length(other.m_length), m_penetration(other.m_penetration), m_damage_rate(other.m_damage_rate),
      m_loaded_damage_rate(other.m_loaded_damage_rate), m_antimatter_based(other.m_antimatter_based),
      m_nearest_hit_distance(no_hit)
{
    // The initialiser has already put m_extension back to its start, so the collider is shortened
    // to match, while the radius covers the full length.
    SetReach(initial_extension);
    SetRadius(m_length);
}

bool qcBeam::Load(const KcINIFile& ini)
{
    if (!qiSim::Load(ini) ||
        !RequireFinite(std::isfinite(m_length) && std::isfinite(m_penetration) && std::isfinite(m_damage_rate)))
        return false;
    AttachCollider(new KcLineCollider(m_extension * m_length));
    // SetDamageRate changes only the working rate, so the loaded one stays available for
    // comparison.
    m_loaded_damage_rate = m_damage_rate;
    return true;
}

void qcBeam::SetReach(float extension)
{
    if (KcLineCollider* line = dynamic_cast<KcLineCollider*>(Collider()))
        line->SetLength(m_length * extension);
}

void qcBeam::Think(float dt)
{
    if (m_extension < 1) {
        m_extension = std::min(m_extension + dt / growth_seconds, 1.0f);
        SetReach(m_extension);
    }
    // This must follow the growth, so that a touch overrides it, and precede the reset, which
    // wipes the touch. The collider keeps the grown length until the next step.
    HitNearest(dt);
    m_nearest_hit_distance = no_hit;
    m_nearest_hit = 0;
}

// The touch recorded in the last collision pass cuts the beam and takes the
// damage.
void qcBeam::HitNearest(float dt)
{
    // Only the id was kept, so a sim that has left the registry since the touch gives null here.
    qiSim* sim = m_nearest_hit ? dynamic_cast<qiSim*>(KcRegistry::Instance().FindInstance(m_nearest_hit)) : nullptr;
    if (!sim)
        return;
    qiSim::OnCollision(*sim, m_nearest_hit_point, m_nearest_hit_normal);
    // A touch at 300 on a beam of length 1000 gives 0.3. With dt 0.075 the next Think grows that
    // to 0.4, so the collider reaches past the obstacle and can find it again.
    if (m_length != 0)
        m_extension = m_nearest_hit_distance / m_length;
    // The qualified name runs qiSim's own version, not an override in the struck sim's class.
    // Scaling by dt makes the damage a rate: 200 per second over 0.05 seconds deals 10.
    sim->qiSim::ApplyWeaponDamage(dt * m_damage_rate, m_penetration * penetration_factor, m_nearest_hit_point,
                                  m_nearest_hit_normal, *this, m_aggressor, DS_WeaponBypassingShields);
    if (qcWorldCues::IsHeard(qcWorldCues::L_VisualEffects) && !KiSimNetwork::Instance().IsServerSession())
        qiProjectile::AddImpactMark(qcVisualEffects::VE_BeamHit, *sim, m_nearest_hit_point, m_nearest_hit_normal);
}

void qcBeam::UpdateAvatar()
{
    if (!Avatar())
        return;
    const tPosition origin = World() ? World()->GraphicsFocus() : tPosition(0, 0, 0);
    tVector translation;
    KPositionSubtract(Position(), origin, translation);
    // Only z is stretched, by the current length itself and not by a share of it, unlike the
    // bullet's avatar.
    Avatar()->SetTransform(translation, OrientationMatrix(), tVector(1, 1, m_length * m_extension));
}

// Never the firer, its parent or its children.
bool qcBeam::CanCollideWith(const KiSim& other) const
{
    return KiSim::CanCollideWith(other) && qiProjectile::SparesFirer(other, m_aggressor);
}

// Only the nearest touch along the beam is kept for the next step.
void qcBeam::OnCollision(KiSim& other, const tPosition& point, const tVector& normal)
{
    tVector offset;
    KPositionSubtract(point, Position(), offset);
    const tMatrix& m = OrientationMatrix();
    // The offset is projected on the forward axis, so a touch to the side counts by how far along
    // the beam it lies.
    const float distance = offset.Dot(tVector(m.m20, m.m21, m.m22));
    if (distance >= m_nearest_hit_distance)
        return;
    m_nearest_hit_distance = distance;
    m_nearest_hit = other.ID();
    m_nearest_hit_point = point;
    // The sign follows the order of the two ids, the same rule by which qcBullet::OnCollision
    // turns its normal.
    m_nearest_hit_normal = other.ID() < ID() ? -normal : normal;
}

void qcBeam::OnNetworkCollision(KiSim& other, const tPosition& point, const tVector& normal)
{
    OnCollision(other, point, normal);
}
