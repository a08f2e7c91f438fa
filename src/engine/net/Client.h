#pragma once

#include "engine/utils/Map.h"
#include "engine/utils/Object.h"
#include "engine/utils/Vector.h"

class KiSim;
class KiSimMemento;

// The player's side of a multiplayer game: it mirrors the server's sims as
// local proxies and keeps a memento of each.
class KcClient : public KcObject
{
    KM_DECLARE_CLASS(KcClient);

public:
    KcClient();
    ~KcClient() override;

    // The client of this process, or null.
    static KcClient* Instance();
    // A new client that becomes the instance.
    static KcClient* Create();
    static void Destroy();

    // Releases the proxy of a sim: no more table entries, role 0, not
    // transmitted. Derived clients record the attacker first.
    virtual void OnSimDestruction(KiSim* sim, unsigned attacker);
    // A collision of a sim that has a memento, for the next collision packet.
    virtual void OnCollision(KiSim& sim, KiSim& other, const KcGenericVector<double>& point,
                             const KcGenericVector<float>& normal);

    // The memento kept for the sim with that local id, or null.
    KiSimMemento* MementoFromSim(unsigned id) const;
    // A server id to the local proxy's id, or a proxy's id to the server id;
    // 0 when unknown.
    unsigned ResolveProxyID(unsigned id) const;
    void RemoveFromProxyTable(KiSim* sim);

    // Files a new proxy of the server's sim server_id, with a memento of its
    // present state.
    void AddProxy(KiSim& proxy, unsigned server_id);

protected:
    // A derived client makes itself the instance.
    static void SetInstance(KcClient* client);

private:
    void ForgetSim(const KiSim& sim);

    static KcClient* m_p_instance;

    // Proxies under their server ids, own transmitted sims under their ids.
    KcMap<unsigned, KiSim*> m_proxies;
    // Local sim id to its memento, owned.
    KcMap<unsigned, KiSimMemento*> m_mementos;
    // Local proxy id to its server id.
    KcMap<unsigned, unsigned> m_reverse_proxies;
};
