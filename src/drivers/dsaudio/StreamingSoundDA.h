#pragma once

#include "engine/app/SoundDevice.h"
#include "platform/dsound/FilterGraph.h"

// Music and speech streamed from ".wav" or ".mp3" files through the stream
// player. Made by the device only; holds no voice slot.
class kcStreamingSoundDA : public KiSound
{
    KM_DECLARE_ABSTRACT_CLASS(kcStreamingSoundDA);

public:
    kcStreamingSoundDA(const KcString& request, int category);
    ~kcStreamingSoundDA() override;

    // Replaces the file, only while the graph is stopped.
    void Open(const KcString& request) override;
    bool Play(int loop) override;
    // The playing flag clears at the next update that finds the graph stopped.
    void Stop() override;
    void Pause() override;
    bool Resume() override;
    bool IsPlaying() override { return m_playing; }
    bool IsPaused() const { return m_paused; }
    int Kind() override { return K_Stream; }
    float Duration() override;
    float Volume() override { return m_volume; }
    float MaxDistance() override { return 0.0f; }
    void SetPriority(int) override {}
    void SetVolume(float volume) override;
    void SetPitch(float) override {}
    void SetPan(float pan) override;
    void SetPosition(const KcGenericVector<float>&) override {}
    void SetVelocity(const KcGenericVector<float>&) override {}
    void SetRange(float, float) override {}

    // Once a device tick: notices the end of the file and loops.
    void Update();

    dsound::FilterGraph* Graph() const { return m_graph.Get(); }

private:
    bool IsStopped();
    bool AtEnd();
    bool Rewind();
    // The ".wav" file of the request's path, else its ".mp3"; empty when neither exists.
    static KcString FindFile(const KcString& request);

    bool m_playing = false, m_paused = false, m_loop = false;
    float m_volume = 1.0f, m_pan = 0.0f;
    int m_category;
    dsound::Ref<dsound::FilterGraph> m_graph;
    dsound::Ref<dsound::Filter> m_source;
};
