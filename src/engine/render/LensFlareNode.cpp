/*
 * Draws a flare as camera-facing quads in two passes: Render adds the flare itself with its streak
 * and white centre, and PostRender adds the reflections. Both begin with PrepareDraw, which works
 * out size and alpha from the envelope, the depth and the options, or ends the pass. Prepare moves
 * the envelope's time on, and Build decides whether the node goes on the display list. The polygon
 * state and both textures are shared by every node and counted by AcquireTextures and
 * ReleaseTextures, so the two calls have to balance.
 */
#include "engine/render/LensFlareNode.h"

#include "engine/render/GraphicsDevice.h"
#include "engine/render/SceneGraph.h"
#include "engine/utils/Class.h"
#include "engine/utils/NativeTime.h"

#include <cmath>

KM_DEFINE_CLASS(KcLensFlareNode, KiSceneNode);

const char* const KcLensFlareNode::m_texture_url = "texture:/images/sfx/lens_flares";
const char* const KcLensFlareNode::m_reflection_texture_url = "texture:/images/sfx/lens_reflections";
// Entry n of a row belongs to point n in AddQuad. The first row steps along v before u and the
// others along u before v, so the first quarter appears mirrored about its diagonal compared with
// the others.
const KcLensFlareNode::sTexCoord KcLensFlareNode::m_tex_coords[style_count][4] = {
    {{0, 0}, {0, 0.5f}, {0.5f, 0.5f}, {0.5f, 0}},
    {{0.5f, 0}, {1, 0}, {1, 0.5f}, {0.5f, 0.5f}},
    {{0, 0.5f}, {0.5f, 0.5f}, {0.5f, 1}, {0, 1}},
    {{0.5f, 0.5f}, {1, 0.5f}, {1, 1}, {0.5f, 1}}};
// These index m_tex_coords directly, without the range check that StyleCorners makes, so each has
// to stay within 0 to 3.
const int KcLensFlareNode::m_reflection_elements[reflection_element_count] = {1, 2, 0, 0, 0, 2, 1, 3};
const float KcLensFlareNode::m_reflection_element_scales[reflection_element_count] = {7.5f, 6.2f, 4.1f, 2.9f,
                                                                                      3.8f, 5.0f, 5.2f, 10.0f};
float KcLensFlareNode::m_global_anamorphic_distortion = 1.0f;
unsigned KcLensFlareNode::m_texture_refs = 0;

namespace
{
typedef KcGraphicsEngine E;

const float negligible = 0.000001f;
const unsigned flare_render_position = 20;

// Additive, two-sided, depth-tested but not written. The flare texture is
// bound here; the reflection texture beside it.
E::sPolygonState& FlarePolygonState()
{
    // Made on first use and never deleted, so a node destroyed while the program shuts down can
    // still reach it in ReleaseTextures.
    static E::sPolygonState* state = [] {
        E::sPolygonState* made =
            new E::sPolygonState(E::C_None, E::B_OnePlusOne, E::ZT_LessEqual, false, false, E::sTexture());
        made->m_texture.m_address_u = E::TA_Clamp;
        made->m_texture.m_address_v = E::TA_Clamp;
        made->m_texture.m_filter = E::TF_Linear;
        return made;
    }();
    return *state;
}

E::sTexture& ReflectionTexture()
{
    static E::sTexture* texture = new E::sTexture();
    return *texture;
}

KiTextureImage* LoadTexture(const char* url)
{
    // The device is used without a test: AcquireTextures calls this only once Instance has
    // returned one.
    KiGraphicsDevice* device = KiGraphicsDevice::Instance();
    return device->CreateTextureImage(url, "", E::TT_Colour, E::TQ_High, false);
}

// A style outside the table reads as the first.
const KcLensFlareNode::sTexCoord* StyleCorners(int style)
{
    const bool known = style >= 0 && style < static_cast<int>(KcLensFlareNode::style_count);
    return KcLensFlareNode::m_tex_coords[known ? style : 0];
}

void SetSquaredColour(E& engine, const KcColour& colour, float factor)
{
    // Squaring darkens the middle tones and leaves 0 and 1 alone: at factor 1, a channel of 0.5 is
    // drawn as 0.25.
    engine.SetColour(colour.r * colour.r * factor, colour.g * colour.g * factor, colour.b * colour.b * factor);
}
}  // namespace

KcLensFlareNode::KcLensFlareNode()
    : m_style(1), m_colour(1.0f, 1.0f, 1.0f), m_anamorphic_distortion(1.0f), m_alpha(1.0f), m_nominal_distance(0),
      m_options(0), m_time(0)
{
    SetRenderPosition(flare_render_position);
    AcquireTextures();
}

