/*
 * Draws the cloud as billboards facing the camera: a plain backdrop, then a ring of additive
 * layers from the farthest to the nearest. Build queues the node when there is something to show.
 * Render first measures the camera's turn and the world focus's move, scrolls the shared texture
 * offset and steps the ring, and only then draws. Offset, angle, depth and previous axes carry
 * over from one frame to the next, so Render advances the cloud as well as drawing it.
 */
#include "game/visuals/SceneryAvatars.h"

#include "engine/render/BillBoard.h"
#include "engine/render/GraphicsDevice.h"
#include "engine/render/SceneGraph.h"
#include "engine/utils/Random.h"
#include "engine/world/World.h"

#include <algorithm>
#include <cmath>

template<>
qcCloudAvatar* qcSingleton<qcCloudAvatar>::m_p_instance = nullptr;

KM_DEFINE_CLASS(qcCloudAvatar, KiSceneNode);

namespace
{
typedef KcGraphicsEngine E;
typedef KcGenericVector<float> tVector;

constexpr float default_far_distance = 10000;
constexpr float least_layer_scale = 0.1f;
constexpr float most_layer_scale = 0.3f;

// Into [0, 1) by its floor; an offset that is no number starts again.
float Wrapped(float offset)
{
    if (!std::isfinite(offset)) {
        return 0;
    }
    // The layers tile their texture, so dropping whole units does not show: 2.25 becomes 0.25 and
    // -0.25 becomes 0.75.
    return offset > 1 || offset < 0 ? offset - std::floor(offset) : offset;
}

// Into [0, spacing).
float Remainder(float depth, float spacing)
{
    // fmod keeps the sign of the depth, so -200 with a spacing of 2500 stays -200 and needs one
    // spacing added to become 2300.
    const float r = std::fmod(depth, spacing);
    return r < 0 ? r + spacing : r;
}

tVector Column(const qcCloudAvatar::tMatrix& m, unsigned column)
{
    switch (column) {
    case 0: return tVector(m.m00, m.m10, m.m20);
    case 1: return tVector(m.m01, m.m11, m.m21);
    default: return tVector(m.m02, m.m12, m.m22);
    }
}

// The camera's right, up and forward axes as the columns.
qcCloudAvatar::tMatrix Axes(const E::sCamera& camera)
{
    const tVector& r = camera.m_right;
    const tVector& u = camera.m_up;
    const tVector& f = camera.m_forward;
    return qcCloudAvatar::tMatrix(r.x, u.x, f.x, r.y, u.y, f.y, r.z, u.z, f.z);
}

// A focus move that is no number moves nothing.
tVector WorldFocusDelta()
{
    const KcWorld* world = KcWorld::ActiveWorld();
    const tVector delta = world ? world->GraphicsDeltaFocus() : tVector(KZero);
    return KFinite(delta) ? delta : tVector(KZero);
}
}  // namespace

qcCloudAvatar::qcCloudAvatar()
{
    SetRenderPosition(cloud_render_position);
    for (sLayer& layer : m_layers) {
        layer = RandomLayer();
    }
    // Gives a usable spacing from the start, 10000 * 0.25 = 2500. The density is still 0, so
    // nothing shows until SetDensity raises it.
    SetNebula(default_far_distance, KcString(), KcColour(1.0f, 1.0f, 1.0f));
}

qcCloudAvatar::sLayer qcCloudAvatar::RandomLayer()
{
    sLayer layer;
    layer.m_u = KRandomRange(0, 1);
    layer.m_v = KRandomRange(0, 1);
    layer.m_scale = KRandomRange(least_layer_scale, most_layer_scale);
    return layer;
}

void qcCloudAvatar::SetNebula(float far_distance, const KcString& texture, const KcColour& colour)
{
    m_far_distance = far_distance;
    m_colour = colour;
    m_spacing = far_distance * spacing_share;
    // Distance, colour and spacing are already updated here; only the picture is kept. A picture
    // that came back null is therefore not tried again under the same name.
    if (texture == m_texture) {
        return;
    }
    m_texture = texture;
    m_image = nullptr;
    KiGraphicsDevice* device = KiGraphicsDevice::Instance();
    if (device && !texture.IsEmpty()) {
        m_image = device->CreateTextureImage(texture, KcString(), E::TT_Colour, E::TQ_High, true);
    }
}

