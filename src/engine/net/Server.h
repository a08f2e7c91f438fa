#pragma once

#include "engine/net/GameMessages.h"
#include "engine/net/MultiplayFire.h"
#include "engine/net/MultiplayGameInfo.h"
#include "engine/net/NetworkDevice.h"
#include "engine/utils/Array.h"
#include "engine/utils/List.h"
#include "engine/utils/Map.h"
#include "engine/utils/Object.h"
#include "engine/utils/String.h"
#include "engine/utils/Timer.h"
#include "engine/utils/Vector.h"

class KcBitArchive;
class KcWorld;
class KiSim;
class KiSimMemento;
class KmMultiplayControlPing;
class KmMultiplayUpdateSim;

namespace serverquery
{
struct Reporter;
}

// The game server of a hosting process. It owns the server world, walks
// every connected client through the handshake, resends unanswered control
// messages, measures each client's latency and, at most ten times a second,
// runs an update pass over the clients. For every client it keeps the
// mementos of what that client was sent, the proxies of the client's own
// sims and the translation between the two numberings.
class KcServer : public KcObject
{
    KM_DECLARE_CLASS(KcServer);
    KM_DECLARE_PROPERTIES();

public:
    // Handshake states of a client.
    enum eClientState : unsigned
    {
        client_finished = 0,
        client_connected = 1,
        client_awaiting_info = 2,
        client_loading = 3,
        client_in_game = 4,
        client_rejected = 5
    };

    // One connected client, keyed by its player id.
    struct Client
    {
        explicit Client(unsigned char id);
        ~Client();
        Client(const Client&) = delete;
        Client& operator=(const Client&) = delete;

        unsigned char m_id;
        // The client's own object, which every message to it is addressed to.
        unsigned m_object_id;
        KiSim* m_p_player_sim;
        unsigned m_last_attacker;
        // Server sim id to the memento of what the client was sent, owned.
        KcMap<unsigned, KiSimMemento*> m_known_sims;
        // The client's own sim id to the server's proxy of it.
        KcMap<unsigned, KiSim*> m_proxies;
        // Proxy id back to the client's own id.
        KcMap<unsigned, unsigned> m_own_sims;
        unsigned m_state;
        unsigned m_resend_count;
        // The last control message sent, kept for resending.
        KcPtr<KmBase> m_pending_control;
        // Application seconds of the last control send or keep-alive.
        float m_control_time;
        // Stamp of the newest update accepted from the client.
        float m_last_update_stamp;
        // Mean one-way seconds over the samples, newest sample first.
        float m_latency;
        KcList<float> m_latency_samples;
        bool m_ping_enabled;
        unsigned m_pings_received;
        unsigned m_ping_sequence;
        unsigned m_killed_count;
        int m_frag_count;
        unsigned m_flags_count;
        KcString m_name;
        KcString m_team;
        // The latency in whole milliseconds, as queries report it.
        unsigned m_ping;
        unsigned m_skill;

        // Known sims the client asked to be sent again, each once.
        KcList<unsigned> m_resend_requests;
        // The client is still to be told its player sim's id.
        bool m_player_id_pending = false;
        // Shots the client queued since the fire queue was last emptied.
        unsigned m_fire_count = 0;
        // Texts and user messages the client sent in this pass.
        unsigned m_relay_entries;
    };

    static constexpr float m_control_timeout = KiNetworkDevice::m_control_timeout;
    static constexpr unsigned m_control_resend_limit = 3;
    static constexpr unsigned m_ping_rate = 10;
    static constexpr unsigned m_network_latency_mean_depth = 5;
    // Milliseconds an update pass waits for the one before it.
    static constexpr unsigned m_pass_interval = 1000 / 10;
    // Live proxies a client may own: its ship and what it launches.
    static constexpr unsigned m_max_client_proxies = 32;
    // Shots a client may queue for one pass.
    static constexpr unsigned m_max_client_fire = 32;
    // What one client may have relayed in one pass: texts and user messages,
    // the characters of a text and of a user message's data.
    static constexpr unsigned m_relay_entry_limit = 8;
    static constexpr unsigned m_text_limit = 255;
    static constexpr unsigned m_user_data_limit = 1023;
    // The characters of a player's name, and of its team's, that queries
    // report.
    static constexpr unsigned m_query_name_limit = 32;

