/*
 * Scene nodes that animate themselves or their descendants during Prepare. Two of them turn a
 * motion track into their local transform, one timed by its own age and the other by a channel
 * expression, while the third writes an envelope's value into a channel. Each does its own step
 * before calling the base Prepare, so that the subtree is prepared with this frame's pose or
 * value.
 */
#include "engine/render/MotionNodes.h"

#include "engine/utils/Archive.h"
#include "engine/utils/Class.h"
#include "engine/utils/NativeTime.h"

KM_DEFINE_CLASS(KcMotionNode, KiSceneNode);

KM_DEFINE_CLASS(KcAnimationNode, KiSceneNode);
KM_BEGIN_PROPERTIES(KcAnimationNode)
KM_RW_PROPERTY(KcAnimationNode, m_channel, "channel", KtString), KM_END_PROPERTIES(KcAnimationNode, KcObject);

KM_DEFINE_CLASS(KcEnvelopeNode, KiSceneNode);
KM_BEGIN_PROPERTIES(KcEnvelopeNode)
KM_RW_PROPERTY(KcEnvelopeNode, m_channel, "channel", KtString), KM_END_PROPERTIES(KcEnvelopeNode, KcObject);

namespace
{
void ShowFrame(KiSceneNode& node, const KcMotionTrack& motion, float time)
{
    KcMotionTrack::tVector position, scale;
    KcMotionTrack::tQuaternion orientation;
    motion.GetFrame(time, position, orientation, scale);
    node.SetTransform(position, orientation, scale);
}
}  // namespace

KcMotionNode::KcMotionNode() : m_age(0) {}

KcMotionNode::KcMotionNode(const KcMotionNode& other) : KiSceneNode(other), m_motion(other.m_motion), m_age(0) {}

KcMotionNode* KcMotionNode::Clone() const
{
    return new KcMotionNode(*this);
}

void KcMotionNode::Serialise(KcArchive& archive)
{
    // The base part and the track must keep this order, which is the stored form; the age is not
    // part of it.
    KiSceneNode::Serialise(archive);
    archive << m_motion;
}

void KcMotionNode::Prepare()
{
    m_age += KnTimeWin32::GameDeltaTimeSeconds();
    ShowFrame(*this, m_motion, m_age);
    KiSceneNode::Prepare();
}

KcAnimationNode::KcAnimationNode(const KcAnimationNode& other)
    : KiSceneNode(other), m_motion(other.m_motion), m_evaluator(other.m_evaluator)
{}

KcAnimationNode* KcAnimationNode::Clone() const
{
    return new KcAnimationNode(*this);
}

void KcAnimationNode::Serialise(KcArchive& archive)
{
    KiSceneNode::Serialise(archive);
    archive << m_motion;
}

void KcAnimationNode::OnPropertiesChanged()
{
    SetChannel(m_channel);
}

void KcAnimationNode::Prepare()
{
    const float a = m_evaluator.Evaluate(this);
    const float start = m_motion.StartTime();
    // Maps the expression's value linearly onto the track's time. With keys from 2 to 6, a value
    // of 0.25 shows time 3, and 1.5 asks for time 8, past the last key.
    ShowFrame(*this, m_motion, start + (m_motion.EndTime() - start) * a);
    KiSceneNode::Prepare();
}

KcEnvelopeNode::KcEnvelopeNode() : m_age(0) {}

KcEnvelopeNode::KcEnvelopeNode(const KcEnvelopeNode& other)
    : KiSceneNode(other), m_channel(other.m_channel), m_envelope(other.m_envelope), m_age(0)
{
    // The channel name has been copied by now, as this call needs. Inside a constructor it runs
    // this class's version, even for a derived object.
    OnPropertiesChanged();
}

KcEnvelopeNode* KcEnvelopeNode::Clone() const
{
    return new KcEnvelopeNode(*this);
}

void KcEnvelopeNode::OnPropertiesChanged()
{
    AddChannel(m_channel, 0);
}

void KcEnvelopeNode::Prepare()
{
    // The age stands still as well, so the envelope does not run on while the name is empty.
    if (m_channel.Length() == 0) {
        return;
    }
    m_age += KnTimeWin32::GameDeltaTimeSeconds();
    SetChannelValue(m_channel, m_envelope.GetValue(m_age));
    KiSceneNode::Prepare();
}
