#include "GameSessionProcess.h"

#include <cstdio>
#include <filesystem>

sShipLine KShip(KcChildProcess& program, const std::string& name)
{
    sShipLine ship;
    program.WriteLine("ship " + name);
    const std::string line = KAwaitLineStartingWith(program, "ship " + name + " ", line_wait_ms);
    const std::string format = "ship " + name + " %lf %lf %lf %lf %lf %lf %lf %lf %lf %lf %lf %lf %lf %lf %d";
    int killed = 0;
    ship.m_found = std::sscanf(line.c_str(), format.c_str(), &ship.m_position[0], &ship.m_position[1],
                               &ship.m_position[2], &ship.m_velocity[0], &ship.m_velocity[1], &ship.m_velocity[2],
                               &ship.m_spin[0], &ship.m_spin[1], &ship.m_spin[2], &ship.m_throttle, &ship.m_turn[0],
                               &ship.m_turn[1], &ship.m_turn[2], &ship.m_hit_points, &killed) == 15;
    ship.m_killed = killed != 0;
    return ship;
}

void KcGameSessionProcessTest::SetUp()
{
    KcSessionProcessTest::SetUp();
    std::filesystem::copy(std::filesystem::path(TARN_UNIVERSE_CONTENT) / "resource", m_folder.Path(),
                          std::filesystem::copy_options::recursive);
}

std::vector<std::string> KcGameSessionProcessTest::ServerArguments() const
{
    return {"--game", "--package", "sample", "--world", "map:/geog/fellmarch/kestrel"};
}

std::vector<std::string> KcGameSessionProcessTest::ClientArguments(const std::string& name) const
{
    const std::string at = "0," + std::to_string(spacing * double(m_clients.size())) + "," + std::to_string(start_z);
    return {"--game", "--sims", "0", "--ship", fighter_url, "--name", name, "--at", at};
}
