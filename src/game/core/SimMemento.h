#pragma once

#include "engine/world/SimMemento.h"
#include "game/ai/Pilot.h"

// The network memento of every game sim; its step is the engine's.
class qcSimMemento : public KiSimMemento
{
public:
    explicit qcSimMemento(const KiSim& sim) : KiSimMemento(sim) {}

    void Simulate(float dt) override { KiSimMemento::Simulate(dt); }
};

// A ship's memento also holds its yoke: the one last sent, against which an
// update packet sends only what changed.
class qcShipMemento : public qcSimMemento
{
public:
    qcShipMemento(const KiSim& sim, const qiPilot::sYoke& yoke) : qcSimMemento(sim), m_yoke(yoke) {}

    qiPilot::sYoke m_yoke;
};
