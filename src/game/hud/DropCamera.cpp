/*
 * Implements two cameras that frame the focus from nearby. The drop camera picks a fixed point in
 * Reset, and Update keeps only the offset from the focus to that point current, so Reset has to
 * run before the first Update. PlaceViewpoint then puts the eye at the stored point. The bridge
 * shot keeps no state between frames and works out its whole view in Update from the focus, a crew
 * subsim if there is one, and the game clock.
 */
#include "game/hud/DropCamera.h"

#include <cmath>

#include "engine/utils/Matrix.h"
#include "engine/utils/NativeTime.h"
#include "engine/utils/Random.h"
#include "engine/utils/Registry.h"
#include "engine/world/Subsim.h"
#include "game/core/Sim.h"
#include "game/systems/Crew.h"

float qcDropCamera::m_min_time = 1.5f;
float qcDropCamera::m_max_time = 2.0f;
float qcDropCamera::m_field_of_view = 1.0f;

KM_DEFINE_CLASS(qcDropCamera, qiCamera);
KM_BEGIN_PROPERTIES(qcDropCamera)
KM_STATIC_PROPERTY(qcDropCamera::m_min_time, "min_time", KtFloat),
    KM_STATIC_PROPERTY(qcDropCamera::m_max_time, "max_time", KtFloat),
    KM_STATIC_PROPERTY(qcDropCamera::m_field_of_view, "field_of_view", KtFloat),
    KM_END_PROPERTIES(qcDropCamera, qiCamera);

KM_DEFINE_CLASS(qcBridgeShotCamera, qiCamera);

namespace
{
typedef qiCamera::tVector tVector;
typedef qiCamera::tPosition tPosition;
typedef KcGenericMatrix3x3<float> tMatrix;

constexpr float unit_tolerance = 1e-6f;
// Beyond 10000 units the focus is too far off to watch from here.
constexpr float hand_over_distance_squared = 1e8f;
constexpr float least_drop_radii = 1.5f;
// A share of the field of view. At a field of 1.0 the fly-by counts as over once the focus's
// angular radius drops below 0.015, at about 67 radii away.
constexpr float fly_by_size = 0.015f;
constexpr double swing_period_ms = 30000.0;
constexpr float swing = 0.4f;
constexpr float bridge_tilt = 0.2617994f;

tMatrix Rotation(const tVector& axis, float angle)
{
    tMatrix m;
    m.SetAxisAngle(axis, angle);
    return m;
}
}  // namespace

// ---- Drop ----

bool qcDropCamera::CanFrame(const sFocus& focus, const sFocus& /*secondary*/) const
{
    return focus.m_sim != 0;
}

void qcDropCamera::Reset(const sFocus& focus, const sFocus& /*secondary*/)
{
    tVector direction = focus.m_velocity;
    const float speed = direction.Length();
    // A speed below the tolerance leaves the direction far from unit length, so the test below
    // falls back to the focus's own axis. That test is written as a negated comparison so that a
    // length that is not a number fails it too.
    if (speed >= unit_tolerance) {
        direction = direction / speed;
    }
    // A focus at rest is watched from straight ahead.
    if (!(std::fabs(direction.Length() - 1.0f) <= unit_tolerance)) {
        direction = Axis(focus, 2);
    }
    m_fly_by_timer = KRandomRange(m_min_time, m_max_time) * m_lead_factor;
    const float framing = focus.m_radius / std::tan(m_field_of_view / 2);
    // Radius 50, speed 100, lead 1.75 seconds and field 1.0 give 175 + 50 / tan(0.5), about 267
    // units. The floor of 1.5 radii matters only for a slow focus and a wide field.
    const float distance = std::max(speed * m_fly_by_timer + framing, least_drop_radii * focus.m_radius);
    // The random shift is one radius long, so with the 1.5 radii floor the eye stays at least half
    // a radius from the focus's centre.
    m_offset = KnRandom::UnitVector() * focus.m_radius + direction * distance;
    m_up = Axis(focus, 1);
    m_last_focus_position = focus.m_position;
    m_drop_point = focus.m_position + tPosition(m_offset.x, m_offset.y, m_offset.z);
}

