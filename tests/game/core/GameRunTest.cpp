// The game's application run by the launcher, headless, on the generated
// sample universe, checked through its log and its screenshots.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/ChildProcess.h"
#include "support/GameRunFolder.h"
#include "support/ServerRunFolder.h"
#include "support/SupportScript.h"
#include "support/TempFolder.h"

namespace
{
// A copy of the universe without the screenshots and saves of runs in it.
class GameRun : public ::testing::Test
{
protected:
    GameRun() { CopyUniverse(m_folder); }
    static void CopyUniverse(const KcTempFolder& folder) { gamerun::CopyUniverse(TARN_UNIVERSE_CONTENT, folder); }
    // The launcher's exit status on the events for at most the frames, as
    // the run script's headless session runs it.
    int Run(const std::string& events, unsigned frames, const std::string& environment = "") const
    {
        return Run(m_folder, events, frames, environment);
    }
    static int Run(const KcTempFolder& folder, const std::string& events, unsigned frames,
                   const std::string& environment)
    {
        return gamerun::Run(Command(folder, events, frames, environment));
    }
    static std::string Command(const KcTempFolder& folder, const std::string& events, unsigned frames,
                               const std::string& environment)
    {
        return gamerun::Command(TARN_LOADER, folder, events, frames, environment);
    }
    std::string Log() const { return m_folder.ReadBytes("tarn.log"); }
    static std::string ShotName(unsigned shot) { return gamerun::ShotName(shot); }
    // The mean colour and the orange, bright and HUD green pixels of a shot's
    // rectangle.
    struct sRegion
    {
        double m_mean[3] = {-1, -1, -1};
        double m_orange = -1;
        double m_lit = -1;
        double m_bright = -1;
        double m_hud = -1;
        double m_text = -1;
    };
    sRegion Region(unsigned shot, int x0, int y0, int x1, int y1) const
    {
        return Region(m_folder, shot, x0, y0, x1, y1);
    }
    static sRegion Region(const KcTempFolder& folder, unsigned shot, int x0, int y0, int x1, int y1)
    {
        std::istringstream words(RunSupportScript(
            "game_shots.py", "region '" + folder.Path(ShotName(shot)) + "' " + std::to_string(x0) + " " +
                                 std::to_string(y0) + " " + std::to_string(x1) + " " + std::to_string(y1)));
        sRegion region;
        std::string word;
        words >> word >> region.m_mean[0] >> region.m_mean[1] >> region.m_mean[2] >> word >> region.m_orange >> word >>
            region.m_lit >> word >> region.m_bright >> word >> region.m_hud >> word >> region.m_text;
        return region;
    }
    void ExpectTheBayJustLit(unsigned shot) const
    {
        const sRegion floor = Region(shot, 230, 400, 570, 560);
        EXPECT_GT(floor.m_mean[0], 100) << shot;
        EXPECT_GT(floor.m_mean[0], floor.m_mean[1] + 30) << shot;
        EXPECT_GT(floor.m_mean[0], floor.m_mean[2] + 40) << shot;
    }

