#pragma once

#include "game/systems/ShipSystem.h"

// The ship's power source. Its output ramps towards a target level; the
// switch only governs the power pod.
class qcReactor : public qiShipSystem
{
    KM_DECLARE_CLASS(qcReactor);
    KM_DECLARE_PROPERTIES()

    qcReactor();

    KcObject* Clone() const override { return new qcReactor(*this); }
    bool Load(const KcINIFile& ini) override;
    bool IsWorking() const override { return Flags().AreAllClear(not_working_mask & ~F_Off); }
    void Simulate(float dt) override;
    void DebugDisplay(KcFont* font, KcPoint<float>& point) override;

    // The output delivered in the last tick.
    float Output() const { return m_output; }
    // The last tick's output before efficiency and level.
    float NominalOutput() const { return m_nominal_output; }
    float OutputLevel() const { return m_output_level; }
    float TargetLevel() const { return m_target_level; }
    bool HasPowerPod() const { return m_has_power_pod; }
    void SetTargetLevel(float level);

private:
    void RampLevel(float dt);

    float m_output = 0;
    bool m_has_power_pod = false;
    float m_pod_power_factor = 1;
    float m_pod_heat_factor = 1;
    float m_ramp_up_time = 20;
    float m_base_heat_rate = 0;
    float m_base_output = 0;
    float m_nominal_output = 0;
    float m_output_level = 0;
    float m_target_level = 1;
};
