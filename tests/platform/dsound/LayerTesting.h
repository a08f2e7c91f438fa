/*
 * Gives sound tests a fixture whose output goes to memory, so that a test can pull samples on
 * demand and measure them. SetUp resets the layer and selects memory output before it creates the
 * device; a test then writes WAV files to the temporary folder, turns them into buffers and calls
 * Render to take the next frames. The layer is reached through static calls and so is shared
 * between tests, which is why it is reset both before and after each one.
 */
#pragma once

#include "platform/dsound/DirectSound.h"
#include "platform/dsound/StreamReader.h"
#include "support/SoundTesting.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

// A device on the memory output at priority level, and WAV fixtures in a
// temporary folder.
class DsoundTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        dsound::Layer::Reset();
        dsound::Layer::UseMemoryOutput(true);
        ASSERT_EQ(dsound::Device::Create(m_device), dsound::Result::Ok);
        ASSERT_EQ(m_device->SetCooperativeLevel(this, dsound::CooperativeLevel::Priority), dsound::Result::Ok);
    }
    void TearDown() override
    {
        // The device reference is let go first, so the fixture no longer holds a device when the
        // layer is reset.
        m_device = dsound::Ref<dsound::Device>();
        dsound::Layer::Reset();
    }

    std::string Wav(const std::string& name, unsigned rate, unsigned channels, unsigned frames, const std::string& kind,
                    unsigned bits = 16)
    {
        const std::string path = m_folder.Path(name);
        const std::string said = MakeWav(path, rate, channels, bits, frames, kind);
        EXPECT_EQ(said, "");
        return path;
    }

    // A secondary buffer holding the file's samples (16-bit), with the flags.
    dsound::Ref<dsound::SoundBuffer> BufferOf(const std::string& path, uint32_t flags)
    {
        std::unique_ptr<dsound::StreamReader> reader = dsound::OpenWavReader(path);
        dsound::Ref<dsound::SoundBuffer> buffer;
        if (!reader) {
            ADD_FAILURE() << "cannot read " << path;
            return buffer;
        }
        const uint16_t channels = reader->Channels();
        std::vector<int16_t> samples(reader->Frames() * channels);
        reader->Read(samples.data(), static_cast<uint32_t>(reader->Frames()));
        // Samples take two bytes each: stereo at 22,050 Hz gives 4-byte frames and 88,200 bytes a
        // second.
        const dsound::WaveFormat format{dsound::format_pcm,
                                        channels,
                                        reader->Rate(),
                                        reader->Rate() * channels * 2u,
                                        static_cast<uint16_t>(channels * 2),
                                        16,
                                        0};
        dsound::BufferDesc desc;
        desc.flags = flags;
        desc.buffer_bytes = static_cast<uint32_t>(samples.size() * 2);
        desc.format = &format;
        EXPECT_EQ(m_device->CreateSoundBuffer(desc, buffer), dsound::Result::Ok);
        void *part1 = nullptr, *part2 = nullptr;
        uint32_t bytes1 = 0, bytes2 = 0;
        // A lock of the whole buffer from offset 0 does not wrap, so only the first part is
        // filled; the second is just handed back to Unlock.
        EXPECT_EQ(buffer->Lock(0, 0, &part1, &bytes1, &part2, &bytes2, dsound::lock_entire_buffer), dsound::Result::Ok);
        std::memcpy(part1, samples.data(), bytes1);
        buffer->Unlock(part1, bytes1, part2, bytes2);
        return buffer;
    }

    // The listener of a primary buffer made with 3-D control.
    dsound::Ref<dsound::Listener> Listener()
    {
        dsound::Ref<dsound::SoundBuffer> primary;
        dsound::BufferDesc desc;
        desc.flags = dsound::buffer_primary | dsound::buffer_ctrl_3d;
        dsound::Ref<dsound::Listener> listener;
        // If the buffer cannot be made, the caller gets an empty reference.
        if (dsound::Succeeded(m_device->CreateSoundBuffer(desc, primary))) {
            primary->GetListener(listener);
        }
        return listener;
    }

    std::vector<int16_t> Render(unsigned frames) { return dsound::Layer::Memory()->Render(frames); }

    KcTempFolder m_folder;
    dsound::Ref<dsound::Device> m_device;
};
