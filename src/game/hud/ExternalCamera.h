#pragma once

#include "game/hud/Camera.h"

// The player's free orbit camera: it circles the primary focus at a distance
// counted in focus radii, steered by the director's pan, tilt, roll and zoom
// inputs. Without input the orbit stays fixed in world axes while the focus
// turns.
class qcExternalCamera : public qiCamera
{
    KM_DECLARE_CLASS(qcExternalCamera);
    KM_DECLARE_PROPERTIES()

public:
    static float m_pan_rate;
    static float m_tilt_rate;
    static float m_roll_rate;
    static float m_zoom_rate;
    static float m_min_zoom;
    static float m_max_zoom;
    static float m_initial_zoom;
    static float m_field_of_view;

    qcExternalCamera();

    bool CanFrame(const sFocus& focus, const sFocus& secondary) const override;
    void Reset(const sFocus& focus, const sFocus& secondary) override;
    void Update(float dt, const sFocus& focus, const sFocus& secondary, const sInput* input) override;

    float Zoom() const { return m_zoom; }
    // From the eye towards the focus.
    const tVector& Direction() const { return m_direction; }
    // The view's up direction is its negation.
    const tVector& Down() const { return m_down; }

private:
    float m_zoom;
    tVector m_direction{0, 0, 1};
    tVector m_down{0, 1, 0};
};

// Runs another camera with the two foci exchanged: the target and inverse
// variants of the external, tactical, two-shot and bridge-shot cameras. It
// owns the camera it wraps.
class qcSwapCamera : public qiCamera
{
    KM_DECLARE_CLASS(qcSwapCamera);

public:
    qcSwapCamera() = default;
    ~qcSwapCamera() override;
    qcSwapCamera(const qcSwapCamera&) = delete;
    qcSwapCamera& operator=(const qcSwapCamera&) = delete;

    // Takes the camera; its reset flags for the two foci trade places.
    void SetCamera(qiCamera* camera);
    qiCamera* Camera() const { return m_p_camera; }

    bool CanFrame(const sFocus& focus, const sFocus& secondary) const override;
    void Reset(const sFocus& focus, const sFocus& secondary) override;
    void Update(float dt, const sFocus& focus, const sFocus& secondary, const sInput* input) override;
    // The wrapped camera's eye is measured from the secondary focus.
    void PlaceViewpoint(const sFocus& focus, const sFocus& secondary) override;

private:
    qiCamera* m_p_camera = nullptr;
};
