#pragma once

#include "game/hud/Camera.h"

// A camera left at a point in space ahead of the primary focus's path,
// watching it fly past. The director's fallback camera; as the fly-by camera
// it drops itself again once the focus has passed and shrunk in the picture.
class qcDropCamera : public qiCamera
{
    KM_DECLARE_CLASS(qcDropCamera);
    KM_DECLARE_PROPERTIES()

public:
    // The range of lead times in seconds, in either order.
    static float m_min_time;
    static float m_max_time;
    static float m_field_of_view;

    bool CanFrame(const sFocus& focus, const sFocus& secondary) const override;
    void Reset(const sFocus& focus, const sFocus& secondary) override;
    void Update(float dt, const sFocus& focus, const sFocus& secondary, const sInput* input) override;
    // The eye is the drop point; a focus that has gone far off hands the
    // shot to the chase camera.
    void PlaceViewpoint(const sFocus& focus, const sFocus& secondary) override;

    void SetFlyBy(bool fly_by) { m_fly_by = fly_by; }
    bool IsFlyBy() const { return m_fly_by; }
    // Scales the lead time.
    void SetLeadFactor(float factor) { m_lead_factor = factor; }
    float LeadFactor() const { return m_lead_factor; }
    // The drop point minus the focus's position.
    const tVector& Offset() const { return m_offset; }
    const tVector& Up() const { return m_up; }
    const tPosition& DropPoint() const { return m_drop_point; }
    float FlyByTimer() const { return m_fly_by_timer; }

private:
    bool m_fly_by = false;
    tVector m_offset{0, 0, 0};
    tVector m_up{0, 0, 0};
    tPosition m_drop_point{0, 0, 0};
    float m_fly_by_timer = 0;
    float m_lead_factor = 1.0f;
    tPosition m_last_focus_position{0, 0, 0};
};

// Looks back at the ship's bridge from just in front of it, swinging slowly
// once every 30 seconds.
class qcBridgeShotCamera : public qiCamera
{
    KM_DECLARE_CLASS(qcBridgeShotCamera);

public:
    qcBridgeShotCamera() = default;
    explicit qcBridgeShotCamera(float field_of_view_factor) : m_field_of_view_factor(field_of_view_factor) {}

    bool CanFrame(const sFocus& focus, const sFocus& secondary) const override;
    void Reset(const sFocus& focus, const sFocus& secondary) override;
    void Update(float dt, const sFocus& focus, const sFocus& secondary, const sInput* input) override;

    float FieldOfViewFactor() const { return m_field_of_view_factor; }

private:
    float m_field_of_view_factor = 1.0f;
};
