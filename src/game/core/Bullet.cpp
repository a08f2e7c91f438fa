/*
 * Moves a bullet's tracer and collision line, fades its damage with age and settles its single
 * hit. Each Simulate after the first lengthens the tracer, stretches the collider over the step's
 * travel and then ages the round. OnCollision takes the damage left at that age, applies it to
 * what was struck, and destroys the bullet before giving the cues and visual effects.
 */
#include <cmath>

#include "engine/render/SceneNode.h"
#include "engine/utils/Approx.h"
#include "engine/utils/Random.h"
#include "engine/world/LineCollider.h"
#include "engine/world/SimNetwork.h"
#include "engine/world/World.h"
#include "game/core/Projectile.h"
#include "game/core/WorldCues.h"
#include "game/visuals/VisualEffects.h"

KM_DEFINE_CLASS(qcBullet, qiProjectile);

float qcBullet::m_mass_scale = 0.01f;

namespace
{
// The tracer grows at this share of the bullet's speed.
constexpr float growth_share = 0.75f;
// Moment of inertia for each unit of mass, used alike on all three axes.
constexpr float inertia_per_mass = 160.0f;
}  // namespace

KM_BEGIN_PROPERTIES(qcBullet)
KM_RW_PROPERTY(qcBullet, m_length, "length", KtFloat), KM_RW_PROPERTY(qcBullet, m_half_time, "half_time", KtFloat),
    KM_RW_PROPERTY(qcBullet, m_bypass_shields, "bypass_shields", KtBool),
    KM_STATIC_PROPERTY(qcBullet::m_mass_scale, "mass_scale", KtFloat), KM_END_PROPERTIES(qcBullet, qiProjectile);

qcBullet::qcBullet()
{
    SetSensorType(static_cast<eSensorType>(0));
    SetCollisionMask(static_cast<eCollisionMask>(2));
}

qcBullet::qcBullet(const qcBullet& other)
    : qiProjectile(other), m_length(other.m_length), m_half_time(other.m_half_time),
      m_bypass_shields(other.m_bypass_shields)
{
    // Each clone starts with its own random share of the tracer: for a length of 200, between 10
    // and 30.
    m_extension = KRandomRange(0.05f, 0.15f);
    SetReach(m_extension * m_length);
}

bool qcBullet::Load(const KcINIFile& ini)
{
    if (!qiSim::Load(ini) || !RequireFinite(std::isfinite(m_length) && std::isfinite(m_half_time)))
        return false;
    AttachCollider(new KcLineCollider(-(m_extension * m_length)));
    SetMassFromDamage(Damage());
    return true;
}

void qcBullet::SetMassFromDamage(float scaled)
{
    // With the scale at 0.01, a damage of 400 gives a mass of 4 and a moment of 640. The inertia
    // is read from Mass(), so the mass has to be set first.
    KiSim::SetMass(scaled * m_mass_scale);
    const float i = Mass() * inertia_per_mass;
    KiSim::SetMomentOfInertia(tMatrix(i, 0, 0, 0, i, 0, 0, 0, i));
}

// The collision line trails behind the bullet.
void qcBullet::SetReach(float reach)
{
    if (KcLineCollider* line = dynamic_cast<KcLineCollider*>(Collider()))
        line->SetLength(-reach);
    SetRadius(reach);
}

void qcBullet::Simulate(float dt)
{
    // The first step neither grows nor ages the round, so it keeps the reach it was made with.
    if (m_first_frame) {
        m_first_frame = false;
        return;
    }
    const float travel = Speed() * dt;
    // A round without a tracer length is all there is of it at once.
    m_extension = m_length > 0 ? std::min(m_extension + growth_share * travel / m_length, 1.0f) : 1.0f;
    // The line covers at least the distance flown in this step, or a fast round could pass through
    // a thin object between two steps. At speed 5000 and dt 0.02 the travel is 100; a tracer of
    // 200 at extension 0.1 grows to 0.475, which is 95, so the reach is 100.
    SetReach(std::max(travel, m_extension * m_length));
    AgeAndExpire(dt);
}

void qcBullet::UpdateAvatar()
{
    if (!Avatar())
        return;
    const tPosition origin = World() ? World()->GraphicsFocus() : tPosition(0, 0, 0);
    const tMatrix& m = OrientationMatrix();
    tVector translation;
    KPositionSubtract(Position(), origin, translation);
    // The avatar is set back by the visible tracer length, which keeps the tracer's front end at
    // the bullet's position.
    translation -= tVector(m.m20, m.m21, m.m22) * (m_length * m_extension);
    Avatar()->SetTransform(translation, m, tVector(1, 1, m_extension));
}

float qcBullet::EffectiveDamage() const
{
    if (Age() <= m_half_time)
        return Damage();
    // The fall starts from full damage at the half time and halves with each further one: 100 with
    // a half time of 2 is 50 at age 4 and 25 at age 6.
    return Damage() / std::pow(2.0f, Age() / m_half_time - 1);
}

void qcBullet::OnCollision(KiSim& other, const tPosition& point, const tVector& normal)
{
    qiSim::OnCollision(other, point, normal);
    qiSim* struck = dynamic_cast<qiSim*>(&other);
    const float damage = EffectiveDamage();
    // From here the mass follows the root of the damage: 400 now gives 0.2 instead of 4. The
    // damage itself was read beforehand and is not affected.
    SetMassFromDamage(KApproxSqrt(damage));
    const float dealt = struck ? struck->ApplyWeaponDamage(damage, Penetration(), point, normal, *this, Aggressor(),
                                                           m_bypass_shields ? DS_WeaponBypassingShields : DS_Weapon)
                               : 0.0f;
    // Collision is switched off before the destruction, as the round is spent with this hit.
    SetSimFlag(sim_no_collision);
    KiSim::Destroy();
    const bool server = KiSimNetwork::Instance().IsServerSession();
    if (!server)
        CountHit(Aggressor(), false);
    qcWorldCues::DirectorCue(qsDirectorCue::C_ProjectileHit, this, struck);
    // A mark needs a hit that did damage, or a target that cannot be destroyed and so may report
    // none.
    if (!struck || server || !qcWorldCues::IsHeard(qcWorldCues::L_VisualEffects) ||
        !(dealt > 0 || struck->IsIndestructible()))
        return;
    const unsigned kind =
        struck->Type() == T_Asteroid ? qcVisualEffects::VE_AsteroidHit : qcVisualEffects::VE_BulletHit;
    AddImpactMark(kind, *struck, point, ID() > struck->ID() ? -normal : normal);
}
