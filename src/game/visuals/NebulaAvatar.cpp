/*
 * Loads a model by url and alters its shaders so that it glows. The work is done once, in
 * OnPropertiesChanged; copies share the finished model, and Render only draws it. A url that
 * yields no model leaves the node drawing nothing.
 */
#include "game/visuals/NebulaAvatar.h"

#include "engine/render/Model.h"
#include "engine/render/SceneGraph.h"
#include "engine/render/Shader.h"
#include "engine/render/Surface.h"
#include "engine/resources/ResourceManager.h"

KM_DEFINE_CLASS(qcNebulaAvatar, KiSceneNode);

KM_BEGIN_PROPERTIES(qcNebulaAvatar)
KM_RW_PROPERTY(qcNebulaAvatar, m_url, "url", KtString), KM_END_PROPERTIES(qcNebulaAvatar, KiSceneNode);

namespace
{
// Glows over what lies behind: no depth test, nearly opaque, self-lit.
void MakeGlow(KiShader& shader)
{
    shader.SetFlags(KiShader::F_NoZTest);
    shader.SetOpacity(qcNebulaAvatar::nebula_alpha);
    for (unsigned i = 0; i < shader.NumLayers(); ++i) {
        shader.Layer(i)->Flags().Set(KiShader::cLayer::F_SelfIlluminated);
    }
}
}  // namespace

qcNebulaAvatar::qcNebulaAvatar()
{
    SetRenderPosition(nebula_render_position);
}

qcNebulaAvatar::qcNebulaAvatar(const qcNebulaAvatar& other)
    : KiSceneNode(other), m_url(other.m_url), m_model(other.m_model)
{}

qcNebulaAvatar::~qcNebulaAvatar() = default;

void qcNebulaAvatar::OnPropertiesChanged()
{
    const KcGraphicsEngine::eTextureQuality quality = KcModel::GlobalTextureQuality();
    // The quality setting is global, so it is raised for this load alone and put back before the
    // early return below.
    KcModel::SetGlobalTextureQuality(KcGraphicsEngine::TQ_High);
    m_model = dynamic_cast<KcModel*>(KcResourceManager::Instance().Load(m_url));
    KcModel::SetGlobalTextureQuality(quality);
    if (!m_model) {
        return;
    }
    // The change is made to the model's own shaders, so it shows wherever this model is drawn.
    // Surfaces without a shader are passed over.
    for (KiSurface* surface : m_model->Surfaces()) {
        if (KiShader* shader = surface ? surface->Shader() : nullptr) {
            MakeGlow(*shader);
        }
    }
}

void qcNebulaAvatar::Build(KcSceneGraph& graph)
{
    // Queued without a visibility test.
    graph.PushOntoDisplayList(this);
    KiSceneNode::Build(graph);
}

void qcNebulaAvatar::Render(KcGraphicsEngine& engine)
{
    if (m_model) {
        m_model->Render(engine);
    }
}