    KcTempFolder m_folder;
};

TEST_F(GameRun, TheQuitKeyEndsAHeadlessRunOfTheGameLibrary)
{
    // Far beyond the quit key's frame, so that the key is what ends the run;
    // on the stepped clock, so that the start-up movie is skipped by the
    // script's frame however fast the frames come.
    ASSERT_EQ(Run("headless.events", 600), 0);

    const std::string log = Log();
    for (const char* line : {"Trying to create application of class \"orrery2.qcGame\"",
                             "Application created successfully", "Game initialisation complete"}) {
        EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
    }
    // The shot before the quit key was taken, the one after it never was.
    EXPECT_TRUE(m_folder.Exists("shot0000.bmp"));
    EXPECT_FALSE(m_folder.Exists("shot0001.bmp"));
}

// The run script's headless session: the start-up movie, skipped; the main
// menu between its two bars with the version; the credits beside their
// movie, skipped back to the menu; New game through the loading bar, the
// story's prelude over the loaded flight, earned and skipped, into flight in
// kestrel above its planet; the base, whose first visit earns and plays the
// movie of its discovery, and its diorama; the PDA, whose Movies page offers
// both movies again and plays the discovery, and whose Save page saves in
// slot 1; the quit key. A second run opens the Load row's page in the frame
// and loads that save from it into the base, which, found already, shows the
// movie of its entry once. Both runs are checked for leaks too.
TEST_F(GameRun, AHeadlessSessionSavesFromThePDAAndASecondRunLoadsTheSave)
{
    const std::string leak_check = "ASAN_OPTIONS=allocator_may_return_null=1:detect_leaks=1";
    ASSERT_EQ(Run("game.events", 268, leak_check), 0) << Log();
    for (unsigned shot = 0; shot < 9; ++shot) {
        ASSERT_TRUE(m_folder.Exists(ShotName(shot))) << shot << "\n" << Log();
    }
    EXPECT_FALSE(m_folder.Exists("shot0009.bmp")) << "the quit key ends the run";
    const std::string first = Log();
    const std::string movie_to = "from screen \"cMovieScreen\" to screen ";
    EXPECT_NE(first.find(movie_to + "\"qcFrontEndOverlayManager\""), std::string::npos) << first;
    EXPECT_NE(first.find("from screen \"qcCreditScreen\" to screen \"qcFrontEndOverlayManager\""), std::string::npos);
    EXPECT_NE(first.find(movie_to + "\"qcSpaceFlightScreen\""), std::string::npos) << "the prelude";
    EXPECT_NE(first.find(movie_to + "\"qcSPPlayerBaseScreen\""), std::string::npos) << "the base's movie";
    for (const char* earned : {"keelpod_discovery = 1", "base_discovery = 1", "base_entry = 0"}) {
        EXPECT_NE(m_folder.ReadBytes("tarn.ini").find(earned), std::string::npos) << earned;
    }

    // The menu: both bars at the edges, black between them below the rows,
    // the version in the bottom right corner.
    for (const int x : {20, 590}) {
        EXPECT_GT(Region(0, x, 200, x + 190, 500).m_mean[1], 3) << x;
    }
    EXPECT_LT(Region(0, 230, 400, 570, 560).m_mean[0], 1);
    EXPECT_GT(Region(0, 700, 580, 800, 597).m_orange, 20);
    // The credits' orrery, its orange sun in the middle of the screen.
    EXPECT_GT(Region(1, 340, 260, 460, 340).m_orange, 5000);
    // The loading screen's bar, nothing above it.
    EXPECT_GT(Region(2, 300, 388, 500, 412).m_orange, 500);
    EXPECT_LT(Region(2, 0, 0, 800, 300).m_mean[0], 0.1);
    // The prelude: the grey ship in the middle of the screen, out of the
    // station's bay, lit yellow at the left; no HUD.
    const sRegion ship = Region(3, 250, 265, 405, 340);
    EXPECT_GT(ship.m_mean[1], 40);
    EXPECT_GT(ship.m_bright, 100);
    const sRegion bay = Region(3, 90, 260, 140, 340);
    EXPECT_GT(bay.m_bright, 3000);
    EXPECT_GT(bay.m_mean[0], bay.m_mean[2] + 60);
    EXPECT_EQ(Region(3, 0, 0, 800, 600).m_hud, 0);
    // The flight from the player's ship launched from the post before
    // lumen's gate: the HUD's green reticle ring and radar; the target
    // display's orange name of the ship the target is, the nearest contacts'
    // list below right; kestrel's amber backdrop with its stars.
    EXPECT_GT(Region(4, 300, 200, 500, 400).m_hud, 500);
    EXPECT_GT(Region(4, 655, 5, 790, 150).m_hud, 100);
    EXPECT_GT(Region(4, 10, 150, 140, 185).m_orange, 100);
    EXPECT_GT(Region(4, 590, 490, 790, 525).m_orange, 200);
    const sRegion backdrop = Region(4, 20, 250, 170, 450);
    EXPECT_GT(backdrop.m_mean[0], backdrop.m_mean[2] + 40);
    EXPECT_GT(backdrop.m_mean[0], backdrop.m_mean[1] + 15);
    EXPECT_GT(backdrop.m_bright, 20);
    EXPECT_EQ(backdrop.m_hud, 0);
    // Harrow below the post, where the launched ship looks, its disc left
    // of the reticle's foot: the day side towards the sun in the blue of
    // its clouds, the night side hiding the sky, and its halo lifting the
    // sky at its rim above the open sky further out.
    const sRegion day = Region(4, 320, 410, 370, 460);
    EXPECT_GT(day.m_mean[2], 60);
    EXPECT_GT(day.m_mean[2], day.m_mean[0] + 20);
    EXPECT_EQ(Region(4, 220, 370, 260, 430).m_lit, 0) << "the night side";
    EXPECT_GT(Region(4, 385, 483, 400, 498).m_mean[2], Region(4, 600, 350, 640, 420).m_mean[2] + 10) << "the halo";
    // The base's main bay between the bars, its floor still in the red
    // emergency fog as the lamps come on, the base button at the foot of the
    // left bar; the PDA's orange scan grid over black.
    ExpectTheBayJustLit(5);
    // The red bay dimmed through the left bar's dark band.
    const sRegion band = Region(5, 20, 200, 210, 500);
    EXPECT_GT(band.m_mean[0], 20);
    EXPECT_GT(band.m_mean[0], band.m_mean[2] + 15);
    // The base button at the foot of the left bar: its box's top and bottom
    // edges in the GUI's orange, its label "Main bay" read between them in
    // the middle of the box, nothing beside the label.
    for (const int y : {556, 572}) {
        EXPECT_GT(Region(5, 64, y, 208, y + 3).m_orange, 200) << "the base button's frame at " << y;
    }
    EXPECT_GT(Region(5, 112, 560, 162, 567).m_orange, 40) << "the base button's label";
    EXPECT_EQ(Region(5, 64, 560, 104, 567).m_orange, 0) << "the box clear beside its label";
    const sRegion pda = Region(6, 230, 400, 570, 560);
    EXPECT_LT(pda.m_mean[2], 5);
    EXPECT_GT(pda.m_mean[0], pda.m_mean[2] + 5);
    // Its Load and Save rows read in the GUI's orange over the grid.
    for (const int y : {175, 211}) {
        EXPECT_GT(Region(6, 280, y, 360, y + 15).m_orange, 20) << y;
    }
    // The Movies page: the prelude's and the discovery's rows, none for the
    // base entry not earned, Back; then the discovery's brown rock in its
    // searchlight.
    for (const int y : {139, 175, 319}) {
        EXPECT_GT(Region(7, 280, y, 360, y + 15).m_orange, 20) << y;
    }
    EXPECT_LT(Region(7, 280, 211, 360, 226).m_orange, 5);
    const sRegion rock = Region(8, 300, 450, 500, 550);
    EXPECT_GT(rock.m_mean[0], 50);
    EXPECT_GT(rock.m_mean[0], rock.m_mean[2] + 5);
    EXPECT_GT(Region(8, 150, 20, 250, 120).m_bright, 1000) << "the searchlight";

    const std::string saved = "Game saved in slot 1 as ";
    const std::size_t at = first.find(saved);
    ASSERT_NE(at, std::string::npos) << first;
    const std::string name = first.substr(at + saved.size(), first.find('\n', at) - at - saved.size());
    EXPECT_TRUE(m_folder.Exists("saves/savegame1.sav"));

    ASSERT_EQ(Run("saved.events", 130, leak_check), 0) << Log();
    const std::string second = Log();
    EXPECT_NE(second.find("Saved game " + name + " loaded\n"), std::string::npos) << second;
    EXPECT_NE(second.find(movie_to + "\"qcSPPlayerBaseScreen\""), std::string::npos) << "the base entry's movie";
    EXPECT_NE(m_folder.ReadBytes("tarn.ini").find("base_entry = 1"), std::string::npos) << "earned";
    ASSERT_TRUE(m_folder.Exists("shot0011.bmp"));
    EXPECT_FALSE(m_folder.Exists("shot0012.bmp"));
    // The Load row's page over the menu, in the frame: its Slot 1 and Back
    // rows in orange, no menu row (Multiplayer's place) under them; then the
    // base.
    EXPECT_GT(Region(9, 20, 200, 210, 500).m_mean[1], 3);
    for (const int y : {135, 175}) {
        EXPECT_GT(Region(9, 280, y, 360, y + 15).m_orange, 20) << y;
    }
    EXPECT_LT(Region(9, 280, 247, 360, 262).m_orange, 5) << "no menu row under it";
    // The base entry's movie, not the discovery's again: the first two of the
    // base's windows lit yellow, the rest still dark.
    const sRegion lit = Region(10, 188, 238, 307, 288);
    EXPECT_GT(lit.m_bright, 3000);
    EXPECT_GT(lit.m_mean[0], lit.m_mean[2] + 60);
    EXPECT_LT(Region(10, 338, 238, 607, 288).m_mean[0], 40);
    ExpectTheBayJustLit(11);
}

// The prelude, once earned, is not shown again: a new game goes from its
// load straight into flight.
TEST_F(GameRun, ANewGameAfterThePreludeWasEarnedFliesAtOnce)
{
    std::string config = m_folder.ReadBytes("tarn.ini");
    const std::string section = "[qcGame]\r\n";
    ASSERT_NE(config.find(section), std::string::npos);
    config.insert(config.find(section) + section.size(), "keelpod_discovery = 1\r\n");
    m_folder.Write("tarn.ini", config);
    m_folder.Write("newgame.events", "2 key-down Space\n3 key-up Space\n84 mouse-move 320 182\n86 mouse-down 1\n"
                                     "88 mouse-up 1\n");
    ASSERT_EQ(Run("newgame.events", 100), 0) << Log();
    const std::string log = Log();
    EXPECT_NE(log.find("Load step Running act script"), std::string::npos) << log;
    EXPECT_NE(log.find("to screen \"qcSpaceFlightScreen\""), std::string::npos) << log;
    EXPECT_EQ(log.find("from screen \"cMovieScreen\" to screen \"qcSpaceFlightScreen\""), std::string::npos);
}

// Two games on this machine, each as the run script starts it. The first
// hosts a game that the first kill ends, which starts the dedicated server
// beside it, and flies; the second, started once the first flies, finds the
// game on the LAN page, joins it from the list, flies out, turns on the
// first's fighter and shoots it down. The first shows the end's table, leaves
// it, which stops its server and so the second's session, and quits from the
// main menu. Each game's frames run as fast as it can, so the first presses
// its way out of the end again and again rather than at one frame. Both play
// on a game port the system had free, so that runs beside each other host
// apart; the suite still runs alone, as the LAN page scans every server on
// this machine's query ports and joins the first.
class MultiplayerGameRun : public GameRun
{
protected:
    MultiplayerGameRun()
    {
        CopyUniverse(m_joining);
        KSetGamePort(m_folder, m_game_port);
        KSetGamePort(m_joining, m_game_port);
    }

