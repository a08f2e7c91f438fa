// The main flight, run by the launcher on the game's application as the run
// script's headless session is, headless and in a window under Xvfb: New
// game from the main menu starts the sample universe under the main
// flight's act, whose scene and traces come through the script packages
// (the trace package among them). On the player pilot's bound keys the
// ship, built by the loadout from the standard preset, flies towards the
// station, targets and fires at the drone (the first rounds break up a
// gunnery target on the way, which shakes the view; the hits break the
// drone's escort, a raider, out of formation to fight while another raider
// attacks the ship too), engages the approach to the station through the
// HUD's menu, hears a hail, crosses to kestrel's gate in LDS, its
// destination chosen on the star map on the way, jumps through it to lumen,
// skips the tunnel ride, comes out through the jump disc, saves the game
// there through the PDA, then opens the log panel; the camera director shows
// it all, from the cockpit as the flight fades in and then, on the camera
// keys, from behind the ship, with the HUD's reticle over it, and through the
// jump on its own cameras but for the way out, seen from the external camera;
// the screenshots show what the traced poses say and the event log's events
// are in "tarn.log". A second run loads the save from the main menu.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "support/FlightLog.h"
#include "support/GameRunFolder.h"
#include "support/SupportScript.h"
#include "support/TempFolder.h"

namespace
{
// Beyond the scripts' quit keys, so that the key is what ends each run.
const unsigned whole_script = 1000;
const unsigned load_script = 80;
// The shots the script takes: from the cockpit before the throttle, then
// from behind the ship: with the drone targeted, with the HUD's menu open,
// after the throttle, after firing, after the turn to the gate, as the
// hail's words type, with the star map choosing the gate's destination;
// the jump's: in the tunnel before the ride is skipped and from the external
// camera as the ship comes out through the disc in lumen; then from behind
// the ship again, in lumen, and there with the log panel open.
const unsigned shots = 12;
const unsigned drone_shot = 1;
const unsigned menu_shot = 2;
const unsigned throttle_shot = 3;
const unsigned gate_shot = 5;
const unsigned hail_shot = 6;
const unsigned map_shot = 7;
const unsigned tunnel_shot = 8;
const unsigned disc_shot = 9;
const unsigned lumen_shot = 10;
const unsigned log_shot = 11;
// The solid pixels the menu's title writes at the centre at least (the
// target's aim ring drawn over it hides some), more than any other mark there.
const double title_solid = 70;
const char* const gate = "kestrel_lumen_gate";
const char* const lumen_gate = "lumen_kestrel_gate";
// The saved game's line of the global in which the sample's "System" hooks
// count the systems entered, up to its value.
const char* const hook_counter_global = "global g_systems_entered type 0 access 2 ";
// The star map's states: a system's chart, and the choice of a jump
// destination.
const double map_system = 2;
const double map_destination = 4;
// Lumen's flat backdrop on 0..255, as the content gives it, and how far a
// shot's may stray from it.
const double lumen_backdrop[3] = {0.06 * 255, 0.28 * 255, 0.30 * 255};
const double backdrop_tolerance = 12;
// The pixels the stars in view light at the least: a tenth of the bright
// stars in a view of about 90 degrees, some under the HUD.
const double least_star_pixels = 20;
// Kestrel's flat backdrop on 0..255.
const double kestrel_backdrop[3] = {0.35 * 255, 0.22 * 255, 0.08 * 255};
// An open panel's backdrop: the HUD colour (0.5, 1, 0) at 0.15 of its
// brightness, at half alpha once faded in.
const double panel_shade[3] = {0.5 * 0.15 * 255, 0.15 * 255, 0};
const double panel_alpha = 0.5;
// The launcher's step, and how far the keyboard throttle moves in one: a
// third of its range a second.
const double step_seconds = 0.033;
const double throttle_step = step_seconds / 3;
// The director's cockpit camera, and the camera behind the ship that the
// internal camera key reaches on its second press.
const double cockpit_camera = 1;
const double follow_camera = 5;
// The camera the external camera key gives: off the ship, looking at it.
const double external_camera = 6;
// The shortest tunnel ride the game gives, in seconds.
const double shortest_ride = 8;
// The view of the flight itself, as the script flies it: no shot of the
// jump, whose views are the director's and the external camera's.
bool IsFlightShot(unsigned shot)
{
    return shot != tunnel_shot && shot != disc_shot;
}

class MainFlightTest : public ::testing::Test
{
protected:
    // A copy of the universe without the screenshots and saves of runs in
    // it, the main flight's act over the sample act and its event scripts.
    MainFlightTest()
    {
        gamerun::CopyUniverse(TARN_UNIVERSE_CONTENT, m_folder);
        gamerun::UseAct(m_folder, TARN_MAIN_FLIGHT_ACT, TARN_MAIN_FLIGHT_DIR, {"main.events", "load.events"});
    }
    // The skies without stars, for the shots' checks, which read a plain sky
    // behind the flight.
    void WithoutStars() const
    {
        std::string configuration = m_folder.ReadBytes("tarn.ini");
        for (const auto& [from, to] :
             {std::pair<std::string, std::string>{"bright_star_count = 2000", "bright_star_count = 0"},
              {"high_quality = 1", "high_quality = 0"}}) {
            const std::size_t at = configuration.find(from);
            ASSERT_NE(at, std::string::npos) << from;
            configuration.replace(at, from.size(), to);
        }
        m_folder.WriteBytes("tarn.ini", configuration);
    }
    int Run(const std::string& prefix, const std::string& events = "main.events", unsigned frames = whole_script) const
    {
        return gamerun::Run(gamerun::Command(TARN_LOADER, m_folder, events, frames, prefix));
    }
    static std::string Shot(unsigned index) { return gamerun::ShotName(index); }
    std::string Read(unsigned index) const
    {
        return RunSupportScript("flight_shots.py", "read '" + m_folder.Path(Shot(index)) + "' '" +
                                                       m_folder.Path("tarn.log") + "' " + std::to_string(index));
    }
    // The first number after the word in a result or a log; -1 without it.
    static double Number(const std::string& text, const std::string& word, std::size_t from = 0)
    {
        return FlightLogNumber(text, word, from);
    }
    // The three channels of the colour after the word in a shot's reading:
    // by default the backdrop's.
    static std::vector<double> Backdrop(const std::string& read, const std::string& word = "backdrop")
    {
        std::istringstream words(read.substr(read.find(word + " ") + word.size() + 1));
        std::vector<double> colour(3, -1);
        words >> colour[0] >> colour[1] >> colour[2];
        return colour;
    }
    // The frame of the event log's first line of the text, -1 without it.
    static long EventFrame(const std::string& log, const std::string& text)
    {
        const std::size_t at = log.find(text);
        return at == std::string::npos ? -1 : static_cast<long>(Number(log, "frame", log.rfind("Flight event", at)));
    }

