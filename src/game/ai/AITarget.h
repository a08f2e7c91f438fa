#pragma once

#include "engine/utils/Vector.h"
#include "game/core/Euler.h"

class qiSim;
class qiThrusterSim;

// The target-steering controller of one thruster-driven sim, as far as
// missiles use it: each think it steers for the target point by
// proportional navigation.
class qcAITarget
{
public:
    // What to reach and how.
    class cData
    {
    public:
        enum eFlags : unsigned
        {
            F_PositionComponent = 0x1,
            F_OrientationComponent = 0x4,
            F_CombinedTarget = 0x8,
            F_Sim = 0x10,
            F_TargetGroup = 0x20,
            F_ShipGroup = 0x40,
            F_TargetVector = 0x400,
            F_LocalTargetVector = 0x800,
            F_Radius = 0x40000,
            F_NeverCompletePosition = 0x1000000,
            F_MaxSpeed = 0x4000000,
            F_MissilesOnly = 0x8000000,
            F_CompleteWithinRadius = 0x20000000,
            F_EqualiseTargetFromGroup = 0x80000000
        };

        enum eFlagsExt : unsigned
        {
            FX_Fleeing = 0x2,
            FX_DoNotUseLDSTrolley = 0x8,
            FX_IgnoreLDSDotCheck = 0x10,
            FX_GenericTarget = 0x20,
            FX_PollingTimer = 0x40,
            FX_TargetLeaderOfGroup = 0x200
        };

        unsigned TargetSim() const { return m_target_sim; }
        void SetTargetSim(unsigned id);
        const KcGenericVector<float>& TargetVector() const { return m_target_vector; }
        void SetLocalTargetVector(const KcGenericVector<float>& vector);
        float Radius() const { return m_radius; }
        // The radius applies unless it is about 0.
        void SetRadius(float radius);
        float CompletionRadius() const { return m_completion_radius; }
        void SetCompletionRadius(float radius) { m_completion_radius = radius; }
        float CompletionVelocity() const { return m_completion_velocity; }
        void SetCompletionVelocity(float velocity) { m_completion_velocity = velocity; }
        // Bits of the agent that runs the order.
        unsigned OrderFlags() const { return m_order_flags; }
        void SetOrderFlags(unsigned flags) { m_order_flags = flags; }
        unsigned TargetGroup() const { return m_target_group; }
        void SetTargetGroup(unsigned id);
        unsigned ShipGroup() const { return m_ship_group; }
        void SetShipGroup(unsigned id);
        float PollTime() const { return m_poll_time; }
        void SetPollTime(float seconds) { m_poll_time = seconds; }

        unsigned Flags() const { return m_flags; }
        void SetFlag(eFlags bits) { m_flags |= bits; }
        void ClearFlag(eFlags bits) { m_flags &= ~bits; }
        unsigned FlagsExt() const { return m_flags_ext; }
        void SetFlag(eFlagsExt bits) { m_flags_ext |= bits; }
        void ClearFlag(eFlagsExt bits) { m_flags_ext &= ~bits; }

    private:
        unsigned m_target_sim = 0;
        unsigned m_target_group = 0;
        unsigned m_ship_group = 0;
        KcGenericVector<float> m_target_vector{0, 0, 0};
        float m_radius = 0;
        float m_completion_radius = 0;
        float m_completion_velocity = 0;
        unsigned m_order_flags = 0;
        float m_poll_time = 0;
        unsigned m_flags = 0;
        unsigned m_flags_ext = 0;
    };

    // The room a sim of the own radius leaves round an obstacle of the other;
    // an obstacle of no size needs no least room.
    static float AvoidanceFunction(float obstacle_radius, float own_radius);

    void SetSim(qiThrusterSim* sim) { m_p_sim = sim; }
    cData& Data() { return m_data; }
    const cData& Data() const { return m_data; }

    // The steering for the target as it stands now; true, and nothing
    // steered, without a sim or a target: the pilot brings the sim to rest.
    bool Think(float dt);

    // Null when the target sim is gone.
    qiSim* TargetSim() const;
    // False, and the target forgotten, when it is gone; with the flag, a
    // killed target counts as gone too.
    bool ValidateTargetSim(bool killed_is_invalid);

    // Measured now, between the sim and the target point: the largest float
    // without a sim or a target.
    float ScalarDistance() const;
    // 1 - cos of the angle between the nose and the target, 0..2.
    float DirectionError() const;
    // In the sim's own axes.
    KcGenericVector<float> VectorToTarget() const;
    // While obstacle avoidance steers the sim; set by the avoidance.
    bool IsAvoiding() const { return m_avoiding; }
    void SetAvoiding(bool avoiding) { m_avoiding = avoiding; }
    const qcEuler& AngularYoke() const { return m_angular_yoke; }
    const KcGenericVector<float>& LateralYoke() const { return m_lateral_yoke; }

    // In the current camera: a blue line along the vector to the target and a
    // yellow one along the velocity, from the sim in its own frame.
    void DebugRender() const;

private:
    // False without a sim or a target.
    bool FindVectorToTarget(KcGenericVector<float>& to_target) const;

    qiThrusterSim* m_p_sim = nullptr;
    cData m_data;
    qcEuler m_angular_yoke;
    KcGenericVector<float> m_lateral_yoke{0, 0, 0};
    bool m_avoiding = false;
};
