/*
 * Checks the curve that KcEnvelope draws through its keyframes. A test adds keys, picks an extend
 * mode for times outside them, and compares GetValue with a value worked out independently: a
 * straight line, a smoothstep, or a cubic Hermite span with tension, continuity and bias. Other
 * tests compare two envelopes that were filled in different ways and must agree exactly. Empty
 * envelopes, single keys, keys almost at the same time and times that are not numbers cover the
 * edges.
 */
#include "engine/render/Envelope.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// Between the two linear keys the value is 10 times the time, so an expected value shows directly
// which time the extend mode mapped to.
KcEnvelope Ramp(KcEnvelope::eExtendMode mode)
{
    KcEnvelope envelope;
    envelope.AddKeyframe(0, 0, false);
    envelope.AddKeyframe(1, 10, false);
    envelope.SetExtendMode(mode);
    return envelope;
}

// The mode is a plain number so that the table can also hold 5, which lies beyond the modes 0 to
// 2.
struct sRampCase
{
    unsigned mode;
    float time;
    float value;
};
}  // namespace

TEST(EnvelopeTest, EmptyEnvelopeIsZeroEverywhere)
{
    const KcEnvelope envelope;
    EXPECT_EQ(envelope.KeyframeCount(), 0u);
    EXPECT_EQ(envelope.StartTime(), 0.0f);
    EXPECT_EQ(envelope.EndTime(), 0.0f);
    for (float t : {-5.0f, 0.0f, 3.0f}) {
        EXPECT_EQ(envelope.GetValue(t), 0.0f);
    }
}

TEST(EnvelopeTest, SingleKeyHoldsInEveryMode)
{
    // With one key the range from first to last key has no length, so repeating or oscillating has
    // no period to fold the time into. The key's own value must come out before, at and after its
    // time.
    for (unsigned mode : {0u, 1u, 2u}) {
        KcEnvelope envelope;
        envelope.AddKeyframe(2, 7, true);
        envelope.SetExtendMode(static_cast<KcEnvelope::eExtendMode>(mode));
        for (float t : {-10.0f, 2.0f, 100.0f}) {
            EXPECT_EQ(envelope.GetValue(t), 7.0f) << "mode " << mode << " t " << t;
        }
    }
}

TEST(EnvelopeTest, RampUnderEachExtendMode)
{
    // Repeating folds 1.25 to 0.25 and -0.25 to 0.75, but time 2 gives the end value 10 and not
    // the start value 0. Oscillating mirrors every other pass: 1.25 becomes 0.75, while 2.25 and
    // -0.25 both become 0.25. Mode 5 behaves like holding.
    const sRampCase cases[] = {
        {EXTEND_HOLD, 0.25f, 2.5f},
        {EXTEND_HOLD, -1, 0},
        {EXTEND_HOLD, 3, 10},
        {EXTEND_REPEAT, 1.25f, 2.5f},
        {EXTEND_REPEAT, 2, 10},
        {EXTEND_REPEAT, -0.25f, 7.5f},
        {EXTEND_OSCILLATE, 1.25f, 7.5f},
        {EXTEND_OSCILLATE, 2.25f, 2.5f},
        {EXTEND_OSCILLATE, -0.25f, 2.5f},
        {5, -1, 0},
        {5, 3, 10},
        {5, 0.5f, 5},
    };
    for (const sRampCase& c : cases) {
        const KcEnvelope envelope = Ramp(static_cast<KcEnvelope::eExtendMode>(c.mode));
        EXPECT_NEAR(envelope.GetValue(c.time), c.value, 1e-5f) << "mode " << c.mode << " t " << c.time;
    }
}