    // The director opens the flight in the cockpit on a one-second fade from
    // black and changes camera on the camera keys. The fade runs on the game's
    // time, whose steps come down from the load's long frame over the first
    // few frames and are the launcher's step after: there the fade lifts a
    // step's share of it a frame.
    static void ExpectDirectorsView(const std::map<long, sFlightFrame>& frames)
    {
        ASSERT_FALSE(frames.empty());
        EXPECT_EQ(frames.begin()->second.camera, cockpit_camera);
        EXPECT_EQ(frames.begin()->second.fade, 1);
        long fading = -1;
        long faded = -1;
        double last_fade = 1;
        std::vector<double> steps;
        std::vector<double> cameras;
        for (const auto& [frame, at] : frames) {
            if (at.camera < 0) {
                continue;
            }
            EXPECT_LE(at.fade, last_fade) << frame;
            if (at.fade > 0 && at.fade < last_fade) {
                steps.push_back(last_fade - at.fade);
            }
            last_fade = at.fade;
            fading = fading < 0 && at.fade < 1 ? frame : fading;
            faded = faded < 0 && at.fade == 0 ? frame : faded;
            if ((cameras.empty() || cameras.back() != at.camera) && cameras.size() < 3) {
                cameras.push_back(at.camera);
            }
        }
        ASSERT_GT(fading, 0);
        ASSERT_GT(faded, fading);
        EXPECT_LE(static_cast<double>(faded - fading + 1) * step_seconds, 1.0 + step_seconds);
        ASSERT_GT(steps.size(), 10u);
        for (auto step = steps.end() - 10; step != steps.end(); ++step) {
            EXPECT_NEAR(*step, step_seconds, 1e-4);
        }
        EXPECT_EQ(cameras, (std::vector<double>{cockpit_camera, 2, follow_camera}))
            << "the internal camera key twice: without the cockpit, then behind the ship";
    }

    // The act's gunnery target on the line of fire bursts a short
    // way ahead of the ship: the view, still until then, shakes for a while
    // after. The view drawn turns from its camera's when the director
    // shakes, and only then.
    static void ExpectTheBurstShakesTheView(const std::string& log, const std::map<long, sFlightFrame>& frames)
    {
        const long burst = EventFrame(log, " 78 Destroyed: gunnery target");
        ASSERT_GT(burst, 0);
        double camera = -1;
        for (const auto& [frame, at] : frames) {
            if (at.camera < 0) {
                continue;
            }
            // A cut in the frame's tick, as the ship enters capsule space,
            // names the new camera while the frame was drawn from the old.
            const bool cut = camera >= 0 && at.camera != camera;
            camera = at.camera;
            if (!cut) {
                EXPECT_EQ(at.turn > 0, at.shake > 0) << frame;
            }
            // The burst's explosion goes off in the frame after the kill,
            // which the next frame's trace shows.
            if (frame <= burst + 1) {
                EXPECT_EQ(at.shake, 0) << frame;
            } else if (frame <= burst + 16) {
                EXPECT_GT(at.shake, 0) << frame;
            }
        }
    }

