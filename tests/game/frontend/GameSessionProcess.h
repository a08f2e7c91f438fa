#pragma once

#include <string>
#include <vector>

#include "../../engine/net/SessionProcess.h"

// One line of a program's "ship NAME" command.
struct sShipLine
{
    bool m_found = false;
    double m_position[3] = {};
    double m_velocity[3] = {};
    double m_spin[3] = {};
    double m_throttle = 0;
    double m_turn[3] = {};
    double m_hit_points = 0;
    bool m_killed = false;
    // w, x, y, z.
    double m_orientation[4] = {};
    unsigned m_subsims = 0;
};

// The program's ship of that name as it sees it now.
sShipLine KShip(KcChildProcess& program, const std::string& name);

// The sample universe's resources into the folder, where the programs find
// them.
void KCopyUniverse(const KcTempFolder& folder);
// The game's server on the first star system and the sample package.
std::vector<std::string> KGameServerArguments();
// The index-th client of the game, its fighter named so.
std::vector<std::string> KGameClientArguments(std::size_t index, const std::string& name);

// The test server and clients running the game's server and client (their
// "--game" mode) on the sample universe and its multiplayer package: the
// world is the first star system, each player flies the multiplayer
// fighter, the clients' ships a few hundred metres apart and far from the
// sun.
class KcGameSessionProcessTest : public KcSessionProcessTest
{
public:
    static constexpr const char* fighter_url = "ini:/sims/ships/multiplayer/sea_wren";
    static constexpr const char* bullet_url = "ini:/sims/munitions/bullet";
    // The fighter's linked cannons.
    static constexpr const char* cannons = "Cannon";
    // Where the first client's ship starts; each later one this far beside
    // the one before.
    static constexpr double start_z = 5e9;
    static constexpr double spacing = 300;

    // Whether the program's sims hold both players' fighters, "alpha" and
    // "beta".
    static bool HasFighters(const tSimLines& sims);

protected:
    void SetUp() override;
    std::vector<std::string> ServerArguments() const override;
    std::vector<std::string> ClientArguments(const std::string& name) const override;
};
