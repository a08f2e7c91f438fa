// How a ship flies: the pilot's yoke, the thrust it asks for and what the
// thrusters and drive can deliver of it.
#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/render/SceneNode.h"
#include "engine/world/SimNetwork.h"
#include "game/ai/AIPilot.h"
#include "game/ai/SteeringLaws.h"
#include "game/core/LogEvents.h"
#include "game/core/Ship.h"
#include "game/core/WorldCues.h"
#include "game/systems/Drive.h"
#include "game/systems/Thrusters.h"

namespace
{
// The network carries turn demands in 1/127 steps.
constexpr float turn_step = 0.007874016f;
constexpr float turn_steps = 127.0f;
constexpr float hand_throttle_share = 0.8f;
constexpr float hand_throttle_floor = 0.2f;
constexpr float hand_reverse_share = 0.5f;
constexpr float least_efficiency = 0.25f;
constexpr float efficiency_scale = 4.0f / 3.0f;
constexpr float band_width = 0.25f;
constexpr float band_scale = 4.0f;
constexpr float speed_mid_share = 0.34375f;
constexpr float speed_low_share = 0.25f;
constexpr float speed_scale = 4.0f;
// Predicted contacts this close in time count as one moment.
constexpr float same_moment = 0.008f;

KcGenericVector<float> NonNegative(const KcGenericVector<float>& v)
{
    return KcGenericVector<float>(std::max(v.x, 0.0f), std::max(v.y, 0.0f), std::max(v.z, 0.0f));
}

float Quantise(float demand)
{
    return std::trunc(demand * turn_steps) * turn_step;
}

// 0 for no limit, which nothing can use a share of.
float Share(float value, float limit)
{
    return limit != 0 ? value / limit : 0.0f;
}
}  // namespace

// In terms of f, the efficiency above the least over its range: the bands
// are a quarter wide each.
void qcShip::Degrade(float e, float& first, float& second, float& last)
{
    if (e >= 1)
        return;
    if (e <= least_efficiency) {
        first = second = last = 0;
        return;
    }
    const float f = (e - least_efficiency) * efficiency_scale;
    if (f >= 3 * band_width)
        return;
    if (f >= 2 * band_width) {
        first *= band_scale * (f - 2 * band_width);
        return;
    }
    first = 0;
    if (f >= band_width) {
        second *= band_scale * (f - band_width);
        return;
    }
    second = 0;
    last *= band_scale * f;
}

void qcShip::Think(float dt)
{
    qiThrusterSim::Think(dt);
    if (m_drifting) {
        m_yoke.Clear();
        return;
    }
    if (m_p_pilot)
        m_p_pilot->Think(dt);
    // A pilot may leave the ship as it thinks: a remote link that ends.
    if (m_p_pilot) {
        m_yoke = m_p_pilot->Yoke();
        if (NetRole() == net_role_client_owned) {
            for (unsigned i = 0; i < 3; ++i)
                m_yoke.m_turn[i] = Quantise(m_yoke.m_turn[i]);
        }
        return;
    }
    if (NetRole() != net_role_client_copy && NetRole() != net_role_proxy)
        m_yoke.Clear();
}

void qcShip::Simulate(float dt)
{
    if (!m_drifting)
        Fly(dt);
    qiThrusterSim::Simulate(dt);
    CountDownDisruption(dt);
    SimulateSystems(dt);
    // The steering planned where the turn ends; the ship takes it exactly.
    const qcAITarget* steering = AITarget();
    if (!m_drifting && steering && steering->IsFlagSet(qcAITarget::F_AngularControl)) {
        SetOrientation(steering->TargetOrientation());
        SetAngularVelocity(tVector(0, 0, 0));
    }
    ClampSessionVelocity();
}

qcAITarget* qcShip::AITarget()
{
    return m_p_ai_pilot ? &m_p_ai_pilot->Target() : nullptr;
}

const qcAITarget* qcShip::AITarget() const
{
    return m_p_ai_pilot ? &m_p_ai_pilot->Target() : nullptr;
}

// A contact counts as more urgent when it comes sooner by more than a
// moment, or about as soon and more head-on.
void qcShip::OnPotentialCollision(const KiSim& other, const tVector& offset)
{
    qcAITarget* steering = AITarget();
    const bool player = IsPlayerShip();
    if (Parent() || (!steering && !player))
        return;
    // Asked for every close pair each tick: the registry's class test.
    const qiSim* sim = KObjectCast<qiSim>(&other);
    if (!sim || sim->Type() >= qiSim::T_Count || !m_should_avoid[sim->Type()])
        return;
    if (other.BoundsRadius() < qcAITarget::AvoidanceRadiusFactor() * BoundsRadius() && !sim->IsPlayerShip())
        return;
    const float radius = qcAITarget::AvoidanceFunction(other.BoundsRadius(), BoundsRadius());
    const tVector relative = Velocity() - other.Velocity();
    const float best_time = steering ? steering->BestSmallestCollisionTime() : std::numeric_limits<float>::max();
    const float best_alignment = steering ? steering->BestGreatestUrgency() : 0.0f;
    float time = 0;
    tVector point(0, 0, 0);
    bool found = qcSteeringLaws::Intercept(offset, relative, radius, time, point);
    if (!found && steering) {
        tVector way = ToWorldFrame(steering->Direction());
        way.Normalise();
        found = qcSteeringLaws::Intercept(offset, way * Velocity().Length(), radius, time, point);
    }
    if (!found || time > best_time + same_moment)
        return;
    tVector across = ToBodyFrame(offset);
    across.x += 0.0001f;
    across.Normalise();
    const float alignment = std::fabs(across.z);
    if (time >= best_time - same_moment && alignment < best_alignment)
        return;
    if (steering)
        steering->SetAvoidanceParameters(point, time, alignment, other.ID());
    if (player)
        qcWorldCues::Log(qsLogEvent::E_ProximityWarning);
}

