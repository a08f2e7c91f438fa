/*
 * Draws a textured additive beam whose form depends on its width on screen. A change of properties
 * looks up the texture, Prepare moves the scroll on by game time, and Build queues the node when
 * it is in view. Render then measures the projected half-width and draws nothing, a line that
 * fades as it thins, or a strip turned to the camera.
 */
#include "game/visuals/BeamAvatar.h"

#include <cmath>

#include "engine/render/GraphicsEngine.h"
#include "engine/render/SceneGraph.h"
#include "engine/utils/NativeTime.h"
#include "game/visuals/SfxTexture.h"

KM_DEFINE_CLASS(qcBeamAvatar, KiSceneNode);

KM_BEGIN_PROPERTIES(qcBeamAvatar)
KM_RW_PROPERTY(qcBeamAvatar, m_repeat, "repeat", KtFloat), KM_RW_PROPERTY(qcBeamAvatar, m_speed, "speed", KtFloat),
    KM_RW_PROPERTY(qcBeamAvatar, m_texture, "texture", KtString), KM_END_PROPERTIES(qcBeamAvatar, KiSceneNode);

namespace
{
typedef KcGraphicsEngine E;

const E::sPolygonState& BeamState()
{
    // Built once and shared by the beams, so it holds no image; Render sets the beam's own after
    // it.
    static const E::sPolygonState state(E::C_None, E::B_OnePlusOne, E::ZT_LessEqual, false, false,
                                        E::sTexture(nullptr, E::TA_Tile, E::TA_Tile, E::TF_Linear));
    return state;
}
}  // namespace

qcBeamAvatar::qcBeamAvatar()
{
    SetRenderPosition(beam_render_position);
    SetRadius(1.1180340f);
}

qcBeamAvatar::qcBeamAvatar(const qcBeamAvatar& other)
    : KiSceneNode(other), m_repeat(other.m_repeat), m_speed(other.m_speed), m_image(other.m_image)
{}

qcBeamAvatar::~qcBeamAvatar() = default;

KiSceneNode::tVector qcBeamAvatar::FacingSide(const tVector& c, float width)
{
    const float length = c.ApproximateLength();
    // An eye in line with the beam gives a cross product of zero; returning it unscaled avoids a
    // division by zero and leaves a strip without breadth.
    return (std::fabs(length) < 0.000001f ? c : c * (1 / length)) * width;
}

void qcBeamAvatar::OnPropertiesChanged()
{
    m_image = QSfxTexture(m_texture);
}

void qcBeamAvatar::Prepare()
{
    m_scroll += KnTimeWin32::GameDeltaTimeSeconds() * m_speed;
    KiSceneNode::Prepare();
}

void qcBeamAvatar::Build(KcSceneGraph& graph)
{
    if (DoIsVisible(WorldRadius())) {
        graph.PushOntoDisplayList(this);
    }
    // Children are built even when the beam itself is culled.
    KiSceneNode::Build(graph);
}

void qcBeamAvatar::Render(KcGraphicsEngine& engine)
{
    const E::sCamera& camera = engine.Camera();
    const float t = camera.m_tan_half_fov;
    const float z = (WorldPosition() - camera.m_eye).Dot(camera.m_forward);
    // Half-width over depth, compared with shares of t so that the limits follow the field of
    // view. With t 1 and an x scale of 1, a depth of 2000 gives 0.0005: a line of alpha 0.00048 /
    // 0.00098, about 0.49. A beam that starts behind the eye may still reach into view; its 0.002
    // t lies above the line limit, so it is drawn as a strip.
    const float b = z >= 0 ? WorldScale().x / z : t * behind_width;
    // Written so that a width that is not a number draws nothing.
    if (!(b >= t * cut_off_width)) {
        return;
    }
    // What draws next finds the state it left.
    engine.Push(E::D_PolygonGroup | E::D_LocalToWorld);
    engine.SetPolygonState(BeamState());
    engine.SetTextureImage(m_image.Get());
    if (b < t * line_width) {
        DrawLine(engine, (b / t - cut_off_width) / (line_width - cut_off_width));
    } else {
        DrawStrip(engine);
    }
    engine.Pop();
}

// Whole vertex records in white, so that the engine's current colour and
// alpha are left as they were too.
void qcBeamAvatar::DrawLine(KcGraphicsEngine& engine, float alpha)
{
    engine.SetBlend(E::B_AlphaPlusOne);
    const float a = alpha * engine.GlobalAlpha();
    const E::sVertex line[2] = {{0, 0, 0, {1, 1, 1, a, m_scroll, 0.1f}},
                                {0, 0, 1, {1, 1, 1, a, m_repeat + m_scroll, 0.5f}}};
    engine.Begin(E::PT_LineList);
    engine.AddVertices(line, 2);
    engine.End();
}

void qcBeamAvatar::DrawStrip(KcGraphicsEngine& engine)
{
    const tVector& s = WorldScale();
    const tVector p = WorldPosition();
    const tMatrix& orientation = WorldOrientation();
    const tVector a = tVector(orientation.m20, orientation.m21, orientation.m22) * s.z;
    const tVector w = FacingSide((engine.Camera().m_eye - p).Cross(a), s.x);
    const float near_u = m_scroll;
    const float far_u = m_repeat + m_scroll;
    // The blend adds the texture whatever the alpha.
    const float alpha = engine.GlobalAlpha();
    const tVector corners[4] = {p - w, p - w + a, p + w, p + w + a};
    const float uv[4][2] = {{near_u, 0}, {far_u, 0}, {near_u, 1}, {far_u, 1}};
    // The corners are already in world space, whereas the line's ends are z 0 and 1 in the node's
    // own.
    engine.SetIdentityTransform();
    engine.Begin(E::PT_TriangleStrip);
    E::sVertex* vertex = engine.AppendVertices(4);
    for (unsigned i = 0; i < 4; ++i) {
        *vertex++ = E::sVertex{corners[i].x, corners[i].y, corners[i].z, {1, 1, 1, alpha, uv[i][0], uv[i][1]}};
    }
    engine.End();
}
