#pragma once

#include "engine/render/Envelope.h"
#include "engine/utils/Quaternion.h"
#include "engine/utils/Vector.h"

class KcArchive;

// The keyframed motion of one scene element: position, heading/pitch/bank
// and scale as nine channels interpolated together.
class KcMotionTrack
{
public:
    typedef eKeyExtendMode eExtendMode;
    typedef KcGenericVector<float> tVector;
    typedef KcGenericUnitQuaternion<float> tQuaternion;

    static const unsigned channel_count = 9;

    struct Keyframe
    {
        float m_time;
        float m_channels[channel_count];  // position x y z; heading, pitch, bank; scale x y z
        bool m_spline;
        float m_tension;
        float m_continuity;
        float m_bias;
    };

    KcMotionTrack();

    void SetExtendMode(eExtendMode mode) { m_extend_mode = mode; }
    eExtendMode ExtendMode() const { return m_extend_mode; }
    unsigned KeyframeCount() const { return m_keys.Count(); }
    void Clear();
    float StartTime() const;
    float EndTime() const;

    // rotation holds heading, pitch and bank in radians as x, y, z.
    void AddKeyframe(float time, const tVector& position, const tVector& rotation, const tVector& scale, bool spline,
                     float tension, float continuity, float bias);
    void GetFrame(float time, tVector& position, tQuaternion& orientation, tVector& scale) const;
    void Offset(const tVector& delta);

    friend KcArchive& operator<<(KcArchive& archive, KcMotionTrack& track);

protected:
    static void SetInterpolants(float channels[channel_count], const tVector& position, const tVector& rotation,
                                const tVector& scale);
    static void GetInterpolants(const float channels[channel_count], tVector& position, tQuaternion& orientation,
                                tVector& scale);
    static void KochanekBartelsInterpolateKeyframes(float u, const Keyframe* before, const Keyframe* from,
                                                    const Keyframe* to, const Keyframe* after,
                                                    float out[channel_count]);

private:
    friend class KtKeyframeBatch<KcMotionTrack>;

    static Keyframe MakeKeyframe(float time, const tVector& position, const tVector& rotation, const tVector& scale,
                                 bool spline, float tension, float continuity, float bias);
    // Whether a new key at time merges into the key, the last at or before it.
    static bool Merges(const Keyframe& key, float time);
    static void Merge(Keyframe& key, const Keyframe& added);

    // Sorted by ascending time.
    KcArray<Keyframe> m_keys;
    eExtendMode m_extend_mode;
};

KcArchive& operator<<(KcArchive& archive, KcMotionTrack& track);
KcArchive& operator<<(KcArchive& archive, KcMotionTrack::Keyframe& key);
