// The client in game: the proxies of the server's sims and the tables that
// map them, the players, and what the client tells the server ten times a
// second about its own sims, shots, texts and user messages.

#include <cmath>

#include "engine/net/Client.h"
#include "engine/net/GameMessages.h"
#include "engine/net/MultiplayTemplate.h"
#include "engine/net/NetworkDevice.h"
#include "engine/utils/BitArchive.h"
#include "engine/utils/Debug.h"
#include "engine/utils/NativeTime.h"
#include "engine/utils/Registry.h"
#include "engine/world/Sim.h"
#include "engine/world/SimMemento.h"
#include "engine/world/World.h"

namespace
{
// The sender's game time as messages carry it.
float GameStamp()
{
    // Scales the clock reading by a thousandth, so 2500 becomes 2.5. Stamps and memento times are
    // subtracted and compared with each other, so they must all keep this scale.
    return static_cast<float>(KnTimeWin32::GameTime()) * 0.001f;
}

// A proxy of the server's sim. The client's own sims are its to move; the
// server's word on them is a respawn.
bool IsMirror(const KiSim& sim)
{
    // Own transmitted sims sit in the proxy table too, so finding a sim there does not prove that
    // the server moves it. Updates and collisions are therefore tested with this first.
    return sim.NetRole() == KiSim::net_role_proxy || sim.NetRole() == KiSim::net_role_server_sim;
}

const KcArray<unsigned char>& PacketOf(const KmMultiplay& message)
{
    // The cast below is unchecked: only an update or a collision message may be passed in, which
    // OnServerMessage ensures by calling ReadPacket for those two alone.
    if (message.ID() == KmMultiplayUpdateSim::m_KmMultiplayUpdateSim_id)
        return static_cast<const KmMultiplayUpdateSim&>(message).Data();
    return static_cast<const KmMultiplayCollisionSim&>(message).Data();
}

// Messages about one sim, which act only on its proxy.
bool NamesProxy(unsigned id)
{
    // OnServerMessage looks up the proxy for these ids and drops the message when there is none. A
    // new handler that dereferences the proxy needs its id listed here, or it would meet a null
    // pointer.
    return id == KmMultiplayDestroySim::m_KmMultiplayDestroySim_id ||
           id == KmMultiplayUpdateSim::m_KmMultiplayUpdateSim_id ||
           id == KmMultiplayCollisionSim::m_KmMultiplayCollisionSim_id ||
           id == KmMultiplayDestroyPlayer::m_KmMultiplayDestroyPlayer_id ||
           id == KmMultiplayRespawnSim::m_KmMultiplayRespawnSim_id;
}
}  // namespace

// ---- Game hooks ----

void KcClient::ForwardBroadcastMessage(const KcString&, unsigned, eBcastMessageType) {}

void KcClient::OnScores(const KcList<KcMultiplayGameInfo>&, const KcString&) {}

bool KcClient::IsPlayerSim(KiSim*)
{
    return false;
}

void KcClient::OnRespawn(unsigned) {}

void KcClient::OnUserMessage(unsigned, unsigned, const KcString&) {}

void KcClient::OnFire(unsigned, const KcString&, unsigned, const KcString&) {}

// ---- Players ----

void KcClient::OnNewPlayer(KiSim* sim)
{
    if (sim)
        MovePlayerToFront(sim->ID());
}

void KcClient::OnPlayerLeave(KiSim* sim)
{
    if (sim)
        m_players.RemoveValue(sim->ID());
}

void KcClient::AddOwnPlayer(unsigned id, unsigned replaced)
{
    // The replaced id leaves before the new one goes in front: with 7, 5, 9 listed, adding 12 in
    // place of 5 gives 12, 7, 9.
    m_players.RemoveValue(replaced);
    MovePlayerToFront(id);
    m_own_player = id;
    // The old server id belonged to the replaced sim. Until OnServerPlayerID brings the new one,
    // zero keeps ResolveProxyID from mapping anything to the new sim by that route.
    m_own_player_server_id = 0;
}

void KcClient::MovePlayerToFront(unsigned id)
{
    // A player listed twice would be counted twice.
    m_players.RemoveValue(id);
    m_players.AddHead(id);
}

unsigned KcClient::PlayerID(unsigned i) const
{
    auto* node = m_players.Head();
    // Counts i down while walking: with 12, 7, 9 listed, i = 2 stops at 9, while i = 3 runs off
    // the end and yields 0.
    for (; node && i; --i)
        node = KcList<unsigned>::Next(node);
    return node ? KcList<unsigned>::Value(node) : 0;
}

