#pragma once

#include "engine/world/Subsim.h"
#include "game/systems/ShipSystem.h"

// The ship's computer: a set of installed programs that unlock features
// across the ship.
class qcCPU : public qiShipSystem
{
    KM_DECLARE_CLASS(qcCPU);
    KM_DECLARE_PROPERTIES()

    enum eProgram : unsigned
    {
        P_PursuitAutopilot = 0x4,
        P_EngineManagement = 0x20,
        P_MilitaryTracking = 0x40,
        P_OcclusionMonitoring = 0x80,
        P_RepairOutput = 0x100,
        P_RemoteLink = 0x200,
        P_Stealth = 0x400,
        P_ContactList = 0x800,
        P_AggressorShield = 0x1000,
        P_Zoom = 0x2000
    };

    qcCPU();

    KcObject* Clone() const override { return new qcCPU(*this); }
    void Simulate(float dt) override;
    void DebugDisplay(KcFont* font, KcPoint<float>& point) override;

    // Working and installed; otherwise the log hears why, where it says
    // something for that program.
    bool HasProgram(eProgram program) const;
    // Installed, whether or not the computer works.
    bool IsInstalled(unsigned program) const { return (static_cast<unsigned>(m_programs) & program) != 0; }
    unsigned Programs() const { return static_cast<unsigned>(m_programs); }
    int MemorySlots() const { return m_memory_slots; }
    float EngineManagementPowerMultiplier() const { return m_engine_management_power_multiplier; }
    float MilitaryTrackingAccuracyMultiplier() const { return m_military_tracking_accuracy_multiplier; }
    float OcclusionMonitoringRangeMultiplier() const { return m_occlusion_monitoring_range_multiplier; }
    float OcclusionMonitoringBrightnessMultiplier() const { return m_occlusion_monitoring_brightness_multiplier; }
    float RepairOutputMultiplier() const { return m_repair_output_multiplier; }
    float StealthBrightnessModifier() const { return m_stealth_brightness_modifier; }
    // The last jumping contact tracked into capsule space, and where it went.
    void TrackJump(unsigned contact, unsigned destination)
    {
        m_tracked_contact = contact;
        m_tracked_destination = destination;
    }
    unsigned TrackedContact() const { return m_tracked_contact; }
    unsigned TrackedDestination() const { return m_tracked_destination; }

private:
    int m_memory_slots = 0;
    int m_programs = 0;
    float m_engine_management_power_multiplier = 1;
    float m_military_tracking_accuracy_multiplier = 1;
    float m_occlusion_monitoring_range_multiplier = 0;
    float m_occlusion_monitoring_brightness_multiplier = 0;
    float m_repair_output_multiplier = 1;
    float m_stealth_brightness_modifier = 0;
    unsigned m_tracked_contact = 0;
    unsigned m_tracked_destination = 0;
};

// A template naming one program, read by the loadout.
class qcProgram : public KcSubsim
{
    KM_DECLARE_CLASS(qcProgram);
    KM_DECLARE_PROPERTIES()

public:
    KcObject* Clone() const override { return new qcProgram(*this); }
    unsigned ProgramID() const { return static_cast<unsigned>(m_program_id); }

private:
    int m_program_id = 0;
};
