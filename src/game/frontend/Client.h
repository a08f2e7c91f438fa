#pragma once

#include "engine/net/Client.h"

class qcCluster;

// The game's side of a play session, joined to a server or alone: its world
// is a star system, its player sims are ships, and the shots other players
// report are fired by their ships here.
class qcClient : public KcClient
{
    KM_DECLARE_CLASS(qcClient);

public:
    static constexpr unsigned protocol_version = 17;

    // Becomes the client instance.
    qcClient();
    qcClient(const qcClient&) = delete;
    qcClient& operator=(const qcClient&) = delete;
    ~qcClient() override = default;

    unsigned ProtocolVersion() const override { return protocol_version; }
    // In a network game the star system of that name, active and loaded.
    // Alone, the session's services and the cluster "fellmarch", whose
    // system of that name (else the start system) becomes the active one.
    // Either way with the sim caches the game's weapons take their rounds
    // from; null when it does not load.
    KcWorld* CreateWorld(const KcString& world_name, const KcString& package_name) override;
    void DestroyWorld(KcWorld* world) override;
    // Jumps, fields and the cluster's quiet systems before the engine's tick.
    void Tick() override;
    // In game, the active system seen through the director's camera, with
    // the HUD over it where the camera shows the HUD.
    void Render(KiSim* viewpoint);
    // Comms over a camera that shows no HUD: the portrait in the screen's
    // top left corner, an eighth of its height, and the text beside it (the
    // whole width when the speaker has no portrait).
    static void RenderComms();
    bool IsPlayerSim(KiSim* sim) override;
    // The ids are the server's.
    void OnFire(unsigned sender, const KcString& weapon, unsigned target, const KcString& target_name) override;
    // The proxy records its attacker and leaves the world.
    void OnSimDestruction(KiSim* sim, unsigned attacker) override;

    // The local player's score: the opponents the player destroyed.
    int PlayerScore() const { return m_player_score; }
    void SetPlayerScore(int score) { m_player_score = score; }
    // A blacked-out client renders black.
    void EnableBlackout(bool on) { m_blackout = on; }
    bool IsBlackout() const { return m_blackout; }

private:
    KcWorld* CreateSinglePlayerWorld(const KcString& world_name);
    static void CreateSession();
    static void DestroySession();
    KiSim* LocalSim(unsigned server_id) const;
    // False while the world the session made is the active one.
    bool TickJumpedToSystem(const qcCluster& cluster) const;

    int m_player_score = 0;
    bool m_blackout = false;
    unsigned m_rendered_world = 0;
};
