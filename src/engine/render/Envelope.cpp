/*
 * Evaluates a scalar curve over time from keyframes kept sorted by time. AddKeyframe inserts
 * through KtKeyframeBatch::AddTo, which calls back into Merges and Merge when a key already stands
 * at nearly that time. GetValue folds the time into the keyed range with KApplyExtendMode, finds
 * the key at or before it, then blends to the next key linearly or through KcKochanekBartelsSpan.
 * The search and the interpolation rely on the ascending order of m_keys.
 */
#include "engine/render/Envelope.h"

#include <cmath>

#include "engine/utils/Maths.h"

namespace
{

// The period count that brings t back into the range; 0 inside it.
float PeriodsOutside(float t, float start, float end, float length, float& distance)
{
    if (t < start) {
        distance = start - t;
    } else if (t > end) {
        distance = t - end;
    } else {
        distance = 0;
        return 0;
    }
    return std::ceil(distance / length);
}
}  // namespace

eKeySpan KApplyExtendMode(unsigned mode, float start, float end, float& t)
{
    if (mode == EXTEND_REPEAT || mode == EXTEND_OSCILLATE) {
        const float length = end - start;
        float distance = 0;
        const float periods = PeriodsOutside(t, start, end, length, distance);
        if (periods != 0) {
            // With keys from 0 to 10, t = 23 moves back two periods to 3, and t = -3 moves forward
            // one to 7.
            t += t < start ? periods * length : -periods * length;
            // An odd number of periods lands on a mirrored pass: over 0 to 10, t = 13 first
            // becomes 3, then 7.
            if (mode == EXTEND_OSCILLATE && std::fmod(periods, 2.0f) != 0) {
                t = end - (t - start);
            }
        }
    } else if (t <= start) {
        return eKeySpan::first_key;
    } else if (t >= end) {
        return eKeySpan::last_key;
    }
    // Written so that a time that is not a number lands on the start.
    if (!(t >= start)) {
        t = start;
    } else if (t > end) {
        t = end;
    }
    return eKeySpan::inside;
}

KcKochanekBartelsSpan::KcKochanekBartelsSpan(float u, const sKeys& keys)
    : m_has_before(keys.m_has_before), m_has_after(keys.m_has_after)
{
    const float u2 = u * u, u3 = u2 * u;
    m_h01 = 3 * u2 - 2 * u3;
    m_h00 = 1 - m_h01;
    m_h10 = u3 - 2 * u2 + u;
    m_h11 = u3 - u2;

    // At zero tension, continuity and bias both factors are 1; with evenly spaced keys the ratio
    // below is 1/2, so the outgoing tangent becomes (p2 - p0) / 2. Uneven spacing scales it to the
    // length of this span, because u runs from 0 to 1 however long the span lasts.
    const float tension = 1 - keys.m_from_tension;
    const float a = tension * (1 + keys.m_from_continuity) * (1 + keys.m_from_bias);
    const float b = tension * (1 - keys.m_from_continuity) * (1 - keys.m_from_bias);
    if (m_has_before) {
        const float factor = (keys.m_t2 - keys.m_t1) / (keys.m_t2 - keys.m_t0);
        m_out_before = a * factor;
        m_out_span = b * factor;
    } else {
        m_out_before = 0;
        // Without an earlier key the average of both factors scales the chord, which leaves the
        // chord itself when the three parameters are zero.
        m_out_span = (a + b) * 0.5f;
    }

    const float to_tension = 1 - keys.m_to_tension;
    const float c = to_tension * (1 - keys.m_to_continuity) * (1 + keys.m_to_bias);
    const float e = to_tension * (1 + keys.m_to_continuity) * (1 - keys.m_to_bias);
    if (m_has_after) {
        const float factor = (keys.m_t2 - keys.m_t1) / (keys.m_t3 - keys.m_t1);
        m_in_span = c * factor;
        m_in_after = e * factor;
    } else {
        m_in_span = (c + e) * 0.5f;
        m_in_after = 0;
    }
}

float KcKochanekBartelsSpan::Value(float p0, float p1, float p2, float p3) const
{
    const float d = p2 - p1;
    const float out = (m_has_before ? m_out_before * (p1 - p0) : 0) + m_out_span * d;
    const float in = m_in_span * d + (m_has_after ? m_in_after * (p3 - p2) : 0);
    // At u = 0 only m_h00 is non-zero and at u = 1 only m_h01, so the curve meets p1 and p2
    // whatever the tangents are.
    return m_h00 * p1 + m_h01 * p2 + m_h10 * out + m_h11 * in;
}

