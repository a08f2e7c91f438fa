#pragma once

#include "game/systems/LDA.h"

// The deflector field of the player's ships: it stores energy from the
// ship's power, guards against the nearest vessel ahead in the player's
// contact list and deflects, by chance, the shots that come from that
// vessel's direction, paying energy for each.
class qcPlayerLDA : public qiLDA
{
    KM_DECLARE_CLASS(qcPlayerLDA);
    KM_DECLARE_PROPERTIES()

    qcPlayerLDA() = default;
    // Takes the properties; the copy starts empty, tracking nothing.
    qcPlayerLDA(const qcPlayerLDA& other);
    qcPlayerLDA& operator=(const qcPlayerLDA&) = delete;

    KcObject* Clone() const override { return new qcPlayerLDA(*this); }
    void Simulate(float dt) override;
    void DebugDisplay(KcFont* font, KcPoint<float>& point) override;
    bool Defend(const tPosition& position, const tVector& hit_direction, const tVector& direction) override;

    float Energy() const { return m_energy; }
    float Capacity() const { return m_capacity; }
    // The object id of the vessel guarded against, 0 for none.
    unsigned TrackedTarget() const { return m_target; }

private:
    void SelectTarget();
    // The deflection chance of one shot.
    float Chance() const;

    float m_update_time = 1;
    float m_reliability = 1;
    float m_capacity = 0;
    float m_shield_energy_cost = 0;
    float m_timer = 0;
    unsigned m_target = 0;
    float m_energy = 0;
};
