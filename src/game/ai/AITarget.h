#pragma once

// Steers one thruster-driven sim onto a target description. So far only
// the description that orders carry.
class qcAITarget
{
public:
    // What to reach and how; a plain value copied freely.
    class cData
    {
    public:
        enum eFlags : unsigned
        {
            F_PositionComponent = 0x1,
            F_OrientationComponent = 0x4,
            F_CombinedTarget = 0x8,
            F_TargetSim = 0x10,
            F_Radius = 0x40000,
            F_CompleteWithinRadius = 0x20000000,
            F_EqualiseTargetFromGroup = 0x80000000
        };
        enum eFlagsExt : unsigned
        {
            FE_GenericTarget = 0x20,
            FE_PollingTimer = 0x40,
            FE_TargetLeaderOfGroup = 0x200
        };

        unsigned TargetSim() const { return m_target_sim; }
        // Id 0 clears the target.
        void SetTargetSim(unsigned id);
        float Radius() const { return m_radius; }
        // A radius of magnitude below 1e-6 counts as none.
        void SetRadius(float radius);
        float CompletionRadius() const { return m_completion_radius; }
        void SetCompletionRadius(float radius) { m_completion_radius = radius; }
        float CompletionVelocity() const { return m_completion_velocity; }
        void SetCompletionVelocity(float velocity) { m_completion_velocity = velocity; }
        float PollTime() const { return m_poll_time; }
        void SetPollTime(float seconds) { m_poll_time = seconds; }

        unsigned Flags() const { return m_flags; }
        unsigned FlagsExt() const { return m_flags_ext; }
        bool IsFlagSet(eFlags flag) const { return (m_flags & flag) != 0; }
        bool IsFlagSet(eFlagsExt flag) const { return (m_flags_ext & flag) != 0; }
        void SetFlag(eFlags flag) { m_flags |= flag; }
        void SetFlag(eFlagsExt flag) { m_flags_ext |= flag; }
        void ClearFlag(eFlags flag) { m_flags &= ~flag; }
        void ClearFlag(eFlagsExt flag) { m_flags_ext &= ~flag; }

    private:
        unsigned m_target_sim = 0;
        float m_radius = 0;
        float m_completion_radius = 0;
        float m_completion_velocity = 0;
        float m_poll_time = 0;
        unsigned m_flags = 0;
        unsigned m_flags_ext = 0;
    };
};
