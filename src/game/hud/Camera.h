#pragma once

#include "engine/render/GraphicsEngine.h"
#include "engine/utils/Object.h"
#include "engine/utils/Quaternion.h"
#include "engine/utils/Vector.h"
#include "game/hud/Director.h"

// One way of looking at the director's foci. Each frame the director hands
// the camera its two focus records (and, for the current camera under the
// player's control, the camera input); the camera computes an eye, a point
// to look at and an up direction relative to the primary focus, and keeps
// the graphics engine's camera record for them. The eye is always at the
// record's origin: the camera places the world's viewpoint around it.
class qiCamera : public KcObject
{
    KM_DECLARE_ABSTRACT_CLASS(qiCamera);

public:
    typedef qcDirector::sFocus sFocus;
    typedef qcDirector::sInput sInput;
    typedef KcGenericVector<float> tVector;
    typedef KcGenericVector<double> tPosition;
    typedef KcGenericUnitQuaternion<float> tQuaternion;

    enum eFlag : unsigned
    {
        CF_ResetOnFocus = 0x1,
        CF_ResetOnSecondary = 0x2,
        // The HUD is drawn, and the player's zoom narrows the view.
        CF_HUD = 0x4,
        CF_Cockpit = 0x8,
        CF_HideFocus = 0x10
    };

    qiCamera();

    virtual bool CanFrame(const sFocus& focus, const sFocus& secondary) const = 0;
    // Starts the shot afresh.
    virtual void Reset(const sFocus& focus, const sFocus& secondary) = 0;
    // Input is null unless the player steers this camera.
    virtual void Update(float dt, const sFocus& focus, const sFocus& secondary, const sInput* input) = 0;
    // Tells the active world where the eye is.
    virtual void PlaceViewpoint(const sFocus& focus, const sFocus& secondary);

    unsigned Flags() const { return m_flags; }
    void SetFlags(unsigned flags) { m_flags = flags; }
    bool HasFlags(unsigned flags) const { return (m_flags & flags) == flags; }
    const KcGraphicsEngine::sCamera& CameraRecord() const { return m_camera; }
    // The director narrows it by the player's zoom.
    KcGraphicsEngine::sCamera& CameraRecord() { return m_camera; }
    const tVector& EyeOffset() const { return m_eye_offset; }

    // A local vector carried into world axes by the focus's orientation.
    static tVector ToWorld(const sFocus& focus, const tVector& local);
    static tVector Axis(const sFocus& focus, unsigned row);

protected:
    // Eye, target and up relative to the primary focus; the director's
    // field-of-view override, while active, replaces the field of view.
    void SetView(const tVector& eye, const tVector& target, const tVector& up, float field_of_view);
    // Takes another camera's view as it stands.
    void CopyView(const qiCamera& other, bool with_eye_offset);
    // The viewpoint with the active world's movement bookkeeping.
    static void PlaceViewpointAt(const tPosition& viewpoint);

private:
    KcGraphicsEngine::sCamera m_camera;
    unsigned m_flags = CF_ResetOnFocus;
    tVector m_eye_offset{0, 0, 0};
};

// The camera of the arcade view: it swings in behind the primary focus and
// a little above it, turning with it.
class qcArcadeCamera : public qiCamera
{
    KM_DECLARE_CLASS(qcArcadeCamera);
    KM_DECLARE_PROPERTIES()

public:
    static float m_speed;
    static float m_range;
    static float m_field_of_view;

    qcArcadeCamera();

    bool CanFrame(const sFocus& focus, const sFocus& secondary) const override;
    void Reset(const sFocus& focus, const sFocus& secondary) override;
    void Update(float dt, const sFocus& focus, const sFocus& secondary, const sInput* input) override;

    const tVector& Eye() const { return m_eye; }
    const tQuaternion& Orientation() const { return m_orientation; }

private:
    tVector m_eye{0, 0, 0};
    tQuaternion m_orientation{1, 0, 0, 0};
};

// A camera at a range from the primary focus that the player zooms, in
// focus radii, with its class's tunables; it keeps its range, eye and
// orientation from frame to frame.
class qiRangedCamera : public qiCamera
{
    KM_DECLARE_ABSTRACT_CLASS(qiRangedCamera);

public:
    struct sTunables
    {
        float m_speed;
        float m_initial_range;
        float m_min_range;
        float m_max_range;
        float m_field_of_view;
    };

    bool CanFrame(const sFocus& focus, const sFocus& secondary) const override;
    // At the initial range behind the focus, turned as it is.
    void Reset(const sFocus& focus, const sFocus& secondary) override;

    float Range() const { return m_range; }
    const tVector& Eye() const { return m_eye; }
    const tQuaternion& Orientation() const { return m_orientation; }

protected:
    // The class's tunables outlive its cameras.
    explicit qiRangedCamera(const sTunables& tunables) : m_p_tunables(&tunables) {}
    const sTunables& Tunables() const { return *m_p_tunables; }
    // The range zoomed by the input within the tunables' bounds.
    void Zoom(float dt, const sInput* input);

    float m_range = 0;
    tVector m_eye{0, 0, 0};
    tQuaternion m_orientation{1, 0, 0, 0};

private:
    const sTunables* m_p_tunables;
};

// Follows the primary focus from behind at a range the player zooms.
class qcChaseCamera : public qiRangedCamera
{
    KM_DECLARE_CLASS(qcChaseCamera);
    KM_DECLARE_PROPERTIES()

public:
    static sTunables m_tunables;

    qcChaseCamera() : qiRangedCamera(m_tunables) {}

    void Update(float dt, const sFocus& focus, const sFocus& secondary, const sInput* input) override;
};

// Rides a dolly sim, the secondary focus, watching the primary focus.
class qcDollyCamera : public qiRangedCamera
{
    KM_DECLARE_CLASS(qcDollyCamera);
    KM_DECLARE_PROPERTIES()

public:
    static sTunables m_tunables;

    qcDollyCamera() : qiRangedCamera(m_tunables) {}

    void Update(float dt, const sFocus& focus, const sFocus& secondary, const sInput* input) override;
};
