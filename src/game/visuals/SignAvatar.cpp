/*
 * Draws a quad in the node's own space, textured with one image or with two that alternate on game
 * time. OnPropertiesChanged loads the images by name, Build queues the node when its bounding
 * sphere is in view, and Render asks ImageAt which image is due.
 */
#include "game/visuals/SignAvatar.h"

#include <cmath>

#include "engine/render/GraphicsDevice.h"
#include "engine/render/SceneGraph.h"
#include "engine/utils/NativeTime.h"

KM_DEFINE_CLASS(qcSignAvatar, KiSceneNode);

KM_BEGIN_PROPERTIES(qcSignAvatar)
KM_RW_PROPERTY(qcSignAvatar, m_texture, "texture", KtString),
    KM_RW_PROPERTY(qcSignAvatar, m_texture_2, "texture_2", KtString),
    KM_RW_PROPERTY(qcSignAvatar, m_fps, "fps", KtFloat), KM_END_PROPERTIES(qcSignAvatar, KiSceneNode);

namespace
{
typedef KcGraphicsEngine E;

KiTextureImage* SignImage(const KcString& name)
{
    KiGraphicsDevice* device = KiGraphicsDevice::Instance();
    return device ? device->CreateTextureImage(qcSignAvatar::texture_folder + name, KcString(), E::TT_Colour,
                                               E::TQ_Normal, false)
                  : nullptr;
}
}  // namespace

qcSignAvatar::qcSignAvatar()
{
    SetRenderPosition(sign_render_position);
    // The distance from the origin to an upper corner of the quad at (0.5, 1): sqrt(0.25 + 1). A
    // change to the quad's size needs a new radius, or the sign is culled while still partly in
    // view.
    SetRadius(1.1180340f);
}

qcSignAvatar::qcSignAvatar(const qcSignAvatar& other)
    : KiSceneNode(other), m_texture(other.m_texture), m_texture_2(other.m_texture_2), m_fps(other.m_fps),
      m_first(other.m_first), m_second(other.m_second)
{}

qcSignAvatar::~qcSignAvatar() = default;

void qcSignAvatar::OnPropertiesChanged()
{
    m_first = SignImage(m_texture);
    if (!m_texture_2.IsEmpty()) {
        m_second = SignImage(m_texture_2);
    }
}

void qcSignAvatar::Build(KcSceneGraph& graph)
{
    if (DoIsVisible(WorldRadius())) {
        graph.PushOntoDisplayList(this);
    }
    KiSceneNode::Build(graph);
}

KiTextureImage* qcSignAvatar::ImageAt(unsigned game_time) const
{
    if (!m_second) {
        return m_first.Get();
    }
    // A zero cycle would divide by zero below; the second image then stays up for good.
    if (m_fps == 0) {
        return m_second.Get();
    }
    // The cycle's length in seconds is what the property calls fps.
    const float phase = game_time * 0.001f / m_fps;
    // The second image has the first half of each cycle: with m_fps at 2, 500 ms gives phase 0.25
    // and the second image, 1500 ms gives 0.75 and the first.
    return phase - std::floor(phase) > 0.5f ? m_first.Get() : m_second.Get();
}

void qcSignAvatar::Render(KcGraphicsEngine& engine)
{
    static const E::sPolygonState state(E::C_None, E::B_OnePlusOne, E::ZT_Less, false, false,
                                        E::sTexture(nullptr, E::TA_Tile, E::TA_Tile, E::TF_Linear));
    // Polygon state put back and whole vertex records: what draws next finds
    // the state it left.
    engine.Push(E::D_PolygonGroup);
    engine.SetPolygonState(state);
    engine.SetTextureImage(ImageAt(KnTimeWin32::GameTime()));
    const float alpha = engine.GlobalAlpha();
    engine.Begin(E::PT_TriangleStrip);
    E::sVertex* vertex = engine.AppendVertices(4);
    // The bits of i pick the corner, in the zigzag order a strip needs: (-0.5, 0), (0.5, 0),
    // (-0.5, 1), (0.5, 1). The vertical texture coordinate runs against the height, so the top
    // edge gets 0.
    for (unsigned i = 0; i < 4; ++i) {
        const float right = static_cast<float>(i & 1), up = static_cast<float>(i >> 1);
        *vertex++ = E::sVertex{right - 0.5f, up, 0, {1, 1, 1, alpha, right, 1 - up}};
    }
    engine.End();
    engine.Pop();
}