KcEnvelope::KcEnvelope() : m_extend_mode(EXTEND_HOLD) {}

void KcEnvelope::AddKeyframe(float time, float value, bool spline)
{
    AddKeyframe(time, value, spline, 0, 0, 0);
}

void KcEnvelope::AddKeyframe(float time, float value, bool spline, float tension, float continuity, float bias)
{
    KtKeyframeBatch<KcEnvelope>::AddTo(m_keys, MakeKeyframe(time, value, spline, tension, continuity, bias));
}

KcEnvelope::Keyframe KcEnvelope::MakeKeyframe(float time, float value, bool spline, float tension, float continuity,
                                              float bias)
{
    // The fields stand in the order tension, bias, continuity, unlike the parameters, so the last
    // two swap here.
    return Keyframe{time, value, spline, tension, bias, continuity};
}

bool KcEnvelope::Merges(const Keyframe& key, float time)
{
    return std::fabs(key.m_time - time) < KMathEpsilon;
}

// Two keys at one time become one at their mean time and value.
void KcEnvelope::Merge(Keyframe& key, const Keyframe& added)
{
    // The mean is taken pairwise, so later keys weigh more: values 0, 4 and 8 added at one time
    // give 2, then 5. The spline settings come from the added key.
    key = Keyframe{(added.m_time + key.m_time) / 2,
                   (added.m_value + key.m_value) / 2,
                   added.m_spline,
                   added.m_tension,
                   added.m_bias,
                   added.m_continuity};
}

void KcEnvelope::Clear()
{
    m_keys.Clear(true);
}

float KcEnvelope::StartTime() const
{
    return m_keys.Count() ? m_keys[0].m_time : 0;
}

float KcEnvelope::EndTime() const
{
    return m_keys.Count() ? m_keys[m_keys.Count() - 1].m_time : 0;
}

float KcEnvelope::GetValue(float time) const
{
    const unsigned count = m_keys.Count();
    if (count == 0) {
        return 0;
    }
    if (count == 1) {
        return m_keys[0].m_value;
    }
    switch (KApplyExtendMode(m_extend_mode, StartTime(), EndTime(), time)) {
    case eKeySpan::first_key: return m_keys[0].m_value;
    case eKeySpan::last_key: return m_keys[count - 1].m_value;
    case eKeySpan::inside: break;
    }
    // The mapped time is not before the first key, so the search does not return -1 and the cast
    // holds.
    const unsigned from = static_cast<unsigned>(KFindKeyAtOrBefore(m_keys, time));
    const Keyframe& from_key = m_keys[from];
    // The last key can stand here only at the end time, or with a time that is no number.
    if (from + 1 == count || std::fabs(from_key.m_time - time) < KMathEpsilon) {
        return from_key.m_value;
    }
    const Keyframe& to_key = m_keys[from + 1];
    // The next key is later than time and this one is not, so the divisor is positive and u runs
    // from 0 towards 1.
    const float u = (time - from_key.m_time) / (to_key.m_time - from_key.m_time);
    if (!to_key.m_spline) {
        return (1 - u) * from_key.m_value + u * to_key.m_value;
    }
    float value = 0;
    KochanekBartelsInterpolateKeyframes(u, from > 0 ? &m_keys[from - 1] : nullptr, &from_key, &to_key,
                                        from + 2 < count ? &m_keys[from + 2] : nullptr, value);
    return value;
}

void KcEnvelope::KochanekBartelsInterpolateKeyframes(float u, const Keyframe* before, const Keyframe* from,
                                                     const Keyframe* to, const Keyframe* after, float& out)
{
    const KcKochanekBartelsSpan span(u, {before != nullptr, after != nullptr, before ? before->m_time : 0, from->m_time,
                                         to->m_time, after ? after->m_time : 0, from->m_tension, from->m_continuity,
                                         from->m_bias, to->m_tension, to->m_continuity, to->m_bias});
    out = span.Value(before ? before->m_value : 0, from->m_value, to->m_value, after ? after->m_value : 0);
}
