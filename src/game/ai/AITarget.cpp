#include "game/ai/AITarget.h"

#include <cmath>

namespace
{
constexpr float no_radius = 0.000001f;
}

void qcAITarget::cData::SetTargetSim(unsigned id)
{
    m_target_sim = id;
    if (id)
        SetFlag(F_TargetSim);
    else
        ClearFlag(F_TargetSim);
}

void qcAITarget::cData::SetRadius(float radius)
{
    m_radius = radius;
    if (std::fabs(radius) < no_radius)
        ClearFlag(F_Radius);
    else
        SetFlag(F_Radius);
}
