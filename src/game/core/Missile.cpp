/*
 * Flies a missile from launch to explosion. Simulate drives the states: arming gives way to
 * searching or tracking by missile type, FindTarget supplies a target, and coming within range,
 * outliving the lifetime or hitting something ends the flight. Think checks that the target still
 * exists and lets the brain plan, and Steer turns that plan into force and torque. OnExplode picks
 * the form of the explosion, and the sim is destroyed right after it.
 */
#include "game/core/Missile.h"

#include <algorithm>
#include <cmath>

#include "engine/render/SceneNode.h"
#include "engine/utils/Registry.h"
#include "engine/world/SimNetwork.h"
#include "engine/world/SphereCollider.h"
#include "engine/world/Subsim.h"
#include "engine/world/World.h"
#include "game/core/Explosion.h"
#include "game/core/PlayerSeat.h"
#include "game/core/Projectile.h"
#include "game/core/Ship.h"
#include "game/core/Shockwave.h"
#include "game/core/WorldCues.h"
#include "game/systems/LDSDrive.h"
#include "game/universe/Factions.h"

namespace
{
// Ships of this radius are disrupted for exactly the disruptor time.
constexpr float disruption_reference_radius = 150.0f;
// The bounds hold after scaling by ship size, so neither a huge nor a tiny ship gets an extreme
// time.
constexpr float min_disruption = 2.0f;
constexpr float max_disruption = 30.0f;
// Searching walks every sim of the world, so it is done once per period and not on every step.
constexpr float search_period = 1.0f;

// The box test first: most sims of a world are far away.
bool Within(const KiSim& a, const KiSim& b, float radius, float& distance)
{
    KiSim::tVector offset;
    KPositionSubtract(b.Position(), a.Position(), offset);
    // A corner of the box can still lie outside the sphere: with radius 100 an offset of (80, 80,
    // 0) passes here but fails below, as 12800 exceeds 10000.
    if (std::fabs(offset.x) > radius || std::fabs(offset.y) > radius || std::fabs(offset.z) > radius)
        return false;
    const float squared = offset.LengthSquared();
    if (squared > radius * radius)
        return false;
    // Written only on success; callers must not use the distance after a false result.
    distance = std::sqrt(squared);
    return true;
}
}  // namespace

KM_DEFINE_CLASS(qcMissile, qiThrusterSim);
KM_BEGIN_PROPERTIES(qcMissile)
KM_RW_PROPERTY(qcMissile, m_arm_time, "arm_time", KtFloat), KM_RW_PROPERTY(qcMissile, m_lifetime, "lifetime", KtFloat),
    KM_RW_PROPERTY(qcMissile, m_penetration, "penetration", KtFloat),
    KM_RW_PROPERTY(qcMissile, m_damage, "damage", KtFloat),
    KM_RW_PROPERTY(qcMissile, m_explode_radius, "explode_radius", KtFloat),
    KM_RW_PROPERTY(qcMissile, m_blast_radius, "blast_radius", KtFloat),
    KM_RW_PROPERTY(qcMissile, m_sensor_radius, "sensor_radius", KtFloat),
    KM_RW_PROPERTY(qcMissile, m_disruptor_time, "disruptor_time", KtFloat),
    KM_RW_PROPERTY(qcMissile, m_full_disruption, "full_disruption", KtBool),
    KM_RW_PROPERTY(qcMissile, m_antimatter_radius, "antimatter_radius", KtFloat),
    KM_END_PROPERTIES(qcMissile, qiThrusterSim);

const char* const qcMissile::m_lz_channel = "lz";

qcMissile::qcMissile()
{
    SetSensorType(static_cast<eSensorType>(1));
    SetType(T_Weapon);
    SetCollisionMask(static_cast<eCollisionMask>(0));
    SetIgnoreSpeedLimit(true);
    ClearSimFlag(sim_transmit | sim_update);
    m_brain.SetSim(this);
}

// The flight state, search timer and brain are not copied, unlike in assignment, so a clone does
// not take over the original's steering.
qcMissile::qcMissile(const qcMissile& other)
    : qiThrusterSim(other), qcWarhead(other), m_arm_time(other.m_arm_time), m_explode_radius(other.m_explode_radius),
      m_sensor_radius(other.m_sensor_radius), m_disruptor_time(other.m_disruptor_time),
      m_full_disruption(other.m_full_disruption), m_missile_type(other.m_missile_type)
{
    m_brain.SetSim(this);
}

