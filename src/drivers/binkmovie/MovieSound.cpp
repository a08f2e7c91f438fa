/*
 * Feeds a movie's samples to the sound mixer through a voice that joins it in Start and leaves it
 * on destruction. Queue appends to m_queue while Mix reads from m_pos and trims what it has
 * passed. Both touch the same state under the mixer's mutex, which Mix does not take itself and so
 * expects to be held.
 */
#include "drivers/binkmovie/MovieSound.h"

#include <algorithm>
#include <cmath>
#include <mutex>

namespace binkmovie
{

std::unique_ptr<MovieSound> MovieSound::Start(uint32_t rate, uint16_t channels)
{
    dsound::Device* device = dsound::Layer::Live();
    if (!device || (channels != 1 && channels != 2) || rate < dsound::min_frequency || rate > dsound::max_frequency) {
        return nullptr;
    }
    std::unique_ptr<MovieSound> sound(new MovieSound(device, rate, channels));
    dsound::Mixer& mixer = device->GetMixer();
    const std::lock_guard<std::mutex> lock(mixer.Mutex());
    mixer.Add(sound.get());
    return sound;
}

MovieSound::MovieSound(dsound::Device* device, uint32_t rate, uint16_t channels)
    : m_device(dsound::Ref<dsound::Device>::Share(device)), m_rate(rate), m_channels(channels)
{}

MovieSound::~MovieSound()
{
    dsound::Mixer& mixer = m_device->GetMixer();
    const std::lock_guard<std::mutex> lock(mixer.Mutex());
    mixer.Remove(this);
}

void MovieSound::Queue(const std::vector<int16_t>& samples)
{
    const std::lock_guard<std::mutex> lock(m_device->GetMixer().Mutex());
    m_queue.insert(m_queue.end(), samples.begin(), samples.end());
}

void MovieSound::SetVolume(int32_t volume)
{
    const std::lock_guard<std::mutex> lock(m_device->GetMixer().Mutex());
    // A negative volume counts as silence; 16384 gives a gain of 0.5.
    m_gain = static_cast<float>(std::max(volume, 0)) / 32768.0f;
}

bool MovieSound::Mix(int32_t* out, unsigned frames, const dsound::ListenerState&)
{
    const dsound::SourceView view{reinterpret_cast<const uint8_t*>(m_queue.data()),
                                  static_cast<uint32_t>(m_queue.size() / m_channels), m_channels, 16};
    // Source frames per output frame: a track at half the output rate gives 0.5.
    const double step = static_cast<double>(m_rate) / dsound::output_rate;
    dsound::MixSource(view, m_pos, step, dsound::Gains{m_gain, m_gain}, dsound::SourceEnd::Refill, out, frames);
    // Frames wholly behind the position are done with; the one under it is
    // still needed to interpolate towards the next.
    const double done = std::floor(m_pos);
    // The position counts frames but the queue holds samples: at 10.25 in stereo, 10 * 2 = 20
    // samples go and m_pos becomes 0.25.
    m_queue.erase(m_queue.begin(), m_queue.begin() + static_cast<ptrdiff_t>(done) * m_channels);
    m_pos -= done;
    return true;
}

}
