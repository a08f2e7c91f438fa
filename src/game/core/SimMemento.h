#pragma once

#include "engine/world/SimMemento.h"

// The network memento of every game sim; its step is the engine's.
class qcSimMemento : public KiSimMemento
{
public:
    explicit qcSimMemento(const KiSim& sim) : KiSimMemento(sim) {}

    void Simulate(float dt) override { KiSimMemento::Simulate(dt); }
};
