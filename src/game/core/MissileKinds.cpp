/*
 * Gives three kinds of missile their own behaviour around the shared qcMissile steps. The mine and
 * the LDS missile prepare state or brain flags, run the shared step, then settle their own state
 * from what it leaves behind. The third kind adds no step: it swaps its target when a
 * counter-measure engages or is destroyed, keeping the old target's ID in between.
 */
#include "engine/resources/LocalisedText.h"
#include "engine/utils/Registry.h"
#include "engine/world/World.h"
#include "game/core/Missile.h"
#include "game/core/Projectile.h"
#include "game/core/TimedWaypoint.h"
#include "game/systems/LDSDrive.h"

namespace
{
constexpr float mine_tracking_range_scale = 5.0f;

float Distance(const KiSim& a, const KiSim& b)
{
    KiSim::tVector offset;
    KPositionSubtract(a.Position(), b.Position(), offset);
    return offset.Length();
}
}  // namespace

KM_DEFINE_CLASS(qcMine, qcMissile);
KM_BEGIN_PROPERTIES(qcMine)
KM_RW_PROPERTY(qcMine, m_proximity, "proximity", KtBool), KM_END_PROPERTIES(qcMine, qcMissile);

KM_DEFINE_CLASS(qcLDSIMissile, qcMissile);
KM_BEGIN_PROPERTIES(qcLDSIMissile)
KM_RW_PROPERTY(qcLDSIMissile, m_field_radius, "field_radius", KtFloat),
    KM_RW_PROPERTY(qcLDSIMissile, m_field_life_time, "field_life_time", KtFloat),
    KM_END_PROPERTIES(qcLDSIMissile, qcMissile);

float qcSimTrackingMissile::m_max_range_for_decoying_level_zero_missile = 500.0f;
float qcSimTrackingMissile::m_min_range_for_stopping_level_one_missile_reacquisition = 5000.0f;

KM_DEFINE_CLASS(qcSimTrackingMissile, qcMissile);
KM_BEGIN_PROPERTIES(qcSimTrackingMissile)
KM_RW_PROPERTY(qcSimTrackingMissile, m_level, "level", KtFloat),
    KM_STATIC_PROPERTY(qcSimTrackingMissile::m_max_range_for_decoying_level_zero_missile,
                       "max_range_for_decoying_level_zero_missile", KtFloat),
    KM_STATIC_PROPERTY(qcSimTrackingMissile::m_min_range_for_stopping_level_one_missile_reacquisition,
                       "min_range_for_stopping_level_one_missile_reacquisition", KtFloat),
    KM_END_PROPERTIES(qcSimTrackingMissile, qcMissile);

// ---- Mine ----

qcMine::qcMine()
{
    SetMissileType(MT_Mine);
    SetSensorType(static_cast<eSensorType>(2));
}

// A target that drew away is let go and searched for again.
void qcMine::Think(float dt)
{
    // With a sensor radius of 1000, a tracked target is let go beyond 5000, but in other states
    // already beyond 1000. The margin keeps small movements near the sensor radius from breaking a
    // track.
    const float range = IsTracking() ? SensorRadius() * mine_tracking_range_scale : SensorRadius();
    const qiSim* target = Brain().TargetSim();
    if (!target || Distance(*target, *this) > range) {
        SetTarget(0);
        SetState(S_Searching);
    }
    qcMissile::Think(dt);
}

void qcMine::Simulate(float dt)
{
    qcMissile::Simulate(dt);
    // Tested after the shared step, which therefore still runs in S_Tracking; without m_proximity
    // the mine stays in that state and chases.
    if (State() == S_Tracking && m_proximity)
        SetState(S_Holding);
}

// ---- LDS-inhibitor missile ----

qcLDSIMissile::qcLDSIMissile()
{
    SetSimFlag(sim_non_cullable);
    ClearSimFlag(sim_transmit | sim_update);
}

// m_ready is not copied, so a clone starts as not arrived.
qcLDSIMissile::qcLDSIMissile(const qcLDSIMissile& other)
    : qcMissile(other), m_field_radius(other.m_field_radius), m_field_life_time(other.m_field_life_time)
{}

