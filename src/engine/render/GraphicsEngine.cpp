#include "engine/render/GraphicsEngine.h"

#include "engine/gui/Font.h"
#include "engine/render/GraphicsDevice.h"
#include "engine/render/TextureImage.h"
#include "engine/utils/String.h"

#include <cmath>
#include <vector>

KM_DEFINE_CLASS(KcGraphicsEngine, KcObject);

namespace
{
constexpr float full_turn = 6.2831855f;
constexpr float line_depth = 0.5f;
constexpr float text_depth = 0.1f;
constexpr unsigned transform_group = 0x7f;

// A comparison with a NaN counts as equal, so a NaN never forces a resend.
bool Same(float a, float b)
{
    return !(a < b) && !(a > b);
}

bool Same(const KcGraphicsEngine::tMatrix& a, const KcGraphicsEngine::tMatrix& b)
{
    const float* pa = &a.m00;
    const float* pb = &b.m00;
    for (unsigned i = 0; i < 16; ++i) {
        if (!Same(pa[i], pb[i])) {
            return false;
        }
    }
    return true;
}

float Ratio(float a, float b)
{
    return b != 0.0f ? a / b : 0.0f;
}
}  // namespace

KcGraphicsEngine::sCamera::sCamera()
    : m_tan_half_fov(std::tan(0.35f)), m_cot_half_fov(1.0f / std::tan(0.35f)), m_sec_half_fov(1.0f / std::cos(0.35f))
{}

KcGraphicsEngine::sTexture::sTexture(KiTextureImage* image) : m_p_image(image)
{
    if (m_p_image) {
        m_p_image->IncRef();
    }
}

KcGraphicsEngine::sTexture::sTexture(const sTexture& other) : sTexture(other.m_p_image) {}

KcGraphicsEngine::sTexture& KcGraphicsEngine::sTexture::operator=(const sTexture& other)
{
    KiTextureImage* const old = m_p_image;
    m_p_image = other.m_p_image;
    if (m_p_image) {
        m_p_image->IncRef();
    }
    if (old) {
        old->DecRef();
    }
    return *this;
}

KcGraphicsEngine::sTexture::~sTexture()
{
    if (m_p_image) {
        m_p_image->DecRef();
    }
}

KcGraphicsEngine& KcGraphicsEngine::Instance()
{
    static KcGraphicsEngine engine;
    return engine;
}

KcGraphicsEngine::KcGraphicsEngine()
{
    SetViewportToWindow();
    DispatchState(true);
}

KcGraphicsEngine::~KcGraphicsEngine() = default;

// ---------------------------------------------------------------- state

void KcGraphicsEngine::SetCull(eCull cull)
{
    m_requested.m_polygon.m_cull = cull;
    Mark(D_Cull);
}

void KcGraphicsEngine::SetBlend(eBlend blend)
{
    m_requested.m_polygon.m_blend = blend;
    Mark(D_Blend);
}

void KcGraphicsEngine::SetZTest(eZTest test)
{
    m_requested.m_polygon.m_z_test = test;
    Mark(D_ZTest);
}

void KcGraphicsEngine::SetZWrite(bool write)
{
    m_requested.m_polygon.m_z_write = write;
    Mark(D_ZWrite);
}

void KcGraphicsEngine::SetUseTextureAlpha(bool use)
{
    m_requested.m_polygon.m_use_texture_alpha = use;
    Mark(D_UseTextureAlpha);
}

void KcGraphicsEngine::SetTextureImage(KiTextureImage* image)
{
    m_requested.m_polygon.m_texture = sTexture(image);
    Mark(D_TextureImage);
}

void KcGraphicsEngine::SetGlobalAlpha(float alpha)
{
    m_requested.m_global_alpha = alpha;
    Mark(D_GlobalAlpha);
}

