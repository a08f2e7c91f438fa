/*
 * Takes a client from joining a session through the handshake and world creation into the game.
 * Messages mostly just change the state or store what the server said, and Tick then does the work
 * that belongs to the state. A single player client has no device and starts straight at world
 * creation, so code that sends tests the device first. The world is held as a pointer together
 * with its registry id, and World() checks one against the other before use. Initialising and
 * Start must both have happened before Tick does anything, and Terminate ends the game and allows
 * a new one.
 */
#include "engine/net/Client.h"

#include <cstdint>

#include "engine/net/ControlMessages.h"
#include "engine/net/GameMessages.h"
#include "engine/net/MultiplayPackage.h"
#include "engine/net/NetworkDevice.h"
#include "engine/net/NetworkMessages.h"
#include "engine/utils/Debug.h"
#include "engine/utils/NativeTime.h"
#include "engine/utils/Registry.h"
#include "engine/utils/Statistic.h"
#include "engine/world/Sim.h"
#include "engine/world/SimMemento.h"
#include "engine/world/World.h"

KcClient* KcClient::m_p_instance = nullptr;
KcClient::tTickRecursionSwitch KcClient::m_p_recursion_switch = nullptr;
KcArray<KcString> KcClient::m_taunts;
unsigned KcClient::m_rejected_count = 0;
unsigned KcClient::m_initialised_from_lobby_count = 0;

KM_DEFINE_CLASS(KcClient, KcObject);
KM_BEGIN_PROPERTIES(KcClient)
KM_STATIC_PROPERTY(KcClient::m_taunts, "taunts", KtStringArray), KM_END_PROPERTIES(KcClient, KcObject);

namespace
{
KcStatisticComposite g_client_memory("Client memory usage", KcStatisticRegistry::Instance().UserStatistics());
KcStatistic g_world_bytes("World bytes", &g_client_memory);
KcStatistic g_gameplay_bytes("Gameplay bytes", &g_client_memory);

// What only a client sends; a client never takes it.
bool IsClientOnly(const KmBase& message)
{
    return message.IsKindOf(KmMultiplayClientInfo::m_KmMultiplayClientInfo_id) ||
           message.IsKindOf(KmMultiplayClientReady::m_KmMultiplayClientReady_id) ||
           message.IsKindOf(KmMultiplayClientReply::m_KmMultiplayClientReply_id) ||
           message.IsKindOf(KmMultiplayBroadcastTeam::m_KmMultiplayBroadcastTeam_id) ||
           message.IsKindOf(KmMultiplayResendRequest::m_KmMultiplayResendRequest_id);
}
}  // namespace

KcClient::KcClient() : m_reverse_proxies(17) {}

// The mementos belong to the client. The instance pointer is cleared only if it names this client,
// so deleting another one leaves the current instance in place.
KcClient::~KcClient()
{
    for (auto* node = m_mementos.FirstNode(); node; node = m_mementos.NextNode(node))
        delete node->m_value;
    if (m_p_instance == this)
        m_p_instance = nullptr;
}

KcClient* KcClient::Instance()
{
    return m_p_instance;
}

// Deletes the current instance first, so pointers to it taken earlier are no longer valid.
KcClient* KcClient::Create()
{
    Destroy();
    m_p_instance = new KcClient();
    return m_p_instance;
}

void KcClient::Destroy()
{
    delete m_p_instance;
    m_p_instance = nullptr;
}

// Unlike Create, this does not delete the client it replaces.
void KcClient::SetInstance(KcClient* client)
{
    m_p_instance = client;
}

// The switch is called with true just before a world is created and with false just after.
void KcClient::SetTickRecursionSwitch(tTickRecursionSwitch recursion_switch)
{
    m_p_recursion_switch = recursion_switch;
}

