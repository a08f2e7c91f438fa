// The graphics engine's cameras and transforms: the camera's frame and projection, and the
// transforms derived from them and from local-to-world, made again only when stale.

#include "engine/render/GraphicsEngine.h"

#include "engine/render/GraphicsDevice.h"

#include <cmath>

namespace
{
// Keeps the requested camera, viewport and local-to-world transform, and derives matrices from
// them on demand. Setters store a value and mark it dirty; getters call UpdateCamera before
// reading, so several changes can share one rebuild. RebuildCamera makes the view and projection
// matrices and stales the transforms that depend on them, which UpdateDerivedTransform then
// recomputes one by one. Vectors are rows, so products read left to right and translation sits in
// m30 to m32. The projection and culling tests at the end use the same requested state.
typedef KcGraphicsEngine E;

constexpr float tiny = 1e-6f;
// Changing local-to-world, and rebuilding the camera, stale these derived
// transforms.
constexpr unsigned local_derived = 0x2b;
// Each bit is 1 << eDerivedTransform, so both masks must follow that enum's order. This one leaves
// out bit 3 alone: the world-to-local transform reads nothing from the camera.
constexpr unsigned camera_derived = 0x37;

// Keeps the aspect finite for an empty viewport: 800 by 0 gives 0, not infinity.
float Ratio(float a, float b)
{
    return b != 0.0f ? a / b : 0.0f;
}

// Upper 3x3 inverted, translation carried through it; column 3 stays
// (0, 0, 0, 1).
E::tMatrix AffineInverse(const E::tMatrix& m)
{
    // From p' = p * R + T follows p = p' * R^-1 - T * R^-1, hence the negated translation
    // multiplied by the inverse. Scale 2 with translation 10 inverts to scale 0.5 with translation
    // -5. A projection matrix does not fit this form.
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
}  // namespace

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
    // The new transform goes on the left, so it acts on points before the transform already in
    // place.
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
    // This must precede the dirty test, because rebuilding the camera sets the very bits that
    // UpdateDerivedTransform checks.
    UpdateCamera();
    UpdateDerivedTransform(index);
    // The reference is to the cached matrix, so a later recomputation changes what the caller
    // sees.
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
        // The product needs a current local-to-camera, which may itself be stale; the nested call
        // costs only a bit test when it is not.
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
    // The camera brings its own pixel addressing, so a SetAddressPixels override has to come after
    // SetCamera.
    m_requested.m_address_pixels = camera.m_address_pixels;
    Mark(D_Camera | D_AddressPixels);
}

void KcGraphicsEngine::SetPinholeCamera(const tVector& eye, const tVector& target, const tVector& up,
                                        float field_of_view)
{
    sCamera camera;
    camera.m_eye = eye;
    camera.m_forward = Normalised(target - eye);
    // With up +y and forward +z this gives right +x. An up vector parallel to the view direction
    // gives a zero cross product and no usable right axis.
    camera.m_right = Normalised(Cross(up, camera.m_forward));
    camera.m_up = Cross(camera.m_forward, camera.m_right);
    // A field of view near zero falls back to the default camera's, since its tangent is inverted
    // below.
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
    // For an orthographic camera this field holds a width in pixels, not an angle. It is copied
    // here, so a later viewport change needs another call.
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
    // Starting from the current planes keeps the stored user plane, which is only switched off.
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
    // The camera request is now met; what remains changed is the two matrices built from it.
    m_dirty = (m_dirty & ~D_Camera) | D_WorldToCamera | D_Projection;
    m_derived_dirty |= camera_derived;
}

void KcGraphicsEngine::BuildCameraMatrix()
{
    const sCamera& c = m_requested.m_camera;
    const tVector &r = c.m_right, &u = c.m_up, &f = c.m_forward;
    // The axes form the columns, so each camera coordinate is the dot product of an axis with
    // (point - eye). An eye at (0, 0, -5) looking along +z puts the world origin at depth 5.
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
        // Maps pixels to -1..1: at width 800 the scale is 0.0025, so x = 400 lands on 400 * 0.0025
        // - 1 = 0. The offsets below put the origin at the top left, and depth passes through
        // unscaled.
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
    // The field of view is horizontal; the aspect stretches y to match.
    p.m11 = a * cot;
    // With m32 and the divide by w, depth runs from 0 at near to 1 at far. For near 1 and far 101,
    // m22 is 1.01 and m32 is -1.01, so z = 101 gives 101 / 101 = 1. The two distances must differ.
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
    // Flips y so that pixels count downwards: (0, 0) on an 800 by 600 viewport becomes (400, 300).
    // The point is overwritten even when the result is false.
    point.Set((x + 1) * m_requested.m_half_width, (1 - y) * m_requested.m_half_height, d);
    const sClipPlanes& c = m_requested.m_clip_planes;
    return c.m_near <= d && d <= c.m_far && -1 <= x && x <= 1 && -1 <= y && y <= 1;
}

void KcGraphicsEngine::TransformToViewport(const tMatrix& screen, KcArray<tVector>& points) const
{
    for (unsigned i = 0; i < points.Count(); ++i) {
        // The result is dropped, so points outside the view are converted too.
        TransformToViewport(screen, points[i]);
    }
}

bool KcGraphicsEngine::TransformToViewportChecked(const tMatrix& screen, tVector& point) const
{
    // Works on a copy so that a rejected point keeps its original value.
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
    // Half the view's width at this depth: a 90 degree view at depth 10 reaches 10 to each side,
    // and 7.5 up and down at 800 by 600.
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
    // The side planes slant, so the radius measured along x grows by the secant of the half angle,
    // about 1.41 times at 90 degrees. Planes are tested one at a time, so a sphere just beyond a
    // corner may still count as inside.
    const float r = radius * camera.m_sec_half_fov;
    const float t = c.z * camera.m_tan_half_fov;
    const float ty = t * m_requested.m_inverse_aspect;
    // Written as the inside test, so that a NaN reads as outside.
    return !(c.z + radius >= planes.m_near && c.z - radius <= planes.m_far && c.x - r <= t && c.x + r >= -t &&
             c.y - r <= ty && c.y + r >= -ty);
}

float KcGraphicsEngine::PixelRadius(const tVector& centre, float radius) const
{
    // Uses the straight distance from the eye, not the depth, so turning the camera leaves the
    // size unchanged.
    const tVector d = centre - m_requested.m_camera.m_eye;
    return PixelDistance(radius, std::sqrt(d.Dot(d)));
}

float KcGraphicsEngine::PixelDistance(float size, float distance) const
{
    const sViewport& v = m_requested.m_viewport;
    // An estimate from the longer viewport side that ignores the field of view: size 2 at distance
    // 100 on 800 by 600 gives 16 pixels. The distance must not be zero.
    return size * static_cast<float>(v.m_width > v.m_height ? v.m_width : v.m_height) / distance;
}
