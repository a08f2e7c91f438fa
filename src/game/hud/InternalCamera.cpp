/*
 * Places the eye at the ship's crew subsim and turns and shifts it with the pilot's head. Update
 * looks the sim up by id, takes the seat's frame and position, eases the head's angles and offset
 * towards what the yoke and the acceleration ask for, and hands the result to SetView. Angles,
 * offset and velocity carry over from one update to the next, so Reset clears them for a fresh
 * start.
 */
#include "game/hud/InternalCamera.h"

#include <algorithm>
#include <cmath>

#include "engine/utils/Matrix.h"
#include "engine/utils/Registry.h"
#include "engine/world/Subsim.h"
#include "game/core/Ship.h"
#include "game/player/PlayerPilot.h"
#include "game/systems/Crew.h"

float qcInternalCamera::m_neck_stiffness = 2.0f;
float qcInternalCamera::m_acceleration_stiffness = 0.01f;
float qcInternalCamera::m_acceleration_scale = 1.0f;
float qcInternalCamera::m_yaw_ratio = 0.25f;
float qcInternalCamera::m_pitch_ratio = 0.4f;
float qcInternalCamera::m_roll_ratio = 0.25f;
qiCamera::tVector qcInternalCamera::m_lateral_ratio(-0.15f, -0.2f, -0.2f);
float qcInternalCamera::m_focal_length = 100.0f;
float qcInternalCamera::m_field_of_view = 1.1f;

KM_DEFINE_CLASS(qcInternalCamera, qiCamera);
KM_BEGIN_PROPERTIES(qcInternalCamera)
KM_STATIC_PROPERTY(qcInternalCamera::m_neck_stiffness, "neck_stiffness", KtFloat),
    KM_STATIC_PROPERTY(qcInternalCamera::m_acceleration_stiffness, "acceleration_stiffness", KtFloat),
    KM_STATIC_PROPERTY(qcInternalCamera::m_acceleration_scale, "acceleration_scale", KtFloat),
    KM_STATIC_PROPERTY(qcInternalCamera::m_yaw_ratio, "yaw_ratio", KtFloat),
    KM_STATIC_PROPERTY(qcInternalCamera::m_pitch_ratio, "pitch_ratio", KtFloat),
    KM_STATIC_PROPERTY(qcInternalCamera::m_roll_ratio, "roll_ratio", KtFloat),
    KM_STATIC_PROPERTY(qcInternalCamera::m_lateral_ratio, "lateral_ratio", KtVector),
    KM_STATIC_PROPERTY(qcInternalCamera::m_focal_length, "focal_length", KtFloat),
    KM_STATIC_PROPERTY(qcInternalCamera::m_field_of_view, "field_of_view", KtFloat),
    KM_END_PROPERTIES(qcInternalCamera, qiCamera);

