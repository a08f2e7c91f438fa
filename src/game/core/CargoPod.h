#pragma once

#include "game/core/Ship.h"

// A cargo container. Carried by another sim it neither thinks nor moves by
// itself; riding a station's pod spewer it cannot collide. Cycling its
// sub-targets toggles the player's tag on it through a script.
class qcCargoPod : public qcShip
{
    KM_DECLARE_CLASS(qcCargoPod);
    KM_DECLARE_PROPERTIES()

    qcCargoPod();
    // The copy is not on a spewer.
    qcCargoPod(const qcCargoPod& other);
    qcCargoPod& operator=(const qcCargoPod& other) = default;

    KcObject* Clone() const override { return new qcCargoPod(*this); }
    bool Load(const KcINIFile& ini) override;
    void Think(float dt) override;
    void Simulate(float dt) override;
    bool CanCollide() const override;
    // Never a sub-target: the index comes back -1 and the result is 0.
    unsigned CycleSubTarget(int& index) override;

    unsigned CargoType() const { return static_cast<unsigned>(m_cargo_type); }
    void SetCargoType(unsigned type) { m_cargo_type = static_cast<int>(type); }
    bool OnSpewer() const { return m_on_spewer; }
    void SetOnSpewer(bool on_spewer) { m_on_spewer = on_spewer; }

    static const char* const m_moving_channel;
    static const char* const m_tag_toggle_function;

private:
    int m_cargo_type = 0;
    bool m_on_spewer = false;
};
