/*
 * Runs the host's side of a session. Each Tick lets the device deliver its messages, advances the
 * world, answers queries and, once more than 100 ms have passed, runs an update pass. Messages
 * change a client's record at once, while the pass drives it onward: it asks a new client for its
 * info, resends or gives up on unanswered control messages, and updates clients in the game. A
 * client goes from connected through awaiting info and loading to in game, or to rejected. Nothing
 * moves until Start has been called.
 */
#include "engine/net/Server.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "engine/net/ControlMessages.h"
#include "engine/net/GameMessages.h"
#include "engine/net/NetworkDevice.h"
#include "engine/net/NetworkMessages.h"
#include "engine/net/ServerResolver.h"
#include "engine/utils/BitArchive.h"
#include "engine/utils/Debug.h"
#include "engine/utils/NativeTime.h"
#include "engine/utils/Registry.h"
#include "engine/world/MultiplayMessages.h"
#include "engine/world/Sim.h"
#include "engine/world/SimMemento.h"
#include "engine/world/World.h"

KcArray<KcString> KcServer::m_cycle_packages;
bool KcServer::m_ai_bots = true;
float KcServer::m_ai_bots_skill = 0.6f;
bool KcServer::m_arcade_mode = false;
int KcServer::m_ai_bots_count = 0;
int KcServer::m_query_port = 26900;
KcString KcServer::m_query_location = "UK";
KcString KcServer::m_query_address;
KcTimer KcServer::m_pass_timer;

KM_DEFINE_CLASS(KcServer, KcObject);
// The values above are defaults, which these named properties can replace. They are static, so
// they outlive a server and apply to the next one.
KM_BEGIN_PROPERTIES(KcServer)
KM_STATIC_PROPERTY(KcServer::m_cycle_packages, "cycle_packages", KtStringArray),
    KM_STATIC_PROPERTY(KcServer::m_ai_bots, "ai_bots", KtBool),
    KM_STATIC_PROPERTY(KcServer::m_ai_bots_skill, "ai_bots_skill", KtFloat),
    KM_STATIC_PROPERTY(KcServer::m_arcade_mode, "arcade_mode", KtBool),
    KM_STATIC_PROPERTY(KcServer::m_ai_bots_count, "ai_bots_count", KtInt),
    KM_STATIC_PROPERTY(KcServer::m_query_port, "query_port", KtInt),
    KM_STATIC_PROPERTY(KcServer::m_query_location, "query_location", KtString),
    KM_STATIC_PROPERTY(KcServer::m_query_address, "query_address", KtString), KM_END_PROPERTIES(KcServer, KcObject);

namespace
{
// Kinds of ping, carried in the ping's sender field.
constexpr unsigned ping_answer = 0;
constexpr unsigned ping_from_server = 1;
constexpr unsigned ping_from_client = 2;

// What only a server sends: a client's copy of one is forged or confused.
bool IsServerOnly(const KmBase& message)
{
    // Holds addresses, so each comparison reads the id itself. The match is on the exact id, not
    // on the kind: a new message that only a server sends needs its own entry here.
    static const unsigned* const ids[] = {
        &KmMultiplaySendClientInfo::m_KmMultiplaySendClientInfo_id,
        &KmMultiplayWorldInfo::m_KmMultiplayWorldInfo_id,
        &KmMultiplayRejected::m_KmMultiplayRejected_id,
        &KmMultiplayEndGame::m_KmMultiplayEndGame_id,
        &KmMultiplayDestroyPlayer::m_KmMultiplayDestroyPlayer_id,
        &KmMultiplayRespawnSim::m_KmMultiplayRespawnSim_id,
        &KmMultiplayServerPlayerID::m_KmMultiplayServerPlayerID_id,
        &KmMultiplayScores::m_KmMultiplayScores_id,
    };
    return std::any_of(std::begin(ids), std::end(ids), [&](const unsigned* id) { return message.ID() == *id; });
}

// Game messages count only from a client in the game; one loading may
// already talk to the game's scripts.
bool TakesGameMessage(const KcServer::Client& client, const KmBase& message)
{
    return client.m_state == KcServer::client_in_game ||
           (client.m_state == KcServer::client_loading && message.ID() == KmMultiplayUser::m_KmMultiplayUser_id);
}

float Now()
{
    return KcServer::PingTime() * 0.001f;
}
}  // namespace

