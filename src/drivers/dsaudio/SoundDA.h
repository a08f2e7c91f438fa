#pragma once

#include "drivers/dsaudio/SoundDeviceDA.h"

// A sound that plays a whole waveform from a buffer: kind 0 static
// (stereo-panned) or kind 1 placed in 3-D. Made by the device only.
class kcSoundDA : public KiSound
{
    KM_DECLARE_ABSTRACT_CLASS(kcSoundDA);

public:
    kcSoundDA(int kind, const KcString& name, int category);
    ~kcSoundDA() override;

    void Open(const KcString&) override {}
    bool Play(int loop) override;
    void Stop() override;
    void Pause() override;
    bool Resume() override;
    bool IsPlaying() override { return m_playing; }
    bool IsPaused() const { return m_paused; }
    int Kind() override { return m_kind; }
    float Duration() override { return m_length; }
    float Volume() override { return m_volume; }
    float MaxDistance() override { return m_max_distance; }
    void SetPriority(int priority) override { m_priority = priority; }
    void SetVolume(float volume) override;
    void SetPitch(float pitch) override;
    void SetPan(float pan) override;
    void SetPosition(const KcGenericVector<float>& position) override;
    void SetVelocity(const KcGenericVector<float>& velocity) override;
    void SetRange(float near_distance, float far_distance) override;

    // For the device's voice decisions.
    bool IsLooping() const { return m_loop; }
    bool InVoice() const { return m_in_voice; }
    unsigned Score() const { return m_score; }
    // Lower is more important; an inaudible sound scores highest.
    void ComputeScore();
    // Starts the duplicate buffer (making it first); true when it plays.
    bool StartBuffer();
    // Stops the buffer and frees the voice, when it holds one.
    void StopBuffer();
    // A slot's check: a buffer no longer playing gives its voice up.
    bool HasFinished() const;
    void Finished();
    // Gives up the duplicate buffers (they are made again at the next start).
    void ReleaseBuffers();
    void SetPlaying(bool playing) { m_playing = playing; }
    dsound::SoundBuffer* Buffer() const { return m_duplicate.Get(); }
    dsound::Buffer3D* Buffer3D() const { return m_3d.Get(); }

private:
    void SendVolume();
    void SendFrequency();
    void SendPan();
    void Send3D();
    bool Duplicate();
    float DistanceLevel(float level) const;

    bool m_playing = false, m_paused = false, m_loop = false;
    int m_priority = 0;
    float m_volume = 1.0f, m_pan = 0.0f, m_frequency = 1.0f;
    float m_min_distance = 1.0f, m_max_distance;
    KcGenericVector<float> m_position, m_velocity;
    int m_kind, m_category;
    bool m_in_voice = false;
    unsigned m_score = 0;
    float m_length = 0.0f;
    dsound::Ref<dsound::SoundBuffer> m_duplicate;
    dsound::Ref<dsound::Buffer3D> m_3d;
    kcSoundDeviceDA::sWaveBuffer* m_p_wave = nullptr;
};

// Velocities longer than 10000 are scaled to that length.
KcGenericVector<float> LimitedVelocity(const KcGenericVector<float>& velocity);
dsound::Vector3 ToLayer(const KcGenericVector<float>& v);