TEST(EnvelopeTest, KeysAddedOutOfOrderGiveTheSameCurve)
{
    KcEnvelope ordered, shuffled;
    const float keys[][2] = {{0, 1}, {1, 5}, {2, -3}, {4, 2}};
    for (const auto& key : keys) {
        ordered.AddKeyframe(key[0], key[1], true);
    }
    // After the first key this order inserts one in front, one at the back and one in between.
    for (int i : {2, 0, 3, 1}) {
        shuffled.AddKeyframe(keys[i][0], keys[i][1], true);
    }
    ASSERT_EQ(shuffled.KeyframeCount(), 4u);
    EXPECT_EQ(shuffled.StartTime(), 0.0f);
    EXPECT_EQ(shuffled.EndTime(), 4.0f);
    // Steps of 0.125 are exact in binary, so the times land precisely on the keys as well as
    // between and outside them. Equal keys must give equal results, hence no tolerance.
    for (float t = -0.5f; t < 4.5f; t += 0.125f) {
        EXPECT_EQ(shuffled.GetValue(t), ordered.GetValue(t)) << t;
    }
}

TEST(EnvelopeTest, KeysWithinTheToleranceMergeIntoTheirMean)
{
    KcEnvelope envelope;
    envelope.AddKeyframe(2.0f, 4, false);
    // The times lie about 5e-7 apart, so there is one key left, with the value (4 + 6) / 2 = 5.
    envelope.AddKeyframe(2.0000005f, 6, true, 1, 0, 0);
    ASSERT_EQ(envelope.KeyframeCount(), 1u);
    EXPECT_NEAR(envelope.StartTime(), 2.00000025f, 1e-6f);
    EXPECT_EQ(envelope.GetValue(0), 5.0f);

    // The merged key took the second call's flags: the span into it is a
    // spline with full tension, an ease between 0 and 5.
    KcEnvelope eased;
    eased.AddKeyframe(0, 0, false, 1, 0, 0);
    eased.AddKeyframe(1, 4, false);
    eased.AddKeyframe(1.0000004f, 6, true, 1, 0, 0);
    ASSERT_EQ(eased.KeyframeCount(), 2u);
    // At u = 0.25 the ease is 3 * 0.0625 - 2 * 0.015625 = 0.15625, times 5 gives 0.78. A linear
    // span would give 1.25. The merged key sits slightly after time 1, hence the wider tolerance.
    EXPECT_NEAR(eased.GetValue(0.25f), 5 * (3 * 0.0625f - 2 * 0.015625f), 1e-4f);
}

TEST(EnvelopeTest, FullTensionSplineIsASmoothstep)
{
    KcEnvelope envelope;
    envelope.AddKeyframe(0, 2, false, 1, 0, 0);
    // The flag of the key that ends a span decides its shape: the first key is not a spline key,
    // yet the span is curved. Tension 1 makes the factor (1 - tension) zero, so both tangents
    // vanish and only the smoothstep blend remains; at u = 0.25 that is 2 + 4 * 0.15625 = 2.625.
    envelope.AddKeyframe(1, 6, true, 1, 0, 0);
    for (float u : {0.1f, 0.25f, 0.5f, 0.9f}) {
        const float smooth = 3 * u * u - 2 * u * u * u;
        EXPECT_NEAR(envelope.GetValue(u), 2 + 4 * smooth, 1e-5f) << u;
    }
}

TEST(EnvelopeTest, SplineWithoutTensionIsCatmullRomOnEvenKeys)
{
    const float p[] = {0, 1, 4, 2};
    KcEnvelope envelope;
    for (int i = 0; i < 4; ++i) {
        envelope.AddKeyframe(static_cast<float>(i), p[i], true);
    }
    // The middle span with both neighbours.
    const float u = 0.3f;
    // With keys one unit apart a tangent is half the difference of the two neighbours: (4 - 0) / 2
    // = 2 and (2 - 1) / 2 = 0.5.
    const float m1 = (p[2] - p[0]) / 2, m2 = (p[3] - p[1]) / 2;
    // The cubic Hermite weights. At u = 0.3 they are 0.216, 0.147 and -0.063, so the value is
    // 0.784 * 1 + 0.216 * 4 + 0.147 * 2 - 0.063 * 0.5 = 1.9105.
    const float h01 = 3 * u * u - 2 * u * u * u, h10 = u * u * u - 2 * u * u + u, h11 = u * u * u - u * u;
    EXPECT_NEAR(envelope.GetValue(1.3f), (1 - h01) * p[1] + h01 * p[2] + h10 * m1 + h11 * m2, 1e-5f);
    // The first span has no key before it: the chord is its outgoing tangent.
    const float chord = p[1] - p[0];
    const float m_in = (p[2] - p[0]) / 2;
    // The term for p[0] is left out because that value is 0: 0.216 * 1 + 0.147 * 1 - 0.063 * 2 =
    // 0.237.
    EXPECT_NEAR(envelope.GetValue(u), h01 * p[1] + h10 * chord + h11 * m_in, 1e-5f);
}

