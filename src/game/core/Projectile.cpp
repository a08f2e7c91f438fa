/*
 * Moves and ends unguided munitions, and turns their hits into damage, cues and hit counts. Each
 * Simulate here ages the projectile through AgeAndExpire, while Integrate moves it along its
 * velocity; the rocket adds thrust there once its Simulate has lit the motor. CanCollideWith keeps
 * a shot off its firer by the aggressor id, which the firing weapon has to set. The
 * counter-measure finds missiles by the same id and needs OnLaunch, because that call starts its
 * countdown.
 */
#include "game/core/Projectile.h"

#include "engine/render/SceneNode.h"
#include "engine/utils/Registry.h"
#include "engine/world/Collider.h"
#include "engine/world/SimNetwork.h"
#include "engine/world/World.h"
#include "game/core/Missile.h"
#include "game/core/WorldCues.h"
#include "game/visuals/VisualEffects.h"

KM_DEFINE_CLASS(qiProjectile, qiSim);
// The firer, target, age and user flag belong to a single shot and are not properties.
KM_BEGIN_PROPERTIES(qiProjectile)
KM_RW_PROPERTY(qiProjectile, m_penetration, "penetration", KtFloat),
    KM_RW_PROPERTY(qiProjectile, m_damage, "damage", KtFloat),
    KM_RW_PROPERTY(qiProjectile, m_lifetime, "lifetime", KtFloat),
    KM_RW_PROPERTY(qiProjectile, m_speed, "speed", KtFloat),
    KM_RW_PROPERTY(qiProjectile, m_antimatter_based, "antimatter_based", KtBool),
    KM_END_PROPERTIES(qiProjectile, qiSim);

KM_DEFINE_CLASS(qcRocket, qiProjectile);
KM_BEGIN_PROPERTIES(qcRocket)
KM_RW_PROPERTY(qcRocket, m_acceleration, "acceleration", KtFloat), KM_END_PROPERTIES(qcRocket, qiProjectile);

KM_DEFINE_CLASS(qcCounterMeasure, qiProjectile);
KM_BEGIN_PROPERTIES(qcCounterMeasure)
KM_RW_PROPERTY(qcCounterMeasure, m_engage_time, "engage_time", KtFloat),
    KM_END_PROPERTIES(qcCounterMeasure, qiProjectile);

const char* const qcRocket::m_lz_channel = "lz";

// ---- Projectile ----

qiProjectile::qiProjectile()
{
    SetSensorType(static_cast<eSensorType>(1));
    SetType(T_Weapon);
    ClearSimFlag(sim_non_cullable | sim_transmit | sim_update);
}

qiProjectile::qiProjectile(const qiProjectile& other)
    : qiSim(other), m_user_flag(other.m_user_flag), m_damage(other.m_damage), m_penetration(other.m_penetration),
      m_lifetime(other.m_lifetime), m_speed(other.m_speed), m_antimatter_based(other.m_antimatter_based)
{}

void qiProjectile::Simulate(float dt)
{
    AgeAndExpire(dt);
}

void qiProjectile::AgeAndExpire(float dt)
{
    qiSim::Simulate(dt);
    m_age += dt;
    // The test is strict: with a lifetime of 2 and steps of 0.5 the projectile survives the fourth
    // step at age 2.0 and goes in the fifth at 2.5.
    if (m_age > m_lifetime)
        KiSim::Destroy();
}

// Straight on: nothing pushes or turns a projectile.
void qiProjectile::Integrate(float dt)
{
    tPosition position = Position();
    const tVector& velocity = Velocity();
    // The step is worked out as a tPosition with a double dt, so it is not rounded to float before
    // it is added to the position.
    position += tPosition(velocity.x, velocity.y, velocity.z) * static_cast<double>(dt);
    SetPosition(position);
}

bool qiProjectile::CanCollideWith(const KiSim& other) const
{
    return KiSim::CanCollideWith(other) && SparesFirer(other, m_aggressor);
}

bool qiProjectile::SparesFirer(const KiSim& other, unsigned aggressor)
{
    // Covers the firer itself and sims attached directly to it; a grandchild of the firer is not
    // matched.
    if (other.ID() == aggressor || (other.Parent() && other.Parent()->ID() == aggressor))
        return false;
    // The reverse case needs the firer's own sim, found by id. When the lookup gives no KiSim the
    // firer is null and the other sim may be hit.
    const KiSim* firer =
        aggressor ? dynamic_cast<const KiSim*>(KcRegistry::Instance().FindInstance(aggressor)) : nullptr;
    return !(firer && firer->Parent() == &other);
}

void qiProjectile::OnNetworkCollision(KiSim& other, const tPosition& point, const tVector& normal)
{
    // OnCollision is virtual, so a collision reported by the network runs the derived class's own
    // reaction.
    OnCollision(other, point, normal);
}

void qiProjectile::AddImpactMark(unsigned kind, qiSim& struck, const tPosition& point, const tVector& normal)
{
    // The mark is placed relative to the struck sim, so both the offset and the normal are turned
    // from world axes into its body frame.
    tVector offset;
    KPositionSubtract(point, struck.Position(), offset);
    tVector local_normal = struck.ToBodyFrame(normal);
    // A normal of almost no length is left as it is, since normalising it would divide by nearly
    // zero.
    if (local_normal.Length() >= 1e-6f)
        local_normal.Normalise();
    qcWorldCues::VisualEffect(kind, struck, struck.ToBodyFrame(offset),
                              KRotationBetween(tVector::UnitZ(), local_normal), 1.0f);
}