// The object id stays 0 until the client reports ready, and without a player sim the client is
// left out of ClientCount.
KcServer::Client::Client(unsigned char id)
    : m_id(id), m_object_id(0), m_p_player_sim(nullptr), m_last_attacker(0), m_state(client_connected),
      m_resend_count(0), m_control_time(0), m_last_update_stamp(0), m_latency(0), m_ping_enabled(false),
      m_pings_received(0), m_ping_sequence(0), m_killed_count(0), m_frag_count(0), m_flags_count(0), m_team("none"),
      m_ping(0), m_skill(0), m_relay_entries(0)
{}

KcServer::Client::~Client()
{
    // The proxies belong to the world they were added to.
    for (auto* node = m_known_sims.FirstNode(); node; node = m_known_sims.NextNode(node))
        delete node->m_value;
}

KcServer::KcServer()
    : m_p_network_device(nullptr), m_running(false), m_p_world(nullptr), m_ping_counter(0), m_end_game_pending(false),
      m_debug_mode(0), m_max_players(0), m_game_mode("openplaying"), m_game_type("DM"), m_frag_limit(0),
      m_time_limit(0), m_teamplay(0), m_cycle_index(0), m_client_pinging(true), m_p_reporter(nullptr)
{
    KcRegistry::Instance().SetUniqueMachineID(1);
    KcServerResolver::Create();
    KcServerResolver::Instance()->m_p_server = this;
    // The timer is static and may still hold an earlier server's time, so each new server restarts
    // it.
    m_pass_timer.Reset();
    m_pass_timer.Start();
}

// Frees the client records but touches neither the world nor the session; Terminate takes those
// down.
KcServer::~KcServer()
{
    // The kit must never call back into a server that is gone.
    StopReporting();
    for (auto* node = m_clients.FirstNode(); node; node = m_clients.NextNode(node))
        delete node->m_value;
    const KcServerResolver* resolver = KcServerResolver::Instance();
    // A server made later puts itself in the resolver, so the resolver is destroyed only while it
    // still names this one.
    if (resolver && resolver->Server() == this)
        KcServerResolver::Destroy();
}

// Answers null before Initialise, after the device is gone and once another has replaced it, so
// callers test the result at each use.
KiNetworkDevice* KcServer::Device() const
{
    // Not owned: a device destroyed since is never reached.
    return m_p_network_device == KiNetworkDevice::Instance() ? m_p_network_device : nullptr;
}

unsigned KcServer::PingTime()
{
    return KnTimeWin32::AppTime();
}

unsigned KcServer::ClientCount() const
{
    unsigned count = 0;
    for (auto* node = m_clients.FirstNode(); node; node = m_clients.NextNode(node))
        count += node->m_value->m_p_player_sim != nullptr;
    return count;
}

// Brings things up in the order session, world, reporting, and each failure takes down what the
// earlier steps opened. In a lobby session the device already has its session, so the protocol is
// not looked at. Success does not start the server; Start does.
bool KcServer::Initialise(const KcString& world_name, const KcString& protocol, const KcString& session_name,
                          unsigned max_players)
{
    m_p_network_device = KiNetworkDevice::Instance();
    if (!m_p_network_device) {
        KTrace(1, "Failed to set protocol with network device.\n");
        return false;
    }
    if (m_p_network_device->IsLobbySession()) {
        if (!m_p_network_device->JoinLobbySession(ID()))
            return false;
    } else if (!HostSession(protocol, session_name, max_players)) {
        return false;
    }
    m_world_name = world_name;
    m_max_players = max_players;
    m_session_name = session_name;
    m_p_world = CreateWorld(world_name);
    if (!m_p_world) {
        KTrace(0, "Server failed to create world \"%s\"\n", world_name.CString());
        m_p_network_device->EndSession();
        return false;
    }
    m_p_world->SetName(world_name);
    if (!StartReporting()) {
        // Nobody could find a server that answers no queries: take it down.
        KTrace(1, "Gamespy failed to initialise\n");
        DestroyWorld(m_p_world);
        m_p_world = nullptr;
        m_p_network_device->EndSession();
        return false;
    }
    m_end_game_pending = false;
    return true;
}

