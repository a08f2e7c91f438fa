#include "engine/net/Server.h"

#include <cmath>

#include "engine/net/ServerResolver.h"
#include "engine/utils/BitArchive.h"
#include "engine/utils/Debug.h"
#include "engine/utils/Registry.h"
#include "engine/world/MultiplayMessages.h"
#include "engine/world/Sim.h"
#include "engine/world/SimMemento.h"

KM_DEFINE_CLASS(KcServer, KcObject);

KcServer::Client::Client(unsigned char id)
    : m_id(id), m_p_player_sim(nullptr), m_last_attacker(0), m_last_update_stamp(0), m_latency(0)
{}

KcServer::Client::~Client()
{
    // The proxies belong to the world they were added to.
    for (auto* node = m_known_sims.FirstNode(); node; node = m_known_sims.NextNode(node))
        delete node->m_value;
}

KcServer::KcServer()
{
    KcRegistry::Instance().SetUniqueMachineID(1);
    KcServerResolver::Create();
    KcServerResolver::Instance()->m_p_server = this;
}

KcServer::~KcServer()
{
    for (auto* node = m_clients.FirstNode(); node; node = m_clients.NextNode(node))
        delete node->m_value;
    const KcServerResolver* resolver = KcServerResolver::Instance();
    if (resolver && resolver->Server() == this)
        KcServerResolver::Destroy();
}

void KcServer::OnMessage(KcPtr<KmBase> message)
{
    if (!message || !message->IsKindOf(KmMultiplay::m_KmMultiplay_id))
        return;
    // Only a connected client's messages count; its player id is what the
    // device stamped on the message.
    Client* client = FindClient(message->SenderPlayer());
    if (client)
        OnClientMessage(*client, message);
}

unsigned KcServer::ResolveProxyID(const unsigned id) const
{
    for (auto* node = m_clients.FirstNode(); node; node = m_clients.NextNode(node)) {
        KiSim* proxy = nullptr;
        if (node->m_value->m_proxies.Find(id, proxy))
            return proxy->ID();
    }
    for (auto* node = m_clients.FirstNode(); node; node = m_clients.NextNode(node)) {
        unsigned own_id = 0;
        if (node->m_value->m_own_sims.Find(id, own_id))
            return own_id;
    }
    return 0;
}

bool KcServer::IsPlayerSim(KiSim*)
{
    return false;
}

void KcServer::OnSimDestruction(KiSim* sim)
{
    if (!sim)
        return;
    for (auto* node = m_clients.FirstNode(); node; node = m_clients.NextNode(node)) {
        Client& client = *node->m_value;
        if (!client.m_known_sims.Contains(sim->ID()))
            continue;
        if (IsPlayerSim(sim) && client.m_p_player_sim == sim) {
            client.m_last_attacker = FindLastAttacker(sim);
            client.m_p_player_sim = nullptr;
        }
        // The world deletes the sim; the record keeps only its id.
        KiSim* proxy = nullptr;
        if (client.m_proxies.Find(sim->RemoteID(), proxy) && proxy == sim)
            client.m_proxies.Remove(sim->RemoteID());
    }
}

void KcServer::OnPlayerEnter(KiSim*) {}

void KcServer::OnCollision(KiSim& sim, KiSim& other, const KcGenericVector<double>& point,
                           const KcGenericVector<float>& normal)
{
    for (auto* node = m_clients.FirstNode(); node; node = m_clients.NextNode(node)) {
        KiSimMemento* memento = nullptr;
        if (node->m_value->m_known_sims.Find(sim.ID(), memento) && memento)
            memento->SetCollisionInfo(other, point, normal);
    }
}

