/*
 * Runs the ship's computer around a bit mask of installed programs. Each tick it reports full
 * usage and lets the base class run. Other systems ask through HasProgram, which can log a
 * refusal, or through IsInstalled, which is silent and ignores whether the computer works.
 * qcProgram carries a single program number as a loadable property.
 */
#include "game/systems/CPU.h"

#include "game/core/LogEvents.h"
#include "game/core/WorldCues.h"

namespace
{
constexpr int cpu_priority = 1;
}  // namespace

KM_DEFINE_CLASS(qcCPU, qiShipSystem);
KM_BEGIN_PROPERTIES(qcCPU)
KM_RW_PROPERTY(qcCPU, m_memory_slots, "memory_slots", KtInt), KM_RW_PROPERTY(qcCPU, m_programs, "programs", KtInt),
    KM_RW_PROPERTY(qcCPU, m_engine_management_power_multiplier, "engine_management_power_multiplier", KtFloat),
    KM_RW_PROPERTY(qcCPU, m_military_tracking_accuracy_multiplier, "military_tracking_accuracy_multiplier", KtFloat),
    KM_RW_PROPERTY(qcCPU, m_occlusion_monitoring_range_multiplier, "occlusion_monitoring_range_multiplier", KtFloat),
    KM_RW_PROPERTY(qcCPU, m_occlusion_monitoring_brightness_multiplier, "occlusion_monitoring_brightness_multiplier",
                   KtFloat),
    KM_RW_PROPERTY(qcCPU, m_repair_output_multiplier, "repair_output_multiplier", KtFloat),
    KM_RW_PROPERTY(qcCPU, m_stealth_brightness_modifier, "stealth_brightness_modifier", KtFloat),
    KM_END_PROPERTIES(qcCPU, qiShipSystem);

KM_DEFINE_CLASS(qcProgram, KcSubsim);
KM_BEGIN_PROPERTIES(qcProgram)
KM_RW_PROPERTY(qcProgram, m_program_id, "program_id", KtInt), KM_END_PROPERTIES(qcProgram, KcObject);

qcCPU::qcCPU()
{
    SetPriority(cpu_priority);
}

void qcCPU::Simulate(float dt)
{
    // Set before the base tick, so that tick already runs with this usage.
    SetUsage(1);
    qiShipSystem::Simulate(dt);
}

void qcCPU::DebugDisplay(KcFont* font, KcPoint<float>& point)
{
    qiShipSystem::DebugDisplay(font, point);
    KcString text;
    text.Format("Programs : 0x%X", Programs());
    DrawText(font, point, text);
}

bool qcCPU::HasProgram(eProgram program) const
{
    // With a mask of 0x2040, P_Zoom (0x2000) passes while P_PursuitAutopilot (0x4) finds no bit
    // and fails.
    if (IsWorking() && IsInstalled(program))
        return true;
    // An offline computer hides a missing program, so a failed call logs at most one event. Other
    // missing programs fail without a log entry.
    if (!IsWorking())
        qcWorldCues::Log(qsLogEvent::E_CPUOffline);
    else if (program == P_PursuitAutopilot)
        qcWorldCues::Log(qsLogEvent::E_NoPursuitProgram);
    else if (program == P_Zoom)
        qcWorldCues::Log(qsLogEvent::E_NoZoomProgram);
    return false;
}