TEST(EnvelopeTest, TimeWithinToleranceOfAKeyGivesItsValueExactly)
{
    KcEnvelope envelope;
    envelope.AddKeyframe(0, 0, true);
    envelope.AddKeyframe(1, 3.3f, true);
    envelope.AddKeyframe(2, -1, true);
    // Compared exactly, because the key's stored value is wanted and not an interpolation that
    // could differ in its last bits.
    EXPECT_EQ(envelope.GetValue(1.0000005f), 3.3f);
}

TEST(EnvelopeTest, TimesThatAreNoNumbersLandOnAKey)
{
    // NaN compares false with everything, so a search by time cannot place it; the first key's
    // value is expected. Infinity holds at the last key, but under repeat it has no remainder and
    // ends at the first key as well.
    EXPECT_EQ(Ramp(EXTEND_REPEAT).GetValue(std::nanf("")), 0.0f);
    EXPECT_EQ(Ramp(EXTEND_HOLD).GetValue(INFINITY), 10.0f);
    EXPECT_EQ(Ramp(EXTEND_REPEAT).GetValue(INFINITY), 0.0f);
    // A key without a time number sorts last; evaluating never reads past it.
    KcEnvelope envelope = Ramp(EXTEND_HOLD);
    envelope.AddKeyframe(std::nanf(""), 1, false);
    EXPECT_EQ(envelope.KeyframeCount(), 3u);
    EXPECT_TRUE(std::isfinite(envelope.GetValue(0.5f)));
}

TEST(EnvelopeTest, ClearKeepsTheExtendMode)
{
    KcEnvelope envelope = Ramp(EXTEND_OSCILLATE);
    envelope.Clear();
    EXPECT_EQ(envelope.KeyframeCount(), 0u);
    EXPECT_EQ(envelope.ExtendMode(), EXTEND_OSCILLATE);
}

// Unevenly spaced keys with their own tension, continuity and bias: the
// tangents weigh the neighbours' chords by the span's share of the time.
TEST(EnvelopeTest, SplineTangentsUseEachKeysShapeAndTheKeySpacing)
{
    struct sKey
    {
        float time, value, tension, continuity, bias;
    };
    // The gaps of 1, 2 and 3 make the spacing weights differ from span to span, and no two keys
    // share a shape, so mixing up keys changes the result.
    const sKey keys[] = {
        {0, 1, 0.1f, 0.3f, -0.2f}, {1, 3, 0.2f, -0.4f, 0.5f}, {3, 2, -0.3f, 0.6f, -0.1f}, {6, 5, 0.4f, 0.2f, 0.3f}};
    KcEnvelope envelope;
    for (const sKey& k : keys) {
        envelope.AddKeyframe(k.time, k.value, true, k.tension, k.continuity, k.bias);
    }
    // The span from key i to key i + 1; a missing neighbour makes the chord
    // the tangent at that end.
    const auto expected = [&keys](int i, double u) {
        const sKey &from = keys[i], &to = keys[i + 1];
        const double d = to.value - from.value, span = to.time - from.time;
        // a and b weigh the chords before and after the key for the tangent that leaves it; c and
        // e do the same for the tangent that arrives at the next key. With all shape values zero
        // each weight is 1.
        const double a = (1 - from.tension) * (1 + from.continuity) * (1 + from.bias);
        const double b = (1 - from.tension) * (1 - from.continuity) * (1 - from.bias);
        const double c = (1 - to.tension) * (1 - to.continuity) * (1 + to.bias);
        const double e = (1 - to.tension) * (1 + to.continuity) * (1 - to.bias);
        // For i = 1, a = 0.8 * 0.6 * 1.5 = 0.72 and b = 0.8 * 1.4 * 0.5 = 0.56. The chords are 2
        // and -1 and the span is 2 of 3 time units, so the tangent is (1.44 - 0.56) * 2 / 3 =
        // 0.587.
        const double out = i > 0 ? (a * (from.value - keys[i - 1].value) + b * d) * span / (to.time - keys[i - 1].time)
                                 : d * (a + b) / 2;
        // With four keys only spans 0 and 1 have a key after their end.
        const double in = i < 2 ? (c * d + e * (keys[i + 2].value - to.value)) * span / (keys[i + 2].time - from.time)
                                : d * (c + e) / 2;
        const double h01 = 3 * u * u - 2 * u * u * u;
        return (1 - h01) * from.value + h01 * to.value + (u * u * u - 2 * u * u + u) * out + (u * u * u - u * u) * in;
    };
    const struct
    {
        int span;
        float time;
    } cases[] = {{0, 0.5f}, {1, 2.2f}, {1, 1.3f}, {2, 4.5f}, {2, 5.9f}};
    for (const auto& c : cases) {
        const double u = (c.time - keys[c.span].time) / (keys[c.span + 1].time - keys[c.span].time);
        EXPECT_NEAR(envelope.GetValue(c.time), expected(c.span, u), 1e-5) << c.time;
    }
}

