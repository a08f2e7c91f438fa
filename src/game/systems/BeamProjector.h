#pragma once

#include "game/core/CountedFeedback.h"
#include "game/systems/Weapon.h"

class qcBeam;

// A weapon that fires a continuous beam while stored energy lasts. Its one
// beam sim is made at load and is in the ship's world only during a burst.
// A burst needs more than the least energy to start, but only some energy to
// go on; a network fire message keeps it going for a moment.
class qcBeamProjector : public qiWeapon
{
    KM_DECLARE_CLASS(qcBeamProjector);
    KM_DECLARE_PROPERTIES()

public:
    qcBeamProjector();
    // The settings and a clone of the source's beam; uncharged and idle.
    qcBeamProjector(const qcBeamProjector& other);
    // Two projectors never share one beam.
    qcBeamProjector& operator=(const qcBeamProjector& other) = delete;
    ~qcBeamProjector() override;

    KcObject* Clone() const override { return new qcBeamProjector(*this); }
    // Fails when the beam template makes no beam.
    bool Load(const KcINIFile& ini) override;
    void Simulate(float dt) override;
    eFireResult AttemptToActivateWeapon(float dt) override;
    eFireResult IsReadyToFire() const override;
    float Range() const override;
    void GetHUDInfo(bool& is_percentage, unsigned& value) const override;
    void SetExplicitNetworkFiring() override;
    void Fire(const tVector& direction, const unsigned& target) override;
    // Only a target the straight beam passes through, within its length.
    bool ComputeFiringSolution(const KcObject* target, tVector& direction) const override;

    // Takes the beam out of its world.
    void StopBeam();

    // Null once the beam is gone.
    qcBeam* Beam() const;
    float Capacity() const { return m_capacity; }
    float MinFireEnergy() const { return m_min_fire_energy; }
    float BeamLength() const { return m_beam_length; }
    float Energy() const { return m_energy; }
    void SetEnergy(float energy) { m_energy = energy; }
    bool IsFiring() const { return m_firing; }
    bool WasFiring() const { return m_was_firing; }
    float NetworkHoldTimer() const { return m_network_hold_timer; }

private:
    void ReleaseBeam();
    // From the beam template; false when it makes no beam.
    bool MakeBeam();
    void Charge(float dt);
    // The start of a burst puts the beam in the ship's world; false without
    // the energy to start.
    bool StartBurst(qcBeam& beam);
    void PlaceBeam(qcBeam& beam) const;
    void HeatShip(const qcBeam& beam, float dt) const;
    // False when the store ran dry.
    bool Drain(float dt);
    void PlayFeedback() const;

    KcString m_beam_template;
    float m_capacity = 0;
    float m_beam_power_drain = 0;
    float m_min_fire_energy = 0;
    float m_ai_charge_per_second = 0;
    float m_beam_length = 0;
    float m_energy = 0;
    unsigned m_beam = 0;
    bool m_firing = false;
    bool m_was_firing = false;
    float m_network_hold_timer = 0;

    static float m_heat_scale;
    static qcCountedFeedback m_feedback;
};
