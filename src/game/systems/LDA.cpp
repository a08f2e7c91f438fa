/*
 * Decides whether a ship's point-defence field meets an incoming shot, and shows the flash where
 * it does. Load turns the cone angles into cosines, so that the later tests are plain comparisons
 * with normalised directions. Simulate recharges the defence count and runs down the hold timer;
 * Defend spends one count, restarts the hold and keeps the direction in the system's own frame.
 */
#include "game/systems/LDA.h"

#include <algorithm>
#include <cmath>

#include "engine/utils/Random.h"
#include "game/core/Ship.h"
#include "game/core/WorldCues.h"
#include "game/visuals/VisualEffects.h"

KM_DEFINE_ABSTRACT_CLASS(qiLDA, qiShipSystem);
KM_DEFINE_CLASS(qcAILDA, qiLDA);

namespace
{
constexpr int lda_priority = 2;
// The field's semi-axes as shares of the ship's width, height and length.
constexpr float field_width_share = 0.65f;
constexpr float field_height_share = 0.5f;
constexpr float field_length_share = 0.85f;

// Of the full angle in degrees.
float HalfAngleCosine(float degrees)
{
    // Halving the angle and turning it into radians gives the 360. A coverage of 180 yields a
    // cosine of 0, the whole forward half; 360 yields -1, which lets every direction in.
    return std::cos(degrees * KMathPi / 360);
}

// The far crossing of the ray from p along d with the ellipsoid of
// semi-axes r; p itself when the ray misses it. Solved in the ellipsoid's
// unit-sphere coordinates, which gives the same roots without the overflow
// of the sixth powers of a large ship's size.
KcGenericVector<float> FarCrossing(const KcGenericVector<float>& p, const KcGenericVector<float>& d,
                                   const KcGenericVector<float>& r)
{
    const KcGenericVector<float> q(p.x / r.x, p.y / r.y, p.z / r.z);
    const KcGenericVector<float> e(d.x / r.x, d.y / r.y, d.z / r.z);
    const float a = e.Dot(e);
    const float b = 2 * q.Dot(e);
    const float discriminant = b * b - 4 * a * (q.Dot(q) - 1);
    // Written as negations so that a NaN also takes the path of a miss, and a zero a never reaches
    // the division.
    if (!(discriminant > 0) || !(a > 0))
        return p;
    // With p inside the ellipsoid the roots have opposite signs, and this one is the positive
    // root, ahead along d.
    return p + d * ((-b + std::sqrt(discriminant)) / (2 * a));
}
}  // namespace

KM_BEGIN_PROPERTIES(qiLDA)
KM_RW_PROPERTY(qiLDA, m_coverage, "coverage", KtFloat),
    KM_RW_PROPERTY(qiLDA, m_field_coverage, "field_coverage", KtFloat), KM_END_PROPERTIES(qiLDA, qiShipSystem);

KM_BEGIN_PROPERTIES(qcAILDA)
KM_RW_PROPERTY(qcAILDA, m_field_hold_time, "field_hold_time", KtFloat),
    KM_RW_PROPERTY(qcAILDA, m_reliability, "reliability", KtFloat),
    KM_RW_PROPERTY(qcAILDA, m_defend_count, "defend_count", KtFloat),
    KM_RW_PROPERTY(qcAILDA, m_recharge_time, "recharge_time", KtFloat), KM_END_PROPERTIES(qcAILDA, qiLDA);

// ---- Point defence ----

qiLDA::qiLDA()
{
    SetPriority(lda_priority);
}

bool qiLDA::Load(const KcINIFile& ini)
{
    const bool loaded = qiShipSystem::Load(ini);
    if (loaded) {
        m_coverage_cosine = HalfAngleCosine(m_coverage);
        m_field_coverage_cosine = HalfAngleCosine(m_field_coverage);
    }
    return loaded;
}

void qiLDA::Simulate(float dt)
{
    qiShipSystem::Simulate(dt);
    SetUsage(1);
}

