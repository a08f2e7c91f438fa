// The graphics engine's render state: what callers request, the dirty bits that say what
// changed, the dispatch that sends only that to the device, and the push/pop stacks.

#include "engine/render/GraphicsEngine.h"

#include "engine/render/GraphicsDevice.h"
#include "engine/render/TextureImage.h"

#include <cstring>

namespace
{
// Keeps the render state twice: m_requested is what callers asked for, m_mirror what was last
// dispatched. Setters write the request and mark dirty bits; DispatchChangedState clears the bits
// whose values match the mirror, sends the rest to the device and brings the mirror up to date.
// Triangles held for a batch are drawn before any state changes under them. Push saves parts of
// the request on separate stacks, and Pop puts them back as new requests, so a restored state
// reaches the device only with a later dispatch.
typedef KcGraphicsEngine E;

// A comparison with a NaN counts as equal, so a NaN never forces a resend.
bool Same(float a, float b)
{
    return !(a < b) && !(a > b);
}

bool Same(const E::tMatrix& a, const E::tMatrix& b)
{
    // The matrix is read as 16 floats in a row starting at m00, so its members must stay
    // contiguous.
    const float* pa = &a.m00;
    const float* pb = &b.m00;
    // Bit for bit the same is the common case, and cheap to see.
    if (std::memcmp(pa, pb, 16 * sizeof(float)) == 0) {
        return true;
    }
    // Different bits can still be equal values: 0.0 and -0.0 fail the memcmp but pass here, as
    // does a NaN against anything.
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

template<class T>
void PushIf(bool wanted, KcArray<T>& stack, const T& value)
{
    if (wanted) {
        stack.Add(value);
    }
}

template<class T>
const T& Top(const KcArray<T>& stack)
{
    // The stack must not be empty: a count of 0 would wrap the index round to the largest unsigned
    // value.
    return stack[stack.Count() - 1];
}

// The room stays for the next push; what it held goes, so that a saved
// texture image is no longer counted.
template<class T>
void Drop(KcArray<T>& stack)
{
    const unsigned top = stack.Count() - 1;
    stack[top] = T();
    stack.SetSize(top);
}

template<class T>
T PopFrom(KcArray<T>& stack)
{
    // This has to be a copy, not a reference, because Drop overwrites the slot before the value is
    // returned.
    const T value = Top(stack);
    Drop(stack);
    return value;
}
}  // namespace

// Field by field, so that a restored state marks only what it changes.
void KcGraphicsEngine::SetPolygonState(const sPolygonState& state)
{
    SetCull(state.m_cull);
    SetBlend(state.m_blend);
    SetZTest(state.m_z_test);
    SetZWrite(state.m_z_write);
    SetUseTextureAlpha(state.m_use_texture_alpha);
    SetTextureImage(state.m_texture.Image());
    SetTextureAddress(state.m_texture.m_address_u, state.m_texture.m_address_v);
    SetTextureFilter(state.m_texture.m_filter);
}

void KcGraphicsEngine::SetCull(eCull cull)
{
    SetPolygonField(m_requested.m_polygon.m_cull, cull, D_Cull);
}

void KcGraphicsEngine::SetBlend(eBlend blend)
{
    SetPolygonField(m_requested.m_polygon.m_blend, blend, D_Blend);
}

void KcGraphicsEngine::SetZTest(eZTest test)
{
    SetPolygonField(m_requested.m_polygon.m_z_test, test, D_ZTest);
}

void KcGraphicsEngine::SetZWrite(bool write)
{
    SetPolygonField(m_requested.m_polygon.m_z_write, write, D_ZWrite);
}

void KcGraphicsEngine::SetUseTextureAlpha(bool use)
{
    SetPolygonField(m_requested.m_polygon.m_use_texture_alpha, use, D_UseTextureAlpha);
}

void KcGraphicsEngine::SetTextureImage(KiTextureImage* image)
{
    // Once the mirror let go of its image, the device's binding is not known.
    if (image == m_requested.m_polygon.m_texture.Image() && !m_mirror_texture_released) {
        return;
    }
    m_requested.m_polygon.m_texture.SetImage(image);
    Mark(D_TextureImage);
}

void KcGraphicsEngine::ReleaseTextureImage()
{
    SetTextureImage(nullptr);
    // Dispatching at once, without waiting for the next draw, takes the image off the device, and
    // UpdateMirror then lets go of the mirror's count on it as well.
    DispatchState(false);
}

void KcGraphicsEngine::SetTextureAddress(eTextureAddress u, eTextureAddress v)
{
    SetPolygonField(m_requested.m_polygon.m_texture.m_address_u, u, D_TextureAddress);
    SetPolygonField(m_requested.m_polygon.m_texture.m_address_v, v, D_TextureAddress);
}

void KcGraphicsEngine::SetTextureFilter(eTextureFilter filter)
{
    SetPolygonField(m_requested.m_polygon.m_texture.m_filter, filter, D_TextureFilter);
}

void KcGraphicsEngine::SetTexture(const sTexture& texture)
{
    SetTextureImage(texture.Image());
    SetTextureAddress(texture.m_address_u, texture.m_address_v);
    SetTextureFilter(texture.m_filter);
}

void KcGraphicsEngine::SetGlobalAlpha(float alpha)
{
    // SetAlpha multiplies by this value at the moment it is called, so set the global alpha first:
    // with 0.5 here, SetAlpha(0.8) stores 0.4. A vertex alpha stored earlier keeps the old factor.
    m_requested.m_global_alpha = alpha;
    Mark(D_GlobalAlpha);
}

void KcGraphicsEngine::EnableFog(bool enable)
{
    // Marked even if the value is the same; the comparison with the mirror is left to
    // CheckDirtyStates.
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

// Saves the requested values, whether or not they have been sent. Each kind has its own stack, and
// the mask stack records which of them this call used. After Push(D_Lights) and Push(D_Camera),
// the first Pop touches only the camera stack and the second only the lights.
void KcGraphicsEngine::Push(unsigned mask)
{
    const sState& s = m_requested;
    PushIf(mask & D_LocalToWorld, m_pushed_transforms, s.m_local_to_world);
    PushIf(mask & D_Camera, m_pushed_cameras, s.m_camera);
    PushIf(mask & D_Viewport, m_pushed_viewports, s.m_viewport);
    PushIf(mask & D_ClipPlanes, m_pushed_clip_planes, s.m_clip_planes);
    PushIf(mask & D_Lights, m_pushed_lights, s.m_lights);
    // One polygon bit saves the whole polygon state, so Push(D_Cull) followed by Pop also restores
    // blend, depth tests and texture.
    PushIf(mask & D_PolygonGroup, m_pushed_polygon_states, s.m_polygon);
    if (mask & D_LateGroup) {
        PushIf(mask & D_GlobalAlpha, m_pushed_global_alphas, s.m_global_alpha);
        PushIf(mask & D_FogParameters, m_pushed_fog_parameters, s.m_fog);
        PushIf(mask & D_FogEnabled, m_pushed_fog_enabled, s.m_fog_enabled);
        PushIf(mask & D_FillStyle, m_pushed_fill_styles, s.m_fill);
    }
    // Recorded even when the mask is 0, so that every Push has a Pop to match it.
    m_pushed_masks.Add(mask);
}

void KcGraphicsEngine::Pop()
{
    // An unmatched Pop is a caller's error: it restores nothing.
    if (m_pushed_masks.Count() == 0) {
        return;
    }
    // The saved mask decides which stacks are popped. Its tests must stay the same as those in
    // Push, or the stacks drift apart and later calls restore the wrong entries.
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
        // Copied straight from the stack into the request, which spares the extra copy of the
        // light list that PopFrom would make.
        s.m_lights = Top(m_pushed_lights);
        Drop(m_pushed_lights);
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

// True when the mirror already holds the requested value for this one bit, so that sending it
// would change nothing. It expects a single bit; a combined mask would not find its case.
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
    // After a release the mirror's image is null without the device having been told. A requested
    // null would then seem to match while the old image may still be bound, so the flag rules a
    // match out.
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
        // Isolates the lowest set bit, and the next line removes it from the candidates. For
        // binary 10100 this gives 00100 and leaves 10000 for the next round.
        const unsigned bit = candidates & (~candidates + 1);
        candidates &= candidates - 1;
        if (MatchesMirror(bit)) {
            // A value changed and changed back costs no device call. When End draws two
            // translucent lists in a row, it restores the caller's blend between them, yet the
            // second list finds its blend still in the mirror.
            m_dirty &= ~bit;
        }
    }
}

// Brings the device in line with the request. The order matters: held triangles are drawn under
// the state they were gathered for, the bits to send are settled, the device calls are made, and
// only then are the mirror and the dirty bits updated.
void KcGraphicsEngine::DispatchChangedState(bool force)
{
    UpdateCamera();
    KiGraphicsDevice* device = KiGraphicsDevice::Instance();
    // In these three cases state is reset or sent again whatever the mirror says, so the held
    // triangles have to go out before the first of those changes.
    if (force || m_device_stale || IsDeviceNew()) {
        SendHeld();
    }
    if (force) {
        Mark(D_All);
    } else if (m_device_stale) {
        // After a new frame or a surface's shaders the mirror no longer speaks for the device's
        // polygon state, so the whole group is sent and nothing is compared. RenderSurfaces clears
        // the stale flag before it dispatches, precisely to avoid this branch.
        Mark(D_PolygonGroup);
        if (device) {
            device->ResetSceneState();
        }
        m_device_stale = false;
    } else {
        CheckDirtyStates(D_All);
    }
    // Comes after the comparison on purpose: the mirror describes the previous device, and
    // comparing with it would clear bits the new one needs. The active lights are flagged too,
    // since they travel outside the dirty bits.
    if (IsDeviceNew()) {
        Mark(D_All);
        m_active_lights_changed = true;
        m_device_generation = KiGraphicsDevice::Generation();
    }
    // Leaving here keeps the held triangles held, which is what lets the next list with the same
    // state join them in one draw.
    if (m_dirty == 0) {
        return;
    }
    // Last chance to draw the held triangles with the old state. If they went out above, the list
    // is empty and this does nothing.
    SendHeld();
    if (device) {
        DispatchTransforms(*device);
        DispatchPolygonState(*device);
        DispatchLateGroup(*device);
    }
    // The flag belongs to a single viewport request. Left set, it would go along again whenever
    // the viewport is resent, for example to a new device.
    if (m_dirty & D_Viewport) {
        m_clear_depth = false;
    }
    // Reads m_dirty to know which groups to copy, so the bits may be reset only afterwards. It
    // also runs when there is no device; a later change of generation marks everything again.
    UpdateMirror();
    m_dirty = 0;
    m_mirror_texture_released = false;
}

// Only the groups just sent can differ from the mirror: copying the whole
// state cost more than a small draw.
void KcGraphicsEngine::UpdateMirror()
{
    const sState& r = m_requested;
    sState& m = m_mirror;
    // One set bit copies the whole group. That is harmless, because the fields whose bits are
    // clear already match the mirror.
    if (m_dirty & D_TransformGroup) {
        m.m_local_to_world = r.m_local_to_world;
        m.m_world_to_camera = r.m_world_to_camera;
        m.m_projection = r.m_projection;
        m.m_clip_planes = r.m_clip_planes;
        m.m_address_pixels = r.m_address_pixels;
        m.m_viewport = r.m_viewport;
    }
    if (m_dirty & D_PolygonGroup) {
        const sPolygonState& rp = r.m_polygon;
        sPolygonState& mp = m.m_polygon;
        mp.m_cull = rp.m_cull;
        mp.m_blend = rp.m_blend;
        mp.m_z_test = rp.m_z_test;
        mp.m_z_write = rp.m_z_write;
        mp.m_use_texture_alpha = rp.m_use_texture_alpha;
        mp.m_texture.m_filter = rp.m_texture.m_filter;
        mp.m_texture.m_address_u = rp.m_texture.m_address_u;
        mp.m_texture.m_address_v = rp.m_texture.m_address_v;
        // Setting an image changes reference counts, so unlike the plain fields beside it, it is
        // copied only when its own bit was sent.
        if (m_dirty & D_TextureImage) {
            mp.m_texture.SetImage(rp.m_texture.Image());
        }
    }
    if (m_dirty & D_LateGroup) {
        m.m_global_alpha = r.m_global_alpha;
        m.m_fog = r.m_fog;
        m.m_fog_enabled = r.m_fog_enabled;
        m.m_fill = r.m_fill;
    }
}

bool KcGraphicsEngine::IsDeviceNew() const
{
    // DispatchChangedState stores the current generation once it has marked everything, so each
    // change of device causes one full resend.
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
        // m_clear_depth is still as the request left it; DispatchChangedState resets it after this
        // call.
        device.SetViewport(m_requested.m_viewport, m_clear_depth);
    }
}

// Sends only the fields whose bits are still set. The values come from the request, as the mirror
// is not updated until these calls are done.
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
    // The device takes both axes in one call, so a change in either sends both, even if
    // CheckDirtyStates cleared the bit of the other.
    if (m_dirty & D_TextureAddress) {
        device.SetTextureAddress(p.m_texture.m_address_u, p.m_texture.m_address_v);
    }
}

// Global alpha belongs to this group but has no device call here: it reaches the drawing through
// the vertex alphas that SetAlpha scales and through End, which skips a list at 0 and makes it
// translucent below 1.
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
        // Each fill style has its own device call, so a new style needs a case here to have any
        // effect.
        switch (m_requested.m_fill) {
        case RF_Points: device.SetPointFill(); break;
        case RF_Solid: device.SetSolidFill(); break;
        case RF_Wireframe: device.SetWireframeFill(); break;
        }
    }
}
