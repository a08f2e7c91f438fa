/*
 * Owns the DirectSound device, the primary buffer with its listener, and the loaded waveforms, and
 * shares a fixed number of voices among the sounds. Initialise only makes the device object;
 * m_suspended starts true, so Restore must follow before Tick does its work. Sounds enter through
 * StartSound and AssignVoice, which fill the one-shot or loop slots, and leave through
 * ReleaseVoice. Each Tick frees the slots of finished sounds, offers voices to waiting loops and
 * commits the deferred 3-D settings. Suspend pauses the sounds and drops the primary buffer, and
 * Restore builds it again.
 */
#include "drivers/dsaudio/SoundDeviceDA.h"

#include "drivers/dsaudio/Settings.h"
#include "drivers/dsaudio/SoundDA.h"
#include "drivers/dsaudio/Statistics.h"
#include "drivers/dsaudio/StreamingSoundDA.h"
#include "drivers/dsaudio/Trace.h"
#include "engine/resources/ResourceManager.h"
#include "engine/resources/Waveform.h"
#include "engine/utils/Debug.h"
#include "engine/utils/DeveloperMode.h"

#include <algorithm>
#include <cmath>
#include <cstring>

using dsaudio::ResultText;
using dsaudio::Trace;
using dsound::Apply;
using dsound::Ref;
using dsound::Result;

kcSoundDeviceDA* kcSoundDeviceDA::m_p_device = nullptr;

namespace
{

// The layer's device object, one for the library.
Ref<dsound::Device> g_direct_sound;

// NaN and values below the range become 0.
float Clamped(float value, float high)
{
    // The NaN test comes first because std::clamp returns NaN unchanged.
    return std::isnan(value) ? 0.0f : std::clamp(value, 0.0f, high);
}

}

KM_DEFINE_CLASS(kcSoundDeviceDA, KiSoundDevice);
KM_BEGIN_PROPERTIES(kcSoundDeviceDA)
KM_STATIC_PROPERTY(dsaudio::distance_factor, "distance_factor", KtFloat),
    KM_STATIC_PROPERTY(dsaudio::rolloff_factor, "rolloff_factor", KtFloat),
    KM_STATIC_PROPERTY(dsaudio::doppler_shift_factor, "doppler_shift_factor", KtFloat),
    KM_STATIC_PROPERTY(dsaudio::effects_volume, "effects_volume", KtFloat),
    KM_STATIC_PROPERTY(dsaudio::speech_volume, "speech_volume", KtFloat),
    KM_STATIC_PROPERTY(dsaudio::music_volume, "music_volume", KtFloat),
    KM_END_PROPERTIES(kcSoundDeviceDA, KiSoundDevice);

kcSoundDeviceDA::kcSoundDeviceDA()
    : m_listener_position(0.0f, 0.0f, 0.0f), m_listener_velocity(0.0f, 0.0f, 0.0f), m_front(0.0f, 0.0f, 1.0f),
      m_top(0.0f, 1.0f, 0.0f), m_right(1.0f, 0.0f, 0.0f)
{
    // Sounds find the device through this pointer when they are constructed, so the device must
    // exist before them.
    m_p_device = this;
}

kcSoundDeviceDA::~kcSoundDeviceDA()
{
    DropPrimary();
    // The map holds plain pointers, so each record is deleted here, which also releases the
    // device's own reference to its buffer.
    for (auto it = m_buffers.begin(); it != m_buffers.end(); ++it) {
        delete (*it).m_value;
    }
    m_buffers.RemoveAll();
    m_sounds.Clear(true);
    m_streams.Clear(true);
    // The device object goes once the last buffer made on it is released.
    g_direct_sound = Ref<dsound::Device>();
    // With the pointer null, a sound destroyed later skips its m_p_wave, whose record was deleted
    // above.
    if (m_p_device == this) {
        m_p_device = nullptr;
    }
}

dsound::Device* kcSoundDeviceDA::DirectSound()
{
    return g_direct_sound.Get();
}

