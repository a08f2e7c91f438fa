/*
 * Draws a short additive flash driven by its age. Prepare adds the game time to the age and
 * deletes the node once it passes 1, Build queues the node when it is on view, and Render turns
 * the age into strength, radius and texture offset. The instances share one texture set, which
 * both constructors acquire and the destructor releases.
 */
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
    // The destructor releases once per object, so a copy needs an acquire of its own.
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
        // The node must have been made with new, and nothing here may touch a member after this.
        delete this;
        return;
    }
    // This radius serves the visibility test and grows to 60 at age 1, while the drawn one stops
    // at 30.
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

// What draws next finds the state it left: the polygon state is put back and
// whole vertex records leave the current colour and alpha as they were (the
// rim's alpha 0 left behind blanked the comms text drawn after the world).
void qcLDAAvatar::Render(KcGraphicsEngine& engine)
{
    static const E::sPolygonState state(E::C_None, E::B_AlphaPlusOne, E::ZT_LessEqual, false, false,
                                        E::sTexture(nullptr, E::TA_Clamp, E::TA_Clamp, E::TF_Linear));
    E::sPolygonState polygon = state;
    polygon.m_texture.SetImage(Texture());
    engine.Push(E::D_PolygonGroup);
    engine.SetPolygonState(polygon);
    const float strength = Strength(m_age) * engine.GlobalAlpha();
    const float radius = FlashRadius(m_age);
    const sDiscTable& table = QDiscTable();
    engine.Begin(E::PT_TriangleList);
    E::sVertex* vertex = engine.AppendVertices(3 * sDiscTable::segments);
    // One triangle per segment, each showing the full width of the texture. Along the radius v
    // runs from -age to 1 - age, so the picture slides outwards: at age 0.25, v = 0 lies a quarter
    // of the way out. The last pass reads entry segments of the table, one past the segment count.
    for (unsigned i = 0; i < sDiscTable::segments; ++i) {
        *vertex++ = E::sVertex{0, 0, 0, {1, 1, 1, strength, 0.5f, -m_age}};
        *vertex++ = E::sVertex{radius * table.m_cos[i], radius * table.m_sin[i], rim_depth, {1, 1, 1, 0, 0, 1 - m_age}};
        *vertex++ =
            E::sVertex{radius * table.m_cos[i + 1], radius * table.m_sin[i + 1], rim_depth, {1, 1, 1, 0, 1, 1 - m_age}};
    }
    engine.End();
    engine.Pop();
}
