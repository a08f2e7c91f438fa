/*
 * Implements the orbit camera and the wrapper that runs another camera with its foci exchanged.
 * The orbit is held as a zoom in focus radii plus a direction and a down vector; Reset sets them
 * from the focus's axes, and Update turns them by the input and passes the view on. The wrapper
 * forwards each call with the two foci reversed and copies the resulting view into itself, then
 * places the eye from the secondary focus.
 */
#include "game/hud/ExternalCamera.h"

#include <algorithm>
#include <cmath>

float qcExternalCamera::m_pan_rate = 3.7f;
float qcExternalCamera::m_tilt_rate = 3.7f;
float qcExternalCamera::m_roll_rate = 3.6f;
float qcExternalCamera::m_zoom_rate = 2.2f;
float qcExternalCamera::m_min_zoom = 1.0f;
float qcExternalCamera::m_max_zoom = 150.0f;
float qcExternalCamera::m_initial_zoom = 3.0f;
float qcExternalCamera::m_field_of_view = 1.1f;

KM_DEFINE_CLASS(qcExternalCamera, qiCamera);
KM_BEGIN_PROPERTIES(qcExternalCamera)
KM_STATIC_PROPERTY(qcExternalCamera::m_pan_rate, "pan_rate", KtFloat),
    KM_STATIC_PROPERTY(qcExternalCamera::m_tilt_rate, "tilt_rate", KtFloat),
    KM_STATIC_PROPERTY(qcExternalCamera::m_roll_rate, "roll_rate", KtFloat),
    KM_STATIC_PROPERTY(qcExternalCamera::m_zoom_rate, "zoom_rate", KtFloat),
    KM_STATIC_PROPERTY(qcExternalCamera::m_min_zoom, "min_zoom", KtFloat),
    KM_STATIC_PROPERTY(qcExternalCamera::m_max_zoom, "max_zoom", KtFloat),
    KM_STATIC_PROPERTY(qcExternalCamera::m_initial_zoom, "initial_zoom", KtFloat),
    KM_STATIC_PROPERTY(qcExternalCamera::m_field_of_view, "field_of_view", KtFloat),
    KM_END_PROPERTIES(qcExternalCamera, qiCamera);

KM_DEFINE_CLASS(qcSwapCamera, qiCamera);

namespace
{
typedef qiCamera::tVector tVector;

// The direction of a vector, or the vector itself when it has none.
tVector Normalised(tVector v)
{
    if (v.LengthSquared() > 0) {
        v.Normalise();
    }
    return v;
}
}  // namespace

// ---- External ----

qcExternalCamera::qcExternalCamera() : m_zoom(m_initial_zoom) {}

bool qcExternalCamera::CanFrame(const sFocus& focus, const sFocus& /*secondary*/) const
{
    return focus.m_sim != 0;
}

// The eye starts on the diagonal in front of, above and right of the focus.
void qcExternalCamera::Reset(const sFocus& focus, const sFocus& /*secondary*/)
{
    m_zoom = m_initial_zoom;
    // Normalised because Update multiplies it by zoom and radius as it stands when there is no
    // input; the plain sum of three unit axes would put the eye 1.73 times too far out.
    m_direction = -Normalised(Axis(focus, 0) + Axis(focus, 1) + Axis(focus, 2));
    m_down = -Axis(focus, 1);
}

void qcExternalCamera::Update(float dt, const sFocus& focus, const sFocus& /*secondary*/, const sInput* input)
{
    if (input) {
        // The step grows with the zoom itself, so zooming feels even at any range: at zoom 3,
        // input 1 and 0.1 seconds it goes to 3 + 0.66 = 3.66.
        const float zoomed = m_zoom + dt * input->m_zoom * m_zoom * m_zoom_rate;
        if (std::isfinite(zoomed)) {
            m_zoom = zoomed;
        }
        // std::clamp needs its lower bound not to exceed the upper one, so a minimum set above the
        // maximum wins here.
        m_zoom = std::clamp(m_zoom, m_min_zoom, std::max(m_min_zoom, m_max_zoom));
        const float pan = dt * m_pan_rate * input->m_pan;
        const float tilt = dt * m_tilt_rate * input->m_tilt;
        const float roll = dt * m_roll_rate * input->m_roll;
        // d, s and u form the orbit's frame: s is square to both direction and down, and u is down
        // without its part along d.
        const tVector d = Normalised(m_direction);
        const tVector s = Normalised(m_down.Cross(d));
        const tVector u = d.Cross(s);
        // A turn that is not a number keeps the orbit as it was.
        if (std::isfinite(pan) && std::isfinite(tilt) && std::isfinite(roll)) {
            // The factors of the new down vector along s and u. With no turn a is 0 and b is 1, so
            // down becomes u and the direction stays d.
            const float a = std::cos(tilt) * std::sin(roll) - std::sin(tilt) * std::sin(pan) * std::cos(roll);
            const float b = std::cos(roll) * std::cos(tilt) + std::sin(roll) * a;
            m_direction =
                d * (std::cos(tilt) * std::cos(pan)) + s * (std::cos(tilt) * std::sin(pan)) + u * std::sin(tilt);
            // Left unnormalised: the next steered frame rebuilds its frame from it.
            m_down = d * (-std::sin(tilt) * std::cos(pan)) + s * a + u * b;
        }
    }
    SetView(m_direction * (-m_zoom * focus.m_radius), tVector(0, 0, 0), -m_down, m_field_of_view);
}

// ---- Swap ----

qcSwapCamera::~qcSwapCamera()
{
    delete m_p_camera;
}

void qcSwapCamera::SetCamera(qiCamera* camera)
{
    // Setting the same camera again must stop here, or the delete below would destroy the camera
    // being kept.
    if (camera == m_p_camera) {
        return;
    }
    delete m_p_camera;
    m_p_camera = camera;
    // A null camera leaves the wrapper empty with its flags unchanged; CanFrame then refuses every
    // pair of foci.
    if (!camera) {
        return;
    }
    const unsigned flags = camera->Flags();
    const unsigned focus = CF_ResetOnFocus;
    const unsigned secondary = CF_ResetOnSecondary;
    // The inner camera's primary focus is the wrapper's secondary one. A camera with only
    // CF_ResetOnFocus therefore gives the wrapper only CF_ResetOnSecondary.
    const unsigned swapped = (flags & focus ? secondary : 0u) | (flags & secondary ? focus : 0u);
    SetFlags((flags & ~(focus | secondary)) | swapped);
}

bool qcSwapCamera::CanFrame(const sFocus& focus, const sFocus& secondary) const
{
    return m_p_camera && m_p_camera->CanFrame(secondary, focus);
}

void qcSwapCamera::Reset(const sFocus& focus, const sFocus& secondary)
{
    if (!m_p_camera) {
        return;
    }
    m_p_camera->Reset(secondary, focus);
    CopyView(*m_p_camera, false);
}

void qcSwapCamera::Update(float dt, const sFocus& focus, const sFocus& secondary, const sInput* input)
{
    if (!m_p_camera) {
        return;
    }
    m_p_camera->Update(dt, secondary, focus, input);
    CopyView(*m_p_camera, true);
}

// Uses the eye offset copied from the wrapped camera at the last Update or Reset; the wrapped
// camera's own PlaceViewpoint is not called.
void qcSwapCamera::PlaceViewpoint(const sFocus& /*focus*/, const sFocus& secondary)
{
    if (!m_p_camera) {
        return;
    }
    const tVector& eye = EyeOffset();
    PlaceViewpointAt(secondary.m_position + tPosition(eye.x, eye.y, eye.z));
}