bool KcServer::HostSession(const KcString& protocol, const KcString& session_name, unsigned max_players)
{
    // The first protocol whose name holds the one asked for.
    int index = 0;
    const KcList<KcString> protocols = KiNetworkDevice::Protocols();
    auto* node = protocols.Head();
    // Counts along with the walk, because the device selects a protocol by its position: asking
    // for "TCP" among "IPX" and "TCP/IP" stops at index 1. Running off the end means no match.
    for (; node && !KcList<KcString>::Value(node).Contains(protocol.CString()); node = KcList<KcString>::Next(node))
        ++index;
    if (!node) {
        KTrace(1, "No protocol specified in server INI file.\n");
        return false;
    }
    if (!m_p_network_device->SetProtocol(index)) {
        KTrace(1, "Failed to set protocol with network device.\n");
        return false;
    }
    if (!m_p_network_device->ConnectToAddress("")) {
        KTrace(1, "Failed to connect to protocol.\n");
        return false;
    }
    const KcString name = session_name.IsEmpty() ? KcString("Orrery II game") : session_name;
    // A limit of 0 asks the device for 8 players.
    if (!m_p_network_device->HostSession(name, ID(), max_players ? int(max_players) : 8)) {
        KTrace(1, "Failed to begin network session\n");
        return false;
    }
    return true;
}

// The "exiting" mode is signalled first, while there is still a reporter to pass it on. The server
// is stopped before its world is destroyed, since Stop calls into the world.
void KcServer::Terminate()
{
    if (IsReporting()) {
        m_game_mode = "exiting";
        SignalStateChange();
    }
    if (m_running)
        Stop();
    // The world can be null here, after SetWorld with null for example, so an override of
    // DestroyWorld must accept null as the base's delete does.
    DestroyWorld(m_p_world);
    m_p_world = nullptr;
    if (KiNetworkDevice* device = Device())
        device->EndSession();
    StopReporting();
}

// Only swaps the pointer: the previous world is neither stopped nor deleted here, so the caller
// has to deal with it.
void KcServer::SetWorld(KcWorld* world, const KcString& name)
{
    m_p_world = world;
    m_world_name = name;
    if (!world)
        return;
    world->SetName(name);
    if (m_running)
        world->Start();
}

KcString KcServer::PackageName() const
{
    return KcString();
}

void KcServer::OnPlayerLeave(KiSim*) {}

unsigned KcServer::ProtocolVersion() const
{
    return 0;
}

// A second call does nothing, so the world is not started twice. A world set later is started by
// SetWorld, which looks at m_running.
void KcServer::Start()
{
    if (m_running)
        return;
    if (m_p_world)
        m_p_world->Start();
    m_running = true;
}

void KcServer::Stop()
{
    if (!m_running)
        return;
    if (m_p_world)
        m_p_world->Stop();
    m_running = false;
}

// The device comes first, so that the world's step already sees what the clients sent. A stopped
// server returns at once and then neither receives messages nor answers queries.
void KcServer::Tick()
{
    if (!m_running)
        return;
    if (KiNetworkDevice* device = Device())
        device->Update();
    if (m_p_world)
        m_p_world->Tick();
    ProcessQueries();
    if (m_pass_timer.ElapsedMilliseconds() <= m_pass_interval)
        return;
    // Reset before the pass, so the interval runs from the start of one pass to the start of the
    // next. Time lost to a late tick is not made up by extra passes.
    m_pass_timer.Reset();
    RunUpdatePass();
}

// Maintains every client first and removes the finished ones only after the loop over known sims,
// so no table entry is taken out by this method while it is being walked.
void KcServer::RunUpdatePass()
{
    // By id, not by record: a device may report a departure while it is
    // being told to drop a client.
    KcList<unsigned> ids;
    for (auto* node = m_clients.FirstNode(); node; node = m_clients.NextNode(node))
        ids.AddTail(node->m_key);
    KcList<unsigned> finished;
    for (unsigned id : ids) {
        Client* client = FindClient(static_cast<unsigned char>(id));
        if (client && client->m_state != client_finished)
            MaintainClient(*client);
        // Looked up again because maintaining the client may have removed its record, which would
        // leave the earlier pointer dangling.
        client = FindClient(static_cast<unsigned char>(id));
        if (client && client->m_state == client_finished)
            finished.AddTail(id);
    }
    for (auto* node = m_clients.FirstNode(); node; node = m_clients.NextNode(node)) {
        KcMap<unsigned, KiSimMemento*>& known_sims = node->m_value->m_known_sims;
        for (auto* known = known_sims.FirstNode(); known; known = known_sims.NextNode(known)) {
            known->m_value->ResetCollisionFlag();
            // A sim known to three clients is reported three times in a pass, and an id that no
            // longer names a sim is reported as null.
            OnSimUpdatesSent(dynamic_cast<KiSim*>(KcRegistry::Instance().FindInstance(known->m_key)));
        }
    }
    for (unsigned id : finished) {
        // The record is found through the table, so it has to be deleted before its entry is
        // removed.
        delete FindClient(static_cast<unsigned char>(id));
        m_clients.Remove(id);
    }
    // Emptied only after all clients have been maintained, so that each one in the game is offered
    // the same queued shots and texts.
    EmptyFireQueue();
    EmptyRelayQueues();
    RunRuleSteps();
}

