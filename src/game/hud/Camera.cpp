#include "game/hud/Camera.h"

#include <algorithm>
#include <cmath>

#include "engine/utils/Matrix.h"
#include "engine/utils/Registry.h"
#include "engine/world/World.h"
#include "game/core/Dolly.h"

KM_DEFINE_ABSTRACT_CLASS(qiCamera, KcObject);

float qcArcadeCamera::m_speed = 2.5f;
float qcArcadeCamera::m_range = 4.0f;
float qcArcadeCamera::m_field_of_view = 1.2f;

KM_DEFINE_CLASS(qcArcadeCamera, qiCamera);
KM_BEGIN_PROPERTIES(qcArcadeCamera)
KM_STATIC_PROPERTY(qcArcadeCamera::m_speed, "speed", KtFloat),
    KM_STATIC_PROPERTY(qcArcadeCamera::m_range, "range", KtFloat),
    KM_STATIC_PROPERTY(qcArcadeCamera::m_field_of_view, "field_of_view", KtFloat),
    KM_END_PROPERTIES(qcArcadeCamera, qiCamera);

KM_DEFINE_ABSTRACT_CLASS(qiRangedCamera, qiCamera);

qiRangedCamera::sTunables qcChaseCamera::m_tunables{1.0f, 4.0f, 2.0f, 10.0f, 1.2f};

KM_DEFINE_CLASS(qcChaseCamera, qiRangedCamera);
KM_BEGIN_PROPERTIES(qcChaseCamera)
KM_STATIC_PROPERTY(qcChaseCamera::m_tunables.m_speed, "speed", KtFloat),
    KM_STATIC_PROPERTY(qcChaseCamera::m_tunables.m_initial_range, "initial_range", KtFloat),
    KM_STATIC_PROPERTY(qcChaseCamera::m_tunables.m_min_range, "min_range", KtFloat),
    KM_STATIC_PROPERTY(qcChaseCamera::m_tunables.m_max_range, "max_range", KtFloat),
    KM_STATIC_PROPERTY(qcChaseCamera::m_tunables.m_field_of_view, "field_of_view", KtFloat),
    KM_END_PROPERTIES(qcChaseCamera, qiRangedCamera);

qiRangedCamera::sTunables qcDollyCamera::m_tunables{1.0f, 4.0f, 2.0f, 10.0f, 1.2f};

KM_DEFINE_CLASS(qcDollyCamera, qiRangedCamera);
KM_BEGIN_PROPERTIES(qcDollyCamera)
KM_STATIC_PROPERTY(qcDollyCamera::m_tunables.m_speed, "speed", KtFloat),
    KM_STATIC_PROPERTY(qcDollyCamera::m_tunables.m_initial_range, "initial_range", KtFloat),
    KM_STATIC_PROPERTY(qcDollyCamera::m_tunables.m_min_range, "min_range", KtFloat),
    KM_STATIC_PROPERTY(qcDollyCamera::m_tunables.m_max_range, "max_range", KtFloat),
    KM_STATIC_PROPERTY(qcDollyCamera::m_tunables.m_field_of_view, "field_of_view", KtFloat),
    KM_END_PROPERTIES(qcDollyCamera, qiRangedCamera);

namespace
{
typedef qiCamera::tVector tVector;
typedef qiCamera::tQuaternion tQuaternion;

constexpr float look_distance = 10000.0f;
constexpr float arcade_lift = 1.2f;

float Clamped01(float t)
{
    return std::isfinite(t) ? std::clamp(t, 0.0f, 1.0f) : 1.0f;
}

// (0, 1, 0) turned by the rotation.
tVector UpOf(const tQuaternion& q)
{
    const KcGenericMatrix3x3<float> m(q);
    return tVector(m.m10, m.m11, m.m12);
}

tVector ForwardOf(const tQuaternion& q)
{
    const KcGenericMatrix3x3<float> m(q);
    return tVector(m.m20, m.m21, m.m22);
}

// The range after the player's zoom input, within the settings.
float Zoomed(float range, float dt, const qiCamera::sInput* input, float least, float most)
{
    if (input) {
        const float zoomed = range * (dt * input->m_zoom + 1.0f);
        if (std::isfinite(zoomed)) {
            range = zoomed;
        }
    }
    return std::clamp(range, least, std::max(least, most));
}

// The arcade and chase cameras close on where they want to be by the share t.
void Follow(tVector& eye, tQuaternion& orientation, const tVector& desired, const tQuaternion& wanted, float t)
{
    eye = desired * t + eye * (1.0f - t);
    orientation = KSlerp(orientation, wanted, t);
}
}  // namespace

// ---- The base ----

qiCamera::qiCamera() = default;

tVector qiCamera::ToWorld(const sFocus& focus, const tVector& local)
{
    tVector v = local;
    v *= focus.m_orientation_matrix;
    return v;
}

tVector qiCamera::Axis(const sFocus& focus, unsigned row)
{
    const KcGenericMatrix3x3<float>& m = focus.m_orientation_matrix;
    switch (row) {
    case 0: return tVector(m.m00, m.m01, m.m02);
    case 1: return tVector(m.m10, m.m11, m.m12);
    default: return tVector(m.m20, m.m21, m.m22);
    }
}

