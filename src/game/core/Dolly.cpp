/*
 * Moves a dolly along a straight line with a small phase machine. SetMotion works out the
 * velocity, acceleration and timers once. After that each Simulate step passes dt to Integrate,
 * which counts the phase timer down, changes phase when it drops below zero, and has Move apply
 * the velocity to the position. The two sims are read only during SetMotion, so moving them later
 * does not bend the path.
 */
#include "game/core/Dolly.h"

#include <cmath>

#include "engine/utils/Registry.h"

KM_DEFINE_CLASS(qcDolly, qiSim);

namespace
{
constexpr unsigned dolly_sensor_type = 4;
}  // namespace

qcDolly::qcDolly()
{
    SetDollyState();
}

qcDolly::qcDolly(const qcDolly& other) : qiSim(other)
{
    SetDollyState();
}

// Never seen, hurt, culled or sent.
void qcDolly::SetDollyState()
{
    SetSensorType(static_cast<eSensorType>(dolly_sensor_type));
    SetType(T_Dolly);
    SetSimFlag(sim_non_cullable);
    ClearSimFlag(sim_transmit);
    SetIndestructible(true);
    SetSensorVisibility(false);
    SetBrightness(-1.0f);
}

void qcDolly::SetMotion(const KiSim* start, const KiSim* end, float travel_time, float ramp_time)
{
    if (!start || !end)
        return;
    m_elapsed = 0;
    // Written as a negation so that a NaN travel time also ends here.
    if (!(travel_time > 0)) {
        StandAt(end->Position());
        return;
    }
    tVector d;
    KPositionSubtract(end->Position(), start->Position(), d);
    const float distance = d.Length();
    // Nearly coincident ends keep the raw difference, which avoids a division by zero.
    const tVector direction = distance >= KMathEpsilon ? d / distance : d;
    SetVelocity(tVector(0, 0, 0));
    SetPosition(start->Position());
    m_travel_time = travel_time;
    if (std::fabs(ramp_time) >= KMathEpsilon) {
        m_phase = P_Accelerating;
        // The ramp ends at the speed distance / travel_time. For 1000 units in a time of 10 with a
        // ramp of 2 this is 50, giving a speed of 100; cruising for 6 covers 600 and each ramp
        // about 100, some 800 in all.
        m_acceleration = direction * (distance / (travel_time * ramp_time));
        m_ramp_time = ramp_time;
        m_phase_timer = ramp_time;
    } else {
        m_phase = P_Cruising;
        SetVelocity(direction * (distance / travel_time));
        m_acceleration = tVector(0, 0, 0);
        m_ramp_time = 0;
        m_phase_timer = travel_time;
    }
}

void qcDolly::StandAt(const tPosition& position)
{
    m_phase = P_Rest;
    m_acceleration = tVector(0, 0, 0);
    m_phase_timer = 0;
    m_ramp_time = 0;
    m_travel_time = 0;
    SetVelocity(tVector(0, 0, 0));
    SetPosition(position);
}

void qcDolly::SetUseSimOrientation(const KiSim* sim)
{
    m_orientation_mode = VO_Sim;
    // Id 0 stands for no sim and makes OrientationSim return null.
    m_orientation_sim = sim ? sim->ID() : 0;
}

KiSim* qcDolly::OrientationSim() const
{
    return m_orientation_sim ? dynamic_cast<KiSim*>(KcRegistry::Instance().FindInstance(m_orientation_sim)) : nullptr;
}

// The sim base's step does not run: the dolly moves by its phases only.
void qcDolly::Simulate(float dt)
{
    m_elapsed += dt;
    Integrate(dt);
}

void qcDolly::Integrate(float dt)
{
    switch (m_phase) {
    case P_Accelerating:
        m_phase_timer -= dt;
        if (m_phase_timer >= 0) {
            SetVelocity(Velocity() + m_acceleration * dt);
        } else {
            m_phase = P_Cruising;
            // Both ramps are taken out of the travel time: 10 - 2 * 2 leaves 6.
            m_phase_timer = m_travel_time - 2 * m_ramp_time;
        }
        Move(dt);
        break;
    case P_Cruising:
        m_phase_timer -= dt;
        if (m_phase_timer < 0) {
            m_phase = P_Decelerating;
            m_phase_timer = m_ramp_time;
        }
        Move(dt);
        break;
    case P_Decelerating:
        m_phase_timer -= dt;
        if (m_phase_timer >= 0) {
            SetVelocity(Velocity() - m_acceleration * dt);
            Move(dt);
        } else {
            // There is no Move here, so the dolly stays where the previous step left it.
            m_phase = P_Rest;
        }
        break;
    case P_Rest: break;
    }
}

void qcDolly::Move(float dt)
{
    tPosition position = Position();
    KPositionAdd(position, Velocity() * dt);
    SetPosition(position);
}