    // The drone targeted lies ahead within 73 pixels of the centre: its
    // cues, the centre cross and the lead marker, are in the hostile red
    // round it; while the station or the gate is the target, or before
    // anything is, that red is only its contact brackets' corners.
    static void ExpectTheDronesCues(const std::vector<std::string>& reads, const std::map<long, sFlightFrame>& frames,
                                    double drone)
    {
        for (unsigned i = 0; i < reads.size(); ++i) {
            const std::string& read = reads[i];
            if (Number(read, "marker") < 0) {
                continue;
            }
            const long frame = static_cast<long>(Number(read, "frame"));
            ASSERT_NE(frames.find(frame), frames.end()) << read;
            const bool targeted = frames.at(frame).target == drone;
            EXPECT_EQ(targeted, i == drone_shot) << i << "\n" << read;
            if (targeted) {
                EXPECT_EQ(Number(read, "near"), 1) << read;
                EXPECT_GT(Number(read, "marker"), 300) << read;
            } else {
                EXPECT_LT(Number(read, "marker"), 120) << i << "\n" << read;
            }
        }
    }

    // The readout follows the ship's speed: the last shot before the
    // throttle was full and the first after it read differently.
    static void ExpectTheReadoutToChangeAfterFullThrottle(const std::vector<std::string>& reads,
                                                          const std::map<long, sFlightFrame>& frames, long full)
    {
        const std::string* before = nullptr;
        const std::string* after = nullptr;
        for (unsigned i = 1; i < reads.size() && !after; ++i) {
            (Number(reads[i], "frame") < full ? before : after) = &reads[i];
        }
        ASSERT_TRUE(before && after);
        const auto digest = [](const std::string& read) {
            std::istringstream words(read.substr(read.find("readout ")));
            std::string word, count, places;
            words >> word >> count >> places;
            return places;
        };
        const double speed_before = frames.at(static_cast<long>(Number(*before, "frame"))).speed;
        const double speed_after = frames.at(static_cast<long>(Number(*after, "frame"))).speed;
        EXPECT_GT(static_cast<int>(speed_after), static_cast<int>(speed_before));
        EXPECT_NE(digest(*before), digest(*after)) << *before << "\n" << *after;
    }

    // The flight's shots show the reticle's ring, hollow, the speed readout
    // and the orb radar's block; the HUD's menu hides the ring (its frame is
    // the ring's dashed quarter) and writes its root's title solid at the
    // centre instead, where the ring is hollow. The target's aim ring and,
    // during the hail, the gate marker's label reach into the title's place,
    // though far less of it than the title.
    static void ExpectTheHUDsInstrumentsAndMenu(const std::vector<std::string>& reads)
    {
        for (unsigned i = 1; i < log_shot; ++i) {
            if (i == map_shot || !IsFlightShot(i)) {
                continue;
            }
            const std::string& read = reads[i];
            EXPECT_GT(Number(read, "readout"), 0) << "the speed readout\n" << i << "\n" << read;
            EXPECT_GT(Number(read, "radar"), 0) << "the radar's block\n" << i << "\n" << read;
            if (i == menu_shot) {
                EXPECT_LT(Number(read, "ring"), 600) << read;
                EXPECT_GT(Number(read, "title"), title_solid) << read;
                continue;
            }
            EXPECT_GT(Number(read, "ring"), 600) << i << "\n" << read;
            EXPECT_LT(Number(read, "hollow"), 100) << i << "\n" << read;
            EXPECT_LT(Number(read, "title"), title_solid) << i << "\n" << read;
        }
    }

    // The log panel, opened on its key in lumen, lays its backdrop over the
    // flight's flat one and its lines in the HUD colour, without the flight's
    // HUD: no ring, no radar.
    void ExpectTheLogPanel(const std::string& read, const std::string& lumen) const
    {
        EXPECT_EQ(Number(read, "ring"), 0) << read;
        EXPECT_EQ(Number(read, "radar"), 0) << read;
        EXPECT_GT(Number(ReadPanelOver(log_shot, lumen), "text"), 0);
    }

    // What a shot with a panel open reads, once the panel's backdrop is seen
    // over most of the screen, laid over the flight's backdrop that another
    // shot's reading gives.
    std::string ReadPanelOver(unsigned shot, const std::string& flight) const
    {
        const std::string panel = RunSupportScript("flight_shots.py", "panel '" + m_folder.Path(Shot(shot)) + "'");
        const std::vector<double> over = Backdrop(panel);
        const std::vector<double> under = Backdrop(flight);
        for (unsigned c = 0; c < 3; ++c) {
            EXPECT_NEAR(over[c], under[c] * (1 - panel_alpha) + panel_shade[c] * panel_alpha, 1.5)
                << shot << " " << c << "\n"
                << panel;
        }
        EXPECT_GT(Number(panel, "share"), 500) << "the backdrop over most of the screen\n" << shot << "\n" << panel;
        return panel;
    }