void qiProjectile::CountHit(unsigned aggressor, bool missile)
{
    if (aggressor)
        qcWorldCues::ShotHit(aggressor, missile);
}

// ---- Rocket ----

qcRocket::qcRocket()
{
    // Replaces the 1 set by the base constructor. The counter-measure destroys what touches it
    // when its sensor type is 1, so a rocket is not ended by that test.
    SetSensorType(static_cast<eSensorType>(0));
    SetCollisionMask(static_cast<eCollisionMask>(2));
}

// The ignited flag is not copied: a clone of a burning rocket starts unlit at age 0 and coasts for
// its own 0.6 seconds.
qcRocket::qcRocket(const qcRocket& other) : qiProjectile(other), m_acceleration(other.m_acceleration) {}

bool qcRocket::Load(const KcINIFile& ini)
{
    if (!qiSim::Load(ini))
        return false;
    if (KiCollider* collider = KiCollider::Create(this, ini, 1.0f))
        AttachCollider(collider);
    // The channel starts at 0 and has to exist under this name before Simulate sets it to 1 at
    // ignition.
    if (Avatar())
        Avatar()->AddChannel(m_lz_channel, 0);
    return true;
}

void qcRocket::Simulate(float dt)
{
    AgeAndExpire(dt);
    // Ageing comes first, so the new age decides. With steps of 0.25 the ages are 0.25, 0.5 and
    // 0.75, and the motor lights in the third step. The flag keeps this from running again.
    if (m_ignited || Age() <= ignition_age)
        return;
    if (Avatar())
        Avatar()->SetChannelValue(m_lz_channel, 1.0f);
    m_ignited = true;
}

void qcRocket::Integrate(float dt)
{
    if (m_ignited) {
        const tMatrix& m = OrientationMatrix();
        // The third row of the orientation matrix is the nose direction. Velocity changes before
        // the base moves the rocket, so this step's thrust already counts: an acceleration of 50
        // over 0.1 seconds adds 5 to the speed along the nose.
        SetVelocity(Velocity() + tVector(m.m20, m.m21, m.m22) * (m_acceleration * dt));
    }
    qiProjectile::Integrate(dt);
}

void qcRocket::OnCollision(KiSim& other, const tPosition& point, const tVector& normal)
{
    qiSim::OnCollision(other, point, normal);
    if (qiSim* struck = dynamic_cast<qiSim*>(&other))
        struck->ApplyWeaponDamage(Damage(), Penetration(), point, normal, *this, Aggressor(), DS_Blast);
    // The cue is also given when the other object is no qiSim; its last argument is then null.
    qcWorldCues::DirectorCue(qsDirectorCue::C_ProjectileHit, this, dynamic_cast<qiSim*>(&other));
    SetVelocity(tVector(0, 0, 0));
    OnExplode();
    CountHit(Aggressor(), true);
    KiSim::Destroy();
}

// ---- Counter-measure ----

qcCounterMeasure::qcCounterMeasure()
{
    SetSensorType(static_cast<eSensorType>(0));
}

qcCounterMeasure::qcCounterMeasure(const qcCounterMeasure& other)
    : qiProjectile(other), m_engage_time(other.m_engage_time)
{}

template<class F>
void qcCounterMeasure::TellMissilesTargeting(unsigned id, F tell)
{
    if (!World())
        return;
    for (KcCompactArrayIterator<KiSim*> it = World()->Sims(); !it.IsDone(); it.Next()) {
        qcSimTrackingMissile* missile = dynamic_cast<qcSimTrackingMissile*>(it.Current());
        if (missile && missile->Target() == id)
            tell(*missile);
    }
}

void qcCounterMeasure::Simulate(float dt)
{
    if (World()) {
        // The old value makes this fire once, in the step where the countdown passes zero: from
        // 0.05 a step of 0.1 gives -0.05 and tells the missiles, and the next step starts below
        // zero. A decoy that was never launched stays at 0 or less and engages nothing.
        const float old = m_engage_countdown;
        m_engage_countdown -= dt;
        if (m_engage_countdown <= 0 && old > 0)
            TellMissilesTargeting(Aggressor(), [this](qcSimTrackingMissile& m) { m.OnCounterMeasureEngaged(*this); });
    }
    AgeAndExpire(dt);
    // Checked after ageing, so a decoy that expires in this step still tells the missiles. The
    // search now uses the decoy's own id, not the launcher's, to reach those aimed at the decoy.
    if (IsSimFlagSet(sim_destroyed))
        TellMissilesTargeting(ID(), [this](qcSimTrackingMissile& m) { m.OnCounterMeasureDestroyed(*this); });
}

// A missile that touches the decoy goes with it.
void qcCounterMeasure::OnCollision(KiSim& other, const tPosition& point, const tVector& normal)
{
    qiSim::OnCollision(other, point, normal);
    const qiSim* sim = dynamic_cast<qiSim*>(&other);
    if (sim && sim->SensorType() == 1)
        other.Destroy();
    KiSim::Destroy();
}
