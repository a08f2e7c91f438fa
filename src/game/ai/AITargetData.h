/*
 * Holds one steering target as values plus two words of flags that qualify them. A value can be
 * stored without applying, so a reader looks at the matching bit as well; some setters raise that
 * bit themselves, others only store. Sims and groups are held as numeric ids, not pointers, so
 * nothing is owned and an id can outlast its object. The kind of target is chosen through the
 * methods that switch the kind bits, and position and orientation can be reset separately.
 */
#pragma once

#include "engine/utils/Quaternion.h"
#include "engine/utils/Vector.h"

// What an AI-flown sim is to reach, where the reference points sit, when the
// job counts as done and how to behave on the way. A plain value, copied
// freely; the steering controller names it qcAITarget::cData.
class qcAITargetData
{
public:
    // The fixed unsigned type makes room for 0x80000000. Joining two enumerators with | yields a
    // plain unsigned, so a mask must be cast back to eFlags before it goes to SetFlag, ClearFlag
    // or IsFlagSet. Bit 0x10000000 has no name here.
    enum eFlags : unsigned
    {
        F_PositionComponent = 0x1,
        F_VelocityComponent = 0x2,
        F_OrientationComponent = 0x4,
        F_CombinedTarget = 0x8,
        F_Sim = 0x10,
        F_TargetGroup = 0x20,
        F_ShipGroup = 0x40,
        F_ShipVector = 0x80,
        F_LocalShipVector = 0x100,
        F_ShipOrientation = 0x200,
        F_TargetVector = 0x400,
        F_LocalTargetVector = 0x800,
        F_TargetOrientation = 0x1000,
        F_RelativeTargetOrientation = 0x2000,
        F_TargetVelocity = 0x4000,
        F_LocalTargetVelocity = 0x8000,
        F_RelativeTargetVelocity = 0x10000,
        F_AngularVelocity = 0x20000,
        F_Radius = 0x40000,
        F_NoAvoidance = 0x80000,
        F_OrientForDirection = 0x100000,
        F_OrientForNormal = 0x200000,
        F_OrientFlipForDirection = 0x400000,
        F_OrientFlipForNormal = 0x800000,
        F_NeverCompletePosition = 0x1000000,
        F_NeverCompleteOrientation = 0x2000000,
        F_MaxSpeed = 0x4000000,
        F_MissilesOnly = 0x8000000,
        F_CompleteWithinRadius = 0x20000000,
        F_RandomTargetFromGroup = 0x40000000,
        F_EqualiseTargetFromGroup = 0x80000000
    };

    // A type of its own because the values overlap with eFlags: FX_OrientForTarget and
    // F_PositionComponent are both 0x1. The argument's type picks the overload and with it the
    // word, so a cast to the wrong enum compiles and changes the wrong flags.
    enum eFlagsExt : unsigned
    {
        FX_OrientForTarget = 0x1,
        FX_Fleeing = 0x2,
        FX_DoNotUseLDS = 0x4,
        FX_DoNotUseLDSTrolley = 0x8,
        FX_IgnoreLDSDotCheck = 0x10,
        FX_GenericTarget = 0x20,
        FX_PollingTimer = 0x40,
        FX_CompleteVelocityIsRatio = 0x80,
        FX_HoldPosition = 0x100,
        FX_TargetLeaderOfGroup = 0x200
    };

    // Each flag with the label the developer overlay shows; flags that have
    // a row of their own or none are left out.
    struct sFlagLabel
    {
        // A plain unsigned, so one entry type serves different enums. The compiler therefore
        // cannot check that a table is used with the flag word it was written for.
        unsigned m_flag;
        const char* m_label;
    };
    // The order of the entries is the order in which the overlay draws them.
    static const sFlagLabel m_flag_labels[];
    static const unsigned m_flag_label_count;
    static const sFlagLabel m_flag_ext_labels[];
    static const unsigned m_flag_ext_label_count;

    qcAITargetData();

    void Reset();
    void ResetPositionInformation();
    void ResetOrientationInformation();

    unsigned TargetSim() const { return m_target_sim; }
    void SetTargetSim(unsigned id);
    unsigned TargetGroup() const { return m_target_group; }
    void SetTargetGroup(unsigned id);
    unsigned ShipGroup() const { return m_ship_group; }
    void SetShipGroup(unsigned id);