qcMissile& qcMissile::operator=(const qcMissile& other)
{
    qiThrusterSim::operator=(other);
    qcWarhead::operator=(other);
    m_arm_time = other.m_arm_time;
    m_explode_radius = other.m_explode_radius;
    m_sensor_radius = other.m_sensor_radius;
    m_disruptor_time = other.m_disruptor_time;
    m_full_disruption = other.m_full_disruption;
    m_missile_type = other.m_missile_type;
    m_state = other.m_state;
    m_brain = other.m_brain;
    // Must follow the copy of the brain, so that it steers this missile and not the other one.
    m_brain.SetSim(this);
    m_search_timer = other.m_search_timer;
    return *this;
}

bool qcMissile::Load(const KcINIFile& ini)
{
    if (!qiThrusterSim::Load(ini))
        return false;
    // The inertia of a solid sphere, 2/5 m r^2, equal about every axis: mass 10 and radius 5 give
    // 100.
    const float i = 0.4f * Mass() * Radius() * Radius();
    SetMomentOfInertia(tMatrix(i, 0, 0, 0, i, 0, 0, 0, i));
    if (Avatar())
        Avatar()->AddChannel(m_lz_channel, 0);
    // Whatever collider the template made is replaced by a sphere of the sim's radius. It is
    // detached before it is deleted, so the sim does not hold a dangling pointer.
    KiCollider* loaded = Collider();
    DetachCollider();
    delete loaded;
    AttachCollider(new KcSphereCollider(Radius()));
    return true;
}

// ---- Targets ----

void qcMissile::SetTarget(unsigned id)
{
    KcObject* object = id ? KcRegistry::Instance().FindInstance(id) : nullptr;
    if (!object) {
        // Id 0 and ids no longer registered both clear the target; the brain's data is left
        // untouched, as Think does not run the brain without a target.
        m_target = 0;
        return;
    }
    qcAITarget::cData& data = m_brain.Data();
    const KcSubsim* subsim = dynamic_cast<const KcSubsim*>(object);
    if (subsim && subsim->Sim()) {
        // The brain tracks sims, so aiming at a subsim targets its owner and keeps the subsim's
        // position as the point to aim for.
        m_target = subsim->Sim()->ID();
        data.SetLocalTargetVector(subsim->Position());
    } else {
        m_target = id;
    }
    data.SetTargetSim(m_target);
    data.ClearFlag(static_cast<qcAITarget::cData::eFlags>(qcAITarget::cData::F_PositionComponent |
                                                          qcAITarget::cData::F_OrientationComponent));
    data.SetFlag(static_cast<qcAITarget::cData::eFlags>(
        qcAITarget::cData::F_CombinedTarget | qcAITarget::cData::F_MaxSpeed | qcAITarget::cData::F_MissilesOnly));
}

// The nearest hated or disliked ship-like sim within the sensor radius;
// later sims win ties.
void qcMissile::FindTarget()
{
    // Starts at the squared sensor radius and shrinks to the nearest match, so a single comparison
    // covers both range and distance, without square roots.
    float best = m_sensor_radius * m_sensor_radius;
    unsigned candidate = 0;
    const qcFaction* faction = Faction();
    if (World() && faction) {
        for (KcCompactArrayIterator<KiSim*> it = World()->Sims(); !it.IsDone(); it.Next()) {
            const qiSim* sim = dynamic_cast<const qiSim*>(it.Current());
            // A range test on the enumerators' values: their order in the type enum decides what
            // may be targeted.
            if (!sim || sim->Type() < T_CargoPod || sim->Type() > T_Alien || !sim->Faction())
                continue;
            tVector offset;
            KPositionSubtract(sim->Position(), Position(), offset);
            const float d2 = offset.LengthSquared();
            // The distance is tested first, which spares the faction lookup for sims out of reach.
            if (d2 <= best &&
                qcFactions::FeelingType(faction->Feeling(sim->Faction()->FactionID())) < qcFactions::FT_Neutral) {
                best = d2;
                candidate = sim->ID();
            }
        }
    }
    // With no match this passes 0 and so clears the target.
    SetTarget(candidate);
}

// ---- Flight ----

void qcMissile::Think(float dt)
{
    if (m_state == S_Dead)
        return;
    // The target is looked up by id on each call, so a sim destroyed meanwhile is noticed here and
    // never reached through a stale pointer.
    if (!m_target || !KcRegistry::Instance().FindInstance(m_target)) {
        SetAngularVelocity(tVector(0, 0, 0));
        // Types up to MT_Seeker can look for a new target; the others go dead and fly on unsteered
        // until they hit something or their lifetime ends.
        m_state = m_missile_type <= MT_Seeker ? S_Searching : S_Dead;
        return;
    }
    if (m_state == S_Tracking || m_state == S_Holding)
        m_brain.Think(dt);
}

