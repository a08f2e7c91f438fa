#pragma once

#include "game/systems/ShipSystem.h"

// The ship's computer: a set of installed programs that unlock features
// across the ship. So far what the reactor asks of it.
class qcCPU : public qiShipSystem
{
    KM_DECLARE_CLASS(qcCPU);
    KM_DECLARE_PROPERTIES()

    enum eProgram : unsigned
    {
        P_EngineManagement = 0x20,
        P_RepairOutput = 0x100
    };

    qcCPU();

    KcObject* Clone() const override { return new qcCPU(*this); }

    // Installed, whether or not the computer works.
    bool IsInstalled(unsigned program) const { return (static_cast<unsigned>(m_programs) & program) != 0; }
    float EngineManagementPowerMultiplier() const { return m_engine_management_power_multiplier; }
    float RepairOutputMultiplier() const { return m_repair_output_multiplier; }

private:
    int m_programs = 0;
    float m_engine_management_power_multiplier = 1;
    float m_repair_output_multiplier = 1;
};
