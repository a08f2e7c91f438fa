/*
 * Checks the nodes that play one sound, a loop, or the four sounds of a three-part effect, as
 * frames go by. A node is made under m_root while a sound device exists, because it gets its
 * sounds then. Fire or RenderFrame renders the graph, and as that happens the node follows its
 * channel, its distance and its sound's state, and starts or stops playback. The recordings log
 * this as "play 0" for a single run, "play 1" for a loop and "stop". Finish() stands for a sound
 * that has run out.
 */
#include "engine/render/SoundNode.h"

#include "engine/app/SoundDevice.h"
#include "engine/render/GraphicsEngine.h"
#include "engine/render/NodeSound.h"
#include "engine/render/SceneGraph.h"
#include "support/RecordingSoundDevice.h"

#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "ParticleTesting.h"

namespace
{
typedef KcGenericVector<float> tVector;
typedef std::vector<std::string> tLog;
typedef std::initializer_list<std::pair<const char*, KcValue>> tProperties;

// Sound nodes under a root of the test's with a "fire" channel, heard from
// the shared engine's camera at the origin, through the recording sound
// device whose sounds reach 100 units.
class SoundNodeTest : public KcParticleFixture
{
protected:
    void SetUp() override
    {
        KcParticleFixture::SetUp();
        KLookAlongZ(1.0f, 10000.0f);
        ASSERT_TRUE(KiSoundDevice::Create("KcRecordingSoundDevice"));
        // The far range is the near range times this, so a min_range of 3 reaches 300.
        Device().m_far_per_near = 100.0f;
        m_root.AddChannel("fire", 0.0f);
    }
    // The nodes hold sounds of the device, so they go first, then the device, and the base
    // fixture's part last, in the reverse order of SetUp.
    void TearDown() override
    {
        m_root.DeleteAllChildren();
        KiSoundDevice::Destroy();
        KcParticleFixture::TearDown();
    }

    static KcRecordingSoundDevice& Device() { return *KcRecordingSoundDevice::Instance(); }
    // Device() needs a device to exist, so its absence is counted as no sounds. This lets Make run
    // after the device has been destroyed.
    static std::size_t SoundCount() { return KiSoundDevice::Instance() ? Device().m_sounds.size() : 0; }
    template<class T>
    T* Make(tProperties properties, const tVector& position = tVector(0, 0, 10))
    {
        // Counting before and after the node is made marks off its own recordings, in the order it
        // asked for them.
        const std::size_t first = SoundCount();
        T* node = new T();
        KcObject::PropertyValues values;
        for (const auto& [name, value] : properties) {
            values[KcString(name)] = value;
        }
        // Properties are set before the node joins the root, which then owns it. The pointer
        // returned is dead once the node has removed itself from the tree.
        node->SetProperties(values);
        node->SetPosition(position);
        m_root.AddChild(node);
        m_made = {first, SoundCount()};
        return node;
    }
    // The recordings the last Make created, in order.
    KcRecordingSound& Made(std::size_t i = 0) const { return *Device().m_sounds.at(m_made.first + i); }
    std::size_t MadeCount() const { return m_made.second - m_made.first; }

    void RenderFrame()
    {
        Frame();
        m_graph.Add(&m_root);
        m_graph.Render();
        m_graph.End();
    }
    void Fire(float value)
    {
        m_root.SetChannelValue("fire", value);
        RenderFrame();
    }

