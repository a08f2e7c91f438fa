// The server's side of the shared world: every pass tells each client in the
// game what changed, and the game messages of the clients drive the proxies
// of their own sims. A client speaks only for itself: it acts on its own
// proxies and on the sims it was sent, never on another client's.

#include <cmath>

#include "engine/net/GameMessages.h"
#include "engine/net/MultiplayTemplate.h"
#include "engine/net/NetworkDevice.h"
#include "engine/net/Server.h"
#include "engine/utils/BitArchive.h"
#include "engine/utils/Debug.h"
#include "engine/utils/NativeTime.h"
#include "engine/utils/Registry.h"
#include "engine/world/MultiplayMessages.h"
#include "engine/world/Sim.h"
#include "engine/world/SimMemento.h"
#include "engine/world/World.h"

namespace
{
KiSim* FindSim(unsigned id)
{
    return dynamic_cast<KiSim*>(KcRegistry::Instance().FindInstance(id));
}

// Enough for a pass to every client of a busy world when the device queues
// what it is given; beyond it messages are made and dropped as they go.
constexpr unsigned kept_update_messages = 4096;
}  // namespace

void KcServer::UpdateWorldToClient(Client& client)
{
    // The mementos are looked up once, for the vanished sims and the sims.
    if (!FindKnownSims(client))
        SendVanishedSims(client);
    SendPlayerID(client);
    SendSims(client);
    SendFire(client);
    UpdateBroadcastMessages(client);
    UpdateUserMessages(client);
    SendLatencyProbe(client);
}

void KcServer::SendGameMessage(const Client& client, KmBase* message, bool guaranteed)
{
    KcPtr<KmBase> held(message);
    if (KiNetworkDevice* device = Device())
        device->SendMessage(client.m_id, client.m_object_id, held, guaranteed, 0);
}

bool KcServer::FindKnownSims(const Client& client)
{
    m_world_mementos.Clear(false);
    if (!m_p_world)
        return client.m_known_sims.Count() == 0;
    unsigned in_world = 0;
    for (KcCompactArrayIterator<KiSim*> it = m_p_world->Sims(); !it.IsDone(); it.Next()) {
        KiSimMemento* memento = nullptr;
        in_world += client.m_known_sims.Find(it.Current()->ID(), memento);
        m_world_mementos.Add(memento);
    }
    return in_world == client.m_known_sims.Count();
}

void KcServer::SendVanishedSims(Client& client)
{
    KcArray<unsigned> gone;
    for (auto* node = client.m_known_sims.FirstNode(); node; node = client.m_known_sims.NextNode(node)) {
        const KiSim* sim = FindSim(node->m_key);
        if (!m_p_world || !m_p_world->ContainsSim(sim))
            gone.Add(node->m_key);
    }
    const float stamp = GameStamp();
    for (unsigned i = 0; i < gone.Count(); ++i) {
        const unsigned id = gone[i];
        unsigned own_id = 0;
        if (client.m_own_sims.Find(id, own_id)) {
            SendGameMessage(client, new KmMultiplayDestroyPlayer(own_id, stamp, client.m_last_attacker), true);
            client.m_own_sims.Remove(id);
            // The client may have made a new sim under the same id since.
            KiSim* proxy = nullptr;
            if (client.m_proxies.Find(own_id, proxy) && proxy->ID() == id)
                client.m_proxies.Remove(own_id);
        } else {
            SendGameMessage(client, new KmMultiplayDestroySim(id, stamp), true);
        }
        KiSimMemento* memento = nullptr;
        client.m_known_sims.Find(id, memento);
        delete memento;
        client.m_known_sims.Remove(id);
        // Ids are never used again: a request left behind would stay forever.
        client.m_resend_requests.RemoveValue(id);
    }
}

void KcServer::SendPlayerID(Client& client)
{
    if (!client.m_player_id_pending || !client.m_p_player_sim)
        return;
    SendGameMessage(client, new KmMultiplayServerPlayerID(client.m_p_player_sim->ID(), GameStamp()), false);
    client.m_player_id_pending = false;
}

void KcServer::SendSims(Client& client)
{
    if (!m_p_world)
        return;
    // One scratch archive for every packet of the pass.
    KcBitArchive packet(KcArchive::Store);
    const float stamp = GameStamp();
    for (KcCompactArrayIterator<KiSim*> it = m_p_world->Sims(); !it.IsDone(); it.Next()) {
        KiSim* sim = it.Current();
        if (sim->IsSimFlagSet(KiSim::sim_transmit))
            SendSim(client, *sim, m_world_mementos[it.Index()], packet, stamp);
    }
}

