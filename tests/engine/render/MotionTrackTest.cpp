/*
 * Checks how a keyframe track turns a time into a position, an orientation and a scale, and how it
 * stores its keys. Most tests build a small track, sample it through FrameAt and compare the
 * result with numbers worked out by hand or with a second track or envelope built to be equal.
 * Times outside the keys go through the extend mode first, and keys at nearly the same time are
 * merged as they are added. The archive tests compare bytes as well as frames, so the stored field
 * order and the exact merged values are pinned down too.
 */
#include "engine/render/MotionTrack.h"
#include "engine/utils/Maths.h"

#include "support/ArchiveTesting.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
typedef KcMotionTrack::tVector tVector;
typedef KcMotionTrack::tQuaternion tQuaternion;

struct sTrackFrame
{
    tVector position{0, 0, 0};
    // Zero is not a unit quaternion, so the identity expected of an empty track must have been
    // written by GetFrame.
    tQuaternion orientation{0, 0, 0, 0};
    tVector scale{0, 0, 0};
};

sTrackFrame FrameAt(const KcMotionTrack& track, float time)
{
    sTrackFrame frame;
    track.GetFrame(time, frame.position, frame.orientation, frame.scale);
    return frame;
}

void ExpectVector(const tVector& actual, const tVector& expected, const char* what)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-5f) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-5f) << what;
    EXPECT_NEAR(actual.z, expected.z, 1e-5f) << what;
}

// Quaternions are compared component by component, so q and -q count as different although they
// describe the same turn.
void ExpectSameFrame(const sTrackFrame& a, const sTrackFrame& b, const char* what)
{
    ExpectVector(a.position, b.position, what);
    ExpectVector(a.scale, b.scale, what);
    EXPECT_NEAR(a.orientation.w, b.orientation.w, 1e-5f) << what;
    EXPECT_NEAR(a.orientation.x, b.orientation.x, 1e-5f) << what;
    EXPECT_NEAR(a.orientation.y, b.orientation.y, 1e-5f) << what;
    EXPECT_NEAR(a.orientation.z, b.orientation.z, 1e-5f) << what;
}

// Keys at 0 s and 2 s moving along x from 0 to 4, with a linear span.
KcMotionTrack TwoKeys(KcMotionTrack::eExtendMode mode)
{
    KcMotionTrack track;
    track.AddKeyframe(0, {0, 0, 0}, {0, 0, 0}, {1, 1, 1}, false, 0, 0, 0);
    // Between the keys x is 2t and the scale is 1 + t, so a wrongly mapped time shows in both.
    track.AddKeyframe(2, {4, 0, 0}, {0, 0, 0}, {3, 3, 3}, false, 0, 0, 0);
    track.SetExtendMode(mode);
    return track;
}
}  // namespace

TEST(MotionTrackTest, EmptyTrackGivesTheZeroFrame)
{
    const sTrackFrame frame = FrameAt(KcMotionTrack(), 1.5f);
    ExpectVector(frame.position, {0, 0, 0}, "position");
    ExpectVector(frame.scale, {0, 0, 0}, "scale");
    EXPECT_EQ(frame.orientation, tQuaternion(1, 0, 0, 0));
}

TEST(MotionTrackTest, OneKeyGivesItsFrameAtEveryTime)
{
    KcMotionTrack track;
    track.AddKeyframe(1, {1, 2, 3}, {0, 0, 0}, {2, 2, 2}, true, 0, 0, 0);
    for (float t : {-1.0f, 0.0f, 1.0f, 50.0f}) {
        const sTrackFrame frame = FrameAt(track, t);
        ExpectVector(frame.position, {1, 2, 3}, "position");
        ExpectVector(frame.scale, {2, 2, 2}, "scale");
    }
}

