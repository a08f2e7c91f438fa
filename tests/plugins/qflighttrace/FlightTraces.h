#pragma once

#include <array>
#include <utility>
#include <vector>

#include "game/hud/HUDContrails.h"

class KcWorld;
class qcShip;

// The lines a flight's checks read in "tarn.log", each of one frame of the
// flight, read from the game's own singletons: the player's ship and the view
// drawn, the nearest Lagrange point, the pilot, the director, the star map,
// AI ships, contrails and the rounds of the ship's systems.

// The ship's place, speed and LDS, and the view drawn (the director's,
// shaken), relative to the graphics focus.
void TracePose(unsigned long frame, qcShip& ship);

// Where the drone and the station (by their ids, 0 for none) are relative to
// the graphics focus when they are in the world, with the drone's hit points
// and the station's radius.
void TraceMarked(unsigned long frame, const KcWorld& world, unsigned drone, unsigned station);

// The Lagrange point of the ship's system nearest to it and the destination
// chosen for it.
void TraceNearestLPoint(unsigned long frame, const qcShip& ship);

// What the bound keys made of the player pilot: throttle, trigger,
// autopilot and target.
void TracePilot(unsigned long frame);

// The director's camera, mode, fade and shake, and how far the shake turned
// the view drawn from its camera's.
void TraceDirector(unsigned long frame);

// The star map while it is open: its state, the entry highlighted and the
// destination highlighted while one is chosen.
void TraceStarmap(unsigned long frame);

// The player ship's hit points, then each AI ship's (by its index among the
// ids; 0 stands for none) hit points, agent, target, docking, jump stage and
// system.
void TraceAIShips(unsigned long frame, const qcShip& player, const std::vector<unsigned>& ships);

// Whether the system is the active one and the rounds in it.
void TraceRoundsInSystem(unsigned long frame, KcWorld& system);

// Each system of the ship holding rounds: its index, template, rounds
// aboard, and the units of its rounds the inventory holds; "when" names the
// moment.
void TraceShipRounds(qcShip& ship, const char* when);

// The ship the loadout built: the preset, the ship's template, whether the
// loadout is good to go and the ship's gun links.
void TraceLoadoutBuilt(qcShip& ship);

// The samples the HUD's contrails take, each once, with where it lies in the
// world and its colour.
class cContrailTrace
{
public:
    void Trace(unsigned long frame, const KcWorld& world);

private:
    // Per trail, the sim and the place of the last sample traced.
    std::array<std::pair<unsigned, unsigned>, qcHUDContrails::trail_count> m_samples{};
};
