/*
 * Keeps motion as time-ordered keys of nine floats each and samples it at a given time.
 * AddKeyframe packs its vectors into a key and leaves the insertion to KtKeyframeBatch, for which
 * Merges and Merge settle keys that share a time. GetFrame picks one key or blends two neighbours,
 * then unpacks the nine floats into position, quaternion and scale. Rotation stays as three angles
 * until that last step. The archive operator saves or loads the keys and the extend mode, and
 * loading replaces what the track held.
 */
#include "engine/render/MotionTrack.h"

#include "engine/utils/Archive.h"

#include <cmath>

namespace
{}

KcMotionTrack::KcMotionTrack() : m_extend_mode(EXTEND_HOLD) {}

void KcMotionTrack::Clear()
{
    m_keys.Clear(true);
}

float KcMotionTrack::StartTime() const
{
    return m_keys.Count() ? m_keys[0].m_time : 0;
}

// Relies on the ascending order of the keys, by which the last is the latest. An empty track
// starts and ends at 0.
float KcMotionTrack::EndTime() const
{
    return m_keys.Count() ? m_keys[m_keys.Count() - 1].m_time : 0;
}

void KcMotionTrack::AddKeyframe(float time, const tVector& position, const tVector& rotation, const tVector& scale,
                                bool spline, float tension, float continuity, float bias)
{
    KtKeyframeBatch<KcMotionTrack>::AddTo(
        m_keys, MakeKeyframe(time, position, rotation, scale, spline, tension, continuity, bias));
}

KcMotionTrack::Keyframe KcMotionTrack::MakeKeyframe(float time, const tVector& position, const tVector& rotation,
                                                    const tVector& scale, bool spline, float tension, float continuity,
                                                    float bias)
{
    Keyframe key{time, {}, spline, tension, continuity, bias};
    SetInterpolants(key.m_channels, position, rotation, scale);
    return key;
}

// The negated comparison also answers true when the difference is not a number, so such a key
// merges instead of standing as a separate one.
bool KcMotionTrack::Merges(const Keyframe& key, float time)
{
    return !(std::fabs(key.m_time - time) >= KMathEpsilon);
}

// Two keys at one time merge into their mean.
void KcMotionTrack::Merge(Keyframe& key, const Keyframe& added)
{
    // The mean is of two at a time, so later keys weigh more: a channel of 0 merged with 4 gives
    // 2, and merged again with 8 gives 5, not 4.
    key.m_time = (added.m_time + key.m_time) / 2;
    for (unsigned i = 0; i < channel_count; ++i) {
        key.m_channels[i] = (added.m_channels[i] + key.m_channels[i]) / 2;
    }
    key.m_spline = added.m_spline;
    key.m_tension = (added.m_tension + key.m_tension) / 2;
    key.m_continuity = (added.m_continuity + key.m_continuity) / 2;
    key.m_bias = (added.m_bias + key.m_bias) / 2;
}

void KcMotionTrack::GetFrame(float time, tVector& position, tQuaternion& orientation, tVector& scale) const
{
    const unsigned count = m_keys.Count();
    if (count == 0) {
        position.SetZero();
        orientation.Identity();
        scale.SetZero();
        return;
    }
    const float* channels = m_keys[0].m_channels;
    float interpolated[channel_count];
    // With one key the start and end coincide, so the extend mode is not consulted and that key
    // answers for every time.
    switch (count == 1 ? eKeySpan::first_key : KApplyExtendMode(m_extend_mode, StartTime(), EndTime(), time)) {
    case eKeySpan::first_key: break;
    case eKeySpan::last_key: channels = m_keys[count - 1].m_channels; break;
    case eKeySpan::inside: {
        const unsigned from = static_cast<unsigned>(KFindKeyAtOrBefore(m_keys, time));
        const Keyframe& from_key = m_keys[from];
        channels = from_key.m_channels;
        // The last key can stand here only at the end time, or with a time that is no number.
        if (from + 1 < count && std::fabs(from_key.m_time - time) >= KMathEpsilon) {
            const Keyframe& to_key = m_keys[from + 1];
            // For keys at 2 and 4, time 2.5 gives u = 0.25. The test above keeps time at least
            // KMathEpsilon past the from-key, and the to-key is later still, so the divisor is not
            // zero.
            const float u = (time - from_key.m_time) / (to_key.m_time - from_key.m_time);
            KochanekBartelsInterpolateKeyframes(u, from > 0 ? &m_keys[from - 1] : nullptr, &from_key, &to_key,
                                                from + 2 < count ? &m_keys[from + 2] : nullptr, interpolated);
            channels = interpolated;
        }
        break;
    }
    }
    GetInterpolants(channels, position, orientation, scale);
}

