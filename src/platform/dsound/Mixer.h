#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

// The mixing law, which tests repeat in their own reference:
// - each voice is resampled by linear interpolation, advancing
//   frequency / 44100 source frames per output frame (times the Doppler
//   scale for a 3-D voice);
// - its gain is 10^(mB / 2000) for a volume of mB hundredths of a decibel,
//   and exactly 0 at -10000;
// - a pan of p hundredths of a decibel leaves its own side alone and scales
//   the other by 10^(-|p| / 2000);
// - a 3-D voice at distance d from the listener has the gain
//   min / (min + rolloff * (d - min)) beyond its minimum distance and 0 beyond
//   its maximum (when muted there; otherwise the gain at the maximum); with x
//   the cosine between the listener's right axis (top x front) and the
//   direction to the voice, the left side is scaled by min(1, 1 - x) and the
//   right by min(1, 1 + x); Doppler scales the rate by
//   (c + k vl) / (c + k vs), c = 343 m/s, vl and vs the listener's and the
//   voice's speeds along the line from listener to voice in metres per second
//   (distance factor applied), each held within c / 2, k the Doppler factor;
// - each voice's sample times its gain is rounded half away from zero and
//   summed in 32 bits; the sum is clipped to 16 bits.
namespace dsound
{

struct Vector3
{
    float x = 0.0f, y = 0.0f, z = 0.0f;
};

struct ListenerState
{
    Vector3 position, velocity;
    Vector3 front{0.0f, 0.0f, 1.0f}, top{0.0f, 1.0f, 0.0f};
    float distance_factor = 1.0f, rolloff_factor = 1.0f, doppler_factor = 1.0f;
};

enum class Mode3D : uint32_t
{
    Normal = 0,
    Disabled = 2
};

struct Params3D
{
    Vector3 position, velocity;
    float min_distance = 1.0f, max_distance = 1e9f;
    Mode3D mode = Mode3D::Normal;
};

// Samples the mixer reads: 8-bit unsigned or 16-bit signed, interleaved.
struct SourceView
{
    const uint8_t* data = nullptr;
    uint32_t frames = 0;
    uint16_t channels = 1;
    uint16_t bits = 16;
};

// What happens at the source's last frame.
enum class SourceEnd
{
    Wrap,  // loops: the frame after the last is the first
    Hold,  // ends: the last frame is its own successor, and mixing stops after it
    Refill  // more comes: stops before a frame whose successor is missing
};

struct Gains
{
    float left = 1.0f, right = 1.0f;
};

float GainOfMillibels(int32_t millibels);
Gains PanGains(int32_t pan);
// The distance gains and the rate scale of a 3-D voice.
struct Placement
{
    Gains gains;
    double rate_scale = 1.0;
};
Placement Place(const Params3D& voice, const ListenerState& listener, bool mute_at_max);

// Adds up to frames output frames of the source, from position pos on (in
// source frames), into out (interleaved stereo); answers the frames mixed.
unsigned MixSource(const SourceView& source, double& pos, double step, Gains gains, SourceEnd end, int32_t* out,
                   unsigned frames);

class Voice
{
public:
    virtual ~Voice() = default;
    // Adds frames into out; false takes the voice out of the mixer.
    virtual bool Mix(int32_t* out, unsigned frames, const ListenerState& listener) = 0;
};

// The voices that play and the listener they are heard by. Every change to
// what the mixer reads is made under its lock.
class Mixer
{
public:
    std::mutex& Mutex() { return m_mutex; }
    // The caller holds the lock.
    void Add(Voice* voice);
    void Remove(Voice* voice);
    bool Contains(const Voice* voice) const;
    ListenerState& Listener() { return m_listener; }

    // frames of interleaved 16-bit stereo at 44,100 Hz.
    void Render(int16_t* out, unsigned frames);

private:
    std::mutex m_mutex;
    std::vector<Voice*> m_voices;
    ListenerState m_listener;
};

}