void KcClient::ForgetGame()
{
    // Only the players and the outgoing queues are cleared here. Proxies and mementos stay filed,
    // and leave through ForgetSim or SendGoneSims.
    m_players.RemoveAll();
    m_own_player = 0;
    m_own_player_server_id = 0;
    m_broadcasts.RemoveAll();
    m_user_messages.RemoveAll();
    m_fire.RemoveAll();
    m_resend_requests.RemoveAll();
}

// ---- Queues ----

void KcClient::AddBroadcastMessage(const KcString& message, unsigned sender, eBcastMessageType type)
{
    // The empty team is what tells SendQueues to send this as a plain broadcast, so a team text
    // queued with an empty team name goes out the same way.
    m_broadcasts.AddTail({sender, KcString(), message, type});
}

void KcClient::AddBroadcastTeamMessage(const KcString& team, const KcString& message, unsigned sender,
                                       eBcastMessageType type)
{
    m_broadcasts.AddTail({sender, team, message, type});
}

void KcClient::AddUserMessage(unsigned id, unsigned type, const KcString& data)
{
    m_user_messages.AddTail({id, type, data});
}

void KcClient::AddFireMessage(unsigned sender, const KcString& weapon, unsigned target, const KcString& target_name)
{
    m_fire.AddTail(KcMultiplayFire(sender, weapon, target, target_name));
}

void KcClient::AddResendRequest(unsigned server_id)
{
    // Duplicates are not filtered. Two requests for one sim may bring two create messages, and
    // OnCreateSim ignores the second once the proxy is filed.
    m_resend_requests.AddTail(server_id);
}

// ---- Messages from the server ----

bool KcClient::IsServerGameMessage(unsigned id)
{
    // Accepts the same kinds that OnServerMessage dispatches, so a message added there must be
    // added here as well.
    return NamesProxy(id) || id == KmMultiplayCreateSim::m_KmMultiplayCreateSim_id ||
           id == KmMultiplayBroadcastPlayer::m_KmMultiplayBroadcastPlayer_id ||
           id == KmMultiplayUser::m_KmMultiplayUser_id || id == KmMultiplayFire::m_KmMultiplayFire_id ||
           id == KmMultiplayServerPlayerID::m_KmMultiplayServerPlayerID_id ||
           id == KmMultiplayScores::m_KmMultiplayScores_id;
}

void KcClient::OnServerMessage(KcPtr<KmBase> message)
{
    // Tables and hooks are touched only in game; a game message in another state is dropped, not
    // kept for later.
    if (m_state != state_in_game || !message)
        return;
    const unsigned id = message->ID();
    KiSim* proxy = nullptr;
    // For these messages the sender is the id of the sim concerned, not of a player. Past this
    // test the proxy is set for every branch that uses it.
    if (NamesProxy(id) && !m_proxies.Find(message->Sender(), proxy))
        return;
    if (id == KmMultiplayCreateSim::m_KmMultiplayCreateSim_id) {
        OnCreateSim(static_cast<const KmMultiplayCreateSim&>(*message));
    } else if (id == KmMultiplayDestroySim::m_KmMultiplayDestroySim_id) {
        OnSimDestruction(proxy, 0);
    } else if (id == KmMultiplayUpdateSim::m_KmMultiplayUpdateSim_id) {
        // The role test must come first, because TakeUpdate records the stamp and delay in the
        // memento as it accepts an update.
        if (IsMirror(*proxy) && TakeUpdate(*proxy, static_cast<const KmMultiplayUpdateSim&>(*message)))
            ReadPacket(*proxy, static_cast<const KmMultiplay&>(*message));
    } else if (id == KmMultiplayCollisionSim::m_KmMultiplayCollisionSim_id) {
        if (IsMirror(*proxy))
            ReadPacket(*proxy, static_cast<const KmMultiplay&>(*message));
    } else if (id == KmMultiplayDestroyPlayer::m_KmMultiplayDestroyPlayer_id) {
        const auto& destroy = static_cast<const KmMultiplayDestroyPlayer&>(*message);
        // The attacker arrives as a server id and is translated before the sim's entries go; an
        // unknown one becomes 0.
        OnSimDestruction(proxy, ResolveProxyID(destroy.LastAttacker()));
    } else if (id == KmMultiplayBroadcastPlayer::m_KmMultiplayBroadcastPlayer_id) {
        const auto& text = static_cast<const KmMultiplayBroadcastPlayer&>(*message);
        ForwardBroadcastMessage(text.BcastMessage(), text.Sender(), text.MessageType());
    } else if (id == KmMultiplayRespawnSim::m_KmMultiplayRespawnSim_id) {
        OnRespawnSim(*proxy, static_cast<const KmMultiplayRespawnSim&>(*message));
    } else if (id == KmMultiplayUser::m_KmMultiplayUser_id) {
        const auto& user = static_cast<const KmMultiplayUser&>(*message);
        // The sender is translated to a local id here, whereas the broadcast and fire branches
        // hand on their ids as received, so an override of those hooks must resolve them itself.
        OnUserMessage(ResolveProxyID(user.Sender()), user.UserType(), user.UserData());
    } else if (id == KmMultiplayFire::m_KmMultiplayFire_id) {
        const auto& fire = static_cast<const KmMultiplayFire&>(*message);
        OnFire(fire.Sender(), fire.WeaponName(), fire.TargetID(), fire.TargetName());
    } else if (id == KmMultiplayServerPlayerID::m_KmMultiplayServerPlayerID_id) {
        OnServerPlayerID(message->Sender());
    } else if (id == KmMultiplayScores::m_KmMultiplayScores_id) {
        const auto& scores = static_cast<const KmMultiplayScores&>(*message);
        // The rows are stored before the hook runs, so EndGameInfo() returns the latest scores
        // during the game as well.
        m_end_game_rows = scores.Info();
        OnScores(m_end_game_rows, scores.WinningTeam());
    }
}