void kcSoundDeviceDA::OnPropertiesChanged()
{
    dsaudio::rolloff_factor = Clamped(dsaudio::rolloff_factor, 10.0f);
    dsaudio::doppler_shift_factor = Clamped(dsaudio::doppler_shift_factor, 10.0f);
    dsaudio::effects_volume = Clamped(dsaudio::effects_volume, 1.0f);
    dsaudio::speech_volume = Clamped(dsaudio::speech_volume, 1.0f);
    dsaudio::music_volume = Clamped(dsaudio::music_volume, 1.0f);
    // Setting each sound to its own volume looks idle, but it makes the sound work out its level
    // again with the new category volumes.
    for (KiSound* sound : m_sounds) {
        sound->SetVolume(sound->Volume());
    }
    m_listener_changed = true;
}

// ---- life cycle -------------------------------------------------------------

bool kcSoundDeviceDA::Initialise(void* window)
{
    Trace(3, "******** kcSoundDeviceDA initialising...\n");
    if (m_initialised) {
        Trace(2, "Already initialised\n");
        return false;
    }
    // The window is needed later: Suspend and Restore pass it with each change of cooperative
    // level.
    if (!window) {
        Trace(2, "Null window handle\n");
        KDebugSignalError(E_NullWindow);
        return false;
    }
    Ref<dsound::Device> device;
    const Result result = dsound::Device::Create(device);
    if (!dsound::Succeeded(result)) {
        Trace(1, "Couldn't create DirectSound object (%s)\n", ResultText(result));
        KDebugSignalError(E_NoDirectSound);
        return false;
    }
    if (!device->OutputNote().empty()) {
        Trace(2, "%s\n", device->OutputNote().c_str());
    }
    // Stored only after creation has succeeded, so a failed Initialise leaves the earlier state as
    // it was and can be tried again.
    g_direct_sound = device;
    m_p_window = window;
    m_initialised = true;
    Trace(3, "******** Device initialised OK\n");
    return true;
}

void kcSoundDeviceDA::Terminate()
{
    Trace(3, "******** kcSoundDeviceDA terminating...\n");
    // Only the flag falls here; buffers, slots and the device object stay until the destructor.
    // Tick, Suspend and Restore then signal E_NotInitialised.
    m_initialised = false;
}

bool kcSoundDeviceDA::Suspend()
{
    if (!m_initialised) {
        KDebugSignalError(E_NotInitialised);
        return false;
    }
    if (m_suspended) {
        return true;
    }
    // The sounds are paused while the primary buffer still exists. Pausing also empties their
    // slots, and their duplicates keep the play positions for ResumeAllSounds.
    PauseAllSounds();
    DropPrimary();
    g_direct_sound->SetCooperativeLevel(m_p_window, dsound::CooperativeLevel::Normal);
    m_suspended = true;
    return true;
}

bool kcSoundDeviceDA::Restore()
{
    if (!m_initialised) {
        KDebugSignalError(E_NotInitialised);
        return false;
    }
    if (!m_suspended) {
        return true;
    }
    // Priority level comes first because DirectSound requires it both for Compact and for setting
    // the primary buffer's format.
    if (!dsound::Succeeded(g_direct_sound->SetCooperativeLevel(m_p_window, dsound::CooperativeLevel::Priority))) {
        return false;
    }
    g_direct_sound->Compact();
    if (!CreatePrimary()) {
        // A failure puts the normal level back and leaves m_suspended true, so a later Restore
        // starts again from the same state.
        g_direct_sound->SetCooperativeLevel(m_p_window, dsound::CooperativeLevel::Normal);
        return false;
    }
    // The listener is new and knows none of the stored values, so the three factors are sent along
    // with the placement.
    SendListener(true);
    for (KiSound* sound : m_sounds) {
        // Streamed sounds are not kcSoundDA objects, so the cast below would be wrong for them.
        if (sound->Kind() == KiSound::K_Stream) {
            continue;
        }
        kcSoundDA& buffered = *static_cast<kcSoundDA*>(sound);
        ReleaseVoice(buffered, buffered.IsLooping());
        dsound::SoundBuffer* buffer = buffered.Buffer();
        if (!buffer) {
            continue;
        }
        uint32_t status = 0;
        if (!dsound::Succeeded(buffer->GetStatus(status)) ||
            ((status & dsound::status_buffer_lost) && !dsound::Succeeded(buffer->Restore()))) {
            // A duplicate that cannot be queried or restored is given up; StartBuffer makes
            // another from the shared buffer at the next start.
            buffered.ReleaseBuffers();
        }
    }
    // Resuming comes after the primary buffer, the listener and the duplicates are dealt with,
    // since it starts buffers at once.
    ResumeAllSounds();
    m_suspended = false;
    return true;
}

