/*
 * Builds the command lines of the game's server and client programs, copies the universe they load
 * and parses a program's answer about a ship. The fixture's overrides pass through to the free
 * functions, so that a fixture with another base can start the same clients.
 */
#include "GameSessionProcess.h"

#include <cstdio>
#include <filesystem>

sShipLine KShip(KcChildProcess& program, const std::string& name)
{
    sShipLine ship;
    program.WriteLine("ship " + name);
    // The space after the name keeps "al" from matching an answer about "alpha".
    const std::string line = KAwaitLineStartingWith(program, "ship " + name + " ", line_wait_ms);
    const std::string format =
        "ship " + name + " %lf %lf %lf %lf %lf %lf %lf %lf %lf %lf %lf %lf %lf %lf %d %lf %lf %lf %lf %u";
    int killed = 0;
    // Found means that all 20 fields were read; a missing or short answer leaves it false, perhaps
    // with some fields filled.
    ship.m_found =
        std::sscanf(line.c_str(), format.c_str(), &ship.m_position[0], &ship.m_position[1], &ship.m_position[2],
                    &ship.m_velocity[0], &ship.m_velocity[1], &ship.m_velocity[2], &ship.m_spin[0], &ship.m_spin[1],
                    &ship.m_spin[2], &ship.m_throttle, &ship.m_turn[0], &ship.m_turn[1], &ship.m_turn[2],
                    &ship.m_hit_points, &killed, &ship.m_orientation[0], &ship.m_orientation[1], &ship.m_orientation[2],
                    &ship.m_orientation[3], &ship.m_subsims) == 20;
    ship.m_killed = killed != 0;
    return ship;
}

void KCopyUniverse(const KcTempFolder& folder)
{
    std::filesystem::copy(std::filesystem::path(TARN_UNIVERSE_CONTENT) / "resource", folder.Path(),
                          std::filesystem::copy_options::recursive);
}

std::vector<std::string> KGameServerArguments()
{
    return {"--game", "--package", "sample", "--world", "map:/geog/fellmarch/kestrel"};
}

std::vector<std::string> KGameClientArguments(std::size_t index, const std::string& name)
{
    using game = KcGameSessionProcessTest;
    // Index 2 starts at y = 600.
    const std::string at = "0," + std::to_string(game::spacing * double(index)) + "," + std::to_string(game::start_z);
    return {"--game", "--sims", "0", "--ship", game::fighter_url, "--name", name, "--at", at};
}

void KcGameSessionProcessTest::SetUp()
{
    // The base sets up first, then its folder is filled.
    KcSessionProcessTest::SetUp();
    KCopyUniverse(m_folder);
}

std::vector<std::string> KcGameSessionProcessTest::ServerArguments() const
{
    return KGameServerArguments();
}

std::vector<std::string> KcGameSessionProcessTest::ClientArguments(const std::string& name) const
{
    // The count of clients so far is the new one's index.
    return KGameClientArguments(m_clients.size(), name);
}

bool KcGameSessionProcessTest::HasFighters(const tSimLines& sims)
{
    return KFindSim(sims, fighter_url, "alpha") && KFindSim(sims, fighter_url, "beta");
}
