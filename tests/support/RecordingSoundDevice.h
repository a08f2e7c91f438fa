#pragma once

#include <string>
#include <vector>

#include "engine/app/SoundDevice.h"

// A sound that keeps the state a device's sound keeps and logs each call that
// changes it. The test ends a stream by calling Finish.
class KcRecordingSound : public KiSound
{
    KM_DECLARE_CLASS(KcRecordingSound);

public:
    void Open(const KcString& request) override;
    bool Play(int loop) override;
    void Stop() override;
    void Pause() override;
    bool Resume() override;
    bool IsPlaying() override { return m_playing; }
    int Kind() override { return m_kind; }
    float Duration() override { return m_duration; }
    float Volume() override { return m_volume; }
    float MaxDistance() override { return m_far; }
    void SetPriority(int priority) override { m_priority = priority; }
    void SetVolume(float volume) override;
    void SetPitch(float pitch) override { m_pitch = pitch; }
    void SetPan(float pan) override;
    void SetPosition(const KcGenericVector<float>& position) override { m_position = position; }
    void SetVelocity(const KcGenericVector<float>&) override {}
    void SetRange(float near_distance, float far_distance) override;

    // The stream ran out.
    void Finish() { m_playing = false; }

    int m_kind = 0;
    int m_category = 0;
    int m_priority = 0;
    float m_volume = 1.0f;
    float m_pitch = 1.0f;
    float m_pan = 0.0f;
    float m_near = 1.0f;
    float m_far = 0.0f;
    // What a far distance of 0 becomes: near times this.
    float m_far_per_near = 0.0f;
    float m_duration = 0.0f;
    KcGenericVector<float> m_position{0, 0, 0};
    bool m_playing = false;
    bool m_paused = false;
    KcString m_request;
    // "open <request>", "play <loop>", "stop", "volume <v>" and the like.
    std::vector<std::string> m_log;
};

// A sound device that records its calls in the shared call log, registered
// by class name as a real device is. A test makes it fail a step by naming
// the step in Failing.
class KcRecordingSoundDevice : public KiSoundDevice
{
    KM_DECLARE_CLASS(KcRecordingSoundDevice);

public:
    KcRecordingSoundDevice();
    ~KcRecordingSoundDevice() override;

    bool Initialise(void* window) override;
    void Terminate() override;
    bool Suspend() override;
    bool Restore() override;
    bool Tick() override;
    KiSound* CreateSound(int kind, const KcString& request, int category) override;
    void SetListener(const KcGenericVector<float>& position, const KcGenericMatrix3x3<float>& orientation,
                     const KcGenericVector<float>& velocity) override
    {
        ++m_listener_calls;
        m_listener_position = position;
        m_listener_orientation = orientation;
        m_listener_velocity = velocity;
    }
    void StopAllSounds() override {}
    void PauseAllSounds() override {}
    void ResumeAllSounds() override {}

    static KcRecordingSoundDevice* Instance()
    {
        return static_cast<KcRecordingSoundDevice*>(KiSoundDevice::Instance());
    }

    // Sounds made so far; the caller owns them.
    std::vector<KcRecordingSound*> m_sounds;
    // Given to each new sound.
    float m_far_per_near = 0.0f;
    bool m_initialised = false;
    // The listener as last placed.
    unsigned m_listener_calls = 0;
    KcGenericVector<float> m_listener_position{0, 0, 0};
    KcGenericMatrix3x3<float> m_listener_orientation{KIdentity};
    KcGenericVector<float> m_listener_velocity{0, 0, 0};
};
