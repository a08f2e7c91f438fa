#include <algorithm>
#include <cmath>

#include "game/ai/AITarget.h"
#include "game/core/ThrusterSim.h"

namespace
{
constexpr float navigation_gain = 4.0f;
}  // namespace

// Proportional navigation: besides closing at full thrust, accelerate across
// the line of sight in proportion to how fast it turns, so that drift is
// taken out instead of circled; nose and thrust go along the sum.
void qcAITarget::ComputeLateralControl(float /*seconds*/)
{
    if (ComputeTargetVector() && !ActiveData().IsFlagSet(cData::F_NeverCompletePosition))
        SetFlag(F_PositionComplete);
    const qiSim* target = TargetSim();
    const KcGenericVector<float> target_velocity = target ? target->Velocity() : KcGenericVector<float>(0, 0, 0);
    const KcGenericVector<float> closing = m_p_sim->ToBodyFrame(target_velocity - m_p_sim->Velocity());
    const float distance = m_vector_to_target.Length();
    const KcGenericVector<float> turn_rate =
        distance > 1e-6f ? m_vector_to_target.Cross(closing) / (distance * distance) : KcGenericVector<float>(0, 0, 0);
    const float closing_speed = std::max(-m_direction.Dot(closing), 0.0f);
    KcGenericVector<float> want =
        m_direction * m_p_sim->Acceleration().z + turn_rate.Cross(m_direction) * (navigation_gain * closing_speed);
    const float size = want.Length();
    want = size > 1e-6f ? want / size : m_direction;
    m_lateral_velocity_request = want;
    m_lateral_yoke = KcGenericVector<float>(want.x, want.y, std::max(want.z, 0.0f));
    SetFlag(F_LateralControl);
}

void qcAITarget::ComputeAngularControl(float /*seconds*/)
{
    ComputeTargetVector();
    const KcGenericVector<float>& want = m_lateral_velocity_request;
    // Behind: a full turn, whichever side is nearer.
    const float yaw = want.z < 0 && std::fabs(want.x) < 0.25f ? (want.x < 0 ? -1.0f : 1.0f) : want.x * 4;
    m_angular_yoke = qcEuler(std::clamp(yaw, -1.0f, 1.0f), std::clamp(-want.y * 4, -1.0f, 1.0f), 0);
    SetFlag(F_AngularControl);
}