bool kcSoundDeviceDA::CreatePrimary()
{
    dsound::Caps caps;
    if (!dsound::Succeeded(g_direct_sound->GetCaps(caps))) {
        return false;
    }
    dsound::BufferDesc desc;
    desc.flags = dsound::buffer_primary | dsound::buffer_ctrl_3d;
    Ref<dsound::SoundBuffer> primary;
    if (!dsound::Succeeded(g_direct_sound->CreateSoundBuffer(desc, primary))) {
        return false;
    }
    if (caps.flags & dsound::caps_primary_16bit) {
        // Stereo 16-bit frames take 2 * 2 = 4 bytes, and 44100 of them a second make 176400 bytes.
        const dsound::WaveFormat format{dsound::format_pcm, 2, 44100, 176400, 4, 16, 0};
        if (!dsound::Succeeded(primary->SetFormat(format))) {
            return false;
        }
    }
    Ref<dsound::Listener> listener;
    // A looping primary buffer keeps the mixer running through the silence between sounds, so it
    // need not start up again for each one.
    if (!dsound::Succeeded(primary->Play(0, dsound::play_looping)) ||
        !dsound::Succeeded(primary->GetListener(listener))) {
        return false;
    }
    // Both members are set only when all steps have worked; on an earlier return the local
    // references release what was made.
    m_primary = primary;
    m_listener = listener;
    return true;
}

void kcSoundDeviceDA::DropPrimary()
{
    // The listener was obtained from the primary buffer, so it is let go first. With nothing to
    // drop, the method does nothing.
    m_listener = Ref<dsound::Listener>();
    if (m_primary) {
        m_primary->Stop();
        m_primary = Ref<dsound::SoundBuffer>();
    }
}

void kcSoundDeviceDA::SendListener(bool with_factors)
{
    if (!m_listener) {
        return;
    }
    // Everything here is deferred, so the listener moves as a whole at the next CommitListener
    // rather than in separate steps.
    m_listener->SetPosition(ToLayer(m_listener_position), Apply::Deferred);
    m_listener->SetVelocity(ToLayer(m_listener_velocity), Apply::Deferred);
    m_listener->SetOrientation(ToLayer(m_front), ToLayer(m_top), Apply::Deferred);
    if (with_factors) {
        m_listener->SetDistanceFactor(dsaudio::distance_factor, Apply::Deferred);
        m_listener->SetRolloffFactor(dsaudio::rolloff_factor, Apply::Deferred);
        m_listener->SetDopplerFactor(dsaudio::doppler_shift_factor, Apply::Deferred);
    }
}

void kcSoundDeviceDA::CommitListener()
{
    if (m_listener) {
        // In DirectSound this commits the deferred settings of the 3-D buffers too, not just the
        // listener's. That is why SetPosition on a sound needs no commit of its own.
        m_listener->CommitDeferredSettings();
    }
}

// ---- per frame --------------------------------------------------------------

