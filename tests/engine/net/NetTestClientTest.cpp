/*
 * Starts the network test client as a child process and checks that it stops with one error line
 * and exit code 1 when the settings name no device, or one that cannot be created. Start writes
 * tarn.ini before launching, because the program runs with the temporary folder as its working
 * folder.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "support/ChildProcess.h"
#include "support/TempFolder.h"

namespace
{
// The test client program in a folder of its own with the given settings.
class NetTestClientTest : public ::testing::Test
{
protected:
    KcChildProcess& Start(const std::string& settings)
    {
        m_folder.Write("tarn.ini", settings);
        m_program = std::make_unique<KcChildProcess>(TARN_NET_TEST_CLIENT, std::vector<std::string>{},
                                                     m_folder.Path().string());
        EXPECT_TRUE(m_program->IsStarted());
        return *m_program;
    }

    KcTempFolder m_folder;
    // Declared after m_folder, so the process object is destroyed first, while its folder still
    // exists.
    std::unique_ptr<KcChildProcess> m_program;
};
}  // namespace

TEST_F(NetTestClientTest, WithoutAWorkingDeviceItEndsAtOnce)
{
    const struct
    {
        const char* m_settings;
        const char* m_line;
    } cases[] = {
        {"", "error no network_device in [KcGame]"},
        {"[KcGame]\r\nnetwork_device=nosuchdevice.kcNetworkDeviceNone\r\n",
         "error cannot create nosuchdevice.kcNetworkDeviceNone"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.m_line);
        KcChildProcess& program = Start(c.m_settings);
        std::string line;
        ASSERT_TRUE(program.ReadLine(line, 10000));
        EXPECT_EQ(line, c.m_line);
        EXPECT_EQ(program.Wait(10000), 1);
    }
}
