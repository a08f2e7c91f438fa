/*
 * Two scene nodes driven by channels: one writes computed channels onto itself, the other gates
 * its subtree by a channel's value. Both settle their channels before calling the base Prepare, so
 * children see this frame's state. The switch's Build relies on the flag left by its last Prepare.
 */
#include "engine/render/ChannelNodes.h"

#include "engine/utils/Class.h"

#include <algorithm>

KM_DEFINE_CLASS(KcChannelGeneratorNode, KiSceneNode);
KM_BEGIN_PROPERTIES(KcChannelGeneratorNode)
KM_RW_PROPERTY(KcChannelGeneratorNode, m_input, "input", KtStringArray),
    KM_RW_PROPERTY(KcChannelGeneratorNode, m_output, "output", KtStringArray),
    KM_END_PROPERTIES(KcChannelGeneratorNode, KcObject);

KM_DEFINE_CLASS(KcChannelSwitchNode, KiSceneNode);
KM_BEGIN_PROPERTIES(KcChannelSwitchNode)
KM_RW_PROPERTY(KcChannelSwitchNode, m_channel, "channel", KtString), KM_END_PROPERTIES(KcChannelSwitchNode, KcObject);

// The evaluators are rebuilt rather than copied, so their last values start at 0 and no rate limit
// or fall carries over from the source.
KcChannelGeneratorNode::KcChannelGeneratorNode(const KcChannelGeneratorNode& other)
    : KiSceneNode(other), m_output(other.m_output), m_input(other.m_input)
{
    OnPropertiesChanged();
}

KcChannelGeneratorNode* KcChannelGeneratorNode::Clone() const
{
    return new KcChannelGeneratorNode(*this);
}

void KcChannelGeneratorNode::OnPropertiesChanged()
{
    m_evaluators.Clear(true);
    const unsigned pairs = std::min(m_input.Count(), m_output.Count());
    for (unsigned i = 0; i < pairs; ++i) {
        m_evaluators[i].SetChannel(m_input[i]);
    }
    for (unsigned i = 0; i < pairs; ++i) {
        AddChannel(m_output[i], 0);
    }
}

void KcChannelGeneratorNode::Prepare()
{
    // The lists may have grown since the evaluators were made.
    const unsigned pairs = std::min(m_evaluators.Count(), m_output.Count());
    // Pairs run in index order, so a later input can read an output that an earlier pair wrote in
    // this same frame.
    for (unsigned i = 0; i < pairs; ++i) {
        SetChannelValue(m_output[i], m_evaluators[i].Evaluate(this));
    }
    KiSceneNode::Prepare();
}

KcChannelSwitchNode::KcChannelSwitchNode() : m_on(false) {}

KcChannelSwitchNode::KcChannelSwitchNode(const KcChannelSwitchNode& other)
    : KiSceneNode(other), m_channel(other.m_channel), m_on(false)
{}

KcChannelSwitchNode* KcChannelSwitchNode::Clone() const
{
    return new KcChannelSwitchNode(*this);
}

void KcChannelSwitchNode::Prepare()
{
    // Comparing the text saves hashing the name every frame, and doing it here also catches a name
    // changed through the property instead of SetChannel.
    if (!(m_key.Key() == m_channel)) {
        m_key = m_channel;
    }
    m_on = ChannelValue(m_key) > 0;
    if (m_on) {
        KiSceneNode::Prepare();
    }
}

// Must follow Prepare: a switch that was never prepared is off and adds nothing to the graph.
void KcChannelSwitchNode::Build(KcSceneGraph& graph)
{
    if (m_on) {
        KiSceneNode::Build(graph);
    }
}
