#pragma once

#include "engine/net/GameMessages.h"
#include "engine/net/MultiplayFire.h"
#include "engine/net/MultiplayGameInfo.h"
#include "engine/utils/Array.h"
#include "engine/utils/BitArchive.h"
#include "engine/utils/List.h"
#include "engine/utils/Map.h"
#include "engine/utils/Object.h"
#include "engine/utils/String.h"
#include "engine/utils/Timer.h"
#include "engine/utils/Vector.h"

class KiNetworkDevice;
class KiSim;
class KiSimMemento;
class KcWorld;
class KmMultiplayControlPing;
class KmMultiplayEndGame;
class KmMultiplayWorldInfo;

// The player's side of a game, alone or joined to a server through the
// network device: the handshake that leads into the game, the world the game
// supplies, and the local proxies of the server's sims with a memento of each.
class KcClient : public KcObject
{
    KM_DECLARE_CLASS(KcClient);
    KM_DECLARE_PROPERTIES()

public:
    enum eState
    {
        state_joining = 0,
        state_disconnected = 1,
        state_handshake = 2,
        state_world_to_create = 3,
        state_creating_world = 4,
        state_world_created = 5,
        state_in_game = 6,
        state_rejected = 7
    };

    // Switches the application's tick recursion, so that the application
    // keeps ticking while the world loads; the shell installs it.
    typedef void (*tTickRecursionSwitch)(bool enable);

    static const unsigned control_resend_limit = 4;
    static const unsigned network_latency_mean_depth = 15;

    KcClient();
    ~KcClient() override;

    // The client of this process, or null.
    static KcClient* Instance();
    // A new client that becomes the instance.
    static KcClient* Create();
    static void Destroy();
    static void SetTickRecursionSwitch(tTickRecursionSwitch recursion_switch);

    // Control messages, whatever their origin, and game messages from the
    // server player.
    void OnMessage(KcPtr<KmBase> message) override;

    // Joins the session of that index found by the network device.
    virtual bool InitialiseMultiPlayer(int session);
    // Joins the session a lobby started this process into.
    virtual bool InitialiseMultiPlayerFromLobby();
    virtual bool InitialiseSinglePlayer();
    virtual void Terminate();
    virtual void Start();
    // Only a single-player game stops; a network game goes on.
    virtual void Stop();
    virtual void Tick();
    virtual void OnEndGame(const KcList<KcMultiplayGameInfo>& rows, const KcString& winning_team, bool cycling);
    virtual void OnPing(KmMultiplayControlPing& ping);
    // The game's protocol number; a server of another one is refused.
    virtual unsigned ProtocolVersion() const;
    // Game messages; only in game.
    virtual void OnServerMessage(KcPtr<KmBase> message);
    virtual void OnServerControlMessage(KcPtr<KmBase> message);
    virtual void OnConnect(unsigned char server_player);
    virtual void OnDisconnect();
    virtual void OnSessionLost();
    virtual void OnRejected(const KcString& reason);
    // The game makes, loads and returns its world, or null.
    virtual KcWorld* CreateWorld(const KcString& world_name, const KcString& package_name);
    virtual void DestroyWorld(KcWorld* world);
    // What the client owes the server, ten times a second in game.
    virtual void UpdateWorldToServer();

    // Sends to the server player and keeps the message for resending.
    void SendControlMessage(KcPtr<KmBase> message);
    // False, sending nothing, once the outstanding message was resent the
    // limit's number of times.
    bool ResendControlMessage();
    // Taunt i of the "taunts" setting, or "[empty]".
    static KcString Taunt(unsigned i);

    // ---- Players, proxies and world updates ----
    typedef KmMultiplayBroadcastPlayer::eBcastMessageType eBcastMessageType;

