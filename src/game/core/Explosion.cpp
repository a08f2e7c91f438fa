/*
 * Shows a blast and then removes itself. The first Simulate step starts the visual effect and the
 * camera shake; later steps count the life down and destroy the sim once it falls below zero.
 * Until then every step, the first included, drifts the position by the velocity.
 */
#include "game/core/Explosion.h"

#include "engine/world/World.h"
#include "game/core/WorldCues.h"
#include "game/visuals/VisualEffects.h"

KM_DEFINE_CLASS(qcExplosion, qiSim);

namespace
{
// Explosions below this radius use the small effect when chosen by size.
constexpr float small_radius = 150.0f;
// A multiple of the explosion's radius: a radius of 100 shakes the camera out to 2500.
constexpr float shake_reach = 25.0f;
}  // namespace

qcExplosion::qcExplosion()
{
    SetSensorType(static_cast<eSensorType>(0));
    SetIndestructible(true);
    ClearSimFlag(sim_non_cullable | sim_transmit);
}

qcExplosion::qcExplosion(float radius, unsigned kind) : m_life(m_life_seconds), m_kind(kind)
{
    SetSensorType(static_cast<eSensorType>(0));
    SetRadius(radius);
    ClearSimFlag(sim_transmit);
    SetIndestructible(true);
    SetKilled(true);
    SetCollisionMask(static_cast<eCollisionMask>(2));
    SetSimFlag(sim_always_mobile);
}

// The started flag is copied too, so a clone of a running explosion does not show its effect
// again.
qcExplosion::qcExplosion(const qcExplosion& other)
    : qiSim(other), m_life(other.m_life), m_started(other.m_started), m_kind(other.m_kind)
{}

void qcExplosion::Serialise(KcArchive& /*archive*/) {}

void qcExplosion::Think(float /*dt*/) {}

void qcExplosion::Simulate(float dt)
{
    if (m_started) {
        m_life -= dt;
        if (m_life < 0) {
            // Return at once after this, so that a destroyed explosion is not moved.
            KiSim::Destroy();
            return;
        }
    } else {
        unsigned kind = m_kind;
        if (kind == K_BySize)
            kind = Radius() < small_radius ? qcVisualEffects::VE_SmallExplosion : qcVisualEffects::VE_Explosion;
        qcWorldCues::VisualEffect(kind, *this, tVector(0, 0, 0), tQuaternion(1, 0, 0, 0), Radius());
        qcWorldCues::ShakeCamera(1.0f, 1.0f, Position(), Radius() * shake_reach);
        m_started = true;
    }
    tPosition position = Position();
    KPositionAdd(position, Velocity() * dt);
    SetPosition(position);
}
