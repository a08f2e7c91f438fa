/*
 * Checks a missile trail that samples its parent's position over time and draws the samples as a
 * ribbon facing the camera. The frame helper sets the thrust channel, moves the node and prepares
 * it, and the trail's points are then read back directly or through a recorded render. The tests
 * cover when a channel lets the trail run, how its points age, the shape of the ribbon and
 * lifetimes that give no trail. Frames last 50 ms, so with the usual lifetime of 10 one frame is
 * 0.005 of it.
 */
#include "VisualsTesting.h"

#include <cmath>
#include <limits>
#include <memory>

#include "engine/render/SceneNode.h"
#include "game/visuals/MissileTrailAvatar.h"

namespace
{
typedef KcGraphicsEngine E;
typedef KiSceneNode::tVector tVector;

const KcString thrust = "thrust";

// A trail under a node that holds the channel it may read, moved one unit
// along x a frame.
class MissileTrailAvatarTest : public VisualsTest
{
protected:
    MissileTrailAvatarTest()
    {
        WriteTexture("images/sfx/trail");
        m_root.AddChannel(thrust, 0);
        // The camera looks along z while the node moves along x, so the ribbon's width must show
        // along y.
        E::Instance().SetPinholeCamera(tVector(0, 0, -100), tVector(0, 0, 0), tVector(0, 1, 0), 1.2f);
    }
    qcMissileTrailAvatar* Trail(const char* channel, bool stay_on, float lifetime = 10)
    {
        auto* trail = new qcMissileTrailAvatar();
        trail->SetProperty("texture", KcValue(KcString("trail")));
        trail->SetProperty("lifetime", KcValue(lifetime));
        trail->SetProperty("min_radius", KcValue(1.0f));
        trail->SetProperty("max_radius", KcValue(3.0f));
        trail->SetProperty("tint", KcValue(KcGenericVector<float>(1, 0.5f, 0.25f)));
        trail->SetProperty("channel", KcValue(KcString(channel)));
        // The property is left alone rather than set to false, so that its default can be tested.
        if (stay_on) {
            trail->SetProperty("stay_on", KcValue(true));
        }
        m_root.AddChild(trail);
        return trail;
    }
    void Frames(unsigned count, float value)
    {
        m_root.SetChannelValue(thrust, value);
        for (unsigned i = 0; i < count; ++i) {
            m_frames.Step();
            // The node moves before the prepare, so a sample taken in that frame lies at the new
            // position.
            m_root.SetPosition(m_root.Position() + tVector(1, 0, 0));
            m_root.Prepare();
        }
    }

