#pragma once

#include "engine/utils/Quaternion.h"
#include "engine/utils/Vector.h"

class KcString;
class qiSim;

// The rows of the director's event table, by the names the world cues them by.
struct qsDirectorCue
{
    enum eEvent : unsigned
    {
        C_None,
        C_Ambient,
        C_Docking,
        C_Undock,
        C_WeaponFired,
        C_Unused5,
        C_Unused6,
        C_ProjectileHit,
        C_MissileHit,
        C_Unused9,
        C_Unused10,
        C_SimKilled,
        C_LDSWarmUp,
        C_LDSBreakout,
        C_CapsuleJumpBegins,
        C_CapsuleTunnel,
        C_CapsuleArrival,
        C_Obituary,
        event_count
    };
};

// What the world tells the floors above it that show or record it: the
// director, the HUD, the visual effects, the log and the score table each
// take the kinds they answer and leave the rest.
class qiWorldCueListener
{
public:
    virtual ~qiWorldCueListener() = default;

    // ---- The director ----
    virtual void OnDirectorCue(unsigned /*event*/, const qiSim* /*focus*/, const qiSim* /*secondary*/) {}
    // The position relative to the world's origin, in full precision.
    virtual void OnCameraShake(float /*strength*/, float /*duration*/, const KcGenericVector<double>& /*position*/,
                               float /*radius*/)
    {}
    // The player's ship is shaken while the director shows the camera.
    virtual void OnPlayerShipShaken(unsigned /*camera*/, float /*amount*/) {}
    // The player's capsule jump is over: the view returns unless a cut-scene runs.
    virtual void OnPlayerJumpFinished() {}

    // ---- The HUD ----
    // The hit's direction in the camera's axes.
    virtual void OnHitDirection(const KcGenericVector<float>& /*direction*/) {}
    virtual void OnHUDMode(unsigned /*mode*/) {}
    virtual void OnHUDMenuLocked(bool /*locked*/) {}

    // ---- The visual effects ----
    virtual void OnVisualEffect(unsigned /*kind*/, qiSim& /*sim*/, const KcGenericVector<float>& /*offset*/,
                                const KcGenericUnitQuaternion<float>& /*rotation*/, float /*scale*/)
    {}

    // ---- The log (its event numbers) ----
    virtual void OnLogEvent(unsigned /*event*/) {}
    virtual void OnLogKeyEvent(unsigned /*event*/, const KcString& /*key*/, int /*value*/) {}
    virtual void OnLogSimEvent(unsigned /*event*/, const qiSim& /*sim*/, int /*value*/) {}

    // ---- The score table ----
    virtual void OnShotFired(unsigned /*shooter*/, bool /*missile*/) {}
    virtual void OnShotHit(unsigned /*aggressor*/, bool /*missile*/) {}
    virtual void OnKillCredited(unsigned /*aggressor*/, unsigned /*type*/) {}
};

// Where the world raises its cues. Each kind of listener is looked up as a
// cue is raised, and takes it at once, so the effects of a tick come in the
// order the world raised them. A floor above subscribes its listener's lookup
// when the game is loaded; without a listener a cue is dropped.
class qcWorldCues
{
public:
    enum eListener : unsigned
    {
        L_Director,
        L_HUD,
        L_VisualEffects,
        L_Log,
        L_Scores,
        listener_count
    };
    using tLookup = qiWorldCueListener* (*)();

    // The table is the game library's alone, so a library loaded after it
    // reads and subscribes the same lookups.
    static void Subscribe(eListener listener, tLookup lookup);
    static tLookup Lookup(eListener listener);
    static qiWorldCueListener* Listener(eListener listener);
    static bool IsHeard(eListener listener) { return Listener(listener) != nullptr; }

    static void DirectorCue(unsigned event, const qiSim* focus, const qiSim* secondary);
    static void ShakeCamera(float strength, float duration, const KcGenericVector<double>& position, float radius);
    static void ShakePlayerShip(unsigned camera, float amount);
    static void PlayerJumpFinished();
    static void HitDirection(const KcGenericVector<float>& direction);
    static void HUDMode(unsigned mode);
    static void HUDMenuLocked(bool locked);
    static void VisualEffect(unsigned kind, qiSim& sim, const KcGenericVector<float>& offset,
                             const KcGenericUnitQuaternion<float>& rotation, float scale);
    static void Log(unsigned event);
    static void Log(unsigned event, const KcString& key, int value = 0);
    static void Log(unsigned event, const qiSim& sim, int value);
    static void ShotFired(unsigned shooter, bool missile);
    static void ShotHit(unsigned aggressor, bool missile);
    static void KillCredited(unsigned aggressor, unsigned type);
};
