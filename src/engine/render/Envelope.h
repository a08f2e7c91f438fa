#pragma once

#include "engine/utils/Array.h"

#include <iterator>
#include <map>

// How a keyed curve continues before its first and after its last key;
// shared by envelopes and motion tracks. Any other value holds, so the type
// takes every 32-bit value.
enum eKeyExtendMode : unsigned
{
    EXTEND_HOLD = 0,
    EXTEND_REPEAT = 1,
    EXTEND_OSCILLATE = 2
};

// Where a time falls once the extend mode has been applied.
enum class eKeySpan
{
    first_key,  // hold before the range: the first key stands
    last_key,  // hold after the range: the last key stands
    inside  // the time now lies within [start, end]
};

// Maps t into [start, end] by the extend mode (any unknown mode holds).
eKeySpan KApplyExtendMode(unsigned mode, float start, float end, float& t);

// The Hermite weights and Kochanek-Bartels tangent factors of one span,
// computed once and applied to as many channels as the keys carry. A
// missing neighbour makes the chord the tangent at that end.
class KcKochanekBartelsSpan
{
public:
    // Times of the keys ahead of the span, its two ends and behind it; the
    // neighbours' times are read only when they exist.
    struct sKeys
    {
        bool m_has_before;
        bool m_has_after;
        float m_t0, m_t1, m_t2, m_t3;
        float m_from_tension, m_from_continuity, m_from_bias;
        float m_to_tension, m_to_continuity, m_to_bias;
    };

    KcKochanekBartelsSpan(float u, const sKeys& keys);

    // p0 and p3 are read only when the matching neighbour exists.
    float Value(float p0, float p1, float p2, float p3) const;

private:
    bool m_has_before, m_has_after;
    float m_h00, m_h01, m_h10, m_h11;
    float m_out_before, m_out_span;  // outgoing tangent = m_out_before·(p1 − p0) + m_out_span·(p2 − p1)
    float m_in_span, m_in_after;  // incoming tangent = m_in_span·(p2 − p1) + m_in_after·(p3 − p2)
};

template<class tTrack>
class KtKeyframeBatch;

// A scalar function of time given by keyframes joined by lines or by
// Kochanek-Bartels splines.
class KcEnvelope
{
public:
    typedef eKeyExtendMode eExtendMode;

    struct Keyframe
    {
        float m_time;
        float m_value;
        bool m_spline;  // the span ending at this key is a spline
        float m_tension;
        float m_bias;
        float m_continuity;
    };

    KcEnvelope();

    void SetExtendMode(eExtendMode mode) { m_extend_mode = mode; }
    eExtendMode ExtendMode() const { return m_extend_mode; }
    void AddKeyframe(float time, float value, bool spline);
    void AddKeyframe(float time, float value, bool spline, float tension, float continuity, float bias);
    unsigned KeyframeCount() const { return m_keys.Count(); }
    void Clear();

    float GetValue(float time) const;
    float StartTime() const;
    float EndTime() const;

protected:
    static void KochanekBartelsInterpolateKeyframes(float u, const Keyframe* before, const Keyframe* from,
                                                    const Keyframe* to, const Keyframe* after, float& out);

private:
    friend class KtKeyframeBatch<KcEnvelope>;

    static Keyframe MakeKeyframe(float time, float value, bool spline, float tension, float continuity, float bias);
    // Whether a new key at time merges into the key, the last at or before it.
    static bool Merges(const Keyframe& key, float time);
    static void Merge(Keyframe& key, const Keyframe& added);

    // Sorted by ascending time.
    KcArray<Keyframe> m_keys;
    eExtendMode m_extend_mode;
};

// Index of the last key whose time is at most t, searched from the end; -1
// when every key is later. Keys must be sorted and expose m_time.
template<class K>
int KFindKeyAtOrBefore(const KcArray<K>& keys, float t)
{
    int i = static_cast<int>(keys.Count()) - 1;
    while (i >= 0 && keys[static_cast<unsigned>(i)].m_time > t) {
        --i;
    }
    return i;
}

// A track's AddKeyframe key by key in logarithmic time each, where the
// track's own array shifts every later key: a file that lists its keys in
// falling time order loads in O(n log n) and ends with the same keys. The
// batch takes the track's keys when made and hands them back, in order, when
// destroyed, so a reader that stops early keeps what it read. Times here
// come from frame numbers: never NaN.
template<class tTrack>
class KtKeyframeBatch
{
public:
    typedef typename tTrack::Keyframe tKey;

    explicit KtKeyframeBatch(tTrack& track) : m_track(track)
    {
        for (unsigned i = 0; i < track.m_keys.Count(); ++i) {
            m_keys.emplace_hint(m_keys.end(), track.m_keys[i].m_time, track.m_keys[i]);
        }
    }

    ~KtKeyframeBatch()
    {
        KcArray<tKey>& keys = m_track.m_keys;
        keys.SetSize(static_cast<unsigned>(m_keys.size()));
        unsigned i = 0;
        for (const auto& entry : m_keys) {
            keys[i++] = entry.second;
        }
    }

    KtKeyframeBatch(const KtKeyframeBatch&) = delete;
    KtKeyframeBatch& operator=(const KtKeyframeBatch&) = delete;

    // One key into a sorted array, as the track's AddKeyframe takes it.
    static void AddTo(KcArray<tKey>& keys, const tKey& key)
    {
        const int found = KFindKeyAtOrBefore(keys, key.m_time);
        if (found >= 0 && tTrack::Merges(keys[static_cast<unsigned>(found)], key.m_time)) {
            tTrack::Merge(keys[static_cast<unsigned>(found)], key);
            return;
        }
        keys.Add(key);
        for (unsigned i = keys.Count() - 1; static_cast<int>(i) > found + 1; --i) {
            keys[i] = keys[i - 1];
        }
        keys[static_cast<unsigned>(found + 1)] = key;
    }

    // The arguments of the track's AddKeyframe.
    template<class... tArguments>
    void Add(const tArguments&... arguments)
    {
        const tKey key = tTrack::MakeKeyframe(arguments...);
        const auto behind = m_keys.upper_bound(key.m_time);
        if (behind != m_keys.begin() && tTrack::Merges(std::prev(behind)->second, key.m_time)) {
            // The merged time lies between the two, so the key keeps its place.
            auto merged = m_keys.extract(std::prev(behind));
            tTrack::Merge(merged.mapped(), key);
            merged.key() = merged.mapped().m_time;
            m_keys.insert(behind, std::move(merged));
            return;
        }
        m_keys.emplace_hint(behind, key.m_time, key);
    }

private:
    tTrack& m_track;
    std::multimap<float, tKey> m_keys;
};
