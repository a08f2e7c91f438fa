#pragma once

#include "game/core/Sim.h"

// A sphere that grows from nothing to its final radius over its lifetime,
// damaging and pushing out whatever its front passes.
class qcShockwave : public qiSim
{
    KM_DECLARE_CLASS(qcShockwave);
    KM_DECLARE_PROPERTIES()

    qcShockwave();
    // The age starts again.
    qcShockwave(const qcShockwave& other);

    KcObject* Clone() const override { return new qcShockwave(*this); }
    // The antimatter warheads' shockwave of that final radius; null when its
    // template is missing or makes another class.
    static qcShockwave* CreateAntimatter(float final_radius);
    bool Load(const KcINIFile& ini) override;
    void Simulate(float dt) override;
    void UpdateAvatar() override;
    void OnCollision(KiSim& other, const tPosition& point, const tVector& normal) override;

    void SetFinalRadius(float radius) { m_final_radius = radius; }
    float FinalRadius() const { return m_final_radius; }
    float Lifetime() const { return m_lifetime; }
    float Age() const { return m_age; }

private:
    void GrowTo(float radius);

    float m_initial_damage_rate = 0;
    float m_front_depth = 0;
    float m_final_radius = 0;
    float m_lifetime = 0;
    bool m_antimatter = false;
    float m_age = 0;
};
