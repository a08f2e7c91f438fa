/*
 * Keeps a ring buffer of the node's recent world positions and draws it as a ribbon that ends at
 * the node. Each Prepare that runs first shifts and fades the stored points, then takes a new one
 * when the countdown expires. Build queues the node as soon as there is a point, and Render walks
 * the points from oldest to newest. The values derived from the properties are set in
 * OnPropertiesChanged, which the copy constructor also calls.
 */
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
    // The image, the interval and the channel's hold are derived again rather than copied, so the
    // copy of a trail that has started waits for its channel anew.
    OnPropertiesChanged();
}

qcMissileTrailAvatar::~qcMissileTrailAvatar() = default;

void qcMissileTrailAvatar::OnPropertiesChanged()
{
    m_image = QSfxTexture(m_texture);
    // A lifetime of 2 gives a sample every 0.08 seconds, so the 25 points of a full buffer span
    // one lifetime.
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
    // With stay_on the channel is asked on every call and m_started plays no part. Without it the
    // first positive value latches m_started, and the channel is not asked again until the
    // properties change.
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
    // The stored points are moved by the world's change of focus, so that they keep their place
    // relative to what is drawn around them.
    const tVector shift = world ? world->GraphicsDeltaFocus() : tVector(0, 0, 0);
    // A full buffer fades a point over one lifetime. A shorter trail fades faster: with a single
    // point, one interval of 0.04 lifetimes costs 0.04 * 25 / 1 = 1, so the tail end has already
    // faded out while the trail is still growing.
    const float step = dt / m_lifetime * static_cast<float>(max_points) / static_cast<float>(m_count);
    // Slots not yet sampled are changed too, which does no harm because Sample overwrites both
    // fields.
    for (sPoint& point : m_points) {
        point.m_position += shift;
        point.m_freshness = std::max(point.m_freshness - step, 0.0f);
    }
}

void qcMissileTrailAvatar::Sample()
{
    m_points[m_next].m_position = WorldPosition();
    m_points[m_next].m_freshness = 1;
    // Once the buffer is full, m_next is both the oldest point and the next to be overwritten.
    // After 26 samples m_next is 1, Point(0) is slot 1 and Point(24) is slot 0.
    m_count = std::min(m_count + 1, max_points);
    m_next = (m_next + 1) % max_points;
}

void qcMissileTrailAvatar::Prepare()
{
    KiSceneNode::Prepare();
    // The lifetime is tested first because Age divides by it, and so that the channel cannot start
    // a trail that has none.
    if (!HasLifetime() || !Runs()) {
        return;
    }
    const float dt = KnTimeWin32::GameDeltaTimeSeconds();
    // Ageing comes before sampling, so a new point is neither shifted nor faded in the frame that
    // takes it.
    Age(dt);
    m_countdown -= dt;
    // The countdown starts at 0, so the first running frame in which time passes takes a point. At
    // most one is taken per frame, however long the frame was.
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

// What draws next finds the state it left: the polygon state and transform
// are put back and whole vertex records leave the current colour and alpha
// as they were.
void qcMissileTrailAvatar::Render(KcGraphicsEngine& engine)
{
    if (m_count == 0) {
        return;
    }
    static const E::sPolygonState state(E::C_None, E::B_AlphaPlusOne, E::ZT_LessEqual, false, false,
                                        E::sTexture(nullptr, E::TA_Clamp, E::TA_Tile, E::TF_Linear));
    engine.Push(E::D_PolygonGroup | E::D_LocalToWorld);
    engine.SetPolygonState(state);
    engine.SetTextureImage(m_image.Get());
    // The points are world positions already, so the node's own transform must not be applied to
    // them.
    engine.SetIdentityTransform();
    const tVector eye = engine.Camera().m_eye;
    const float global_alpha = engine.GlobalAlpha();
    const unsigned pairs = m_count - 1;
    engine.Begin(E::PT_TriangleStrip);
    // Two vertices for each point but the newest, and two for the tip. The newest point only gives
    // the last pair its direction. With one point there is just the tip, which makes no triangle.
    E::sVertex* vertex = engine.AppendVertices(2 * m_count);
    for (unsigned n = 0; n < pairs; ++n) {
        const sPoint& p = Point(n);
        const tVector& q = Point(n + 1).m_position;
        // The cross product is at right angles to both the line of sight and the trail, which
        // turns the ribbon to the camera. With radii 1 and 5, a point of freshness 0.25 gets 1 + 4
        // * 0.75 = 4.
        const tVector side =
            qcBeamAvatar::FacingSide((eye - p.m_position).Cross(q - p.m_position),
                                     m_min_radius + (m_max_radius - m_min_radius) * (1 - p.m_freshness));
        const E::sVertexState shade{
            m_tint.r, m_tint.g, m_tint.b, p.m_freshness * global_alpha, 0, static_cast<float>(n)};
        const tVector left = p.m_position - side;
        const tVector right = p.m_position + side;
        *vertex++ = E::sVertex{left.x, left.y, left.z, shade};
        E::sVertexState far_side = shade;
        far_side.m_u = 1;
        *vertex++ = E::sVertex{right.x, right.y, right.z, far_side};
    }
    // The test keeps an interval of 0 from being divided by.
    const float v = static_cast<float>(pairs) + (m_interval > 0 ? m_countdown / m_interval : 0);
    const E::sVertexState tip_shade{m_tint.r, m_tint.g, m_tint.b, global_alpha, 0.5f, v};
    const tVector tip = WorldPosition();
    *vertex++ = E::sVertex{tip.x, tip.y, tip.z, tip_shade};
    *vertex = E::sVertex{tip.x, tip.y, tip.z, tip_shade};
    engine.End();
    engine.Pop();
}
