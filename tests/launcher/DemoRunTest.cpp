// The scene demo on its generated content, run by the launcher headless and
// in a window under Xvfb, checked through its log and its screenshots.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/SupportScript.h"
#include "support/TempFolder.h"

namespace
{
// Beyond the event script's last event, so that quitting is what ends the run.
const char* const frame_limit = "40";

class DemoRunTest : public ::testing::Test
{
protected:
    DemoRunTest()
    {
        std::filesystem::copy(TARN_DEMO_CONTENT, m_folder.Path(), std::filesystem::copy_options::recursive);
    }
    // The exit status of the launcher run in the copy of the content.
    int Run(const std::string& prefix, const std::string& options) const
    {
        const std::string command = "cd '" + m_folder.Path().string() + "' && " + prefix + " '" + TARN_LOADER + "' " +
                                    options + " --frames " + frame_limit + " --events headless.events >/dev/null 2>&1";
        const int status = std::system(command.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::string Check(const std::string& shot, const std::string& arguments) const
    {
        return RunSupportScript("demo_shots.py", "check '" + m_folder.Path(shot) + "' " + arguments);
    }
    static unsigned Covered(const std::string& result)
    {
        return result.rfind("covered ", 0) == 0 ? static_cast<unsigned>(std::stoul(result.substr(8))) : 0;
    }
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

TEST_F(DemoRunTest, HeadlessTheModelWireframeASecondCopyAndQuit)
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
    // The script's last screenshot comes after the quit.
    EXPECT_FALSE(m_folder.Exists("shot0003.bmp"));
}

TEST_F(DemoRunTest, AWindowUnderXvfbShowsWhatTheHeadlessRunShows)
{
    if (std::system("command -v xvfb-run >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "xvfb-run is not installed (scripts/deps.sh installs it)";
    }
    ASSERT_EQ(Run("", "--headless"), 0);
    std::filesystem::rename(m_folder.Path("shot0000.bmp"), m_folder.Path("headless.bmp"));
    std::filesystem::remove(m_folder.Path("shot0001.bmp"));
    std::filesystem::remove(m_folder.Path("shot0002.bmp"));
    // The X and D-Bus client libraries keep allocations to the end of the
    // process; the headless run above checks the launcher's own for leaks.
    ASSERT_EQ(Run("SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy ASAN_OPTIONS=allocator_may_return_null=1:detect_leaks=0 "
                  "xvfb-run -a -s '-screen 0 1024x768x24'",
                  ""),
              0);
    const std::string headless = m_folder.ReadBytes("headless.bmp");
    ASSERT_EQ(headless.size(), 1440054u);
    EXPECT_TRUE(headless == m_folder.ReadBytes("shot0000.bmp"));
}
