/*
 * Models playback as flags and numbers, with no audio behind them. The device writes its life
 * cycle to the shared call log, while each sound keeps a log of its own, and the device remembers
 * the sounds it makes for the test to inspect.
 */
#include "support/RecordingSoundDevice.h"

#include <algorithm>

#include "support/CallLog.h"

KM_DEFINE_CLASS(KcRecordingSound, KiSound);
KM_DEFINE_CLASS(KcRecordingSoundDevice, KiSoundDevice);

void KcRecordingSound::Open(const KcString& request)
{
    m_request = request;
    m_log.push_back(std::string("open ") + request.CString());
}

bool KcRecordingSound::Play(int loop)
{
    m_playing = true;
    m_paused = false;
    m_log.push_back("play " + std::to_string(loop));
    return true;
}

void KcRecordingSound::Stop()
{
    m_playing = false;
    m_paused = false;
    m_log.push_back("stop");
}

void KcRecordingSound::Pause()
{
    // Only a playing sound becomes paused, so Resume can't start one that was stopped or never
    // played.
    m_paused = m_playing;
    m_playing = false;
}

bool KcRecordingSound::Resume()
{
    m_playing = m_paused;
    m_paused = false;
    return m_playing;
}

void KcRecordingSound::SetVolume(float volume)
{
    m_volume = std::clamp(volume, 0.0f, 1.0f);
}

void KcRecordingSound::SetPan(float pan)
{
    m_pan = std::clamp(pan, -1.0f, 1.0f);
}

void KcRecordingSound::SetRange(float near_distance, float far_distance)
{
    // Near is raised to 1 first because the derived far distance uses it: near 0.5, far 0 and a
    // ratio of 10 give near 1 and far 10.
    m_near = std::max(near_distance, 1.0f);
    m_far = far_distance != 0.0f ? far_distance : m_near * m_far_per_near;
}

KcRecordingSoundDevice::KcRecordingSoundDevice()
{
    KcCallLog::Add("sound.Create");
}

KcRecordingSoundDevice::~KcRecordingSoundDevice()
{
    KcCallLog::Add("sound.Destroy");
}

bool KcRecordingSoundDevice::Initialise(void* window)
{
    KcCallLog::Add("sound.Initialise");
    // A null window fails as well as a step the test has marked; the attempt is logged either way.
    m_initialised = window && !KcCallLog::Fails("sound.Initialise");
    return m_initialised;
}

void KcRecordingSoundDevice::Terminate()
{
    KcCallLog::Add("sound.Terminate");
    m_initialised = false;
}

bool KcRecordingSoundDevice::Suspend()
{
    KcCallLog::Add("sound.Suspend");
    return m_initialised;
}

bool KcRecordingSoundDevice::Restore()
{
    KcCallLog::Add("sound.Restore");
    return m_initialised;
}

bool KcRecordingSoundDevice::Tick()
{
    KcCallLog::Add("sound.Tick");
    return true;
}

KiSound* KcRecordingSoundDevice::CreateSound(int kind, const KcString& request, int category)
{
    auto* sound = new KcRecordingSound();
    sound->m_kind = kind;
    sound->m_category = category;
    sound->m_request = request;
    // Copied at creation, so changing the device's ratio later affects only new sounds.
    sound->m_far_per_near = m_far_per_near;
    m_sounds.push_back(sound);
    return sound;
}
