/*
 * Keeps a target description consistent: the stored values, and the bits in two flag words that
 * say which values apply and what kind of target it is. The kind setters switch kind bits and
 * leave the values alone, while the partial resets clear values and bits by halves, position or
 * orientation. Both halves share one target sim, so each partial reset tests the kind bits to
 * decide whether the sim may go. The label tables feed the developer overlay.
 */
#include "game/ai/AITargetData.h"

#include <cmath>

const qcAITargetData::sFlagLabel qcAITargetData::m_flag_labels[] = {
    {F_PositionComponent, "PositionComponent"},
    {F_VelocityComponent, "VelocityComponent"},
    {F_OrientationComponent, "OrientationComponent"},
    {F_CombinedTarget, "CombinedTarget"},
    {F_LocalShipVector, "LocalShipVector"},
    {F_LocalTargetVector, "LocalTargetVector"},
    {F_RelativeTargetOrientation, "RelativeTargetOrient."},
    {F_LocalTargetVelocity, "LocalTargetVelocity"},
    {F_RelativeTargetVelocity, "RelativeTargetVel."},
    {F_AngularVelocity, "AngularVelocity"},
    {F_NoAvoidance, "NoAvoidance"},
    {F_OrientForDirection, "Orient.ForDir."},
    {F_OrientForNormal, "Orient.ForNormal."},
    {F_OrientFlipForDirection, "Orient.FlipForDir."},
    {F_OrientFlipForNormal, "Orient.FlipForNorm."},
    {F_NeverCompletePosition, "NeverCompletePos."},
    {F_NeverCompleteOrientation, "NeverCompleteOri."},
    {F_MaxSpeed, "MaxSpeed"},
    {F_CompleteWithinRadius, "CompleteWithinRadius"},
    {F_RandomTargetFromGroup, "RandomTarg.FromGroup"},
    {F_EqualiseTargetFromGroup, "EqualiseTarg.FromGrp"}};
// The count is taken here because the header declares the array without a size, so sizeof cannot
// be applied to it elsewhere. A new entry is counted by itself.
const unsigned qcAITargetData::m_flag_label_count = sizeof(m_flag_labels) / sizeof(m_flag_labels[0]);

const qcAITargetData::sFlagLabel qcAITargetData::m_flag_ext_labels[] = {
    {FX_OrientForTarget, "Orient.ForTarget"},
    {FX_Fleeing, "Fleeing"},
    {FX_DoNotUseLDS, "DoNotUseLDS"},
    {FX_DoNotUseLDSTrolley, "DoNotUseLDSTrolley"},
    {FX_IgnoreLDSDotCheck, "IgnoreLDSDotCheck"},
    {FX_GenericTarget, "GenericTarget"},
    {FX_PollingTimer, "PollingTimer"},
    {FX_CompleteVelocityIsRatio, "CompleteVel.IsRatio"},
    {FX_HoldPosition, "HoldPosition"},
    {FX_TargetLeaderOfGroup, "TargetLeaderOfGroup"}};
const unsigned qcAITargetData::m_flag_ext_label_count = sizeof(m_flag_ext_labels) / sizeof(m_flag_ext_labels[0]);

// Reset tests m_flags before it zeroes it, so the member initialisers must already have made it 0.
qcAITargetData::qcAITargetData()
{
    Reset();
}

void qcAITargetData::Reset()
{
    // Both calls test m_flags, so it is zeroed only after them. With flags 0x5 (position and
    // orientation) the first call keeps the sim and clears 0x1; the second then finds no position
    // bit and drops the sim.
    ResetPositionInformation();
    ResetOrientationInformation();
    m_target_group = 0;
    m_ship_group = 0;
    m_order_flags = 0;
    m_poll_time = 0;
    m_flags = 0;
    m_flags_ext = 0;
}

void qcAITargetData::ClearTargetSim()
{
    m_target_sim = 0;
    ClearFlag(F_Sim);
}

