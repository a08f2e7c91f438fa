/*
 * Passes the sims' network questions and events on to the device, client or server that handles
 * them. A side argument of side_client picks the client, and any other value the server. Instances
 * are looked up on every call, never kept, so one that is absent simply yields false, null, 0 or
 * no action. The single object is installed during static initialisation.
 */
#include "engine/world/SimNetwork.h"

#include "engine/net/Client.h"
#include "engine/net/NetworkDevice.h"
#include "engine/net/Server.h"
#include "engine/net/ServerResolver.h"

// The net half of KiSimNetwork: the session is the network device's, and the
// client and server of this process keep the sims' records.

namespace
{
// Null when there is no resolver or it has no server to give, so callers need one test only.
KcServer* RunningServer()
{
    const KcServerResolver* resolver = KcServerResolver::Instance();
    return resolver ? resolver->Server() : nullptr;
}

class KcSimNetwork final : public KiSimNetwork
{
public:
    bool IsServerSession() const override
    {
        const KiNetworkDevice* device = KiNetworkDevice::Instance();
        return device && device->IsServerSession();
    }

    bool IsClientSession() const override
    {
        const KiNetworkDevice* device = KiNetworkDevice::Instance();
        return device && device->IsClientSession();
    }

    KiSimMemento* MementoFromSim(eSide side, unsigned id) const override
    {
        if (side == side_client) {
            const KcClient* client = KcClient::Instance();
            return client ? client->MementoFromSim(id) : nullptr;
        }
        const KcServer* server = RunningServer();
        return server ? server->MementoFromSim(id) : nullptr;
    }

    unsigned ResolveProxyID(eSide side, unsigned id) const override
    {
        if (side == side_client) {
            const KcClient* client = KcClient::Instance();
            return client ? client->ResolveProxyID(id) : 0;
        }
        // Asks the resolver itself, so this lookup does not depend on RunningServer() being
        // non-null.
        const KcServerResolver* resolver = KcServerResolver::Instance();
        return resolver ? resolver->ResolveProxyID(id) : 0;
    }

    // The result says whether that side had a client or server to tell, not whether the sim was
    // known there.
    bool OnSimDestruction(eSide side, KiSim& sim) override
    {
        if (side == side_client) {
            KcClient* client = KcClient::Instance();
            if (client) {
                client->OnSimDestruction(&sim, 0);
            }
            return client != nullptr;
        }
        KcServer* server = RunningServer();
        if (server) {
            server->OnSimDestruction(&sim);
        }
        return server != nullptr;
    }

    void OnCollision(eSide side, KiSim& sim, KiSim& other, const KcGenericVector<double>& point,
                     const KcGenericVector<float>& normal) override
    {
        if (side == side_client) {
            if (KcClient* client = KcClient::Instance()) {
                client->OnCollision(sim, other, point, normal);
            }
        } else if (KcServer* server = RunningServer()) {
            server->OnCollision(sim, other, point, normal);
        }
    }

    // No side is given, so client and server are both told when one process holds both.
    void RemoveFromProxyTable(KiSim& sim) override
    {
        if (KcClient* client = KcClient::Instance()) {
            client->RemoveFromProxyTable(&sim);
        }
        if (KcServer* server = RunningServer()) {
            server->ForgetProxy(sim);
        }
    }
};

KcSimNetwork network;
// The comma expression runs Install and yields true. Initialisation follows definition order
// within a file, so network is constructed before its address is handed over.
[[maybe_unused]] const bool network_installed = (KiSimNetwork::Install(&network), true);
}  // namespace
