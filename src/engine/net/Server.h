#pragma once

#include "engine/utils/Map.h"
#include "engine/utils/Object.h"
#include "engine/utils/String.h"
#include "engine/utils/Vector.h"

class KcBitArchive;
class KiSim;
class KiSimMemento;

// The game server of a hosting process. For every connected client it keeps
// the mementos of what that client was sent, the proxies of the client's own
// sims and the translation between the two numberings.
class KcServer : public KcObject
{
    KM_DECLARE_CLASS(KcServer);

public:
    // One connected client, keyed by its player id.
    struct Client
    {
        explicit Client(unsigned char id);
        ~Client();
        Client(const Client&) = delete;
        Client& operator=(const Client&) = delete;

        unsigned char m_id;
        KiSim* m_p_player_sim;
        unsigned m_last_attacker;
        // Server sim id to the memento of what the client was sent, owned.
        KcMap<unsigned, KiSimMemento*> m_known_sims;
        // The client's own sim id to the server's proxy of it.
        KcMap<unsigned, KiSim*> m_proxies;
        // Proxy id back to the client's own id.
        KcMap<unsigned, unsigned> m_own_sims;
        // Stamp of the newest update accepted from the client.
        float m_last_update_stamp;
        float m_latency;
    };

    // Every object made in this process from now on carries machine number
    // 1; the server becomes the resolver's.
    KcServer();
    ~KcServer() override;

    // Game messages from connected clients; anything else is ignored.
    void OnMessage(KcPtr<KmBase> message) override;

    // A client's own id to the proxy's id, or a proxy's id to the client's
    // own; 0 when nobody knows it.
    virtual unsigned ResolveProxyID(const unsigned id) const;
    virtual bool IsPlayerSim(KiSim* sim);
    virtual void OnSimDestruction(KiSim* sim);
    virtual void OnPlayerEnter(KiSim* sim);
    virtual void OnCollision(KiSim& sim, KiSim& other, const KcGenericVector<double>& point,
                             const KcGenericVector<float>& normal);
    virtual void OnClientMessage(Client& client, KcPtr<KmBase> message);
    virtual void OnClientConnect(unsigned char id);
    virtual unsigned FindLastAttacker(KiSim* sim);
    // A proxy of the client's sim remote_id from a create packet followed by
    // an update packet.
    virtual void AddServerProxy(Client& client, unsigned remote_id, const KcString& template_name, float time_stamp,
                                KcBitArchive& archive);

    // The memento of the first client, in table order, that knows the sim.
    KiSimMemento* MementoFromSim(const unsigned id) const;
    Client* FindClient(unsigned char id) const;

private:
    void OnClientDestroySim(Client& client, unsigned id);
    void OnClientUpdateSim(Client& client, KcPtr<KmBase> message);
    void HandToServerSim(KcPtr<KmBase> message);

    // Player id to the client's record, owned.
    KcMap<unsigned, Client*> m_clients;
};
