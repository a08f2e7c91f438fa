/*
 * Runs motion, animation, envelope, generator and switch nodes through short scene graph passes
 * and checks what they pose, publish and copy. The fixture's Frames acts as the clock, so ages and
 * poses follow from the number of frames asked for. Channels link the nodes: one node carries or
 * computes a named value, and nodes below it look that value up while they are prepared. A cReader
 * placed in such a tree records what a descendant sees and whether it was reached. Clones and
 * archive copies are checked for what they keep and what they drop.
 */
#include "engine/render/MotionNodes.h"

#include "engine/render/ChannelNodes.h"
#include "engine/render/SceneGraph.h"
#include "support/ArchiveTesting.h"
#include "support/GraphicsTesting.h"
#include "support/SceneTesting.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
typedef KiSceneNode::tVector tVector;

// A track from x = 0 at start to x = 10 at end, linear.
KcMotionTrack Track(float start, float end)
{
    KcMotionTrack track;
    track.AddKeyframe(start, {0, 0, 0}, {0, 0, 0}, {1, 1, 1}, false, 0, 0, 0);
    track.AddKeyframe(end, {10, 0, 0}, {0, 0, 0}, {1, 1, 1}, false, 0, 0, 0);
    return track;
}

KcEnvelope Constant(float value)
{
    KcEnvelope envelope;
    envelope.AddKeyframe(0, value, false);
    return envelope;
}

// Counts its Prepare passes and notes a channel as it saw it then.
class cReader : public KcSceneNode
{
public:
    explicit cReader(const char* channel) : m_key(KcString(channel)) {}
    cReader* Clone() const override { return new cReader(*this); }
    void Prepare() override
    {
        ++m_prepared;
        // The channel is read before the base Prepare runs, so m_seen holds what had been set by
        // the time this node was reached.
        m_seen = ChannelValue(m_key);
        KcSceneNode::Prepare();
    }
    KcMapKey<KcString> m_key;
    int m_prepared = 0;
    // No channel read through a cReader here is -1, so this value marks a reader that was never
    // prepared.
    float m_seen = -1;
};

class MotionNodesTest : public ::testing::Test
{
protected:
    MotionNodesTest() { KResetSceneEngine(); }
    ~MotionNodesTest() override { m_graph.End(); }

    // The tick comes before the render, so the first frame already counts: a count of n adds n
    // times 0.1 s to the age of a motion node that is reached.
    void Frames(KiSceneNode& node, int count)
    {
        for (int i = 0; i < count; ++i) {
            m_frames.Tick();
            m_graph.Add(&node);
            m_graph.Render();
            m_graph.End();
        }
    }

    KcRecordingDeviceScope m_device;
    KcGameFrames m_frames{100};
    KcSceneGraph m_graph;
};

TEST_F(MotionNodesTest, MotionNodePlaysItsTrackOverItsAge)
{
    KcMotionNode node;
    node.SetMotion(Track(0, 2));
    Frames(node, 10);
    EXPECT_NEAR(node.Position().x, 5, 1e-4f);  // the 1 s pose
    Frames(node, 20);
    EXPECT_NEAR(node.Position().x, 10, 1e-4f);  // held past the end
    std::unique_ptr<KcMotionNode> copy(node.Clone());
    EXPECT_EQ(copy->Age(), 0.0f);
    EXPECT_EQ(copy->Motion().KeyframeCount(), 2u);
}

TEST_F(MotionNodesTest, AnimationNodeTakesItsPoseFromAChannel)
{
    KcSceneNode parent;
    parent.AddChannel("open", 0.5f);
    KcAnimationNode* node = new KcAnimationNode;
    // The channel value is a fraction of the track's range, not a time: 0.5 on a track from 1 s to
    // 3 s gives 1 + 0.5 * 2 = 2 s.
    node->SetMotion(Track(1, 3));
    parent.AddChild(node);
    Frames(parent, 1);
    EXPECT_NEAR(node->Position().x, 0, 1e-5f);  // no channel: the start pose

    node->SetProperty("channel", KcValue(KcString("OPEN")));
    Frames(parent, 1);
    EXPECT_NEAR(node->Position().x, 5, 1e-4f);  // the 2 s pose

    // A copy follows the same expression but shows no "channel" text.
    std::unique_ptr<KcAnimationNode> copy(node->Clone());
    KcValue text = copy->Property("channel");
    KcString channel;
    text.Assign(channel);
    EXPECT_EQ(channel, KcString(""));
    parent.AddChild(copy.get());
    parent.SetChannelValue("open", 1.0f);
    Frames(parent, 1);
    EXPECT_NEAR(copy->Position().x, 10, 1e-4f);
    // The unique_ptr owns the copy and is destroyed before parent, being declared later. Without
    // this call parent would be left with a pointer to a deleted child.
    parent.RemoveChild(copy.get());
}

TEST_F(MotionNodesTest, EnvelopeChannelIsSeenByDescendants)
{
    KcEnvelopeNode envelope;
    envelope.SetEnvelope(Constant(0.8f));
    envelope.SetProperty("channel", KcValue(KcString("glow")));
    cReader* reader = new cReader("glow");
    KcSceneNode* middle = new KcSceneNode;
    middle->AddChild(reader);
    envelope.AddChild(middle);
    cReader* shadowed = new cReader("glow");
    // A node's own channel is found before one of the same name further up, so this reader sees
    // 0.1 and not 0.8.
    shadowed->AddChannel("glow", 0.1f);
    envelope.AddChild(shadowed);
    Frames(envelope, 1);
    EXPECT_FLOAT_EQ(reader->m_seen, 0.8f);
    EXPECT_FLOAT_EQ(shadowed->m_seen, 0.1f);

    // Renamed: both channels stay, only the new one follows the envelope.
    envelope.SetEnvelope(Constant(0.3f));
    envelope.SetProperty("channel", KcValue(KcString("heat")));
    Frames(envelope, 1);
    // 0.8 is left over from the first frame; if the node still wrote to the old name, this would
    // read 0.3.
    EXPECT_FLOAT_EQ(envelope.ChannelValue(KcMapKey<KcString>(KcString("glow"))), 0.8f);
    EXPECT_FLOAT_EQ(envelope.ChannelValue(KcMapKey<KcString>(KcString("heat"))), 0.3f);

    std::unique_ptr<KcEnvelopeNode> copy(envelope.Clone());
    EXPECT_EQ(copy->Channel(), KcString("heat"));
    EXPECT_FLOAT_EQ(copy->Envelope().GetValue(0), 0.3f);
}

