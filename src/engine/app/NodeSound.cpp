#include "engine/render/NodeSound.h"

#include "engine/app/SoundDevice.h"

// Scene nodes' sounds are the sound device's positional effects sounds.

namespace
{
class KcDeviceNodeSound final : public KiNodeSound
{
public:
    explicit KcDeviceNodeSound(KiSound* sound) : m_p_sound(sound) {}
    ~KcDeviceNodeSound() override { delete m_p_sound; }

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

class KcDeviceNodeSoundMaker final : public KiNodeSound::cMaker
{
public:
    KiNodeSound* Create(const KcString& request) override
    {
        KiSoundDevice* device = KiSoundDevice::Instance();
        KiSound* sound = device ? device->CreateSound(KiSound::K_3D, request, KiSound::C_Effects) : nullptr;
        return sound ? new KcDeviceNodeSound(sound) : nullptr;
    }
};

KcDeviceNodeSoundMaker maker;
[[maybe_unused]] const bool maker_installed = (KiNodeSound::Install(&maker), true);
}  // namespace
