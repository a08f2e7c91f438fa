#pragma once

#include "game/core/Sim.h"

// The ray of a beam projector. It grows to its full length, stops at the
// nearest thing it touches and damages that at a steady rate.
class qcBeam : public qiSim
{
    KM_DECLARE_CLASS(qcBeam);
    KM_DECLARE_PROPERTIES()

    qcBeam();
    // The clone grows again from its start and belongs to no firer yet.
    qcBeam(const qcBeam& other);

    KcObject* Clone() const override { return new qcBeam(*this); }
    bool Load(const KcINIFile& ini) override;
    void Think(float dt) override;
    void UpdateAvatar() override;
    bool CanCollideWith(const KiSim& other) const override;
    void OnCollision(KiSim& other, const tPosition& point, const tVector& normal) override;
    void OnNetworkCollision(KiSim& other, const tPosition& point, const tVector& normal) override;
    bool IsAntimatterBasedWeapon() const override { return m_antimatter_based; }

    void ResetExtension() { m_extension = initial_extension; }
    float Extension() const { return m_extension; }
    float Length() const { return m_length; }
    float DamageRate() const { return m_damage_rate; }
    void SetDamageRate(float rate) { m_damage_rate = rate; }
    float LoadedDamageRate() const { return m_loaded_damage_rate; }
    unsigned Aggressor() const { return m_aggressor; }
    void SetAggressor(unsigned id) { m_aggressor = id; }
    unsigned Target() const { return m_target; }
    void SetTarget(unsigned id) { m_target = id; }

    static constexpr float initial_extension = 0.01f;

protected:
    void Integrate(float /*dt*/) override {}

private:
    void SetReach(float extension);
    void HitNearest(float dt);

    float m_length = 0;
    float m_penetration = 0;
    float m_damage_rate = 0;
    float m_loaded_damage_rate = 0;
    bool m_antimatter_based = false;
    unsigned m_aggressor = 0;
    unsigned m_target = 0;
    unsigned m_nearest_hit = 0;
    float m_nearest_hit_distance;
    tPosition m_nearest_hit_point{0, 0, 0};
    tVector m_nearest_hit_normal{0, 0, 0};
    float m_extension = initial_extension;
};
