#pragma once

#include "engine/utils/String.h"
#include "game/core/CountedFeedback.h"
#include "game/systems/Weapon.h"

class qcMissileLauncher;
class qcShip;

// A weapon that launches whole sims: missiles, remote missiles, drones and
// projectiles such as counter-measures. It holds a count of rounds of one
// template and launches them at a refire interval; attached to a launcher
// it launches from the launcher's muzzle.
class qcMagazine : public qiWeapon
{
    KM_DECLARE_CLASS(qcMagazine);
    KM_DECLARE_PROPERTIES()

public:
    qcMagazine();
    // The performance and the template; the copy starts full, uncharged and
    // on no launcher.
    qcMagazine(const qcMagazine& other);
    qcMagazine& operator=(const qcMagazine& other) = default;
    ~qcMagazine() override;

    KcObject* Clone() const override { return new qcMagazine(*this); }
    // Fails for a template that makes no sim that a magazine can launch.
    bool Load(const KcINIFile& ini) override;
    void Simulate(float dt) override;
    void DebugDisplay(KcFont* font, KcPoint<float>& point) override;
    eFireResult IsReadyToFire() const override;
    float Range() const override { return 5000.0f; }
    void GetHUDInfo(bool& is_percentage, unsigned& value) const override;
    void Fire(const tVector& direction, const unsigned& target) override;
    bool ComputeFiringSolution(const KcObject* target, tVector& direction) const override;

    float RefireDelay() const { return m_refire_delay; }
    bool HasAmmo() const { return m_ammo_count > 0; }
    int AmmoCount() const { return m_ammo_count; }
    void SetAmmoCount(int count) { m_ammo_count = count; }
    unsigned MaxAmmoCount() const { return static_cast<unsigned>(m_max_ammo_count); }
    void SetMaxAmmoCount(unsigned count) { m_max_ammo_count = static_cast<int>(count); }
    // The share of the rounds left.
    float Ammo() const { return static_cast<float>(m_ammo_count) / static_cast<float>(m_max_ammo_count); }
    bool CanSalvoFire() const { return m_salvo_fire; }
    float ChargeTime() const { return m_charge_time; }
    qcMissileLauncher* Launcher() const { return m_p_launcher; }
    // Takes the launcher's pose and muzzle; null puts the magazine back on
    // its own pose.
    void SetLauncher(qcMissileLauncher* launcher);
    const KcString& ProjectileTemplate() const { return m_projectile_template; }

protected:
    void FireFeedbackEffect() const;
    // Uses up a round; the launched sim, still outside the world, or null
    // when nothing is to be launched.
    KiSim* TakeRound();
    // Places the sim at the muzzle at launch speed and adds it to the world.
    void Launch(KiSim& sim) const;
    // The id of the root of the magazine's ship.
    unsigned RootID() const;

private:
    int m_max_ammo_count = 0;
    int m_ammo_count = 0;
    float m_refire_delay = 0;
    float m_launch_speed = 0;
    bool m_salvo_fire = true;
    float m_charge_time = 0;
    KcString m_projectile_template;
    qcMissileLauncher* m_p_launcher = nullptr;

    static qcCountedFeedback m_feedback;
};

// Launches missiles, remote missiles and drones. In automatic mode it
// launches only now and then.
class qcMissileMagazine : public qcMagazine
{
    KM_DECLARE_CLASS(qcMissileMagazine);
    KM_DECLARE_PROPERTIES()

public:
    KcObject* Clone() const override { return new qcMissileMagazine(*this); }
    void Fire(const tVector& direction, const unsigned& target) override;
    bool ComputeFiringSolution(const KcObject* target, tVector& direction) const override;

    static float m_missile_boat_launch_likelihood;
    static float m_missile_launch_likelihood_per_ammo_fraction;

private:
    // The drone escorts the ship that launched it.
    void GiveEscortOrder(qcShip* drone) const;
    // Arms the sim for its target; false when a missile magazine cannot
    // launch it.
    bool Arm(KiSim& sim, unsigned target);
};

// Launches decoys; an AI's magazine fires the more readily the fuller it
// is, at whatever its ship is told of.
class qcCounterMeasureMagazine : public qcMagazine
{
    KM_DECLARE_CLASS(qcCounterMeasureMagazine);

public:
    KcObject* Clone() const override { return new qcCounterMeasureMagazine(*this); }
    void Simulate(float dt) override;
    void Fire(const tVector& direction, const unsigned& target) override;
    bool ComputeFiringSolution(const KcObject* target, tVector& direction) const override;
};