TEST(EnvelopeTest, CopiesOwnTheirKeys)
{
    KcEnvelope source = Ramp(EXTEND_REPEAT);
    KcEnvelope copy(source);
    KcEnvelope assigned;
    assigned.AddKeyframe(5, 5, false);
    assigned = source;
    // Added after both copies were made: if keys were shared, the counts below would be 3 and the
    // value at 1.25 would be 50 instead of 2.5.
    source.AddKeyframe(0.5f, 100, false);
    for (const KcEnvelope* envelope : {&copy, &assigned}) {
        EXPECT_EQ(envelope->KeyframeCount(), 2u);
        EXPECT_EQ(envelope->ExtendMode(), EXTEND_REPEAT);
        EXPECT_NEAR(envelope->GetValue(1.25f), 2.5f, 1e-5f);
    }
    // Self-assignment must not drop the keys before they are copied.
    const KcEnvelope& same = assigned;
    assigned = same;
    EXPECT_EQ(assigned.KeyframeCount(), 2u);
}

// Without an archive form, the keys show through the curve, its ends and
// its count: a key merged with the wrong neighbour or put out of place
// changes the value somewhere between the keys.
TEST(EnvelopeTest, BatchGivesTheKeysOfAddingThemOneByOne)
{
    // Out of order, with exact repeats and with several times a few 1e-7 apart, so that both ways
    // of adding have to merge as well as insert.
    const float times[] = {0.4f, 0.0f, 1.2f, 0.4f, 0.4000004f, 0.8f, 0.3999998f, 2.0f, 0.0f, 1.6f, 0.04f, 0.8f};
    KcEnvelope one_by_one, batched;
    // One key is there beforehand, so the batch has to fit its keys among existing ones.
    one_by_one.AddKeyframe(1.0f, 9, true);
    batched.AddKeyframe(1.0f, 9, true);
    {
        // The block ends the batch's life before the envelope is read.
        KtKeyframeBatch<KcEnvelope> batch(batched);
        float value = 0;
        for (float time : times) {
            // The rising value gives every key its own value and shape; the first four are linear,
            // the rest splines.
            value += 1;
            one_by_one.AddKeyframe(time, value, value > 4, 0.1f * value, -0.1f, 0.05f * value);
            batch.Add(time, value, value > 4, 0.1f * value, -0.1f, 0.05f * value);
        }
    }
    ASSERT_EQ(batched.KeyframeCount(), 9u);
    ASSERT_EQ(batched.KeyframeCount(), one_by_one.KeyframeCount());
    EXPECT_EQ(batched.StartTime(), one_by_one.StartTime());
    EXPECT_EQ(batched.EndTime(), one_by_one.EndTime());
    for (float t = -0.1f; t < 2.1f; t += 0.01f) {
        EXPECT_EQ(batched.GetValue(t), one_by_one.GetValue(t)) << t;
    }
}