    // Server.cpp: sessions, the handshake, latency and the update pass.

    // Every object made in this process from now on carries machine number
    // 1; the server becomes the resolver's.
    KcServer();
    ~KcServer() override;

    // Control and game messages of connected clients, and the device's own.
    void OnMessage(KcPtr<KmBase> message) override;

    // The application time in milliseconds.
    static unsigned PingTime();

    unsigned DebugMode() const { return m_debug_mode; }
    void SetDebugMode(unsigned mode) { m_debug_mode = mode; }
    void SetClientPinging(bool pinging) { m_client_pinging = pinging; }
    static int QueryPort() { return m_query_port; }
    static void SetQueryPort(int port) { m_query_port = port; }
    const KcString& QueryGameType() const { return m_game_type; }
    void SetQueryGameType(const KcString& type) { m_game_type = type; }
    unsigned QueryTimeLimit() const { return m_time_limit; }
    void SetQueryTimeLimit(unsigned limit) { m_time_limit = limit; }
    unsigned QueryFragLimit() const { return m_frag_limit; }
    void SetQueryFragLimit(unsigned limit) { m_frag_limit = limit; }
    static bool QueryArcadeMode() { return m_arcade_mode; }
    static void SetQueryArcadeMode(bool arcade) { m_arcade_mode = arcade; }
    static bool QueryAIBots() { return m_ai_bots; }
    static void SetQueryAIBots(bool bots) { m_ai_bots = bots; }
    static int QueryAIBotsCount() { return m_ai_bots_count; }
    static void SetQueryAIBotsCount(int count) { m_ai_bots_count = count; }
    static float QueryAIBotsSkillLevel() { return m_ai_bots_skill; }
    static void SetQueryAIBotsSkillLevel(float skill) { m_ai_bots_skill = skill; }

    // Clients that have a player sim.
    unsigned ClientCount() const;
    KcWorld* World() const { return m_p_world; }
    bool IsRunning() const { return m_running; }
    bool IsReporting() const { return m_p_reporter != nullptr; }

    void SendControlMessage(Client& client, KcPtr<KmBase> message);
    // False, sending nothing, once the resends are used up.
    bool ResendControlMessage(Client& client);
    void SetClientDefaults(Client& client);

    // Hosts the session, creates the world and starts the query kit; false,
    // traced, when any step fails, with nothing left up.
    virtual bool Initialise(const KcString& world_name, const KcString& protocol, const KcString& session_name,
                            unsigned max_players);
    virtual void Terminate();
    // The package the game runs; the game's server names it.
    virtual KcString PackageName() const;
    // The index of the client whose player sim has that id; -1 when none.
    virtual int ClientIndexFromID(unsigned id) const;
    virtual bool IsPlayerSim(KiSim* sim);
    virtual void OnPlayerEnter(KiSim* sim);
    virtual void OnPlayerLeave(KiSim* sim);
    virtual unsigned ProtocolVersion() const;
    virtual void Start();
    virtual void Stop();
    virtual void Tick();
    // Called once per pass for every entry of every client's known sims;
    // null when the id names no sim.
    virtual void OnSimUpdatesSent(KiSim* sim);
    // The key the query kit is started with.
    virtual KcString QueryKey() const;
    // Rejects the client, or disconnects it when it is already rejected.
    virtual void RejectClient(unsigned char id, const KcString& reason);
    virtual void OnClientMessage(Client& client, KcPtr<KmBase> message);
    virtual void OnNetworkDeviceControlMessage(KcPtr<KmBase> message);
    virtual void OnClientControlMessage(Client& client, KcPtr<KmBase> message);
    virtual void OnClientConnect(unsigned char id);
    virtual void OnClientDisconnect(unsigned char id);
    virtual void OnSessionLost();
    virtual void OnPing(Client& client, const KmMultiplayControlPing& ping);
    // The game makes its world; the base has none.
    virtual KcWorld* CreateWorld(const KcString& name);
    virtual void DestroyWorld(KcWorld* world);
    virtual bool CheckVersion(unsigned version);
    virtual bool CheckPlayer(const KcString& name);
    virtual unsigned FindLastAttacker(KiSim* sim);
    virtual void CheckControlTimeout(Client& client);
    virtual void MaintainClient(Client& client);
    Client* FindClient(unsigned char id) const;
    // The client at that position of the table's iteration order, whatever
    // its state; null past the end. Score operations address clients so.
    Client* ClientAt(unsigned index) const;
    // Records in the table, whatever their state.
    unsigned TableCount() const { return m_clients.Count(); }
    unsigned TableBucketCount() const { return m_clients.BucketCount(); }

