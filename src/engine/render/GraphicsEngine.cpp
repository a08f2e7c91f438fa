#include "engine/render/GraphicsEngine.h"

#include "engine/render/GraphicsDevice.h"
#include "engine/render/TextureImage.h"
#include "engine/utils/Approx.h"
#include "engine/utils/Statistic.h"
#include "engine/utils/String.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <new>
#include <vector>

KM_DEFINE_CLASS(KcGraphicsEngine, KcObject);

namespace
{
typedef KcGraphicsEngine E;

constexpr float full_turn = 6.2831855f;
constexpr float line_depth = 0.5f;
constexpr float tiny = 1e-6f;
// Changing local-to-world, and rebuilding the camera, stale these derived
// transforms.
constexpr unsigned local_derived = 0x2b;
constexpr unsigned camera_derived = 0x37;
// What RenderSurfaces keeps dirty for its own dispatch, and what it leaves
// dirty after the surfaces' shaders ran.
constexpr unsigned surface_dispatch = 0x38007f;
constexpr unsigned after_surfaces = E::D_PolygonGroup | E::D_Lights | E::D_GlobalAlpha;

KcStatisticTimer g_frame_begin_timer("Frame begin", KcStatisticRegistry::Instance().UserTimer());
KcStatisticTimer g_frame_end_timer("Frame end", KcStatisticRegistry::Instance().UserTimer());

// A comparison with a NaN counts as equal, so a NaN never forces a resend.
bool Same(float a, float b)
{
    return !(a < b) && !(a > b);
}

bool Same(const E::tMatrix& a, const E::tMatrix& b)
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

bool Same(const E::sClipPlanes& a, const E::sClipPlanes& b)
{
    const E::tPlane &pa = a.m_user_plane, &pb = b.m_user_plane;
    return Same(a.m_near, b.m_near) && Same(a.m_far, b.m_far) && Same(pa.normal.x, pb.normal.x) &&
           Same(pa.normal.y, pb.normal.y) && Same(pa.normal.z, pb.normal.z) && Same(pa.d, pb.d);
}

bool Same(const E::sFogParameters& a, const E::sFogParameters& b)
{
    return Same(a.m_start, b.m_start) && Same(a.m_end, b.m_end) && Same(a.m_r, b.m_r) && Same(a.m_g, b.m_g) &&
           Same(a.m_b, b.m_b);
}

float Ratio(float a, float b)
{
    return b != 0.0f ? a / b : 0.0f;
}

// Upper 3x3 inverted, translation carried through it; column 3 stays
// (0, 0, 0, 1).
E::tMatrix AffineInverse(const E::tMatrix& m)
{
    const KcGenericMatrix3x3<float> r = m.Rotation().Inverse();
    E::tVector t(-m.m30, -m.m31, -m.m32);
    t *= r;
    E::tMatrix inverse;
    inverse.Set(t, r);
    return inverse;
}

// v normalised, or unchanged when too short to normalise.
E::tVector Normalised(const E::tVector& v)
{
    const float length = std::sqrt(v.Dot(v));
    return length < tiny ? v : E::tVector(v.x / length, v.y / length, v.z / length);
}

E::tVector Cross(const E::tVector& a, const E::tVector& b)
{
    return E::tVector(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

template<class T>
void PushIf(bool wanted, KcStack<T>& stack, const T& value)
{
    if (wanted) {
        stack.Push(value);
    }
}

template<class T>
T PopFrom(KcStack<T>& stack)
{
    const T value = stack.Top();
    stack.Pop();
    return value;
}
}  // namespace

KcGraphicsEngine::sCamera::sCamera()
    : m_tan_half_fov(std::tan(0.35f)), m_cot_half_fov(1.0f / std::tan(0.35f)), m_sec_half_fov(1.0f / std::cos(0.35f))
{}

KcGraphicsEngine::sLightList& KcGraphicsEngine::sLightList::operator=(const sLightList& other)
{
    m_count = other.m_count;
    for (unsigned i = 0; i < m_count; ++i) {
        m_lights[i] = other.m_lights[i];
    }
    return *this;
}

KcGraphicsEngine::sTexture::sTexture(KiTextureImage* image, eTextureAddress u, eTextureAddress v, eTextureFilter filter)
    : m_address_u(u), m_address_v(v), m_filter(filter)
{
    SetImage(image);
}

KcGraphicsEngine::sTexture::sTexture(const KcString& name, const KcString& alpha_name, eTextureAddress u,
                                     eTextureAddress v, eTextureType type, eTextureFilter filter,
                                     eTextureQuality quality, bool mipmaps)
    : m_address_u(u), m_address_v(v), m_filter(filter)
{
    if (KiGraphicsDevice* device = KiGraphicsDevice::Instance()) {
        SetImage(device->CreateTextureImage(name, alpha_name, type, quality, mipmaps));
    }
}

KcGraphicsEngine::sTexture::sTexture(const sTexture& other)
    : sTexture(other.m_p_image, other.m_address_u, other.m_address_v, other.m_filter)
{}

KcGraphicsEngine::sTexture& KcGraphicsEngine::sTexture::operator=(const sTexture& other)
{
    SetImage(other.m_p_image);
    m_address_u = other.m_address_u;
    m_address_v = other.m_address_v;
    m_filter = other.m_filter;
    return *this;
}

KcGraphicsEngine::sTexture::~sTexture()
{
    SetImage(nullptr);
}

void KcGraphicsEngine::sTexture::SetImage(KiTextureImage* image)
{
    KiTextureImage* const old = m_p_image;
    m_p_image = image;
    if (m_p_image) {
        m_p_image->IncRef();
    }
    if (old) {
        old->DecRef();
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

void KcGraphicsEngine::SetPolygonState(const sPolygonState& state)
{
    m_requested.m_polygon = state;
    Mark(D_PolygonGroup);
}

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
    m_requested.m_polygon.m_texture.SetImage(image);
    Mark(D_TextureImage);
}

void KcGraphicsEngine::SetTextureAddress(eTextureAddress u, eTextureAddress v)
{
    m_requested.m_polygon.m_texture.m_address_u = u;
    m_requested.m_polygon.m_texture.m_address_v = v;
    Mark(D_TextureAddress);
}

void KcGraphicsEngine::SetTextureFilter(eTextureFilter filter)
{
    m_requested.m_polygon.m_texture.m_filter = filter;
    Mark(D_TextureFilter);
}

void KcGraphicsEngine::SetTexture(const sTexture& texture)
{
    m_requested.m_polygon.m_texture = texture;
    Mark(D_Texture);
}

void KcGraphicsEngine::SetGlobalAlpha(float alpha)
{
    m_requested.m_global_alpha = alpha;
    Mark(D_GlobalAlpha);
}

void KcGraphicsEngine::EnableFog(bool enable)
{
    m_requested.m_fog_enabled = enable;
    Mark(D_FogEnabled);
}

void KcGraphicsEngine::SetFogParameters(const sFogParameters& fog)
{
    m_requested.m_fog = fog;
    Mark(D_FogParameters);
}

void KcGraphicsEngine::SetRenderFillStyle(eRenderFill fill)
{
    if (fill != m_requested.m_fill) {
        m_requested.m_fill = fill;
        Mark(D_FillStyle);
    }
}

void KcGraphicsEngine::Push(unsigned mask)
{
    const sState& s = m_requested;
    PushIf(mask & D_LocalToWorld, m_pushed_transforms, s.m_local_to_world);
    PushIf(mask & D_Camera, m_pushed_cameras, s.m_camera);
    PushIf(mask & D_Viewport, m_pushed_viewports, s.m_viewport);
    PushIf(mask & D_ClipPlanes, m_pushed_clip_planes, s.m_clip_planes);
    PushIf(mask & D_Lights, m_pushed_lights, s.m_lights);
    PushIf(mask & D_PolygonGroup, m_pushed_polygon_states, s.m_polygon);
    if (mask & D_LateGroup) {
        PushIf(mask & D_GlobalAlpha, m_pushed_global_alphas, s.m_global_alpha);
        PushIf(mask & D_FogParameters, m_pushed_fog_parameters, s.m_fog);
        PushIf(mask & D_FogEnabled, m_pushed_fog_enabled, s.m_fog_enabled);
        PushIf(mask & D_FillStyle, m_pushed_fill_styles, s.m_fill);
    }
    m_pushed_masks.Push(mask);
}

void KcGraphicsEngine::Pop()
{
    // An unmatched Pop is a caller's error: it restores nothing.
    if (m_pushed_masks.Count() == 0) {
        return;
    }
    const unsigned mask = PopFrom(m_pushed_masks);
    sState& s = m_requested;
    if (mask & D_LocalToWorld) {
        SetTransform(PopFrom(m_pushed_transforms));
    }
    if (mask & D_Camera) {
        SetCamera(PopFrom(m_pushed_cameras));
    }
    if (mask & D_Viewport) {
        SetViewport(PopFrom(m_pushed_viewports), false);
    }
    if (mask & D_ClipPlanes) {
        SetClipPlanes(PopFrom(m_pushed_clip_planes));
    }
    if (mask & D_Lights) {
        s.m_lights = m_pushed_lights.Top();
        m_pushed_lights.Pop();
        Mark(D_Lights);
    }
    if (mask & D_PolygonGroup) {
        SetPolygonState(PopFrom(m_pushed_polygon_states));
    }
    if (mask & D_GlobalAlpha) {
        SetGlobalAlpha(PopFrom(m_pushed_global_alphas));
    }
    if (mask & D_FogParameters) {
        SetFogParameters(PopFrom(m_pushed_fog_parameters));
    }
    if (mask & D_FogEnabled) {
        EnableFog(PopFrom(m_pushed_fog_enabled));
    }
    if (mask & D_FillStyle) {
        s.m_fill = PopFrom(m_pushed_fill_styles);
        Mark(D_FillStyle);
    }
}

bool KcGraphicsEngine::MatchesMirror(unsigned bit) const
{
    const sState& r = m_requested;
    const sState& m = m_mirror;
    const sPolygonState& rp = r.m_polygon;
    const sPolygonState& mp = m.m_polygon;
    switch (bit) {
    case D_LocalToWorld: return Same(r.m_local_to_world, m.m_local_to_world);
    case D_WorldToCamera: return Same(r.m_world_to_camera, m.m_world_to_camera);
    case D_Projection: return Same(r.m_projection, m.m_projection);
    case D_ClipPlanes: return Same(r.m_clip_planes, m.m_clip_planes);
    case D_AddressPixels: return r.m_address_pixels == m.m_address_pixels;
    case D_Viewport: return r.m_viewport == m.m_viewport;
    case D_Cull: return rp.m_cull == mp.m_cull;
    case D_Blend: return rp.m_blend == mp.m_blend;
    case D_ZTest: return rp.m_z_test == mp.m_z_test;
    case D_ZWrite: return rp.m_z_write == mp.m_z_write;
    case D_TextureImage: return !m_mirror_texture_released && rp.m_texture.Image() == mp.m_texture.Image();
    case D_TextureFilter: return rp.m_texture.m_filter == mp.m_texture.m_filter;
    case D_TextureAddressU: return rp.m_texture.m_address_u == mp.m_texture.m_address_u;
    case D_TextureAddressV: return rp.m_texture.m_address_v == mp.m_texture.m_address_v;
    case D_UseTextureAlpha: return rp.m_use_texture_alpha == mp.m_use_texture_alpha;
    case D_GlobalAlpha: return Same(r.m_global_alpha, m.m_global_alpha);
    case D_FogParameters: return Same(r.m_fog, m.m_fog);
    case D_FogEnabled: return r.m_fog_enabled == m.m_fog_enabled;
    case D_FillStyle: return r.m_fill == m.m_fill;
    default: return false;  // camera, lights and the polygon marker are never compared
    }
}

void KcGraphicsEngine::CheckDirtyStates(unsigned mask)
{
    unsigned candidates = m_dirty & mask & ~(D_Camera | D_Lights | D_PolygonState);
    while (candidates) {
        const unsigned bit = candidates & (~candidates + 1);
        candidates &= candidates - 1;
        if (MatchesMirror(bit)) {
            m_dirty &= ~bit;
        }
    }
}

void KcGraphicsEngine::DispatchChangedState(bool force)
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
    if (IsDeviceNew()) {
        Mark(D_All);
        m_active_lights_changed = true;
        m_device_generation = KiGraphicsDevice::Generation();
    }
    if (m_dirty == 0) {
        return;
    }
    if (device) {
        DispatchTransforms(*device);
        DispatchPolygonState(*device);
        DispatchLateGroup(*device);
    }
    if (m_dirty & D_Viewport) {
        m_clear_depth = false;
    }
    m_dirty = 0;
    m_mirror = m_requested;
    m_mirror_texture_released = false;
}

bool KcGraphicsEngine::IsDeviceNew() const
{
    return m_device_generation != KiGraphicsDevice::Generation();
}

void KcGraphicsEngine::DispatchTransforms(KiGraphicsDevice& device)
{
    if (!(m_dirty & D_TransformGroup)) {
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
    if (m_dirty & D_TextureFilter) {
        device.SetTextureFilter(p.m_texture.m_filter);
    }
    if (m_dirty & D_TextureAddress) {
        device.SetTextureAddress(p.m_texture.m_address_u, p.m_texture.m_address_v);
    }
}

void KcGraphicsEngine::DispatchLateGroup(KiGraphicsDevice& device)
{
    if (!(m_dirty & D_LateGroup)) {
        return;
    }
    if (m_dirty & D_FogEnabled) {
        device.EnableFog(m_requested.m_fog_enabled);
    }
    if (m_dirty & D_FogParameters) {
        device.SetFogParameters(m_requested.m_fog);
    }
    if (m_dirty & D_FillStyle) {
        switch (m_requested.m_fill) {
        case RF_Points: device.SetPointFill(); break;
        case RF_Solid: device.SetSolidFill(); break;
        case RF_Wireframe: device.SetWireframeFill(); break;
        }
    }
}

// ---------------------------------------------------------------- cameras and transforms

void KcGraphicsEngine::LocalToWorldChanged()
{
    Mark(D_LocalToWorld);
    m_derived_dirty |= local_derived;
}

void KcGraphicsEngine::SetTransform(const tMatrix& local_to_world)
{
    m_requested.m_local_to_world = local_to_world;
    LocalToWorldChanged();
}

void KcGraphicsEngine::ConcatenateTransform(const tMatrix& transform)
{
    m_requested.m_local_to_world = transform * m_requested.m_local_to_world;
    LocalToWorldChanged();
}

void KcGraphicsEngine::SetIdentityTransform()
{
    m_requested.m_local_to_world.SetIdentity();
    LocalToWorldChanged();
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

const KcGraphicsEngine::tMatrix& KcGraphicsEngine::DerivedTransform(eDerivedTransform index)
{
    UpdateCamera();
    UpdateDerivedTransform(index);
    return m_derived[index];
}

void KcGraphicsEngine::UpdateDerivedTransform(eDerivedTransform index)
{
    const unsigned bit = 1u << index;
    if (!(m_derived_dirty & bit)) {
        return;
    }
    const sState& s = m_requested;
    tMatrix& m = m_derived[index];
    switch (index) {
    case DT_LocalToCamera: m = s.m_local_to_world * s.m_world_to_camera; break;
    case DT_LocalToScreen:
        UpdateDerivedTransform(DT_LocalToCamera);
        m = m_derived[DT_LocalToCamera] * s.m_projection;
        break;
    case DT_WorldToScreen: m = s.m_world_to_camera * s.m_projection; break;
    case DT_WorldToLocal: m = AffineInverse(s.m_local_to_world); break;
    case DT_CameraToWorld: m = AffineInverse(s.m_world_to_camera); break;
    case DT_CameraToLocal:
        UpdateDerivedTransform(DT_LocalToCamera);
        m = AffineInverse(m_derived[DT_LocalToCamera]);
        break;
    case DT_Count: break;
    }
    m_derived_dirty &= ~bit;
}

void KcGraphicsEngine::SetCamera(const sCamera& camera)
{
    m_requested.m_camera = camera;
    m_requested.m_address_pixels = camera.m_address_pixels;
    Mark(D_Camera | D_AddressPixels);
}

void KcGraphicsEngine::SetPinholeCamera(const tVector& eye, const tVector& target, const tVector& up,
                                        float field_of_view)
{
    sCamera camera;
    camera.m_eye = eye;
    camera.m_forward = Normalised(target - eye);
    camera.m_right = Normalised(Cross(up, camera.m_forward));
    camera.m_up = Cross(camera.m_forward, camera.m_right);
    const float fov = std::fabs(field_of_view) >= tiny ? field_of_view : sCamera().m_field_of_view;
    camera.m_field_of_view = fov;
    camera.m_tan_half_fov = std::tan(fov / 2);
    camera.m_cot_half_fov = 1.0f / camera.m_tan_half_fov;
    camera.m_sec_half_fov = 1.0f / std::cos(fov / 2);
    SetCamera(camera);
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

void KcGraphicsEngine::SetAddressPixels(bool address_pixels)
{
    m_requested.m_address_pixels = address_pixels;
    Mark(D_AddressPixels);
}

void KcGraphicsEngine::SetClipPlanes(const sClipPlanes& planes)
{
    m_requested.m_clip_planes = planes;
    Mark(D_Camera);
}

void KcGraphicsEngine::SetClipPlanes(float near_distance, float far_distance)
{
    sClipPlanes planes = m_requested.m_clip_planes;
    planes.m_near = near_distance;
    planes.m_far = far_distance;
    planes.m_user_plane_enabled = false;
    SetClipPlanes(planes);
}

void KcGraphicsEngine::SetClipPlanes(float near_distance, float far_distance, const tPlane& user_plane)
{
    sClipPlanes planes;
    planes.m_near = near_distance;
    planes.m_far = far_distance;
    planes.m_user_plane = user_plane;
    planes.m_user_plane_enabled = true;
    SetClipPlanes(planes);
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

void KcGraphicsEngine::ReleaseTextureImage()
{
    SetTextureImage(nullptr);
    DispatchState(false);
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

void KcGraphicsEngine::RebuildCamera()
{
    BuildCameraMatrix();
    BuildProjectionMatrix();
    m_dirty = (m_dirty & ~D_Camera) | D_WorldToCamera | D_Projection;
    m_derived_dirty |= camera_derived;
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

float KcGraphicsEngine::ScreenDepth(const tMatrix& m, const tVector& p) const
{
    return p.x * m.m02 + p.y * m.m12 + p.z * m.m22 + m.m32;
}

bool KcGraphicsEngine::TransformToViewport(const tMatrix& m, tVector& point) const
{
    const tVector p = point;
    const float d = ScreenDepth(m, p);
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

bool KcGraphicsEngine::TransformToViewportChecked(const tMatrix& screen, tVector& point) const
{
    tVector projected = point;
    if (!TransformToViewport(screen, projected)) {
        return false;
    }
    point = projected;
    return true;
}

bool KcGraphicsEngine::OutsideViewFrustrum(const tVector& point)
{
    tVector c = point;
    c *= WorldToCamera();
    const sClipPlanes& planes = m_requested.m_clip_planes;
    if (!(c.z >= planes.m_near) || !(c.z <= planes.m_far)) {
        return true;
    }
    const float t = c.z * m_requested.m_camera.m_tan_half_fov;
    const float ty = t * m_requested.m_inverse_aspect;
    // Written as the inside test, so that a NaN reads as outside.
    return !(c.x <= t && c.x >= -t && c.y <= ty && c.y >= -ty);
}

bool KcGraphicsEngine::OutsideViewFrustrum(const tVector& centre, float radius)
{
    if (radius < tiny) {
        return OutsideViewFrustrum(centre);
    }
    tVector c = centre;
    c *= WorldToCamera();
    const sClipPlanes& planes = m_requested.m_clip_planes;
    const sCamera& camera = m_requested.m_camera;
    const float r = radius * camera.m_sec_half_fov;
    const float t = c.z * camera.m_tan_half_fov;
    const float ty = t * m_requested.m_inverse_aspect;
    // Written as the inside test, so that a NaN reads as outside.
    return !(c.z + radius >= planes.m_near && c.z - radius <= planes.m_far && c.x - r <= t && c.x + r >= -t &&
             c.y - r <= ty && c.y + r >= -ty);
}

float KcGraphicsEngine::PixelRadius(const tVector& centre, float radius) const
{
    const tVector d = centre - m_requested.m_camera.m_eye;
    return PixelDistance(radius, std::sqrt(d.Dot(d)));
}

float KcGraphicsEngine::PixelDistance(float size, float distance) const
{
    const sViewport& v = m_requested.m_viewport;
    return size * static_cast<float>(v.m_width > v.m_height ? v.m_width : v.m_height) / distance;
}

// ---------------------------------------------------------------- lights

void KcGraphicsEngine::ClearLights()
{
    m_requested.m_lights.m_count = 0;
    Mark(D_Lights);
}

void KcGraphicsEngine::AddLight(const sLight& light)
{
    sLightList& list = m_requested.m_lights;
    if (list.m_count < sLightList::max_lights) {
        list.m_lights[list.m_count++] = light;
    }
    Mark(D_Lights);
}

void KcGraphicsEngine::StartLightSelection(bool near)
{
    m_near_selection = near;
    m_dirty &= ~D_Lights;
    m_active_lights.Clear(false);
}

void KcGraphicsEngine::ActivateLight(const sLight& light, unsigned limit)
{
    if (m_active_lights.Count() < limit) {
        m_active_lights.Add(light);
    }
}

void KcGraphicsEngine::ActivateLights()
{
    if (!m_near_selection && !(m_dirty & D_Lights)) {
        return;
    }
    StartLightSelection(false);
    KiGraphicsDevice* device = KiGraphicsDevice::Instance();
    const unsigned limit = device ? device->MaxActiveLights() : 0;
    const sLightList& list = m_requested.m_lights;
    for (unsigned i = 0; i < list.m_count && m_active_lights.Count() < limit; ++i) {
        m_active_lights.Add(list.m_lights[i]);
    }
    m_active_lights_changed = true;
}

void KcGraphicsEngine::ActivateLightsNear(const tVector& centre, float radius)
{
    if (m_near_selection && !(m_dirty & D_Lights) && centre == m_near_centre && radius == m_near_radius) {
        return;
    }
    StartLightSelection(true);
    m_near_centre = centre;
    m_near_radius = radius;
    KiGraphicsDevice* device = KiGraphicsDevice::Instance();
    const unsigned limit = device ? device->MaxActiveLights() : 0;
    const sLightList& list = m_requested.m_lights;
    for (unsigned i = 0; i < list.m_count && m_active_lights.Count() < limit; ++i) {
        if (list.m_lights[i].m_type != sLight::LT_Point) {
            m_active_lights.Add(list.m_lights[i]);
        }
    }
    for (unsigned i = 0; i < list.m_count && m_active_lights.Count() < limit; ++i) {
        const sLight& light = list.m_lights[i];
        if (light.m_type != sLight::LT_Point) {
            continue;
        }
        const float s = radius + light.m_range;
        const float dx = light.m_position.x - centre.x;
        const float dy = light.m_position.y - centre.y;
        const float dz = light.m_position.z - centre.z;
        if (std::fabs(dx) <= s && std::fabs(dy) <= s && std::fabs(dz) <= s && dx * dx + dy * dy + dz * dz <= s * s) {
            m_active_lights.Add(light);
        }
    }
    m_active_lights_changed = true;
}

// ---------------------------------------------------------------- frames

void KcGraphicsEngine::BeginFrame()
{
    g_frame_begin_timer.Start();
    if (KiGraphicsDevice* device = KiGraphicsDevice::Instance()) {
        device->BeginFrame();
    }
    m_device_stale = true;
    m_triangles_rendered = 0;
    g_frame_begin_timer.Stop();
}

void KcGraphicsEngine::EndFrame()
{
    g_frame_end_timer.Start();
    if (KiGraphicsDevice* device = KiGraphicsDevice::Instance()) {
        device->EndFrame();
    }
    ReleaseMirrorTexture();
    g_frame_end_timer.Stop();
}

// The next frame sends the whole polygon state again, so the mirror's count on
// the last image sent would only keep that image from being purged after
// everyone else has let it go.
void KcGraphicsEngine::ReleaseMirrorTexture()
{
    if (m_mirror.m_polygon.m_texture.Image()) {
        m_mirror.m_polygon.m_texture.SetImage(nullptr);
        m_mirror_texture_released = true;
    }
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
    m_in_primitive = true;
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

void KcGraphicsEngine::AddVertices(const sVertex* vertices, unsigned count)
{
    std::copy(vertices, vertices + count, AppendVertices(count));
}

// Writing the run's last index grows the array once, by its own growth, so
// that batches of small runs (billboards) cost little more than their
// writes.
KcGraphicsEngine::sVertex* KcGraphicsEngine::AppendVertices(unsigned count)
{
    const unsigned first = m_vertices.Count();
    if (count == 0) {
        return m_vertices.end();
    }
    const std::uint64_t last = static_cast<std::uint64_t>(first) + count - 1;
    if (last >= UINT32_MAX) {
        throw std::bad_alloc();
    }
    m_vertices[static_cast<unsigned>(last)];
    return m_vertices.begin() + first;
}

void KcGraphicsEngine::AddVertices(const KcArray<sVertex>& vertices)
{
    for (unsigned i = 0; i < vertices.Count(); ++i) {
        m_vertices.Add(vertices[i]);
    }
}

void KcGraphicsEngine::End()
{
    m_in_primitive = false;
    if (m_vertices.Count() == 0) {
        return;
    }
    const float global_alpha = m_requested.m_global_alpha;
    if (global_alpha == 0.0f) {
        return;
    }
    const eBlend blend = m_requested.m_polygon.m_blend;
    const bool faded = ApplyFogFade(blend);
    if (global_alpha < 1.0f || faded) {
        Translucent(blend);
    }
    DispatchState(false);
    KiGraphicsDevice* device = KiGraphicsDevice::Instance();
    if (!device) {
        return;
    }
    if (faded) {
        device->EnableFog(false);
    }
    device->DrawImmediate(m_primitive_type, m_vertices);
    SetBlend(blend);
    if (faded) {
        device->EnableFog(true);
    }
}

// Additive drawing that device fog would brighten fades out with depth
// instead. True when it did.
bool KcGraphicsEngine::ApplyFogFade(eBlend blend)
{
    if (!m_requested.m_fog_enabled || (blend != B_OnePlusOne && blend != B_AlphaPlusOne)) {
        return false;
    }
    const sVertex& first = m_vertices[0];
    const float d = TransformLocalToCameraZ(tVector(first.m_x, first.m_y, first.m_z));
    const sFogParameters& fog = m_requested.m_fog;
    float f = (d - fog.m_start) / (fog.m_end - fog.m_start);
    if (d <= fog.m_start) {
        f = 0.0f;
    } else if (d > fog.m_end) {
        f = 1.0f;
    }
    const float keep = 1.0f - f;
    for (unsigned i = 0; i < m_vertices.Count(); ++i) {
        float& alpha = m_vertices[i].m_state.m_alpha;
        alpha = blend == B_OnePlusOne ? keep : alpha * keep;
    }
    return true;
}

void KcGraphicsEngine::Translucent(eBlend blend)
{
    if (blend == B_None) {
        SetBlend(B_AlphaPlusInvAlpha);
    } else if (blend == B_OnePlusOne) {
        SetBlend(B_AlphaPlusOne);
    }
}

KiPrimitive* KcGraphicsEngine::Capture()
{
    m_in_primitive = false;
    KiGraphicsDevice* device = KiGraphicsDevice::Instance();
    return device ? device->Capture(m_primitive_type, m_vertices) : nullptr;
}

unsigned KcGraphicsEngine::RenderPrimitive(KiPrimitive& primitive)
{
    DispatchState(false);
    KiGraphicsDevice* device = KiGraphicsDevice::Instance();
    const unsigned triangles = device ? device->RenderPrimitive(primitive) : 0;
    m_triangles_rendered += triangles;
    return triangles;
}

unsigned KcGraphicsEngine::RenderSurfaces(KiSurface** surfaces, unsigned count)
{
    // Surfaces bring their own shaders: polygon state, lights and global
    // alpha need not be sent for them.
    m_dirty &= surface_dispatch;
    m_device_stale = false;
    DispatchState(false);
    KiGraphicsDevice* device = KiGraphicsDevice::Instance();
    if (!device) {
        return 0;
    }
    if (m_active_lights_changed) {
        device->SetLights(m_active_lights);
        m_active_lights_changed = false;
    }
    // After the shaders ran, the device's polygon state cannot be relied on.
    m_dirty = after_surfaces;
    const unsigned triangles = device->RenderSurfaces(surfaces, count);
    m_device_stale = true;
    m_triangles_rendered += triangles;
    return triangles;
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

void KcGraphicsEngine::DrawFilledRect(const KcRect<int>& rect)
{
    DrawFilledRect(KcRect<float>(static_cast<float>(rect.left), static_cast<float>(rect.top),
                                 static_cast<float>(rect.right), static_cast<float>(rect.bottom)));
}

void KcGraphicsEngine::DrawRect(float l, float t, float r, float b)
{
    const float outline[] = {l, t, r, t, r, b, l, b, l, t};
    DrawLines(outline, 4);
}

void KcGraphicsEngine::DrawRect(const KcRect<float>& rect)
{
    DrawRect(rect.left, rect.top, rect.right, rect.bottom);
}

void KcGraphicsEngine::DrawRect(const KcRect<int>& rect)
{
    DrawRect(static_cast<float>(rect.left), static_cast<float>(rect.top), static_cast<float>(rect.right),
             static_cast<float>(rect.bottom));
}

void KcGraphicsEngine::DrawLine(float x1, float y1, float x2, float y2, float start_alpha, float end_alpha)
{
    const float w = m_line_width;
    const float fade = m_line_fade_width;
    if (w == 1.0f && fade == 0.0f) {
        Begin(PT_LineList);
        AddVertex(x1, y1, line_depth);
        AddVertex(x2, y2, line_depth);
        End();
        return;
    }
    const float dx = x2 - x1, dy = y2 - y1;
    const float length = KApproxSqrt(dx * dx + dy * dy);
    // A line without length has no direction to widen it across.
    if (!(length > 0.0f)) {
        return;
    }
    const float nx = dy / length, ny = -dx / length;
    const float h = w / 2;
    Begin(PT_TriangleStrip);
    if (fade == 0.0f) {
        AddVertex(x1 - nx * h, y1 - ny * h, line_depth);
        AddVertex(x1 + nx * h, y1 + ny * h, line_depth);
        AddVertex(x2 - nx * h, y2 - ny * h, line_depth);
        AddVertex(x2 + nx * h, y2 + ny * h, line_depth);
    } else {
        // See DrawLines for the alpha of the solid part.
        const float alpha = m_requested.m_vertex.m_alpha;
        const float g = fade / 2;
        const struct
        {
            float m_offset, m_start_alpha, m_end_alpha;
        } rows[] = {{-h - g, 0.0f, 0.0f},
                    {-h, alpha * start_alpha, alpha * end_alpha},
                    {h, alpha * start_alpha, alpha * end_alpha},
                    {h + g, 0.0f, 0.0f}};
        for (const auto& row : rows) {
            AddVertexWithAlpha(x2 + nx * row.m_offset, y2 + ny * row.m_offset, row.m_end_alpha);
            AddVertexWithAlpha(x1 + nx * row.m_offset, y1 + ny * row.m_offset, row.m_start_alpha);
        }
    }
    End();
}

namespace
{
struct sCurvePoint
{
    KcPoint<float> m_point;
    float m_parameter;
};

// Splits the curve from t0 to t1 until each segment's middle lies within the
// tolerance of its chord, or must_split(first test, segment start, middle)
// asks for more; the first half is done before the second, so points come
// out in order.
template<class tAt, class tMustSplit>
std::vector<float> SubdivideCurve(const tAt& at, float t0, float t1, float tolerance_squared,
                                  const tMustSplit& must_split)
{
    std::vector<sCurvePoint> done{{at(t0), t0}};
    std::vector<sCurvePoint> pending{{at(t1), t1}};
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
        if (splittable &&
            (must_split(first_test, a.m_parameter, middle) || std::trunc(distance2) > tolerance_squared)) {
            pending.push_back(sCurvePoint{m, middle});
        } else {
            done.push_back(b);
            pending.pop_back();
        }
        first_test = false;
    }
    std::vector<float> points;
    points.reserve(done.size() * 2);
    for (const sCurvePoint& c : done) {
        points.push_back(c.m_point.x);
        points.push_back(c.m_point.y);
    }
    return points;
}

// The segments of a polyline of x, y pairs.
unsigned Segments(const std::vector<float>& points)
{
    return static_cast<unsigned>(points.size() / 2 - 1);
}

// Points of an ellipse from a0 clockwise to a1; when the ends meet, the
// outline is closed on the first point so that its joint is mitred.
std::vector<float> EllipsePoints(float cx, float cy, float rx, float ry, float a0, float a1, float tolerance_squared)
{
    // An angle too large for a turn to change it would never get past a0.
    while (a1 <= a0 && a1 + full_turn != a1) {
        a1 += full_turn;
    }
    auto at = [=](float angle) { return KcPoint<float>(cx + rx * std::sin(angle), cy - ry * std::cos(angle)); };
    std::vector<float> points =
        SubdivideCurve(at, a0, a1, tolerance_squared, [](bool first_test, float, float) { return first_test; });
    const size_t last = points.size() - 2;
    if (std::fabs(points[0] - points[last]) <= 0.5f && std::fabs(points[1] - points[last + 1]) <= 0.5f) {
        points[last] = points[0];
        points[last + 1] = points[1];
    }
    return points;
}
}  // namespace

void KcGraphicsEngine::DrawArc(float x1, float y1, float tx1, float ty1, float x2, float y2, float tx2, float ty2)
{
    const float sx = 2 * std::fabs(x2 - x1), sy = 2 * std::fabs(y2 - y1);
    const float t1x = sx * tx1, t1y = sy * ty1, t2x = sx * tx2, t2y = sy * ty2;
    auto at = [=](float t) {
        const float t2 = t * t, t3 = t2 * t;
        const float h00 = 2 * t3 - 3 * t2 + 1, h10 = t3 - 2 * t2 + t, h01 = 3 * t2 - 2 * t3, h11 = t3 - t2;
        return KcPoint<float>(h00 * x1 + h10 * t1x + h01 * x2 + h11 * t2x, h00 * y1 + h10 * t1y + h01 * y2 + h11 * t2y);
    };
    // Segments longer than a quarter of the curve are always split, so that
    // even a straight arc has two.
    const std::vector<float> points =
        SubdivideCurve(at, 0.0f, 1.0f, m_chord_tolerance_squared,
                       [](bool, float start, float middle) { return middle - start > 0.25f; });
    DrawLines(points.data(), Segments(points));
}

void KcGraphicsEngine::DrawArc(float x1, float y1, float angle1, float x2, float y2, float angle2)
{
    DrawArc(x1, y1, std::sin(angle1), -std::cos(angle1), x2, y2, std::sin(angle2), -std::cos(angle2));
}

void KcGraphicsEngine::DrawEllipse(float cx, float cy, float rx, float ry, float a0, float a1)
{
    const std::vector<float> points = EllipsePoints(cx, cy, rx, ry, a0, a1, m_chord_tolerance_squared);
    DrawLines(points.data(), Segments(points));
}

void KcGraphicsEngine::DrawCircle(float cx, float cy, float radius)
{
    DrawEllipse(cx, cy, radius, radius, 0.0f, full_turn);
}

void KcGraphicsEngine::DrawFilledEllipse(float cx, float cy, float rx, float ry, float a0, float a1)
{
    const float h = m_line_width / 2;
    const std::vector<float> perimeter = EllipsePoints(cx, cy, rx + h, ry + h, a0, a1, m_chord_tolerance_squared);
    Begin(PT_TriangleFan);
    AddVertex(cx, cy, line_depth);
    for (size_t i = 0; i < perimeter.size(); i += 2) {
        AddVertex(perimeter[i], perimeter[i + 1], line_depth);
    }
    End();
    if (m_line_fade_width != 0.0f) {
        DrawSoftOutline(perimeter.data(), Segments(perimeter), 0.0f);
    }
}

void KcGraphicsEngine::DrawFilledCircle(float cx, float cy, float radius)
{
    DrawFilledEllipse(cx, cy, radius, radius, 0.0f, full_turn);
}

void KcGraphicsEngine::BillBoard(float x, float y, float z, float width, float height, KiTextureImage* image,
                                 const KcRect<float>& area)
{
    SetTextureImage(image);
    Begin(PT_TriangleStrip);
    SetTexCoord(area.left, area.bottom);
    AddVertex(x, y + height, z);
    SetTexCoord(area.left, area.top);
    AddVertex(x, y, z);
    SetTexCoord(area.right, area.bottom);
    AddVertex(x + width, y + height, z);
    SetTexCoord(area.right, area.top);
    AddVertex(x + width, y, z);
    End();
    SetTextureImage(nullptr);
}
