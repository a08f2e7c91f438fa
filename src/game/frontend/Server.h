#pragma once

#include "engine/net/Server.h"

class KcArgs;

// The game's side of a hosted network game: its world is a star system, its
// player sims are ships, and the engine server's game events call the script
// functions of the package it runs, where a multiplayer package keeps its
// rules.
class qcServer : public KcServer
{
    KM_DECLARE_CLASS(qcServer);

public:
    static constexpr unsigned protocol_version = 17;

    qcServer() = default;
    qcServer(const qcServer&) = delete;
    qcServer& operator=(const qcServer&) = delete;
    ~qcServer() override = default;

    // Set before the server is initialised: its package's functions are
    // called.
    void SetPackageName(const KcString& name) { m_package_name = name; }
    KcString PackageName() const override { return m_package_name; }
    // Set before the server is initialised: every world loads that cluster.
    void SetClusterName(const KcString& name) { m_cluster_name = name; }
    const KcString& ClusterName() const { return m_cluster_name; }
    bool IsPlayerSim(KiSim* sim) override;
    // Both ships, the other the sim's last aggressor, and the sim not its own.
    bool IsOpponentSim(KiSim* sim, KiSim* other) override;
    void OnPlayerEnter(KiSim* sim) override;
    void OnPlayerLeave(KiSim* sim) override;
    void OnPlayerKilled(KiSim* sim) override;
    void OnUserMessage(const unsigned id, unsigned type, const KcString& data) override;
    unsigned ProtocolVersion() const override { return protocol_version; }
    // An AI pilot's news of an order begun or cancelled has gone out with
    // the pass.
    void OnSimUpdatesSent(KiSim* sim) override;
    KcString QueryKey() const override;
    void OnFire(unsigned sender_id, const KcString& weapon_name, unsigned target_id,
                const KcString& target_name) override;
    // The star system of that name with the game's services and the
    // cluster, after the package's "ServerMain"; null, with nothing made
    // left and no active world, when the system does not load.
    KcWorld* CreateWorld(const KcString& name) override;
    void DestroyWorld(KcWorld* world) override;
    // A ship's last aggressor, which stays recorded; 0 for any other sim.
    unsigned FindLastAttacker(KiSim* sim) override;
    void OnEndGame() override;
    void OnUpdateScores() override;
    // After a game: the world made again, of the cycle's next package and
    // map when the server cycles packages.
    void RestartWorld() override;
    // Each player's statistics of the score table, to the trace.
    void CalculateScores() const;

    // Runs the function of that name of the package, when the package
    // exports it; false when it ran none.
    bool CallPackageFunction(const char* function, KcArgs& args) const;

private:
    // The package's function with the ship's id, for ships only.
    void CallForShip(const char* function, KiSim* sim) const;

    KcString m_package_name;
    KcString m_cluster_name;
    // The world asked for last, which a restart makes again.
    KcString m_world_name;
};
