/*
 * Flies a piloted missile and sets off its warhead. Simulate keeps the age, which the other
 * methods compare with safe_time to decide on takeover, on hitting the launcher and on arming.
 * Think links the player and holds the throttle open; the fire control, a collision or an expired
 * lifetime ends in Kill. OnExplode then picks the effect from the two radii, with the shockwave
 * taking precedence over the blast.
 */
#include "game/core/RemoteMissile.h"

#include <cmath>

#include "engine/world/SimNetwork.h"
#include "engine/world/World.h"
#include "game/core/Explosion.h"
#include "game/core/PlayerSeat.h"
#include "game/core/Shockwave.h"

namespace
{
// The visual is smaller than the reach of the blast.
constexpr float explosion_share = 0.4f;
constexpr unsigned hand_control = 0;

}  // namespace

KM_DEFINE_CLASS(qcRemoteMissile, qcShip);
KM_BEGIN_PROPERTIES(qcRemoteMissile)
KM_RW_PROPERTY(qcRemoteMissile, m_penetration, "penetration", KtFloat),
    KM_RW_PROPERTY(qcRemoteMissile, m_damage, "damage", KtFloat),
    KM_RW_PROPERTY(qcRemoteMissile, m_blast_radius, "blast_radius", KtFloat),
    KM_RW_PROPERTY(qcRemoteMissile, m_antimatter_radius, "antimatter_radius", KtFloat),
    KM_RW_PROPERTY(qcRemoteMissile, m_lifetime, "lifetime", KtFloat), KM_END_PROPERTIES(qcRemoteMissile, qcShip);

qcRemoteMissile::qcRemoteMissile()
{
    SetType(T_Missile);
    SetSensorType(static_cast<eSensorType>(1));
    SetIgnoreSpeedLimit(true);
    SetRemoteProtocols(true);
    SetCollisionMask(static_cast<eCollisionMask>(2));
}

// Both bases have to be named: one left out of a copy constructor's list would be
// default-constructed and lose its part of the source's values.
qcRemoteMissile::qcRemoteMissile(const qcRemoteMissile& other) : qcShip(other), qcWarhead(other) {}

qcRemoteMissile& qcRemoteMissile::operator=(const qcRemoteMissile& other)
{
    qcShip::operator=(other);
    qcWarhead::operator=(other);
    return *this;
}

// The pilot steers; the missile only ever flies at full throttle.
void qcRemoteMissile::Think(float dt)
{
    // The ship's own thinking goes first, so the yoke values written below override what it set.
    qcShip::Think(dt);
    // The return also skips the fire control, so a trigger still held from the launch cannot kill
    // the missile in its first 0.5 seconds.
    if (m_age <= safe_time)
        return;
    qiPlayerSeat* player = qiPlayerSeat::Current();
    // A link to another ship is left alone: asking again would end it.
    if (player && !Pilot() && !player->IsRemotePiloting())
        player->RemoteLink(this);
    qiPilot::sYoke& yoke = Yoke();
    yoke.m_lateral = 0;
    yoke.m_vertical = 0;
    yoke.m_direct_thrust = 0;
    yoke.m_throttle = 1.0f;
    yoke.m_direct_mode = hand_control;
    if (player && player->CurrentWeaponFire())
        Kill();
}

void qcRemoteMissile::Simulate(float dt)
{
    qcShip::Simulate(dt);
    m_age += dt;
    if (m_age > m_lifetime)
        Kill();
}

bool qcRemoteMissile::CanCollideWith(const KiSim& other) const
{
    if (m_age < safe_time && other.ID() == m_aggressor)
        return false;
    // Calls the thruster sim's rule directly, so an override in qcShip would not take part.
    return qiThrusterSim::CanCollideWith(other);
}

void qcRemoteMissile::OnCollision(KiSim& /*other*/, const tPosition& /*point*/, const tVector& /*normal*/)
{
    Kill();
}

void qcRemoteMissile::OnNetworkCollision(KiSim& other, const tPosition& point, const tVector& normal)
{
    OnCollision(other, point, normal);
}

bool qcRemoteMissile::OnExplode()
{
    // Below the safe time the base handles the end and neither radius is looked at.
    if (m_age < safe_time)
        return qiSim::OnExplode();
    // An antimatter radius rules out the blast, even when a blast radius is set too.
    if (!KIsZero(m_antimatter_radius)) {
        if (qcShockwave* shockwave = qcShockwave::CreateAntimatter(m_antimatter_radius))
            PlaceHere(shockwave, tVector(0, 0, 0));
        return true;
    }
    if (!KIsZero(m_blast_radius))
        ApplyBlast();
    // The explosion is placed only outside a server session, after the damage is dealt. A blast
    // radius of 100 gives it a size of 40.
    if (!KiSimNetwork::Instance().IsServerSession())
        PlaceHere(new qcExplosion(m_blast_radius * explosion_share, qcExplosion::K_BySize), tVector(0, 0, 0));
    return true;
}

// The damage falls off with a cheap estimate of the distance, so near the
// rim some directions take nothing.
void qcRemoteMissile::ApplyBlast()
{
    if (!World())
        return;
    const float r = m_blast_radius;
    for (KcCompactArrayIterator<KiSim*> it = World()->Sims(); !it.IsDone(); it.Next()) {
        qiSim* sim = dynamic_cast<qiSim*>(it.Current());
        if (!sim)
            continue;
        tVector offset;
        KPositionSubtract(sim->Position(), Position(), offset);
        // The axis tests reject far sims cheaply, and the squared length then cuts the box down to
        // a sphere without a square root. With a radius of 100, an offset of (80, 80, 0) passes
        // the box but fails the sphere, as 12800 exceeds 10000.
        if (std::fabs(offset.x) > r || std::fabs(offset.y) > r || std::fabs(offset.z) > r ||
            offset.LengthSquared() > r * r)
            continue;
        // Linear fall-off: with a radius of 100 and a damage of 200, an estimated distance of 50
        // gives 100. The estimate can exceed the radius and make the amount negative, hence the
        // test below.
        const float amount = (1 - offset.ApproximateLength() / r) * m_damage;
        if (amount > 0)
            sim->ApplyDamage(amount, DS_Blast);
    }
}