// A far distance of 0 (or none a number) would put every layer at the eye
// and divide by a spacing of 0.
bool qcCloudAvatar::IsShown() const
{
    return m_density > 0 && std::isfinite(m_far_distance) && m_far_distance > 0;
}

void qcCloudAvatar::Build(KcSceneGraph& graph)
{
    // FollowCamera divides by the length of this axis, so a camera without one queues nothing. The
    // base Build below runs either way.
    const tVector& right = KcGraphicsEngine::Instance().Camera().m_right;
    if (IsShown() && right.LengthSquared() > 0) {
        graph.PushOntoDisplayList(this);
    }
    KiSceneNode::Build(graph);
}

void qcCloudAvatar::Render(KcGraphicsEngine& engine)
{
    // Tested here too, because the steps below divide by the spacing.
    if (!IsShown()) {
        return;
    }
    engine.Push(E::D_FogEnabled | E::D_FogParameters);
    engine.EnableFog(false);
    const E::sCamera camera = engine.Camera();
    StepLayers(FollowCamera(camera));
    DrawBackdrop(engine, camera);
    DrawLayers(engine, camera);
    engine.Pop();
}

// The turn since the last frame, seen in the previous axes, turns the texture
// by the roll and scrolls it by the pitch and the yaw; the focus's sideways
// motion scrolls it by spacings.
float qcCloudAvatar::FollowCamera(const E::sCamera& camera)
{
    const tMatrix axes = Axes(camera);
    float m[3][3];
    for (unsigned i = 0; i < 3; ++i) {
        for (unsigned j = 0; j < 3; ++j) {
            // Each entry is a current axis measured along a previous one. An unturned camera gives
            // the identity, and so no roll, yaw or pitch.
            m[i][j] = Column(m_previous_axes, i).Dot(Column(axes, j));
        }
    }
    // The new up axis leaning towards the old right is the roll: equal parts of both add 45
    // degrees, about 0.785.
    m_angle += std::atan2(m[0][1], m[1][1]);
    const float c = std::cos(m_angle), s = std::sin(m_angle);
    const float a1[2] = {c, s};
    const float a2[2] = {-s, c};
    const float yaw = std::atan2(m[0][2], m[2][2]);
    const float pitch = std::atan2(m[1][2], m[2][2]);
    const tVector delta = WorldFocusDelta();
    // Sideways motion in units of the spacing: a delta of -250 along the right axis with a spacing
    // of 2500 gives 0.1, a tenth of a tile. Yaw and pitch are added in radians on the same scale,
    // all along the texture axes a1 and a2 as turned by the roll.
    const float x = -delta.Dot(camera.m_right) / camera.m_right.Length() / m_spacing;
    const float y = delta.Dot(camera.m_up) / camera.m_up.Length() / m_spacing;
    m_offset_u += yaw * a1[0] - pitch * a2[0] + x * a1[0] + y * a2[0];
    m_offset_v += yaw * a1[1] - pitch * a2[1] + x * a1[1] + y * a2[1];
    m_offset_u = Wrapped(m_offset_u);
    m_offset_v = Wrapped(m_offset_v);
    m_previous_axes = axes;
    return -delta.Dot(camera.m_forward) / camera.m_forward.Length();
}

// Forward past the nearest layer, it comes back as a new one beyond the
// others; backward past the farthest, it comes back nearest.
void qcCloudAvatar::StepLayers(float forward)
{
    // m_depth is the nearest layer's depth and m_current the index of the farthest. With spacing
    // 2500, depth 100 and a move of 300, the depth goes to -200 and wraps to 2300, and index 0
    // becomes 3. The layer that was second nearest is now nearest at 2300, just where the move put
    // it.
    m_depth -= forward;
    if (m_depth >= 0 && m_depth > m_spacing) {
        // The farthest layer is remade before the index moves on, which makes it the nearest. The
        // other branch moves the index first, so that it lands on the old nearest layer.
        m_layers[m_current] = RandomLayer();
        m_depth = Remainder(m_depth, m_spacing);
        m_current = (m_current + 1) % layer_count;
    } else if (m_depth < 0) {
        m_depth = Remainder(m_depth, m_spacing);
        m_current = (m_current + layer_count - 1) % layer_count;
        m_layers[m_current] = RandomLayer();
    }
}