void KcGraphicsEngine::Push(unsigned mask)
{
    sPushed saved;
    saved.m_mask = mask;
    saved.m_local_to_world = m_requested.m_local_to_world;
    saved.m_camera = m_requested.m_camera;
    saved.m_viewport = m_requested.m_viewport;
    saved.m_clip_planes = m_requested.m_clip_planes;
    saved.m_polygon = m_requested.m_polygon;
    saved.m_global_alpha = m_requested.m_global_alpha;
    m_pushed.Push(saved);
}

void KcGraphicsEngine::Pop()
{
    // An unmatched Pop is a caller's error: it restores nothing.
    if (m_pushed.Count() == 0) {
        return;
    }
    const sPushed saved = m_pushed.Top();
    m_pushed.Pop();
    const unsigned mask = saved.m_mask;
    if (mask & D_LocalToWorld) {
        SetTransform(saved.m_local_to_world);
    }
    if (mask & D_Camera) {
        SetCamera(saved.m_camera);
    }
    if (mask & D_Viewport) {
        SetViewport(saved.m_viewport, false);
    }
    if (mask & D_ClipPlanes) {
        m_requested.m_clip_planes = saved.m_clip_planes;
        Mark(D_Camera);
    }
    if (mask & D_PolygonGroup) {
        m_requested.m_polygon = saved.m_polygon;
        Mark(D_PolygonGroup);
    }
    if (mask & D_GlobalAlpha) {
        SetGlobalAlpha(saved.m_global_alpha);
    }
}

void KcGraphicsEngine::CheckDirtyStates(unsigned mask)
{
    const sState& r = m_requested;
    const sState& m = m_mirror;
    const sPolygonState& rp = r.m_polygon;
    const sPolygonState& mp = m.m_polygon;
    const struct
    {
        unsigned m_bit;
        bool m_same;
    } checks[] = {
        {D_LocalToWorld, Same(r.m_local_to_world, m.m_local_to_world)},
        {D_WorldToCamera, Same(r.m_world_to_camera, m.m_world_to_camera)},
        {D_Projection, Same(r.m_projection, m.m_projection)},
        {D_AddressPixels, r.m_address_pixels == m.m_address_pixels},
        {D_Viewport, r.m_viewport == m.m_viewport},
        {D_ClipPlanes,
         Same(r.m_clip_planes.m_near, m.m_clip_planes.m_near) && Same(r.m_clip_planes.m_far, m.m_clip_planes.m_far)},
        {D_Cull, rp.m_cull == mp.m_cull},
        {D_Blend, rp.m_blend == mp.m_blend},
        {D_ZTest, rp.m_z_test == mp.m_z_test},
        {D_ZWrite, rp.m_z_write == mp.m_z_write},
        {D_UseTextureAlpha, rp.m_use_texture_alpha == mp.m_use_texture_alpha},
        {D_TextureImage, rp.m_texture.Image() == mp.m_texture.Image()},
        {D_GlobalAlpha, Same(r.m_global_alpha, m.m_global_alpha)},
    };
    if (m_dirty == 0) {
        return;
    }
    for (const auto& check : checks) {
        if ((mask & check.m_bit) && check.m_same) {
            m_dirty &= ~check.m_bit;
        }
    }
}

void KcGraphicsEngine::DispatchState(bool force)
{
    UpdateCamera();
    KiGraphicsDevice* device = KiGraphicsDevice::Instance();
    if (force) {
        Mark(D_All);
    } else if (m_device_stale) {
        Mark(D_PolygonGroup);
        if (device) {
            device->ResetSceneState();
        }
        m_device_stale = false;
    } else {
        CheckDirtyStates(D_All);
    }
    if (m_dirty == 0) {
        return;
    }
    if (device) {
        DispatchTransforms(*device);
        DispatchPolygonState(*device);
    }
    if (m_dirty & D_Viewport) {
        m_clear_depth = false;
    }
    m_dirty = 0;
    m_mirror = m_requested;
}