    // Game hooks; the base does nothing, or answers false.
    virtual void ForwardBroadcastMessage(const KcString& text, unsigned sender, eBcastMessageType type);
    virtual void OnScores(const KcList<KcMultiplayGameInfo>& rows, const KcString& winning_team);
    virtual bool IsPlayerSim(KiSim* sim);
    virtual void OnRespawn(unsigned sim);
    virtual void OnUserMessage(unsigned sender, unsigned type, const KcString& data);
    virtual void OnFire(unsigned sender, const KcString& weapon, unsigned target, const KcString& target_name);
    // Another player's sim joined or left: the front of the player list, or
    // out of it.
    virtual void OnNewPlayer(KiSim* sim);
    virtual void OnPlayerLeave(KiSim* sim);
    // Releases the proxy of a sim: no more table entries, role 0, not
    // transmitted. Derived clients record the attacker first.
    virtual void OnSimDestruction(KiSim* sim, unsigned attacker);
    // A collision of a sim that has a memento, for the next collision packet.
    virtual void OnCollision(KiSim& sim, KiSim& other, const KcGenericVector<double>& point,
                             const KcGenericVector<float>& normal);

    // The player's own sim by its local id, replacing another in the player
    // list; its server id comes with the next ServerPlayerID.
    void AddOwnPlayer(unsigned id, unsigned replaced);
    // Ids of the players' sims, newest first.
    const KcList<unsigned>& PlayerList() const { return m_players; }
    unsigned PlayerCount() const { return m_players.Count(); }
    // The i-th id of the player list, 0 past its end.
    unsigned PlayerID(unsigned i) const;
    unsigned OwnPlayerSim() const { return m_own_player; }
    unsigned OwnPlayerServerID() const { return m_own_player_server_id; }

    // Queued for the next update to the server. A team text goes to the
    // players outside the team.
    void AddBroadcastMessage(const KcString& message, unsigned sender, eBcastMessageType type);
    void AddBroadcastTeamMessage(const KcString& team, const KcString& message, unsigned sender,
                                 eBcastMessageType type);
    // A message for the server about the sim id, sent with the next update.
    void AddUserMessage(unsigned id, unsigned type, const KcString& data);
    // A shot of the player's ship, for the server to tell the other players.
    void AddFireMessage(unsigned sender, const KcString& weapon, unsigned target, const KcString& target_name);
    // Asks the server for the create message of its sim again.
    void AddResendRequest(unsigned server_id);

    // The memento kept for the sim with that local id, or null.
    KiSimMemento* MementoFromSim(unsigned id) const;
    // A server id to the local proxy's id, or a proxy's id to the server id;
    // 0 when unknown.
    unsigned ResolveProxyID(unsigned id) const;
    void RemoveFromProxyTable(KiSim* sim);
    // Files a new proxy of the server's sim server_id, with a memento of its
    // present state.
    void AddProxy(KiSim& proxy, unsigned server_id);

    bool IsNetGame() const { return m_p_device != nullptr; }
    bool IsInitialised() const { return m_initialised; }
    eState State() const { return m_state; }
    bool IsRunning() const { return m_running; }
    const KcString& WorldName() const { return m_world_name; }
    const KcString& PackageName() const { return m_package_name; }
    bool ArcadeMode() const { return m_arcade_mode; }
    unsigned ServerObjectID() const { return m_server_object_id; }
    unsigned char ServerPlayer() const { return m_server_player; }
    unsigned char ClientUID() const { return m_client_id; }
    // The world while it exists.
    KcWorld* World() const;
    float MeanLatency() const { return m_mean_latency; }
    const KcList<float>& LatencySamples() const { return m_latency_samples; }
    bool RequestedDisconnect() const { return m_requested_disconnect; }
    bool IsGameEnded() const { return m_game_ended; }
    const KcList<KcMultiplayGameInfo>& EndGameInfo() const { return m_end_game_rows; }
    bool ServerRequestCycling() const { return m_server_request_cycling; }
    void SetServerRequestCycling(bool cycling) { m_server_request_cycling = cycling; }
    static unsigned RejectedCount() { return m_rejected_count; }
    static unsigned InitialisedFromLobbyCount() { return m_initialised_from_lobby_count; }

protected:
    // A derived client makes itself the instance.
    static void SetInstance(KcClient* client);

private:
    struct sUserMessage
    {
        unsigned m_id;
        unsigned m_type;
        KcString m_data;
    };

