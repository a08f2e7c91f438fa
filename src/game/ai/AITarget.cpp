#include "game/ai/AITarget.h"

#include <algorithm>
#include <limits>

#include "engine/utils/Registry.h"
#include "game/core/ThrusterSim.h"

void qcAITarget::cData::SetTargetSim(unsigned id)
{
    m_target_sim = id;
    if (id)
        SetFlag(F_Sim);
    else
        ClearFlag(F_Sim);
}

void qcAITarget::cData::SetLocalTargetVector(const KcGenericVector<float>& vector)
{
    m_target_vector = vector;
    SetFlag(static_cast<eFlags>(F_TargetVector | F_LocalTargetVector));
}

qiSim* qcAITarget::TargetSim() const
{
    const unsigned id = m_data.TargetSim();
    return id ? dynamic_cast<qiSim*>(KcRegistry::Instance().FindInstance(id)) : nullptr;
}

bool qcAITarget::ValidateTargetSim(bool killed_is_invalid)
{
    const qiSim* target = TargetSim();
    if (target && !(killed_is_invalid && target->IsKilled()))
        return true;
    m_data.SetTargetSim(0);
    return false;
}

bool qcAITarget::FindVectorToTarget(KcGenericVector<float>& to_target) const
{
    const qiSim* target = TargetSim();
    if (!m_p_sim || !target)
        return false;
    KcGenericVector<float> offset = m_data.TargetVector();
    if (m_data.Flags() & cData::F_LocalTargetVector)
        offset = target->ToWorldFrame(offset);
    KPositionSubtract(target->Position(), m_p_sim->Position(), to_target);
    to_target = m_p_sim->ToBodyFrame(to_target + offset);
    return true;
}

float qcAITarget::ScalarDistance() const
{
    KcGenericVector<float> to_target;
    return FindVectorToTarget(to_target) ? to_target.Length() : std::numeric_limits<float>::max();
}

KcGenericVector<float> qcAITarget::VectorToTarget() const
{
    KcGenericVector<float> to_target(0, 0, 0);
    FindVectorToTarget(to_target);
    return to_target;
}

float qcAITarget::DirectionError() const
{
    KcGenericVector<float> to_target;
    if (!FindVectorToTarget(to_target))
        return 0;
    const float distance = to_target.Length();
    return distance > 1e-6f ? 1.0f - to_target.z / distance : 0.0f;
}

void qcAITarget::Think(float /*dt*/)
{
    KcGenericVector<float> to_target;
    if (!FindVectorToTarget(to_target))
        return;
    const float distance = to_target.Length();
    const KcGenericVector<float> direction = distance > 1e-6f ? to_target / distance : KcGenericVector<float>(0, 0, 1);
    // Full turn towards the side the target lies on until it is nearly
    // ahead, then in proportion.
    m_angular_yoke = qcEuler(std::clamp(direction.x * 4, -1.0f, 1.0f), std::clamp(-direction.y * 4, -1.0f, 1.0f), 0);
    m_lateral_yoke = KcGenericVector<float>(0, 0, 1);
}
