#include "game/visuals/MissileTrailAvatar.h"

#include <algorithm>

#include "engine/render/GraphicsEngine.h"
#include "engine/render/SceneGraph.h"
#include "engine/utils/NativeTime.h"
#include "engine/world/World.h"
#include "game/visuals/BeamAvatar.h"
#include "game/visuals/SfxTexture.h"

KM_DEFINE_CLASS(qcMissileTrailAvatar, KiSceneNode);

KM_BEGIN_PROPERTIES(qcMissileTrailAvatar)
KM_RW_PROPERTY(qcMissileTrailAvatar, m_texture, "texture", KtString),
    KM_RW_PROPERTY(qcMissileTrailAvatar, m_lifetime, "lifetime", KtFloat),
    KM_RW_PROPERTY(qcMissileTrailAvatar, m_min_radius, "min_radius", KtFloat),
    KM_RW_PROPERTY(qcMissileTrailAvatar, m_max_radius, "max_radius", KtFloat),
    KM_RW_PROPERTY(qcMissileTrailAvatar, m_tint, "tint", KtColour),
    KM_RW_PROPERTY(qcMissileTrailAvatar, m_channel, "channel", KtString),
    KM_RW_PROPERTY(qcMissileTrailAvatar, m_stay_on, "stay_on", KtBool),
    KM_END_PROPERTIES(qcMissileTrailAvatar, KiSceneNode);

namespace
{
typedef KcGraphicsEngine E;
}  // namespace

qcMissileTrailAvatar::qcMissileTrailAvatar()
{
    SetRenderPosition(trail_render_position);
}

qcMissileTrailAvatar::qcMissileTrailAvatar(const qcMissileTrailAvatar& other)
    : KiSceneNode(other), m_texture(other.m_texture), m_lifetime(other.m_lifetime), m_min_radius(other.m_min_radius),
      m_max_radius(other.m_max_radius), m_tint(other.m_tint), m_channel(other.m_channel), m_stay_on(other.m_stay_on)
{
    OnPropertiesChanged();
}

qcMissileTrailAvatar::~qcMissileTrailAvatar() = default;

void qcMissileTrailAvatar::OnPropertiesChanged()
{
    m_image = QSfxTexture(m_texture);
    m_interval = m_lifetime * sample_share;
    // Properties may arrive one at a time: a channel named after the others
    // still holds the trail back.
    m_started = m_channel.IsEmpty();
    if (!m_started) {
        m_evaluator.SetChannel(m_channel);
    }
}

bool qcMissileTrailAvatar::Runs()
{
    if (m_stay_on) {
        return m_evaluator.Evaluate(this) != 0;
    }
    if (!m_started && m_evaluator.Evaluate(this) > 0) {
        m_started = true;
    }
    return m_started;
}

void qcMissileTrailAvatar::Age(float dt)
{
    // No point, no ageing: the step divides by the count.
    if (m_count == 0) {
        return;
    }
    const KcWorld* world = KcWorld::ActiveWorld();
    const tVector shift = world ? world->GraphicsDeltaFocus() : tVector(0, 0, 0);
    const float step = dt / m_lifetime * static_cast<float>(max_points) / static_cast<float>(m_count);
    for (sPoint& point : m_points) {
        point.m_position += shift;
        point.m_freshness = std::max(point.m_freshness - step, 0.0f);
    }
}

void qcMissileTrailAvatar::Sample()
{
    m_points[m_next].m_position = WorldPosition();
    m_points[m_next].m_freshness = 1;
    m_count = std::min(m_count + 1, max_points);
    m_next = (m_next + 1) % max_points;
}

void qcMissileTrailAvatar::Prepare()
{
    KiSceneNode::Prepare();
    if (!HasLifetime() || !Runs()) {
        return;
    }
    const float dt = KnTimeWin32::GameDeltaTimeSeconds();
    Age(dt);
    m_countdown -= dt;
    if (m_countdown < 0) {
        m_countdown = m_interval;
        Sample();
    }
}

void qcMissileTrailAvatar::Build(KcSceneGraph& graph)
{
    if (m_count != 0 && HasLifetime()) {
        graph.PushOntoDisplayList(this);
    }
    KiSceneNode::Build(graph);
}

void qcMissileTrailAvatar::Render(KcGraphicsEngine& engine)
{
    static const E::sPolygonState state(E::C_None, E::B_AlphaPlusOne, E::ZT_LessEqual, false, false,
                                        E::sTexture(nullptr, E::TA_Clamp, E::TA_Tile, E::TF_Linear));
    engine.SetPolygonState(state);
    engine.SetTextureImage(m_image.Get());
    engine.SetIdentityTransform();
    engine.SetColour(m_tint);
    const tVector eye = engine.Camera().m_eye;
    engine.Begin(E::PT_TriangleStrip);
    unsigned n = 0;
    for (; n + 1 < m_count; ++n) {
        const sPoint& p = Point(n);
        const tVector& q = Point(n + 1).m_position;
        const tVector side =
            qcBeamAvatar::FacingSide((eye - p.m_position).Cross(q - p.m_position),
                                     m_min_radius + (m_max_radius - m_min_radius) * (1 - p.m_freshness));
        const auto v = static_cast<float>(n);
        engine.SetAlpha(p.m_freshness);
        engine.SetTexCoord(0, v);
        engine.AddVertex(p.m_position - side);
        engine.SetTexCoord(1, v);
        engine.AddVertex(p.m_position + side);
    }
    engine.SetAlpha(1);
    engine.SetTexCoord(0.5f, static_cast<float>(n) + (m_interval > 0 ? m_countdown / m_interval : 0));
    const tVector tip = WorldPosition();
    engine.AddVertex(tip);
    engine.AddVertex(tip);
    engine.End();
}
