/*
 * Feeds power to the ship once per tick. Simulate moves the output level towards its target,
 * scales the loaded base output by pod, efficiency and level, and hands the result to the ship.
 * Load has to run first, because it records the base values that each tick starts from.
 */
#include "game/systems/Reactor.h"

#include <algorithm>
#include <cmath>

#include "engine/utils/String.h"
#include "game/core/Ship.h"
#include "game/systems/CPU.h"

KM_DEFINE_CLASS(qcReactor, qiShipSystem);

namespace
{
constexpr int reactor_priority = 3;
constexpr float level_tolerance = 0.000001f;
}  // namespace

KM_BEGIN_PROPERTIES(qcReactor)
KM_RW_PROPERTY(qcReactor, m_output, "output_power", KtFloat),
    KM_RW_PROPERTY(qcReactor, m_has_power_pod, "has_power_pod", KtBool),
    KM_RW_PROPERTY(qcReactor, m_pod_power_factor, "pod_power_factor", KtFloat),
    KM_RW_PROPERTY(qcReactor, m_pod_heat_factor, "pod_heat_factor", KtFloat),
    KM_RW_PROPERTY(qcReactor, m_ramp_up_time, "ramp_up_time", KtFloat), KM_END_PROPERTIES(qcReactor, qiShipSystem);

qcReactor::qcReactor()
{
    SetSwitchable(true);
    SetPriority(reactor_priority);
}

bool qcReactor::Load(const KcINIFile& ini)
{
    const bool loaded = qiShipSystem::Load(ini);
    if (loaded) {
        // Simulate overwrites both the output and the heat rate, so the loaded values are kept
        // apart. Without them the pod factors would compound tick after tick.
        m_base_output = m_output;
        m_base_heat_rate = HeatRate();
    }
    return loaded;
}

void qcReactor::SetTargetLevel(float level)
{
    m_target_level = std::clamp(level, 0.0f, 1.0f);
}

void qcReactor::Simulate(float dt)
{
    qiShipSystem::Simulate(dt);
    qcShip* ship = Ship();
    if (!ship)
        return;
    RampLevel(dt);
    float output = m_base_output;
    float heat = m_base_heat_rate;
    if (m_has_power_pod && IsOn()) {
        output *= m_pod_power_factor;
        heat *= m_pod_heat_factor;
    }
    m_nominal_output = output;
    // A base of 1000 with a pod factor of 1.5 is 1500 nominal; at efficiency 0.8 and level 0.5 it
    // delivers 600.
    m_output = Efficiency() * output * m_output_level;
    if (ship->HasProgram(qcCPU::P_EngineManagement))
        m_output *= ship->CPU()->EngineManagementPowerMultiplier();
    ship->AddPower(m_output);
    SetHeatRate(heat);
    SetUsage(1);
}

// A ramp time of 0 reaches the target at once.
void qcReactor::RampLevel(float dt)
{
    if (std::fabs(m_output_level - m_target_level) < level_tolerance) {
        m_output_level = m_target_level;
        return;
    }
    // The ramp time covers the full span from 0 to 1: at 20 seconds, a tick of 0.1 moves the level
    // by 0.005. The min and max below stop it from overshooting.
    const float step = m_ramp_up_time > 0 ? dt / m_ramp_up_time : 1.0f;
    if (m_output_level < m_target_level)
        m_output_level = std::min(m_output_level + step, m_target_level);
    else
        m_output_level = std::max(m_output_level - step, m_target_level);
}

void qcReactor::DebugDisplay(KcFont* font, KcPoint<float>& point)
{
    qiShipSystem::DebugDisplay(font, point);
    KcString text;
    text.Format("Output: %g", static_cast<double>(m_output));
    DrawText(font, point, text);
}
