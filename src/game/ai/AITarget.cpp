#include "game/ai/AITarget.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
constexpr float navigation_gain = 4.0f;
constexpr float minimum_avoidance_radius = 20.0f;
}  // namespace

#include "engine/render/GraphicsEngine.h"
#include "engine/utils/Registry.h"
#include "game/core/SimFrame.h"
#include "game/core/ThrusterSim.h"

float qcAITarget::AvoidanceFunction(float obstacle_radius, float own_radius)
{
    const float radius = 1.1f * obstacle_radius + 1.25f * own_radius;
    if (std::fabs(obstacle_radius) < 1e-6f) {
        return radius;
    }
    return std::max(radius, minimum_avoidance_radius);
}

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

void qcAITarget::cData::SetRadius(float radius)
{
    m_radius = radius;
    if (std::fabs(radius) < 0.000001f)
        ClearFlag(F_Radius);
    else
        SetFlag(F_Radius);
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

void qcAITarget::cData::SetTargetGroup(unsigned id)
{
    m_target_group = id;
    m_flags |= F_TargetGroup;
}

void qcAITarget::cData::SetShipGroup(unsigned id)
{
    m_ship_group = id;
    m_flags |= F_ShipGroup;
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

// Proportional navigation: besides closing at full thrust, accelerate across
// the line of sight in proportion to how fast it turns, so that drift is
// taken out instead of circled; nose and thrust go along the sum.
bool qcAITarget::Think(float /*dt*/)
{
    KcGenericVector<float> to_target;
    const qiSim* target = TargetSim();
    if (!FindVectorToTarget(to_target) || !target)
        return true;
    const float distance = to_target.Length();
    const KcGenericVector<float> direction = distance > 1e-6f ? to_target / distance : KcGenericVector<float>(0, 0, 1);
    const KcGenericVector<float> closing = m_p_sim->ToBodyFrame(target->Velocity() - m_p_sim->Velocity());
    const KcGenericVector<float> turn_rate =
        distance > 1e-6f ? to_target.Cross(closing) / (distance * distance) : KcGenericVector<float>(0, 0, 0);
    const float closing_speed = std::max(-direction.Dot(closing), 0.0f);
    KcGenericVector<float> want =
        direction * m_p_sim->Acceleration().z + turn_rate.Cross(direction) * (navigation_gain * closing_speed);
    const float size = want.Length();
    want = size > 1e-6f ? want / size : direction;
    // Behind: a full turn, whichever side is nearer.
    const float yaw = want.z < 0 && std::fabs(want.x) < 0.25f ? (want.x < 0 ? -1.0f : 1.0f) : want.x * 4;
    m_angular_yoke = qcEuler(std::clamp(yaw, -1.0f, 1.0f), std::clamp(-want.y * 4, -1.0f, 1.0f), 0);
    m_lateral_yoke = KcGenericVector<float>(want.x, want.y, std::max(want.z, 0.0f));
    return false;
}

void qcAITarget::DebugRender() const
{
    if (!m_p_sim)
        return;
    KcGraphicsEngine& engine = KcGraphicsEngine::Instance();
    engine.SetTransform(QSimRenderFrame(*m_p_sim));
    engine.SetTextureImage(nullptr);
    const KcGenericVector<float> origin(0, 0, 0);
    engine.Begin(KcGraphicsEngine::PT_LineList);
    engine.SetColour(0, 0, 1);
    engine.AddVertex(origin);
    engine.AddVertex(VectorToTarget());
    engine.SetColour(1, 1, 0);
    engine.AddVertex(origin);
    engine.AddVertex(m_p_sim->ToBodyFrame(m_p_sim->Velocity()));
    engine.End();
}
