#pragma once

#include "engine/utils/Matrix.h"
#include "engine/utils/Object.h"
#include "engine/utils/Vector.h"

// A sound made by the sound device; its owner deletes it before the device
// goes.
class KiSound : public KcObject
{
    KM_DECLARE_ABSTRACT_CLASS(KiSound);

public:
    enum eKind
    {
        K_2D = 0,
        K_3D = 1,
        K_Stream = 2
    };
    enum eCategory
    {
        C_Effects = 0,
        C_Speech = 1,
        C_Music = 2
    };

    // Streamed sounds open their stream here; loaded sounds ignore it.
    virtual void Open(const KcString& request) = 0;
    // loop 1 repeats until stopped.
    virtual bool Play(int loop) = 0;
    virtual void Stop() = 0;
    // Stops, remembering that the sound was playing.
    virtual void Pause() = 0;
    virtual bool Resume() = 0;
    virtual bool IsPlaying() = 0;
    virtual int Kind() = 0;
    virtual float Duration() = 0;
    virtual float Volume() = 0;
    virtual float MaxDistance() = 0;
    // 0 to 10.
    virtual void SetPriority(int priority) = 0;
    // Clamped to 0 to 1.
    virtual void SetVolume(float volume) = 0;
    // A frequency factor: 1 leaves it unchanged.
    virtual void SetPitch(float pitch) = 0;
    // -1 left to 1 right, clamped.
    virtual void SetPan(float pan) = 0;
    virtual void SetPosition(const KcGenericVector<float>& position) = 0;
    virtual void SetVelocity(const KcGenericVector<float>& velocity) = 0;
    // near at least 1; a far of 0 is derived from near by the device.
    virtual void SetRange(float near_distance, float far_distance) = 0;
};

// The sound device a plug-in implements, created by the class name in the
// game's "sound_device" setting. One at most.
class KiSoundDevice : public KcObject
{
    KM_DECLARE_ABSTRACT_CLASS(KiSoundDevice);

public:
    // Opens the sound hardware for the native window.
    virtual bool Initialise(void* window) = 0;
    virtual void Terminate() = 0;
    // Silences the device and releases the hardware.
    virtual bool Suspend() = 0;
    // Takes the hardware back and restores the loaded sounds.
    virtual bool Restore() = 0;
    // Once a frame, before the stream manager's.
    virtual bool Tick() = 0;
    // A new sound of a kind for the request, its volume scaled by the
    // category's; the caller owns it.
    virtual KiSound* CreateSound(int kind, const KcString& request, int category) = 0;
    virtual void SetListener(const KcGenericVector<float>& position, const KcGenericMatrix3x3<float>& orientation,
                             const KcGenericVector<float>& velocity) = 0;
    virtual void StopAllSounds() = 0;
    virtual void PauseAllSounds() = 0;
    virtual void ResumeAllSounds() = 0;

    // Null when there is no device.
    static KiSoundDevice* Instance() { return m_p_instance; }
    // Makes the device of the named class; false leaves no device and no
    // loaded extension.
    static bool Create(const KcString& class_name);
    // Deletes the device and unloads its extension.
    static void Destroy();

private:
    static KiSoundDevice* m_p_instance;
};
