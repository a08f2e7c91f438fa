#pragma once

#include "platform/dsound/DirectSound.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace binkmovie
{

// A movie's sound track as a voice of the live sound device's mixer. Samples
// arrive with each decoded frame; when the mixer catches up with them it
// plays silence and waits for more, so a late frame never ends the track.
class MovieSound : public dsound::Voice
{
public:
    // Null without a live sound device or for a rate or channel count the
    // mixer cannot play.
    static std::unique_ptr<MovieSound> Start(uint32_t rate, uint16_t channels);
    ~MovieSound() override;
    MovieSound(const MovieSound&) = delete;
    MovieSound& operator=(const MovieSound&) = delete;

    // Interleaved 16-bit samples to play after those queued before.
    void Queue(const std::vector<int16_t>& samples);
    // 32768 is the track's own level.
    void SetVolume(int32_t volume);

    bool Mix(int32_t* out, unsigned frames, const dsound::ListenerState& listener) override;

private:
    MovieSound(dsound::Device* device, uint32_t rate, uint16_t channels);

    dsound::Ref<dsound::Device> m_device;
    const uint32_t m_rate;
    const uint16_t m_channels;
    // Guarded by the mixer's lock.
    std::vector<int16_t> m_queue;
    double m_pos = 0.0;
    float m_gain = 1.0f;
};

}
