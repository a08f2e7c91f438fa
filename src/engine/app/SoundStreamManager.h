#pragma once

#include "engine/utils/String.h"

class KiSound;

// Long streamed sounds (music, speech, prompts) on four slots, one stream a
// slot, with fades and queued replacement: asking a busy slot for another
// stream lets the current one fade out or stop first.
class KcSoundStreamManager
{
public:
    static const int slot_count = 4;

    // Each slot gets a streamed sound of its category when a sound device
    // exists; without one the manager does nothing.
    KcSoundStreamManager();
    ~KcSoundStreamManager();
    KcSoundStreamManager(const KcSoundStreamManager&) = delete;
    KcSoundStreamManager& operator=(const KcSoundStreamManager&) = delete;

    static KcSoundStreamManager* Instance() { return m_p_instance; }
    static void Create();
    static void Destroy();
    static void SetInstance(KcSoundStreamManager* manager) { m_p_instance = manager; }

    // Queues the request to start in the slot at the next ticks; a request
    // that cannot be normalised is ignored.
    void Play(int slot, const KcString& request, bool fade, bool loop);
    // Unless idle or already stopping, fades the slot out or stops it. A
    // pending request stays and starts once the slot is idle.
    void Stop(int slot, bool fade);
    // True while the slot is not idle, fading out and stopping included.
    bool IsPlaying(int slot) const;
    // True when the request is the slot's current or pending one.
    bool IsPlaying(int slot, const KcString& request) const;
    // True while the request waits for the slot, not yet started.
    bool IsPending(int slot, const KcString& request) const;
    KiSound* Sound(int slot) const;

    // Once a frame, after the sound device's tick.
    void Tick();

private:
    enum eState
    {
        S_FadeIn = 0,
        S_Play = 1,
        S_FadeOut = 2,
        S_Stop = 3,
        S_Idle = 4
    };

    struct sSlot
    {
        KcString m_current;
        KcString m_pending;
        bool m_fade = false;
        bool m_loop = false;
        KiSound* m_p_sound = nullptr;
        int m_state = S_Idle;
    };

    static bool IsSlot(int slot) { return slot >= 0 && slot < slot_count; }
    static void TickSlot(sSlot& slot);
    static void Start(sSlot& slot);
    // Moves the volume by delta, clamped; true when it reached the limit.
    static bool Fade(sSlot& slot, float delta, float limit);

    sSlot m_slots[slot_count];

    static KcSoundStreamManager* m_p_instance;
};
