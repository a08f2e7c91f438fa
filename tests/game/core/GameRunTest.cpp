// The game's application run by the launcher, headless, on the generated
// sample universe, checked through its log and its screenshots.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "support/SupportScript.h"
#include "support/TempFolder.h"

namespace
{
// A copy of the universe without the screenshots and saves of runs in it.
class GameRun : public ::testing::Test
{
protected:
    GameRun()
    {
        std::filesystem::copy(TARN_UNIVERSE_CONTENT, m_folder.Path(), std::filesystem::copy_options::recursive);
        for (const auto& entry : std::filesystem::directory_iterator(m_folder.Path("saves"))) {
            std::filesystem::remove_all(entry.path());
        }
        for (const auto& entry : std::filesystem::directory_iterator(m_folder.Path())) {
            if (entry.path().filename().string().rfind("shot", 0) == 0) {
                std::filesystem::remove(entry.path());
            }
        }
    }
    // The launcher's exit status on the events for at most the frames, as
    // the run script's headless session runs it.
    int Run(const std::string& events, unsigned frames, const std::string& environment = "") const
    {
        const std::string command = "cd '" + m_folder.Path().string() + "' && " + environment + " '" + TARN_LOADER +
                                    "' -ac orrery2.qcGame --headless --step 33 --seed 1 --frames " +
                                    std::to_string(frames) + " --events " + events + " >/dev/null 2>&1";
        const int status = std::system(command.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::string Log() const { return m_folder.ReadBytes("tarn.log"); }
    // The mean colour and the orange, bright and HUD green pixels of a shot's
    // rectangle.
    struct sRegion
    {
        double m_mean[3] = {-1, -1, -1};
        double m_orange = -1;
        double m_bright = -1;
        double m_hud = -1;
    };
    sRegion Region(unsigned shot, int x0, int y0, int x1, int y1) const
    {
        const std::string name = "shot000" + std::to_string(shot) + ".bmp";
        std::istringstream words(RunSupportScript(
            "game_shots.py", "region '" + m_folder.Path(name) + "' " + std::to_string(x0) + " " + std::to_string(y0) +
                                 " " + std::to_string(x1) + " " + std::to_string(y1)));
        sRegion region;
        std::string word;
        double lit = 0;
        words >> word >> region.m_mean[0] >> region.m_mean[1] >> region.m_mean[2] >> word >> region.m_orange >> word >>
            lit >> word >> region.m_bright >> word >> region.m_hud;
        return region;
    }

    KcTempFolder m_folder;
};

TEST_F(GameRun, TheQuitKeyEndsAHeadlessRunOfTheGameLibrary)
{
    // Far beyond the quit key's frame, so that the key is what ends the run.
    const std::string command = "cd '" + m_folder.Path().string() + "' && '" + TARN_LOADER +
                                "' -ac orrery2.qcGame --headless --frames 600 --events headless.events "
                                ">/dev/null 2>&1";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);

    const std::string log = Log();
    for (const char* line : {"Trying to create application of class \"orrery2.qcGame\"",
                             "Application created successfully", "Game initialisation complete"}) {
        EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
    }
    // The shot before the quit key was taken, the one after it never was.
    EXPECT_TRUE(m_folder.Exists("shot0000.bmp"));
    EXPECT_FALSE(m_folder.Exists("shot0001.bmp"));
}

// The run script's headless session: the main menu between its two bars with
// the version; New game through the loading bar into flight in kestrel; the
// base's diorama; the PDA, whose Save page saves in slot 1; the quit key. A
// second run opens the Load row's page in the frame and loads that save from
// it into the base. Both runs are checked for leaks too.
TEST_F(GameRun, AHeadlessSessionSavesFromThePDAAndASecondRunLoadsTheSave)
{
    const std::string leak_check = "ASAN_OPTIONS=allocator_may_return_null=1:detect_leaks=1";
    ASSERT_EQ(Run("game.events", 200, leak_check), 0) << Log();
    for (unsigned shot = 0; shot < 5; ++shot) {
        ASSERT_TRUE(m_folder.Exists("shot000" + std::to_string(shot) + ".bmp")) << shot << "\n" << Log();
    }
    EXPECT_FALSE(m_folder.Exists("shot0005.bmp")) << "the quit key ends the run";

    // The menu: both bars at the edges, black between them below the rows,
    // the version in the bottom right corner.
    for (const int x : {20, 590}) {
        EXPECT_GT(Region(0, x, 200, x + 190, 500).m_mean[1], 3) << x;
    }
    EXPECT_LT(Region(0, 230, 400, 570, 560).m_mean[0], 1);
    EXPECT_GT(Region(0, 700, 580, 800, 597).m_orange, 20);
    // The loading screen's bar, nothing above it.
    EXPECT_GT(Region(1, 300, 388, 500, 412).m_orange, 500);
    EXPECT_LT(Region(1, 0, 0, 800, 300).m_mean[0], 0.1);
    // The flight from the player's ship launched from the post before
    // lumen's gate: the HUD's green reticle ring and radar; the target
    // display's orange name of the ship the target is, the nearest contacts'
    // list below right; kestrel's amber backdrop with its stars.
    EXPECT_GT(Region(2, 300, 200, 500, 400).m_hud, 500);
    EXPECT_GT(Region(2, 655, 5, 790, 150).m_hud, 100);
    EXPECT_GT(Region(2, 10, 150, 140, 185).m_orange, 100);
    EXPECT_GT(Region(2, 590, 490, 790, 525).m_orange, 200);
    const sRegion backdrop = Region(2, 20, 250, 170, 450);
    EXPECT_GT(backdrop.m_mean[0], backdrop.m_mean[2] + 40);
    EXPECT_GT(backdrop.m_mean[0], backdrop.m_mean[1] + 15);
    EXPECT_GT(backdrop.m_bright, 20);
    EXPECT_EQ(backdrop.m_hud, 0);
    // The base's bluish diorama between the bars; the PDA's orange scan grid
    // over black.
    const sRegion base = Region(3, 230, 400, 570, 560);
    EXPECT_GT(base.m_mean[2], 100);
    EXPECT_GT(base.m_mean[2], base.m_mean[0] + 20);
    EXPECT_GT(Region(3, 20, 200, 210, 500).m_mean[0], 40);
    const sRegion pda = Region(4, 230, 400, 570, 560);
    EXPECT_LT(pda.m_mean[2], 5);
    EXPECT_GT(pda.m_mean[0], pda.m_mean[2] + 5);
    // Its Load and Save rows read in the GUI's orange over the grid.
    for (const int y : {175, 211}) {
        EXPECT_GT(Region(4, 280, y, 360, y + 15).m_orange, 20) << y;
    }

    const std::string log = Log();
    const std::string saved = "Game saved in slot 1 as ";
    const std::size_t at = log.find(saved);
    ASSERT_NE(at, std::string::npos) << log;
    const std::string name = log.substr(at + saved.size(), log.find('\n', at) - at - saved.size());
    EXPECT_TRUE(m_folder.Exists("saves/savegame1.sav"));

    ASSERT_EQ(Run("saved.events", 130, leak_check), 0) << Log();
    const std::string second = Log();
    EXPECT_NE(second.find("Saved game " + name + " loaded\n"), std::string::npos) << second;
    EXPECT_NE(second.find("to screen \"qcSPPlayerBaseScreen\""), std::string::npos) << second;
    ASSERT_TRUE(m_folder.Exists("shot0006.bmp"));
    // The Load row's page over the menu, in the frame: its Slot 1 and Back
    // rows in orange, no menu row (Multiplayer's place) under them; then the
    // base.
    EXPECT_GT(Region(5, 20, 200, 210, 500).m_mean[1], 3);
    for (const int y : {135, 175}) {
        EXPECT_GT(Region(5, 280, y, 360, y + 15).m_orange, 20) << y;
    }
    EXPECT_LT(Region(5, 280, 247, 360, 262).m_orange, 5) << "no menu row under it";
    EXPECT_GT(Region(6, 230, 400, 570, 560).m_mean[2], 100) << "the base again";
}
}  // namespace