void KcServer::OnSimUpdatesSent(KiSim*) {}

KcString KcServer::QueryKey() const
{
    return KcString();
}

// Sorts by kind: what is neither a multiplayer control message nor a game message is taken as the
// device's own and needs no client record. The rest needs a known sender and must not be a
// server-only message. Control messages then pass in any state, game messages only where
// TakesGameMessage allows them.
void KcServer::OnMessage(KcPtr<KmBase> message)
{
    if (!message)
        return;
    const bool control = message->IsKindOf(KmMultiplayControl::m_KmMultiplayControl_id);
    if (!control && !message->IsKindOf(KmMultiplay::m_KmMultiplay_id)) {
        OnNetworkDeviceControlMessage(message);
        return;
    }
    // Only a connected client's messages count; its player id is what the
    // device stamped on the message.
    Client* client = FindClient(message->SenderPlayer());
    if (!client || IsServerOnly(*message))
        return;
    if (control)
        OnClientControlMessage(*client, message);
    else if (TakesGameMessage(*client, *message))
        OnClientMessage(*client, message);
}

void KcServer::OnNetworkDeviceControlMessage(KcPtr<KmBase> message)
{
    // The casts below rely on the exact id having been compared first.
    if (message->ID() == KmNetworkClientJoin::m_KmNetworkClientJoin_id)
        OnClientConnect(static_cast<const KmNetworkClientJoin&>(*message).ClientUID());
    else if (message->ID() == KmNetworkClientLeave::m_KmNetworkClientLeave_id)
        OnClientDisconnect(static_cast<const KmNetworkClientLeave&>(*message).ClientUID());
    else if (message->ID() == KmNetworkSessionLost::m_KmNetworkSessionLost_id)
        OnSessionLost();
    else
        KTrace(4, "Unknown control message %s\n", message->Name());
}

// Only creates the record, and sends nothing: the next update pass finds it in client_connected
// and asks for the client's info. A repeated join keeps the existing record and its progress.
void KcServer::OnClientConnect(unsigned char id)
{
    KTrace(3, "Client %d tried to connect to the server...\n", id);
    if (m_clients.Contains(id)) {
        KTrace(3, "WARNING: Client %d is already connected - ignoring\n", id);
        return;
    }
    Client* client = new Client(id);
    SetClientDefaults(*client);
    m_clients[id] = client;
    KTrace(3, "Client %d connected to the server\n", id);
    SignalStateChange();
}

void KcServer::OnClientDisconnect(unsigned char id)
{
    DropClient(id, true);
}

// Ends the session only; the world and the client records stay until they are taken down
// elsewhere.
void KcServer::OnSessionLost()
{
    if (KiNetworkDevice* device = Device())
        device->EndSession();
}

// Resets the handshake, the ping samples and the scores. The sim maps, the object id and the
// player sim are left alone, so this does not detach a client from the world.
void KcServer::SetClientDefaults(Client& client)
{
    client.m_state = client_connected;
    client.m_resend_count = 0;
    client.m_pending_control = KcPtr<KmBase>();
    client.m_latency_samples.RemoveAll();
    client.m_resend_requests.RemoveAll();
    client.m_player_id_pending = false;
    client.m_pings_received = 0;
    client.m_ping_sequence = 0;
    client.m_killed_count = 0;
    client.m_frag_count = 0;
    client.m_flags_count = 0;
    client.m_name.MakeEmpty();
    // Broadcasts leave out clients without a team name, so a new client gets a name rather than an
    // empty string.
    client.m_team = "none";
    client.m_relay_entries = 0;
}

