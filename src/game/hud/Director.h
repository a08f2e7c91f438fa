#pragma once

#include "game/core/Singleton.h"

#include "engine/render/GraphicsEngine.h"
#include "engine/utils/Array.h"
#include "engine/utils/Vector.h"

class qiSim;

// The camera director as the simulation reaches it: cues of events worth
// watching, and camera shakes.
class qcDirector : public qcSingleton<qcDirector>
{
public:
    // The events the simulation cues.
    enum eCue : unsigned
    {
        C_Undock = 3,
        C_WeaponFired = 4,
        C_SimKilled = 11,
        C_CapsuleJumpBegins = 14,
        C_CapsuleTunnel = 15,
        C_CapsuleArrival = 16
    };

    struct sCue
    {
        unsigned m_event = 0;
        unsigned m_sim = 0;
        unsigned m_other = 0;
    };

    struct sShake
    {
        float m_amplitude = 0;
        float m_duration = 0;
        // Relative to the world's origin.
        KcGenericVector<float> m_position{0, 0, 0};
        float m_radius = 0;
    };

    // Ids are kept, 0 for no sim.
    void Cue(unsigned event, const qiSim* sim, const qiSim* other);
    void ShakeCamera(float amplitude, float duration, const KcGenericVector<float>& position, float radius);
    void ShakeCameraAmbient(float amount) { m_ambient_shake += amount; }
    float AmbientShake() const { return m_ambient_shake; }
    // Always true; the flag has no effect.
    bool ChangeMode(unsigned mode, bool flag);
    unsigned Mode() const { return m_mode; }
    unsigned Camera() const { return m_camera; }
    void SetCamera(unsigned camera) { m_camera = camera; }
    // What the current camera sees, set by whoever moves it.
    void SetView(const KcGraphicsEngine::sCamera& view) { m_view = view; }
    // Makes the current camera's view the graphics engine's camera.
    void Apply() const { KcGraphicsEngine::Instance().SetCamera(m_view); }

    const KcArray<sCue>& Cues() const { return m_cues; }
    const KcArray<sShake>& Shakes() const { return m_shakes; }

private:
    KcArray<sCue> m_cues;
    KcArray<sShake> m_shakes;
    float m_ambient_shake = 0;
    unsigned m_camera = 0;
    unsigned m_mode = 0;
    KcGraphicsEngine::sCamera m_view;
};