void KcClient::OnMessage(KcPtr<KmBase> message)
{
    if (!message)
        return;
    // Only the rarer messages need their class's ancestry, which costs a
    // registry walk per question.
    const bool game = IsServerGameMessage(message->ID());
    if (!game && IsClientOnly(*message))
        return;
    if (!game && message->IsKindOf(KmNetworkControl::m_KmNetworkControl_id)) {
        // The device's own messages are local; the handshake's come from the
        // server alone.
        if (!message->IsKindOf(KmMultiplayControl::m_KmMultiplayControl_id) || IsFromServer(*message))
            OnServerControlMessage(message);
        return;
    }
    if (m_state == state_disconnected || IsFromServer(*message))
        OnServerMessage(message);
}

// The server's player number is set by OnConnect when the join succeeds, and reset to 0 by
// OnDisconnect.
bool KcClient::IsFromServer(const KmBase& message) const
{
    return message.SenderPlayer() == m_server_player;
}

bool KcClient::InitialiseMultiPlayer(int session)
{
    KiNetworkDevice* device = JoinableDevice();
    return device && BeginJoining(*device, device->JoinSession(session, ID()));
}

bool KcClient::InitialiseMultiPlayerFromLobby()
{
    // Counts attempts, including those that fail.
    ++m_initialised_from_lobby_count;
    KiNetworkDevice* device = JoinableDevice();
    return device && BeginJoining(*device, device->JoinLobbySession(ID()));
}

// Null for a client already initialised as well as for a missing device, so joining twice fails
// without changing the state.
KiNetworkDevice* KcClient::JoinableDevice() const
{
    return m_initialised ? nullptr : KiNetworkDevice::Instance();
}

// Nothing is changed unless the device accepted the join. The client then waits in state_joining
// until KmNetworkClientJoin arrives and OnConnect opens the handshake.
bool KcClient::BeginJoining(KiNetworkDevice& device, bool joined)
{
    if (!joined)
        return false;
    m_p_device = &device;
    m_state = state_joining;
    m_initialised = true;
    return true;
}

bool KcClient::InitialiseSinglePlayer()
{
    if (m_initialised)
        return false;
    // The null device marks a single player game: nothing is sent, and Stop takes effect.
    m_p_device = nullptr;
    m_state = state_world_to_create;
    m_initialised = true;
    return true;
}

// The world goes first, then the sims that belong to no world, and only then the session. World()
// gives null for a world already deleted elsewhere, so it is not deleted a second time.
void KcClient::Terminate()
{
    if (!m_initialised)
        return;
    if (KcWorld* world = World())
        DestroyWorld(world);
    m_p_world = nullptr;
    m_world_id = 0;
    KcWorld::DeleteWorldlessSims();
    if (m_p_device)
        m_p_device->EndSession();
    ForgetGame();
    m_initialised = false;
}

void KcClient::Start()
{
    if (m_running)
        return;
    m_update_timer.Reset();
    m_update_timer.Start();
    m_running = true;
}

// Only a game without a device can be stopped; a networked client goes on ticking and serving its
// session.
void KcClient::Stop()
{
    if (!m_p_device)
        m_running = false;
}

void KcClient::Tick()
{
    // A terminated client keeps its last state, but has no game to tick.
    if (!m_running || !m_initialised)
        return;
    // Runs before the switch, so a state changed during the update is acted on in the same tick.
    if (m_p_device)
        m_p_device->Update();
    switch (m_state) {
    case state_world_to_create: TickCreateWorld(); break;
    case state_creating_world:
        // A nested tick while the world loads: the server hears that the
        // client still lives.
        if (m_p_device) {
            SendUserMessages();
            SendControlMessage(new KmMultiplayClientReply(ID()));
        }
        break;
    case state_world_created: TickWorldCreated(); break;
    case state_in_game: TickInGame(); break;
    default: break;
    }
}

