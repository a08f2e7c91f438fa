/*
 * Draws a flame as a textured cone whose strength is read from a channel, and shakes the camera
 * near it. Prepare scrolls the texture phase, Build queues the node when it is visible, and Render
 * evaluates the channel once and hands the same strength to the drawing and the shake. The texture
 * is shared by all flames: both constructors acquire it and the destructor releases it, so the
 * calls must stay paired.
 */
#include "game/visuals/FlameConeAvatar.h"

#include <cmath>
#include <numbers>

#include "engine/render/GraphicsEngine.h"
#include "engine/render/SceneGraph.h"
#include "engine/utils/NativeTime.h"
#include "game/visuals/DirectorView.h"
#include "game/visuals/SharedTextures.h"

KM_DEFINE_CLASS(qcFlameConeAvatar, KiSceneNode);

KM_BEGIN_PROPERTIES(qcFlameConeAvatar)
KM_RW_PROPERTY(qcFlameConeAvatar, m_channel, "channel", KtString),
    KM_RW_PROPERTY(qcFlameConeAvatar, m_splay, "splay", KtFloat),
    KM_RW_PROPERTY(qcFlameConeAvatar, m_tint, "tint", KtVector), KM_END_PROPERTIES(qcFlameConeAvatar, KiSceneNode);

namespace
{
typedef KcGraphicsEngine E;

qcSharedTextures<1>& FlameTextures()
{
    static qcSharedTextures<1> textures({qcFlameConeAvatar::texture_url});
    return textures;
}

// The rim's corners, closing on the first: cosines, sines and u.
struct sRim
{
    // The extra entry repeats the first corner with a u of 1. Reusing entry 0 would run the last
    // side's texture from 5/6 back to 0.
    float m_cos[qcFlameConeAvatar::sides + 1];
    float m_sin[qcFlameConeAvatar::sides + 1];
    float m_u[qcFlameConeAvatar::sides + 1];

    sRim()
    {
        for (unsigned i = 0; i <= qcFlameConeAvatar::sides; ++i) {
            // A step of π/3 is a sixth of a turn, so it closes the rim for six sides only.
            const double angle = i * std::numbers::pi / 3;
            m_cos[i] = static_cast<float>(std::cos(angle));
            m_sin[i] = static_cast<float>(std::sin(angle));
            m_u[i] = static_cast<float>(i) / qcFlameConeAvatar::sides;
        }
    }
};

const sRim rim;
}  // namespace

qcFlameConeAvatar::qcFlameConeAvatar()
{
    SetRenderPosition(flame_render_position);
    // √2 is the distance from the origin to the far rim at a splay of 1; a wider splay would reach
    // outside this radius.
    SetRadius(1.4142135f);
    FlameTextures().Acquire();
}

qcFlameConeAvatar::qcFlameConeAvatar(const qcFlameConeAvatar& other)
    : KiSceneNode(other), m_channel(other.m_channel), m_splay(other.m_splay), m_tint(other.m_tint),
      m_evaluator(other.m_evaluator)
{
    FlameTextures().Acquire();
}

qcFlameConeAvatar::~qcFlameConeAvatar()
{
    FlameTextures().Release();
}

KiTextureImage* qcFlameConeAvatar::Texture()
{
    return FlameTextures().Image(0);
}

void qcFlameConeAvatar::OnPropertiesChanged()
{
    m_evaluator.SetChannel(m_channel);
}

void qcFlameConeAvatar::Prepare()
{
    m_phase -= phase_rate * KnTimeWin32::GameDeltaTimeSeconds();
    // A single turn back is enough for frames of up to two seconds. For example, 0.01 less 0.02
    // gives -0.01, which becomes 0.99.
    if (m_phase < 0) {
        m_phase += 1;
    }
    KiSceneNode::Prepare();
}

void qcFlameConeAvatar::Build(KcSceneGraph& graph)
{
    if (DoIsVisible(WorldRadius())) {
        graph.PushOntoDisplayList(this);
    }
    KiSceneNode::Build(graph);
}

float qcFlameConeAvatar::Shake(const tVector& o, float reach)
{
    // The negated test also turns away a reach that is zero or not a number, before the division
    // below.
    if (!(reach > 0) || std::fabs(o.x) > reach || std::fabs(o.y) > reach || std::fabs(o.z) > reach ||
        o.LengthSquared() > reach * reach) {
        return 0;
    }
    // The shake is 0.2 at the centre and about 0.05 at half the reach. Squaring keeps it from
    // going negative.
    const float share = 1 - o.ApproximateLength() / reach;
    return share * share * centre_shake;
}

void qcFlameConeAvatar::Render(KcGraphicsEngine& engine)
{
    const float a = m_evaluator.Evaluate(this);
    // Written so that a strength that is not a number draws nothing.
    if (!(std::fabs(a) >= 0.000001f)) {
        return;
    }
    DrawCone(engine, a);
    ShakeCamera(engine, a);
}

// What draws next finds the state it left: the polygon state is put back and
// whole vertex records leave the current colour and alpha as they were.
void qcFlameConeAvatar::DrawCone(KcGraphicsEngine& engine, float a)
{
    static const E::sPolygonState state(E::C_None, E::B_AlphaPlusOne, E::ZT_Less, false, false,
                                        E::sTexture(nullptr, E::TA_Clamp, E::TA_Tile, E::TF_Linear));
    // The shared state holds no image, so each draw fills in a copy.
    E::sPolygonState polygon = state;
    polygon.m_texture.SetImage(Texture());
    engine.Push(E::D_PolygonGroup);
    engine.SetPolygonState(polygon);
    const float near_end = near_alpha * a * engine.GlobalAlpha();
    // The cone spans 1.1 - a texture lengths: 1 at a strength of 0.1 but 0.1 at full strength, so
    // the pattern stretches as the flame grows.
    const float far_v = 1 - a + m_phase + 0.1f;
    engine.Begin(E::PT_TriangleStrip);
    // The loop must fill exactly these 14 records, a near and a far vertex for each of the 7 rim
    // entries.
    E::sVertex* vertex = engine.AppendVertices(2 * (sides + 1));
    for (unsigned i = 0; i <= sides; ++i) {
        *vertex++ =
            E::sVertex{rim.m_cos[i], rim.m_sin[i], 0, {m_tint.x, m_tint.y, m_tint.z, near_end, rim.m_u[i], m_phase}};
        *vertex++ = E::sVertex{
            m_splay * rim.m_cos[i], m_splay * rim.m_sin[i], 1, {m_tint.x, m_tint.y, m_tint.z, 0, rim.m_u[i], far_v}};
    }
    engine.End();
    engine.Pop();
}

void qcFlameConeAvatar::ShakeCamera(KcGraphicsEngine& engine, float a)
{
    float reach = shake_reach * WorldRadius();
    // Below half strength the reach shrinks in proportion: 0.25 halves it. At 0.5 the factor is 1,
    // so there is no jump. A negative strength gives a negative reach, for which Shake returns 0.
    if (a < 0.5f) {
        reach *= 2 * a;
    }
    const float shake = Shake(WorldPosition() - engine.Camera().m_eye, reach);
    if (shake > 0) {
        qcDirectorView::ShakeAmbient(shake);
    }
}
