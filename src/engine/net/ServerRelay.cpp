/*
 * Relays texts and user messages between the clients. What a client sends must first pass
 * TakeRelayEntry, which counts and measures it; an accepted text joins m_broadcasts, while a user
 * message goes to the OnUserMessage hook. The two Update methods walk the queues for one client at
 * a time and leave the entries in place, so EmptyRelayQueues may run only after every client has
 * been served.
 */
#include <algorithm>

#include "engine/net/NetworkDevice.h"
#include "engine/net/Server.h"
#include "engine/utils/Debug.h"
#include "engine/utils/NativeTime.h"
#include "engine/utils/Registry.h"
#include "engine/world/Sim.h"

float KcServer::GameStamp()
{
    // Scales the clock's count by a thousandth: 2500 gives a stamp of 2.5.
    return static_cast<float>(KnTimeWin32::GameTime()) * 0.001f;
}

void KcServer::SendToClient(const Client& client, KmBase* message, bool guaranteed)
{
    // Takes hold of the message before the device is looked up, so that it is released even when
    // there is no device.
    KcPtr<KmBase> held(message);
    if (KiNetworkDevice* device = Device())
        device->SendMessage(client.m_id, client.m_object_id, held, guaranteed, 0);
}

void KcServer::BroadcastMessage(unsigned sender, const KcString& text,
                                KmMultiplayBroadcastPlayer::eBcastMessageType type)
{
    m_broadcasts.AddTail({text, sender, false, 0, KcString(), type});
}

void KcServer::SendClientMessage(unsigned index, const KcString& text,
                                 KmMultiplayBroadcastPlayer::eBcastMessageType type)
{
    const Client* client = ClientAt(index);
    // Stores the client's id rather than the index, since delivery compares ids. The sender is the
    // id of that client's own player sim, or 0 while it has none.
    if (client)
        m_broadcasts.AddTail({text, ClientID(index), true, client->m_id, KcString(), type});
}

void KcServer::AddUserMessage(unsigned target, unsigned type, const KcString& data)
{
    m_user_messages.AddTail({target, type, data});
}

void KcServer::EmptyRelayQueues()
{
    m_broadcasts.RemoveAll();
    m_user_messages.RemoveAll();
    // The counters go back to 0 together with the queues, which starts a new allowance for each
    // client.
    for (auto* node = m_clients.FirstNode(); node; node = m_clients.NextNode(node))
        node->m_value->m_relay_entries = 0;
}

void KcServer::UpdateBroadcastMessages(Client& client)
{
    for (const sBroadcast& entry : m_broadcasts) {
        const bool delivered = entry.m_targeted ? entry.m_player == client.m_id : entry.m_team != client.m_team;
        if (delivered)
            SendToClient(client, new KmMultiplayBroadcastPlayer(entry.m_id, GameStamp(), entry.m_text, entry.m_type),
                         false);
    }
}

void KcServer::UpdateUserMessages(Client& client)
{
    for (const sUserMessage& entry : m_user_messages) {
        // The client's own sims go by its own ids; a sim it has not been
        // sent means nothing to it.
        unsigned id = entry.m_target;
        // Find rewrites id when the target is the client's own sim. Otherwise id keeps the target,
        // and a target of 0 goes to every client.
        if (!client.m_own_sims.Find(entry.m_target, id) && id != 0 && !client.m_known_sims.Contains(id))
            continue;
        SendToClient(client, new KmMultiplayUser(id, GameStamp(), entry.m_type, entry.m_data), false);
    }
}

bool KcServer::TakeRelayEntry(Client& client, const char* kind, unsigned length, unsigned limit)
{
    // With a limit of 10, the eleventh entry finds the counter at 10, is traced and moves it to
    // 11; later ones find 11 and are dropped without a trace.
    if (client.m_relay_entries >= m_relay_entry_limit) {
        // Said once a pass; the rest of a flood goes quietly.
        if (client.m_relay_entries++ == m_relay_entry_limit)
            KTrace(3, "Client %d sent more than %u texts and user messages in one pass; dropped the rest\n",
                   client.m_id, m_relay_entry_limit);
        return false;
    }
    // Counted before the length is tested, so overlong entries use up the allowance too.
    ++client.m_relay_entries;
    if (length > limit) {
        KTrace(3, "Dropped a %s of %u characters from client %d\n", kind, length, client.m_id);
        return false;
    }
    return true;
}

unsigned KcServer::SpeakerOf(const Client& client, unsigned id) const
{
    // A client speaks through its own sims only, whatever id it names.
    KiSim* proxy = nullptr;
    if (client.m_proxies.Find(id, proxy) && proxy)
        return proxy->ID();
    // An id that is not the client's own is replaced by its player sim's rather than refused; 0
    // means it has no player sim.
    return client.m_p_player_sim ? client.m_p_player_sim->ID() : 0;
}

unsigned KcServer::UserMessageTarget(const Client& client, unsigned id) const
{
    KiSim* proxy = nullptr;
    if (client.m_proxies.Find(id, proxy) && proxy)
        return proxy->ID();
    // An entry in the known sims can outlast the sim itself, so the registry must confirm that it
    // still exists. A failed lookup gives 0, and the message still reaches OnUserMessage.
    const bool known = client.m_known_sims.Contains(id);
    return known && dynamic_cast<KiSim*>(KcRegistry::Instance().FindInstance(id)) ? id : 0;
}

void KcServer::OnClientText(Client& client, const KmBase& message)
{
    // The message's ID picks the cast below. Whatever is not a team text is taken as a player
    // broadcast, so callers must pass only these two kinds.
    const bool team_text = message.ID() == KmMultiplayBroadcastTeam::m_KmMultiplayBroadcastTeam_id;
    sBroadcast entry{KcString(), SpeakerOf(client, message.Sender()), false, 0, KcString(), {}};
    if (team_text) {
        const auto& text = static_cast<const KmMultiplayBroadcastTeam&>(message);
        entry.m_text = text.BcastMessage();
        entry.m_team = text.Team();
        entry.m_type = text.MessageType();
    } else {
        const auto& text = static_cast<const KmMultiplayBroadcastPlayer&>(message);
        entry.m_text = text.BcastMessage();
        entry.m_type = text.MessageType();
    }
    // The longer of the two is measured, so a short text with a huge team name is dropped as well.
    const unsigned length = std::max(entry.m_text.Length(), entry.m_team.Length());
    if (!TakeRelayEntry(client, "text", length, m_text_limit))
        return;
    m_broadcasts.AddTail(entry);
    KTrace(1, team_text ? "Team Message \"%s\"\n" : "Bcast Message \"%s\"\n", entry.m_text.CString());
}

void KcServer::OnClientUserMessage(Client& client, const KmMultiplayUser& message)
{
    if (!TakeRelayEntry(client, "user message", message.UserData().Length(), m_user_data_limit))
        return;
    const unsigned id = UserMessageTarget(client, message.Sender());
    KTrace(3, "User Message received: id=%u type=%d, data=\"%s\"\n", id, int(message.UserType()),
           message.UserData().CString());
    OnUserMessage(id, message.UserType(), message.UserData());
}

void KcServer::OnUserMessage(const unsigned, unsigned, const KcString&) {}