void KcClient::TickCreateWorld()
{
    // A world kept from a session that was lost while it loaded goes before
    // the next is made.
    if (KcWorld* kept = World())
        DestroyWorld(kept);
    m_p_world = nullptr;
    m_world_id = 0;
    const int heap_before = KStatisticHeapBytes().Value();
    // Set before loading begins, so a nested Tick takes the reply branch instead of starting a
    // second world.
    m_state = state_creating_world;
    if (m_p_recursion_switch)
        m_p_recursion_switch(true);
    KcWorld* world = CreateWorld(m_world_name, m_package_name);
    if (m_p_recursion_switch)
        m_p_recursion_switch(false);
    m_p_world = world;
    // Kept beside the pointer so that World() can tell when the object has been deleted.
    m_world_id = world ? world->ID() : 0;
    // The session may have ended or been lost while the world loaded; the
    // world is kept for Terminate, the state is the session's.
    if (m_state != state_creating_world)
        return;
    // A failed creation goes back to state_joining, where Tick does nothing more until a message
    // moves the state on.
    if (!world) {
        m_state = state_joining;
        return;
    }
    m_heap_after_world = KStatisticHeapBytes().Value();
    // The growth of the heap during loading is the world's share. With 40 MB before and 100 MB
    // after, the world counts 60; at 103 MB later, TickInGame reports 3 as gameplay.
    g_world_bytes.SetValue(m_heap_after_world - heap_before);
    m_state = state_world_created;
}

void KcClient::TickWorldCreated()
{
    KcWorld* world = World();
    if (!world) {
        // OnRejected also serves failures found on this side: it ends the session and counts the
        // rejection.
        OnRejected("Could not create requested world\n");
        return;
    }
    // The server is told that the client is ready before the world starts. A single player game
    // has nobody to tell.
    if (m_p_device)
        SendControlMessage(new KmMultiplayClientReady(ID()));
    m_state = state_in_game;
    world->Start();
}

void KcClient::TickInGame()
{
    g_gameplay_bytes.SetValue(KStatisticHeapBytes().Value() - m_heap_after_world);
    KcWorld* world = World();
    // The world can be deleted by other code between ticks, which ends the game as a rejection
    // does.
    if (!world) {
        OnRejected("The world has gone\n");
        return;
    }
    world->Tick();
    // m_update_rate is in updates per second and must not be zero. At 20, an update goes out once
    // more than 50 ms have passed since the last.
    if (m_p_device && m_update_timer.ElapsedMilliseconds() > 1000 / m_update_rate) {
        m_update_timer.Reset();
        UpdateWorldToServer();
    }
}

// Comparing the pointer as well as looking up the id also catches an id that now names a different
// object.
KcWorld* KcClient::World() const
{
    // Deleted elsewhere, its id no longer names it.
    if (!m_p_world || KcRegistry::Instance().FindInstance(m_world_id) != m_p_world)
        return nullptr;
    return m_p_world;
}

void KcClient::OnEndGame(const KcList<KcMultiplayGameInfo>&, const KcString&, bool) {}

// Sent to the server in the client info, and must equal the version in its world info or
// OnWorldInfo rejects the game.
unsigned KcClient::ProtocolVersion() const
{
    return 0;
}

// Handles the device's join, leave and lost messages first, each ending the call, then pings, and
// passes the remaining multiplayer control messages to the handshake.
void KcClient::OnServerControlMessage(KcPtr<KmBase> message)
{
    if (message->IsKindOf(KmNetworkClientJoin::m_KmNetworkClientJoin_id)) {
        if (!m_p_device)
            return;
        const auto& join = static_cast<const KmNetworkClientJoin&>(*message);
        // The id given by the join becomes the registry's machine id before the handshake starts.
        KcRegistry::Instance().SetUniqueMachineID(join.ClientUID());
        m_client_id = join.ClientUID();
        OnConnect(m_p_device->HostPlayerID());
        return;
    }
    if (message->IsKindOf(KmNetworkClientLeave::m_KmNetworkClientLeave_id)) {
        OnDisconnect();
        return;
    }
    if (message->IsKindOf(KmNetworkSessionLost::m_KmNetworkSessionLost_id)) {
        OnSessionLost();
        return;
    }
    // A ping's sender field says who started it, so it never names the
    // server's object.
    if (message->IsKindOf(KmMultiplayControlPing::m_KmMultiplayControlPing_id)) {
        OnPing(static_cast<KmMultiplayControlPing&>(*message));
        return;
    }
    // There is no return here, so an end of game message that is also a KmMultiplayControl goes on
    // to the handshake and can still supply the server's object id.
    if (message->IsKindOf(KmMultiplayEndGame::m_KmMultiplayEndGame_id))
        OnEndGameMessage(static_cast<const KmMultiplayEndGame&>(*message));
    if (message->IsKindOf(KmMultiplayControl::m_KmMultiplayControl_id))
        OnHandshakeMessage(message);
}