void KcGraphicsEngine::DispatchTransforms(KiGraphicsDevice& device)
{
    if (!(m_dirty & transform_group)) {
        return;
    }
    if (m_dirty & D_LocalToWorld) {
        device.SetTransform(KiGraphicsDevice::T_LocalToWorld, m_requested.m_local_to_world);
    }
    if (m_dirty & D_WorldToCamera) {
        device.SetTransform(KiGraphicsDevice::T_WorldToCamera, m_requested.m_world_to_camera);
    }
    if (m_dirty & D_Projection) {
        device.SetTransform(KiGraphicsDevice::T_Projection, m_requested.m_projection);
    }
    if (m_dirty & D_AddressPixels) {
        device.SetAddressPixels(m_requested.m_address_pixels);
    }
    if (m_dirty & D_Viewport) {
        device.SetViewport(m_requested.m_viewport, m_clear_depth);
    }
}

void KcGraphicsEngine::DispatchPolygonState(KiGraphicsDevice& device)
{
    if (!(m_dirty & D_PolygonGroup)) {
        return;
    }
    const sPolygonState& p = m_requested.m_polygon;
    if (m_dirty & D_Cull) {
        device.SetCull(p.m_cull);
    }
    if (m_dirty & D_Blend) {
        device.SetBlend(p.m_blend);
    }
    if (m_dirty & D_ZTest) {
        device.SetZTest(p.m_z_test);
    }
    if (m_dirty & D_ZWrite) {
        device.SetZWrite(p.m_z_write);
    }
    if (m_dirty & D_UseTextureAlpha) {
        device.SetUseTextureAlpha(p.m_use_texture_alpha);
    }
    if (m_dirty & D_TextureImage) {
        device.SetTextureImage(p.m_texture.Image());
    }
}

// ---------------------------------------------------------------- cameras and transforms

void KcGraphicsEngine::SetTransform(const tMatrix& local_to_world)
{
    m_requested.m_local_to_world = local_to_world;
    Mark(D_LocalToWorld);
}

void KcGraphicsEngine::SetCamera(const sCamera& camera)
{
    m_requested.m_camera = camera;
    m_requested.m_address_pixels = camera.m_address_pixels;
    Mark(D_Camera | D_AddressPixels);
}

void KcGraphicsEngine::SetPixelCamera()
{
    sCamera camera;
    camera.m_up = tVector(0, -1, 0);
    camera.m_field_of_view = static_cast<float>(m_requested.m_viewport.m_width);
    camera.m_tan_half_fov = camera.m_cot_half_fov = camera.m_sec_half_fov = 0.0f;
    camera.m_orthographic = true;
    camera.m_address_pixels = true;
    SetCamera(camera);
}

void KcGraphicsEngine::SetClipPlanes(float near_distance, float far_distance)
{
    m_requested.m_clip_planes.m_near = near_distance;
    m_requested.m_clip_planes.m_far = far_distance;
    Mark(D_Camera);
}

void KcGraphicsEngine::SetViewport(const sViewport& viewport, bool clear_depth)
{
    sState& s = m_requested;
    s.m_viewport = viewport;
    m_clear_depth = clear_depth;
    const float w = static_cast<float>(viewport.m_width);
    const float h = static_cast<float>(viewport.m_height);
    s.m_aspect = Ratio(w, h);
    s.m_inverse_aspect = Ratio(h, w);
    s.m_half_width = w / 2;
    s.m_half_height = h / 2;
    Mark(D_Viewport);
}

void KcGraphicsEngine::SetViewportToWindow()
{
    KiGraphicsDevice* device = KiGraphicsDevice::Instance();
    sViewport viewport;
    if (device) {
        viewport.m_width = static_cast<int>(device->Width());
        viewport.m_height = static_cast<int>(device->Height());
    }
    SetViewport(viewport, false);
}

const KcGraphicsEngine::tMatrix& KcGraphicsEngine::WorldToCamera()
{
    UpdateCamera();
    return m_requested.m_world_to_camera;
}

const KcGraphicsEngine::tMatrix& KcGraphicsEngine::CameraToScreen()
{
    UpdateCamera();
    return m_requested.m_projection;
}

