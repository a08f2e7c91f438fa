/*
 * Mixes voices into 16-bit stereo and computes their gains, 3-D placement and resampling.
 * Mixer::Render has each voice add its samples to a 32-bit accumulator, chunk by chunk, and clamps
 * the sum at the end. Voices can do this through MixSource, which picks a MixTyped for the sample
 * format and steps through the source with linear interpolation. The voice list holds plain
 * pointers guarded by the mixer's mutex: Render locks it, whereas Add, Remove and Contains leave
 * that to their callers.
 */
#include "platform/dsound/Mixer.h"

#include <algorithm>
#include <cmath>

namespace dsound
{

namespace
{

constexpr float speed_of_sound = 343.0f;
// Bounds the accumulator on the stack, and is also the largest number of frames asked of a voice
// in one call.
constexpr unsigned chunk_frames = 512;

float Dot(const Vector3& a, const Vector3& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

Vector3 Cross(const Vector3& a, const Vector3& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

float Length(const Vector3& v)
{
    return std::sqrt(Dot(v, v));
}

// The cast truncates, so half a unit is added away from zero first: 2.5 gives 3 and -2.5 gives -3.
int32_t Rounded(float value)
{
    return static_cast<int32_t>(value + std::copysign(0.5f, value));
}

// The index counts samples, not frames. Both widths come out in the 16-bit range.
template<int Bits>
int32_t Sample(const uint8_t* data, uint32_t index)
{
    if constexpr (Bits == 8) {
        // 8-bit samples are unsigned around 128: 0 becomes -32768, 128 becomes 0 and 255 becomes
        // 32512.
        return (static_cast<int32_t>(data[index]) - 128) * 256;
    } else {
        int16_t value;
        // Copied bytewise because the data need not be aligned for 16-bit access.
        __builtin_memcpy(&value, data + 2 * static_cast<size_t>(index), 2);
        return value;
    }
}

// One output frame from frames i and j (its successor) at fraction f.
template<int Bits, int Channels>
inline void MixFrame(const uint8_t* data, uint32_t i, uint32_t j, float f, Gains g, int32_t* out)
{
    const float l0 = static_cast<float>(Sample<Bits>(data, i * Channels));
    const float l1 = static_cast<float>(Sample<Bits>(data, j * Channels));
    const float left = l0 + (l1 - l0) * f;
    // A mono source feeds both sides with the same value.
    float right = left;
    if constexpr (Channels == 2) {
        const float r0 = static_cast<float>(Sample<Bits>(data, i * 2 + 1));
        const float r1 = static_cast<float>(Sample<Bits>(data, j * 2 + 1));
        right = r0 + (r1 - r0) * f;
    }
    out[0] += Rounded(left * g.left);
    out[1] += Rounded(right * g.right);
}

// count frames whose successors all lie inside the source: the samples are
// gathered a block at a time, then interpolated and weighted in a loop the
// compiler turns into vector code.
template<int Bits, int Channels>
void MixRun(const uint8_t* data, uint64_t& p, uint64_t dp, unsigned count, Gains g, int32_t* out)
{
    constexpr unsigned block = 64;
    int32_t a[Channels][block], b[Channels][block], f[block];
    while (count > 0) {
        const unsigned m = std::min(count, block);
        for (unsigned c = 0; c < m; ++c, p += dp) {
            const uint32_t i = static_cast<uint32_t>(p >> 32);
            // The top 24 bits of the fraction fit a positive int32_t and convert to float exactly;
            // the factor below divides by 2^24. A position of 1.5 gives 8388608, hence 0.5.
            f[c] = static_cast<int32_t>((p & 0xFFFFFFFFu) >> 8);
            for (int ch = 0; ch < Channels; ++ch) {
                a[ch][c] = Sample<Bits>(data, i * Channels + ch);
                b[ch][c] = Sample<Bits>(data, (i + 1) * Channels + ch);
            }
        }
        for (unsigned c = 0; c < m; ++c) {
            const float t = static_cast<float>(f[c]) * (1.0f / 16777216.0f);
            const float l0 = static_cast<float>(a[0][c]);
            const float left = l0 + (static_cast<float>(b[0][c]) - l0) * t;
            float right = left;
            if constexpr (Channels == 2) {
                const float r0 = static_cast<float>(a[Channels - 1][c]);
                right = r0 + (static_cast<float>(b[Channels - 1][c]) - r0) * t;
            }
            out[2 * c] += Rounded(left * g.left);
            out[2 * c + 1] += Rounded(right * g.right);
        }
        out += 2 * m;
        count -= m;
    }
}

// Positions step in fixed point, 32 bits of fraction; frames whose successor
// lies inside the source run without checks.
template<int Bits, int Channels>
unsigned MixTyped(const SourceView& s, double& pos, double step, Gains g, SourceEnd end, int32_t* out, unsigned frames)
{
    constexpr double unit = 4294967296.0;
    constexpr float fraction = 1.0f / 4294967296.0f;
    const uint64_t n = s.frames;
    // limit is the end of the source, last the position of its final frame, from which on there is
    // no successor. The source must not be empty, or n - 1 would wrap; MixSource sees to that.
    const uint64_t limit = n << 32, last = (n - 1) << 32;
    const uint64_t dp = static_cast<uint64_t>(step * unit);
    uint64_t p = static_cast<uint64_t>(pos * unit);
    unsigned k = 0;
    while (k < frames) {
        if (p >= limit) {
            // A source that does not loop ends here, and the caller learns it from a count below
            // frames.
            if (end != SourceEnd::Wrap) {
                break;
            }
            // The remainder keeps the overshoot, so a loop stays in step even if one step jumps
            // past the end.
            p %= limit;
        }
        if (p < last) {
            // Counts the output frames that start before last, rounded up: from 0 with last at 3.0
            // and a step of 1.5 these are 0 and 1.5, so 2. A step of zero never gets there and
            // fills the request.
            const uint64_t run = dp ? (last - p + dp - 1) / dp : frames - k;
            const unsigned count = static_cast<unsigned>(std::min<uint64_t>(run, frames - k));
            MixRun<Bits, Channels>(s.data, p, dp, count, g, out + 2 * k);
            k += count;
            continue;
        }
        // The successor lies in the next block; the caller supplies it and goes on from the
        // position returned.
        if (end == SourceEnd::Refill) {
            break;
        }
        const uint32_t i = static_cast<uint32_t>(p >> 32);
        // A looping source blends its last frame into frame 0; a held one blends it with itself,
        // which keeps the value constant.
        MixFrame<Bits, Channels>(s.data, i, end == SourceEnd::Wrap ? 0 : i,
                                 static_cast<float>(p & 0xFFFFFFFFu) * fraction, g, out + 2 * k);
        ++k;
        p += dp;
    }
    pos = static_cast<double>(p) / unit;
    return k;
}

}

// Hundredths of a decibel to an amplitude factor: 0 gives 1 and -2000 gives 0.1. From -10000 down
// the result is exact silence.
float GainOfMillibels(int32_t millibels)
{
    if (millibels <= -10000) {
        return 0.0f;
    }
    return static_cast<float>(std::pow(10.0, millibels / 2000.0));
}

// Panning weakens the far side and leaves the near one alone: a pan of 2000 scales the left side
// by 0.1.
Gains PanGains(int32_t pan)
{
    Gains g;
    if (pan > 0) {
        g.left = GainOfMillibels(-pan);
    } else if (pan < 0) {
        g.right = GainOfMillibels(pan);
    }
    return g;
}

Placement Place(const Params3D& voice, const ListenerState& listener, bool mute_at_max)
{
    Placement p;
    if (voice.mode == Mode3D::Disabled) {
        return p;
    }
    const Vector3 rel{voice.position.x - listener.position.x, voice.position.y - listener.position.y,
                      voice.position.z - listener.position.z};
    const float d = Length(rel);
    // Kept above zero so that the division below is defined even with a rolloff factor of zero.
    const float min = std::max(voice.min_distance, 1e-6f);
    float gain = 1.0f;
    if (d > voice.max_distance && mute_at_max) {
        gain = 0.0f;
    } else if (d > min) {
        // Beyond the maximum distance the gain stops falling. With a minimum of 1 and a rolloff of
        // 1, a distance of 4 gives 1 / (1 + 3) = 0.25.
        const float at = std::min(d, voice.max_distance);
        gain = min / (min + listener.rolloff_factor * (at - min));
    }
    float x = 0.0f;
    // A voice at the listener's own position has no direction: it stays centred and its rate is
    // unchanged.
    if (d > 0.0f) {
        // The order of the operands sets the side: top (0, 1, 0) and front (0, 0, 1) give (1, 0,
        // 0) as the right. If front and top are parallel the length is zero and the voice is
        // centred.
        const Vector3 right = Cross(listener.top, listener.front);
        const float right_length = Length(right);
        x = right_length > 0.0f ? std::clamp(Dot(rel, right) / (d * right_length), -1.0f, 1.0f) : 0.0f;
        const Vector3 u{rel.x / d, rel.y / d, rel.z / d};
        const float limit = speed_of_sound / 2.0f;
        // Speeds along the line from listener to voice, limited to half the speed of sound. With a
        // doppler factor of 1 this keeps the rate scale between 1/3 and 3.
        const float vl = std::clamp(Dot(listener.velocity, u) * listener.distance_factor, -limit, limit);
        const float vs = std::clamp(Dot(voice.velocity, u) * listener.distance_factor, -limit, limit);
        const float k = listener.doppler_factor;
        // A listener moving towards the voice raises the rate, a voice moving away lowers it: at
        // 34.3 away, 343 / 377.3 is about 0.91.
        p.rate_scale = (speed_of_sound + k * vl) / (speed_of_sound + k * vs);
    }
    // The side facing the voice keeps the full gain and the other fades: x = 0.5 halves the left,
    // x = 1 silences it.
    p.gains.left = gain * std::min(1.0f, 1.0f - x);
    p.gains.right = gain * std::min(1.0f, 1.0f + x);
    return p;
}

// Adds to out rather than overwriting it, and returns the frames produced. An empty source gives 0
// and leaves the position alone.
unsigned MixSource(const SourceView& source, double& pos, double step, Gains gains, SourceEnd end, int32_t* out,
                   unsigned frames)
{
    if (!source.data || source.frames == 0) {
        return 0;
    }
    const bool stereo = source.channels == 2;
    if (source.bits == 8) {
        return stereo ? MixTyped<8, 2>(source, pos, step, gains, end, out, frames)
                      : MixTyped<8, 1>(source, pos, step, gains, end, out, frames);
    }
    return stereo ? MixTyped<16, 2>(source, pos, step, gains, end, out, frames)
                  : MixTyped<16, 1>(source, pos, step, gains, end, out, frames);
}

// A voice listed twice would be mixed twice. The mixer does not own voices, so they must be
// removed before they are deleted.
void Mixer::Add(Voice* voice)
{
    if (!Contains(voice)) {
        m_voices.push_back(voice);
    }
}

void Mixer::Remove(Voice* voice)
{
    m_voices.erase(std::remove(m_voices.begin(), m_voices.end(), voice), m_voices.end());
}

bool Mixer::Contains(const Voice* voice) const
{
    return std::find(m_voices.begin(), m_voices.end(), voice) != m_voices.end();
}

void Mixer::Render(int16_t* out, unsigned frames)
{
    // Held through all Mix calls, so a voice must not lock this mutex from within Mix.
    std::lock_guard<std::mutex> lock(m_mutex);
    int32_t accum[2 * chunk_frames];
    while (frames > 0) {
        const unsigned n = std::min(frames, chunk_frames);
        std::fill(accum, accum + 2 * n, 0);
        for (size_t i = 0; i < m_voices.size();) {
            if (m_voices[i]->Mix(accum, n, m_listener)) {
                ++i;
            } else {
                // Erasing moves the next voice to index i, so i does not advance.
                m_voices.erase(m_voices.begin() + static_cast<long>(i));
            }
        }
        for (unsigned k = 0; k < 2 * n; ++k) {
            // Clamped after summing, so loud voices saturate instead of wrapping: 30000 + 10000
            // becomes 32767.
            out[k] = static_cast<int16_t>(std::clamp(accum[k], -32768, 32767));
        }
        out += 2 * n;
        frames -= n;
    }
}

}