    const KcGenericVector<float>& TargetVector() const { return m_target_vector; }
    // Stores the vector and leaves m_flags alone, whereas SetLocalTargetVector also raises
    // F_TargetVector and F_LocalTargetVector. The other inline value setters likewise only store,
    // so a matching bit has to be set through SetFlag.
    void SetTargetVector(const KcGenericVector<float>& vector) { m_target_vector = vector; }
    void SetLocalTargetVector(const KcGenericVector<float>& vector);
    void ClearTargetVector();
    const KcGenericUnitQuaternion<float>& TargetOrientation() const { return m_target_orientation; }
    void SetTargetOrientation(const KcGenericUnitQuaternion<float>& orientation) { m_target_orientation = orientation; }
    const KcGenericVector<float>& ShipVector() const { return m_ship_vector; }
    void SetShipVector(const KcGenericVector<float>& vector) { m_ship_vector = vector; }
    const KcGenericUnitQuaternion<float>& ShipOrientation() const { return m_ship_orientation; }
    void SetShipOrientation(const KcGenericUnitQuaternion<float>& orientation) { m_ship_orientation = orientation; }

    float Radius() const { return m_radius; }
    // The radius applies unless it is about 0; -1 and -2 stand for the
    // inner and outer marker radius of the target.
    void SetRadius(float radius);
    float CompletionRadius() const { return m_completion_radius; }
    void SetCompletionRadius(float radius) { m_completion_radius = radius; }
    // Negative: no velocity condition.
    float CompletionVelocity() const { return m_completion_velocity; }
    void SetCompletionVelocity(float velocity) { m_completion_velocity = velocity; }
    const KcGenericVector<float>& TargetVelocity() const { return m_target_velocity; }
    void SetTargetVelocity(const KcGenericVector<float>& velocity) { m_target_velocity = velocity; }
    // A sim never avoided, as a rule the target itself.
    unsigned AvoidanceException() const { return m_avoidance_exception; }
    // Belongs to the position half: ResetPositionInformation sets it back to 0.
    void SetAvoidanceException(unsigned id) { m_avoidance_exception = id; }
    // Bits of the agent that runs the order.
    unsigned OrderFlags() const { return m_order_flags; }
    void SetOrderFlags(unsigned flags) { m_order_flags = flags; }
    float PollTime() const { return m_poll_time; }
    // The partial resets keep this value; Reset sets it to 0.
    void SetPollTime(float seconds) { m_poll_time = seconds; }

    void SetPositionTarget();
    void SetVelocityTarget();
    void SetOrientationTarget();
    void SetCombinedTarget();

    unsigned Flags() const { return m_flags; }
    // True if at least one of the given bits is set, not only if all are: with m_flags 0x4, a
    // query for 0x4 | 0x8 is true. To demand several bits, ask for each on its own.
    bool IsFlagSet(eFlags bits) const { return (m_flags & bits) != 0; }
    void SetFlag(eFlags bits) { m_flags |= bits; }
    // Touches no value: clearing F_TargetVector here leaves the vector in place, whereas
    // ClearTargetVector zeroes it too.
    void ClearFlag(eFlags bits) { m_flags &= ~bits; }
    unsigned FlagsExt() const { return m_flags_ext; }
    bool IsFlagSet(eFlagsExt bits) const { return (m_flags_ext & bits) != 0; }
    void SetFlag(eFlagsExt bits) { m_flags_ext |= bits; }
    void ClearFlag(eFlagsExt bits) { m_flags_ext &= ~bits; }

private:
    // Drops the id and F_Sim together so that the two cannot disagree. The resets call it after
    // testing the kind bits.
    void ClearTargetSim();

    unsigned m_target_sim = 0;
    unsigned m_target_group = 0;
    unsigned m_ship_group = 0;
    KcGenericVector<float> m_target_vector{0, 0, 0};
    KcGenericUnitQuaternion<float> m_target_orientation{1, 0, 0, 0};
    KcGenericVector<float> m_ship_vector{0, 0, 0};
    KcGenericUnitQuaternion<float> m_ship_orientation{1, 0, 0, 0};
    float m_radius = 0;
    float m_completion_radius = 0;
    float m_completion_velocity = 0;
    KcGenericVector<float> m_target_velocity{0, 0, 0};
    unsigned m_avoidance_exception = 0;
    unsigned m_order_flags = 0;
    float m_poll_time = 0;
    unsigned m_flags = 0;
    unsigned m_flags_ext = 0;
};