TEST(MotionTrackTest, EachAngleTurnsAboutItsOwnAxis)
{
    // A quaternion holds half the angle, so a turn of pi/2 gives the cosine and sine of pi/4. The
    // expected values below are in the order w, x, y, z.
    const float c = std::cos(KMathPi / 4), s = std::sin(KMathPi / 4);
    const struct
    {
        tVector rotation;
        tQuaternion expected;
    } cases[] = {
        {{KMathPi / 2, 0, 0}, {c, 0, s, 0}},  // heading about y
        {{0, KMathPi / 2, 0}, {c, s, 0, 0}},  // pitch about x
        {{0, 0, KMathPi / 2}, {c, 0, 0, s}},  // bank about z
    };
    for (const auto& test : cases) {
        KcMotionTrack track;
        track.AddKeyframe(0, {0, 0, 0}, test.rotation, {1, 1, 1}, false, 0, 0, 0);
        const tQuaternion q = FrameAt(track, 0).orientation;
        EXPECT_NEAR(q.w, test.expected.w, 1e-6f);
        EXPECT_NEAR(q.x, test.expected.x, 1e-6f);
        EXPECT_NEAR(q.y, test.expected.y, 1e-6f);
        EXPECT_NEAR(q.z, test.expected.z, 1e-6f);
    }
}

TEST(MotionTrackTest, HeadingThenPitchThenBankCompose)
{
    // Bank first, heading last: qH·qP·qB.
    KcMotionTrack track;
    track.AddKeyframe(0, {0, 0, 0}, {0.3f, -0.7f, 1.1f}, {1, 1, 1}, false, 0, 0, 0);
    tQuaternion h, p, b;
    h.FromAxisAngle({0, 1, 0}, 0.3f);
    p.FromAxisAngle({1, 0, 0}, -0.7f);
    b.FromAxisAngle({0, 0, 1}, 1.1f);
    const tQuaternion expected = h * p * b;
    const tQuaternion q = FrameAt(track, 0).orientation;
    EXPECT_NEAR(q.w, expected.w, 1e-6f);
    EXPECT_NEAR(q.x, expected.x, 1e-6f);
    EXPECT_NEAR(q.y, expected.y, 1e-6f);
    EXPECT_NEAR(q.z, expected.z, 1e-6f);
}

TEST(MotionTrackTest, LinearSpanInterpolatesEveryChannel)
{
    KcMotionTrack track;
    track.AddKeyframe(0, {0, 0, 0}, {0, 0, 0}, {1, 1, 1}, false, 0, 0, 0);
    track.AddKeyframe(2, {4, -2, 8}, {KMathPi, 0, 0}, {3, 5, 1}, false, 0, 0, 0);
    // Half a second is a quarter of the 2 s span: x is 4 * 0.25 = 1 and the first scale is 1 + 2 *
    // 0.25 = 1.5.
    const sTrackFrame frame = FrameAt(track, 0.5f);
    ExpectVector(frame.position, {1, -0.5f, 2}, "position");
    ExpectVector(frame.scale, {1.5f, 2, 1}, "scale");
    // The heading is interpolated as an angle, then turned: π/4.
    EXPECT_NEAR(frame.orientation.w, std::cos(KMathPi / 8), 1e-6f);
    EXPECT_NEAR(frame.orientation.y, std::sin(KMathPi / 8), 1e-6f);
}

TEST(MotionTrackTest, SplineSpanFollowsTheEnvelopeFormula)
{
    KcMotionTrack track;
    KcEnvelope x;
    const float xs[] = {0, 1, 4, 2};
    for (int i = 0; i < 4; ++i) {
        const float t = static_cast<float>(i);
        track.AddKeyframe(t, {xs[i], 0, 0}, {0, 0, 0}, {1, 1, 1}, true, 0.2f, -0.3f, 0.4f);
        x.AddKeyframe(t, xs[i], true, 0.2f, -0.3f, 0.4f);
    }
    // One time falls in each of the three spans, so the first and last, which lack a neighbouring
    // key on one side, are covered as well as the middle one.
    for (float t : {0.3f, 1.5f, 2.9f}) {
        EXPECT_NEAR(FrameAt(track, t).position.x, x.GetValue(t), 1e-6f) << t;
    }
}