void KcServer::SendSim(Client& client, KiSim& sim, KiSimMemento* memento, KcBitArchive& packet, float stamp)
{
    const unsigned id = sim.ID();
    const bool known = memento != nullptr;
    unsigned own_id = 0;
    const bool own = client.m_own_sims.Count() && client.m_own_sims.Find(id, own_id);
    const bool resend = known && client.m_resend_requests.Count() && client.m_resend_requests.Contains(id);
    // The client made its own sims: they are never created back on it.
    if ((!known || resend) && !own) {
        KiSimMemento* created = sim.CreateMemento();
        // A sim that keeps no memento cannot be followed: it is never sent.
        if (!created)
            return;
        packet.Reset();
        sim.WriteCreatePacket(packet);
        bool complete = true;
        sim.WriteUpdatePacket(packet, *created, complete);
        SendGameMessage(client,
                        new KmMultiplayCreateSim(id, stamp, sim.TemplateName(),
                                                 sim.NetRole() == KiSim::net_role_server_sim, packet),
                        true);
        if (resend) {
            client.m_resend_requests.RemoveValue(id);
            delete created;
        } else {
            client.m_known_sims[id] = created;
        }
        return;
    }
    if (!memento)
        return;
    if (own && sim.IsSimFlagSet(KiSim::sim_respawn)) {
        SendGameMessage(client, new KmMultiplayRespawnSim(own_id, stamp, sim.Position()), false);
        sim.ClearSimFlag(KiSim::sim_respawn);
        return;
    }
    if (!sim.IsSimFlagSet(KiSim::sim_update))
        return;
    // A memento stamped by the client's clock may lie ahead of ours.
    const float dt = stamp - memento->Time();
    memento->Simulate(std::isfinite(dt) && dt > 0 ? dt : 0);
    const unsigned sender = own ? own_id : id;
    packet.Reset();
    if (memento->Collided()) {
        sim.WriteCollisionPacket(packet, *memento);
        SendGameMessage(client, new KmMultiplayCollisionSim(sender, stamp, packet), false);
        return;
    }
    bool complete = false;
    if (!sim.WriteUpdatePacket(packet, *memento, complete))
        return;
    // Only a proxy can be a player's sim.
    const Client* owner = ProxyOwner(sim);
    const bool player_sim = owner && owner->m_p_player_sim == &sim;
    const float delta = m_client_pinging ? client.m_latency : 0.0f;
    KmMultiplayUpdateSim* update = FreeUpdateMessage();
    update->Rewrite(sender, stamp, delta, player_sim, packet);
    SendGameMessage(client, update, false);
}

KmMultiplayUpdateSim* KcServer::FreeUpdateMessage()
{
    const unsigned count = m_update_messages.Count();
    if (count) {
        // The messages are tried in turn, so one the device keeps costs a
        // new message once a round, not every time.
        if (m_next_update_message >= count)
            m_next_update_message = 0;
        KmMultiplayUpdateSim* next = m_update_messages[m_next_update_message++].Get();
        if (next->RefCount() == 1)
            return next;
    }
    KmMultiplayUpdateSim* made = new KmMultiplayUpdateSim();
    if (count < kept_update_messages)
        m_update_messages.Add(KcPtr<KmMultiplayUpdateSim>(made));
    return made;
}

void KcServer::SendFire(Client& client)
{
    if (!client.m_p_player_sim || !m_fire_queue.Count())
        return;
    const unsigned player_id = client.m_p_player_sim->ID();
    const float stamp = GameStamp();
    for (const KcMultiplayFire& fire : m_fire_queue) {
        if (fire.SenderID() != player_id)
            SendGameMessage(
                client,
                new KmMultiplayFire(fire.SenderID(), stamp, fire.WeaponName(), fire.TargetID(), fire.TargetName()),
                false);
    }
}

void KcServer::AddFireMessage(unsigned sender_id, const KcString& weapon_name, unsigned target_id,
                              const KcString& target_name)
{
    m_fire_queue.AddTail(KcMultiplayFire(sender_id, weapon_name, target_id, target_name));
}

void KcServer::EmptyFireQueue()
{
    m_fire_queue.RemoveAll();
    for (auto* node = m_clients.FirstNode(); node; node = m_clients.NextNode(node))
        node->m_value->m_fire_count = 0;
}