const KcGraphicsEngine::tMatrix& KcGraphicsEngine::WorldToScreen()
{
    UpdateCamera();
    if (m_world_to_screen_dirty) {
        m_world_to_screen = m_requested.m_world_to_camera * m_requested.m_projection;
        m_world_to_screen_dirty = false;
    }
    return m_world_to_screen;
}

void KcGraphicsEngine::UpdateCamera()
{
    if (!(m_dirty & D_Camera)) {
        return;
    }
    BuildCameraMatrix();
    BuildProjectionMatrix();
    m_dirty = (m_dirty & ~D_Camera) | D_WorldToCamera | D_Projection;
    m_world_to_screen_dirty = true;
}

void KcGraphicsEngine::BuildCameraMatrix()
{
    const sCamera& c = m_requested.m_camera;
    const tVector &r = c.m_right, &u = c.m_up, &f = c.m_forward;
    m_requested.m_world_to_camera = tMatrix(r.x, u.x, f.x, 0, r.y, u.y, f.y, 0, r.z, u.z, f.z, 0, -r.Dot(c.m_eye),
                                            -u.Dot(c.m_eye), -f.Dot(c.m_eye), 1);
}

void KcGraphicsEngine::BuildProjectionMatrix()
{
    const sCamera& c = m_requested.m_camera;
    const float a = m_requested.m_aspect;
    tMatrix& p = m_requested.m_projection;
    p.SetZero();
    if (c.m_orthographic) {
        const float s = 2.0f / c.m_field_of_view;
        p.m00 = s;
        p.m11 = a * s;
        p.m22 = 1;
        p.m30 = -1;
        p.m31 = 1;
        p.m33 = 1;
        return;
    }
    const float n = m_requested.m_clip_planes.m_near;
    const float d = m_requested.m_clip_planes.m_far;
    const float cot = 1.0f / std::tan(c.m_field_of_view / 2);
    p.m00 = cot;
    p.m11 = a * cot;
    p.m22 = d / (d - n);
    p.m23 = 1;
    p.m32 = -n * d / (d - n);
}

bool KcGraphicsEngine::TransformToViewport(const tMatrix& m, tVector& point) const
{
    const tVector p = point;
    const float d = p.x * m.m02 + p.y * m.m12 + p.z * m.m22 + m.m32;
    const float x = (p.x * m.m00 + p.y * m.m10 + p.z * m.m20 + m.m30) / d;
    const float y = (p.x * m.m01 + p.y * m.m11 + p.z * m.m21 + m.m31) / d;
    point.Set((x + 1) * m_requested.m_half_width, (1 - y) * m_requested.m_half_height, d);
    const sClipPlanes& c = m_requested.m_clip_planes;
    return c.m_near <= d && d <= c.m_far && -1 <= x && x <= 1 && -1 <= y && y <= 1;
}

void KcGraphicsEngine::TransformToViewport(const tMatrix& screen, KcArray<tVector>& points) const
{
    for (unsigned i = 0; i < points.Count(); ++i) {
        TransformToViewport(screen, points[i]);
    }
}

bool KcGraphicsEngine::OutsideViewFrustrum(const tVector& point)
{
    tVector c = point;
    c *= WorldToCamera();
    const sClipPlanes& planes = m_requested.m_clip_planes;
    if (!(c.z >= planes.m_near) || c.z > planes.m_far) {
        return true;
    }
    const float t = c.z * m_requested.m_camera.m_tan_half_fov;
    const float ty = t * m_requested.m_inverse_aspect;
    return c.x > t || c.x < -t || c.y > ty || c.y < -ty;
}

bool KcGraphicsEngine::OutsideViewFrustrum(const tVector& centre, float radius)
{
    if (radius < 1e-6f) {
        return OutsideViewFrustrum(centre);
    }
    tVector c = centre;
    c *= WorldToCamera();
    const sClipPlanes& planes = m_requested.m_clip_planes;
    const sCamera& camera = m_requested.m_camera;
    const float r = radius * camera.m_sec_half_fov;
    const float t = c.z * camera.m_tan_half_fov;
    const float ty = t * m_requested.m_inverse_aspect;
    return c.z + radius < planes.m_near || c.z - radius > planes.m_far || c.x - r > t || c.x + r < -t || c.y - r > ty ||
           c.y + r < -ty;
}

