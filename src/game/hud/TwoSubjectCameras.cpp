/*
 * Works out shots of two sims with the primary focus as the origin: eyes and look-at points are
 * relative to it. Each Update takes the vector between the foci and the primary's up axis and ends
 * in SetView. When the foci lie too close together to give a direction, that call is skipped and
 * the last view stands. Only the conversation shot builds on its own last update, through its
 * orbit time.
 */
#include "game/hud/TwoSubjectCameras.h"

#include <algorithm>
#include <cmath>

#include "engine/utils/Matrix.h"

float qcTacticalCamera::m_field_of_view = 1.1f;
float qcTwoShotCamera::m_field_of_view = 1.1f;
float qcConversationCamera::m_field_of_view = 1.0f;
float qcConversationCamera::m_rotation_rate = 0.1f;

KM_DEFINE_ABSTRACT_CLASS(qiTwoSubjectCamera, qiCamera);

KM_DEFINE_CLASS(qcTacticalCamera, qiTwoSubjectCamera);
KM_BEGIN_PROPERTIES(qcTacticalCamera)
KM_STATIC_PROPERTY(qcTacticalCamera::m_field_of_view, "field_of_view", KtFloat),
    KM_END_PROPERTIES(qcTacticalCamera, qiTwoSubjectCamera);

KM_DEFINE_CLASS(qcTwoShotCamera, qiTwoSubjectCamera);
KM_BEGIN_PROPERTIES(qcTwoShotCamera)
KM_STATIC_PROPERTY(qcTwoShotCamera::m_field_of_view, "field_of_view", KtFloat),
    KM_END_PROPERTIES(qcTwoShotCamera, qiTwoSubjectCamera);

KM_DEFINE_CLASS(qcConversationCamera, qiTwoSubjectCamera);
KM_BEGIN_PROPERTIES(qcConversationCamera)
KM_STATIC_PROPERTY(qcConversationCamera::m_field_of_view, "field_of_view", KtFloat),
    KM_STATIC_PROPERTY(qcConversationCamera::m_rotation_rate, "rotation_rate", KtFloat),
    KM_END_PROPERTIES(qcConversationCamera, qiTwoSubjectCamera);

KM_DEFINE_CLASS(qcContactCamera, qiTwoSubjectCamera);

namespace
{
typedef qiCamera::tVector tVector;

constexpr float least_distance = 1e-6f;
constexpr float shoulder_back = 2.8f;
constexpr float shoulder_up = 0.75f;
constexpr float least_look_at = 0.1f;
// A full circle in 40 seconds.
constexpr float orbit_rate = 0.15707964f;
constexpr float contact_fill = 1.5f;

// From the primary focus to the secondary.
tVector Between(const qiCamera::sFocus& focus, const qiCamera::sFocus& secondary)
{
    // Subtracted in double and only then narrowed: floats near 1e9 lie 64 apart, which would make
    // close foci jump.
    const KcGenericVector<double> d = secondary.m_position - focus.m_position;
    return tVector(static_cast<float>(d.x), static_cast<float>(d.y), static_cast<float>(d.z));
}

tVector Turned(tVector v, const tVector& axis, float angle)
{
    KcGenericMatrix3x3<float> turn;
    turn.SetAxisAngle(axis, angle);
    v *= turn;
    return v;
}
}  // namespace

bool qiTwoSubjectCamera::CanFrame(const sFocus& focus, const sFocus& secondary) const
{
    return focus.m_sim != 0 && secondary.m_sim != 0;
}

void qiTwoSubjectCamera::Reset(const sFocus& /*focus*/, const sFocus& /*secondary*/) {}

// ---- Tactical ----

