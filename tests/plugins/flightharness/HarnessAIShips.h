#pragma once

#include "support/AIShipSettings.h"

// The harness places its settings' AI ships as the tests do.
inline std::vector<unsigned> PlaceHarnessAIShips(const KcINIFile& settings, const KcString& section, KcWorld& world,
                                                 const qiSim& waypoint, qiSim* player, qcShip* drone)
{
    return PlaceAIShips(settings, section, world, waypoint, player, drone);
}
