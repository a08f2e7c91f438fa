/*
 * Turns the text of a flight's log into values that a check can compare. The parsers split the log
 * into lines, recognise a line by a marker phrase and take its numbers with FlightLogNumber, which
 * finds them by the word before them rather than by position. Results gather in maps keyed by ship
 * index or frame number, so lines of different kinds can fill in the same entry.
 */
#include "FlightLog.h"

#include <sstream>

double FlightLogNumber(const std::string& text, const std::string& word, std::size_t from)
{
    // The word and a space match as plain text, so the end of a longer word matches too, and the
    // first hit from the start position wins. In "speed 12.5 lds 1" the word "lds" is at 11, so
    // the number is read from 15. std::stod throws when no number follows.
    const std::size_t at = text.find(word + " ", from);
    return at == std::string::npos ? -1 : std::stod(text.substr(at + word.size() + 1));
}

std::map<int, sFlightAIShip> FlightAIShips(const std::string& log)
{
    std::map<int, sFlightAIShip> ships;
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);) {
        const std::string naming = "Flight AI ship ";
        const std::size_t placed = line.find(naming);
        if (placed != std::string::npos) {
            std::istringstream words(line.substr(placed + naming.size()));
            int index = -1;
            char open = 0;
            // Reading the bracket into a character leaves the stream at the id: "Flight AI ship 3
            // (120)" gives index 3, then id 120.
            words >> index >> open;
            words >> ships[index].id;
            continue;
        }
        if (line.find("Flight ai frame") == std::string::npos) {
            continue;
        }
        sFlightAIShip& ship = ships[static_cast<int>(FlightLogNumber(line, "ship"))];
        const std::size_t agent = line.find("agent ");
        // insert leaves an existing key alone, so each pair of agent and target keeps the frame it
        // was first seen in.
        ship.flown.insert(
            {{line.substr(agent + 6, line.find(' ', agent + 6) - agent - 6), FlightLogNumber(line, "target")},
             static_cast<long>(FlightLogNumber(line, "frame"))});
        ship.last_hit_points = FlightLogNumber(line, "points");
        ship.docked = ship.docked || FlightLogNumber(line, "docked") == 1;
        ship.jump_stages.insert(FlightLogNumber(line, "stage"));
        ship.last_frame = static_cast<long>(FlightLogNumber(line, "frame"));
        // Uses last_frame, so it has to come after the line that sets it.
        if (!ship.in_lumen && line.find("system map:/geog/fellmarch/lumen") != std::string::npos) {
            ship.in_lumen = true;
            ship.first_lumen_frame = ship.last_frame;
        }
        // A negative value means not yet set. A line without "points" leaves it at -1, and the
        // next line tries again.
        if (ship.first_hit_points < 0) {
            ship.first_hit_points = ship.last_hit_points;
        }
    }
    return ships;
}

std::map<long, sFlightFrame> FlightFrames(const std::string& log)
{
    std::map<long, sFlightFrame> frames;
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);) {
        // This is -1 on a line without the word; only the branches below use it to store anything.
        const long number = static_cast<long>(FlightLogNumber(line, "frame"));
        if (line.find("Flight pose frame") != std::string::npos) {
            sFlightFrame& frame = frames[number];
            frame.lds = FlightLogNumber(line, "lds") == 1;
            frame.speed = FlightLogNumber(line, "speed");
            // Skips the eight characters of " system " and stops at " at ", so the name may
            // contain spaces. With nothing between the two, the length is 0 and the name stays
            // empty.
            const std::size_t system = line.find(" system ") + 8;
            frame.system = line.substr(system, line.find(" at ", system) - system);
        } else if (line.find("Flight lpoint frame") != std::string::npos) {
            std::istringstream words(line.substr(line.find("frame ")));
            std::string word;
            // The first two reads pass over "frame" and its number, and the third takes the
            // point's name up to the next space.
            words >> word >> word >> frames[number].point;
            frames[number].distance = FlightLogNumber(line, "distance");
        } else if (line.find("Flight drone frame") != std::string::npos) {
            frames[number].drone = FlightLogNumber(line, "points");
            frames[number].drone_effects = FlightLogNumber(line, "effects");
        } else if (line.find("Flight pilot frame") != std::string::npos) {
            sFlightFrame& frame = frames[number];
            frame.throttle = FlightLogNumber(line, "throttle");
            frame.fire = FlightLogNumber(line, "fire") == 1;
            frame.target = FlightLogNumber(line, "target");
            frame.autopilot = FlightLogNumber(line, "autopilot");
        } else if (line.find("Flight director frame") != std::string::npos) {
            sFlightFrame& frame = frames[number];
            frame.camera = FlightLogNumber(line, "camera");
            frame.fade = FlightLogNumber(line, "fade");
            frame.shake = FlightLogNumber(line, "shake");
            frame.turn = FlightLogNumber(line, "turn");
        }
    }
    return frames;
}

sFlightSavedState FlightSavedState(const std::string& log, const std::string& what)
{
    sFlightSavedState state;
    const std::size_t at = log.find("game " + what + " ok hook counter ");
    if (at == std::string::npos) {
        return state;
    }
    // Cut at the line's end, or words of later lines would count as visited systems.
    std::istringstream line(log.substr(at, log.find('\n', at) - at));
    std::string word;
    // Five words come before the counter, which holds only while the moment is a single word. One
    // more word is skipped after it, and the rest are systems, with repeats merged by the set.
    line >> word >> word >> word >> word >> word >> state.hook_counter >> word;
    while (line >> word) {
        state.visited.insert(word);
    }
    return state;
}