void KcClient::OnCreateSim(const KmMultiplayCreateSim& create)
{
    KcWorld* world = World();
    const unsigned server_id = create.Sender();
    // A create sent again after a resend request finds its proxy made; a
    // second proxy would orphan the first.
    if (!world || m_proxies.Contains(server_id))
        return;
    // The server names a file to load here: a template, and nothing else.
    if (!KIsPlainINITemplate(create.TemplateName())) {
        KTrace(3, "Refused sim template \"%s\"\n", create.TemplateName().CString());
        return;
    }
    KiSim* sim = KiSim::Create(create.TemplateName());
    if (!sim) {
        KTrace(3, "Failed to create sim \"%s\"\n", create.TemplateName().CString());
        return;
    }
    sim->SetNetRole(create.ServerSim() ? KiSim::net_role_server_sim : KiSim::net_role_proxy);
    sim->SetRemoteID(server_id);
    KcBitArchive archive(KcArchive::Load);
    KLoadBits(archive, create.Data());
    // Both packets share one bit stream: the update starts where the create packet ends, so the
    // reads cannot be swapped. SendOwnSim writes in the same order.
    sim->ReadCreatePacket(archive);
    sim->ReadUpdatePacket(archive, create.TimeStamp());
    world->AddSim(sim);
    // Filed after the packets are read, so that the memento starts from the received state and not
    // from the template's.
    AddProxy(*sim, server_id);
    if (sim->NetRole() == KiSim::net_role_proxy && IsPlayerSim(sim))
        OnNewPlayer(sim);
}

void KcClient::ReadPacket(KiSim& proxy, const KmMultiplay& message)
{
    KLoadBits(m_packet_reader, PacketOf(message));
    if (message.ID() == KmMultiplayUpdateSim::m_KmMultiplayUpdateSim_id)
        proxy.ReadUpdatePacket(m_packet_reader, message.TimeStamp());
    else
        proxy.ReadCollisionPacket(m_packet_reader);
}

bool KcClient::TakeUpdate(const KiSim& proxy, const KmMultiplayUpdateSim& update) const
{
    // A stamp or delay that is no number would let every later update
    // through, however old.
    const float stamp = update.TimeStamp();
    if (!std::isfinite(stamp) || !std::isfinite(update.Delta()))
        return false;
    KiSimMemento* memento = MementoFromSim(proxy.ID());
    // With no memento there is no earlier stamp to compare, so every finite update is accepted.
    if (!memento)
        return true;
    // An equal stamp passes: after 12.4, an update of 12.3 is refused and another of 12.4 is
    // taken. A stored NaN would make this comparison false for good, hence the finite test above.
    if (memento->LastUpdateTime() > stamp)
        return false;
    memento->SetNetworkDelay(update.Delta());
    memento->SetLastUpdateTime(stamp);
    return true;
}

void KcClient::OnRespawnSim(KiSim& proxy, const KmMultiplayRespawnSim& respawn)
{
    const KcGenericVector<double> position = respawn.Position();
    // A position with a non-finite part drops the whole respawn, hook included.
    if (!KFinite(position))
        return;
    proxy.SetPosition(position);
    // The hook gets the local id. There is no role test on this path, so an own sim is moved too.
    OnRespawn(ResolveProxyID(respawn.Sender()));
}