    // The jump seen through. In capsule space, before the ride is skipped
    // (it lasts less than the shortest ride), the tunnel's rings fill the
    // view orange: mean red above green above blue, warm over most of the
    // picture, more than half of it even with the director's letterbox
    // darkening its top and bottom. Out in lumen, two thirds of a length
    // through the disc, seen from the external camera ahead of it, the disc's
    // white flash fills the view round the ship: the part through the disc,
    // its nose, stands in front of the flash, the part still behind the disc,
    // its tail, which would show through the flash, is cut away, where the
    // same reading of the whole ship the camera follows later finds the tail.
    void ExpectTheJumpsViews(const std::vector<std::string>& reads, const std::map<long, sFlightFrame>& frames) const
    {
        const long in_tunnel = static_cast<long>(Number(reads[tunnel_shot], "frame"));
        const long out = static_cast<long>(Number(reads[disc_shot], "frame"));
        ASSERT_TRUE(frames.count(in_tunnel) && frames.count(out)) << in_tunnel << " " << out;
        EXPECT_EQ(frames.at(in_tunnel).system, "") << "capsule space";
        long ride = 0;
        for (const auto& [frame, at] : frames) {
            ride += at.speed >= 0 && at.system.empty() ? 1 : 0;
        }
        EXPECT_LT(static_cast<double>(ride) * step_seconds, shortest_ride) << "the ride skipped";
        const std::string tunnel =
            RunSupportScript("flight_shots.py", "tunnel '" + m_folder.Path(Shot(tunnel_shot)) + "'");
        const std::vector<double> mean = Backdrop(tunnel, "mean");
        EXPECT_GT(mean[0], mean[1]) << tunnel;
        EXPECT_GT(mean[1], mean[2]) << tunnel;
        EXPECT_GT(Number(tunnel, "warm"), 500) << tunnel;
        EXPECT_GT(Number(tunnel, "bright"), 200) << "rings and ribbons glow\n" << tunnel;

        EXPECT_EQ(frames.at(out).system, std::string("map:/geog/fellmarch/lumen"));
        EXPECT_EQ(Number(reads[disc_shot], "camera"), external_camera) << reads[disc_shot];
        const std::string disc = ReadDisc(disc_shot);
        EXPECT_GT(Number(disc, "flash"), 500) << disc;
        EXPECT_GT(Number(disc, "nose"), 200) << "the nose through the disc\n" << disc;
        EXPECT_LT(Number(disc, "tail"), Number(disc, "nose") / 10) << "the tail cut away\n" << disc;
        const std::string whole = ReadDisc(lumen_shot);
        EXPECT_EQ(Number(whole, "flash"), 0) << whole;
        EXPECT_GT(Number(whole, "tail"), 200) << whole;
    }
    std::string ReadDisc(unsigned shot) const
    {
        return RunSupportScript("flight_shots.py", "disc '" + m_folder.Path(Shot(shot)) + "' '" +
                                                       m_folder.Path("tarn.log") + "' " + std::to_string(shot));
    }

    // Each of the player's rounds that hits the drone bursts on its hull: as
    // the drone's hit points fall, an effect's scene joins its avatar, and
    // at no other time; once played, each leaves it again.
    static void ExpectHullImpactsOnTheDrone(const std::map<long, sFlightFrame>& frames)
    {
        double points = -1;
        double effects = 0;
        unsigned hits = 0;
        for (const auto& [frame, at] : frames) {
            if (at.drone < 0) {
                continue;
            }
            const bool hit = points >= 0 && at.drone < points;
            EXPECT_EQ(at.drone_effects > effects, hit) << frame;
            hits += hit ? 1 : 0;
            points = at.drone;
            effects = at.drone_effects;
        }
        EXPECT_GE(hits, 3u);
        EXPECT_EQ(effects, 0) << "each left once played";
    }

    // The hail on the way to the gate, said by the navy's lead under
    // Harrow's name, takes the target display over: Harrow's portrait in its
    // view and the words in the HUD colour beside it, where no shot before
    // shows either; the drone's shot, before it, shows the drone's model in
    // the view, in the tint of a hostile target. The comms line is in the
    // traced event log.
    static void ExpectTheHailInTheTargetDisplay(const std::vector<std::string>& reads, const std::string& log)
    {
        for (unsigned i = 1; i <= hail_shot; ++i) {
            const std::string& read = reads[i];
            if (i == hail_shot) {
                // The vid comes in behind scan lines, which hide part of
                // the head.
                EXPECT_GT(Number(read, "portrait"), 1000) << read;
                EXPECT_GT(Number(read, "comms"), 0) << read;
                continue;
            }
            EXPECT_EQ(Number(read, "portrait"), 0) << i << "\n" << read;
            EXPECT_EQ(Number(read, "comms"), 0) << i << "\n" << read;
            if (i == drone_shot) {
                EXPECT_GT(Number(read, "model"), 2000) << read;
            }
        }
        EXPECT_GT(EventFrame(log, " 99 Harrow: Raiders were seen near the lumen gate."), 0);
    }