void qcMissile::Steer(float dt, tVector& force, tVector& torque)
{
    // In states that neither brake nor track, force and torque keep the zeros given by Simulate
    // and the missile coasts.
    const bool brake = m_state == S_Holding || (m_state == S_Searching && m_missile_type == MT_Mine);
    if (brake)
        ComputeForceAndTorque(dt, qcEuler::Zero(), tVector(0, 0, 0), true, MaxThrust(), MaxTorque(), force, torque);
    else if (m_state == S_Tracking)
        // The steering's yoke is a share of the AI's acceleration on every
        // axis, as an AI ship's thrusters give it; with only its own weaker
        // side thrust the missile would circle its target.
        ComputeForceAndTorque(dt, m_brain.AngularYoke(), m_brain.LateralYoke(), false,
                              tVector(1, 1, 1) * (MaxAIAccel() * Mass()), MaxTorque(), force, torque);
}

void qcMissile::Simulate(float dt)
{
    m_age += dt;
    tVector force(0, 0, 0);
    tVector torque(0, 0, 0);
    if (m_state == S_Arming && m_age > m_arm_time) {
        if (m_missile_type <= MT_Seeker) {
            m_state = S_Searching;
            // Zero makes the first search happen in this same step, since the countdown below
            // takes the timer under zero at once.
            m_search_timer = 0;
        } else {
            m_state = S_Tracking;  // enters tracking
        }
    }
    // Runs before the search, so a target found in this step is steered for from the next one.
    Steer(dt, force, torque);
    if (m_state == S_Searching) {
        m_search_timer -= dt;
        if (m_search_timer < 0) {
            m_search_timer = search_period;
            FindTarget();
            if (m_target)
                m_state = S_Tracking;  // enters tracking
        }
    }
    // Tested before any movement. The return is needed because Detonate has already destroyed the
    // missile.
    if ((m_state == S_Tracking || m_state == S_Holding) && TargetInRange()) {
        OnExplodeRadiusEntry();
        Detonate();
        return;
    }
    // Steer works in the missile's own frame, while the forces are applied in the world's.
    ApplyForce(ToWorldFrame(force));
    ApplyTorque(ToWorldFrame(torque));
    // Relies on S_Arming coming before the flying states in the enum.
    if (Avatar())
        Avatar()->SetChannelValue(m_lz_channel, m_state > S_Arming ? 1.0f : 0.0f);
    qiThrusterSim::Simulate(dt);
    // Its steering planned where the turn ends, as an AI ship's does; the
    // missile takes that orientation exactly.
    if (m_state == S_Tracking && m_brain.IsFlagSet(qcAITarget::F_AngularControl)) {
        // Has to come after the base step, which would otherwise turn the missile on from this
        // orientation. The angular velocity is cleared so the turn is not carried on in the next
        // step.
        SetOrientation(m_brain.TargetOrientation());
        SetAngularVelocity(tVector(0, 0, 0));
    }
    // A negative lifetime means the missile never expires.
    if (m_lifetime >= 0 && m_age > m_lifetime)
        Detonate();
}

void qcMissile::Detonate()
{
    // Before Destroy, because the explosion needs the missile's world and position.
    OnExplode();
    KiSim::Destroy();
}

// ---- Collisions ----

// Never another missile; its launcher only once it has flown a while.
bool qcMissile::CanCollideWith(const KiSim& other) const
{
    if (!qiThrusterSim::CanCollideWith(other) || dynamic_cast<const qcMissile*>(&other))
        return false;
    // The firer is examined only while the missile is younger than launcher_safe_time.
    return m_age >= launcher_safe_time || qiProjectile::SparesFirer(other, m_aggressor);
}

void qcMissile::OnCollision(KiSim& other, const tPosition& point, const tVector& normal)
{
    qiSim::OnCollision(other, point, normal);
    // Null for a sim that is not a qiSim; the missile still explodes against it, but without
    // damage or disruption.
    qiSim* struck = dynamic_cast<qiSim*>(&other);
    // Direct damage is only for missiles without an explode radius. The others deal theirs through
    // ApplyBlast, so the struck sim is not charged twice. The normal's direction goes by the order
    // of the ids: missile 40 striking sim 12 passes it reversed.
    if (struck && KIsZero(m_explode_radius))
        struck->ApplyWeaponDamage(m_damage, m_penetration, point, other.ID() < ID() ? -normal : normal, *this,
                                  m_aggressor, DS_Blast);
    qcWorldCues::DirectorCue(qsDirectorCue::C_MissileHit, this, struck);
    SetVelocity(tVector(0, 0, 0));
    if (struck)
        CheckForDisruption(*struck);
    OnExplode();
    qiProjectile::CountHit(m_aggressor, true);
    KiSim::Destroy();
}