    static std::size_t Count(const std::string& log, const std::string& line)
    {
        std::size_t count = 0;
        for (std::size_t at = log.find(line); at != std::string::npos; at = log.find(line, at + 1)) {
            ++count;
        }
        return count;
    }
    // Whether the lines come in this order in the log.
    static bool InOrder(const std::string& log, std::initializer_list<const char*> lines)
    {
        std::size_t at = 0;
        for (const char* line : lines) {
            at = log.find(line, at);
            if (at == std::string::npos) {
                ADD_FAILURE() << "no " << line << " in order";
                return false;
            }
        }
        return true;
    }
    bool Logged(const std::string& line, int seconds) const
    {
        for (int wait = 0; wait < seconds * 10 && Log().find(line) == std::string::npos; ++wait) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return Log().find(line) != std::string::npos;
    }
    static void Press(std::ostream& events, unsigned frame, const char* key)
    {
        events << frame << " key-down " << key << "\n" << frame + 1 << " key-up " << key << "\n";
    }
    static void Click(std::ostream& events, unsigned frame, int y)
    {
        events << frame << " mouse-move 320 " << y << "\n"
               << frame + 1 << " mouse-down 1\n"
               << frame + 2 << " mouse-up 1\n";
    }
    // The host's events, then every period until the last frame five shots,
    // each with the nearest contact as the target (Comma) before it. From the
    // leaving frame on, the end's table's Back is held over the shots, then
    // come the network menu's Back and the main menu's Quit; in flight the
    // three places are empty. Leaving only once the joiner's passes are over
    // keeps the joiner's table up for its shots. A button acts on its release
    // only after a press on it, so a table that came after the press waits
    // for the next period.
    void WriteHostEvents(unsigned first, unsigned leaving, unsigned last) const
    {
        std::ostringstream events;
        events << m_folder.ReadBytes("multiplayer_host.events");
        for (unsigned frame = first; frame <= last; frame += host_period) {
            const bool leaves = frame >= leaving;
            if (leaves) {
                events << frame << " mouse-move 320 388\n" << frame + 1 << " mouse-down 1\n";
            }
            for (const unsigned at : {19u, 39u, 59u, 79u, 99u}) {
                Press(events, frame + at - 3, "Comma");
                Press(events, frame + at, "F12");
            }
            if (leaves) {
                events << frame + 101 << " mouse-up 1\n";
                Click(events, frame + 110, 290);
                Click(events, frame + 120, 326);
            }
        }
        m_folder.Write("host.events", events.str());
    }
    // The joiner's events, then a shot every period up to the last frame and
    // Game.Quit after it.
    void WriteJoinEvents(unsigned first, unsigned last) const
    {
        std::ostringstream events;
        events << m_joining.ReadBytes("multiplayer_join.events");
        for (unsigned frame = first; frame <= last; frame += join_period) {
            Press(events, frame, "F12");
        }
        Press(events, last + 10, "F10");
        m_joining.Write("join.events", events.str());
    }
    static unsigned LastShot(const KcTempFolder& folder)
    {
        unsigned shot = 0;
        while (folder.Exists(ShotName(shot + 1))) {
            ++shot;
        }
        return shot;
    }
    // The end's table over the flight: its Game over title in the GUI's
    // yellow.
    static bool ShowsTheEnd(const KcTempFolder& folder, unsigned shot)
    {
        return Region(folder, shot, 290, 115, 350, 130).m_text > 20;
    }
    // The shot of the end's table nearest before the shot, or the shot
    // itself when none is.
    static unsigned TableBefore(const KcTempFolder& folder, unsigned shot)
    {
        for (unsigned table = shot; table > 0; --table) {
            if (ShowsTheEnd(folder, table - 1)) {
                return table - 1;
            }
        }
        return shot;
    }
    // The target display's view, where the target's model turns in its
    // tint: the yellow of a neutral ship, as the other player's fighter is.
    static double TargetModel(const KcTempFolder& folder, unsigned shot)
    {
        return Region(folder, shot, 30, 60, 130, 115).m_text;
    }
    // A row a player, the killer's first with its frag, a 1 over the 0 of
    // the row below, and Back.
    static void ExpectTheKillersFragFirst(const KcTempFolder& folder, unsigned shot)
    {
        ASSERT_TRUE(ShowsTheEnd(folder, shot)) << shot;
        for (const int y : {155, 185}) {
            EXPECT_GT(Region(folder, shot, 250, y, 310, y + 15).m_text, 20) << shot << " " << y;
        }
        // A 1 fills the middle column of its cell, a 0 only its top and
        // bottom.
        EXPECT_GE(Region(folder, shot, 425, 155, 426, 172).m_text, 5) << shot;
        EXPECT_LE(Region(folder, shot, 425, 185, 426, 202).m_text, 2) << shot;
        EXPECT_GE(Region(folder, shot, 420, 185, 432, 202).m_text, 8) << shot;
        EXPECT_GT(Region(folder, shot, 300, 380, 340, 396).m_text, 10) << shot << " Back";
    }

