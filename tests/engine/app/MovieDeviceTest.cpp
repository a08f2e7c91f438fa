/*
 * Checks the movie device base through a recording implementation: the size it reports, the
 * viewport it derives and the way the volume reaches the device. The volume is static and outlives
 * the device, so the fixture resets it.
 */
#include <gtest/gtest.h>

#include "engine/app/MovieDevice.h"
#include "support/RecordingMovieDevice.h"

namespace
{
// The recording movie device made by name, the volume setting put back after.
class MovieDeviceTest : public ::testing::Test
{
protected:
    MovieDeviceTest()
    {
        KiMovieDevice::Create("KcRecordingMovieDevice");
        // A failed creation shows up as null, which each test asserts itself because ASSERT macros
        // cannot be used in a constructor.
        m_device = KcRecordingMovieDevice::Instance();
    }
    ~MovieDeviceTest() override
    {
        KiMovieDevice::Destroy();
        KiMovieDevice::m_volume = 1.0f;
    }
    KcRecordingMovieDevice* m_device;
};
}  // namespace

TEST_F(MovieDeviceTest, TheSizeIsThePlayingMoviesAndZeroOtherwise)
{
    ASSERT_NE(m_device, nullptr);
    m_device->m_width = 320;
    m_device->m_height = 200;
    EXPECT_EQ(m_device->Width(), 0u);
    EXPECT_EQ(m_device->Height(), 0u);
    ASSERT_EQ(m_device->Open("intro", false, true), 0);
    // A second Open while a movie is playing is refused with a non-zero result.
    EXPECT_NE(m_device->Open("intro", false, true), 0);
    EXPECT_EQ(m_device->Width(), 320u);
    EXPECT_EQ(m_device->Height(), 200u);
    m_device->FitViewport(10, 20);
    // The corner is the given origin plus the movie's size: 10 + 320 = 330 and 20 + 200 = 220.
    EXPECT_EQ(m_device->Viewport(), KcRect<int>(10, 20, 330, 220));
    m_device->Close();
    EXPECT_EQ(m_device->Width(), 0u);
}

TEST_F(MovieDeviceTest, TheVolumeSettingReachesTheDevice)
{
    ASSERT_NE(m_device, nullptr);
    m_device->SetVolume(0.25f);
    EXPECT_EQ(m_device->m_device_volume, 0.25f);
    EXPECT_EQ(KiMovieDevice::Volume(), 0.25f);
    // Writing the static value does not touch the device; OnPropertiesChanged passes it on.
    KiMovieDevice::m_volume = 0.5f;
    m_device->OnPropertiesChanged();
    EXPECT_EQ(m_device->m_device_volume, 0.5f);
}