void qiLDA::WorldToLocal(const tVector& world, tVector& local) const
{
    KcGenericMatrix3x3<float> to_local(WorldOrientation());
    // The transpose of a rotation is its inverse, so it takes world vectors into the system's
    // frame.
    to_local.Transpose();
    local = world;
    local *= to_local;
}

void qiLDA::ShowFieldImpact(const tPosition& position, const tVector& local_direction)
{
    qcShip* ship = Ship();
    if (!ship || !ship->Avatar() || !qcWorldCues::IsHeard(qcWorldCues::L_VisualEffects))
        return;
    const tVector radii(field_width_share * ship->Width(), field_height_share * ship->Height(),
                        field_length_share * ship->Length());
    // A ship without a size has no field to show.
    if (radii.x <= 0 || radii.y <= 0 || radii.z <= 0)
        return;
    // The system may be mounted at an angle to the ship, so its local direction goes through world
    // space to reach the ship's body frame.
    tVector world_direction = local_direction;
    world_direction *= KcGenericMatrix3x3<float>(WorldOrientation());
    tVector offset;
    KMathChangePrecision(position - ship->Position(), offset);
    const tVector p = FarCrossing(ship->ToBodyFrame(offset), ship->ToBodyFrame(world_direction), radii);
    tVector normal(p.x / radii.x, p.y / radii.y, p.z / radii.z);
    normal.Normalise();
    qcWorldCues::VisualEffect(qcVisualEffects::VE_PointDefenceImpact, *ship, p,
                              KRotationBetween(tVector(0, 0, 1), normal), 1);
}

// ---- The AI's point defence ----

qcAILDA::qcAILDA(const qcAILDA& other)
    : qiLDA(other), m_field_hold_time(other.m_field_hold_time), m_reliability(other.m_reliability),
      m_defend_count(other.m_defend_count), m_recharge_time(other.m_recharge_time), m_full_count(other.m_full_count)
{}

// The loaded defend_count also becomes the ceiling to which recharging climbs back.
bool qcAILDA::Load(const KcINIFile& ini)
{
    const bool loaded = qiLDA::Load(ini);
    if (loaded)
        m_full_count = m_defend_count;
    return loaded;
}

void qcAILDA::Simulate(float dt)
{
    qiLDA::Simulate(dt);
    if (!IsWorking()) {
        // A system that stops working loses its stored defences, and the early return leaves the
        // hold timer standing until it works again.
        m_defend_count = 0;
        return;
    }
    m_hold_left -= dt;
    // The recharge time is that from empty to full: with 4 defences and a time of 8, a tick of 0.1
    // gives back 0.05.
    if (m_defend_count < m_full_count)
        m_defend_count = std::min(m_defend_count + dt * m_full_count / m_recharge_time, m_full_count);
}

bool qcAILDA::Defend(const tPosition& position, const tVector& /*hit_direction*/, const tVector& direction)
{
    if (!IsWorking())
        return false;
    const float roll = static_cast<float>(KRand()) / 32767;
    // At efficiency 0.8 and reliability 0.5, a roll above 0.4 lets the shot through. A partly
    // recharged count below one cannot meet a shot.
    if (Efficiency() * m_reliability < roll || m_defend_count < 1)
        return false;
    tVector from;
    // Reversed, the direction of travel points to where the shot came from, and its z is the
    // cosine of the angle off the forward axis.
    WorldToLocal(-direction, from);
    if (from.z < CoverageCosine())
        return false;
    // While the field is held, a shot must also come from close to the held direction. Later
    // defences renew the hold but do not move that direction; a new one is taken once the hold has
    // run out.
    if (m_hold_left > 0) {
        if (from.Dot(m_held_direction) < FieldCoverageCosine())
            return false;
    } else {
        m_held_direction = from;
    }
    m_defend_count -= 1;
    m_hold_left = m_field_hold_time;
    ShowFieldImpact(position, from);
    return true;
}

void qcAILDA::DebugDisplay(KcFont* font, KcPoint<float>& point)
{
    qiShipSystem::DebugDisplay(font, point);
    DrawBar(font, point, "C", m_defend_count / m_full_count, 1, 1, 0);
}
