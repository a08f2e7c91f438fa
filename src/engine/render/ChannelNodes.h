#pragma once

#include "engine/render/ChannelEvaluator.h"
#include "engine/render/SceneNode.h"
#include "engine/utils/Array.h"
#include "engine/utils/Map.h"

// Reshapes channels: every frame each input expression is evaluated against
// the node and written to the output channel of the same index, on the node,
// before its children are prepared. Surplus entries of the longer list are
// ignored.
class KcChannelGeneratorNode : public KiSceneNode
{
    KM_DECLARE_CLASS(KcChannelGeneratorNode);
    KM_DECLARE_PROPERTIES()

public:
    KcChannelGeneratorNode() = default;
    // Fresh evaluators over the same lists, and the output channels.
    KcChannelGeneratorNode(const KcChannelGeneratorNode& other);

    KcChannelGeneratorNode* Clone() const override;
    // One evaluator per pair, and the output channels added at 0.
    void OnPropertiesChanged() override;
    void Prepare() override;

private:
    KcArray<KcString> m_output;
    KcArray<KcString> m_input;
    KcArray<KcChannelEvaluator> m_evaluators;
};

// Lets its subtree take part in the frame while a channel, on the node or
// its nearest ancestor carrying it, is above 0. Off, the subtree is neither
// prepared nor built, so its clocks stand still. Pooled.
class KcChannelSwitchNode : public KiSceneNode
{
    KM_DECLARE_CLASS(KcChannelSwitchNode);
    KM_DECLARE_PROPERTIES()

public:
    KcChannelSwitchNode();
    // Not on until its first Prepare.
    KcChannelSwitchNode(const KcChannelSwitchNode& other);

    KcChannelSwitchNode* Clone() const override;
    void Prepare() override;
    void Build(KcSceneGraph& graph) override;

    void SetChannel(const KcString& channel) { m_channel = channel; }
    const KcString& Channel() const { return m_channel; }
    bool IsOn() const { return m_on; }

    KM_POOLED_NODE(KcChannelSwitchNode)

private:
    KcString m_channel;
    bool m_on;
    // The channel's name with its hash, made again when the name changes.
    KcMapKey<KcString> m_key;
};