bool kcSoundDeviceDA::Tick()
{
    if (!m_initialised) {
        KDebugSignalError(E_NotInitialised);
        return false;
    }
    if (m_suspended) {
        return true;
    }
    dsaudio::SoundTimer().Start();
    // Sent before the commit further down, so that a listener moved since the last frame takes
    // effect in this one.
    if (m_listener_changed) {
        SendListener(false);
        m_listener_changed = false;
    }
    // Finished sounds leave before RoundRobin runs, so that a waiting loop can take a slot freed
    // in the same frame.
    for (kcSoundDA*& slot : m_one_shots) {
        CheckFinished(slot, false);
    }
    for (kcSoundDA*& slot : m_loops) {
        CheckFinished(slot, true);
        // CheckFinished may just have emptied the slot, which is a reference into the table. The
        // scores of those left must be fresh, because RoundRobin compares a waiting loop with
        // them.
        if (slot) {
            slot->ComputeScore();
        }
    }
    RoundRobin();
    CommitListener();
    for (unsigned i = 0; i < m_streams.Count(); ++i) {
        static_cast<kcStreamingSoundDA*>(m_streams[i])->Update();
    }
    if (KcDeveloperMode::IsEnabled()) {
        UpdateStatistics();
    }
    dsaudio::SoundTimer().Stop();
    return true;
}

void kcSoundDeviceDA::CheckFinished(kcSoundDA*& slot, bool loop)
{
    if (slot && slot->HasFinished()) {
        // The pointer is copied because ReleaseVoice sets the slot itself to null.
        kcSoundDA* sound = slot;
        sound->Finished();
        ReleaseVoice(*sound, loop);
    }
}

void kcSoundDeviceDA::RoundRobin()
{
    // Sounds may have been removed since the last frame, leaving the cursor past the end.
    if (m_round_robin >= m_sounds.Count()) {
        m_round_robin = 0;
    }
    // The walk stops at the end of the list and does not wrap within a frame. With 50 sounds,
    // three frames visit 0 to 19, 20 to 39 and 40 to 49, and the fourth begins at 0 again.
    // Streamed sounds use up a visit as well.
    for (unsigned visits = 0; visits < round_robin_visits && m_round_robin < m_sounds.Count(); ++visits) {
        KiSound* sound = m_sounds[m_round_robin++];
        if (sound->Kind() == KiSound::K_Stream) {
            continue;
        }
        kcSoundDA& buffered = *static_cast<kcSoundDA*>(sound);
        // Only a loop that should be heard but has no voice qualifies. Paused loops wait for
        // Resume.
        if (buffered.IsPlaying() && buffered.IsLooping() && !buffered.InVoice() && !buffered.IsPaused()) {
            buffered.ComputeScore();
            AssignVoice(buffered, m_loops, loop_slots);
        }
    }
    if (m_round_robin >= m_sounds.Count()) {
        m_round_robin = 0;
    }
}

void kcSoundDeviceDA::UpdateStatistics()
{
    dsaudio::TotalSounds().SetValue(static_cast<int>(m_sounds.Count()));
    dsaudio::PlayingOneShotSounds().SetValue(static_cast<int>(OccupiedSlots(false)));
    dsaudio::PlayingLoopSounds().SetValue(static_cast<int>(OccupiedSlots(true)));
    dsaudio::StreamingSounds().SetValue(static_cast<int>(m_streams.Count()));
}

// ---- voices -----------------------------------------------------------------

bool kcSoundDeviceDA::StartSound(kcSoundDA& sound, bool loop)
{
    dsaudio::SoundTimer().Start();
    sound.ComputeScore();
    kcSoundDA** slots = loop ? m_loops : m_one_shots;
    const unsigned count = loop ? loop_slots : one_shot_slots;
    // Levels depend on distances that change with each move, so the occupants are scored again
    // before they are compared. Tick does this for the loops only, so for one-shots this is the
    // one place.
    for (unsigned i = 0; i < count; ++i) {
        if (slots[i]) {
            slots[i]->ComputeScore();
        }
    }
    const bool started = AssignVoice(sound, slots, count);
    dsaudio::SoundTimer().Stop();
    return started;
}