bool qcShip::IsFlownByHand() const
{
    return m_p_pilot && !AIPilot() && NetRole() == net_role_local;
}

void qcShip::Fly(float dt)
{
    const bool velocity_control = m_yoke.m_direct_mode == 0;
    const tVector move(m_yoke.m_lateral, m_yoke.m_vertical,
                       velocity_control ? m_yoke.m_throttle : m_yoke.m_direct_thrust);
    // A ship that never loaded its performance has no limits to fly by.
    tVector thrust_limit = NonNegative(MaxThrust());
    tVector torque_limit = NonNegative(MaxTorque());
    const bool by_hand = IsFlownByHand();
    if (by_hand && m_p_drive)
        thrust_limit = thrust_limit * m_p_drive->TRIWeight();
    if (by_hand && m_p_thrusters)
        torque_limit = torque_limit * m_p_thrusters->TRIWeight();
    tVector force(0, 0, 0);
    tVector torque(0, 0, 0);
    ComputeForceAndTorque(dt, m_yoke.m_turn, move, velocity_control, thrust_limit, torque_limit, force, torque);
    ApplyDirectThrustFloor(force, thrust_limit.z);
    if (by_hand)
        ShapeHandThrust(force, velocity_control);
    if (IsLDSRunningOrWarmingUp())
        force.SetZero();
    ApplyThrusterBurns(force, torque);
    if (m_p_pilot && m_p_pilot->Yoke().m_undock)
        Undock(false, false);
}

// Direct thrust holds the forward force at least at its share of the limit,
// braking or not.
void qcShip::ApplyDirectThrustFloor(tVector& force, float limit) const
{
    const float direct = m_yoke.m_direct_thrust;
    if (direct == 0)
        return;
    const float floor = direct * limit;
    force.z = direct > 0 ? std::max(force.z, floor) : std::min(force.z, floor);
}

// By hand the throttle eases the forward push, and going down is weaker.
void qcShip::ShapeHandThrust(tVector& force, bool velocity_control) const
{
    if (velocity_control && force.z > 0 && m_yoke.m_throttle > 0)
        force.z *= hand_throttle_share * m_yoke.m_throttle + hand_throttle_floor;
    if (force.z < 0)
        force.z *= hand_reverse_share;
    if (force.y < 0)
        force.y *= hand_reverse_share;
}

void qcShip::ApplyThrusterBurns(tVector force, tVector torque)
{
    const float drive = m_p_drive ? m_p_drive->Efficiency() : 1.0f;
    float torque_efficiency = 1;
    float force_efficiency = drive;
    if (m_p_thrusters && (m_p_drive || IsPlayerShip())) {
        torque_efficiency = m_p_thrusters->Efficiency();
    } else if (m_p_thrusters) {
        torque_efficiency = m_p_thrusters->Efficiency();
        force_efficiency = torque_efficiency;
    }
    // Roll fails first, then yaw, then pitch; forward, then lateral, then
    // vertical.
    Degrade(torque_efficiency, torque.z, torque.y, torque.x);
    Degrade(force_efficiency, force.z, force.x, force.y);
    ApplyForce(force);
    ApplyTorque(torque);
    if (Avatar())
        SetAvatarChannels(force, torque);
}

void qcShip::SetAvatarChannels(const tVector& force, const tVector& torque)
{
    float values[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    if (!Parent()) {
        const tVector limit = MaxThrust();
        const tVector& torque_limit = MaxTorque();
        values[0] = Share(force.x, limit.x);
        values[1] = Share(force.y, limit.y);
        values[2] = Share(force.z, limit.z);
        values[3] = Share(torque.y, torque_limit.y);
        values[4] = Share(torque.x, torque_limit.x);
        values[5] = Share(torque.z, torque_limit.z);
        values[6] = m_yoke.m_direct_thrust > 0 ? 1.0f : 0.0f;
        values[7] = SpeedChannel();
    }
    for (unsigned i = 0; i < 8; ++i) {
        if (i != 6 || !AIPilot())
            Avatar()->SetChannelValue(channel_names[i], values[i]);
    }
}

// Roughly the speed over the ship's top forward speed.
float qcShip::SpeedChannel() const
{
    const float top = MaxSpeed(false).z;
    if (IsLDSEngaged() || m_drifting || top <= 0)
        return 0;
    const tVector& v = Velocity();
    const float x = std::fabs(v.x);
    const float y = std::fabs(v.y);
    const float z = std::fabs(v.z);
    const float largest = std::max({x, y, z});
    const float s =
        (largest + speed_mid_share * std::min(y, z) + speed_low_share * std::min(std::max(y, z), x)) * speed_scale;
    return std::clamp(s / top, 0.0f, 1.0f);
}

// In a session no axis may outrun the forward speed.
void qcShip::ClampSessionVelocity()
{
    const KiSimNetwork& network = KiSimNetwork::Instance();
    if (!network.IsServerSession() && !network.IsClientSession())
        return;
    const float top = std::fabs(BaseSpeed().z);
    const tVector& v = Velocity();
    SetVelocity(tVector(std::clamp(v.x, -top, top), std::clamp(v.y, -top, top), std::clamp(v.z, -top, top)));
}
