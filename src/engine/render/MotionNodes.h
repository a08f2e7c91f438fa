#pragma once

#include "engine/render/ChannelEvaluator.h"
#include "engine/render/Envelope.h"
#include "engine/render/MotionTrack.h"
#include "engine/render/SceneNode.h"

// Plays a keyframed motion over its own age as its local transform, so that
// its children move with it.
class KcMotionNode : public KiSceneNode
{
    KM_DECLARE_CLASS(KcMotionNode);

public:
    KcMotionNode();
    // Starts at age 0.
    KcMotionNode(const KcMotionNode& other);

    KcMotionNode* Clone() const override;
    // The scene-node form, then the motion track.
    void Serialise(KcArchive& archive) override;
    void Prepare() override;

    void SetMotion(const KcMotionTrack& motion) { m_motion = motion; }
    const KcMotionTrack& Motion() const { return m_motion; }
    float Age() const { return m_age; }

private:
    KcMotionTrack m_motion;
    float m_age;
};

// Holds a motion whose pose is chosen by a channel expression: 0 is the first
// key, 1 the last; values beyond reach past the keys by the track's extend
// mode.
class KcAnimationNode : public KiSceneNode
{
    KM_DECLARE_CLASS(KcAnimationNode);
    KM_DECLARE_PROPERTIES()

public:
    KcAnimationNode() = default;
    // Follows the same expression, from value 0, with an empty "channel".
    KcAnimationNode(const KcAnimationNode& other);

    KcAnimationNode* Clone() const override;
    // The scene-node form, then the motion track; the channel is not kept.
    void Serialise(KcArchive& archive) override;
    void OnPropertiesChanged() override;
    void Prepare() override;

    void SetMotion(const KcMotionTrack& motion) { m_motion = motion; }
    const KcMotionTrack& Motion() const { return m_motion; }
    // Parses the expression; the "channel" property keeps its text.
    void SetChannel(const KcString& expression) { m_evaluator.SetChannel(expression); }

private:
    KcMotionTrack m_motion;
    KcString m_channel;
    KcChannelEvaluator m_evaluator;
};

// Writes an envelope's value over its age into a channel of its own, where
// its descendants read it. Without a channel name it does nothing at all,
// not even prepare its subtree.
class KcEnvelopeNode : public KiSceneNode
{
    KM_DECLARE_CLASS(KcEnvelopeNode);
    KM_DECLARE_PROPERTIES()

public:
    KcEnvelopeNode();
    // Starts at age 0 and carries its own channel.
    KcEnvelopeNode(const KcEnvelopeNode& other);

    KcEnvelopeNode* Clone() const override;
    // Adds the named channel; one added under an earlier name stays.
    void OnPropertiesChanged() override;
    void Prepare() override;

    void SetEnvelope(const KcEnvelope& envelope) { m_envelope = envelope; }
    const KcEnvelope& Envelope() const { return m_envelope; }
    const KcString& Channel() const { return m_channel; }

private:
    KcString m_channel;
    KcEnvelope m_envelope;
    float m_age;
};
