#pragma once

#include "platform/cdaudio/CDAudio.h"
#include "platform/dsound/DirectSound.h"
#include "support/SoundTesting.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

// A run folder entered for the test, a sound device on the memory output for
// the disc to play through, and tracks written into "cdaudio" by Python's wave.
class DiscTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_folder.Enter();
        dsound::Layer::Reset();
        dsound::Layer::UseMemoryOutput(true);
        ASSERT_EQ(dsound::Device::Create(m_sound), dsound::Result::Ok);
    }
    void TearDown() override
    {
        cdaudio::CloseAll();
        m_sound = dsound::Ref<dsound::Device>();
        dsound::Layer::Reset();
    }

    static std::string TrackName(unsigned number)
    {
        char name[32];
        std::snprintf(name, sizeof name, "cdaudio/track%02u.wav", number);
        return name;
    }
    // Tracks 1, 2 … of the given lengths in frames, mono noise, each its own seed.
    void Tracks(const std::vector<unsigned>& frames, unsigned rate = 8000)
    {
        m_folder.MakeFolder("cdaudio");
        for (unsigned i = 0; i < frames.size(); ++i) {
            ASSERT_EQ(MakeWav(m_folder.Path(TrackName(i + 1)), rate, 1, 16, frames[i],
                              "noise " + std::to_string(i + 1) + " 8000"),
                      "");
        }
    }
    // Output frames covering the given seconds of the disc at its rate.
    std::vector<int16_t> Render(double seconds)
    {
        return dsound::Layer::Memory()->Render(static_cast<unsigned>(seconds * dsound::output_rate + 0.5));
    }

    KcTempFolder m_folder;
    dsound::Ref<dsound::Device> m_sound;
};