// One step of the client's state machine per pass. The states that wait for an answer share the
// timeout check; a client in the game has no control timeout and gets the world instead.
void KcServer::MaintainClient(Client& client)
{
    switch (client.m_state) {
    case client_finished: break;
    case client_connected:
        SendControlMessage(client, KcPtr<KmBase>(new KmMultiplaySendClientInfo(ID())));
        client.m_state = client_awaiting_info;
        break;
    case client_awaiting_info:
    case client_loading:
    case client_rejected: CheckControlTimeout(client); break;
    case client_in_game: UpdateWorldToClient(client); break;
    default: KTrace(3, "Unknown state %d for client %d - cannot maintain client\n", client.m_state, client.m_id);
    }
}

// Makes the message the pending one, replacing whatever was waiting, and gives it a fresh count of
// resends and a fresh timeout. The message must not be null, as its name is traced.
void KcServer::SendControlMessage(Client& client, KcPtr<KmBase> message)
{
    client.m_resend_count = 0;
    client.m_pending_control = message;
    if (KiNetworkDevice* device = Device())
        device->SendControlMessage(client.m_id, message);
    client.m_control_time = Now();
    KTrace(5, "Sent control message %s to client %d\n", message->Name(), client.m_id);
}

bool KcServer::ResendControlMessage(Client& client)
{
    // The count rises before the test, so three resends go out and the fourth call fails. An
    // unanswered message sent at 0 s is repeated just after 15, 30 and 45 s, and the client is
    // rejected just after 60 s.
    if (++client.m_resend_count > m_control_resend_limit || !client.m_pending_control)
        return false;
    if (KiNetworkDevice* device = Device())
        device->SendControlMessage(client.m_id, client.m_pending_control);
    client.m_control_time = Now();
    KTrace(5, "Resent control message %s to client %d, %d resend(s) remaining\n", client.m_pending_control->Name(),
           client.m_id, int(m_control_resend_limit - client.m_resend_count));
    return true;
}

void KcServer::CheckControlTimeout(Client& client)
{
    if (!client.m_pending_control || !(Now() - client.m_control_time > m_control_timeout))
        return;
    KTrace(3, "Control connection to client %d has timed out after %lg seconds. Resending...\n", client.m_id,
           double(m_control_timeout));
    // The pending message is now the rejection itself, so the client has had the whole timeout to
    // receive the reason before it is cut off.
    if (client.m_state == client_rejected) {
        // The time is not renewed: every pass asks again until the device
        // reports the client gone.
        if (KiNetworkDevice* device = Device())
            device->DisconnectClient(client.m_id);
        KTrace(0, "Disconnected client %d\n", client.m_id);
        return;
    }
    if (!ResendControlMessage(client)) {
        Reject(client, "Control connection timed out");
        KTrace(0, "Rejecting client %d due to timeout\n", client.m_id);
    }
}

// The rejection becomes the pending message, which starts the wait that ends in
// CheckControlTimeout disconnecting the client.
void KcServer::Reject(Client& client, const KcString& reason)
{
    SendControlMessage(client, KcPtr<KmBase>(new KmMultiplayRejected(ID(), reason)));
    client.m_state = client_rejected;
}

// The first call leaves the connection up so that the reason can arrive; a call for a client
// already rejected cuts it off without waiting for the timeout.
void KcServer::RejectClient(unsigned char id, const KcString& reason)
{
    Client* client = FindClient(id);
    if (!client)
        return;
    if (client->m_state != client_rejected) {
        Reject(*client, reason);
        return;
    }
    if (KiNetworkDevice* device = Device())
        device->DisconnectClient(id);
    KTrace(3, "Disconnected client %d reason: %s\n", id, reason.CString());
    client->m_state = client_finished;
}

// Takes only the message that the current state waits for. A resent request can therefore draw two
// answers without harm: a second client info arrives in client_loading and is ignored.
void KcServer::OnClientControlMessage(Client& client, KcPtr<KmBase> message)
{
    const unsigned id = message->ID();
    switch (client.m_state) {
    case client_awaiting_info:
        if (id == KmMultiplayClientInfo::m_KmMultiplayClientInfo_id)
            AcceptClientInfo(client, message);
        break;
    case client_loading:
        if (id == KmMultiplayClientReply::m_KmMultiplayClientReply_id) {
            // Keeps a slow loader alive: each reply restarts the 15 seconds, but resends already
            // used are not given back.
            client.m_control_time = Now();
        } else if (id == KmMultiplayClientReady::m_KmMultiplayClientReady_id) {
            client.m_state = client_in_game;
            // The sender of this message is the client's own object, and pings are addressed to it
            // from now on. The world info stays pending, but no timeout is checked in this state.
            client.m_object_id = message->Sender();
            if (KiNetworkDevice* device = Device())
                device->SetPlayerJoined(client.m_id);
        }
        break;
    case client_in_game: break;
    default: KTrace(3, "Unexpected control message received and ignored byclient (#%d)\n", client.m_id);
    }
    // Outside the switch, so that pings are handled in every state, even where the message was
    // just traced as unexpected.
    if (id == KmMultiplayControlPing::m_KmMultiplayControlPing_id)
        OnPing(client, static_cast<const KmMultiplayControlPing&>(*message));
}

