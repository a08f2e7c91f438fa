#pragma once

#include "engine/utils/BitArchive.h"
#include "engine/world/SimMemento.h"
#include "support/SimTesting.h"

// A memento of the test sims; it counts its steps.
class KcTestSimMemento : public KiSimMemento
{
public:
    using KiSimMemento::KiSimMemento;
    void Simulate(float dt) override;

    unsigned m_simulate_calls = 0;
};

// A test sim that makes mementos and records the collisions that the
// network reports, registered as "KcNetTestSim" with base "KcTestSim".
class KcNetTestSim : public KcTestSim
{
    KM_DECLARE_CLASS(KcNetTestSim);

    KiSimMemento* CreateMemento() const override;
    void OnNetworkCollision(KiSim& other, const tPosition& point, const tVector& normal) override;

    tPosition m_network_point{KZero};
    tVector m_network_normal{KZero};

    using KiSim::m_net_role;
    using KiSim::m_remote_id;
};

// An update packet that carries only a position, (x, 0, 0).
KcBitArchive KPositionPacket(double x);
