#pragma once

#include "engine/render/ChannelEvaluator.h"
#include "engine/render/SceneNode.h"
#include "engine/utils/Array.h"

class KcModel;

// Draws a model resource in place and drives its morph weights and glow
// layers from channel expressions named after the model's channels. Pooled.
class KcModelNode : public KiSceneNode
{
    KM_DECLARE_CLASS(KcModelNode);

public:
    KcModelNode();
    // Holds the same model; the evaluators share their parsed expressions.
    KcModelNode(const KcModelNode& other);
    ~KcModelNode() override;

    KcModelNode* Clone() const override;
    void Prepare() override;
    void Build(KcSceneGraph& graph) override;
    void Render(KcGraphicsEngine& engine) override;

    // Through the resource manager; false when no model was obtained.
    bool LoadModel(const KcString& url);
    // Takes a reference on the model and lets go of the old one; the radius,
    // the display list (11 opaque, 12 when the last surface is translucent)
    // and the evaluators follow the model. Null only lets go.
    void SetModel(KcModel* model);
    KcModel* Model() const { return m_p_model; }
    float Age() const { return m_age; }

    KM_POOLED_NODE(KcModelNode)

private:
    KcModel* m_p_model;
    // Grown as models need them, never shrunk: only the first entries, as
    // many as the current model has channels, are used.
    KcArray<KcChannelEvaluator> m_layer_evaluators;
    KcArray<KcChannelEvaluator> m_morph_evaluators;
    float m_age;
};