// ---------------------------------------------------------------- immediate mode

void KcGraphicsEngine::SetColour(const KcColour& colour)
{
    SetColour(colour.r, colour.g, colour.b);
}

void KcGraphicsEngine::SetColour(float r, float g, float b)
{
    sVertexState& v = m_requested.m_vertex;
    v.m_r = r;
    v.m_g = g;
    v.m_b = b;
}

KcColour KcGraphicsEngine::Colour() const
{
    const sVertexState& v = m_requested.m_vertex;
    return KcColour(v.m_r, v.m_g, v.m_b);
}

void KcGraphicsEngine::SetAlpha(float alpha)
{
    m_requested.m_vertex.m_alpha = alpha * m_requested.m_global_alpha;
}

void KcGraphicsEngine::SetTexCoord(float u, float v)
{
    m_requested.m_vertex.m_u = u;
    m_requested.m_vertex.m_v = v;
}

void KcGraphicsEngine::Begin(ePrimitiveType type)
{
    m_primitive_type = type;
    m_vertices.Clear(false);
}

void KcGraphicsEngine::AddVertex(float x, float y, float z)
{
    AddVertex(sVertex{x, y, z, m_requested.m_vertex});
}

void KcGraphicsEngine::AddVertex(const tVector& position)
{
    AddVertex(position.x, position.y, position.z);
}

void KcGraphicsEngine::AddVertex(const sVertex& vertex)
{
    m_vertices.Add(vertex);
}

void KcGraphicsEngine::End()
{
    if (m_vertices.Count() == 0) {
        return;
    }
    const float global_alpha = m_requested.m_global_alpha;
    if (global_alpha == 0.0f) {
        return;
    }
    const eBlend blend = m_requested.m_polygon.m_blend;
    const bool translucent = global_alpha < 1.0f;
    if (translucent) {
        Translucent(blend);
    }
    DispatchState(false);
    if (KiGraphicsDevice* device = KiGraphicsDevice::Instance()) {
        device->DrawImmediate(m_primitive_type, m_vertices);
    }
    if (m_requested.m_polygon.m_blend != blend) {
        SetBlend(blend);
    }
}

void KcGraphicsEngine::Translucent(eBlend blend)
{
    if (blend == B_None) {
        SetBlend(B_AlphaPlusInvAlpha);
    } else if (blend == B_OnePlusOne) {
        SetBlend(B_AlphaPlusOne);
    }
}

// ---------------------------------------------------------------- 2D drawing

void KcGraphicsEngine::SetLineWidth(float width)
{
    m_line_width = width;
}

void KcGraphicsEngine::SetLineFadeWidth(float width)
{
    m_line_fade_width = width;
}

void KcGraphicsEngine::SetChordTolerance(float tolerance)
{
    m_chord_tolerance_squared = tolerance * tolerance;
}

void KcGraphicsEngine::AddVertexWithAlpha(float x, float y, float alpha)
{
    sVertex v{x, y, line_depth, m_requested.m_vertex};
    v.m_state.m_alpha = alpha;
    AddVertex(v);
}

void KcGraphicsEngine::DrawLines(const float* points, unsigned n)
{
    const float w = m_line_width;
    const float fade = m_line_fade_width;
    if (w == 1.0f && fade == 0.0f) {
        Begin(PT_LineStrip);
        for (unsigned i = 0; i <= n; ++i) {
            AddVertex(points[2 * i], points[2 * i + 1], line_depth);
        }
        End();
        return;
    }
    // SetAlpha has already applied the global alpha; applying it again would
    // fade translucent lines twice.
    const float alpha = m_requested.m_vertex.m_alpha;
    if (fade == 0.0f) {
        RenderLines(points, n, alpha, alpha, 0.0f, w);
        return;
    }
    DrawSoftOutline(points, n, w / 2);
    RenderLines(points, n, alpha, alpha, 0.0f, w);
    RenderLines(points, n, alpha, 0.0f, -w / 2 - fade / 2, fade);
}