void KcServer::OnFire(unsigned, const KcString&, unsigned, const KcString&) {}

void KcServer::OnClientCreateSim(Client& client, KcPtr<KmBase> message)
{
    const auto& create = static_cast<const KmMultiplayCreateSim&>(*message);
    // A client names only its own sims: ids that carry its machine number,
    // each proxied once.
    if (create.Sender() >> 24 != client.m_id || client.m_proxies.Contains(create.Sender()))
        return;
    if (!KIsPlainINITemplate(create.TemplateName(), "ini:/sims/") || client.m_proxies.Count() >= m_max_client_proxies) {
        KTrace(3, "Failed to create sim \"%s\"\n", create.TemplateName().CString());
        return;
    }
    KcBitArchive archive(KcArchive::Load);
    KLoadBits(archive, create.Data());
    AddServerProxy(client, create.Sender(), create.TemplateName(), create.TimeStamp(), archive);
}

void KcServer::AddServerProxy(Client& client, unsigned remote_id, const KcString& template_name, float time_stamp,
                              KcBitArchive& archive)
{
    KiSim* sim = KiSim::Create(template_name);
    if (!sim) {
        KTrace(3, "Failed to create sim \"%s\"\n", template_name.CString());
        return;
    }
    // A proxy nobody keeps a memento of could be neither read nor sent on.
    KiSimMemento* memento = sim->CreateMemento();
    if (!memento) {
        delete sim;
        KTrace(3, "Failed to create sim \"%s\"\n", template_name.CString());
        return;
    }
    sim->SetNetRole(KiSim::net_role_client_copy);
    sim->SetRemoteID(remote_id);
    sim->ReadCreatePacket(archive);
    sim->ReadUpdatePacket(archive, 0);
    sim->SetSimFlag(KiSim::sim_networked);
    if (m_p_world)
        m_p_world->AddSim(sim);
    if (IsPlayerSim(sim)) {
        client.m_p_player_sim = sim;
        client.m_name = sim->Name();
        OnPlayerEnter(sim);
        client.m_ping_enabled = true;
        client.m_player_id_pending = true;
    }
    sim->UpdateMemento(*memento);
    memento->SetTime(time_stamp);
    client.m_proxies[remote_id] = sim;
    client.m_known_sims[sim->ID()] = memento;
    client.m_own_sims[sim->ID()] = remote_id;
}

void KcServer::OnClientDestroySim(Client& client, KcPtr<KmBase> message)
{
    KiSim* proxy = nullptr;
    if (!client.m_proxies.Find(message->Sender(), proxy))
        return;
    client.m_proxies.Remove(message->Sender());
    const unsigned id = proxy->ID();
    KiSimMemento* memento = nullptr;
    client.m_known_sims.Find(id, memento);
    delete memento;
    client.m_known_sims.Remove(id);
    client.m_own_sims.Remove(id);
    if (client.m_p_player_sim == proxy)
        client.m_p_player_sim = nullptr;
    delete proxy;
}

void KcServer::OnClientUpdateSim(Client& client, KcPtr<KmBase> message)
{
    const auto& update = static_cast<const KmMultiplayUpdateSim&>(*message);
    KiSim* proxy = nullptr;
    if (!client.m_proxies.Find(update.Sender(), proxy))
        return;
    // One stamp serves all of the client's sims: older updates are stale. A
    // stamp that is no number would let every later update through.
    if (!std::isfinite(update.TimeStamp()) || update.TimeStamp() < client.m_last_update_stamp)
        return;
    KiSimMemento* memento = nullptr;
    if (client.m_known_sims.Find(proxy->ID(), memento) && memento)
        memento->SetNetworkDelay(m_client_pinging ? client.m_latency : 0.0f);
    proxy->SendMessage(message);
    client.m_last_update_stamp = update.TimeStamp();
}

void KcServer::OnClientCollisionSim(Client& client, KcPtr<KmBase> message)
{
    // Only a sim the client was sent, or one of its own.
    if (!client.m_known_sims.Contains(message->Sender()))
        return;
    if (KiSim* sim = FindSim(message->Sender()))
        sim->SendMessage(message);
}