    // ServerQuery.cpp: the server-query kit.

    // The port the query kit answers on; 0 while it does not.
    int BoundQueryPort() const;

    // The query replies: at most length - 1 characters and a terminating 0.
    void QueryBasic(char* buffer, int length) const;
    void QueryInfo(char* buffer, int length) const;
    void QueryRules(char* buffer, int length) const;
    void QueryPlayers(char* buffer, int length) const;
    // Tells the query kit, while it reports, that the server changed.
    void SignalStateChange();

    // ServerUpdates.cpp: the shared world, proxies and fire.

    // A client's own id to the proxy's id, or a proxy's id to the client's
    // own; 0 when nobody knows it.
    virtual unsigned ResolveProxyID(const unsigned id) const;
    virtual void OnSimDestruction(KiSim* sim);
    virtual void OnCollision(KiSim& sim, KiSim& other, const KcGenericVector<double>& point,
                             const KcGenericVector<float>& normal);
    // A client's sim fired a weapon; the game fires it here too.
    virtual void OnFire(unsigned sender_id, const KcString& weapon_name, unsigned target_id,
                        const KcString& target_name);
    virtual void UpdateWorldToClient(Client& client);
    // A proxy of the client's sim remote_id from a create packet followed by
    // an update packet.
    virtual void AddServerProxy(Client& client, unsigned remote_id, const KcString& template_name, float time_stamp,
                                KcBitArchive& archive);

    // The memento a proxy's updates are read against: its owner's. For any
    // other sim, that of the first client in table order that knows it.
    KiSimMemento* MementoFromSim(const unsigned id) const;
    // Queues a shot of a server sim's weapon for the other players.
    void AddFireMessage(unsigned sender_id, const KcString& weapon_name, unsigned target_id,
                        const KcString& target_name);
    const KcList<KcMultiplayFire>& FireQueue() const { return m_fire_queue; }
    // Deletes every proxy the client owns.
    void DeleteProxies(Client& client);
    // A proxy being deleted: its owner stops holding it, and learns of its
    // end at the next pass.
    void ForgetProxy(const KiSim& sim);

    // ServerRules.cpp: the game rules, scores and the package cycle.

    // The score counters of the client at a table index. Past the end the
    // getters answer 0, the team name is empty and the setters do nothing.
    virtual unsigned ClientKilledCount(unsigned index) const;
    virtual int ClientFragCount(unsigned index) const;
    virtual unsigned ClientFlagsCount(unsigned index) const;
    // The id of the client's player sim; 0 when it has none.
    virtual unsigned ClientID(unsigned index) const;
    virtual void SetClientFragCount(unsigned index, int count);
    virtual void SetClientKilledCount(unsigned index, unsigned count);
    virtual void SetClientFlagsCount(unsigned index, unsigned count);
    virtual void SetClientTeamName(unsigned index, const KcString& name);
    virtual KcString ClientTeamName(unsigned index) const;
    virtual void ResetClientScores();
    // The next update pass ends the game.
    virtual void SetEndGame();
    virtual bool IsOpponentSim(KiSim* sim, KiSim* other);
    // The game raises it; the base does nothing.
    virtual void OnPlayerKilled(KiSim* sim);
    // After a game has ended, with the client table empty: the game's
    // server brings up the next game.
    virtual void RestartWorld();
    // The end-of-game rows are built and about to be sent.
    virtual void OnFinalScores();
    virtual void SendEndGameMessage(Client& client, const KcList<KcMultiplayGameInfo>& rows);
    virtual void SendScoresMessage(Client& client, const KcList<KcMultiplayGameInfo>& rows);
    // An end-game pass, or a scores pass, starts; bot rows added here are
    // in its table.
    virtual void OnEndGame();
    virtual void OnUpdateScores();