void qcLDSIMissile::Think(float dt)
{
    qcAITarget& brain = Brain();
    brain.Data().SetFlag(static_cast<qcAITarget::cData::eFlagsExt>(qcAITarget::cData::FX_DoNotUseLDSTrolley |
                                                                   qcAITarget::cData::FX_IgnoreLDSDotCheck));
    // Sampled before the shared Think can change the brain. A direction error of 0.5 passes, as 1
    // - 0.5 exceeds 0.4; 0.7 leaves 0.3 and fails.
    const bool was_off_course = 1 - brain.DirectionError() > direction_error_for_arrival;
    qcMissile::Think(dt);
    // Under LDS arrival is judged by direction, otherwise by distance. TargetInRange returns this,
    // so calls during the shared Think still see the previous result.
    if (LDSDrive() && LDSDrive()->IsEngaged())
        m_ready = brain.VectorToTarget().z >= 0 && was_off_course;
    else
        m_ready = ExplodeRadius() > brain.ScalarDistance();
}

void qcLDSIMissile::Simulate(float dt)
{
    if (qcLDSDrive* drive = LDSDrive()) {
        if (drive->IsEngaged())
            drive->SetTargetSpeed(drive->MaximumSpeed());
        drive->Simulate(dt);
    }
    qcMissile::Simulate(dt);
}

// The target stops, every drive around is scrambled, and a waypoint marks
// the field while it lasts; with the target gone there is no place to mark.
void qcLDSIMissile::OnExplodeRadiusEntry()
{
    qiSim* target = Target() ? dynamic_cast<qiSim*>(KcRegistry::Instance().FindInstance(Target())) : nullptr;
    if (target) {
        // Must come before the waypoint is placed, since that uses the missile's own Position().
        SetPosition(target->Position());
        target->SetVelocity(tVector(0, 0, 0));
    }
    ScrambleLDSDrives(m_field_radius, m_field_life_time);
    if (!target || !target->World())
        return;
    qcTimedWaypoint* waypoint = new qcTimedWaypoint();
    waypoint->SetLifetime(m_field_life_time);
    waypoint->SetName(KcLocalisedText::Instance().Field("ldsi_waypoint_name", 0));
    waypoint->SetRadius(1.0f);
    waypoint->SetSensorVisibility(true);
    target->World()->PlaceSim(waypoint, Position());
}

// ---- Sim-tracking missile ----

qcSimTrackingMissile::qcSimTrackingMissile(const qcSimTrackingMissile& other) : qcMissile(other), m_level(other.m_level)
{}

void qcSimTrackingMissile::OnCounterMeasureEngaged(const qcCounterMeasure& decoy)
{
    const qiSim* target = Brain().TargetSim();
    if (!target || m_decoyed_from)
        return;
    // Measured from target to decoy, not from the missile: level 0.6 allows (1 - 0.6) * 500 = 200,
    // level 1 allows 0.
    if (Distance(*target, decoy) <= (1 - m_level) * m_max_range_for_decoying_level_zero_missile) {
        SetTarget(decoy.ID());
        // The pointer was fetched before SetTarget, so this is the old target's ID, not the
        // decoy's.
        m_decoyed_from = target->ID();
    }
}

void qcSimTrackingMissile::OnCounterMeasureDestroyed(const qcCounterMeasure& decoy)
{
    Brain().ValidateTargetSim(false);
    if (Brain().TargetSim() != &decoy || !m_decoyed_from)
        return;
    // Measured from the missile this time, and a higher level reaches farther: at 0.6 it turns
    // back within 5000 * 0.6 = 3000, else it is left without a target.
    if (Distance(decoy, *this) <= m_min_range_for_stopping_level_one_missile_reacquisition * m_level) {
        SetTarget(m_decoyed_from);  // returns to its old target
        m_decoyed_from = 0;
        Brain().ValidateTargetSim(false);
    } else {
        SetTarget(0);
        m_decoyed_from = 0;
    }
}