    // The star map, opened on its key in the LDS run, lays its panel over the
    // flight and draws the system's orbits in amber; it opens on the post,
    // the nearest entry, moves on to the gate and up to its destinations;
    // lumen's gate chosen, the map closes, the gate is the target and lumen's
    // gate its destination, which none was before, and the ship, flown into
    // the gate, jumps through it by itself and arrives at lumen's gate.
    void ExpectTheStarMapToChooseTheJump(const std::string& log, const std::string& read,
                                         const std::string& kestrel) const
    {
        EXPECT_GT(Number(ReadPanelOver(map_shot, kestrel), "amber"), 300);
        std::vector<std::pair<double, std::string>> steps;
        long closed = -1;
        std::istringstream lines(log);
        for (std::string line; std::getline(lines, line);) {
            if (line.find("Flight starmap frame") == std::string::npos) {
                continue;
            }
            std::istringstream words(line.substr(line.find("highlighted ") + 12));
            std::string highlighted, word, destination;
            words >> highlighted >> word >> destination;
            const std::pair<double, std::string> step(Number(line, "state"), highlighted + " " + destination);
            if (steps.empty() || steps.back() != step) {
                steps.push_back(step);
            }
            closed = static_cast<long>(Number(line, "frame"));
        }
        const std::vector<std::pair<double, std::string>> expected = {
            {map_system, "lumen_gate_post none"},
            {map_system, std::string(gate) + " none"},
            {map_destination, std::string(gate) + " " + lumen_gate}};
        EXPECT_EQ(steps, expected);
        // Traced lines by the frame.
        const auto line_of = [&log](const std::string& what, long frame) {
            const std::size_t at = log.find("Flight " + what + " frame " + std::to_string(frame) + " ");
            return at == std::string::npos ? std::string() : log.substr(at, log.find('\n', at) - at);
        };
        const long shot_frame = static_cast<long>(Number(read, "frame"));
        EXPECT_EQ(Number(line_of("starmap", shot_frame), "state"), map_destination) << read;
        const std::string destination = std::string(" destination ") + lumen_gate;
        const long opened = static_cast<long>(Number(log, "frame", log.find("Flight starmap frame")));
        EXPECT_NE(line_of("lpoint", opened).find(std::string(gate) + " distance "), std::string::npos);
        EXPECT_NE(line_of("lpoint", opened).find(" destination none"), std::string::npos) << opened;
        EXPECT_NE(line_of("lpoint", closed).find(" destination none"), std::string::npos) << closed;
        EXPECT_NE(line_of("lpoint", closed + 1).find(destination), std::string::npos) << closed;
        const std::string target = line_of("pilot", closed + 1);
        EXPECT_EQ(target.substr(target.rfind(' ') + 1), gate) << target;
        const std::size_t arrived = log.find("Flight lpoint frame", log.find("system map:/geog/fellmarch/lumen"));
        ASSERT_NE(arrived, std::string::npos);
        const std::string arrival = log.substr(arrived, log.find('\n', arrived) - arrived);
        EXPECT_NE(arrival.find(std::string(" ") + lumen_gate + " distance "), std::string::npos) << arrival;
        EXPECT_LT(Number(arrival, "distance"), 500) << arrival;
    }

    // The saved game, read chunk by chunk by an independent reader, to its
    // last byte: the session's start (the start system, no waypoint, the
    // act, as the menus' new game gives them) and records, its name the real
    // time of the save (the PDA's save page names it so); the story gone on at
    // lumen (its objective met, hobbs_world's added with the navy's orders);
    // what it holds of the script hooks' counter and the systems visited.
    sFlightSavedState DecodedSave() const
    {
        const std::string decoded = RunSupportScript("saved_game.py", "'" + m_folder.Path("saves/savegame1.sav") + "'");
        sFlightSavedState saved;
        std::vector<std::string> chunks;
        std::istringstream lines(decoded);
        for (std::string line; std::getline(lines, line);) {
            if (line.rfind("chunk ", 0) == 0) {
                chunks.push_back(line.substr(6, line.find(' ', 6) - 6));
            } else if (line.rfind("visited ", 0) == 0) {
                saved.visited.insert(line.substr(8));
            } else if (line.rfind(hook_counter_global, 0) == 0) {
                saved.hook_counter = std::stoi(line.substr(std::string(hook_counter_global).size()));
            }
        }
        EXPECT_EQ(chunks, (std::vector<std::string>{"header", "name", "start", "objectives", "inventory", "loadout",
                                                    "email", "score", "globals", "states", "application", "text",
                                                    "geography", "visited"}))
            << decoded;
        for (const char* fields :
             {"chunk header 20\n123094867\n1\n", "chunk start 51\nmap:/geog/fellmarch/kestrel\n\nqsampleact\n",
              "\nobjectives 3\n", "\ninbox 3\n", "\nrest 0\n"}) {
            EXPECT_NE(decoded.find(fields), std::string::npos) << fields << "\n" << decoded;
        }
        EXPECT_TRUE(std::regex_search(
            decoded, std::regex("chunk name 24\n[0-9]{2}:[0-9]{2}:[0-9]{2} [0-9]{2}/[0-9]{2}/[0-9]{4}\n")))
            << decoded;
        return saved;
    }

