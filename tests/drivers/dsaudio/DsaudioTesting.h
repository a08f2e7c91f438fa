/*
 * Creates a sound device whose output is rendered into memory, so that tests can play sounds and
 * measure the samples without sound hardware. SetUp stops short of starting the device; a test
 * calls Start, which initialises and then restores it, or takes those steps itself to look at the
 * states between. Sounds come from Make or Stream and belong to the fixture, and Render returns
 * the next frames of the mix.
 */
#pragma once

#include "drivers/dsaudio/SoundDA.h"
#include "drivers/dsaudio/SoundDeviceDA.h"
#include "drivers/dsaudio/StreamingSoundDA.h"
#include "engine/resources/ResourceManager.h"
#include "engine/utils/Debug.h"
#include "platform/dsound/DirectSound.h"
#include "support/SoundTesting.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <memory>

// A dsaudio device made by class name over the memory output, with the
// resource manager searching a temporary folder for its WAV fixtures.
class DsaudioTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        dsound::Layer::Reset();
        dsound::Layer::UseMemoryOutput(true);
        m_folder.Enter();
        KcResourceManager::Instance().Initialise();
        ASSERT_TRUE(KiSoundDevice::Create("dsaudio.kcSoundDeviceDA"));
        m_device = KiSoundDevice::Instance();
    }

    void TearDown() override
    {
        // The sounds go before the device that made them, and the device before the layer beneath
        // it.
        m_sounds.clear();
        KiSoundDevice::Destroy();
        KcResourceManager::Instance().Terminate();
        dsound::Layer::Reset();
    }

    kcSoundDeviceDA& Device() { return *static_cast<kcSoundDeviceDA*>(m_device); }
    bool Start() { return m_device->Initialise(&m_window) && m_device->Restore(); }

    void SetProperty(const char* name, float value)
    {
        m_device->DynamicClass()->SetProperty(name, KcValue(value));
        m_device->OnPropertiesChanged();
    }

    // "name.wav" in the folder; the request for it is "sound:/name".
    void Wav(const std::string& name, unsigned rate, unsigned channels, unsigned frames, const std::string& kind,
             unsigned bits = 16)
    {
        ASSERT_EQ(MakeWav(m_folder.Path(name + ".wav"), rate, channels, bits, frames, kind), "");
    }

    // A sound the test owns until it ends (or the test destroys it earlier).
    template<typename T = kcSoundDA>
    T& Make(int kind, const std::string& request, int category = 0)
    {
        // The list holds pointers, so references returned earlier stay good when it grows. The
        // cast below is unchecked: T has to match the kind asked for.
        m_sounds.emplace_back(m_device->CreateSound(kind, KcString(request.c_str()), category));
        return *static_cast<T*>(m_sounds.back().get());
    }
    kcStreamingSoundDA& Stream(const std::string& request, int category = KiSound::C_Music)
    {
        return Make<kcStreamingSoundDA>(KiSound::K_Stream, request, category);
    }

    std::vector<int16_t> Render(unsigned frames) { return dsound::Layer::Memory()->Render(frames); }
    int32_t SentVolume(kcSoundDA& sound)
    {
        // Starts at 1, above DirectSound's highest volume of 0, so a failed read cannot pass for a
        // real one.
        int32_t volume = 1;
        EXPECT_TRUE(sound.Buffer());
        if (sound.Buffer()) {
            EXPECT_EQ(sound.Buffer()->GetVolume(volume), dsound::Result::Ok);
        }
        return volume;
    }

    struct sDeleter
    {
        void operator()(KiSound* sound) const { delete sound; }
    };

    KcTempFolder m_folder;
    // Only its address matters: Initialise is handed a non-null window.
    int m_window = 0;
    KiSoundDevice* m_device = nullptr;
    std::vector<std::unique_ptr<KiSound, sDeleter>> m_sounds;
};