void KcServer::OnClientFire(Client& client, KcPtr<KmBase> message)
{
    // The shooter is one of the client's own sims, never another player's.
    KiSim* proxy = nullptr;
    if (!client.m_proxies.Find(message->Sender(), proxy))
        return;
    if (client.m_fire_count >= m_max_client_fire) {
        KTrace(3, "Client %d fires more than %u shots a pass - shot dropped\n", client.m_id, m_max_client_fire);
        return;
    }
    ++client.m_fire_count;
    const auto& fire = static_cast<const KmMultiplayFire&>(*message);
    OnFire(proxy->ID(), fire.WeaponName(), fire.TargetID(), fire.TargetName());
    AddFireMessage(proxy->ID(), fire.WeaponName(), fire.TargetID(), fire.TargetName());
}

void KcServer::OnClientResendRequest(Client& client, KcPtr<KmBase> message)
{
    // Only a sim the client was sent, once; its own sims it made itself.
    const unsigned id = static_cast<const KmMultiplayResendRequest&>(*message).ResendSim();
    if (client.m_known_sims.Contains(id) && !client.m_own_sims.Contains(id) && !client.m_resend_requests.Contains(id))
        client.m_resend_requests.AddTail(id);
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

KiSimMemento* KcServer::MementoFromSim(const unsigned id) const
{
    // A watcher of the proxy holds a memento of what it was sent; feeding it
    // the owner's updates would spoil both streams.
    for (auto* node = m_clients.FirstNode(); node; node = m_clients.NextNode(node)) {
        KiSimMemento* memento = nullptr;
        if (node->m_value->m_own_sims.Contains(id) && node->m_value->m_known_sims.Find(id, memento))
            return memento;
    }
    for (auto* node = m_clients.FirstNode(); node; node = m_clients.NextNode(node)) {
        KiSimMemento* memento = nullptr;
        if (node->m_value->m_known_sims.Find(id, memento))
            return memento;
    }
    return nullptr;
}

void KcServer::OnSimDestruction(KiSim* sim)
{
    if (!sim)
        return;
    const bool player_sim = IsPlayerSim(sim);
    // The rules score the death while its owner still holds the sim, before
    // the walk of the clients below.
    if (player_sim && ClientIndexFromID(sim->ID()) != -1)
        OnPlayerKilled(sim);
    for (auto* node = m_clients.FirstNode(); node; node = m_clients.NextNode(node)) {
        Client& client = *node->m_value;
        if (!client.m_known_sims.Contains(sim->ID()))
            continue;
        if (player_sim && client.m_p_player_sim == sim) {
            client.m_last_attacker = FindLastAttacker(sim);
            client.m_p_player_sim = nullptr;
            SignalStateChange();
        }
        // The world deletes the sim; the record keeps only its id.
        KiSim* proxy = nullptr;
        if (client.m_proxies.Find(sim->RemoteID(), proxy) && proxy == sim)
            client.m_proxies.Remove(sim->RemoteID());
    }
}

void KcServer::OnCollision(KiSim& sim, KiSim& other, const KcGenericVector<double>& point,
                           const KcGenericVector<float>& normal)
{
    for (auto* node = m_clients.FirstNode(); node; node = m_clients.NextNode(node)) {
        KiSimMemento* memento = nullptr;
        if (node->m_value->m_known_sims.Find(sim.ID(), memento) && memento)
            memento->SetCollisionInfo(other, point, normal);
    }
}

void KcServer::DeleteProxies(Client& client)
{
    // Each deletion reaches ForgetProxy, which takes the entry out.
    while (auto* node = client.m_proxies.FirstNode()) {
        KiSim* proxy = node->m_value;
        client.m_proxies.Remove(node->m_key);
        delete proxy;
    }
}

KcServer::Client* KcServer::ProxyOwner(const KiSim& sim) const
{
    if (sim.NetRole() != KiSim::net_role_client_copy)
        return nullptr;
    // Clients name their sims with ids of their own machine: that client
    // first, then the others.
    KiSim* proxy = nullptr;
    Client* owner = FindClient((unsigned char)(sim.RemoteID() >> 24));
    if (owner && owner->m_proxies.Find(sim.RemoteID(), proxy) && proxy == &sim)
        return owner;
    for (auto* node = m_clients.FirstNode(); node; node = m_clients.NextNode(node))
        if (node->m_value->m_proxies.Find(sim.RemoteID(), proxy) && proxy == &sim)
            return node->m_value;
    return nullptr;
}

void KcServer::ForgetProxy(const KiSim& sim)
{
    Client* owner = ProxyOwner(sim);
    if (!owner)
        return;
    owner->m_proxies.Remove(sim.RemoteID());
    if (owner->m_p_player_sim == &sim)
        owner->m_p_player_sim = nullptr;
}