    // The device to join through, unless already initialised.
    KiNetworkDevice* JoinableDevice() const;
    bool BeginJoining(KiNetworkDevice& device, bool joined);
    bool IsFromServer(const KmBase& message) const;
    void OnHandshakeMessage(KcPtr<KmBase> message);
    void OnWorldInfo(const KmMultiplayWorldInfo& info);
    void OnEndGameMessage(const KmMultiplayEndGame& end);
    void TickCreateWorld();
    void TickWorldCreated();
    void TickInGame();
    void SendToServer(KcPtr<KmBase> message, bool guaranteed);
    void AddLatencySample(const KmMultiplayControlPing& answer);

    struct sBroadcast
    {
        unsigned m_sender;
        KcString m_team;
        KcString m_message;
        eBcastMessageType m_type;
    };

    // The game messages a server sends, by their ids alone.
    static bool IsServerGameMessage(unsigned id);
    void OnCreateSim(const KmMultiplayCreateSim& create);
    // The proxy of a server's sim reads a packet of the message.
    void ReadPacket(KiSim& proxy, const KmMultiplay& message);
    // Whether an update of the proxy is no older than the newest applied.
    bool TakeUpdate(const KiSim& proxy, const KmMultiplayUpdateSim& update) const;
    void OnRespawnSim(KiSim& proxy, const KmMultiplayRespawnSim& respawn);
    void OnServerPlayerID(unsigned server_id);
    void SendGoneSims();
    void SendOwnSim(KiSim& sim, float now);
    void SendCollision(KiSim& sim, float now);
    void SendQueues(float now);
    void SendUserMessages();
    void ForgetSim(const KiSim& sim);
    // Players and queues belong to one game.
    void ForgetGame();
    void MovePlayerToFront(unsigned id);

    static KcClient* m_p_instance;
    static tTickRecursionSwitch m_p_recursion_switch;
    static KcArray<KcString> m_taunts;
    static unsigned m_rejected_count;
    static unsigned m_initialised_from_lobby_count;

    KiNetworkDevice* m_p_device = nullptr;
    bool m_initialised = false;
    eState m_state = state_joining;
    bool m_running = false;
    KcString m_world_name;
    // Proxies under their server ids, own transmitted sims under their ids.
    KcMap<unsigned, KiSim*> m_proxies;
    // Local sim id to its memento, owned.
    KcMap<unsigned, KiSimMemento*> m_mementos;
    unsigned m_server_object_id = 0;
    unsigned char m_server_player = 0;
    // Local proxy id to its server id.
    KcMap<unsigned, unsigned> m_reverse_proxies;
    unsigned char m_client_id = 0;
    KcTimer m_update_timer;
    unsigned m_update_rate = 10;
    float m_mean_latency = 0;
    // Newest first.
    KcList<float> m_latency_samples;
    unsigned m_resend_count = 0;
    KcPtr<KmBase> m_outstanding_control;
    bool m_requested_disconnect = false;
    // The world and its object id, by which its deletion elsewhere shows.
    KcWorld* m_p_world = nullptr;
    unsigned m_world_id = 0;
    KcList<sBroadcast> m_broadcasts;
    KcList<sUserMessage> m_user_messages;
    KcList<KcMultiplayFire> m_fire;
    // Server ids.
    KcList<unsigned> m_resend_requests;
    // Newest first.
    KcList<unsigned> m_players;
    unsigned m_own_player = 0;
    unsigned m_own_player_server_id = 0;
    // Reads the packets of the server's messages.
    KcBitArchive m_packet_reader{KcArchive::Load};
    KcString m_package_name;
    KcList<KcMultiplayGameInfo> m_end_game_rows;
    bool m_server_request_cycling = false;
    bool m_arcade_mode = false;
    bool m_game_ended = false;
    // Heap bytes when the world was made.
    int m_heap_after_world = 0;
};
