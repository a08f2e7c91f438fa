#pragma once

#include "engine/utils/Object.h"

// A ship. So far only what the developer commands reach: whether the ship
// offers the remote-control protocols.
class qcShip : public KcObject
{
    KM_DECLARE_CLASS(qcShip);

public:
    void SetRemoteProtocols(bool offered) { m_remote_protocols = offered; }
    bool RemoteProtocols() const { return m_remote_protocols; }

private:
    bool m_remote_protocols = false;
};
