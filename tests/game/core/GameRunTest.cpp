// The game's application run by the launcher, headless, on the generated
// sample universe, checked through its log and its screenshots.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/TempFolder.h"

namespace
{
TEST(GameRun, TheQuitKeyEndsAHeadlessRunOfTheGameLibrary)
{
    KcTempFolder folder;
    std::filesystem::copy(TARN_UNIVERSE_CONTENT, folder.Path(), std::filesystem::copy_options::recursive);
    // Far beyond the quit key's frame, so that the key is what ends the run.
    const std::string command = "cd '" + folder.Path().string() + "' && '" + TARN_LOADER +
                                "' -ac orrery2.qcGame --headless --frames 600 --events headless.events "
                                ">/dev/null 2>&1";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);

    const std::string log = folder.ReadBytes("tarn.log");
    for (const char* line : {"Trying to create application of class \"orrery2.qcGame\"",
                             "Application created successfully", "Game initialisation complete"}) {
        EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
    }
    // The shot before the quit key was taken, the one after it never was.
    EXPECT_TRUE(folder.Exists("shot0000.bmp"));
    EXPECT_FALSE(folder.Exists("shot0001.bmp"));
}
}  // namespace