// On success the world info replaces the info request as the pending message, so a timeout while
// loading resends the world info. The caller has checked the message id, which the cast relies on.
void KcServer::AcceptClientInfo(Client& client, KcPtr<KmBase> message)
{
    const auto& info = static_cast<const KmMultiplayClientInfo&>(*message);
    const bool version = CheckVersion(info.Version());
    // The player is checked only when the version fits, so a client failing both is told about the
    // version.
    if (version && CheckPlayer(info.Player())) {
        SendControlMessage(client, KcPtr<KmBase>(new KmMultiplayWorldInfo(ID(), ProtocolVersion(), m_world_name,
                                                                          PackageName(), m_arcade_mode)));
        client.m_state = client_loading;
        return;
    }
    Reject(client, version ? "Player not permitted to join" : "Version not compatible");
}

bool KcServer::CheckVersion(unsigned version)
{
    return version == ProtocolVersion();
}

// The base admits everyone; an override that returns false makes AcceptClientInfo reject the
// client.
bool KcServer::CheckPlayer(const KcString&)
{
    return true;
}

void KcServer::OnPing(Client& client, const KmMultiplayControlPing& ping)
{
    if (ping.Sender() == ping_from_client)
        AnswerProbe(client, ping);
    else
        TakePingAnswer(client, ping);
}

// Returns the client's own stamp and sequence number unchanged, so the client can measure on its
// own clock, and adds the time the probe was held: received at 500 and answered at 512 gives 12.
void KcServer::AnswerProbe(Client& client, const KmMultiplayControlPing& ping)
{
    // How long the probe waited here; never less than nothing.
    const unsigned now = PingTime();
    const unsigned held = now >= ping.ReceivedTime() ? now - ping.ReceivedTime() : 0;
    unsigned first_stamp = 0;
    unsigned second_stamp = 0;
    ping.TimeStamps(first_stamp, second_stamp);
    auto* answer = new KmMultiplayControlPing(ping_answer, first_stamp, held, ping.SequenceNumber());
    if (KiNetworkDevice* device = Device())
        device->SendMessage(client.m_id, client.m_object_id, KcPtr<KmBase>(answer), false, 0);
}

void KcServer::TakePingAnswer(Client& client, const KmMultiplayControlPing& ping)
{
    ++client.m_pings_received;
    // Only the answer to the latest probe is measured; a late one is counted as received but
    // changes no latency.
    if (ping.SequenceNumber() != client.m_ping_sequence)
        return;
    // Signed milliseconds: a stamp from the future or a hold longer than the
    // round trip is no sample at all.
    const std::int64_t now = PingTime();
    unsigned first_stamp = 0;
    unsigned second_stamp = 0;
    ping.TimeStamps(first_stamp, second_stamp);
    const std::int64_t round_trip = now - std::int64_t(first_stamp);
    const std::int64_t hold = std::int64_t(second_stamp) + (now - std::int64_t(ping.ReceivedTime()));
    if (hold <= round_trip) {
        // Half the round trip without the hold, less a fixed 10 ms and never below zero. A probe
        // stamped 1000, received at 1090 and handled at 1100 with 20 in its second stamp has a
        // round trip of 100 and a hold of 30, so the sample is 0.035 - 0.01 = 0.025 s, a ping of
        // 25.
        const double sample = std::max(0.0, double(round_trip - hold) * 0.001 / 2 - 0.01);
        // Samples of a second or more are dropped. The rest go in at the head and the oldest
        // leaves from the tail, so the mean covers at most five.
        if (sample < 1.0) {
            client.m_latency_samples.AddHead(float(sample));
            if (client.m_latency_samples.Count() > m_network_latency_mean_depth)
                client.m_latency_samples.Remove(client.m_latency_samples.Tail());
        }
    }
    double sum = 0;
    for (float sample : client.m_latency_samples)
        sum += sample;
    const unsigned count = client.m_latency_samples.Count();
    client.m_latency = count ? float(sum / count) : 0.0f;
    // Whole milliseconds; the allowance keeps a float's last bit from
    // taking one off.
    client.m_ping = unsigned(sum / std::max(count, 1u) * 1000 + 0.001);
}

