/*
 * Stores the motion state of one sim and predicts its track from the last three received packets.
 * Each packet shifts a short history of positions and time stamps, from which a velocity is
 * derived once the history is full. The interpolation methods then move a running target along
 * that prediction and blend the sim's own motion toward it. Position and orientation targets are
 * state that advances with each call, so the calls must follow the simulation steps.
 */
#include "engine/world/SimMemento.h"

#include <cmath>
#include <limits>

#include "engine/utils/Maths.h"
#include "engine/utils/Registry.h"
#include "engine/world/Sim.h"
#include "engine/world/SimNetwork.h"

namespace
{
constexpr double degrees_per_radian = 57.295779513082266;

// q + (½ · (0, ω) ⊗ q) · dt, left unnormalised as the integration leaves it.
KcGenericUnitQuaternion<float> Advance(const KcGenericUnitQuaternion<float>& q, const KcGenericVector<float>& omega,
                                       float dt)
{
    // With q = (1, 0, 0, 0), omega = (0, 0, 2) and dt = 0.1, spin is (0, 0, 0, 2) and k is 0.05,
    // giving (1, 0, 0, 0.1). Its length is about 1.005, so it grows slightly with each step.
    const KcGenericUnitQuaternion<float> spin = KcGenericUnitQuaternion<float>(0, omega.x, omega.y, omega.z) * q;
    const float k = 0.5f * dt;
    return {q.w + spin.w * k, q.x + spin.x * k, q.y + spin.y * k, q.z + spin.z * k};
}

void NormaliseUnlessTiny(KcGenericVector<double>& v)
{
    const double length = v.Length();
    // A leg of no length stays as it is instead of being divided by zero.
    if (length >= KMathTolerance<double>)
        v = v / length;
}

// Far-flung positions or tiny steps can outrun single precision: such a
// velocity is no prediction.
KcGenericVector<float> ToSingle(const KcGenericVector<double>& v)
{
    const double largest = std::numeric_limits<float>::max();
    KcGenericVector<float> single(KZero);
    // A component that is not a number fails the comparison too, so it also gives zero.
    if (std::fabs(v.x) <= largest && std::fabs(v.y) <= largest && std::fabs(v.z) <= largest)
        KMathChangePrecision(v, single);
    return single;
}
}  // namespace

// Takes only the id from the sim. The state stays zero, with identity orientations, until somebody
// fills it in.
KiSimMemento::KiSimMemento(const KiSim& sim)
    : m_position(KZero), m_orientation(1, 0, 0, 0), m_velocity(KZero), m_angular_velocity(KZero), m_momentum(KZero),
      m_angular_momentum(KZero), m_mass(0), m_moment_of_inertia(0, 0, 0, 0, 0, 0, 0, 0, 0), m_collision_point(KZero),
      m_collision_normal(KZero), m_collision_sim_id(0), m_collided(false), m_time(0), m_last_update_time(0),
      m_accumulated_delta(0), m_sim_id(sim.ID()), m_network_delay(0),
      m_last_packet_position(KZero), m_recent_positions{KcGenericVector<double>(KZero), KcGenericVector<double>(KZero),
                                                        KcGenericVector<double>(KZero)},
      m_recent_packet_times{0, 0, 0}, m_recent_angular_velocity(KZero), m_target_orientation(1, 0, 0, 0),
      m_recent_orientation(1, 0, 0, 0), m_recent_velocity(KZero), m_recent_packet_count(0)
{}

KiSimMemento::~KiSimMemento() = default;

void KiSimMemento::Simulate(float dt)
{
    // The velocity is widened before the multiplication, so the step is not rounded to single
    // precision on its way into the position.
    m_position += KcGenericVector<double>(m_velocity.x, m_velocity.y, m_velocity.z) * double(dt);
    m_orientation = Advance(m_orientation, m_angular_velocity, dt);
    m_time += dt;
}

void KiSimMemento::SetCollisionInfo(KiSim& other, const KcGenericVector<double>& point,
                                    const KcGenericVector<float>& normal)
{
    // Only the latest collision is held; another one overwrites it. The flag stays set until
    // ResetCollisionFlag.
    m_collision_sim_id = other.ID();
    m_collision_point = point;
    m_collision_normal = normal;
    m_collided = true;
}

void KiSimMemento::AddRecentPacketDetails(const KcGenericVector<double>& position, const float& time)
{
    m_accumulated_delta = 0;
    // The number of entries to shift: 0, 1 and 2 while the history fills, then 2 again, which
    // drops the oldest. The loop runs from the back so that no entry is overwritten before it has
    // been copied.
    const unsigned kept = m_recent_packet_count < recent_packet_depth ? m_recent_packet_count : recent_packet_depth - 1;
    for (unsigned i = kept; i > 0; --i) {
        m_recent_positions[i] = m_recent_positions[i - 1];
        m_recent_packet_times[i] = m_recent_packet_times[i - 1];
    }
    m_recent_positions[0] = position;
    m_recent_packet_times[0] = time;
    if (m_recent_packet_count < recent_packet_depth)
        ++m_recent_packet_count;
    // A new packet restarts the running target; InterpolatePosition moves it on from here.
    m_last_packet_position = position;
    // The server moves a client's reported position on by the connection's
    // delay.
    if (KiSimNetwork::Instance().IsServerSession() && m_recent_packet_count == recent_packet_depth)
        KPositionAdd(m_last_packet_position, PredictedVelocity() * m_network_delay);
}

