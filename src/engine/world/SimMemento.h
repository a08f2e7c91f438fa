#pragma once

#include "engine/utils/Matrix.h"
#include "engine/utils/Quaternion.h"
#include "engine/utils/Vector.h"

class KiSim;

// What the network code keeps of one mirrored sim. A sender holds the state
// it last sent, so that an update packet carries only what changed; a
// receiver holds the newest packets, from which it predicts a velocity and
// pulls the proxy's own motion toward the received track.
class KiSimMemento
{
public:
    // How many received packets the prediction looks back on.
    static constexpr unsigned recent_packet_depth = 3;

    explicit KiSimMemento(const KiSim& sim);
    KiSimMemento(const KiSimMemento& other) = default;
    KiSimMemento& operator=(const KiSimMemento& other) = default;
    virtual ~KiSimMemento();

    // Advances the stored state by dt seconds; derived mementos call it.
    virtual void Simulate(float dt) = 0;

    void SetCollisionInfo(KiSim& other, const KcGenericVector<double>& point, const KcGenericVector<float>& normal);

    void AddRecentPacketDetails(const KcGenericVector<double>& position, const float& time);
    // A packet without a position repeats the newest one with a new time.
    void AddRecentPacketDetails(const float& time);
    void AddRecentAngularVelocity(const KcGenericVector<float>& angular_velocity);
    void AddRecentOrientation(const KcGenericUnitQuaternion<float>& orientation);
    void AddRecentVelocity(const KcGenericVector<float>& velocity);

    // Degrees between the two legs of the recent track, meeting at the middle
    // packet: 180 along a straight line, 0 for a reversal.
    double AngleOfEmbrace() const;
    KcGenericVector<float> PredictedVelocity() const;
    KcGenericVector<double> InterpolatePosition(const KcGenericVector<double>& current, const float& dt);
    KcGenericUnitQuaternion<float> InterpolateOrientation(const KcGenericUnitQuaternion<float>& current,
                                                          const float& dt);
    KcGenericVector<float> InterpolateVelocity(const KcGenericVector<float>& velocity, const float& dt) const;

    // The sim the memento belongs to, while it lives.
    KiSim* Sim() const;
    unsigned SimID() const { return m_sim_id; }

    float Time() const { return m_time; }
    void SetTime(float time) { m_time = time; }
    float LastUpdateTime() const { return m_last_update_time; }
    void SetLastUpdateTime(float time) { m_last_update_time = time; }
    float AccumulatedDelta() const { return m_accumulated_delta; }
    void IncDelta(float delta) { m_accumulated_delta += delta; }
    void ResetAccumulatedDelta() { m_accumulated_delta = 0; }
    float NetworkDelay() const { return m_network_delay; }
    void SetNetworkDelay(float delay) { m_network_delay = delay; }
    bool Collided() const { return m_collided; }
    void ResetCollisionFlag() { m_collided = false; }
    unsigned CollisionSimID() const { return m_collision_sim_id; }
    const KcGenericVector<double>& CollisionPoint() const { return m_collision_point; }
    const KcGenericVector<float>& CollisionNormal() const { return m_collision_normal; }
    unsigned RecentPacketCount() const { return m_recent_packet_count; }
    const KcGenericVector<double>& LastPacketPosition() const { return m_last_packet_position; }
    const KcGenericUnitQuaternion<float>& TargetOrientation() const { return m_target_orientation; }
    const KcGenericUnitQuaternion<float>& RecentOrientation() const { return m_recent_orientation; }
    const KcGenericVector<float>& RecentAngularVelocity() const { return m_recent_angular_velocity; }
    const KcGenericVector<float>& RecentVelocity() const { return m_recent_velocity; }

    // The state itself: the sim writes it (UpdateMemento, packets) and reads
    // it back (RecallMemento).
    KcGenericVector<double> m_position;
    KcGenericUnitQuaternion<float> m_orientation;
    KcGenericVector<float> m_velocity;
    KcGenericVector<float> m_angular_velocity;
    KcGenericVector<float> m_momentum;
    KcGenericVector<float> m_angular_momentum;
    float m_mass;
    KcGenericMatrix3x3<float> m_moment_of_inertia;

private:
    // The three recent packets fit the time differences of the prediction:
    // true only when their stamps are strictly ordered, newest first.
    bool RecentTimeSteps(double& newest_step, double& older_step) const;

    KcGenericVector<double> m_collision_point;
    KcGenericVector<float> m_collision_normal;
    unsigned m_collision_sim_id;
    bool m_collided;
    float m_time;
    float m_last_update_time;
    float m_accumulated_delta;
    unsigned m_sim_id;
    float m_network_delay;
    KcGenericVector<double> m_last_packet_position;
    // Newest first; the first m_recent_packet_count entries are valid.
    KcGenericVector<double> m_recent_positions[recent_packet_depth];
    float m_recent_packet_times[recent_packet_depth];
    KcGenericVector<float> m_recent_angular_velocity;
    KcGenericUnitQuaternion<float> m_target_orientation;
    KcGenericUnitQuaternion<float> m_recent_orientation;
    KcGenericVector<float> m_recent_velocity;
    unsigned char m_recent_packet_count;
};