    // The ids of the clients' player sims, from the last client in table
    // order to the first; clients without one are left out.
    KcList<unsigned> PlayerList() const;
    // As a disconnect, but the record stays in the table.
    void RemoveClient(unsigned char id);
    // Sent with every scores and end-game message; the server never clears
    // it.
    void SetWinningTeamName(const KcString& name) { m_winning_team = name; }
    // Bot rows are consumed by the next scores or end-game step.
    void AddBotEndGameInfo(const KcMultiplayGameInfo& row) { m_bot_rows.AddTail(row); }
    const KcList<KcMultiplayGameInfo>& BotEndGameInfo() const { return m_bot_rows; }
    // The next pass sends the scores to the client at that index.
    void AddSendScores(unsigned index) { m_send_scores.AddTail(index); }
    // Highest score first; of equal scores the later row comes first.
    static void SortInFragOrder(KcList<KcMultiplayGameInfo>& rows);
    static bool CompareFrags(const KcMultiplayGameInfo& a, const KcMultiplayGameInfo& b);
    static bool IsCycling() { return m_cycle_packages.Count() != 0; }
    // The package and map of the cycle's current entry, from its package
    // description; both empty when not cycling, unchanged when the entry
    // has no description.
    void GetNextCycleInfo(KcString& package, KcString& map) const;
    void SetNextCycle();
    // The cycle becomes that one package.
    void SetNextPackage(const KcString& name);

    // ServerRelay.cpp: texts and user messages.

    // A text the sim sender says to every ready client outside the empty
    // team, which is every client with a team name.
    virtual void BroadcastMessage(unsigned sender, const KcString& text,
                                  KmMultiplayBroadcastPlayer::eBcastMessageType type);
    // A text for the client at that index alone; nothing past the end.
    virtual void SendClientMessage(unsigned index, const KcString& text,
                                   KmMultiplayBroadcastPlayer::eBcastMessageType type);
    // A client's user message about the sim id, in server numbering; 0 when
    // it named none of the sims it owns or knows.
    virtual void OnUserMessage(const unsigned id, unsigned type, const KcString& data);
    // Target 0 concerns no sim and goes to every ready client.
    void AddUserMessage(unsigned target, unsigned type, const KcString& data);
    // Deliver the queues to one client in the game.
    void UpdateBroadcastMessages(Client& client);
    void UpdateUserMessages(Client& client);

protected:
    // Reported to queries; the game fills them when it makes its world.
    void SetGameName(const KcString& name) { m_game_name = name; }
    void SetGameVersion(const KcString& version) { m_game_version = version; }
    // The game's server replaces its world between games: the new one, made
    // from that name, runs at once when the server does; null leaves none.
    void SetWorld(KcWorld* world, const KcString& name);
    // The whole package cycle, as the configuration gives it; the next entry
    // is its first.
    void SetCyclePackages(const KcArray<KcString>& names);

private:
    // Server.cpp.

    KiNetworkDevice* Device() const;
    bool HostSession(const KcString& protocol, const KcString& session_name, unsigned max_players);
    void RunUpdatePass();
    void SendLatencyProbe(Client& client);
    void AnswerProbe(Client& client, const KmMultiplayControlPing& ping);
    void TakePingAnswer(Client& client, const KmMultiplayControlPing& ping);
    void AcceptClientInfo(Client& client, KcPtr<KmBase> message);
    void Reject(Client& client, const KcString& reason);

    // ServerQuery.cpp.

    bool StartReporting();
    void StopReporting();
    void ProcessQueries();

    // ServerUpdates.cpp.

