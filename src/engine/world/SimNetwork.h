#pragma once

#include "engine/utils/Vector.h"

class KiSim;
class KiSimMemento;

// A multiplayer session as sims see it. The networking layer implements it
// over the network device, the client and the server, and installs it as the
// library loads; until then no sim is ever in a session.
class KiSimNetwork
{
public:
    // Who keeps the records a call is about: the client of this process, or
    // the server it hosts.
    enum eSide
    {
        side_client,
        side_server
    };

    // The installed network, or one without a session.
    static KiSimNetwork& Instance();
    // Null goes back to no session. Returns the network it replaces, null
    // for none.
    static KiSimNetwork* Install(KiSimNetwork* network);

    KiSimNetwork(const KiSimNetwork&) = delete;
    KiSimNetwork& operator=(const KiSimNetwork&) = delete;

    // Whether a network device hosts, or takes part in, a session.
    virtual bool IsServerSession() const = 0;
    virtual bool IsClientSession() const = 0;
    bool IsInSession() const { return IsServerSession() || IsClientSession(); }

    // The memento that side keeps of the sim with that local id; null when
    // it has none or the side does not exist.
    virtual KiSimMemento* MementoFromSim(eSide side, unsigned id) const = 0;
    // Another machine's id for a sim to the local proxy's, or back; 0 when
    // that side does not know it or does not exist.
    virtual unsigned ResolveProxyID(eSide side, unsigned id) const = 0;
    // Hands the sim's destruction to that side; false when the side does
    // not exist.
    virtual bool OnSimDestruction(eSide side, KiSim& sim) = 0;
    // Records a collision for that side's next collision packet.
    virtual void OnCollision(eSide side, KiSim& sim, KiSim& other, const KcGenericVector<double>& point,
                             const KcGenericVector<float>& normal) = 0;
    // The client of this process, if any, forgets the sim, in a session or
    // not, and the server its proxy: a sim being deleted is held by nobody.
    virtual void RemoveFromProxyTable(KiSim& sim) = 0;

protected:
    KiSimNetwork() = default;
    // Never deleted through the interface; installed networks live as long
    // as the library, and sims may still call them while it unloads.
    ~KiSimNetwork() = default;
};
