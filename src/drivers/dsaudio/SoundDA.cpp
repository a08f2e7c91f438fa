/*
 * Plays one waveform through a private duplicate of a buffer that the device shares between
 * sounds. Play and Resume ask the device for a voice; the device calls back StartBuffer, which
 * makes the duplicate if needed, sends it the stored settings and starts it. The setters store
 * their value first and pass it on only when there is a duplicate, so settings made before the
 * first start still count. m_playing can be true without a voice, as for a loop that waits for
 * one. 3-D settings are sent deferred and take effect at the device's CommitListener.
 */
#include "drivers/dsaudio/SoundDA.h"

#include "drivers/dsaudio/Settings.h"
#include "engine/utils/Debug.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

using dsound::Apply;
using dsound::Ref;

KM_DEFINE_ABSTRACT_CLASS(kcSoundDA, KiSound);

namespace
{

constexpr float max_speed = 10000.0f;

float DistanceBetween(const KcGenericVector<float>& a, const KcGenericVector<float>& b)
{
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

}

KcGenericVector<float> LimitedVelocity(const KcGenericVector<float>& v)
{
    // (0, 30000, 40000) has length 50000, so the scale is 0.2 and the result (0, 6000, 8000). A
    // zero vector returns early and does not reach the division.
    const float squared = v.x * v.x + v.y * v.y + v.z * v.z;
    if (squared <= max_speed * max_speed) {
        return v;
    }
    const float scale = max_speed / std::sqrt(squared);
    return KcGenericVector<float>(v.x * scale, v.y * scale, v.z * scale);
}

dsound::Vector3 ToLayer(const KcGenericVector<float>& v)
{
    return {v.x, v.y, v.z};
}

kcSoundDA::kcSoundDA(int kind, const KcString& name, int category)
    : m_max_distance(FLT_MAX), m_position(0.0f, 0.0f, 0.0f), m_velocity(0.0f, 0.0f, 0.0f), m_kind(kind),
      m_category(category)
{
    kcSoundDeviceDA* device = kcSoundDeviceDA::Device();
    if (!device) {
        return;
    }
    m_p_wave = device->GetBuffer(name, kind);
    if (m_p_wave) {
        ++m_p_wave->m_users;
        // Bytes over whole frames: a stereo waveform lasts as long as a mono one.
        const dsound::WaveFormat& format = m_p_wave->m_format;
        // 176400 bytes at 4 bytes a frame are 44100 frames, one second at 44100 Hz. The integer
        // division drops an incomplete last frame.
        m_length = static_cast<float>(m_p_wave->m_desc.buffer_bytes / format.block_align) /
                   static_cast<float>(format.samples_per_sec);
    }
    // A sound whose waveform did not load is registered too; Duplicate then refuses it a buffer,
    // so it cannot start.
    device->AddSound(this, false);
}

kcSoundDA::~kcSoundDA()
{
    if (m_in_voice && m_duplicate) {
        m_duplicate->Stop();
    }
    kcSoundDeviceDA* device = kcSoundDeviceDA::Device();
    if (device) {
        // The slots and the lists hold plain pointers, so both must let go of this sound before
        // its memory goes, or the next Tick would follow them.
        device->ReleaseVoice(*this, m_loop);
        device->RemoveSound(this, false);
    }
    ReleaseBuffers();
    // The device owns the shared buffers.
    if (device && m_p_wave) {
        --m_p_wave->m_users;
    }
}

void kcSoundDA::ReleaseBuffers()
{
    m_3d = Ref<dsound::Buffer3D>();
    m_duplicate = Ref<dsound::SoundBuffer>();
    m_in_voice = false;
}

bool kcSoundDA::Play(int loop)
{
    kcSoundDeviceDA* device = kcSoundDeviceDA::Device();
    // The voice must be given back before m_loop changes, because StopBuffer passes m_loop on to
    // choose the slot table to clear.
    if (m_in_voice) {
        StopBuffer();
    }
    m_loop = loop == 1;
    const bool started = device && device->StartSound(*this, m_loop);
    m_playing = started || m_loop;
    return m_loop;
}

void kcSoundDA::Stop()
{
    if (!m_playing) {
        return;
    }
    if (!m_paused) {
        StopBuffer();
    }
    m_playing = false;
}

void kcSoundDA::Pause()
{
    if (!m_playing) {
        return;
    }
    // Stopping gives up the voice but keeps the duplicate, and with it the play position that
    // Resume continues from.
    if (!m_paused) {
        StopBuffer();
    }
    m_paused = true;
}

bool kcSoundDA::Resume()
{
    if (!m_paused) {
        return m_playing;
    }
    kcSoundDeviceDA* device = kcSoundDeviceDA::Device();
    // As in Play, a loop refused a voice waits for one in the round robin.
    m_playing = (device && device->StartSound(*this, m_loop)) || m_loop;
    // Cleared only after StartSound, since StartBuffer reads it to decide between rewinding and
    // keeping the old position.
    m_paused = false;
    return m_playing;
}

void kcSoundDA::SetVolume(float volume)
{
    // std::clamp would let NaN through, so it is tested first.
    m_volume = std::isnan(volume) ? 0.0f : std::clamp(volume, 0.0f, 1.0f);
    SendVolume();
}

void kcSoundDA::SetPitch(float pitch)
{
    m_frequency = pitch;
    SendFrequency();
}

void kcSoundDA::SetPan(float pan)
{
    m_pan = std::isnan(pan) ? 0.0f : std::clamp(pan, -1.0f, 1.0f);
    SendPan();
}

void kcSoundDA::SetPosition(const KcGenericVector<float>& position)
{
    m_position = position;
    if (m_3d) {
        m_3d->SetPosition(ToLayer(m_position), Apply::Deferred);
    }
}

void kcSoundDA::SetVelocity(const KcGenericVector<float>& velocity)
{
    m_velocity = LimitedVelocity(velocity);
    if (m_3d) {
        m_3d->SetVelocity(ToLayer(m_velocity), Apply::Deferred);
    }
}

void kcSoundDA::SetRange(float near_distance, float far_distance)
{
    // Near 5 and far 0 give a far distance of 50 with rolloff 1, and 25 with rolloff 2.
    m_min_distance = near_distance < 1.0f ? 1.0f : near_distance;
    // A far of 0 follows the near distance; with no rolloff there is no bound.
    m_max_distance = std::fabs(far_distance) < 1e-6f ? m_min_distance * 10.0f / dsaudio::rolloff_factor : far_distance;
    // A NaN far distance fails the comparison above and arrives here unchanged.
    if (std::isnan(m_max_distance)) {
        m_max_distance = FLT_MAX;
    }
    if (m_3d) {
        m_3d->SetMinDistance(m_min_distance, Apply::Deferred);
        m_3d->SetMaxDistance(std::min(m_max_distance, FLT_MAX), Apply::Deferred);
    }
}

// ---- sending ----------------------------------------------------------------

void kcSoundDA::SendVolume()
{
    if (m_duplicate && !dsound::Succeeded(m_duplicate->SetVolume(dsaudio::Millibels(m_volume, m_category)))) {
        KDebugSignalError(kcSoundDeviceDA::E_VolumeRefused);
    }
}

void kcSoundDA::SendFrequency()
{
    if (!m_duplicate || !m_p_wave) {
        return;
    }
    // A pitch of 0.5 on a 44100 Hz waveform gives 22050. NaN is caught before the cast, as its
    // conversion to an integer is undefined.
    const float hz = static_cast<float>(m_p_wave->m_format.samples_per_sec) * m_frequency;
    const uint32_t clamped =
        std::isnan(hz)
            ? dsound::min_frequency
            : static_cast<uint32_t>(std::clamp(hz, float(dsound::min_frequency), float(dsound::max_frequency)));
    if (!dsound::Succeeded(m_duplicate->SetFrequency(clamped))) {
        KDebugSignalError(kcSoundDeviceDA::E_FrequencyRefused);
    }
}

void kcSoundDA::SendPan()
{
    // Only the static kind is loaded with pan control. A pan of 0.5 is sent as 500.
    if (m_kind == K_2D && m_duplicate &&
        !dsound::Succeeded(m_duplicate->SetPan(static_cast<int32_t>(m_pan * 1000.0f)))) {
        KDebugSignalError(kcSoundDeviceDA::E_PanRefused);
    }
}

void kcSoundDA::Send3D()
{
    m_3d->SetPosition(ToLayer(m_position), Apply::Deferred);
    m_3d->SetVelocity(ToLayer(m_velocity), Apply::Deferred);
    m_3d->SetMinDistance(m_min_distance, Apply::Deferred);
    m_3d->SetMaxDistance(m_max_distance, Apply::Deferred);
}

// ---- voices -----------------------------------------------------------------

float kcSoundDA::DistanceLevel(float level) const
{
    kcSoundDeviceDA* device = kcSoundDeviceDA::Device();
    if (m_kind != K_3D || !device) {
        return level;
    }
    const float d = DistanceBetween(m_position, device->ListenerPosition());
    if (d > m_max_distance) {
        return 0.0f;
    }
    // With near distance 10, rolloff 1 and distance 30, the level is multiplied by 10 / (10 + 20),
    // a third.
    if (d > m_min_distance) {
        // What the mixer will make of it: never louder, never negative.
        level *= m_min_distance / (m_min_distance + std::max(dsaudio::rolloff_factor, 0.0f) * (d - m_min_distance));
    }
    return level;
}

void kcSoundDA::ComputeScore()
{
    const float level = DistanceLevel(m_volume);
    // Written as a negation so that a NaN level counts as inaudible too.
    if (!(std::fabs(level) >= 1e-6f)) {
        m_score = 0xFFFFFFFFu;
        return;
    }
    // At priority 0 a level of 1 scores 1000 - 1000 = 0 and a level of 0.25 scores 750. One
    // priority step adds 500, as much as a drop in level of 0.5.
    m_score = static_cast<unsigned>((m_priority + 2) * 500 - static_cast<int>(level * 1000.0f));
}

bool kcSoundDA::Duplicate()
{
    dsound::Device* direct_sound = kcSoundDeviceDA::DirectSound();
    if (!direct_sound || !m_p_wave) {
        return false;
    }
    Ref<dsound::SoundBuffer> duplicate;
    if (!dsound::Succeeded(direct_sound->DuplicateSoundBuffer(m_p_wave->m_buffer.Get(), duplicate))) {
        return false;
    }
    Ref<dsound::Buffer3D> placed;
    if (m_kind == K_3D && (!dsound::Succeeded(duplicate->Get3D(placed)) ||
                           !dsound::Succeeded(placed->SetMode(dsound::Mode3D::Normal, Apply::Deferred)))) {
        return false;
    }
    // The members are set only once every step has worked, so a 3-D sound with a duplicate also
    // has the m_3d that Send3D uses untested.
    m_duplicate = duplicate;
    m_3d = placed;
    return true;
}

bool kcSoundDA::StartBuffer()
{
    if (!m_duplicate && !Duplicate()) {
        return false;
    }
    SendVolume();
    SendFrequency();
    if (m_kind == K_3D) {
        Send3D();
        // Puts the deferred position, velocity and range into effect before Play, so the sound
        // does not begin at an old place.
        kcSoundDeviceDA::Device()->CommitListener();
    } else {
        SendPan();
    }
    if (!m_paused && !dsound::Succeeded(m_duplicate->SetCurrentPosition(0))) {
        KDebugSignalError(kcSoundDeviceDA::E_RewindRefused);
        return false;
    }
    const uint32_t flags = dsound::play_terminate_by_distance | (m_loop ? dsound::play_looping : 0);
    if (!dsound::Succeeded(m_duplicate->Play(static_cast<uint32_t>(m_priority), flags))) {
        return false;
    }
    m_in_voice = true;
    return true;
}

void kcSoundDA::StopBuffer()
{
    if (!m_in_voice) {
        return;
    }
    if (!dsound::Succeeded(m_duplicate->Stop())) {
        KDebugSignalError(kcSoundDeviceDA::E_StopRefused);
    }
    m_in_voice = false;
    if (kcSoundDeviceDA* device = kcSoundDeviceDA::Device()) {
        device->ReleaseVoice(*this, m_loop);
    }
}

bool kcSoundDA::HasFinished() const
{
    if (!m_duplicate) {
        return false;
    }
    uint32_t status = 0;
    // A buffer whose status cannot be read counts as finished, so it does not hold its slot for
    // good.
    return !dsound::Succeeded(m_duplicate->GetStatus(status)) || !(status & dsound::status_playing);
}

void kcSoundDA::Finished()
{
    // The slot is cleared by the device's CheckFinished right after this; the duplicate stays for
    // the next Play.
    m_playing = false;
    m_in_voice = false;
}