void KcGraphicsEngine::DrawSoftOutline(const float* points, unsigned n, float inner_offset)
{
    const float fade = m_line_fade_width;
    RenderLines(points, n, 0.0f, m_requested.m_vertex.m_alpha, inner_offset + fade / 2, fade);
}

void KcGraphicsEngine::RenderLines(const float* points, unsigned n, float alpha_plus, float alpha_minus, float offset,
                                   float width)
{
    // Points equal to their successor add nothing but a zero-length segment.
    KcArray<KcPoint<float>> p(n + 1);
    for (unsigned i = 0; i <= n; ++i) {
        const KcPoint<float> point(points[2 * i], points[2 * i + 1]);
        const bool last = i == n;
        if (last || !(point == KcPoint<float>(points[2 * i + 2], points[2 * i + 3]))) {
            p.Add(point);
        }
    }
    const unsigned count = p.Count();
    if (count < 2) {
        return;
    }
    KcArray<KcPoint<float>> normals(count - 1);
    for (unsigned i = 0; i + 1 < count; ++i) {
        const float dx = p[i + 1].x - p[i].x, dy = p[i + 1].y - p[i].y;
        const float length = std::sqrt(dx * dx + dy * dy);
        normals.Add(KcPoint<float>(dy / length, -dx / length));
    }
    const bool closed = p[0] == p[count - 1];
    const float lo = offset - width / 2, hi = offset + width / 2;
    Begin(PT_TriangleStrip);
    for (unsigned i = 0; i < count; ++i) {
        KcPoint<float> in = i > 0 ? normals[i - 1] : (closed ? normals[count - 2] : normals[0]);
        KcPoint<float> out = i + 1 < count ? normals[i] : (closed ? normals[0] : normals[count - 2]);
        const float sx = in.x + out.x, sy = in.y + out.y;
        const float s2 = sx * sx + sy * sy;
        // A polyline that turns straight back has no mitre; the incoming
        // normal keeps the band finite.
        const KcPoint<float> m = s2 > 1e-12f ? KcPoint<float>(2 * sx / s2, 2 * sy / s2) : in;
        AddVertexWithAlpha(p[i].x + m.x * lo, p[i].y + m.y * lo, alpha_minus);
        AddVertexWithAlpha(p[i].x + m.x * hi, p[i].y + m.y * hi, alpha_plus);
    }
    End();
}

void KcGraphicsEngine::DrawFilledRect(float l, float t, float r, float b)
{
    const float h = m_line_width / 2;
    Begin(PT_TriangleStrip);
    AddVertex(l - h, b + h, line_depth);
    AddVertex(l - h, t - h, line_depth);
    AddVertex(r + h, b + h, line_depth);
    AddVertex(r + h, t - h, line_depth);
    End();
    if (m_line_fade_width != 0.0f) {
        const float outline[] = {l, t, r, t, r, b, l, b, l, t};
        DrawSoftOutline(outline, 4, h);
    }
}

void KcGraphicsEngine::DrawFilledRect(const KcRect<float>& rect)
{
    DrawFilledRect(rect.left, rect.top, rect.right, rect.bottom);
}