void qcTacticalCamera::Update(float /*dt*/, const sFocus& focus, const sFocus& secondary, const sInput* /*input*/)
{
    const tVector d = Between(focus, secondary);
    const tVector up = Axis(focus, 1);
    // Foci in one place give no direction to look in: the view stays.
    if (d.Length() < least_distance) {
        return;
    }
    // This first view only serves to get the forward and up directions of a camera looking along
    // d; the second sets the real eye. A radius of 100 puts it 280 back and 75 up.
    SetView(tVector(0, 0, 0), d, up, m_field_of_view);
    const KcGraphicsEngine::sCamera& towards = CameraRecord();
    const float r = focus.m_radius;
    const tVector eye = towards.m_forward * (-shoulder_back * r) + towards.m_up * (shoulder_up * r);
    SetView(eye, d, up, m_field_of_view);
}

// ---- Two-shot ----

void qcTwoShotCamera::Update(float /*dt*/, const sFocus& focus, const sFocus& secondary, const sInput* /*input*/)
{
    const tVector d = Between(focus, secondary);
    const float a = d.Length();
    if (!(a >= least_distance)) {
        return;
    }
    const tVector n = d / a;
    float r1 = focus.m_radius;
    const float r2 = secondary.m_radius;
    float l = 0;
    // Radii 10 and 20 at distance 130 leave a gap of 100, so l is 20 + 10 and o becomes 130 / (30
    // / 10 + 1) = 32.5. Overlapping foci use what lies beyond the primary's radius; a secondary
    // centred inside that radius shrinks r1 to the distance.
    if (a > r1 + r2) {
        l = r2 + std::sqrt(a - r1 - r2);
    } else if (a > r1) {
        l = a - r1;
    } else {
        r1 = a;
    }
    float o = r1 < least_distance ? a : a / (l / r1 + 1);
    o = std::min(std::max(o, least_look_at * a), a);
    m_look_at = n * o;
    // A gap below 1 has a root larger than itself and can bring r1 / o just over 1: radii 10 and
    // 20 at 30.25 give 1.008. The clamp keeps asin from returning NaN.
    const float angle = std::asin(std::clamp(r1 / o, -1.0f, 1.0f));
    const tVector up = Axis(focus, 1);
    const tVector v = Turned(n, up, -angle);
    // When up stands square to the line between the foci, this puts the primary's centre a quarter
    // of the field of view off the view axis.
    const float distance = r1 / std::tan(m_field_of_view / 4) + o * std::cos(angle);
    SetView(m_look_at - v * distance, m_look_at, up, m_field_of_view);
}

// ---- Conversation ----

void qcConversationCamera::Reset(const sFocus& /*focus*/, const sFocus& /*secondary*/)
{
    m_orbit_angle = 0;
}

void qcConversationCamera::Update(float dt, const sFocus& focus, const sFocus& secondary, const sInput* /*input*/)
{
    const tVector d = Between(focus, secondary);
    const float length = d.Length();
    // Too short a d is left undivided, so the side comes out near zero and the test below keeps
    // the view.
    const tVector n = length >= least_distance ? d / length : d;
    const tVector middle = d * 0.5f;
    tVector up = Axis(focus, 1);
    if (up.LengthSquared() > 0) {
        up.Normalise();
    }
    const float distance =
        (length + (focus.m_radius + secondary.m_radius) * 0.5f) * 0.5f / std::atan(m_field_of_view * 0.5f);
    // Holds seconds, which orbit_rate turns into radians: 10 seconds make 1.57, a quarter turn.
    m_orbit_angle += dt;
    const tVector side = Turned(n.Cross(up), up, m_orbit_angle * orbit_rate);
    // Foci in one place, or one straight above the other, give no side to
    // stand on: the view stays.
    if (side.Length() < least_distance) {
        return;
    }
    SetView(middle - side * distance, middle, up, m_field_of_view);
}

// ---- Contact ----

void qcContactCamera::Update(float /*dt*/, const sFocus& focus, const sFocus& secondary, const sInput* /*input*/)
{
    const tVector d = Between(focus, secondary);
    const float length = d.Length();
    if (length >= least_distance) {
        // A radius of 100 at distance 1000 gives atan(0.1) x 1.5, about 0.15 radians. However near
        // the secondary comes, the result stays below 2.36.
        SetView(tVector(0, 0, 0), d, Axis(focus, 1), std::atan(secondary.m_radius / length) * contact_fill);
    }
}