    static constexpr unsigned host_period = 130;
    static constexpr unsigned join_period = 30;
    const int m_game_port = KFreeGamePort();
    KcTempFolder m_joining;
};

TEST_F(MultiplayerGameRun, AGameHostedFromTheMenusEndsWithTheJoinersKillAndLeavingItStopsItsServer)
{
    const std::string leak_check = "ASAN_OPTIONS=allocator_may_return_null=1:detect_leaks=1";
    const unsigned last_frame = 3000;
    // The joiner's last pass ends by its frame 1410, well before the host
    // leaves the end's table at 1750: both games show the table a while
    // before that, however the two share the machine. The joiner starts as
    // the host flies and runs on at the menus after the host has gone, even
    // where its frames come nearly twice as fast as the host's.
    WriteHostEvents(450, 1750, last_frame);
    const unsigned join_last = 2600;
    WriteJoinEvents(580, join_last);
    KcChildProcess host("/bin/sh", {"-c", Command(m_folder, "host.events", last_frame + 100, leak_check)},
                        m_folder.Path().string());
    ASSERT_TRUE(host.IsStarted());
    const bool flying = Logged("Calling qDeathMatch.ClientMain\n", 120);
    const int joined = flying ? Run(m_joining, "join.events", join_last + 30, leak_check) : -1;
    // The host quits by itself once its game has ended.
    ASSERT_EQ(host.Wait(180000), 0) << Log();
    ASSERT_TRUE(flying) << Log();
    EXPECT_EQ(joined, 0) << m_joining.ReadBytes("tarn.log");

    // The first game hosted on this machine and flew; the second came, both
    // saw the same sims arrive, the first its fighter among them. The second
    // shot the first down, which scored it the frag the game ends at; both
    // heard of the end. Leaving the end's table stopped the server, which
    // the first reaped, and it went back to the network menu.
    const std::string hosting = Log();
    const std::string joining = m_joining.ReadBytes("tarn.log");
    const char* const entered = "Calling qDeathMatch.ClientPlayerEnter\n";
    const char* const ended = "Calling qDeathMatch.ClientEndGame\n";
    const char* const exited = "Calling qDeathMatch.ClientExit\n";
    const char* const network_menu = "to screen \"qcPDAOverlayManager\"";
    EXPECT_TRUE(InOrder(hosting, {"Hosting \"Corsair's Lair\"", "Calling qDeathMatch.ClientMain\n", entered, ended,
                                  "Dedicated server stopped\n", "The dedicated server ended with status 0\n", exited,
                                  network_menu, "to screen \"qcFrontEndOverlayManager\""}))
        << hosting;
    EXPECT_EQ(KHostedPort(m_folder, "Corsair's Lair"), static_cast<unsigned>(m_game_port));
    EXPECT_EQ(Count(hosting, "Calling qDeathMatch.ClientOpponentKilled\n"), 0u);
    EXPECT_GT(Count(joining, entered), 0u) << joining;
    EXPECT_EQ(Count(hosting, entered), Count(joining, entered)) << "the same sims, the other's fighter among them";
    EXPECT_FALSE(m_folder.Exists("orrery2_server_event"));
    EXPECT_EQ(Count(joining, "Hosting"), 0u) << "the second game started no server";
    // The second flew under its HUD, killed, heard the end and the session's
    // close, and came back to the network menu: the HUD's green reticle
    // ring, and in its last shot the menu's Host a game row, its text bright
    // over the PDA.
    EXPECT_TRUE(InOrder(
        joining, {"to screen \"qcSpaceFlightScreen\"", ended, "The host ended the session\n", exited, network_menu}))
        << joining;
    EXPECT_EQ(Count(joining, "Calling qDeathMatch.ClientPlayerKilled\n"), 0u);
    const unsigned last_join_shot = LastShot(m_joining);
    ASSERT_GE(last_join_shot, 3u) << joining;
    EXPECT_GT(Region(m_joining, 0, 300, 200, 500, 400).m_hud, 300);
    EXPECT_GT(Region(m_joining, last_join_shot, 280, 175, 360, 190).m_bright, 20);
    // Each saw the other's fighter while both flew, in its target display:
    // the second once the first's fighter was its target, the first while
    // the second was nearer to it than the port, and only then, as the
    // port's display shows no model.
    EXPECT_GE(TargetModel(m_joining, 1), 25);
    double nearest = 1000;
    double fighter = 0;
    for (unsigned shot = 0; shot < LastShot(m_folder) && !ShowsTheEnd(m_folder, shot); ++shot) {
        const double model = TargetModel(m_folder, shot);
        nearest = std::min(nearest, model);
        fighter = std::max(fighter, model);
    }
    EXPECT_LE(nearest, 2);
    EXPECT_GE(fighter, 25);

    // Each game's last shot of the end's table, the first's taken as it held
    // the Back that left, the second's before the network menu, has the rows
    // both were sent.
    ExpectTheKillersFragFirst(m_folder, TableBefore(m_folder, LastShot(m_folder) + 1));
    ExpectTheKillersFragFirst(m_joining, TableBefore(m_joining, last_join_shot));
}
}  // namespace