// The copy's time starts at 0, so its intensity envelope plays from the beginning. It acquires the
// textures for itself because its destructor releases them once.
KcLensFlareNode::KcLensFlareNode(const KcLensFlareNode& other)
    : KiSceneNode(other), m_style(other.m_style), m_colour(other.m_colour),
      m_anamorphic_distortion(other.m_anamorphic_distortion), m_intensity(other.m_intensity), m_alpha(other.m_alpha),
      m_nominal_distance(other.m_nominal_distance), m_options(other.m_options), m_time(0)
{
    AcquireTextures();
}

KcLensFlareNode::~KcLensFlareNode()
{
    ReleaseTextures();
}

// The textures are made by the first node that finds a device, and let go
// with the last node.
void KcLensFlareNode::AcquireTextures()
{
    // The count goes up even when there is no device yet, which keeps it in step with the
    // releases. The image is then still unset, so a later acquire tries again.
    ++m_texture_refs;
    E::sTexture& flare = FlarePolygonState().m_texture;
    if (!flare.Image() && KiGraphicsDevice::Instance()) {
        flare.SetImage(LoadTexture(m_texture_url));
        ReflectionTexture().SetImage(LoadTexture(m_reflection_texture_url));
    }
}

void KcLensFlareNode::ReleaseTextures()
{
    // With the images cleared, the next acquire finds none and loads both again.
    if (--m_texture_refs == 0) {
        FlarePolygonState().m_texture.SetImage(nullptr);
        ReflectionTexture().SetImage(nullptr);
    }
}

KcLensFlareNode* KcLensFlareNode::Clone() const
{
    return new KcLensFlareNode(*this);
}

void KcLensFlareNode::Serialise(KcArchive&) {}

void KcLensFlareNode::SetIntensity(float intensity)
{
    // Without the clear, keys of an earlier envelope would go on shaping the value.
    m_intensity.Clear();
    m_intensity.AddKeyframe(0, intensity, false);
}

void KcLensFlareNode::GetStyleTexture(int style, KiTextureImage*& texture, const sTexCoord*& corners)
{
    texture = FlarePolygonState().m_texture.Image();
    corners = StyleCorners(style);
}

void KcLensFlareNode::Prepare()
{
    // Time moves here and not in the drawing, so both passes after one Prepare read the same
    // intensity.
    m_time += KnTimeWin32::GameDeltaTimeSeconds();
    KiSceneNode::Prepare();
}

void KcLensFlareNode::Build(KcSceneGraph& graph)
{
    // Without O_WorldSized the drawn size grows with depth and has no tie to WorldRadius, so
    // failing the radius test does not keep such a flare off the list.
    const bool visible = DoIsVisible(WorldRadius());
    if (visible || !(m_options & O_WorldSized)) {
        graph.PushOntoDisplayList(this);
        if (visible && (m_options & O_Reflections)) {
            graph.PopFromDisplayList(this);
        }
    }
    KiSceneNode::Build(graph);
}

// The size and alpha hold finished values only when this returns true.
bool KcLensFlareNode::PrepareDraw(E& engine, float& size, float& alpha)
{
    const float z = engine.TransformWorldToCameraZ(WorldPosition());
    if (z < engine.NearClipPlane() || z > engine.FarClipPlane()) {
        return false;
    }
    float intensity = m_intensity.GetValue(m_time);
    if (std::fabs(intensity) < negligible) {
        return false;
    }
    alpha = m_alpha;
    if (m_options & O_ScaleByWorldZ) {
        const float s = WorldScale().z;
        if (std::fabs(s) < negligible) {
            return false;
        }
        // Below a scale of 0.5 the flare also fades: 0.25 halves alpha, and at 0.5 the factor
        // reaches 1, so there is no jump.
        if (s < 0.5f) {
            alpha *= 2 * s;
        }
        intensity *= s;
    }
    // Growing with depth cancels the perspective division, so the flare keeps its size on screen.
    size = intensity * z;
    if (m_options & O_WorldSized) {
        // With k at 0.02 the flare becomes a point beyond depth 20 and vanishes beyond 60. The
        // cull test has to come first, or everything past 60 would still be drawn as a point.
        const float k = engine.Camera().m_tan_half_fov * m_nominal_distance * intensity;
        if (m_cull_detail * k < z) {
            return false;
        }
        if (m_point_detail * k < z) {
            DrawPoint(engine);
            return false;
        }
        size = k;
    }
    if (m_options & O_Directional) {
        const tMatrix& axes = WorldOrientation();
        // Gives 1 when the flare's z axis points against the camera's forward direction, 0.5 when
        // side on and 0 when both point the same way.
        const float facing = (1 - tVector(axes.m20, axes.m21, axes.m22).Dot(engine.Camera().m_forward)) / 2;
        if (std::fabs(facing) < negligible) {
            return false;
        }
        size *= facing;
    }
    return true;
}