// The engine computes the frame; its camera is put back as it was, so a
// camera that is not shown leaves the engine untouched.
void qiCamera::SetView(const tVector& eye, const tVector& target, const tVector& up, float field_of_view)
{
    if (const qcDirector* director = qcDirector::Instance()) {
        director->FieldOfView(field_of_view);
    }
    KcGraphicsEngine& engine = KcGraphicsEngine::Instance();
    engine.Push(KcGraphicsEngine::D_Camera);
    engine.SetPinholeCamera(tVector(0, 0, 0), target - eye, up, field_of_view);
    m_camera = engine.Camera();
    m_eye_offset = eye;
    engine.Pop();
}

void qiCamera::CopyView(const qiCamera& other, bool with_eye_offset)
{
    m_camera = other.m_camera;
    if (with_eye_offset) {
        m_eye_offset = other.m_eye_offset;
    }
}

void qiCamera::PlaceViewpointAt(const tPosition& viewpoint)
{
    if (KcWorld* world = KcWorld::ActiveWorld()) {
        world->SetGraphicsFocus(viewpoint);
    }
}

void qiCamera::PlaceViewpoint(const sFocus& focus, const sFocus& /*secondary*/)
{
    const tPosition eye(m_eye_offset.x, m_eye_offset.y, m_eye_offset.z);
    PlaceViewpointAt(focus.m_position + eye);
}

// ---- Arcade ----

qcArcadeCamera::qcArcadeCamera()
{
    SetFlags(CF_ResetOnFocus | CF_HUD);
}

bool qcArcadeCamera::CanFrame(const sFocus& focus, const sFocus& /*secondary*/) const
{
    return focus.m_sim != 0;
}

// The shot opens in front of the focus and swings round behind it.
void qcArcadeCamera::Reset(const sFocus& focus, const sFocus& /*secondary*/)
{
    m_orientation = focus.m_orientation;
    m_eye = Axis(focus, 2) * (2.0f * m_range * focus.m_radius);
}

void qcArcadeCamera::Update(float dt, const sFocus& focus, const sFocus& /*secondary*/, const sInput* /*input*/)
{
    const float t = Clamped01(m_speed * dt);
    const tVector forward = Axis(focus, 2);
    Follow(m_eye, m_orientation, forward * (-m_range * focus.m_radius), focus.m_orientation, t);
    const tVector up = UpOf(m_orientation);
    SetView(m_eye + up * (arcade_lift * focus.m_radius), forward * look_distance, up, m_field_of_view);
}

// ---- Ranged ----

bool qiRangedCamera::CanFrame(const sFocus& focus, const sFocus& /*secondary*/) const
{
    return focus.m_sim != 0;
}

void qiRangedCamera::Reset(const sFocus& focus, const sFocus& /*secondary*/)
{
    m_range = Tunables().m_initial_range;
    m_orientation = focus.m_orientation;
    m_eye = Axis(focus, 2) * (-4.0f * focus.m_radius * m_range);
}

void qiRangedCamera::Zoom(float dt, const sInput* input)
{
    m_range = Zoomed(m_range, dt, input, Tunables().m_min_range, Tunables().m_max_range);
}

// ---- Chase ----

void qcChaseCamera::Update(float dt, const sFocus& focus, const sFocus& /*secondary*/, const sInput* input)
{
    Zoom(dt, input);
    const float t = m_range > 0 ? Clamped01(dt * m_tunables.m_speed * m_tunables.m_max_range / m_range) : 1.0f;
    const tVector forward = Axis(focus, 2);
    Follow(m_eye, m_orientation, forward * (-2.0f * focus.m_radius * m_range), focus.m_orientation, t);
    SetView(m_eye, forward * look_distance, UpOf(m_orientation), m_tunables.m_field_of_view);
}

// ---- Dolly ----

void qcDollyCamera::Update(float dt, const sFocus& focus, const sFocus& secondary, const sInput* input)
{
    KcObject* object = secondary.m_sim ? KcRegistry::Instance().FindInstance(secondary.m_sim) : nullptr;
    if (!object || !object->IsKindOf(qcDolly::StaticClass())) {
        return;
    }
    const qcDolly& dolly = static_cast<const qcDolly&>(*object);
    Zoom(dt, input);
    const qcDolly::eViewOrientation mode = dolly.UseOrientation();
    m_orientation = secondary.m_orientation;
    if (mode == qcDolly::VO_Default) {
        m_orientation = focus.m_orientation;
    } else if (mode == qcDolly::VO_Sim) {
        // A sim gone meanwhile leaves the dolly's own orientation.
        if (const KiSim* sim = dolly.OrientationSim()) {
            m_orientation = sim->Orientation();
        }
    }
    m_eye = KNarrowed(secondary.m_position - focus.m_position);
    const tVector target = mode == qcDolly::VO_Forward ? m_eye + ForwardOf(m_orientation) : tVector(0, 0, 0);
    SetView(m_eye, target, UpOf(m_orientation), m_tunables.m_field_of_view);
}
