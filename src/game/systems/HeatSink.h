#pragma once

#include "game/systems/ShipSystem.h"

// Takes heat out of the ship, more the nearer the ship runs to overheating,
// however well it works itself.
class qcHeatSink : public qiShipSystem
{
    KM_DECLARE_CLASS(qcHeatSink);
    KM_DECLARE_PROPERTIES()

    qcHeatSink();

    KcObject* Clone() const override { return new qcHeatSink(*this); }
    void Simulate(float dt) override;

    float HeatLossRate() const { return m_heat_loss_rate; }

private:
    float m_heat_loss_rate = 0;
};