    void OnClientCreateSim(Client& client, KcPtr<KmBase> message);
    void OnClientDestroySim(Client& client, KcPtr<KmBase> message);
    void OnClientUpdateSim(Client& client, KcPtr<KmBase> message);
    void OnClientCollisionSim(Client& client, KcPtr<KmBase> message);
    void OnClientFire(Client& client, KcPtr<KmBase> message);
    void OnClientResendRequest(Client& client, KcPtr<KmBase> message);
    // Fills the client's memento of each world sim; false when some sim it
    // knows has left the world.
    bool FindKnownSims(const Client& client);
    void SendVanishedSims(Client& client);
    void SendPlayerID(Client& client);
    void SendSims(Client& client);
    void SendSim(Client& client, KiSim& sim, KiSimMemento* memento, KcBitArchive& packet, float stamp);
    void SendFire(Client& client);
    void SendGameMessage(const Client& client, KmBase* message, bool guaranteed);
    // An update message to write: one the device no longer holds, else a
    // new one (kept for later passes up to a bound).
    KmMultiplayUpdateSim* FreeUpdateMessage();
    // The client holding the sim as its proxy; null for any other sim.
    Client* ProxyOwner(const KiSim& sim) const;
    void EmptyFireQueue();

    // A queued text. A targeted one goes to the client whose player id it
    // holds; its id is that client's player sim, or 0.
    struct sBroadcast
    {
        KcString m_text;
        unsigned m_id;
        bool m_targeted;
        unsigned char m_player;
        KcString m_team;
        KmMultiplayBroadcastPlayer::eBcastMessageType m_type;
    };
    struct sUserMessage
    {
        unsigned m_target;
        unsigned m_type;
        KcString m_data;
    };

    // ServerRules.cpp.

    void DropClient(unsigned char id, bool leaving);
    KcList<unsigned> TableIDs() const;
    KcList<KcMultiplayGameInfo> ScoreRows();
    void RunRuleSteps();
    void RunScoresStep();
    void RunEndGameStep();

    // ServerRelay.cpp.

    void EmptyRelayQueues();
    void OnClientText(Client& client, const KmBase& message);
    void OnClientUserMessage(Client& client, const KmMultiplayUser& message);
    bool TakeRelayEntry(Client& client, const char* kind, unsigned length, unsigned limit);
    unsigned SpeakerOf(const Client& client, unsigned id) const;
    unsigned UserMessageTarget(const Client& client, unsigned id) const;
    void SendToClient(const Client& client, KmBase* message, bool guaranteed);
    static float GameStamp();

    static KcArray<KcString> m_cycle_packages;
    static bool m_ai_bots;
    static float m_ai_bots_skill;
    static bool m_arcade_mode;
    static int m_ai_bots_count;
    static int m_query_port;
    static KcString m_query_location;
    // Every interface when empty.
    static KcString m_query_address;
    static KcTimer m_pass_timer;

    KiNetworkDevice* m_p_network_device;
    bool m_running;
    KcString m_world_name;
    KcWorld* m_p_world;
    unsigned m_ping_counter;
    // Player id to the client's record, owned.
    KcMap<unsigned, Client*> m_clients;
    KcList<KcMultiplayFire> m_fire_queue;
    KcList<sBroadcast> m_broadcasts;
    KcList<sUserMessage> m_user_messages;
    bool m_end_game_pending;
    // Client indices to send the scores to.
    KcList<unsigned> m_send_scores;
    // Scratch of a client's update: its memento of each world sim, in the
    // world's order, null where it knows none.
    KcArray<KiSimMemento*> m_world_mementos;
    // A pass sends an update of every moving sim to every client: their
    // messages are written again once sent, in turn.
    KcArray<KcPtr<KmMultiplayUpdateSim>> m_update_messages;
    unsigned m_next_update_message = 0;
    unsigned m_debug_mode;
    unsigned m_max_players;
    KcString m_game_mode;
    KcString m_game_type;
    KcString m_session_name;
    KcString m_game_name;
    KcString m_game_version;
    unsigned m_frag_limit;
    unsigned m_time_limit;
    unsigned m_teamplay;
    // The entry of the package cycle played next.
    unsigned m_cycle_index;
    KcString m_winning_team;
    KcList<KcMultiplayGameInfo> m_bot_rows;
    bool m_client_pinging;
    // The query kit while it reports.
    serverquery::Reporter* m_p_reporter;
};

// The query kit's reply callbacks; user data is the server.
void KQueryBasicCallback(char* buffer, int length, void* server);
void KQueryInfoCallback(char* buffer, int length, void* server);
void KQueryRulesCallback(char* buffer, int length, void* server);
void KQueryPlayersCallback(char* buffer, int length, void* server);
