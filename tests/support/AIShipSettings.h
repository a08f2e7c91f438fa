#pragma once

#include <vector>

class KcINIFile;
class KcString;
class KcWorld;
class qcShip;
class qiSim;

// AI ships of a flight's settings: each "ai_ship[i]" template is placed at its
// "ai_offset[i]" from the start waypoint in the faction "ai_faction[i]",
// showing its template's hull, and is ordered through the AI services, by the first of its keys that it has:
// to approach the waypoint ("ai_approach[i]" 1), to approach the sim named
// "ai_travel[i]" in any system of the cluster, to dock at the waypoint
// ("ai_dock[i]" 1), to attack the player's ship ("ai_attack[i]" 1), to
// escort the AI ship "ai_escort[i]" on a leash of "ai_leash[i]" metres
// (5000 without one) or to formate on the AI ship "ai_leader[i]" at its
// "ai_formation[i]" place; without any it is given no order. Either key may
// name the flight's drone by "drone" instead. The ids of the ships, 0 for a
// template that made none.
std::vector<unsigned> PlaceAIShips(const KcINIFile& settings, const KcString& section, KcWorld& world,
                                   const qiSim& waypoint, qiSim* player, qcShip* drone);