TEST(MotionTrackTest, KeysAtOneTimeMergeIntoTheirMean)
{
    KcMotionTrack track;
    track.AddKeyframe(1, {2, 0, 0}, {0.2f, 0, 0}, {1, 1, 1}, false, 0.2f, 0.4f, 0.6f);
    track.AddKeyframe(1, {4, 2, 0}, {0.4f, 0, 0}, {3, 1, 1}, true, 0.4f, 0.0f, 0.0f);
    ASSERT_EQ(track.KeyframeCount(), 1u);

    KcMotionTrack mean;
    // These are the averages of the two keys: x is (2 + 4) / 2 = 3 and the tension (0.2 + 0.4) / 2
    // = 0.3. The spline flag has no mean; false followed by true is expected to end as true.
    mean.AddKeyframe(1, {3, 1, 0}, {0.3f, 0, 0}, {2, 1, 1}, true, 0.3f, 0.2f, 0.3f);
    ExpectSameFrame(FrameAt(track, 1), FrameAt(mean, 1), "merged key");

    // The merged tension, continuity and bias shape the span into the key.
    track.AddKeyframe(0, {0, 0, 0}, {0, 0, 0}, {1, 1, 1}, false, 0.3f, 0.2f, 0.3f);
    mean.AddKeyframe(0, {0, 0, 0}, {0, 0, 0}, {1, 1, 1}, false, 0.3f, 0.2f, 0.3f);
    // A lone key gives the same frame whatever its shape values are, so the added key at 0 is
    // needed to give them a span to act on.
    ExpectSameFrame(FrameAt(track, 0.4f), FrameAt(mean, 0.4f), "span into the merged key");
}

TEST(MotionTrackTest, ExtendModesMapTimesOutsideTheKeys)
{
    const struct
    {
        KcMotionTrack::eExtendMode mode;
        float time;
        float equivalent;
    } cases[] = {
        {EXTEND_REPEAT, 2.5f, 0.5f}, {EXTEND_OSCILLATE, 2.5f, 1.5f}, {EXTEND_HOLD, 2.5f, 2},
        {EXTEND_HOLD, -1, 0},        {EXTEND_REPEAT, -0.5f, 1.5f},   {EXTEND_OSCILLATE, -0.5f, 0.5f},
    };
    for (const auto& c : cases) {
        // The keys cover 0 to 2 s. Repeat takes 2.5 to 2.5 - 2 = 0.5 and -0.5 to 1.5. Oscillate
        // runs back from the end, 2 - 0.5 = 1.5, and mirrors -0.5 to 0.5. Hold stops at the nearer
        // end.
        const KcMotionTrack track = TwoKeys(c.mode);
        ExpectSameFrame(FrameAt(track, c.time), FrameAt(track, c.equivalent), "extend mode");
    }
}

TEST(MotionTrackTest, OffsetMovesPositionsOnly)
{
    KcMotionTrack track = TwoKeys(EXTEND_HOLD);
    const sTrackFrame before = FrameAt(track, 0.7f);
    track.Offset({1, 0, 0});
    const sTrackFrame after = FrameAt(track, 0.7f);
    ExpectVector(after.position, before.position + tVector(1, 0, 0), "position");
    ExpectVector(after.scale, before.scale, "scale");
    EXPECT_EQ(after.orientation, before.orientation);
}

TEST(MotionTrackTest, ArchiveRoundTripKeepsFramesAndMode)
{
    KcMotionTrack track = TwoKeys(EXTEND_OSCILLATE);
    track.AddKeyframe(1, {1, 5, -2}, {0.5f, 0.25f, 0}, {2, 2, 2}, true, 0.5f, 0.1f, -0.2f);
    KcMotionTrack loaded;
    // Loading must replace this key: the count of 3 below would be 4 if the archive's keys were
    // added to it.
    loaded.AddKeyframe(9, {9, 9, 9}, {0, 0, 0}, {1, 1, 1}, false, 0, 0, 0);
    archive_testing::FileRoundTrip(track, loaded);
    EXPECT_EQ(loaded.KeyframeCount(), 3u);
    EXPECT_EQ(loaded.ExtendMode(), EXTEND_OSCILLATE);
    // -1 and 3.2 lie outside the keys and so test the mode too: oscillating over 2 s maps them to
    // 1 and 4 - 3.2 = 0.8.
    for (float t : {-1.0f, 0.0f, 0.6f, 1.0f, 1.7f, 3.2f}) {
        ExpectSameFrame(FrameAt(loaded, t), FrameAt(track, t), "reloaded");
    }
}

