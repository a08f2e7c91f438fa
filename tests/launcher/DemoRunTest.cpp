// The scene demo on its generated content, run by the launcher headless and
// in a window under Xvfb, checked through its log and its screenshots.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

#include "support/SupportScript.h"
#include "support/TempFolder.h"

namespace
{
// Beyond the event script's last event, so that quitting is what ends the run.
const unsigned whole_script = 40;
// Past the script's first screenshot, taken in frame 3, before anything moves.
const unsigned first_shot = 5;

class DemoRunTest : public ::testing::Test
{
protected:
    DemoRunTest()
    {
        std::filesystem::copy(TARN_DEMO_CONTENT, m_folder.Path(), std::filesystem::copy_options::recursive);
        // Screenshots of a run in the content folder itself would take the
        // numbers the test reads.
        for (const auto& entry : std::filesystem::directory_iterator(m_folder.Path())) {
            if (entry.path().filename().string().rfind("shot", 0) == 0) {
                std::filesystem::remove(entry.path());
            }
        }
    }
    // The exit status of the launcher run in the copy of the content.
    int Run(const std::string& prefix, const std::string& options, unsigned frames = whole_script) const
    {
        const std::string command = "cd '" + m_folder.Path().string() + "' && " + prefix + " '" + TARN_LOADER + "' " +
                                    options + " --frames " + std::to_string(frames) +
                                    " --events headless.events >/dev/null 2>&1";
        const int status = std::system(command.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::string Check(const std::string& shot, const std::string& arguments) const
    {
        return RunSupportScript("demo_shots.py", "check '" + m_folder.Path(shot) + "' " + arguments);
    }
    std::string Turned(const std::string& shot, const std::string& other) const
    {
        return RunSupportScript("demo_shots.py", "turned '" + m_folder.Path(shot) + "' '" + m_folder.Path(other) + "'");
    }
    // The number after the word in a result, 0 without it.
    static unsigned Number(const std::string& result, const std::string& word)
    {
        const std::size_t at = result.find(word + " ");
        return at == std::string::npos ? 0 : static_cast<unsigned>(std::stoul(result.substr(at + word.size() + 1)));
    }
    static unsigned Covered(const std::string& result) { return Number(result, "covered"); }
    static unsigned Count(const std::string& text, const std::string& line)
    {
        unsigned count = 0;
        for (std::size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1)) {
            ++count;
        }
        return count;
    }

    KcTempFolder m_folder;
};
}  // namespace

TEST_F(DemoRunTest, HeadlessTheModelWireframeASecondCopyATurnWithTextAndQuit)
{
    ASSERT_EQ(Run("", "--headless"), 0);
    const std::string log = m_folder.ReadBytes("tarn.log");
    EXPECT_EQ(Count(log, "Device creation succeeded"), 5u) << "graphics, input, sound, CD audio and movies";
    EXPECT_NE(log.find("Game initialisation complete"), std::string::npos);

    // The model alone; then in wireframe, which covers fewer pixels; then two copies.
    const std::string solid = Check("shot0000.bmp", "1 centres");
    ASSERT_GT(Covered(solid), 0u) << solid;
    const std::string wireframe = Check("shot0001.bmp", "1");
    ASSERT_GT(Covered(wireframe), 0u) << wireframe;
    EXPECT_LT(Covered(wireframe), Covered(solid));
    const std::string two = Check("shot0002.bmp", "2 centres");
    EXPECT_GT(Covered(two), Covered(solid)) << two;
    // One copy again, turned by the drag, under the help and the statistics,
    // whose glyphs add to the backdrop without a cell of their own.
    const std::string turned = Check("shot0003.bmp", "1 centres text");
    EXPECT_GT(Covered(turned), 0u) << turned;
    EXPECT_GT(Number(turned, "text"), 1000u) << turned;
    const std::string change = Turned("shot0003.bmp", "shot0000.bmp");
    EXPECT_GT(Number(change, "turned"), 1000u) << change;
    // The script's last screenshot comes after the quit.
    EXPECT_FALSE(m_folder.Exists("shot0004.bmp"));
}

// The demo's lines of text lie 10 pixels apart, the debug pages' too: a font
// higher than that would draw over the next line.
TEST_F(DemoRunTest, TheFontsFitTheirLines)
{
    for (const char* font : {"ocrb_10pt", "ocrb_8pt"}) {
        const std::string fields =
            RunSupportScript("font_file.py", "read '" + m_folder.Path("fonts") + "/" + font + ".frf'");
        const unsigned height = Number(fields, "ascent") + Number(fields, "descent");
        EXPECT_GT(Number(fields, "ascent"), 0u) << fields;
        EXPECT_LE(height, 10u) << font;
    }
}

// Both runs end after the first screenshot: what follows it moves with the
// clock, and the headless test above covers it.
TEST_F(DemoRunTest, AWindowUnderXvfbShowsWhatTheHeadlessRunShows)
{
    if (std::system("command -v xvfb-run >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "xvfb-run is not installed (scripts/deps.sh installs it)";
    }
    ASSERT_EQ(Run("", "--headless", first_shot), 0);
    std::filesystem::rename(m_folder.Path("shot0000.bmp"), m_folder.Path("headless.bmp"));
    EXPECT_FALSE(m_folder.Exists("shot0001.bmp"));
    // The X and D-Bus client libraries keep allocations to the end of the
    // process; the headless run above checks the launcher's own for leaks.
    // xvfb-run looks for a free display by the lock files of its own /tmp, so
    // the search starts from the process number: a run in another root (a
    // chroot) with the same network shares the servers' sockets.
    const std::string display = std::to_string(100 + getpid() % 30000);
    ASSERT_EQ(Run("SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy ASAN_OPTIONS=allocator_may_return_null=1:detect_leaks=0 "
                  "xvfb-run -a -n " +
                      display + " -s '-screen 0 1024x768x24'",
                  "", first_shot),
              0);
    const std::string headless = m_folder.ReadBytes("headless.bmp");
    ASSERT_EQ(headless.size(), 1440054u);
    EXPECT_TRUE(headless == m_folder.ReadBytes("shot0000.bmp"));
}