void KcServer::OnClientMessage(Client& client, KcPtr<KmBase> message)
{
    const unsigned id = message->ID();
    if (id == KmMultiplayCreateSim::m_KmMultiplayCreateSim_id) {
        const auto* create = static_cast<const KmMultiplayCreateSim*>(message.Get());
        // A client names only its own sims: ids that carry its machine
        // number, each proxied once.
        if (create->Sender() >> 24 != client.m_id || client.m_proxies.Contains(create->Sender()))
            return;
        KcBitArchive archive(KcArchive::Load);
        const KcArray<unsigned char>& data = create->Data();
        archive.SetBits(data.Count() ? &data[0] : nullptr, data.Count() * 8);
        AddServerProxy(client, create->Sender(), create->TemplateName(), create->TimeStamp(), archive);
    } else if (id == KmMultiplayUpdateSim::m_KmMultiplayUpdateSim_id) {
        OnClientUpdateSim(client, message);
    } else if (id == KmMultiplayCollisionSim::m_KmMultiplayCollisionSim_id ||
               id == KmMultiplayRespawnSim::m_KmMultiplayRespawnSim_id) {
        HandToServerSim(message);
    }
}

void KcServer::OnClientConnect(unsigned char id)
{
    KTrace(3, "Client %d tried to connect to the server...\n", id);
    if (m_clients.Contains(id)) {
        KTrace(3, "WARNING: Client %d is already connected - ignoring\n", id);
        return;
    }
    m_clients[id] = new Client(id);
    KTrace(3, "Client %d connected to the server\n", id);
}

unsigned KcServer::FindLastAttacker(KiSim*)
{
    return 0;
}

void KcServer::AddServerProxy(Client& client, unsigned remote_id, const KcString& template_name, float time_stamp,
                              KcBitArchive& archive)
{
    KiSim* sim = KiSim::Create(template_name);
    if (!sim) {
        KTrace(3, "Failed to create sim \"%s\"\n", template_name.CString());
        return;
    }
    sim->SetNetRole(KiSim::net_role_client_copy);
    sim->SetRemoteID(remote_id);
    sim->ReadCreatePacket(archive);
    sim->ReadUpdatePacket(archive, 0);
    sim->SetSimFlag(KiSim::sim_networked);
    if (IsPlayerSim(sim)) {
        client.m_p_player_sim = sim;
        OnPlayerEnter(sim);
    }
    KiSimMemento* memento = sim->CreateMemento();
    if (memento) {
        sim->UpdateMemento(*memento);
        memento->SetTime(time_stamp);
        client.m_known_sims[sim->ID()] = memento;
    }
    client.m_proxies[remote_id] = sim;
    client.m_own_sims[sim->ID()] = remote_id;
}

KiSimMemento* KcServer::MementoFromSim(const unsigned id) const
{
    for (auto* node = m_clients.FirstNode(); node; node = m_clients.NextNode(node)) {
        KiSimMemento* memento = nullptr;
        if (node->m_value->m_known_sims.Find(id, memento))
            return memento;
    }
    return nullptr;
}

KcServer::Client* KcServer::FindClient(unsigned char id) const
{
    Client* client = nullptr;
    m_clients.Find(id, client);
    return client;
}

void KcServer::OnClientUpdateSim(Client& client, KcPtr<KmBase> message)
{
    const auto* update = static_cast<const KmMultiplayUpdateSim*>(message.Get());
    KiSim* proxy = nullptr;
    if (!client.m_proxies.Find(update->Sender(), proxy))
        return;
    // One stamp serves all of the client's sims: older updates are stale. A
    // stamp that is no number would let every later update through.
    if (!std::isfinite(update->TimeStamp()) || update->TimeStamp() < client.m_last_update_stamp)
        return;
    KiSimMemento* memento = MementoFromSim(proxy->ID());
    if (memento)
        memento->SetNetworkDelay(client.m_latency);
    proxy->SendMessage(message);
    client.m_last_update_stamp = update->TimeStamp();
}

void KcServer::HandToServerSim(KcPtr<KmBase> message)
{
    KiSim* sim = dynamic_cast<KiSim*>(KcRegistry::Instance().FindInstance(message->Sender()));
    if (sim)
        sim->SendMessage(message);
}
