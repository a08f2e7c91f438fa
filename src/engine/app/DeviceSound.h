/*
 * Passes each call of the lower layers' sound interface straight on to one device sound, with no
 * state of its own beyond the pointer.
 */
#pragma once

#include "engine/app/SoundDevice.h"
#include "engine/render/NodeSound.h"

// A sound of the sound device behind the interface the lower layers drive
// sounds through (scene nodes' positional sounds, windows' cues); owns it.
class KcDeviceSound final : public KiNodeSound
{
public:
    // Takes the sound over: the destructor deletes it, so the caller must not. It must not be
    // null, because the methods call through it untested.
    explicit KcDeviceSound(KiSound* sound) : m_p_sound(sound) {}
    ~KcDeviceSound() override { delete m_p_sound; }

    // The device sound takes its loop choice as a number, 1 for looping and 0 for one pass.
    bool Play(bool loop) override { return m_p_sound->Play(loop ? 1 : 0); }
    void Stop() override { m_p_sound->Stop(); }
    bool IsPlaying() override { return m_p_sound->IsPlaying(); }
    float Duration() override { return m_p_sound->Duration(); }
    float MaxDistance() override { return m_p_sound->MaxDistance(); }
    void SetVolume(float volume) override { m_p_sound->SetVolume(volume); }
    void SetPitch(float pitch) override { m_p_sound->SetPitch(pitch); }
    void SetPriority(int priority) override { m_p_sound->SetPriority(priority); }
    void SetRange(float near_distance, float far_distance) override
    {
        m_p_sound->SetRange(near_distance, far_distance);
    }
    void SetPosition(const KcGenericVector<float>& position) override { m_p_sound->SetPosition(position); }
    void SetVelocity(const KcGenericVector<float>& velocity) override { m_p_sound->SetVelocity(velocity); }

private:
    KiSound* m_p_sound;
};
