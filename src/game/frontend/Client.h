#pragma once

#include "engine/net/Client.h"

class KcArgs;
class KcFont;
class qcCluster;
class qcShip;
class qcSolarSystem;

// The game's side of a play session, joined to a server or alone: its world
// is a star system, built in counted steps behind a loading screen, its
// player sims are ships, the shots other players report are fired by their
// ships here, and the session's notifications reach its package's scripts.
class qcClient : public KcClient
{
    KM_DECLARE_CLASS(qcClient);
    KM_DECLARE_PROPERTIES()

public:
    static constexpr unsigned protocol_version = 17;
    static constexpr unsigned product_id = 273;

    // Becomes the client instance.
    qcClient();
    qcClient(const qcClient&) = delete;
    qcClient& operator=(const qcClient&) = delete;
    ~qcClient() override;

    unsigned ProtocolVersion() const override { return protocol_version; }
    // Behind the loading screen, the flight world's managers and the
    // cluster "fellmarch", whose system of that name (else the start
    // system) becomes the active one; then a network game's package runs
    // its ClientMain, a game alone the "Space" hooks and the act's script.
    // Null when it does not load, with what it made undone.
    KcWorld* CreateWorld(const KcString& world_name, const KcString& package_name) override;
    // The package's ClientExit (or the "Space" exit hooks) while the world
    // still stands, then the world's managers go.
    void DestroyWorld(KcWorld* world) override;
    // Jumps, fields and the cluster's quiet systems before the engine's tick.
    void Tick() override;
    // By the engine client's state: its status, the loading screen or, in
    // game, the active system seen through the director's camera, with the
    // HUD over it where the camera shows the HUD.
    void Render(KiSim* viewpoint);
    // The HUD's frame over the world, fog off.
    static void DrawHUD();
    // Comms over a camera that shows no HUD: the portrait in the screen's
    // top left corner, an eighth of its height, and the text beside it (the
    // whole width when the speaker has no portrait).
    static void RenderComms();
    // While set neither the world nor the HUD is drawn.
    void EnableBlackout(bool blackout) { m_blackout = blackout; }
    bool Blackout() const { return m_blackout; }

    // The session's package's function of that name, called with a trace
    // line, or started as a task.
    bool CallScript(const KcString& function, KcArgs& args);
    void CallScriptTask(const KcString& function, KcArgs& args);
    // The ship flown by the player pilot, or by none with null.
    static void SetPlayerShip(qcShip* ship);
    // The ship taken from the player and flown by an AI pilot when it has
    // no pilot.
    static void SetAIShip(qcShip* ship);

    bool IsPlayerSim(KiSim* sim) override;
    // The ids are the server's.
    void OnFire(unsigned sender, const KcString& weapon, unsigned target, const KcString& target_name) override;
    // The proxy records its attacker; the player's death or frag reaches the
    // scripts; the sim leaves the world.
    void OnSimDestruction(KiSim* sim, unsigned attacker) override;
    void ForwardBroadcastMessage(const KcString& text, unsigned sender, eBcastMessageType type) override;
    void OnEndGame(const KcList<KcMultiplayGameInfo>& rows, const KcString& winning_team, bool cycling) override;
    void OnScores(const KcList<KcMultiplayGameInfo>& rows, const KcString& winning_team) override;
    void OnRespawn(unsigned sim) override;
    void OnNewPlayer(KiSim* sim) override;
    void OnPlayerLeave(KiSim* sim) override;
    void OnUserMessage(unsigned sender, unsigned type, const KcString& data) override;

    // The local player's score: the opponents the player destroyed.
    int PlayerScore() const { return m_player_score; }
    void SetPlayerScore(int score) { m_player_score = score; }
    // How often the player's own ship was destroyed.
    unsigned KilledCount() const { return m_killed_count; }
    void SetKilledCount(unsigned count) { m_killed_count = count; }
    const KcString& PlayerStats() const { return m_player_stats; }
    void SetPlayerStats(const KcString& stats) { m_player_stats = stats; }

    static bool m_render_world;
    static bool m_render_headup;
    static bool m_render_director;
    static KcArray<KcString> m_preload_sims;

private:
    bool RunLoadSteps(const KcString& world_name, qcSolarSystem*& system);
    static bool RunClusterSteps();
    static bool RunPlayerSteps();
    static bool RunSystemSteps(const KcString& world_name, qcSolarSystem*& system);
    bool RunScriptSteps();
    void EndNetworkGame();
    static void PreloadSims();
    static void DestroySession();
    KiSim* LocalSim(unsigned server_id) const;
    // False while the world the session made is the active one.
    bool TickJumpedToSystem(const qcCluster& cluster) const;
    void RenderGame(KiSim* viewpoint);
    // False while the first frame of a network game waits for its ship.
    bool FirstFrameReady();
    void RenderMessage(const KcString& key) const;
    void DisplayLoadingScreen() const;
    void OnShipDestroyed(qcShip& ship);

    int m_player_score = 0;
    unsigned m_killed_count = 0;
    KcString m_player_stats;
    bool m_first_frame = true;
    bool m_blackout = false;
    KcFont* m_p_message_font = nullptr;
    unsigned m_rendered_world = 0;
};