void KcClient::OnHandshakeMessage(KcPtr<KmBase> message)
{
    if (m_state == state_handshake) {
        // The first handshake message names the server's object, to which SendToServer later
        // addresses its messages. Later senders do not replace it.
        if (m_server_object_id == 0)
            m_server_object_id = message->Sender();
        if (message->IsKindOf(KmMultiplaySendClientInfo::m_KmMultiplaySendClientInfo_id))
            SendControlMessage(new KmMultiplayClientInfo(ID(), ProtocolVersion(), "player"));
        else if (message->IsKindOf(KmMultiplayWorldInfo::m_KmMultiplayWorldInfo_id))
            OnWorldInfo(static_cast<const KmMultiplayWorldInfo&>(*message));
    }
    // The state is read again because OnWorldInfo may just have changed it. A client already in
    // state_rejected ignores further rejections, so each is counted once.
    const bool rejectable = m_state == state_handshake || m_state == state_world_to_create || m_state == state_in_game;
    if (rejectable && message->IsKindOf(KmMultiplayRejected::m_KmMultiplayRejected_id))
        OnRejected(static_cast<const KmMultiplayRejected&>(*message).Reason());
}

// Nothing is stored until both the version and the package pass. The world itself is not made here
// but on a later Tick, which finds state_world_to_create.
void KcClient::OnWorldInfo(const KmMultiplayWorldInfo& info)
{
    if (info.ProtocolVersion() != ProtocolVersion()) {
        OnRejected("Version not compatible");
        return;
    }
    // The package is run by name, so a server may only name one installed here.
    const KcString refusal = KMultiplayPackageRefusal(info.PackageName());
    if (!refusal.IsEmpty()) {
        OnRejected(refusal);
        return;
    }
    m_world_name = info.WorldName();
    m_package_name = info.PackageName();
    m_arcade_mode = info.ArcadeMode();
    m_state = state_world_to_create;
}

void KcClient::OnEndGameMessage(const KmMultiplayEndGame& end)
{
    if (m_state == state_in_game) {
        m_end_game_rows = end.Info();
        // An empty next package means that no further game follows. One that cannot run here only
        // turns cycling off; the ended game is still reported with its rows.
        bool cycling = !end.NextPackage().IsEmpty();
        if (cycling) {
            const KcString refusal = KMultiplayPackageRefusal(end.NextPackage());
            if (!refusal.IsEmpty()) {
                KTrace(1, "The server's next game cannot run here: %s\n", refusal.CString());
                cycling = false;
            }
        }
        m_server_request_cycling = cycling;
        OnEndGame(m_end_game_rows, end.WinningTeam(), cycling);
    } else {
        // Outside the game there are no results to show, so the client only asks to be
        // disconnected.
        m_requested_disconnect = true;
    }
    m_game_ended = true;
}

void KcClient::OnConnect(unsigned char server_player)
{
    m_server_player = server_player;
    m_state = state_handshake;
}

void KcClient::OnDisconnect()
{
    m_server_player = 0;
    m_state = state_disconnected;
}

void KcClient::OnSessionLost()
{
    // The device is asked for a refusal only while joining. A reason turns the loss into a
    // rejection, and OnRejected then ends the session itself; otherwise the client is simply
    // disconnected.
    const KcString refusal = m_p_device && m_state == state_joining ? m_p_device->JoinRefusal() : KcString();
    if (!refusal.IsEmpty()) {
        OnRejected(refusal);
        return;
    }
    if (m_p_device)
        m_p_device->EndSession();
    m_state = state_disconnected;
}