void KcClient::OnServerPlayerID(unsigned server_id)
{
    // Kept even when the sim is not found, since ResolveProxyID needs only the two ids.
    m_own_player_server_id = server_id;
    if (KiSim* own = dynamic_cast<KiSim*>(KcRegistry::Instance().FindInstance(m_own_player)))
        own->SetRemoteID(server_id);
}

// ---- Updates to the server ----

void KcClient::UpdateWorldToServer()
{
    // One stamp serves the sims and most queues of this pass, so their messages agree on the time.
    const float now = GameStamp();
    // Runs even without a world, in which case every sim with a memento counts as gone.
    SendGoneSims();
    if (KcWorld* world = World()) {
        for (KcCompactArrayIterator<KiSim*> it = world->Sims(); !it.IsDone(); it.Next()) {
            KiSim& sim = *it.Current();
            if (sim.NetRole() == KiSim::net_role_client_owned && sim.IsSimFlagSet(KiSim::sim_transmit))
                SendOwnSim(sim, now);
            else if (sim.NetRole() == KiSim::net_role_server_sim)
                SendCollision(sim, now);
        }
    }
    SendQueues(now);
}

void KcClient::SendGoneSims()
{
    KcWorld* world = World();
    // Ids are collected first, because removing entries during the walk would pull the node from
    // under it.
    KcList<unsigned> gone;
    for (auto* node = m_mementos.FirstNode(); node; node = m_mementos.NextNode(node)) {
        // Looked up by id in the registry, since the sim may already be deleted and a stored
        // pointer to it could dangle.
        const auto* sim = dynamic_cast<const KiSim*>(KcRegistry::Instance().FindInstance(node->m_key));
        if (!world || !world->ContainsSim(sim))
            gone.AddTail(node->m_key);
    }
    for (const unsigned id : gone) {
        SendToServer(new KmMultiplayDestroySim(id, GameStamp()), true);
        // The tables are cleaned by id for the same reason: ForgetSim needs a live sim to read its
        // ids from.
        unsigned server_id = 0;
        if (m_reverse_proxies.Find(id, server_id))
            m_proxies.Remove(server_id);
        m_reverse_proxies.Remove(id);
        delete m_mementos.Lookup(id);
        m_mementos.Remove(id);
    }
}

void KcClient::SendOwnSim(KiSim& sim, float now)
{
    // Own sims are filed under their own id, so that a server message naming that id finds them.
    if (!m_proxies.Contains(sim.ID()))
        m_proxies[sim.ID()] = &sim;
    KcBitArchive archive(KcArchive::Store);
    KiSimMemento* memento = MementoFromSim(sim.ID());
    if (!memento) {
        // A sim that keeps no memento cannot be updated; it is never created
        // either, or it would be created again every pass.
        memento = sim.CreateMemento();
        if (!memento)
            return;
        // The first pass sends the create packet followed by a complete update in one archive,
        // guaranteed. Filing the memento afterwards makes the next pass take the update path.
        sim.WriteCreatePacket(archive);
        bool complete = true;
        sim.WriteUpdatePacket(archive, *memento, complete);
        SendToServer(new KmMultiplayCreateSim(sim.ID(), now, sim.TemplateName(), false, archive), true);
        m_mementos[sim.ID()] = memento;
        return;
    }
    if (!sim.IsSimFlagSet(KiSim::sim_update))
        return;
    // The memento is carried forward to the present before the packet is written against it: one
    // at 12.25 with now at 12.5 is simulated for 0.25.
    const float delta = now - memento->Time();
    memento->Simulate(delta);
    bool complete = false;
    // Nothing is sent when the sim reports no packet to write. Updates are not guaranteed, unlike
    // the create.
    if (sim.WriteUpdatePacket(archive, *memento, complete))
        SendToServer(new KmMultiplayUpdateSim(sim.ID(), now, delta, false, archive), false);
}

void KcClient::SendCollision(KiSim& sim, float now)
{
    KiSimMemento* memento = MementoFromSim(sim.ID());
    if (!memento || !memento->Collided())
        return;
    // Lowered so that one collision is sent once and not again on each pass.
    memento->ResetCollisionFlag();
    KcBitArchive archive(KcArchive::Store);
    sim.WriteCollisionPacket(archive, *memento);
    // The server knows the sim by its own id, so the proxy's local id is translated back.
    SendToServer(new KmMultiplayCollisionSim(ResolveProxyID(sim.ID()), now, archive), false);
}

