#include "game/visuals/LDAAvatar.h"

#include "engine/render/SceneGraph.h"
#include "engine/utils/NativeTime.h"
#include "game/visuals/GlowDisc.h"
#include "game/visuals/SharedTextures.h"

KM_DEFINE_CLASS(qcLDAAvatar, KiSceneNode);

namespace
{
typedef KcGraphicsEngine E;

qcSharedTextures<1>& LDATextures()
{
    static qcSharedTextures<1> textures({qcLDAAvatar::texture_url});
    return textures;
}
}  // namespace

qcLDAAvatar::qcLDAAvatar()
{
    SetRenderPosition(lda_render_position);
    SetRadius(full_radius);
    LDATextures().Acquire();
}

qcLDAAvatar::qcLDAAvatar(const qcLDAAvatar& other) : KiSceneNode(other)
{
    LDATextures().Acquire();
}

qcLDAAvatar::~qcLDAAvatar()
{
    LDATextures().Release();
}

KiTextureImage* qcLDAAvatar::Texture()
{
    return LDATextures().Image(0);
}

void qcLDAAvatar::Prepare()
{
    m_age += KnTimeWin32::GameDeltaTimeSeconds();
    if (m_age > 1) {
        delete this;
        return;
    }
    SetRadius(2 * full_radius * m_age);
    KiSceneNode::Prepare();
}

void qcLDAAvatar::Build(KcSceneGraph& graph)
{
    if (DoIsVisible(WorldRadius())) {
        graph.PushOntoDisplayList(this);
    }
    KiSceneNode::Build(graph);
}

void qcLDAAvatar::Render(KcGraphicsEngine& engine)
{
    static const E::sPolygonState state(E::C_None, E::B_AlphaPlusOne, E::ZT_LessEqual, false, false,
                                        E::sTexture(nullptr, E::TA_Clamp, E::TA_Clamp, E::TF_Linear));
    E::sPolygonState polygon = state;
    polygon.m_texture.SetImage(Texture());
    engine.SetPolygonState(polygon);
    engine.SetColour(1, 1, 1);
    const float strength = Strength(m_age);
    const float radius = FlashRadius(m_age);
    const sDiscTable& table = QDiscTable();
    engine.Begin(E::PT_TriangleList);
    for (unsigned i = 0; i < sDiscTable::segments; ++i) {
        engine.SetAlpha(strength);
        engine.SetTexCoord(0.5f, -m_age);
        engine.AddVertex(0, 0, 0);
        engine.SetAlpha(0);
        engine.SetTexCoord(0, 1 - m_age);
        engine.AddVertex(radius * table.m_cos[i], radius * table.m_sin[i], rim_depth);
        engine.SetTexCoord(1, 1 - m_age);
        engine.AddVertex(radius * table.m_cos[i + 1], radius * table.m_sin[i + 1], rim_depth);
    }
    engine.End();
}
