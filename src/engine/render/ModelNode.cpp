/*
 * Places a model in the scene graph and animates it separately for each node. SetModel binds the
 * model and sets up one evaluator per layer and morph channel, Prepare advances the age, Build
 * queues the node when it is visible, and Render turns the age into channel values, weights and
 * alphas just before drawing. Those weights and alphas are stored in the model's own surfaces and
 * layers, which cloned nodes share, so they must be set again on every render.
 */
#include "engine/render/ModelNode.h"

#include "engine/render/GraphicsEngine.h"
#include "engine/render/Model.h"
#include "engine/render/SceneGraph.h"
#include "engine/render/Shader.h"
#include "engine/render/Surface.h"
#include "engine/resources/ResourceManager.h"
#include "engine/utils/Class.h"
#include "engine/utils/NativeTime.h"

KM_DEFINE_CLASS(KcModelNode, KiSceneNode);

namespace
{

// Looking at the last surface is enough: KcModel puts opaque surfaces at the front of its list and
// translucent ones at the end.
unsigned DisplayListFor(const KcModel& model)
{
    const KcArray<KiSurface*>& surfaces = model.Surfaces();
    if (surfaces.Count() == 0) {
        return KiSceneNode::opaque_list;
    }
    const KiShader* shader = surfaces[surfaces.Count() - 1]->Shader();
    return shader && shader->Opacity() < 1.0f ? KiSceneNode::translucent_list : KiSceneNode::opaque_list;
}
}  // namespace

KcModelNode::KcModelNode() : m_p_model(nullptr), m_age(0) {}

KcModelNode::KcModelNode(const KcModelNode& other)
    : KiSceneNode(other), m_p_model(other.m_p_model), m_layer_evaluators(other.m_layer_evaluators),
      m_morph_evaluators(other.m_morph_evaluators), m_age(0)
{
    // The copy needs a reference of its own, because its destructor gives one back.
    if (m_p_model) {
        m_p_model->IncRef();
    }
}

KcModelNode::~KcModelNode()
{
    SetModel(nullptr);
}

KcModelNode* KcModelNode::Clone() const
{
    return new KcModelNode(*this);
}

bool KcModelNode::LoadModel(const KcString& url)
{
    KcModel* model = dynamic_cast<KcModel*>(KcResourceManager::Instance().Load(url));
    // A failed load, or a resource that is not a model, arrives here as null and so also removes
    // the model held before.
    SetModel(model);
    return model != nullptr;
}

void KcModelNode::SetModel(KcModel* model)
{
    // The new reference is taken before the old one is dropped, so setting the model already held
    // cannot release it in between.
    if (model) {
        model->IncRef();
    }
    if (m_p_model) {
        m_p_model->DecRef();
    }
    m_p_model = model;
    if (!model) {
        return;
    }
    SetRadius(model->Radius());
    SetRenderPosition(DisplayListFor(*model));
    const KcArray<KcModel::sLayerChannel>& layers = model->LayerChannels();
    for (unsigned i = 0; i < layers.Count(); ++i) {
        m_layer_evaluators[i].SetChannel(layers[i].m_name);
    }
    const KcArray<KcModel::sMorphChannel>& morphs = model->MorphChannels();
    for (unsigned i = 0; i < morphs.Count(); ++i) {
        m_morph_evaluators[i].SetChannel(morphs[i].m_name);
        AddChannel(morphs[i].m_name, 0);
    }
}

void KcModelNode::Prepare()
{
    m_age += KnTimeWin32::GameDeltaTimeSeconds();
    KiSceneNode::Prepare();
}

void KcModelNode::Build(KcSceneGraph& graph)
{
    // Visibility decides only whether this node itself is queued; the base Build runs either way.
    if (m_p_model && DoIsVisible(WorldRadius())) {
        graph.PushOntoDisplayList(this);
    }
    KiSceneNode::Build(graph);
}

void KcModelNode::Render(KcGraphicsEngine& engine)
{
    if (!m_p_model) {
        return;
    }
    // All envelope values are written before the first expression is evaluated, so an expression
    // that reads another morph channel gets this frame's value.
    const KcArray<KcModel::sMorphChannel>& morphs = m_p_model->MorphChannels();
    for (unsigned i = 0; i < morphs.Count(); ++i) {
        SetChannelValue(morphs[i].m_name, morphs[i].m_envelope.GetValue(m_age));
    }
    for (unsigned i = 0; i < morphs.Count(); ++i) {
        m_morph_evaluators[i].Evaluate(this);
    }
    const KcArray<KcModel::sLayerChannel>& layers = m_p_model->LayerChannels();
    for (unsigned i = 0; i < layers.Count(); ++i) {
        const float alpha = m_layer_evaluators[i].Evaluate(this);
        if (layers[i].m_p_layer) {
            layers[i].m_p_layer->SetAlpha(alpha);
        }
    }
    const KcArray<KiSurface*>& surfaces = m_p_model->Surfaces();
    for (unsigned i = 0; i < morphs.Count(); ++i) {
        for (KiSurface* surface : surfaces) {
            surface->SetMorphTargetWeight(i, m_morph_evaluators[i].Value());
        }
    }
    engine.ActivateLightsNear(WorldPosition(), Radius());
    m_p_model->Render(engine);
}
