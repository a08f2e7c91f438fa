#pragma once

#include "game/core/ThrusterSim.h"

// A ship: a thruster sim flown by a pilot. So far what the simulation and the
// developer commands reach: whether the ship offers the remote-control
// protocols.
class qcShip : public qiThrusterSim
{
    KM_DECLARE_CLASS(qcShip);

public:
    KcObject* Clone() const override { return new qcShip(*this); }

    void SetRemoteProtocols(bool offered) { m_remote_protocols = offered; }
    bool RemoteProtocols() const { return m_remote_protocols; }

private:
    bool m_remote_protocols = false;
};
