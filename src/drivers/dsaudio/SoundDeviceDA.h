#pragma once

#include "engine/app/SoundDevice.h"
#include "engine/utils/Array.h"
#include "engine/utils/Map.h"
#include "platform/dsound/DirectSound.h"

class kcSoundDA;

// The sound device over the DirectSound-shaped layer: one instance, made by
// class name "dsaudio.kcSoundDeviceDA". Buffered sounds share one loaded
// buffer per name and kind and compete for 10 one-shot and 16 loop voices;
// streamed sounds play files through the stream player.
class kcSoundDeviceDA : public KiSoundDevice
{
    KM_DECLARE_CLASS(kcSoundDeviceDA);
    KM_DECLARE_PROPERTIES()

public:
    enum eError : unsigned
    {
        E_NullWindow = 0xB0001,
        E_NoDirectSound = 0xB0002,
        E_NotInitialised = 0xB0003,
        E_StopRefused = 0xB00CB,
        E_VolumeRefused = 0xB00CC,
        E_PanRefused = 0xB00CD,
        E_FrequencyRefused = 0xB00CE,
        E_RewindRefused = 0xB00D2
    };
    static constexpr unsigned one_shot_slots = 10, loop_slots = 16, round_robin_visits = 20;

    // One waveform loaded into a buffer, shared by every sound of its name and
    // kind through duplicates.
    struct sWaveBuffer
    {
        unsigned m_users = 0;
        dsound::Ref<dsound::SoundBuffer> m_buffer;
        dsound::BufferDesc m_desc;
        dsound::WaveFormat m_format;
        KcString m_request;
    };

    kcSoundDeviceDA();
    ~kcSoundDeviceDA() override;

    void OnPropertiesChanged() override;

    bool Initialise(void* window) override;
    void Terminate() override;
    bool Suspend() override;
    bool Restore() override;
    bool Tick() override;
    KiSound* CreateSound(int kind, const KcString& request, int category) override;
    void SetListener(const KcGenericVector<float>& position, const KcGenericMatrix3x3<float>& orientation,
                     const KcGenericVector<float>& velocity) override;
    void StopAllSounds() override;
    void PauseAllSounds() override;
    void ResumeAllSounds() override;

    // The live device, which the sounds reach; null without one.
    static kcSoundDeviceDA* Device() { return m_p_device; }
    // The layer's device object; null before Initialise.
    static dsound::Device* DirectSound();

    // For the sounds.
    sWaveBuffer* GetBuffer(const KcString& name, int kind);
    bool StartSound(kcSoundDA& sound, bool loop);
    // Frees the slot the sound holds, if any.
    void ReleaseVoice(kcSoundDA& sound, bool loop);
    void AddSound(KiSound* sound, bool streamed);
    void RemoveSound(KiSound* sound, bool streamed);
    void CommitListener();
    const KcGenericVector<float>& ListenerPosition() const { return m_listener_position; }

    // For tests.
    bool IsSuspended() const { return m_suspended; }
    dsound::Listener* Listener() const { return m_listener.Get(); }
    dsound::SoundBuffer* PrimaryBuffer() const { return m_primary.Get(); }
    unsigned OccupiedSlots(bool loop) const
    {
        kcSoundDA* const* slots = loop ? m_loops : m_one_shots;
        const unsigned count = loop ? loop_slots : one_shot_slots;
        unsigned occupied = 0;
        for (unsigned i = 0; i < count; ++i) {
            occupied += slots[i] != nullptr;
        }
        return occupied;
    }
    unsigned SoundCount() const { return m_sounds.Count(); }
    unsigned LoadedBuffers() const { return m_buffers.Count(); }

private:
    void SendListener(bool with_factors);
    bool CreatePrimary();
    void DropPrimary();
    void CheckFinished(kcSoundDA*& slot, bool loop);
    void RoundRobin();
    bool AssignVoice(kcSoundDA& sound, kcSoundDA** slots, unsigned count);
    bool LoadBuffer(sWaveBuffer& record, const KcString& name, int kind);
    void UpdateStatistics();

    void* m_p_window = nullptr;
    bool m_initialised = false;
    bool m_suspended = true;
    KcGenericVector<float> m_listener_position, m_listener_velocity;
    KcGenericVector<float> m_front, m_top, m_right;
    bool m_listener_changed = false;
    KcArray<KiSound*> m_sounds;
    KcArray<KiSound*> m_streams;
    kcSoundDA* m_one_shots[one_shot_slots] = {};
    kcSoundDA* m_loops[loop_slots] = {};
    unsigned m_round_robin = 0;
    KcMap<KcString, sWaveBuffer*> m_buffers;
    dsound::Ref<dsound::SoundBuffer> m_primary;
    dsound::Ref<dsound::Listener> m_listener;

    static kcSoundDeviceDA* m_p_device;
};
