#pragma once

#include "game/systems/ShipSystem.h"

// Adds repair capacity to the ship's pool every tick, from which the
// systems and the hull are mended. Never offered as a sub-target.
class qcAutorepair : public qiShipSystem
{
    KM_DECLARE_CLASS(qcAutorepair);
    KM_DECLARE_PROPERTIES()

    qcAutorepair();
    // Takes the rate; the copy has given no output yet.
    qcAutorepair(const qcAutorepair& other);
    qcAutorepair& operator=(const qcAutorepair& other) = default;

    KcObject* Clone() const override { return new qcAutorepair(*this); }
    void Simulate(float dt) override;
    void DebugDisplay(KcFont* font, KcPoint<float>& point) override;

    float AutorepairRate() const { return m_autorepair_rate; }
    // What the last tick added to the pool.
    float Output() const { return m_output; }

private:
    float m_autorepair_rate = 0;
    float m_output = 0;
};