void qcCloudAvatar::DrawBackdrop(KcGraphicsEngine& engine, const E::sCamera& camera)
{
    static const E::sPolygonState state(E::C_None, E::B_AlphaPlusInvAlpha, E::ZT_LessEqual, true, true,
                                        E::sTexture(nullptr));
    engine.SetPolygonState(state);
    engine.SetAlpha(m_density);
    engine.SetColour(m_colour);
    KcBillBoard::Begin();
    // The size grows with the distance, so the backdrop covers the same share of the view at any
    // far distance.
    KcBillBoard::Add(WorldPosition() + camera.m_forward * m_far_distance, m_far_distance * camera.m_tan_half_fov, 0);
    KcBillBoard::End();
}

// With spacing 2500 the alpha rises from 0 at the eye to 1 at 2500, holds until 5000 and falls to
// 0 at 10000; 1250 and 7500 both give 0.5. Layers are remade at the two ends, where they are
// invisible, so the swap does not show.
float qcCloudAvatar::LayerFade(float depth, float spacing)
{
    if (depth > 4 * spacing) {
        return 0;
    }
    float alpha = 1;
    if (depth > 2 * spacing) {
        alpha *= 1 - (depth - 2 * spacing) / (2 * spacing);
    }
    if (depth < spacing) {
        alpha *= std::clamp(depth / spacing, 0.0f, 1.0f);
    }
    return alpha;
}

void qcCloudAvatar::DrawLayers(KcGraphicsEngine& engine, const E::sCamera& camera)
{
    static const E::sPolygonState state(E::C_None, E::B_AlphaPlusOne, E::ZT_LessEqual, false, true,
                                        E::sTexture(nullptr, E::TA_Tile, E::TA_Tile, E::TF_Linear));
    // A copy, since the picture changes with the nebula while the static state is shared. No
    // colour is set here: the layers follow DrawBackdrop, which sets it.
    E::sPolygonState polygon = state;
    polygon.m_texture.SetImage(m_image.Get());
    engine.SetPolygonState(polygon);
    const float t = camera.m_tan_half_fov;
    const float c = std::cos(m_angle), s = std::sin(m_angle);
    const float near_distance = engine.NearClipPlane();
    const tVector origin = WorldPosition();
    float d = 3 * m_spacing + m_depth;
    KcBillBoard::Begin();
    for (unsigned n = 0; n < layer_count; ++n, d -= m_spacing) {
        const sLayer& layer = m_layers[(m_current + n) % layer_count];
        engine.SetAlpha(std::clamp(LayerFade(d, m_spacing) * m_density * layer_alpha, 0.0f, 1.0f));
        // Half the picture's width in tiles. It grows with depth, so the pattern keeps its size in
        // space: depth 5000, tangent 1, spacing 2500 and scale 0.2 give 0.4, or 0.8 of a tile
        // across.
        const float k = d * t / m_spacing * layer.m_scale;
        const float u = m_offset_u + layer.m_u, v = m_offset_v + layer.m_v;
        // o + k (A2 - A1), o + k (A1 + A2), o - k (A1 + A2), o + k (A1 - A2).
        const float uv[8] = {u + k * (-s - c), v + k * (c - s), u + k * (c - s), v + k * (s + c),
                             u - k * (c - s),  v - k * (s + c), u + k * (c + s), v + k * (s - c)};
        // The near clip distance is added to the position alone, so a layer at depth 0 lies on the
        // near plane and not at the eye.
        KcBillBoard::Add(origin + camera.m_forward * (d + near_distance), d * t, 0, uv);
    }
    KcBillBoard::End();
}