void qcDropCamera::Update(float dt, const sFocus& focus, const sFocus& secondary, const sInput* /*input*/)
{
    // The drop point stays where it is while the focus moves.
    m_offset -= KNarrowed(focus.m_position - m_last_focus_position);
    m_last_focus_position = focus.m_position;
    if (m_fly_by) {
        m_fly_by_timer -= dt;
        // Both conditions are needed: the lead time has run out and the focus looks small. Reset
        // replaces the offset before SetView reads it, so the new shot starts in this frame.
        if (m_fly_by_timer < 0 && m_field_of_view * fly_by_size > std::atan(focus.m_radius / m_offset.Length())) {
            Reset(focus, secondary);
        }
    }
    SetView(tVector(0, 0, 0), -m_offset, m_up, m_field_of_view);
}

void qcDropCamera::PlaceViewpoint(const sFocus& /*focus*/, const sFocus& /*secondary*/)
{
    PlaceViewpointAt(m_drop_point);
    if (m_offset.LengthSquared() > hand_over_distance_squared) {
        if (qcDirector* director = qcDirector::Instance()) {
            director->ChangeCamera(qcDirector::CAM_Chase);
        }
    }
}

// ---- Bridge shot ----

bool qcBridgeShotCamera::CanFrame(const sFocus& focus, const sFocus& /*secondary*/) const
{
    return focus.m_sim != 0;
}

// Nothing to prepare, because Update derives the shot afresh each time.
void qcBridgeShotCamera::Reset(const sFocus& /*focus*/, const sFocus& /*secondary*/) {}

void qcBridgeShotCamera::Update(float /*dt*/, const sFocus& focus, const sFocus& /*secondary*/, const sInput* /*input*/)
{
    KcObject* object = focus.m_sim ? KcRegistry::Instance().FindInstance(focus.m_sim) : nullptr;
    qiSim* sim = object && object->IsKindOf(qiSim::StaticClass()) ? static_cast<qiSim*>(object) : nullptr;
    tMatrix frame = focus.m_orientation_matrix;
    // Without a crew subsim the shot is aimed one radius along the focus's axis 2 from its centre.
    tVector bridge = Axis(focus, 2) * focus.m_radius;
    if (sim && sim->World()) {
        KiSim::tSubsimIterator crew = sim->Subsim(qcCrew::StaticClassID());
        if (!crew.IsDone()) {
            frame = tMatrix(crew.Current()->WorldOrientation());
            bridge = ToWorld(focus, crew.Current()->Position());
        }
    }
    const double s = KnTimeWin32::GameTime() / swing_period_ms;
    // The phase runs from 0 to 1 over the period: the angle is 0.4 at the start, 0 after 7.5
    // seconds and -0.4 after 15.
    const float a = static_cast<float>(std::cos(2 * KMathPi * std::fabs(s - std::floor(s)))) * swing;
    frame = Rotation(tVector(0, 1, 0), a) * frame;
    frame = Rotation(tVector(1, 0, 0), bridge_tilt) * frame;
    frame = Rotation(tVector(0, 0, 1), a / 4) * frame;
    const tVector up(frame.m10, frame.m11, frame.m12);
    const tVector eye = bridge + tVector(frame.m20, frame.m21, frame.m22) * focus.m_radius;
    const float distance = (eye - bridge).Length();
    // A focus of no size has nothing to look back at.
    if (distance > 0) {
        // With a unit axis the eye is one radius away, so the angle is atan(1) = 0.785; a factor
        // of 1.2 widens it to 0.94.
        SetView(eye, bridge, up, std::atan(focus.m_radius / distance) * m_field_of_view_factor);
    }
}
