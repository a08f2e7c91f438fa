#pragma once

#include "game/hud/Camera.h"

// The view from the ship's bridge: the eye sits at the crew compartment and
// the pilot's head turns a little with the stick and is pushed about by the
// ship's accelerations, both smoothed. Only the player's own ship, seen with
// its cockpit, moves the head.
class qcInternalCamera : public qiCamera
{
    KM_DECLARE_CLASS(qcInternalCamera);
    KM_DECLARE_PROPERTIES()

public:
    static float m_neck_stiffness;
    static float m_acceleration_stiffness;
    static float m_acceleration_scale;
    static float m_yaw_ratio;
    static float m_pitch_ratio;
    static float m_roll_ratio;
    static tVector m_lateral_ratio;
    static float m_focal_length;
    static float m_field_of_view;

    qcInternalCamera();

    bool CanFrame(const sFocus& focus, const sFocus& secondary) const override;
    void Reset(const sFocus& focus, const sFocus& secondary) override;
    void Update(float dt, const sFocus& focus, const sFocus& secondary, const sInput* input) override;

    const tVector& LastEye() const { return m_last_eye; }
    const tVector& HeadOffset() const { return m_head_offset; }
    // Yaw, pitch and roll in radians.
    const tVector& HeadAngles() const { return m_head_angles; }

private:
    tVector m_last_eye{0, 0, 0};
    tVector m_head_offset{0, 0, 0};
    tVector m_last_velocity{0, 0, 0};
    tVector m_head_angles{0, 0, 0};
};
