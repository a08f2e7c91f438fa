// The AI flight, run by the launcher on the game's application as the run
// script's headless session is: New game from the main menu starts the
// sample universe under the AI flight's act, whose scene and traces come
// through the script packages (the trace package among them). The player's
// ship, built by the loadout from the standard preset, holds still and fires
// ahead while the AI ships fight, dock and jump round it.
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>

#include "support/FlightLog.h"
#include "support/GameRunFolder.h"
#include "support/SupportScript.h"
#include "support/TempFolder.h"

namespace
{
// Beyond the script's quit key, so that the key is what ends the run.
const unsigned ai_script = 840;

class AIFlightTest : public ::testing::Test
{
protected:
    // A copy of the universe without the screenshots and saves of runs in
    // it, the AI flight's act over the sample act and its event script.
    AIFlightTest()
    {
        gamerun::CopyUniverse(TARN_UNIVERSE_CONTENT, m_folder);
        gamerun::UseAct(m_folder, TARN_AI_FLIGHT_ACT, TARN_AI_FLIGHT_DIR, {"ai.events"});
    }
    int Run() const { return gamerun::Run(gamerun::Command(TARN_LOADER, m_folder, "ai.events", ai_script)); }
    static std::string Shot(unsigned index) { return gamerun::ShotName(index); }

    KcTempFolder m_folder;
};

// The number after the text, in the first line that has both the text and
// the word after it; -1 without one.
double NumberAfterIn(const std::string& log, const std::string& text, const std::string& word)
{
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);) {
        const std::size_t at = line.find(text);
        if (at != std::string::npos && line.find(word, at) != std::string::npos) {
            return FlightLogNumber(line, text, at == 0 ? 0 : at - 1);
        }
    }
    return -1;
}

// The AI ships: the raider pair attacks the player's ship, the rounds of
// both sides hit (the raider ahead, the tug in the raiders' way), and the
// tug's escort breaks formation to fight one of the raiders; the freighter
// docks at the post's port; the convoy bound for lumen queues at kestrel's
// gate and jumps, its wingman after it.
void ExpectTheAIShipsOrders(const std::string& log)
{
    const double player = FlightLogNumber(log, "Flight ship");
    ASSERT_GT(player, 0);
    const std::size_t post = log.find("off lumen_gate_post (");
    ASSERT_NE(post, std::string::npos);
    const double station = std::stod(log.substr(post + 21));
    std::map<int, sFlightAIShip> ships = FlightAIShips(log);
    ASSERT_EQ(ships.size(), 7u);
    for (int raider : {0, 1}) {
        EXPECT_TRUE(ships[raider].flown.count({"Attack", player})) << raider << " attacks the player";
    }
    EXPECT_LT(ships[0].last_hit_points, ships[0].first_hit_points) << "the player's rounds hit the raider ahead";
    const sFlightAIShip& tug = ships[2];
    const sFlightAIShip& escort = ships[3];
    EXPECT_LT(tug.last_hit_points, tug.first_hit_points) << "the raiders' rounds hit the tug";
    EXPECT_TRUE(escort.flown.count({"Formate", tug.id})) << "in formation on the tug";
    EXPECT_TRUE(escort.flown.count({"Attack", ships[0].id}) || escort.flown.count({"Attack", ships[1].id}))
        << "a sortie against a raider";
    EXPECT_TRUE(ships[4].flown.count({"Dock", station})) << "the freighter's dock order on the post";
    EXPECT_TRUE(ships[4].docked) << "the freighter docks at the post";
    const sFlightAIShip& leader = ships[5];
    const double mine = NumberAfterIn(log, "target", "glimmer_mine");
    ASSERT_GT(mine, 0);
    EXPECT_TRUE(leader.flown.count({"Approach", mine})) << "the convoy's order on the mine";
    for (double stage : {1, 2, 3, 4})
        EXPECT_TRUE(leader.jump_stages.count(stage)) << "the leader's jump stage " << stage;
    const sFlightAIShip& wingman = ships[6];
    EXPECT_TRUE(wingman.flown.count({"Formate", leader.id})) << "the wingman in formation on the leader";
    EXPECT_TRUE(wingman.in_lumen) << "the wingman jumps with its leader";
    // Lumen, where the player is not, lets go of a ship it finds out of the
    // player's range as it ticks, which it does in the very tick the leader
    // arrives: the leader is last seen in kestrel on its jump run, just
    // before the wingman turns up in lumen.
    EXPECT_GT(leader.last_frame, 0);
    EXPECT_LT(leader.last_frame, wingman.first_lumen_frame) << "the leader jumps to lumen first";
}