TEST(MotionTrackTest, TruncatedArchiveLoadsNoKeys)
{
    KcMotionTrack track = TwoKeys(EXTEND_REPEAT);
    // The mode fills the first four bytes and the count follows from byte 4, which is why the
    // writes below start there.
    std::string bytes = archive_testing::FileBytes([&](KcArchive& archive) { archive << track; });
    // Claim a million keys in the count word.
    bytes[4] = 0;
    bytes[5] = 0x0F;
    archive_testing::ReadFile source(bytes);
    KcFileArchive archive(&source.File(), KcArchive::Load);
    KcMotionTrack loaded;
    archive << loaded;
    // The two stored keys are complete, yet neither may be kept once the data runs out before the
    // claimed count is reached.
    EXPECT_EQ(loaded.KeyframeCount(), 0u);
    KDebugLastError();
}

TEST(MotionTrackTest, ArchiveWritesModeCountThenEachKeysFields)
{
    KcMotionTrack track;
    track.SetExtendMode(EXTEND_REPEAT);
    track.AddKeyframe(2, {4, 5, 6}, {0.5f, 0.25f, 0.125f}, {7, 8, 9}, false, 0.3f, 0.2f, 0.1f);
    // This key is added second but written first, because keys are kept in time order.
    track.AddKeyframe(1, {1, 2, 3}, {0.1f, 0.2f, 0.3f}, {1, 1, 2}, true, -0.1f, -0.2f, -0.3f);

    const std::string written = archive_testing::FileBytes([&](KcArchive& archive) { archive << track; });
    const std::string expected = archive_testing::FileBytes([](KcArchive& archive) {
        unsigned mode = EXTEND_REPEAT, count = 2;
        archive << mode << count;
        const struct
        {
            float time;
            bool spline;
            float tension, continuity, bias;
            float channels[9];
        } keys[] = {{1, true, -0.1f, -0.2f, -0.3f, {1, 2, 3, 0.1f, 0.2f, 0.3f, 1, 1, 2}},
                    {2, false, 0.3f, 0.2f, 0.1f, {4, 5, 6, 0.5f, 0.25f, 0.125f, 7, 8, 9}}};
        // The loop copies each key because the array is const, while the archive's operator also
        // serves for loading and takes operands it can change.
        for (auto key : keys) {
            archive << key.time << key.spline << key.tension << key.continuity << key.bias;
            for (float& channel : key.channels) {
                archive << channel;
            }
        }
    });
    EXPECT_EQ(written, expected);
}

// A batch takes keys as AddKeyframe does one by one: merged where a time
// falls within the tolerance of the key at or before it, in any order, onto
// keys the track already has. The archive shows every field of every key.
TEST(MotionTrackTest, BatchGivesTheKeysOfAddingThemOneByOne)
{
    // 0.4000004 merges into the key at 0.4, but 0.3999998 comes just before that key and looks
    // back to the one at 0, so it becomes a key of its own. With 0, 0.04, 0.4, 0.8, 1.2, 1.6, 2
    // and the 1 already there, that makes 9.
    const float times[] = {0.4f, 0.0f, 1.2f, 0.4f, 0.4000004f, 0.8f, 0.3999998f, 2.0f, 0.0f, 1.6f, 0.04f, 0.8f};
    KcMotionTrack one_by_one, batched;
    one_by_one.AddKeyframe(1.0f, {9, 9, 9}, {0, 0, 0}, {1, 1, 1}, true, 0, 0, 0);
    batched.AddKeyframe(1.0f, {9, 9, 9}, {0, 0, 0}, {1, 1, 1}, true, 0, 0, 0);
    {
        // The batch ends with this inner block, so its keys are in the track before the count and
        // the bytes are read.
        KtKeyframeBatch<KcMotionTrack> batch(batched);
        float value = 0;
        for (float time : times) {
            value += 1;
            const tVector position{value, -value, 2 * value}, rotation{0.1f * value, 0, 0}, scale{1, value, 1};
            one_by_one.AddKeyframe(time, position, rotation, scale, value > 4, 0.1f * value, -0.1f, 0.05f * value);
            batch.Add(time, position, rotation, scale, value > 4, 0.1f * value, -0.1f, 0.05f * value);
        }
    }
    ASSERT_EQ(batched.KeyframeCount(), 9u);
    EXPECT_EQ(archive_testing::FileBytes([&](KcArchive& archive) { archive << batched; }),
              archive_testing::FileBytes([&](KcArchive& archive) { archive << one_by_one; }));
}