// A combined target's sim is its position and orientation target at once;
// a pure orientation target keeps its sim.
void qcAITargetData::ResetPositionInformation()
{
    // The kind bits are tested before the mask below clears them. Afterwards a combined target
    // could no longer be told apart, and its orientation half would stay behind.
    if (IsFlagSet(F_CombinedTarget)) {
        ClearTargetSim();
        ResetOrientationInformation();
    } else if (!IsFlagSet(F_OrientationComponent)) {
        ClearTargetSim();
    }
    // The groups, the poll time, the order flags and bits such as F_TargetGroup or
    // F_RandomTargetFromGroup survive this; Reset is what clears them.
    ClearFlag(static_cast<eFlags>(F_PositionComponent | F_VelocityComponent | F_CombinedTarget | F_ShipVector |
                                  F_LocalShipVector | F_TargetVector | F_LocalTargetVector | F_TargetVelocity |
                                  F_LocalTargetVelocity | F_RelativeTargetVelocity | F_Radius | F_NoAvoidance |
                                  F_NeverCompletePosition | F_MaxSpeed | F_CompleteWithinRadius));
    ClearFlag(static_cast<eFlagsExt>(FX_Fleeing | FX_DoNotUseLDS | FX_DoNotUseLDSTrolley | FX_IgnoreLDSDotCheck |
                                     FX_CompleteVelocityIsRatio | FX_HoldPosition));
    const KcGenericVector<float> zero(0, 0, 0);
    m_target_vector = zero;
    m_ship_vector = zero;
    m_radius = 0;
    m_completion_radius = 0;
    m_completion_velocity = 0;
    m_target_velocity = zero;
    m_avoidance_exception = 0;
}

void qcAITargetData::ResetOrientationInformation()
{
    // IsFlagSet is true if either bit is set, so the sim goes only when the target is neither
    // combined nor a position target.
    if (!IsFlagSet(static_cast<eFlags>(F_CombinedTarget | F_PositionComponent)))
        ClearTargetSim();
    ClearFlag(static_cast<eFlags>(F_OrientationComponent | F_ShipOrientation | F_TargetOrientation |
                                  F_RelativeTargetOrientation | F_AngularVelocity | F_OrientForDirection |
                                  F_OrientForNormal | F_OrientFlipForDirection | F_OrientFlipForNormal |
                                  F_NeverCompleteOrientation));
    ClearFlag(FX_OrientForTarget);
    m_target_orientation.Identity();
    m_ship_orientation.Identity();
}

void qcAITargetData::SetTargetSim(unsigned id)
{
    m_target_sim = id;
    // Id 0 means no sim, so F_Sim follows the id. The group setters below raise their flag for
    // whatever id they are given.
    if (id)
        SetFlag(F_Sim);
    else
        ClearFlag(F_Sim);
}

void qcAITargetData::SetTargetGroup(unsigned id)
{
    m_target_group = id;
    SetFlag(F_TargetGroup);
}

void qcAITargetData::SetShipGroup(unsigned id)
{
    m_ship_group = id;
    SetFlag(F_ShipGroup);
}

void qcAITargetData::SetLocalTargetVector(const KcGenericVector<float>& vector)
{
    m_target_vector = vector;
    SetFlag(static_cast<eFlags>(F_TargetVector | F_LocalTargetVector));
}

void qcAITargetData::ClearTargetVector()
{
    m_target_vector = KcGenericVector<float>(0, 0, 0);
    ClearFlag(static_cast<eFlags>(F_TargetVector | F_LocalTargetVector));
}

void qcAITargetData::SetRadius(float radius)
{
    m_radius = radius;
    // The sign is ignored so that the negative marker values keep the flag: -1 sets F_Radius,
    // 0.0000005 clears it. The number is stored either way.
    if (std::fabs(radius) < 0.000001f)
        ClearFlag(F_Radius);
    else
        SetFlag(F_Radius);
}

void qcAITargetData::SetPositionTarget()
{
    // F_OrientationComponent is left as it is, so both kinds can stand side by side: 0x4 becomes
    // 0x5, while a combined 0x8 becomes 0x1.
    SetFlag(F_PositionComponent);
    ClearFlag(static_cast<eFlags>(F_VelocityComponent | F_CombinedTarget));
}

void qcAITargetData::SetVelocityTarget()
{
    SetFlag(F_VelocityComponent);
    ClearFlag(F_PositionComponent);
}

void qcAITargetData::SetOrientationTarget()
{
    SetFlag(F_OrientationComponent);
    ClearFlag(F_CombinedTarget);
}

void qcAITargetData::SetCombinedTarget()
{
    // One bit stands for both kinds, so the separate ones go: 0x5 becomes 0x8.
    SetFlag(F_CombinedTarget);
    ClearFlag(static_cast<eFlags>(F_PositionComponent | F_OrientationComponent));
}