void KiSimMemento::AddRecentPacketDetails(const float& time)
{
    // Without an earlier packet there is nothing to repeat. A repeated position makes the newest
    // leg zero, so the predicted velocity drops to zero as well.
    if (m_recent_packet_count != 0)
        AddRecentPacketDetails(KcGenericVector<double>(m_recent_positions[0]), time);
}

void KiSimMemento::AddRecentAngularVelocity(const KcGenericVector<float>& angular_velocity)
{
    m_recent_angular_velocity = angular_velocity;
}

void KiSimMemento::AddRecentOrientation(const KcGenericUnitQuaternion<float>& orientation)
{
    // The target turns on with each InterpolateOrientation, while the recent orientation stays as
    // received.
    m_target_orientation = orientation;
    m_recent_orientation = orientation;
}

void KiSimMemento::AddRecentVelocity(const KcGenericVector<float>& velocity)
{
    m_recent_velocity = velocity;
}

double KiSimMemento::AngleOfEmbrace() const
{
    if (m_recent_packet_count < recent_packet_depth)
        return 1;
    // Both legs start at the middle packet. For x = 2, 1, 0, newest first, they are +1 and -1, the
    // product is -1 and the angle 180.
    KcGenericVector<double> a = m_recent_positions[0] - m_recent_positions[1];
    KcGenericVector<double> b = m_recent_positions[2] - m_recent_positions[1];
    NormaliseUnlessTiny(a);
    NormaliseUnlessTiny(b);
    // Rounding can take the product of two unit vectors past ±1.
    double cosine = a.Dot(b);
    // Past that range acos would return no number.
    KMathClamp(cosine, -1.0, 1.0);
    return std::acos(cosine) * degrees_per_radian;
}

// Both steps are set even when the result is false, since a sharp turn needs only the newest one.
bool KiSimMemento::RecentTimeSteps(double& newest_step, double& older_step) const
{
    newest_step = double(m_recent_packet_times[0]) - double(m_recent_packet_times[1]);
    older_step = double(m_recent_packet_times[1]) - double(m_recent_packet_times[2]);
    return newest_step > 0 && older_step > 0;
}

KcGenericVector<float> KiSimMemento::PredictedVelocity() const
{
    if (m_recent_packet_count < recent_packet_depth)
        return KcGenericVector<float>(KZero);
    KcGenericVector<double> velocity(KZero);
    const KcGenericVector<double>& p0 = m_recent_positions[0];
    const KcGenericVector<double>& p1 = m_recent_positions[1];
    const KcGenericVector<double>& p2 = m_recent_positions[2];
    double a = 0;
    double d = 0;
    // Packets that arrived out of order or with equal stamps predict no
    // motion rather than divide by a zero or negative step.
    const bool ordered = RecentTimeSteps(a, d);
    // For a sim at rest both legs are zero, the product is 0 and the angle 90, which takes the
    // branch below and gives zero velocity.
    if (AngleOfEmbrace() > 90) {
        // A gently curving track: the slope at the newest packet of the
        // quadratic through all three.
        if (ordered) {
            // For positions 0, 1, 4 at times 0, 1, 2, both steps are 1 and the span is 2: 4 * 1.5
            // - 1 * 2 + 0 = 4, the true slope of t squared at 2. The newest leg alone would give
            // 3.
            const double span = a + d;
            velocity = p0 * (1 / a + 1 / span) - p1 * (1 / a + 1 / d) + p2 * (a / (d * span));
        }
    } else if (a > 0) {
        // A sharp turn: only the newest leg counts.
        velocity = (p0 - p1) / a;
    }
    return ToSingle(velocity);
}

KcGenericVector<double> KiSimMemento::InterpolatePosition(const KcGenericVector<double>& current, const float& dt)
{
    if (m_recent_packet_count < recent_packet_depth)
        return current;
    // This moves the stored target, so a second call in the same step would advance it twice. From
    // a current 10 and a target of 14, the server then returns 12 and others 11.
    KPositionAdd(m_last_packet_position, PredictedVelocity() * dt);
    if (KiSimNetwork::Instance().IsServerSession())
        return (current + m_last_packet_position) * 0.5;
    return current * 0.75 + m_last_packet_position * 0.25;
}

KcGenericUnitQuaternion<float> KiSimMemento::InterpolateOrientation(const KcGenericUnitQuaternion<float>& current,
                                                                    const float& dt)
{
    m_target_orientation = Advance(m_target_orientation, m_recent_angular_velocity, dt);
    // Closes half of the remaining turn at each call: a gap of 40 degrees to a resting target
    // becomes 20, then 10.
    return KSlerp(current, m_target_orientation, 0.5f);
}

KcGenericVector<float> KiSimMemento::InterpolateVelocity(const KcGenericVector<float>& velocity, const float&) const
{
    return (velocity + PredictedVelocity()) * 0.5f;
}

// Looked up by id at each call instead of holding a pointer, so a sim that has left the registry
// gives null.
KiSim* KiSimMemento::Sim() const
{
    return dynamic_cast<KiSim*>(KcRegistry::Instance().FindInstance(m_sim_id));
}
