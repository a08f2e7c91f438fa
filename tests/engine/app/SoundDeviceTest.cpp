/*
 * Puts the sound, CD audio and movie device interfaces through the same checks of creating a
 * device by class name and destroying it. A table of function pointers stands in for the common
 * base the static functions lack, and each test runs once per row. Creation either leaves an
 * instance of the right kind or leaves none.
 */
#include <gtest/gtest.h>

#include "engine/app/CDAudioDevice.h"
#include "engine/app/MovieDevice.h"
#include "engine/app/SoundDevice.h"
#include "engine/utils/Debug.h"
#include "support/ProcessTesting.h"
#include "support/RecordingCDAudioDevice.h"
#include "support/RecordingSoundDevice.h"
#include "support/TraceCapture.h"

namespace
{
// Each device interface, driven through the same checks.
struct sDeviceInterface
{
    const char* m_name;
    bool (*m_create)(const KcString&);
    void (*m_destroy)();
    bool (*m_exists)();
    const char* m_recording_class;
};

// The lambdas capture nothing, so they convert to plain function pointers. They also hide that
// each Instance returns a different pointer type.
const sDeviceInterface device_interfaces[] = {
    {"sound", &KiSoundDevice::Create, &KiSoundDevice::Destroy, [] { return KiSoundDevice::Instance() != nullptr; },
     "KcRecordingSoundDevice"},
    {"cdaudio", &KiCDAudioDevice::Create, &KiCDAudioDevice::Destroy,
     [] { return KiCDAudioDevice::Instance() != nullptr; }, "KcRecordingCDAudioDevice"},
    {"movie", &KiMovieDevice::Create, &KiMovieDevice::Destroy, [] { return KiMovieDevice::Instance() != nullptr; },
     "KcRecordingMovieDevice"},
};

class DeviceInterfaceTest : public testing::TestWithParam<sDeviceInterface>
{};
}  // namespace

TEST_P(DeviceInterfaceTest, AWrongClassIsDeletedAndItsExtensionUnloaded)
{
    const sDeviceInterface& device = GetParam();
    // The extension must not be loaded beforehand, or the later check could not tell whether
    // Create had unloaded it.
    ASSERT_FALSE(IsMapped("libtestext.so"));
    EXPECT_FALSE(device.m_create("testext.TestDerived"));
    EXPECT_FALSE(device.m_exists());
    EXPECT_FALSE(IsMapped("libtestext.so"));
    EXPECT_FALSE(device.m_create("NoSuchDeviceClass"));
    EXPECT_FALSE(device.m_exists());
    // Destroy is called with no device present and must accept that.
    device.m_destroy();
    EXPECT_FALSE(device.m_exists());
}

TEST_P(DeviceInterfaceTest, ARecordingDeviceIsCreatedByNameAndDestroyed)
{
    const sDeviceInterface& device = GetParam();
    ASSERT_TRUE(device.m_create(device.m_recording_class));
    EXPECT_TRUE(device.m_exists());
    device.m_destroy();
    EXPECT_FALSE(device.m_exists());
}

// The row's name becomes part of the test name, so it has to be unique and made of letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(Devices, DeviceInterfaceTest, testing::ValuesIn(device_interfaces),
                         [](const testing::TestParamInfo<sDeviceInterface>& info) { return info.param.m_name; });

TEST(SoundDeviceTest, CreationTracesTheInterfaceAndTheClass)
{
    KcTraceCapture trace;
    EXPECT_FALSE(KiSoundDevice::Create("NoSuchDeviceClass"));
    ASSERT_TRUE(KiSoundDevice::Create("KcRecordingSoundDevice"));
    // The device is global and would otherwise outlive the test.
    KiSoundDevice::Destroy();
    EXPECT_TRUE(trace.Contains("Creating device to implement \"KiSoundDevice\" with class \"NoSuchDeviceClass\"...\n"));
    EXPECT_TRUE(trace.Contains("Device creation failed\n"));
    EXPECT_TRUE(trace.Contains("Device creation succeeded\n"));
}