TEST_F(MotionNodesTest, EnvelopeWithoutChannelLeavesItsSubtreeUnprepared)
{
    KcEnvelopeNode envelope;
    cReader* reader = new cReader("x");
    envelope.AddChild(reader);
    Frames(envelope, 2);
    // Without a channel to write, the node does not pass Prepare on, so nothing below it runs in
    // either frame.
    EXPECT_EQ(reader->m_prepared, 0);
}

// Motion and animation nodes append their track to the node's archive form.
TEST_F(MotionNodesTest, TracksSurviveTheArchive)
{
    KcMotionNode motion;
    motion.SetMotion(Track(0, 4));
    // No frame runs in this test, so the position stays as set here; playing the track at age 0
    // would replace it with the pose at x = 0.
    motion.SetPosition({1, 2, 3});
    KcAnimationNode animation;
    animation.SetMotion(Track(1, 3));
    animation.SetProperty("channel", KcValue(KcString("open")));
    const std::vector<KcObject*> loaded =
        archive_testing::LoadWithClassMap(archive_testing::StoreWithClassMap({&motion, &animation}), 2);
    std::unique_ptr<KcMotionNode> loaded_motion(dynamic_cast<KcMotionNode*>(loaded[0]));
    std::unique_ptr<KcAnimationNode> loaded_animation(dynamic_cast<KcAnimationNode*>(loaded[1]));
    ASSERT_NE(loaded_motion, nullptr);
    ASSERT_NE(loaded_animation, nullptr);
    EXPECT_EQ(loaded_motion->Position(), tVector(1, 2, 3));
    EXPECT_EQ(loaded_motion->Motion().KeyframeCount(), 2u);
    EXPECT_EQ(loaded_motion->Motion().EndTime(), 4.0f);
    EXPECT_EQ(loaded_animation->Motion().StartTime(), 1.0f);
    KcString channel = "unset";
    loaded_animation->Property("channel").Assign(channel);
    EXPECT_EQ(channel, KcString(""));
}

TEST_F(MotionNodesTest, GeneratorUsesOnePairPerInputAndOutput)
{
    KcChannelGeneratorNode generator;
    generator.AddChannel("a", 0.5f);
    KcObject::PropertyValues values;
    // Input n feeds output n. "A" finds the channel "a" whatever the case, so "copy" becomes 0.5.
    // The outputs are written before the children are prepared, which lets the reader see "beat".
    values["input[0]"] = KcValue(KcString("A"));
    values["input[1]"] = KcValue(KcString("pulse1"));
    values["input[2]"] = KcValue(KcString("a?-"));
    values["output[0]"] = KcValue(KcString("copy"));
    values["output[1]"] = KcValue(KcString("beat"));
    generator.SetProperties(values);
    cReader* reader = new cReader("beat");
    generator.AddChild(reader);
    Frames(generator, 1);
    EXPECT_FLOAT_EQ(generator.ChannelValue(KcMapKey<KcString>(KcString("copy"))), 0.5f);
    // The third input has no output: no channel of its own.
    EXPECT_EQ(generator.ChannelValue(KcMapKey<KcString>(KcString("a?-"))), 0.0f);
    EXPECT_GE(reader->m_seen, 0.5f);  // "pulse1" lies between 0.5 and 1
    EXPECT_LE(reader->m_seen, 1.0f);
    std::unique_ptr<KcChannelGeneratorNode> copy(generator.Clone());
    copy->SetChannelValue("a", 0.25f);
    Frames(*copy, 1);
    EXPECT_FLOAT_EQ(copy->ChannelValue(KcMapKey<KcString>(KcString("copy"))), 0.25f);
}

TEST_F(MotionNodesTest, SwitchFollowsItsChannelAndStopsItsSubtreesClocks)
{
    // Being on takes a channel that exists and is above zero: 0.0001 is enough, while 0, -1 and a
    // missing channel mean off.
    const struct
    {
        bool carried;
        float value;
        bool on;
    } cases[] = {{false, 0, false}, {true, 0.0001f, true}, {true, 0.0f, false}, {true, -1.0f, false}};
    for (const auto& c : cases) {
        KcSceneNode root;
        if (c.carried) {
            root.AddChannel("engines", c.value);
        }
        KcChannelSwitchNode* on_off = new KcChannelSwitchNode;
        on_off->SetProperty("channel", KcValue(KcString("engines")));
        KcMotionNode* moving = new KcMotionNode;
        moving->SetMotion(Track(0, 10));
        on_off->AddChild(moving);
        root.AddChild(on_off);
        Frames(root, 3);
        EXPECT_EQ(on_off->IsOn(), c.on) << c.value;
        // Three frames of 0.1 s give an age of 0.3 s below a switch that is on; below one that is
        // off the clock stays at 0.
        EXPECT_NEAR(moving->Age(), c.on ? 0.3f : 0.0f, 1e-5f) << c.value;
    }
}
}  // namespace