// The new sound takes the first free slot, or evicts the least important
// occupant when it is strictly more important. The answer is whether the
// buffer really started, so a one-shot that never sounded is not counted as
// playing.
bool kcSoundDeviceDA::AssignVoice(kcSoundDA& sound, kcSoundDA** slots, unsigned count)
{
    // The sound must not hold a slot already, or it would end up in two; Play stops it first, and
    // a paused sound has none.
    kcSoundDA** target = std::find(slots, slots + count, nullptr);
    if (target == slots + count) {
        target = std::max_element(slots, slots + count,
                                  [](const kcSoundDA* a, const kcSoundDA* b) { return a->Score() < b->Score(); });
        // On a tie the occupant stays. A newcomer at 500 replaces an occupant at 750, while an
        // inaudible one has the highest score there is and can only take a free slot.
        if (!(sound.Score() < (*target)->Score())) {
            return false;
        }
        // StopBuffer clears *target through ReleaseVoice, so the evicted sound is remembered
        // first.
        kcSoundDA* evicted = *target;
        evicted->StopBuffer();
        // An evicted one-shot is over; an evicted loop waits for a voice.
        if (!evicted->IsLooping()) {
            evicted->SetPlaying(false);
        }
    }
    // The slot is still null here, so a buffer that fails to start leaves it free for the next
    // sound.
    if (!sound.StartBuffer()) {
        return false;
    }
    *target = &sound;
    return true;
}

void kcSoundDeviceDA::ReleaseVoice(kcSoundDA& sound, bool loop)
{
    // The flag must be the one the sound was started with, since only that table is searched. A
    // sound without a slot changes nothing.
    kcSoundDA** slots = loop ? m_loops : m_one_shots;
    const unsigned count = loop ? loop_slots : one_shot_slots;
    std::replace(slots, slots + count, &sound, static_cast<kcSoundDA*>(nullptr));
}

// ---- sounds -----------------------------------------------------------------

KiSound* kcSoundDeviceDA::CreateSound(int kind, const KcString& request, int category)
{
    if (kind == KiSound::K_Stream) {
        return new kcStreamingSoundDA(request, category);
    }
    return new kcSoundDA(kind, request, category);
}

// Streamed sounds go into both lists: m_sounds for the calls that reach all sounds, m_streams for
// the update in Tick.
void kcSoundDeviceDA::AddSound(KiSound* sound, bool streamed)
{
    m_sounds.Add(sound);
    if (streamed) {
        m_streams.Add(sound);
    }
}

void kcSoundDeviceDA::RemoveSound(KiSound* sound, bool streamed)
{
    const auto remove = [](KcArray<KiSound*>& list, KiSound* s) {
        for (unsigned i = 0; i < list.Count(); ++i) {
            if (list[i] == s) {
                // The last entry fills the gap, so the order is not kept: removing B from A, B, C,
                // D leaves A, D, C.
                list[i] = list[list.Count() - 1];
                list.SetSize(list.Count() - 1);
                return;
            }
        }
    };
    remove(m_sounds, sound);
    // The flag must match the one given to AddSound, or m_streams would keep a pointer that Tick
    // goes on using.
    if (streamed) {
        remove(m_streams, sound);
    }
}

void kcSoundDeviceDA::SetListener(const KcGenericVector<float>& position, const KcGenericMatrix3x3<float>& orientation,
                                  const KcGenericVector<float>& velocity)
{
    m_listener_position = position;
    // Row 1 of the matrix is the listener's up direction and row 2 its front. They reach the mixer
    // at the next Tick, but scores use the new position at once.
    m_top = KcGenericVector<float>(orientation.m10, orientation.m11, orientation.m12);
    m_front = KcGenericVector<float>(orientation.m20, orientation.m21, orientation.m22);
    m_listener_velocity = LimitedVelocity(velocity);
    m_listener_changed = true;
}

void kcSoundDeviceDA::StopAllSounds()
{
    for (unsigned i = 0; i < m_sounds.Count(); ++i) {
        // Stop also reaches loops that wait without a voice; once they no longer count as playing,
        // RoundRobin passes them over.
        m_sounds[i]->Stop();
    }
}

void kcSoundDeviceDA::PauseAllSounds()
{
    for (unsigned i = 0; i < m_sounds.Count(); ++i) {
        m_sounds[i]->Pause();
    }
}

