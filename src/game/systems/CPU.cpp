#include "game/systems/CPU.h"

KM_DEFINE_CLASS(qcCPU, qiShipSystem);
KM_BEGIN_PROPERTIES(qcCPU)
KM_PROPERTY(qcCPU, m_programs, "programs", KtInt, KcClass::property_readable | KcClass::property_writable),
    KM_PROPERTY(qcCPU, m_engine_management_power_multiplier, "engine_management_power_multiplier", KtFloat,
                KcClass::property_readable | KcClass::property_writable),
    KM_PROPERTY(qcCPU, m_repair_output_multiplier, "repair_output_multiplier", KtFloat,
                KcClass::property_readable | KcClass::property_writable),
    KM_END_PROPERTIES(qcCPU, qiShipSystem);

namespace
{
constexpr int cpu_priority = 1;
}  // namespace

qcCPU::qcCPU()
{
    SetPriority(cpu_priority);
}