    // The same script in a window under Xvfb shows what the headless run's
    // shots, already in the folder, show, pixel for pixel.
    void ExpectAWindowShowsTheSame() const
    {
        for (unsigned i = 0; i < shots; ++i) {
            std::filesystem::rename(m_folder.Path(Shot(i)), m_folder.Path("headless" + Shot(i)));
        }
        // As the scene demo's window test: the X client libraries keep their
        // allocations, and the display number starts from the process number.
        const std::string display = std::to_string(100 + getpid() % 30000);
        ASSERT_EQ(Run("SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy "
                      "ASAN_OPTIONS=allocator_may_return_null=1:detect_leaks=0 xvfb-run -a -n " +
                      display + " -s '-screen 0 1024x768x24'"),
                  0);
        for (unsigned i = 0; i < shots; ++i) {
            const std::string headless = m_folder.ReadBytes("headless" + Shot(i));
            ASSERT_EQ(headless.size(), 1440054u) << i;
            EXPECT_TRUE(headless == m_folder.ReadBytes(Shot(i))) << i;
        }
    }

    // The raiders of the whole flight: the one beyond the post attacks the
    // player's ship, and the drone's escort, in formation on it, breaks
    // formation to fight the player once the player's rounds have hit the
    // drone.
    static void ExpectTheRaidersAttackAndTheEscortJoins(const std::string& log,
                                                        const std::map<long, sFlightFrame>& frames, double drone)
    {
        const double player = Number(log, "Flight ship");
        std::map<int, sFlightAIShip> ships = FlightAIShips(log);
        ASSERT_EQ(ships.size(), 7u);
        EXPECT_TRUE(ships[5].flown.count({"Attack", player})) << "the raider attacks the player";
        const sFlightAIShip& escort = ships[6];
        ASSERT_TRUE(escort.flown.count({"Formate", drone})) << "in formation on the drone";
        ASSERT_TRUE(escort.flown.count({"Attack", player})) << "a sortie against the player";
        const long formed = escort.flown.at({"Formate", drone});
        const long sortie = escort.flown.at({"Attack", player});
        EXPECT_LT(formed, sortie);
        double whole = -1;
        long hit = -1;
        for (const auto& [frame, at] : frames) {
            whole = whole < 0 ? at.drone : whole;
            if (hit < 0 && at.drone >= 0 && at.drone < whole) {
                hit = frame;
            }
        }
        ASSERT_GT(hit, 0) << "the player's rounds hit the drone";
        EXPECT_LT(hit, sortie) << "the escort fights whoever hit the drone";
    }

    // The client's load, behind the loading screen, traces its steps in their
    // order: the cluster's, the player's, then the start system's, the act's
    // script among them, each once.
    static void ExpectTheLoadSteps(const std::string& log)
    {
        std::size_t from = 0;
        for (const char* step :
             {"Loading planet properties", "Loading stellar cluster", "Creating director", "Creating player",
              "Creating HUD", "Loading LDSI text", "Activating system", "Running enter space scripts",
              "Running act script", "Restoring states", "Running final setup scripts", "Setting camera"}) {
            const std::string line = std::string("Load step ") + step + "\n";
            const std::size_t at = log.find(line, from);
            ASSERT_NE(at, std::string::npos) << step;
            EXPECT_EQ(log.find(line, at + 1), std::string::npos) << step;
            from = at;
        }
    }

