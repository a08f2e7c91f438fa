#pragma once

#include <map>
#include <set>
#include <string>
#include <utility>

// What a flight traced of its AI ships in "tarn.log", for the flights'
// checks.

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

// The AI ships by their index: "Harness AI ship N (ID)" names each, "Harness
// ai frame" lines follow it.
std::map<int, sFlightAIShip> FlightAIShips(const std::string& log);