void KcGraphicsEngine::DrawEllipse(float cx, float cy, float rx, float ry, float a0, float a1)
{
    // An angle too large for a turn to change it would never get past a0.
    while (a1 <= a0 && a1 + full_turn != a1) {
        a1 += full_turn;
    }
    auto at = [=](float angle) { return KcPoint<float>(cx + rx * std::sin(angle), cy - ry * std::cos(angle)); };
    struct sCurvePoint
    {
        KcPoint<float> m_point;
        float m_parameter;
    };
    // Each segment is split until its middle lies within the tolerance of its
    // chord, the first half before the second, so points come out in order.
    std::vector<sCurvePoint> done{{at(a0), a0}};
    std::vector<sCurvePoint> pending{{at(a1), a1}};
    bool first_test = true;
    while (!pending.empty()) {
        const sCurvePoint a = done.back();
        const sCurvePoint b = pending.back();
        const float middle = (a.m_parameter + b.m_parameter) / 2;
        // A parameter that can no longer be split ends the splitting.
        const bool splittable = middle != a.m_parameter && middle != b.m_parameter;
        const KcPoint<float> m = at(middle);
        const float dx = b.m_point.x - a.m_point.x, dy = b.m_point.y - a.m_point.y;
        const float mx = m.x - a.m_point.x, my = m.y - a.m_point.y;
        const float length2 = dx * dx + dy * dy;
        const float cross = dx * my - dy * mx;
        const float distance2 = length2 > 0 ? cross * cross / length2 : mx * mx + my * my;
        if (splittable && (first_test || std::trunc(distance2) > m_chord_tolerance_squared)) {
            pending.push_back(sCurvePoint{m, middle});
        } else {
            done.push_back(b);
            pending.pop_back();
        }
        first_test = false;
    }
    const KcPoint<float> first = done.front().m_point, last = done.back().m_point;
    if (std::fabs(first.x - last.x) <= 0.5f && std::fabs(first.y - last.y) <= 0.5f) {
        done.back().m_point = first;
    }
    std::vector<float> points;
    points.reserve(done.size() * 2);
    for (const sCurvePoint& c : done) {
        points.push_back(c.m_point.x);
        points.push_back(c.m_point.y);
    }
    DrawLines(points.data(), static_cast<unsigned>(done.size() - 1));
}

void KcGraphicsEngine::DrawCircle(float cx, float cy, float radius)
{
    DrawEllipse(cx, cy, radius, radius, 0.0f, full_turn);
}

void KcGraphicsEngine::DrawText(const KcPoint<float>& point, const KcString& text, KcFont* font,
                                eTextAlignment alignment)
{
    if (text.IsEmpty() || !font) {
        return;
    }
    float width, height;
    font->GetTextSize(text, width, height);
    float x = point.x;
    if (alignment == AL_Centre) {
        x -= width / 2;
    } else if (alignment == AL_Right) {
        x -= width;
    }
    const float baseline = point.y + static_cast<float>(font->Ascent());
    Begin(PT_TriangleList);
    const unsigned n = text.Length();
    if (const KcGlyph* first = font->GetGlyph(text.GetAt(0))) {
        x -= static_cast<float>(first->BlackBox().left - first->CharacterCell().left);
    }
    for (unsigned i = 0; i < n; ++i) {
        const char c = text.GetAt(i);
        const KcGlyph* glyph = font->GetGlyph(c);
        if (!glyph) {
            continue;
        }
        const KcRect<int>& box = glyph->BlackBox();
        const KcRect<float>& area = glyph->TextureArea();
        const float x0 = x + static_cast<float>(box.left), x1 = x + static_cast<float>(box.right);
        const float y0 = baseline + static_cast<float>(box.top), y1 = baseline + static_cast<float>(box.bottom);
        const sVertexState& s = m_requested.m_vertex;
        auto corner = [&](float px, float py, float u, float v) {
            AddVertex(sVertex{px, py, text_depth, sVertexState{s.m_r, s.m_g, s.m_b, s.m_alpha, u, v}});
        };
        corner(x0, y1, area.left, area.bottom);
        corner(x0, y0, area.left, area.top);
        corner(x1, y1, area.right, area.bottom);
        corner(x1, y1, area.right, area.bottom);
        corner(x0, y0, area.left, area.top);
        corner(x1, y0, area.right, area.top);
        const char next = i + 1 < n ? text.GetAt(i + 1) : '\0';
        x += static_cast<float>(glyph->CharacterCell().Width() + font->Kern(c, next));
    }
    End();
    SetTextureImage(nullptr);
}