    KcSceneNode m_root;
    KcSceneGraph m_graph;
    std::pair<std::size_t, std::size_t> m_made{0, 0};
};

TEST_F(SoundNodeTest, ASoundNodeMakesAPositionalEffectsSound)
{
    KcSoundNode* node = Make<KcSoundNode>({{"url", KcValue(KcString("sound:/bang"))},
                                           {"volume", KcValue(0.5f)},
                                           {"priority", KcValue(4)},
                                           {"min_range", KcValue(3.0f)}});
    ASSERT_EQ(MadeCount(), 1u);
    const KcRecordingSound& sound = Made();
    EXPECT_EQ(sound.m_kind, KiSound::K_3D);
    EXPECT_EQ(sound.m_category, KiSound::C_Effects);
    EXPECT_EQ(sound.m_request, KcString("sound:/bang"));
    EXPECT_EQ(sound.m_volume, 0.5f);
    EXPECT_EQ(sound.m_priority, 4);
    EXPECT_EQ(sound.m_near, 3.0f);
    EXPECT_EQ(sound.m_far, 300.0f);
    // The pitch varies by up to a tenth either way, so the test gives bounds and not a value.
    EXPECT_GE(sound.m_pitch, 0.9f);
    EXPECT_LE(sound.m_pitch, 1.1f);
    EXPECT_FALSE(node->IsPlaying());
}

TEST_F(SoundNodeTest, SettingsAreClampedAndThePitchVaries)
{
    // Volume is held to 0 to 1 and priority to 0 to 10. NaN gets its own case because it compares
    // false with both limits and could slip through a plain comparison; it must become 0.
    const struct
    {
        float m_volume;
        int m_priority;
        float m_stored_volume;
        int m_stored_priority;
    } cases[] = {{2.0f, 15, 1.0f, 10},
                 {-1.0f, -3, 0.0f, 0},
                 {std::numeric_limits<float>::quiet_NaN(), 5, 0.0f, 5},
                 {0.25f, 10, 0.25f, 10}};
    for (const auto& c : cases) {
        KcSoundNode* node = Make<KcSoundNode>({{"url", KcValue(KcString("sound:/bang"))},
                                               {"volume", KcValue(c.m_volume)},
                                               {"priority", KcValue(c.m_priority)},
                                               {"pitch_bend", KcValue(2.0f)}});
        EXPECT_EQ(node->Property("volume").Float(), c.m_stored_volume);
        EXPECT_EQ(node->Property("priority").Int(), c.m_stored_priority);
        EXPECT_EQ(Made().m_volume, c.m_stored_volume);
        // The property gives back the varied pitch that the sound received, and not the 2 that was
        // set.
        const float pitch = node->Property("pitch_bend").Float();
        EXPECT_GE(pitch, 1.8f);
        EXPECT_LE(pitch, 2.2f);
        EXPECT_EQ(Made().m_pitch, pitch);
    }
}

TEST_F(SoundNodeTest, APlayChannelRestartsOnEachRisingEdge)
{
    KcSoundNode* node =
        Make<KcSoundNode>({{"url", KcValue(KcString("sound:/bang"))}, {"play_channel", KcValue(KcString("fire"))}});
    KcRecordingSound& sound = Made();
    sound.m_log.clear();
    // Playback starts on the step from 0 to 1. The second 1 is no new edge, the fall to 0 lets the
    // sound run on, and the last 1 stops and restarts it.
    for (float value : {0.0f, 1.0f, 1.0f, 0.0f, 1.0f}) {
        Fire(value);
    }
    EXPECT_EQ(sound.m_log, (tLog{"play 0", "stop", "play 0"}));
    EXPECT_EQ(sound.m_position, tVector(0, 0, 10));
    // A node with a play channel waits for the next edge when its sound is over, so it stays in
    // the tree.
    sound.Finish();
    Fire(0.0f);
    Fire(0.0f);
    EXPECT_EQ(m_root.FirstChildNode(), node);
    EXPECT_FALSE(node->IsPlaying());
}

// Without a play channel the first frame starts the sound, and the node goes once it has ended.
// After that the node pointer is dead, so just the root is asked.
TEST_F(SoundNodeTest, AOneShotPlaysOnceAndGoesWhenItEnds)
{
    KcSoundNode* node = Make<KcSoundNode>({{"url", KcValue(KcString("sound:/bang"))}});
    KcRecordingSound& sound = Made();
    sound.m_log.clear();
    RenderFrame();
    RenderFrame();
    EXPECT_EQ(sound.m_log, tLog{"play 0"});
    EXPECT_TRUE(node->IsPlaying());
    sound.Finish();
    RenderFrame();
    EXPECT_EQ(m_root.ChildCount(), 0u);
}

TEST_F(SoundNodeTest, AOneShotCutOffByLeavingTheRangeGoesTheNextFrame)
{
    KcSoundNode* node = Make<KcSoundNode>({{"url", KcValue(KcString("sound:/bang"))}});
    KcRecordingSound& sound = Made();
    RenderFrame();
    // Half a unit beyond the range of 100 the sound is stopped. The node lasts through that frame
    // and is dropped in the next.
    node->SetPosition(tVector(0, 0, 100.5f));
    RenderFrame();
    EXPECT_EQ(sound.m_log.back(), "stop");
    EXPECT_EQ(m_root.ChildCount(), 1u);
    RenderFrame();
    EXPECT_EQ(m_root.ChildCount(), 0u);
}

// One node has no address, the other was made while there was no device. Bringing the device back
// doesn't give it a sound afterwards. Both leave in the first frame rendered, not while being
// made.
TEST_F(SoundNodeTest, WithoutASoundTheNodeGoesAtOnce)
{
    Make<KcSoundNode>({});
    KiSoundDevice::Destroy();
    Make<KcSoundNode>({{"url", KcValue(KcString("sound:/bang"))}});
    ASSERT_TRUE(KiSoundDevice::Create("KcRecordingSoundDevice"));
    EXPECT_EQ(m_root.ChildCount(), 2u);
    RenderFrame();
    EXPECT_EQ(m_root.ChildCount(), 0u);
}

TEST_F(SoundNodeTest, HidingStopsTheSound)
{
    KcSoundNode* node = Make<KcSoundNode>({{"url", KcValue(KcString("sound:/bang"))}});
    RenderFrame();
    node->OnHide();
    EXPECT_FALSE(Made().m_playing);
    // The clone gets a sound of its own, so stopping one node's leaves the other's alone. It isn't
    // under the root, and is freed at the end of the body while the device still exists.
    std::unique_ptr<KcSoundNode> copy(node->Clone());
    EXPECT_EQ(Device().m_sounds.size(), 2u);
    EXPECT_NE(copy->Sound(), node->Sound());
}

TEST_F(SoundNodeTest, ALoopStartsAtItsRangeAndStopsBeyondOnePointTwoTimesIt)
{
    KcLoopSoundNode* node = Make<KcLoopSoundNode>({{"url", KcValue(KcString("sound:/engine"))}});
    KcRecordingSound& sound = Made();
    sound.m_log.clear();
    // The loop starts at 100 or nearer and stops beyond 120, so a source hovering near the edge
    // doesn't switch on and off. At 110 it therefore plays on the way out and is silent on the way
    // back.
    const struct
    {
        float m_distance;
        bool m_playing;
    } path[] = {{100.0f, true}, {110.0f, true}, {120.0f, true}, {121.0f, false}, {110.0f, false}, {100.0f, true}};
    for (const auto& step : path) {
        node->SetPosition(tVector(0, step.m_distance, 0));
        RenderFrame();
        EXPECT_EQ(sound.m_playing, step.m_playing) << step.m_distance;
    }
    EXPECT_EQ(sound.m_log, (tLog{"play 1", "stop", "play 1"}));
    EXPECT_EQ(sound.m_position, tVector(0, 100, 0));
}

TEST_F(SoundNodeTest, ALoopTooQuietToStartKeepsPlayingOnceStarted)
{
    m_root.AddChannel("throttle", 0.05f);
    // The channel is found although its name is written here with a capital, so case doesn't
    // matter.
    KcLoopSoundNode* node = Make<KcLoopSoundNode>({{"url", KcValue(KcString("sound:/engine"))},
                                                   {"volume", KcValue(0.5f)},
                                                   {"volume_channel", KcValue(KcString("Throttle"))}});
    KcRecordingSound& sound = Made();
    RenderFrame();
    // The channel scales the volume: 0.5 * 0.05 = 0.025 is too quiet to start, but enough to keep
    // a loop going that has begun. At 0 it stops.
    EXPECT_FALSE(sound.m_playing);
    m_root.SetChannelValue("throttle", 1.0f);
    RenderFrame();
    EXPECT_TRUE(sound.m_playing);
    EXPECT_EQ(sound.m_volume, 0.5f);
    m_root.SetChannelValue("throttle", 0.05f);
    RenderFrame();
    EXPECT_TRUE(sound.m_playing);
    EXPECT_FLOAT_EQ(sound.m_volume, 0.025f);
    m_root.SetChannelValue("throttle", 0.0f);
    RenderFrame();
    EXPECT_FALSE(sound.m_playing);
    node->OnHide();
}

// The four sounds of a three-part node: attack 1 s long.
class ThreePartSoundNodeTest : public SoundNodeTest
{
protected:
    // The sounds are asked for in the order attack, early out, sustain, decay, which the accessors
    // below rely on as 0 to 3. They refer to the last Make, so another call moves them. What was
    // logged while making is cleared.
    KcThreePartSoundNode* MakeThreePart()
    {
        KcThreePartSoundNode* node = Make<KcThreePartSoundNode>({{"attack_url", KcValue(KcString("sound:/attack"))},
                                                                 {"early_out_url", KcValue(KcString("sound:/early"))},
                                                                 {"sustain_url", KcValue(KcString("sound:/sustain"))},
                                                                 {"decay_url", KcValue(KcString("sound:/decay"))},
                                                                 {"play_channel", KcValue(KcString("fire"))}});
        EXPECT_EQ(MadeCount(), 4u);
        for (std::size_t i = 0; i < MadeCount(); ++i) {
            Made(i).m_log.clear();
        }
        Attack().m_duration = 1.0f;
        return node;
    }
    KcRecordingSound& Attack() const { return Made(0); }
    KcRecordingSound& EarlyOut() const { return Made(1); }
    KcRecordingSound& Sustain() const { return Made(2); }
    KcRecordingSound& Decay() const { return Made(3); }
};

TEST_F(ThreePartSoundNodeTest, EachStateHasItsSound)
{
    KcThreePartSoundNode* node = MakeThreePart();
    EXPECT_EQ(node->MaxRange(), 100.0f);
    EXPECT_EQ(node->PlayChannel(), KcString("fire"));
    EXPECT_EQ(Attack().m_request, KcString("sound:/attack"));
    EXPECT_EQ(Decay().m_request, KcString("sound:/decay"));
    EXPECT_EQ(node->Sound(KcThreePartSoundNode::state_idle), nullptr);
}

TEST_F(ThreePartSoundNodeTest, ReleasedDuringTheAttackItPlaysTheEarlyOut)
{
    KcThreePartSoundNode* node = MakeThreePart();
    Fire(1.0f);
    EXPECT_EQ(node->State(), KcThreePartSoundNode::state_attack);
    EXPECT_EQ(Attack().m_log, tLog{"play 0"});
    // A release during the attack cuts it off and plays the early out, which holds the state
    // through further frames at 0 until its sound has finished.
    Fire(0.0f);
    EXPECT_EQ(node->State(), KcThreePartSoundNode::state_early_out);
    EXPECT_EQ(Attack().m_log, (tLog{"play 0", "stop"}));
    EXPECT_EQ(EarlyOut().m_log, tLog{"play 0"});
    Fire(0.0f);
    EXPECT_EQ(node->State(), KcThreePartSoundNode::state_early_out);
    EarlyOut().Finish();
    Fire(0.0f);
    EXPECT_EQ(node->State(), KcThreePartSoundNode::state_idle);
}

TEST_F(ThreePartSoundNodeTest, HeldItLoopsTheSustainBeforeTheAttackEndsThenDecays)
{
    KcThreePartSoundNode* node = MakeThreePart();
    Fire(1.0f);
    // A frame is 0.1 s and the attack 1 s. After these five frames 0.5 s is left and the attack
    // holds; the next leaves 0.4 s, so the loop takes over before the attack has run out.
    for (int frame = 0; frame < 5; ++frame) {
        Fire(1.0f);
        EXPECT_EQ(node->State(), KcThreePartSoundNode::state_attack) << frame;
    }
    Fire(1.0f);  // 0.6 s in: within 0.5 s of the attack's end
    EXPECT_EQ(node->State(), KcThreePartSoundNode::state_sustain);
    EXPECT_EQ(Attack().m_log, (tLog{"play 0", "stop"}));
    EXPECT_EQ(Sustain().m_log, tLog{"play 1"});
    Fire(1.0f);
    EXPECT_EQ(node->State(), KcThreePartSoundNode::state_sustain);
    Fire(0.0f);
    EXPECT_EQ(node->State(), KcThreePartSoundNode::state_decay);
    EXPECT_EQ(Sustain().m_log, (tLog{"play 1", "stop"}));
    EXPECT_EQ(Decay().m_log, tLog{"play 0"});
}

TEST_F(ThreePartSoundNodeTest, CommandsGoStraightToTheSustainOrTheEarlyOut)
{
    KcThreePartSoundNode* node = MakeThreePart();
    // The channel carries commands besides 0 and 1. This one enters the sustain without the attack
    // being heard, the other goes to the early out, and a 1 then starts the attack without waiting
    // for the early out to end.
    Fire(KcThreePartSoundNode::SWITCH_TO_SUSTAIN);
    EXPECT_EQ(node->State(), KcThreePartSoundNode::state_sustain);
    EXPECT_EQ(Sustain().m_log, tLog{"play 1"});
    EXPECT_TRUE(Attack().m_log.empty());
    Fire(KcThreePartSoundNode::SWITCH_TO_EARLY_OUT);
    EXPECT_EQ(node->State(), KcThreePartSoundNode::state_early_out);
    EXPECT_EQ(EarlyOut().m_log, tLog{"play 0"});
    Fire(1.0f);
    EXPECT_EQ(node->State(), KcThreePartSoundNode::state_attack);
}

TEST_F(ThreePartSoundNodeTest, TheSustainStopsOutOfRangeAndStartsAgainInRange)
{
    KcThreePartSoundNode* node = MakeThreePart();
    Fire(KcThreePartSoundNode::SWITCH_TO_SUSTAIN);
    // The loop's limits apply here too: 115 is within 1.2 times 100, 125 is not, and 90 is near
    // enough to start again. The state stays the sustain even while nothing is heard.
    node->SetPosition(tVector(0, 0, 115));
    Fire(KcThreePartSoundNode::SWITCH_TO_SUSTAIN);
    EXPECT_TRUE(Sustain().m_playing);
    node->SetPosition(tVector(0, 0, 125));
    Fire(KcThreePartSoundNode::SWITCH_TO_SUSTAIN);
    EXPECT_FALSE(Sustain().m_playing);
    node->SetPosition(tVector(0, 0, 90));
    Fire(KcThreePartSoundNode::SWITCH_TO_SUSTAIN);
    EXPECT_EQ(Sustain().m_log, (tLog{"play 1", "stop", "play 1"}));
    // Hiding silences the sound but leaves the state as it is.
    node->OnHide();
    EXPECT_FALSE(Sustain().m_playing);
    EXPECT_EQ(node->State(), KcThreePartSoundNode::state_sustain);
}

TEST_F(ThreePartSoundNodeTest, WithoutAPlayChannelNothingHappens)
{
    // The attack has a sound, but the node wasn't given a channel to watch, so the root's "fire"
    // doesn't reach it.
    KcThreePartSoundNode* node = Make<KcThreePartSoundNode>({{"attack_url", KcValue(KcString("sound:/attack"))}});
    Fire(1.0f);
    EXPECT_EQ(node->State(), KcThreePartSoundNode::state_idle);
    EXPECT_TRUE(Made().m_log.empty());
}

TEST_F(ThreePartSoundNodeTest, WithoutSoundsTheStatesStillTurn)
{
    KiSoundDevice::Destroy();
    KcThreePartSoundNode* node = Make<KcThreePartSoundNode>(
        {{"attack_url", KcValue(KcString("sound:/attack"))}, {"play_channel", KcValue(KcString("fire"))}});
    ASSERT_TRUE(KiSoundDevice::Create("KcRecordingSoundDevice"));
    // A missing sound counts as one that has finished: the attack gives way on the next frame, and
    // after the release the node needs two frames at 0 to pass through the decay to idle.
    Fire(1.0f);
    EXPECT_EQ(node->State(), KcThreePartSoundNode::state_attack);
    Fire(1.0f);  // an attack without a sound has finished
    EXPECT_EQ(node->State(), KcThreePartSoundNode::state_sustain);
    Fire(0.0f);
    Fire(0.0f);
    EXPECT_EQ(node->State(), KcThreePartSoundNode::state_idle);
}

}  // namespace