namespace
{
typedef qiCamera::tVector tVector;
typedef KcGenericMatrix3x3<float> tMatrix;

// previous + (target - previous) x rate, each component.
tVector Approach(const tVector& previous, const tVector& target, float rate)
{
    // A rate of 0.1 closes a tenth of the gap. Callers pass stiffness x dt, so the step grows with
    // the frame time.
    return previous + (target - previous) * rate;
}

// Approach builds each value on the last, so a single NaN or infinity would never leave the head
// by itself.
bool Finite(const tVector& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// Whether the player sits in this ship and may move the head: seen with the
// cockpit, flown by hand from its own seat, not zoomed and not under LDS.
bool MovesHead(const qiSim& sim, unsigned flags)
{
    const qcPlayerPilot* player = qcPlayerPilot::Instance();
    if (!player || player->Ship() != &sim || !(flags & qiCamera::CF_Cockpit) || player->IsRemotePiloting() ||
        player->ZoomFactor() != 1.0f) {
        return false;
    }
    // The cast relies on the caller having tested for qcShip first.
    return !static_cast<const qcShip&>(sim).IsLDSEngaged();
}
}  // namespace

qcInternalCamera::qcInternalCamera()
{
    // MovesHead asks for CF_Cockpit: without it the view is fixed to the seat.
    SetFlags(CF_ResetOnFocus | CF_HUD | CF_Cockpit | CF_HideFocus);
}

bool qcInternalCamera::CanFrame(const sFocus& focus, const sFocus& /*secondary*/) const
{
    return focus.m_sim != 0;
}

void qcInternalCamera::Reset(const sFocus& /*focus*/, const sFocus& /*secondary*/)
{
    m_last_eye = m_head_offset = m_last_velocity = m_head_angles = tVector(0, 0, 0);
}

void qcInternalCamera::Update(float dt, const sFocus& focus, const sFocus& /*secondary*/, const sInput* /*input*/)
{
    KcObject* object = focus.m_sim ? KcRegistry::Instance().FindInstance(focus.m_sim) : nullptr;
    qiSim* sim = object && object->IsKindOf(qiSim::StaticClass()) ? static_cast<qiSim*>(object) : nullptr;
    tMatrix frame(KIdentity);
    tVector base(0, 0, 0);
    bool head = false;
    tVector velocity(0, 0, 0);
    if (sim) {
        KiSim::tSubsimIterator crew = sim->Subsim(qcCrew::StaticClassID());
        if (!crew.IsDone()) {
            frame = tMatrix(crew.Current()->WorldOrientation());
            base = crew.Current()->Position();
        } else {
            // Without a crew subsim the base stays at the origin and the focus gives the
            // orientation; without a sim the frame stays the identity.
            frame = focus.m_orientation_matrix;
        }
        velocity = sim->Velocity();
        head = sim->IsKindOf(qcShip::StaticClass()) && MovesHead(*sim, Flags());
    }
    // With dt at 0 a moving head keeps its pose, as the acceleration divides by dt. Once the head
    // may not move, the other branch puts it to rest at once, without easing.
    if (head && dt > 0) {
        const qiPilot::sYoke& yoke = qcPlayerPilot::Instance()->Yoke();
        const tVector angles(m_yaw_ratio * yoke.m_turn[0], m_pitch_ratio * yoke.m_turn[1],
                             -m_roll_ratio * yoke.m_turn[2]);
        m_head_angles = Approach(m_head_angles, angles, m_neck_stiffness * dt);
        // The acceleration in the frame of the seat.
        tVector acceleration = (velocity - m_last_velocity) / dt;
        tMatrix to_seat = frame;
        // The transpose of a rotation is its inverse, so this turns world directions into the
        // seat's.
        to_seat.Transpose();
        acceleration *= to_seat;
        tVector offset;
        for (unsigned i = 0; i < 3; ++i) {
            // The default ratios are negative, so the head is pushed against the acceleration. 0.5
            // along z gives -0.1, and anything above 1 is held at -0.2, which bounds the shove
            // when the velocity jumps.
            offset[i] = std::clamp(acceleration[i] * m_acceleration_scale, -1.0f, 1.0f) * m_lateral_ratio[i];
        }
        m_head_offset = Approach(m_head_offset, offset, m_acceleration_stiffness * dt);
        // Sims that jump about must not throw the head out of the picture for good.
        if (!Finite(m_head_angles) || !Finite(m_head_offset)) {
            m_head_angles = m_head_offset = tVector(0, 0, 0);
        }
    } else if (!head) {
        m_head_angles = m_head_offset = tVector(0, 0, 0);
    }
    tVector eye = base + m_head_offset;
    eye *= frame;
    KcGenericUnitQuaternion<float> turn;
    turn.FromEuler(m_head_angles.x, m_head_angles.y, m_head_angles.z);
    const tMatrix view = tMatrix(turn) * frame;
    tVector look(0, 0, m_focal_length);
    look *= view;
    tVector up(0, 1, 0);
    up *= view;
    SetView(eye, eye + look, up, m_field_of_view);
    m_last_eye = eye;
    // Kept up even while the head is at rest, so that the next moving update compares with the
    // last frame and not with an old velocity.
    m_last_velocity = velocity;
}