// Far off, the flare is one untextured point at the node's origin.
void KcLensFlareNode::DrawPoint(E& engine) const
{
    // A copy is changed, so the shared state keeps its texture and blending for the other flares.
    E::sPolygonState state = FlarePolygonState();
    state.m_texture.SetImage(nullptr);
    state.m_blend = E::B_None;
    engine.SetPolygonState(state);
    SetSquaredColour(engine, m_colour, 1);
    engine.Begin(E::PT_Points);
    engine.AddVertex(0, 0, 0);
    engine.End();
}

// Two triangles over centre ± right ± up, corners 0, 1, 3 and 3, 1, 2.
void KcLensFlareNode::AddQuad(E& engine, const tVector& centre, const tVector& right, const tVector& up,
                              const sTexCoord* corners)
{
    const tVector points[4] = {centre - right - up, centre + right - up, centre + right + up, centre - right + up};
    for (unsigned corner : {0u, 1u, 3u, 3u, 1u, 2u}) {
        engine.SetTexCoord(corners[corner].m_u, corners[corner].m_v);
        engine.AddVertex(points[corner]);
    }
}

void KcLensFlareNode::Render(E& engine)
{
    float size = 0, alpha = 0;
    if (!PrepareDraw(engine, size, alpha)) {
        return;
    }
    const E::sCamera& camera = engine.Camera();
    // A half height, as AddQuad goes this far to either side of the centre. Distortion stretches
    // the width only.
    const float height = m_intensity_scale * size;
    const float width = height * m_global_anamorphic_distortion * m_anamorphic_distortion;
    const tVector right = camera.m_right * width;
    const tVector up = camera.m_up * height;
    const tVector centre = WorldPosition();
    const sTexCoord* corners = StyleCorners(m_style);

    // The corners are already in world coordinates; the node's own transform would move them
    // twice.
    engine.SetIdentityTransform();
    engine.SetPolygonState(FlarePolygonState());
    engine.Begin(E::PT_TriangleList);
    SetSquaredColour(engine, m_colour, alpha);
    AddQuad(engine, centre, right, up, corners);
    const bool streak =
        (m_options & O_Streak) || (!(m_options & O_WorldSized) && m_global_anamorphic_distortion > 1.0f);
    // The streak is blue, a sixth of the height, and uses the first quarter whatever the style.
    if (streak) {
        engine.SetColour(0, 0, alpha);
        AddQuad(engine, centre, right, up * m_anamorphic_streak_width_ratio, m_tex_coords[0]);
    }
    // Rises from 0 at alpha 0.25 to about 1 at alpha 1; an alpha of 0.5 gives about 0.33.
    const float white = (alpha - 0.25f) * 1.333333f;
    if ((m_options & O_WhiteCentre) && white > 0) {
        engine.SetColour(white, white, white);
        AddQuad(engine, centre, right * m_white_centre_size_ratio, up * m_white_centre_size_ratio, corners);
    }
    engine.End();
}

// The reflections run from the flare through the screen centre and a fifth
// beyond it.
void KcLensFlareNode::PostRender()
{
    E& engine = E::Instance();
    float size = 0, alpha = 0;
    if (!PrepareDraw(engine, size, alpha)) {
        return;
    }
    const E::sCamera& camera = engine.Camera();
    const tVector centre = WorldPosition();
    const tVector to_eye = camera.m_eye - centre;
    // Keeps only the part of the way to the eye that lies across the view, so the elements stay at
    // the flare's depth. Element n stands at 0.15 * (n + 1) of that way: 0.15 for the first, 1.2
    // for the last.
    const tVector step = (camera.m_right * to_eye.Dot(camera.m_right) + camera.m_up * to_eye.Dot(camera.m_up)) * 0.15f;

    E::sPolygonState state = FlarePolygonState();
    state.m_texture.SetImage(ReflectionTexture().Image());
    engine.SetIdentityTransform();
    engine.SetPolygonState(state);
    engine.Begin(E::PT_TriangleList);
    KcColour colour = KcColour::LERP(m_colour, KcColour::White(), 0.3f);
    colour *= 0.3f * alpha;
    engine.SetColour(colour);
    for (unsigned n = 0; n < reflection_element_count; ++n) {
        // Sizes come from the table alone, 7.5 giving a half width of 3. The size from PrepareDraw
        // is not used, so intensity decides whether reflections appear, not how large they are.
        const float half = 0.4f * m_reflection_element_scales[n];
        AddQuad(engine, centre + step * static_cast<float>(n + 1), camera.m_right * half, camera.m_up * half,
                m_tex_coords[m_reflection_elements[n]]);
    }
    engine.End();
}
