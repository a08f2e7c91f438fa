/*
 * Runs each slot's streamed sound as a small state machine. Play only records a request and Stop
 * only changes the state; Tick then does the work on the sounds. An idle slot starts its pending
 * request, either fading in or playing at once, and later returns to idle through the stop state,
 * with a fade out before it if asked. A slot makes at most one state change a tick, so replacing a
 * stream takes several ticks.
 */
#include "engine/app/SoundStreamManager.h"

#include <algorithm>

#include "engine/app/SoundDevice.h"
#include "engine/resources/ResourceManager.h"
#include "engine/utils/NativeTime.h"

KcSoundStreamManager* KcSoundStreamManager::m_p_instance = nullptr;

namespace
{
// Seconds a full fade takes.
const float fade_time = 1.0f;

// Indexed by slot: 0 and 1 are music, 2 is effects and 3 is speech.
const int slot_categories[KcSoundStreamManager::slot_count] = {KiSound::C_Music, KiSound::C_Music, KiSound::C_Effects,
                                                               KiSound::C_Speech};
}  // namespace

KcSoundStreamManager::KcSoundStreamManager()
{
    KiSoundDevice* device = KiSoundDevice::Instance();
    if (!device) {
        return;
    }
    for (int i = 0; i < slot_count; ++i) {
        m_slots[i].m_p_sound = device->CreateSound(KiSound::K_Stream, KcString(""), slot_categories[i]);
    }
}

KcSoundStreamManager::~KcSoundStreamManager()
{
    for (sSlot& slot : m_slots) {
        delete slot.m_p_sound;
    }
}

void KcSoundStreamManager::Create()
{
    // An earlier manager goes first, together with its sounds. On a first call this deletes null,
    // which does nothing.
    delete m_p_instance;
    m_p_instance = new KcSoundStreamManager();
}

void KcSoundStreamManager::Destroy()
{
    delete m_p_instance;
    m_p_instance = nullptr;
}

void KcSoundStreamManager::Play(int slot, const KcString& request, bool fade, bool loop)
{
    KcString normalised;
    if (!IsSlot(slot) || !KcResourceManager::NormaliseRequest(request, normalised)) {
        return;
    }
    sSlot& s = m_slots[slot];
    // Overwrites a request still waiting, so the last one asked for is the one that starts. The
    // fade flag also decides how the stream now playing gives way to it.
    s.m_pending = normalised;
    s.m_fade = fade;
    s.m_loop = loop;
}

void KcSoundStreamManager::Stop(int slot, bool fade)
{
    if (!IsSlot(slot)) {
        return;
    }
    sSlot& s = m_slots[slot];
    // Leaving S_Stop alone keeps a faded stop from turning a stop under way back into a fade. An
    // unfaded stop does cut a running fade out short.
    if (s.m_state != S_Idle && s.m_state != S_Stop) {
        s.m_state = fade ? S_FadeOut : S_Stop;
    }
}

bool KcSoundStreamManager::IsPlaying(int slot) const
{
    return IsSlot(slot) && m_slots[slot].m_state != S_Idle;
}

bool KcSoundStreamManager::IsPlaying(int slot, const KcString& request) const
{
    KcString normalised;
    if (!IsSlot(slot) || !KcResourceManager::NormaliseRequest(request, normalised)) {
        return false;
    }
    return normalised == m_slots[slot].m_current || normalised == m_slots[slot].m_pending;
}

bool KcSoundStreamManager::IsPending(int slot, const KcString& request) const
{
    KcString normalised;
    return IsSlot(slot) && KcResourceManager::NormaliseRequest(request, normalised) &&
           normalised == m_slots[slot].m_pending;
}

KiSound* KcSoundStreamManager::Sound(int slot) const
{
    return IsSlot(slot) ? m_slots[slot].m_p_sound : nullptr;
}

void KcSoundStreamManager::Tick()
{
    // Without a device the constructor leaves every sound null, and the states below use the sound
    // unchecked.
    if (!m_slots[0].m_p_sound) {
        return;
    }
    for (sSlot& slot : m_slots) {
        TickSlot(slot);
    }
}

void KcSoundStreamManager::TickSlot(sSlot& slot)
{
    // The change of volume for this frame: with a fade_time of 1, a frame of 0.02 seconds moves it
    // by 0.02, so a full fade takes about fifty such frames.
    const float step = KnTimeWin32::AppDeltaTimeSeconds() / fade_time;
    switch (slot.m_state) {
    case S_Idle:
        if (!slot.m_pending.IsEmpty()) {
            Start(slot);
        }
        break;
    case S_FadeIn:
        // A pending request is not looked at here; it waits until the fade in is over.
        if (Fade(slot, step, 1.0f)) {
            slot.m_state = S_Play;
        }
        break;
    case S_Play:
        // A stream that ended by itself also goes through S_Stop, which clears m_current. A
        // pending request equal to the current one does not interrupt it, but starts it again
        // after it ends.
        if (!slot.m_p_sound->IsPlaying()) {
            slot.m_state = S_Stop;
        } else if (!slot.m_pending.IsEmpty() && !(slot.m_pending == slot.m_current)) {
            slot.m_state = slot.m_fade ? S_FadeOut : S_Stop;
        }
        break;
    case S_FadeOut:
        if (Fade(slot, -step, 0.0f)) {
            slot.m_state = S_Stop;
        }
        break;
    case S_Stop:
        if (slot.m_p_sound->IsPlaying()) {
            slot.m_p_sound->Stop();
        }
        // Asked again after the stop: a sound that still plays keeps the slot in S_Stop and is
        // stopped again on the next tick.
        if (!slot.m_p_sound->IsPlaying()) {
            slot.m_current.MakeEmpty();
            slot.m_state = S_Idle;
        }
        break;
    }
}

void KcSoundStreamManager::Start(sSlot& slot)
{
    KiSound* sound = slot.m_p_sound;
    sound->Open(slot.m_pending);
    // Set before Play, so a faded start is not heard at the volume the last stream left behind.
    sound->SetVolume(slot.m_fade ? 0.0f : 1.0f);
    slot.m_state = slot.m_fade ? S_FadeIn : S_Play;
    sound->Play(slot.m_loop ? 1 : 0);
    slot.m_current = slot.m_pending;
    slot.m_pending.MakeEmpty();
    slot.m_fade = false;
    slot.m_loop = false;
}

bool KcSoundStreamManager::Fade(sSlot& slot, float delta, float limit)
{
    const float volume = std::clamp(slot.m_p_sound->Volume() + delta, 0.0f, 1.0f);
    slot.m_p_sound->SetVolume(volume);
    // The exact comparison works because std::clamp returns the bound itself once the sum passes
    // it: 0.99 plus 0.02 gives 1.0.
    return volume == limit;
}
