#pragma once

#include <map>
#include <set>
#include <string>
#include <utility>

// What a flight traced in "tarn.log", for the flights' checks.

// The first number after the word in a result or a log; -1 without it.
double FlightLogNumber(const std::string& text, const std::string& word, std::size_t from = 0);

// Per AI ship of a flight, as its lines traced it: its id, the agents it
// ran and their targets, each with the first frame it ran, and its hit
// points first and last, whether it docked, its jump stages, the last frame
// it was traced in and the first it was traced in lumen (-1 for none). Each
// AI ship's agent, its state, target, hit points, docking, jump stage and
// system are traced every frame.
struct sFlightAIShip
{
    double id = -1;
    std::map<std::pair<std::string, double>, long> flown;
    double first_hit_points = -1;
    double last_hit_points = -1;
    bool docked = false;
    std::set<double> jump_stages;
    bool in_lumen = false;
    long last_frame = -1;
    long first_lumen_frame = -1;
};

// The AI ships by their index: "Flight AI ship N (ID)" names each, "Flight
// ai frame" lines follow it.
std::map<int, sFlightAIShip> FlightAIShips(const std::string& log);

// Per frame, from the traced poses, nearest Lagrange points, the drone, the
// pilot and the director (-1 where a frame has no such line): the ship's
// system (empty in capsule space) and the drone's hit points and effects.
struct sFlightFrame
{
    bool lds = false;
    double speed = -1;
    std::string system;
    std::string point;
    double distance = -1;
    double drone = -1;
    double drone_effects = -1;
    double throttle = -1;
    bool fire = false;
    double target = -1;
    double autopilot = -1;
    double camera = -1;
    double fade = -1;
    double shake = -1;
    double turn = -1;
};

// The frames by their number.
std::map<long, sFlightFrame> FlightFrames(const std::string& log);

// The saved state a flight traced at a moment ("loaded"): the hook counter,
// -1 without the line, and the systems visited.
struct sFlightSavedState
{
    int hook_counter = -1;
    std::set<std::string> visited;
};
sFlightSavedState FlightSavedState(const std::string& log, const std::string& what);