void kcSoundDeviceDA::ResumeAllSounds()
{
    for (unsigned i = 0; i < m_sounds.Count(); ++i) {
        // Sounds early in the list ask for voices first, so among equal scores the later ones are
        // refused when the slots run out.
        m_sounds[i]->Resume();
    }
}

// ---- shared buffers ---------------------------------------------------------

kcSoundDeviceDA::sWaveBuffer* kcSoundDeviceDA::GetBuffer(const KcString& name, int kind)
{
    // The kinds need buffers with different controls, so one waveform used both ways is loaded
    // twice, under "name:static" and "name:mobile3d".
    const KcString key = name + (kind != 0 ? ":mobile3d" : ":static");
    sWaveBuffer* found = nullptr;
    if (m_buffers.Find(key, found)) {
        return found;
    }
    auto* record = new sWaveBuffer();
    if (!LoadBuffer(*record, name, kind)) {
        // A failure is not remembered, so the next sound of that name tries to load again.
        delete record;
        return nullptr;
    }
    m_buffers[key] = record;
    dsaudio::WaveformBytes().IncrementValue(static_cast<int>(record->m_desc.buffer_bytes));
    return record;
}

bool kcSoundDeviceDA::LoadBuffer(sWaveBuffer& record, const KcString& name, int kind)
{
    if (name.Length() == 0 || !g_direct_sound) {
        return false;
    }
    KcResourceManager& resources = KcResourceManager::Instance();
    const KcWaveform* loaded = KObjectCast<KcWaveform>(resources.Load(name));
    if (!loaded) {
        return false;
    }
    const KcWaveform& wave = *loaded;
    if (wave.Size() == 0) {
        return false;
    }
    record.m_format = {static_cast<uint16_t>(wave.FormatTag()),
                       static_cast<uint16_t>(wave.NumChannels()),
                       static_cast<uint32_t>(std::lround(wave.SamplesPerSec())),
                       static_cast<uint32_t>(std::lround(wave.AverageBytesPerSec())),
                       static_cast<uint16_t>(wave.BlockAlign()),
                       static_cast<uint16_t>(wave.BitsPerSample()),
                       0};
    // The placed kind has 3-D control instead of pan, and falls silent beyond its maximum
    // distance, in line with the 0 that DistanceLevel gives there.
    record.m_desc.flags = kind != 0
                              ? dsound::buffer_ctrl_3d | dsound::buffer_ctrl_frequency | dsound::buffer_ctrl_volume |
                                    dsound::buffer_mute_3d_at_max_distance
                              : dsound::buffer_ctrl_pan | dsound::buffer_ctrl_frequency | dsound::buffer_ctrl_volume;
    // Deferred location leaves the choice of a hardware or software voice to Play, which is what
    // gives StartBuffer's priority and distance flag their meaning.
    record.m_desc.flags |= dsound::buffer_get_current_position2 | dsound::buffer_loc_defer;
    record.m_desc.buffer_bytes = wave.Size();
    // The description points into the record itself, so a record must not be copied or moved; the
    // map therefore holds pointers to records.
    record.m_desc.format = &record.m_format;
    if (!dsound::Succeeded(g_direct_sound->CreateSoundBuffer(record.m_desc, record.m_buffer))) {
        return false;
    }
    void *part1 = nullptr, *part2 = nullptr;
    uint32_t bytes1 = 0, bytes2 = 0;
    if (!dsound::Succeeded(
            record.m_buffer->Lock(0, wave.Size(), &part1, &bytes1, &part2, &bytes2, dsound::lock_entire_buffer))) {
        record.m_buffer = Ref<dsound::SoundBuffer>();
        return false;
    }
    std::memcpy(part1, wave.Data(), bytes1);
    // A lock may come back in two parts when the range wraps round the end of the buffer; the
    // second part continues where the first stopped.
    if (part2) {
        std::memcpy(part2, wave.Data() + bytes1, bytes2);
    }
    record.m_buffer->Unlock(part1, bytes1, part2, bytes2);
    // The resource is purged only after the copy, because wave refers to the loaded object. From
    // here on the sounds use the buffer's own data.
    resources.PurgeResource(name);
    record.m_request = name;
    return true;
}