    KcTempFolder m_folder;
};

TEST_F(MainFlightTest, TheShipFliesFiresJumpsSavesWhatASecondRunLoadsAndAWindowShowsTheSame)
{
    WithoutStars();
    ASSERT_EQ(Run(""), 0);
    const std::string log = m_folder.ReadBytes("tarn.log");
    // The game and every package its scripts import loaded and linked; the
    // act's ship in the start system, built from the standard preset.
    EXPECT_EQ(log.find("LINKER"), std::string::npos);
    for (const char* line :
         {"Trying to create application of class \"orrery2.qcGame\"", " in map:/geog/fellmarch/kestrel\n",
          "Flight loadout built preset 1 ship ini:/sims/ships/player/fast_attack good to go 1"}) {
        EXPECT_NE(log.find(line), std::string::npos) << line;
    }
    ExpectTheLoadSteps(log);
    std::vector<std::string> reads;
    for (unsigned i = 0; i < shots; ++i) {
        reads.push_back(Read(i));
    }
    // The first shot is the cockpit's, faded from black: its backdrop is the
    // next shot's darkened by the fade.
    const std::string& cockpit = reads[0];
    EXPECT_EQ(Number(cockpit, "camera"), cockpit_camera) << cockpit;
    const double fade = Number(cockpit, "fade");
    EXPECT_GT(fade, 0.5) << cockpit;
    EXPECT_LT(fade, 1) << cockpit;
    const std::vector<double> lit = Backdrop(reads[1]);
    const std::vector<double> faded = Backdrop(cockpit);
    for (unsigned c = 0; c < 3; ++c) {
        EXPECT_NEAR(faded[c], lit[c] * (1 - fade), 1.5) << c << "\n" << cockpit;
    }
    EXPECT_LT(faded[0] + faded[1] + faded[2], (lit[0] + lit[1] + lit[2]) / 2);
    for (unsigned i = 1; i < shots; ++i) {
        if (!IsFlightShot(i)) {
            continue;
        }
        const std::string& read = reads[i];
        EXPECT_EQ(Number(read, "camera"), follow_camera) << i << "\n" << read;
        EXPECT_EQ(Number(read, "fade"), 0) << i << "\n" << read;
        // The ship's hull stands in its bounding sphere: its centre drawn,
        // part of the sphere's projection covered, nothing of it outside.
        EXPECT_EQ(Number(read, "centre"), 1) << i << "\n" << read;
        EXPECT_GT(Number(read, "cover"), 120) << i << "\n" << read;
        EXPECT_EQ(Number(read, "stray"), 0) << i << "\n" << read;
        EXPECT_EQ(Number(read, "stars"), 0) << "the configuration turns the stars off\n" << i << "\n" << read;
    }
    ExpectTheHUDsInstrumentsAndMenu(reads);
    ExpectTheLogPanel(reads[log_shot], reads[lumen_shot]);
    ExpectTheHailInTheTargetDisplay(reads, log);
    // The station ahead grows as the ship closes in; the HUD's cues for it
    // as the target hide it in the shots between these two.
    EXPECT_GT(Number(reads[drone_shot], "station"), 0) << reads[drone_shot];
    EXPECT_GT(Number(reads[gate_shot], "station"), Number(reads[drone_shot], "station")) << reads[gate_shot];
    // At full throttle the engines burn behind the ship: their flames' hot
    // yellow over the nozzles, which the nozzles' glow alone hardly reaches.
    EXPECT_GT(Number(reads[throttle_shot], "flame"), 60) << reads[throttle_shot];
    EXPECT_FALSE(m_folder.Exists(Shot(shots))) << "the script quits after its last shot";

    // The bound keys: the list's own target, the nearest contact, moved on
    // to the next contact and back to the drone as the nearest enemy before
    // the trigger key is pressed; the drone's hit points fall while it is
    // held.
    const std::size_t placed = log.find("Flight marks");
    ASSERT_NE(placed, std::string::npos);
    const double drone = Number(log, "drone", placed);
    const double station_id = Number(log, "station", placed);
    const std::map<long, sFlightFrame> frames = FlightFrames(log);
    ExpectDirectorsView(frames);
    ExpectTheBurstShakesTheView(log, frames);
    {
        SCOPED_TRACE("the raiders");
        ExpectTheRaidersAttackAndTheEscortJoins(log, frames, drone);
    }
    long pressed = -1;
    long released = -1;
    for (const auto& [frame, at] : frames) {
        if (pressed < 0 && at.fire) {
            pressed = frame;
        } else if (pressed >= 0 && !at.fire) {
            released = frame;
            break;
        }
    }
    ASSERT_GT(pressed, 0);
    ASSERT_GT(released, pressed);
    bool moved_on = false;
    for (auto at = frames.begin(); at != frames.end() && at->first < pressed; ++at) {
        moved_on = moved_on || (at->second.target > 0 && at->second.target != drone);
    }
    EXPECT_TRUE(moved_on) << "the next-contact key took another contact";
    EXPECT_EQ(frames.at(pressed).target, drone);
    ASSERT_GT(frames.at(pressed).drone, 0);
    EXPECT_LT(frames.at(released).drone, frames.at(pressed).drone)
        << "the drone's hit points fall while the trigger is held";
    ExpectTheDronesCues(reads, frames, drone);
    ExpectHullImpactsOnTheDrone(frames);

    // The keyboard throttle moves a third of its range a second, never in a
    // jump, and is full before the LDS run.
    long full = -1;
    double setting = 0;
    for (const auto& [frame, at] : frames) {
        if (at.throttle < 0) {
            continue;
        }
        EXPECT_LE(std::abs(at.throttle - setting), throttle_step * 1.01) << frame;
        setting = at.throttle;
        if (full < 0 && at.throttle >= 0.999) {
            full = frame;
        }
    }
    ASSERT_GT(full, 0) << "the throttle key was held long enough";
    ExpectTheReadoutToChangeAfterFullThrottle(reads, frames, full);

    // The event log's events are traced: the approach to the station engaged
    // through the HUD's menu, after it was shown open, with the station
    // targeted (the HUD takes its keys after the pilot's line of the frame is
    // traced, so the next line shows it), and later let go (which the next
    // frame's line shows: the trace runs before the frame's tick).
    const std::size_t approach = log.find(" 0 Autopilot: approach engaged");
    ASSERT_NE(approach, std::string::npos);
    const long approach_frame = EventFrame(log, " 0 Autopilot: approach engaged");
    EXPECT_GT(approach_frame, Number(reads[menu_shot], "frame"));
    const std::size_t engaged_pilot = log.find("Flight pilot frame", approach);
    EXPECT_EQ(Number(log, "autopilot", engaged_pilot), 2) << approach_frame;
    EXPECT_EQ(Number(log, "target", engaged_pilot), station_id) << approach_frame;
    const long disengaged_frame = EventFrame(log, " 5 Autopilot disengaged");
    ASSERT_GT(disengaged_frame, approach_frame);
    EXPECT_EQ(frames.at(disengaged_frame + 1).autopilot, 0) << disengaged_frame;

    // In LDS the ship closes in on kestrel's gate, drops out before it on
    // the second press of the key and reaches it at a speed the gate takes.
    long engaged = -1;
    long dropped = -1;
    long reached = -1;
    for (const auto& [frame, at] : frames) {
        if (engaged < 0 && at.lds) {
            engaged = frame;
        } else if (engaged >= 0 && dropped < 0 && !at.lds) {
            dropped = frame;
            EXPECT_EQ(at.point, gate);
            EXPECT_LT(at.distance, 5000) << frame;
        } else if (dropped >= 0 && reached < 0 && at.point == gate && at.distance < 500) {
            reached = frame;
            EXPECT_GT(at.speed, 100) << frame;
            EXPECT_LT(at.speed, 1500) << frame;
        }
    }
    ASSERT_GT(engaged, 0);
    EXPECT_GT(frames.at(engaged).distance, 90000) << "the run starts far from the gate";
    EXPECT_LT(disengaged_frame, engaged) << "the autopilot was let go before the LDS run";
    EXPECT_LT(full, engaged);
    EXPECT_GT(dropped, engaged);
    EXPECT_GT(reached, dropped);

    // At the gate the ship fires a missile (it outlives the wait before the
    // jump; the trigger is let go as the jump begins), jumps through the gate
    // to the destination the star map chose and arrives in lumen: the last
    // shot shows its backdrop, kestrel is quiet and none of the rounds fired
    // there are left.
    ExpectTheStarMapToChooseTheJump(log, reads[map_shot], reads[gate_shot]);
    {
        SCOPED_TRACE("the jump");
        ExpectTheJumpsViews(reads, frames);
    }
    EXPECT_NE(log.find("system map:/geog/fellmarch/lumen", log.rfind("Flight pose frame")), std::string::npos);
    const std::vector<double> first = Backdrop(reads[1]);
    const std::vector<double> last = Backdrop(reads[lumen_shot]);
    for (unsigned c = 0; c < 3; ++c) {
        EXPECT_NEAR(last[c], lumen_backdrop[c], backdrop_tolerance) << c;
    }
    EXPECT_GT(std::abs(first[0] - last[0]), 3 * backdrop_tolerance) << "kestrel's backdrop is not lumen's";
    const std::size_t start = log.rfind("Flight start system frame");
    ASSERT_NE(start, std::string::npos);
    EXPECT_EQ(Number(log, "active", start), 0);
    EXPECT_EQ(Number(log, "rounds", start), 0);
    const std::size_t left = log.rfind("active 1 rounds");
    ASSERT_NE(left, std::string::npos);
    EXPECT_GT(Number(log, "rounds", left), 0) << "the missile fired at the gate was there as the ship left";

    // Saved in lumen through the PDA, the game is loaded from the main menu
    // by a second run, a fresh process, so that what its base traces came
    // from the file.
    const sFlightSavedState saved = DecodedSave();
    EXPECT_GE(saved.hook_counter, 2) << "kestrel and lumen were entered";
    for (const char* system : {"map:/geog/fellmarch/kestrel", "map:/geog/fellmarch/lumen"}) {
        EXPECT_EQ(saved.visited.count(system), 1u) << system;
    }
    ASSERT_EQ(Run("", "load.events", load_script), 0);
    const sFlightSavedState loaded = FlightSavedState(m_folder.ReadBytes("tarn.log"), "loaded");
    EXPECT_EQ(loaded.hook_counter, saved.hook_counter);
    EXPECT_EQ(loaded.visited, saved.visited);

    if (std::system("command -v xvfb-run >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "xvfb-run is not installed (scripts/deps.sh installs it)";
    }
    ExpectAWindowShowsTheSame();
}

// With the configuration's stars, kestrel's sky shows its starfield through
// the translucent backdrop, whose flat colour stays the commonest: one shot
// from the cockpit once a new game's flight has faded in.
TEST_F(MainFlightTest, WithStarsOnTheSkyShowsTheStarfieldThroughTheBackdrop)
{
    m_folder.WriteBytes("stars.events", "2 key-down Space\n3 key-up Space\n44 mouse-move 320 182\n46 mouse-down 1\n"
                                        "48 mouse-up 1\n109 key-down F12\n110 key-up F12\n119 key-down F10\n"
                                        "120 key-up F10\n");
    ASSERT_EQ(Run("", "stars.events", 140), 0);
    const std::string read = Read(0);
    EXPECT_EQ(Number(read, "fade"), 0) << read;
    const std::vector<double> backdrop = Backdrop(read);
    for (unsigned c = 0; c < 3; ++c) {
        EXPECT_NEAR(backdrop[c], kestrel_backdrop[c], backdrop_tolerance) << c << "\n" << read;
    }
    EXPECT_GT(Number(read, "stars"), least_star_pixels) << read;
}

}  // namespace