// The counter belongs to the server, not to the client: ten eligible calls only raise it, and the
// eleventh probes whichever client it was made for. The probe is sent without guarantee, so a lost
// one merely costs a sample.
void KcServer::SendLatencyProbe(Client& client)
{
    if (!m_client_pinging || !client.m_ping_enabled)
        return;
    if (m_ping_counter != m_ping_rate) {
        ++m_ping_counter;
        return;
    }
    m_ping_counter = 0;
    // Runs from 1 to 255 and then back to 1, so 0 remains the mark of a client not yet probed.
    client.m_ping_sequence = (client.m_ping_sequence > 254 ? 0 : client.m_ping_sequence) + 1;
    auto* probe = new KmMultiplayControlPing(ping_from_server, PingTime(), 0, client.m_ping_sequence);
    if (KiNetworkDevice* device = Device())
        device->SendMessage(client.m_id, client.m_object_id, KcPtr<KmBase>(probe), false, 0);
}

// With no world from the base, Initialise fails unless a derived server overrides this.
KcWorld* KcServer::CreateWorld(const KcString&)
{
    return nullptr;
}

void KcServer::DestroyWorld(KcWorld* world)
{
    delete world;
}

bool KcServer::IsPlayerSim(KiSim*)
{
    return false;
}

void KcServer::OnPlayerEnter(KiSim*) {}

// Dispatches on the exact id and silently drops what it does not know. OnMessage has already
// filtered by state, so for a client still loading only the user message branch is reached.
void KcServer::OnClientMessage(Client& client, KcPtr<KmBase> message)
{
    const unsigned id = message->ID();
    if (id == KmMultiplayCreateSim::m_KmMultiplayCreateSim_id)
        OnClientCreateSim(client, message);
    else if (id == KmMultiplayDestroySim::m_KmMultiplayDestroySim_id)
        OnClientDestroySim(client, message);
    else if (id == KmMultiplayUpdateSim::m_KmMultiplayUpdateSim_id)
        OnClientUpdateSim(client, message);
    else if (id == KmMultiplayCollisionSim::m_KmMultiplayCollisionSim_id)
        OnClientCollisionSim(client, message);
    else if (id == KmMultiplayFire::m_KmMultiplayFire_id)
        OnClientFire(client, message);
    else if (id == KmMultiplayResendRequest::m_KmMultiplayResendRequest_id)
        OnClientResendRequest(client, message);
    else if (id == KmMultiplayBroadcastPlayer::m_KmMultiplayBroadcastPlayer_id ||
             id == KmMultiplayBroadcastTeam::m_KmMultiplayBroadcastTeam_id)
        OnClientText(client, *message);
    else if (id == KmMultiplayUser::m_KmMultiplayUser_id)
        OnClientUserMessage(client, static_cast<const KmMultiplayUser&>(*message));
}

unsigned KcServer::FindLastAttacker(KiSim*)
{
    return 0;
}

KcServer::Client* KcServer::FindClient(unsigned char id) const
{
    // Starts as null because the result of Find is not looked at: an unknown id has to leave it
    // so.
    Client* client = nullptr;
    m_clients.Find(id, client);
    return client;
}

// Positions shift when records come or go, so an index should not be kept across a join or a
// leave.
KcServer::Client* KcServer::ClientAt(unsigned index) const
{
    auto* node = m_clients.FirstNode();
    for (; node && index; --index)
        node = m_clients.NextNode(node);
    return node ? node->m_value : nullptr;
}

// Clients without a player sim still advance the index, which keeps it in step with ClientAt: if
// the first of three records has no sim and the third matches, the answer is 2.
int KcServer::ClientIndexFromID(unsigned id) const
{
    int index = 0;
    for (auto* node = m_clients.FirstNode(); node; node = m_clients.NextNode(node), ++index)
        if (node->m_value->m_p_player_sim && node->m_value->m_p_player_sim->ID() == id)
            return index;
    return -1;
}