void KcClient::SendQueues(float now)
{
    for (const KcMultiplayFire& fire : m_fire)
        SendToServer(new KmMultiplayFire(fire.SenderID(), now, fire.WeaponName(), fire.TargetID(), fire.TargetName()),
                     false);
    m_fire.RemoveAll();
    for (const sBroadcast& text : m_broadcasts) {
        if (text.m_team.IsEmpty())
            SendToServer(new KmMultiplayBroadcastPlayer(text.m_sender, now, text.m_message, text.m_type), false);
        else
            SendToServer(new KmMultiplayBroadcastTeam(text.m_sender, now, text.m_message, text.m_team, text.m_type),
                         false);
    }
    m_broadcasts.RemoveAll();
    SendUserMessages();
    // The sender is 0 because the request comes from no sim; the wanted server id is the last
    // argument.
    for (const unsigned server_id : m_resend_requests)
        SendToServer(new KmMultiplayResendRequest(0, now, server_id), false);
    m_resend_requests.RemoveAll();
}

void KcClient::SendUserMessages()
{
    // User messages also go out when there is no world, and then carry a stamp of 0.
    const float stamp = World() ? GameStamp() : 0.0f;
    for (const sUserMessage& user : m_user_messages)
        SendToServer(new KmMultiplayUser(user.m_id, stamp, user.m_type, user.m_data), false);
    m_user_messages.RemoveAll();
}

// ---- Proxy and memento tables ----

void KcClient::OnSimDestruction(KiSim* sim, unsigned)
{
    if (!sim)
        return;
    // The memento goes too, so SendGoneSims sends no destroy message when the sim later leaves the
    // world. With the local role, UpdateWorldToServer passes over the sim.
    ForgetSim(*sim);
    sim->SetNetRole(KiSim::net_role_local);
    sim->ClearSimFlag(KiSim::sim_transmit);
}

void KcClient::OnCollision(KiSim& sim, KiSim& other, const KcGenericVector<double>& point,
                           const KcGenericVector<float>& normal)
{
    KiSimMemento* memento = MementoFromSim(sim.ID());
    if (memento)
        memento->SetCollisionInfo(other, point, normal);
}

KiSimMemento* KcClient::MementoFromSim(unsigned id) const
{
    KiSimMemento* memento = nullptr;
    m_mementos.Find(id, memento);
    return memento;
}

unsigned KcClient::ResolveProxyID(unsigned id) const
{
    // The order of the lookups decides for an id that fits both ways: a server id wins over a
    // local one. For a proxy with local id 40 filed under 900, 900 gives 40, and 40 gives 900
    // unless 40 is itself a key in the proxy table.
    if (id != 0 && id == m_own_player_server_id)
        return m_own_player;
    KiSim* proxy = nullptr;
    if (m_proxies.Find(id, proxy))
        return proxy->ID();
    unsigned server_id = 0;
    m_reverse_proxies.Find(id, server_id);
    return server_id;
}

void KcClient::RemoveFromProxyTable(KiSim* sim)
{
    if (sim)
        ForgetSim(*sim);
}

void KcClient::AddProxy(KiSim& proxy, unsigned server_id)
{
    // Clears earlier entries first; otherwise filing the sim again would overwrite the pointer to
    // its owned memento and leak it.
    ForgetSim(proxy);
    m_proxies[server_id] = &proxy;
    m_reverse_proxies[proxy.ID()] = server_id;
    KiSimMemento* memento = proxy.CreateMemento();
    // The proxy stays filed without a memento: updates still reach it, but its collisions are not
    // reported.
    if (!memento)
        return;
    proxy.UpdateMemento(*memento);
    m_mementos[proxy.ID()] = memento;
}

void KcClient::ForgetSim(const KiSim& sim)
{
    // Only the sim's own entries: another proxy may be filed under an id
    // equal to this sim's remote id.
    KiSim* filed = nullptr;
    // Proxies are filed under the remote id and own sims under the local id, so both keys are
    // tried.
    if (m_proxies.Find(sim.RemoteID(), filed) && filed == &sim)
        m_proxies.Remove(sim.RemoteID());
    if (m_proxies.Find(sim.ID(), filed) && filed == &sim)
        m_proxies.Remove(sim.ID());
    m_reverse_proxies.Remove(sim.ID());
    KiSimMemento* memento = nullptr;
    if (m_mementos.Find(sim.ID(), memento)) {
        delete memento;
        m_mementos.Remove(sim.ID());
    }
}