// The player's ship built by the loadout from the standard preset: the
// inventory holds slug throwers in place of light cannons, so both cannon
// mounts take one and the loadout links them, and the launcher takes the
// seeker missiles. Both throwers fire, and after the strip the inventory
// holds the rounds loaded less those fired.
void ExpectThePresetShipsRounds(const std::string& log)
{
    EXPECT_NE(
        log.find("Flight loadout built preset 1 ship ini:/sims/ships/player/fast_attack good to go 1 gun links 1\n"),
        std::string::npos);
    // Per system holding rounds, by subsim index: its rounds' munition, the
    // rounds loaded, aboard at the end and held once stripped, and whether
    // it is a slug thrower.
    struct sRounds
    {
        std::string munition;
        bool slug_thrower = false;
        double loaded = -1, aboard = -1, held_loaded = -1, held_stripped = -1;
    };
    std::map<int, sRounds> systems;
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);) {
        if (line.find("Flight loadout ") == std::string::npos || line.find(" rounds ") == std::string::npos) {
            continue;
        }
        sRounds& rounds = systems[static_cast<int>(FlightLogNumber(line, "system"))];
        const std::size_t of = line.find(" of ") + 4;
        rounds.munition = line.substr(of, line.find(' ', of) - of);
        rounds.slug_thrower = line.find("slug_thrower rounds") != std::string::npos;
        if (line.find("loadout loaded ") != std::string::npos) {
            rounds.loaded = FlightLogNumber(line, "rounds");
            rounds.held_loaded = FlightLogNumber(line, "held");
        } else if (line.find("loadout aboard ") != std::string::npos) {
            rounds.aboard = FlightLogNumber(line, "rounds");
        } else if (line.find("loadout stripped ") != std::string::npos) {
            rounds.held_stripped = FlightLogNumber(line, "held");
        }
    }
    std::map<std::string, double> aboard;
    unsigned throwers = 0;
    for (const auto& [index, rounds] : systems) {
        EXPECT_EQ(rounds.held_loaded, 0) << index << " every round held was loaded";
        EXPECT_GE(rounds.aboard, 0) << index;
        EXPECT_LE(rounds.aboard, rounds.loaded) << index;
        aboard[rounds.munition] += rounds.aboard;
        if (rounds.slug_thrower) {
            ++throwers;
            EXPECT_EQ(rounds.loaded, 200) << index;
            EXPECT_LT(rounds.aboard, rounds.loaded) << index << " fired through the link";
        }
    }
    EXPECT_EQ(throwers, 2u);
    EXPECT_EQ(aboard.count("ini:/sims/munitions/seeker"), 1u) << "the launcher's magazine";
    // Nothing was held beside what was loaded: the strip leaves the rounds
    // loaded less those fired.
    for (const auto& [index, rounds] : systems) {
        EXPECT_EQ(rounds.held_stripped, aboard[rounds.munition]) << index;
    }
}

// One run serves the checks of the AI ships, of the preset ship and of the
// contrail a raider leaves as it passes the player's ship (the raider ahead
// breaks off under the player's fire, the other comes through the view): in
// its colour across what was open sky in the shot taken before it came.
TEST_F(AIFlightTest, TheRaidersAttackTheEscortFightsThemTheConvoyJumpsAndTheStripReturnsTheRoundsLeft)
{
    ASSERT_EQ(Run(), 0);
    const std::string log = m_folder.ReadBytes("tarn.log");
    {
        SCOPED_TRACE("the AI ships");
        ExpectTheAIShipsOrders(log);
    }
    {
        SCOPED_TRACE("the preset ship");
        ExpectThePresetShipsRounds(log);
    }
    const double raider = FlightAIShips(log)[1].id;
    const std::string read =
        RunSupportScript("flight_shots.py", "contrails '" + m_folder.Path(Shot(1)) + "' '" + m_folder.Path(Shot(0)) +
                                                "' '" + m_folder.Path("tarn.log") + "' 1");
    const std::size_t trail = read.find("trail " + std::to_string(static_cast<long>(raider)) + " ");
    ASSERT_NE(trail, std::string::npos) << read;
    std::istringstream words(read.substr(trail));
    std::string word;
    long id = 0, on = -1, of = -1;
    words >> word >> id >> on >> of;
    EXPECT_GE(of, 10) << read;
    EXPECT_GE(on, of * 4 / 5) << read;
}
}  // namespace