void qcMissile::OnNetworkCollision(KiSim& other, const tPosition& point, const tVector& normal)
{
    OnCollision(other, point, normal);
}

// Larger ships shrug a disruption off sooner while the player flies.
void qcMissile::CheckForDisruption(qiSim& struck)
{
    qcShip* ship = dynamic_cast<qcShip*>(&struck);
    if (m_disruptor_time <= 0 || !ship)
        return;
    float scale = 1.0f;
    if (qiPlayerSeat::FlownShip()) {
        // A ship without a radius is skipped, as the scale would divide by zero.
        if (KIsZero(ship->Radius()))
            return;
        scale = disruption_reference_radius / ship->Radius();
    }
    // With a disruptor time of 10, a radius of 300 gives 0.5 * 10 = 5, and a radius of 1500 gives
    // 1, raised to 2. Without a flown ship the scale stays 1 and both get 10.
    ship->Disrupt(std::clamp(scale * m_disruptor_time, min_disruption, max_disruption), m_full_disruption);
}

// ---- Explosion ----

bool qcMissile::OnExplode()
{
    if (m_state == S_Exploded)
        return false;
    // An antimatter warhead leaves everything to its shockwave: neither the blast nor the ordinary
    // effect follows.
    if (!KIsZero(m_antimatter_radius)) {
        if (qcShockwave* shockwave = qcShockwave::CreateAntimatter(m_antimatter_radius))
            PlaceHere(shockwave, tVector(0, 0, 0));
        return true;
    }
    if (!KIsZero(m_explode_radius))
        ApplyBlast();
    if (!KiSimNetwork::Instance().IsServerSession())
        ShowExplosion();
    return true;
}

void qcMissile::ApplyBlast()
{
    if (!World())
        return;
    for (KcCompactArrayIterator<KiSim*> it = World()->Sims(); !it.IsDone(); it.Next()) {
        qiSim* sim = dynamic_cast<qiSim*>(it.Current());
        float distance = 0;
        if (!sim || sim == this || !Within(*this, *sim, m_blast_radius, distance))
            continue;
        // Set before the damage is dealt, so a further OnExplode call made from here on returns at
        // once.
        m_state = S_Exploded;
        // Falls off linearly from the centre: damage 1000 and blast radius 400 give 750 at a
        // distance of 100. At the very edge it is zero, but the disruption check still runs.
        const float amount = (1 - distance / m_blast_radius) * m_damage;
        if (amount > 0)
            sim->ApplyDamage(amount, DS_Blast);
        CheckForDisruption(*sim);
    }
}

void qcMissile::ShowExplosion()
{
    // A third of the blast radius, but no smaller than the explode radius or the missile's own
    // bounds. A blast radius of 600 shows an explosion of about 200, for which qcExplosion picks
    // the large effect.
    const float radius = std::max(std::max(m_blast_radius * 0.33333f, m_explode_radius), BoundsRadius());
    PlaceHere(new qcExplosion(radius, qcExplosion::K_BySize), tVector(0, 0, 0));
}

// ---- LDS ----

void qcMissile::ScrambleLDSDrives(float radius, float time)
{
    KcWorld* world = KcWorld::ActiveWorld();
    if (!world)
        return;
    for (KcCompactArrayIterator<KiSim*> it = world->Sims(); !it.IsDone(); it.Next()) {
        qiThrusterSim* sim = dynamic_cast<qiThrusterSim*>(it.Current());
        float distance = 0;
        // The launcher is spared, and sims without an LDS drive have nothing to scramble. The
        // distance test comes last, as it costs the most.
        if (!sim || sim->ID() == m_aggressor || !sim->LDSDrive() || !Within(*this, *sim, radius, distance))
            continue;
        // Asked before Scramble, which may change the answer. Only a sim under drive is stopped;
        // one flying normally keeps its velocity.
        if (sim->LDSDrive()->IsEngaged())
            sim->SetVelocity(tVector(0, 0, 0));
        sim->LDSDrive()->Scramble(time);
    }
}
