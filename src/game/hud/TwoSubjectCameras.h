#pragma once

#include "game/hud/Camera.h"

// Cameras that need both foci. Each looks from or over the primary focus
// towards the secondary focus; none takes the player's input.
class qiTwoSubjectCamera : public qiCamera
{
    KM_DECLARE_ABSTRACT_CLASS(qiTwoSubjectCamera);

public:
    // Both foci name a sim.
    bool CanFrame(const sFocus& focus, const sFocus& secondary) const override;
    // Nothing to start afresh, unless a shot says otherwise.
    void Reset(const sFocus& focus, const sFocus& secondary) override;
};

// Looks over the primary focus's shoulder at the secondary focus.
class qcTacticalCamera : public qiTwoSubjectCamera
{
    KM_DECLARE_CLASS(qcTacticalCamera);
    KM_DECLARE_PROPERTIES()

public:
    static float m_field_of_view;

    void Update(float dt, const sFocus& focus, const sFocus& secondary, const sInput* input) override;
};

// Frames both foci in one picture.
class qcTwoShotCamera : public qiTwoSubjectCamera
{
    KM_DECLARE_CLASS(qcTwoShotCamera);
    KM_DECLARE_PROPERTIES()

public:
    static float m_field_of_view;

    void Update(float dt, const sFocus& focus, const sFocus& secondary, const sInput* input) override;

    // Where the last update looked, from the primary focus.
    const tVector& LookAt() const { return m_look_at; }

private:
    tVector m_look_at{0, 0, 0};
};

// Circles two sims that talk, a full turn in 40 seconds.
class qcConversationCamera : public qiTwoSubjectCamera
{
    KM_DECLARE_CLASS(qcConversationCamera);
    KM_DECLARE_PROPERTIES()

public:
    static float m_field_of_view;
    // Read from the settings; the orbit keeps its own pace.
    static float m_rotation_rate;

    void Reset(const sFocus& focus, const sFocus& secondary) override;
    void Update(float dt, const sFocus& focus, const sFocus& secondary, const sInput* input) override;

    // Seconds of orbit since the last reset.
    float OrbitAngle() const { return m_orbit_angle; }

private:
    float m_orbit_angle = 0;
};

// Looks from the primary focus at the secondary one, zoomed so that it fills
// the picture.
class qcContactCamera : public qiTwoSubjectCamera
{
    KM_DECLARE_CLASS(qcContactCamera);

public:
    void Update(float dt, const sFocus& focus, const sFocus& secondary, const sInput* input) override;
};