    KcSteadyFrames m_frames;
    KcRecordingDeviceScope m_device;
    KcSceneNode m_root;
};

TEST_F(MissileTrailAvatarTest, ChannelsGateTheTrail)
{
    qcMissileTrailAvatar* free = Trail("", false);
    // The capital letter is deliberate: the name matches the "thrust" channel whatever its case.
    qcMissileTrailAvatar* lit = Trail("Thrust", false);
    qcMissileTrailAvatar* burning = Trail("thrust", true);
    qcMissileTrailAvatar* never = Trail("", true);
    EXPECT_EQ(free->RenderPosition(), 27u);
    EXPECT_TRUE(free->Started()) << "no channel starts at once";
    EXPECT_EQ(free->Property("stay_on").Bool(), false) << "stay_on is off unless set";
    Frames(1, 0);
    EXPECT_EQ(free->PointCount(), 1u);
    EXPECT_EQ(lit->PointCount(), 0u) << "waiting for the channel";
    EXPECT_EQ(burning->PointCount(), 0u);
    Frames(1, -1);
    EXPECT_EQ(lit->PointCount(), 0u) << "a negative value is no start";
    EXPECT_EQ(burning->PointCount(), 1u) << "stay_on runs on any value but 0";
    Frames(1, 0.5f);
    EXPECT_TRUE(lit->Started());
    EXPECT_EQ(lit->PointCount(), 1u);
    const float fresh = burning->Point(0).m_freshness;
    // Forty frames are 2 s, time for about five more samples at one every 0.4 s. The trail without
    // stay_on takes them although its channel is back at 0.
    Frames(40, 0);
    EXPECT_GT(lit->PointCount(), 4u) << "once started it never stops";
    EXPECT_EQ(burning->PointCount(), 1u) << "stay_on freezes while the channel is 0";
    EXPECT_EQ(burning->Point(0).m_freshness, fresh) << "and nothing ages";
    Frames(40, 1);
    EXPECT_EQ(never->PointCount(), 0u) << "stay_on without a channel never runs";
}

TEST_F(MissileTrailAvatarTest, FewerPointsAgeFasterSoEveryTrailFadesWithinItsLifetime)
{
    qcMissileTrailAvatar* trail = Trail("", false);
    // The lifetime of 10 is spread over the 25 points the ring holds: 10 / 25 = 0.4.
    EXPECT_FLOAT_EQ(trail->SampleInterval(), 0.4f);
    // The first frame takes the first sample and the second ages it. They are kept apart so that
    // exactly one ageing step, 25 × 0.005 = 0.125, is measured.
    Frames(1, 0);
    Frames(1, 0);
    EXPECT_NEAR(trail->Point(0).m_freshness, 1 - 25 * 0.005f, 1e-5) << "one point ages 25 times as fast";
    bool checked_full = false;
    // Filling the ring takes 25 × 0.4 = 10 s. These 260 frames are 13 s, which leaves time to
    // watch it full.
    for (unsigned frame = 0; frame < 260; ++frame) {
        const unsigned count = trail->PointCount();
        float before[qcMissileTrailAvatar::max_points];
        for (unsigned i = 0; i < count; ++i) {
            before[i] = trail->Point(i).m_freshness;
        }
        Frames(1, 0);
        // A freshness of exactly 1 marks a point added in this frame, as an older one has already
        // lost some.
        if (trail->Point(trail->PointCount() - 1).m_freshness == 1) {
            continue;  // a sample was taken: the ordinals moved on
        }
        // The step shrinks as points are added: 0.025 with five of them, 0.005 with the full 25.
        const float step = 0.005f * 25 / static_cast<float>(count);
        for (unsigned i = 0; i < count; ++i) {
            EXPECT_NEAR(trail->Point(i).m_freshness, std::max(before[i] - step, 0.0f), 1e-5) << frame << " " << i;
        }
        // Set only on frames that were really compared, so the test cannot pass with the full ring
        // skipped throughout.
        checked_full = checked_full || count == qcMissileTrailAvatar::max_points;
    }
    EXPECT_TRUE(checked_full);
    EXPECT_EQ(trail->PointCount(), qcMissileTrailAvatar::max_points) << "the ring holds 25";
}

TEST_F(MissileTrailAvatarTest, TheRibbonWidensFromTheMinimumToTheMaximumAndEndsAtTheMissile)
{
    qcMissileTrailAvatar* trail = Trail("", false);
    // Three seconds give about eight samples, enough for a ribbon with several widths.
    Frames(60, 0);
    const unsigned count = trail->PointCount();
    ASSERT_GT(count, 3u);
    m_device->Forget();
    E::Instance().SetAlpha(0.5f);
    trail->Render(E::Instance());
    EXPECT_EQ(E::Instance().State().m_vertex.m_alpha, 0.5f) << "the vertex alpha is left for what draws next";
    ASSERT_EQ(m_device->Primitives().size(), 1u);
    const auto& strip = m_device->Primitives()[0];
    EXPECT_EQ(strip.m_type, E::PT_TriangleStrip);
    EXPECT_EQ(strip.m_texture, "texture:/images/sfx/trail");
    EXPECT_EQ(strip.m_blend, E::B_AlphaPlusOne);
    ASSERT_EQ(strip.m_vertices.size(), 2 * count);
    // The loop stops before the last pair, because that pair ends in the tip, which is checked on
    // its own below.
    for (unsigned n = 0; n + 1 < count; ++n) {
        const E::sVertex& a = strip.m_vertices[2 * n];
        const E::sVertex& b = strip.m_vertices[2 * n + 1];
        const float freshness = trail->Point(n).m_freshness;
        const float half = std::hypot(a.m_x - b.m_x, a.m_y - b.m_y, a.m_z - b.m_z) / 2;
        // The half width runs from min_radius 1 to max_radius 3 as the point fades: freshness 1
        // gives 1, 0.5 gives 2 and 0 gives 3.
        EXPECT_NEAR(half, 1 + 2 * (1 - freshness), 1e-4) << n;
        EXPECT_NEAR(a.m_y, -b.m_y, 1e-4) << "across the camera's view";
        EXPECT_FLOAT_EQ(a.m_state.m_alpha, freshness);
        EXPECT_EQ(a.m_state.m_u, 0);
        EXPECT_EQ(b.m_state.m_u, 1);
        EXPECT_EQ(a.m_state.m_v, static_cast<float>(n));
        EXPECT_FLOAT_EQ(a.m_state.m_r, 1);
        EXPECT_FLOAT_EQ(a.m_state.m_g, 0.5f);
        EXPECT_FLOAT_EQ(a.m_state.m_b, 0.25f);
    }
    const E::sVertex& tip = strip.m_vertices.back();
    EXPECT_EQ(tip.m_x, m_root.Position().x) << "pinched at the missile";
    // The tip is a single vertex, so it takes the middle of the texture between the edges at 0 and
    // 1.
    EXPECT_EQ(tip.m_state.m_u, 0.5f);
    EXPECT_EQ(tip.m_state.m_alpha, 1);
    EXPECT_GE(tip.m_state.m_v, static_cast<float>(count - 1));
    EXPECT_LE(tip.m_state.m_v, static_cast<float>(count));
    // The clone is never added to a node, so the test owns it.
    std::unique_ptr<qcMissileTrailAvatar> copy(trail->Clone());
    EXPECT_EQ(copy->PointCount(), 0u) << "a clone starts with an empty trail";
    EXPECT_EQ(copy->Image(), trail->Image());
}

TEST_F(MissileTrailAvatarTest, ALifetimeOfZeroOrLessOrNoNumberMakesNoTrail)
{
    // NaN needs a case of its own: every ordered comparison with it is false, so a plain test for
    // zero or less would let it through.
    for (const float lifetime : {0.0f, -2.0f, std::numeric_limits<float>::quiet_NaN()}) {
        qcMissileTrailAvatar* trail = Trail("", false, lifetime);
        // Thirty frames are 1.5 s, in which a trail with the usual lifetime would have taken
        // several samples.
        Frames(30, 0);
        EXPECT_EQ(trail->PointCount(), 0u) << lifetime;
        delete trail;
    }
}
}  // namespace
