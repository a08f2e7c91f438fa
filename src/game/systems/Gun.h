#pragma once

#include "game/systems/Weapon.h"

class qcBullet;

// A weapon that fires bullets. Near targets are shot at a lowered speed so
// that the flight takes a least time; inexact shooters add jitter; the
// player's power balance scales the bullet's damage and reach.
class qiGun : public qiWeapon
{
    KM_DECLARE_ABSTRACT_CLASS(qiGun);
    KM_DECLARE_PROPERTIES()

public:
    qiGun() = default;
    // The copy starts uncharged.
    qiGun(const qiGun& other);
    qiGun& operator=(const qiGun& other) = default;

    // Fails when the projectile template names no bullet.
    bool Load(const KcINIFile& ini) override;
    void Simulate(float dt) override;
    eFireResult IsReadyToFire() const override;
    float Range() const override { return m_base_range * TRIWeight(); }
    void GetHUDInfo(bool& is_percentage, unsigned& value) const override;
    void Fire(const tVector& direction, const unsigned& target) override;
    bool ComputeFiringSolution(const KcObject* target, tVector& direction) const override;

    const qcBullet* Projectile() const { return m_p_projectile; }
    const KcString& ProjectileTemplate() const { return m_projectile_template; }
    float MuzzleSpeed() const { return m_muzzle_speed; }
    float HorizontalArc() const { return m_horizontal_arc; }
    float VerticalArc() const { return m_vertical_arc; }
    // The refire delay at the gun's power balance.
    float RefireDelay() const { return m_refire_delay / TRIWeight(); }
    bool SniperZoom() const { return m_sniper_zoom; }
    float ChargeTime() const { return m_charge_time; }
    // The speed of the shot being prepared.
    static float ModifiedMuzzleSpeed() { return m_modified_muzzle_speed; }

    // Where to aim to meet a target at the relative position moving at the
    // relative velocity; the speed comes back lowered for near targets.
    static tVector FindAimPoint(tVector position, tVector velocity, float& speed);
    // Arcs are full widths in degrees around the forward axis.
    static bool IsInFireArc(const tVector& direction, float horizontal_arc, float vertical_arc);

protected:
    // Of energy guns: a gun without power is never short of energy.
    static bool LacksEnergy(float power, float energy, float cost) { return power > 0 && energy < cost; }
    // Adds the jitter of an inexact shooter to the target's relative position.
    void AddJitter(const KcObject* target, tVector& position) const;

private:
    // 0 for none: the odds against a jittered shot.
    int JitterDice() const;

    float m_horizontal_arc = 0;
    float m_vertical_arc = 0;
    KcString m_projectile_template;
    float m_refire_delay = 0;
    float m_muzzle_speed = 0;
    float m_base_range = 0;
    bool m_no_jitter = false;
    bool m_sniper_zoom = false;
    float m_charge_time = 0;
    const qcBullet* m_p_projectile = nullptr;

    static float m_min_travel_time;
    static float m_min_speed_fraction;
    static float m_max_jitter_angle;
    static float m_max_jitter_radius;
    static float m_modified_muzzle_speed;
};