// Shared by the server's rejections and the client's own failures. The world is not deleted here,
// but stays until Terminate or the next creation.
void KcClient::OnRejected(const KcString& reason)
{
    KTrace(0, "Client has been rejected by the server - reason \"%s\"\n", reason.CString());
    ++m_rejected_count;
    if (m_p_device)
        m_p_device->EndSession();
    m_state = state_rejected;
}

void KcClient::OnPing(KmMultiplayControlPing& ping)
{
    // A ping whose sender is not 1 is the answer to one of this client's own, so it gives a
    // latency sample instead of being answered.
    if (ping.Sender() != 1) {
        AddLatencySample(ping);
        return;
    }
    unsigned first = 0, second = 0;
    ping.TimeStamps(first, second);
    // The answer returns the first stamp unchanged, with the time the ping waited here, so that
    // the other side can subtract the wait as AddLatencySample does.
    const unsigned held = KnTimeWin32::AppTime() - ping.ReceivedTime();
    SendToServer(new KmMultiplayControlPing(0, first, held, ping.SequenceNumber()), false);
}

void KcClient::AddLatencySample(const KmMultiplayControlPing& answer)
{
    // Signed, so that a stamp from the future or a hold longer than the
    // round trip is dropped instead of wrapping into a huge latency.
    unsigned first = 0, second = 0;
    answer.TimeStamps(first, second);
    const std::int64_t round_trip = static_cast<std::int32_t>(KnTimeWin32::AppTime() - first);
    const std::int64_t held = second;
    // A stamp of 1200 read at 1120 gives a round trip of -80, which is below any hold and so is
    // dropped.
    if (held > round_trip)
        return;
    // The factor halves the trip and turns milliseconds into seconds. Stamped 1000, back at 1120
    // and held for 20, an answer gives 100 * 0.0005 = 0.05 s one way.
    m_latency_samples.AddHead(static_cast<float>(round_trip - held) * 0.0005f);
    // New samples go in at the head, so the tail is the oldest, and the mean below covers only the
    // most recent ones.
    if (m_latency_samples.Count() > network_latency_mean_depth)
        m_latency_samples.Remove(m_latency_samples.Tail());
    float sum = 0;
    for (const float sample : m_latency_samples)
        sum += sample;
    m_mean_latency = sum / static_cast<float>(m_latency_samples.Count());
}

// Makes no world; TickCreateWorld answers the null by returning to state_joining.
KcWorld* KcClient::CreateWorld(const KcString&, const KcString&)
{
    return nullptr;
}

void KcClient::DestroyWorld(KcWorld* world)
{
    delete world;
}

// Keeps the message for ResendControlMessage. A new one replaces the last and restarts the count,
// so only the latest control message can be sent again.
void KcClient::SendControlMessage(KcPtr<KmBase> message)
{
    m_resend_count = 0;
    m_outstanding_control = message;
    if (m_p_device)
        m_p_device->SendControlMessage(m_server_player, message);
}

// The count rises before the test, so exactly control_resend_limit resends go out and the next
// call returns false. It also returns false with no message kept or no device.
bool KcClient::ResendControlMessage()
{
    ++m_resend_count;
    if (m_resend_count > control_resend_limit || !m_outstanding_control || !m_p_device)
        return false;
    m_p_device->SendControlMessage(m_server_player, m_outstanding_control);
    return true;
}

// Without a device the message is dropped silently, so callers need not test for a single player
// game.
void KcClient::SendToServer(KcPtr<KmBase> message, bool guaranteed)
{
    if (m_p_device)
        m_p_device->SendMessage(m_server_player, m_server_object_id, message, guaranteed, 0);
}

// An index past the end gives a placeholder text instead of reading outside the array.
KcString KcClient::Taunt(unsigned i)
{
    return i < m_taunts.Count() ? m_taunts[i] : KcString("[empty]");
}