void KcMotionTrack::Offset(const tVector& delta)
{
    for (unsigned i = 0; i < m_keys.Count(); ++i) {
        float* channels = m_keys[i].m_channels;
        channels[0] += delta.x;
        channels[1] += delta.y;
        channels[2] += delta.z;
    }
}

void KcMotionTrack::SetInterpolants(float channels[channel_count], const tVector& position, const tVector& rotation,
                                    const tVector& scale)
{
    const tVector* parts[3] = {&position, &rotation, &scale};
    for (unsigned i = 0; i < channel_count; ++i) {
        // Three floats per vector: channel 5 is part 1, component 2, the z of rotation.
        channels[i] = (*parts[i / 3])[i % 3];
    }
}

void KcMotionTrack::GetInterpolants(const float channels[channel_count], tVector& position, tQuaternion& orientation,
                                    tVector& scale)
{
    position.Set(channels[0], channels[1], channels[2]);
    orientation.FromEuler(channels[3], channels[4], channels[5]);
    scale.Set(channels[6], channels[7], channels[8]);
}

// A linear span too: the to-key's spline flag chooses, and then the same
// weights serve all nine channels.
void KcMotionTrack::KochanekBartelsInterpolateKeyframes(float u, const Keyframe* before, const Keyframe* from,
                                                        const Keyframe* to, const Keyframe* after,
                                                        float out[channel_count])
{
    if (!to->m_spline) {
        for (unsigned i = 0; i < channel_count; ++i) {
            out[i] = (1 - u) * from->m_channels[i] + u * to->m_channels[i];
        }
        return;
    }
    // A missing neighbour is passed as a false flag with 0 for its time and value; the flags tell
    // the span that those zeros are not data.
    const KcKochanekBartelsSpan span(u, {before != nullptr, after != nullptr, before ? before->m_time : 0, from->m_time,
                                         to->m_time, after ? after->m_time : 0, from->m_tension, from->m_continuity,
                                         from->m_bias, to->m_tension, to->m_continuity, to->m_bias});
    for (unsigned i = 0; i < channel_count; ++i) {
        out[i] = span.Value(before ? before->m_channels[i] : 0, from->m_channels[i], to->m_channels[i],
                            after ? after->m_channels[i] : 0);
    }
}

KcArchive& operator<<(KcArchive& archive, KcMotionTrack::Keyframe& key)
{
    // This order is the stored layout and serves both saving and loading; it differs from the
    // struct's order, with the channels last.
    archive << key.m_time << key.m_spline << key.m_tension << key.m_continuity << key.m_bias;
    for (float& channel : key.m_channels) {
        archive << channel;
    }
    return archive;
}

KcArchive& operator<<(KcArchive& archive, KcMotionTrack& track)
{
    // Saving writes these copies; loading overwrites them, so the track changes only after both
    // are read.
    unsigned mode = track.m_extend_mode;
    unsigned count = track.m_keys.Count();
    archive << mode << count;
    if (archive.IsLoading()) {
        track.m_extend_mode = static_cast<KcMotionTrack::eExtendMode>(mode);
        // Emptied before the count is tested, so a refused count leaves an empty track.
        track.Clear();
        // A key takes 14 values of 32 bits but its flag, which takes 8.
        if (!archive.IsCountPlausible(count, 13 * 32 + 8, KcArchive::largest_count)) {
            return archive;
        }
        // Each key as stored: no sorting, no merging.
        for (unsigned i = 0; i < count; ++i) {
            KcMotionTrack::Keyframe key{};
            archive << key;
            track.m_keys.Add(key);
        }
        return archive;
    }
    for (unsigned i = 0; i < count; ++i) {
        archive << track.m_keys[i];
    }
    return archive;
}
