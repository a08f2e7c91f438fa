#pragma once

#include "game/systems/Weapon.h"

class qiSim;

// A ramming shield. Charged from ship power and raised for a limited time, it
// turns a collision inside its cone into weapon damage to the other sim (and,
// above the sweet speed, to the own ship) in place of the ordinary collision
// damage. With the computer's program it raises itself on touching an
// unfriendly sim.
class qcAggressorShield : public qiWeapon
{
    KM_DECLARE_CLASS(qcAggressorShield);
    KM_DECLARE_PROPERTIES()

public:
    qcAggressorShield() = default;
    // The settings; uncharged and lowered.
    qcAggressorShield(const qcAggressorShield& other);
    qcAggressorShield& operator=(const qcAggressorShield& other) = default;

    KcObject* Clone() const override { return new qcAggressorShield(*this); }
    void Simulate(float dt) override;
    eFireResult IsReadyToFire() const override;
    float Range() const override { return 0; }
    void GetHUDInfo(bool& is_percentage, unsigned& value) const override;
    void Fire(const tVector& direction, const unsigned& target) override;
    bool ComputeFiringSolution(const KcObject* target, tVector& direction) const override;

    // True when the shield took the contact with the other sim; the point
    // and normal are not used.
    virtual bool ProcessContact(qiSim& other, const tPosition& point, const tVector& normal);

    // The damage of a ram at the speed: a share of the own ship's hit points
    // that grows with the square of the speed, within fixed bounds.
    float RamDamage(float speed) const;

    float Duration() const { return m_duration; }
    float Capacity() const { return m_capacity; }
    float Coverage() const { return m_coverage; }
    float SweetSpeed() const { return m_sweet_speed; }
    float DamageFactor() const { return m_damage_factor; }
    float SelfDamageFactor() const { return m_self_damage_factor; }
    float Energy() const { return m_energy; }
    void SetEnergy(float energy) { m_energy = energy; }
    bool IsActive() const { return m_active; }

    // The first shield among the sim's subsims, or null.
    static qcAggressorShield* Find(KiSim& sim);

private:
    // False once the charge is used up.
    bool Drain(float dt);
    void Spark(float dt);
    void Charge();
    // The computer's program raises a lowered, ready shield against any
    // unfriendly sim that is not a munition, pod or power-up.
    bool RaisesAgainst(qiSim& other) const;
    void Ram(qiSim& other);

    float m_duration = 0;
    float m_capacity = 0;
    float m_coverage = 0;
    float m_sweet_speed = 2000;
    float m_damage_factor = 0;
    float m_self_damage_factor = 0;
    float m_energy = 0;
    bool m_active = false;
    float m_spark_timer = 0;

    static float m_penetration_armour_factor;
    static float m_max_damage_factor;
    static float m_min_damage_factor;
};
