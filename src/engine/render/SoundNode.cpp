/*
 * Plays sounds that belong to scene nodes: one-shots, loops, and sounds built from attack, sustain
 * and release parts. OnPropertiesChanged clamps the settings and creates the sound objects; a
 * copied node calls it too, so no sound is shared. Each Prepare pass runs the base pass first,
 * which marks the world position stale, then reads channel and range and starts, moves or stops
 * the sound. OnHide stops the sound and passes the event on to the children.
 */
#include "engine/render/SoundNode.h"

#include "engine/render/GraphicsEngine.h"
#include "engine/render/NodeSound.h"
#include "engine/utils/NativeTime.h"
#include "engine/utils/Random.h"

#include <algorithm>
#include <cmath>

KM_DEFINE_CLASS(KcSoundNode, KiSceneNode);
KM_DEFINE_CLASS(KcLoopSoundNode, KiSceneNode);
KM_DEFINE_CLASS(KcThreePartSoundNode, KiSceneNode);

KM_BEGIN_PROPERTIES(KcSoundNode)
KM_PROPERTY(KcSoundNode, m_url, "url", KtString, 3), KM_PROPERTY(KcSoundNode, m_volume, "volume", KtFloat, 3),
    KM_PROPERTY(KcSoundNode, m_pitch_bend, "pitch_bend", KtFloat, 3),
    KM_PROPERTY(KcSoundNode, m_priority, "priority", KtInt, 3),
    KM_PROPERTY(KcSoundNode, m_min_range, "min_range", KtFloat, 3),
    KM_PROPERTY(KcSoundNode, m_play_channel, "play_channel", KtString, 3), KM_END_PROPERTIES(KcSoundNode, KcObject);

KM_BEGIN_PROPERTIES(KcLoopSoundNode)
KM_PROPERTY(KcLoopSoundNode, m_url, "url", KtString, 3), KM_PROPERTY(KcLoopSoundNode, m_volume, "volume", KtFloat, 3),
    KM_PROPERTY(KcLoopSoundNode, m_pitch_bend, "pitch_bend", KtFloat, 3),
    KM_PROPERTY(KcLoopSoundNode, m_priority, "priority", KtInt, 3),
    KM_PROPERTY(KcLoopSoundNode, m_min_range, "min_range", KtFloat, 3),
    KM_PROPERTY(KcLoopSoundNode, m_volume_channel, "volume_channel", KtString, 3),
    KM_END_PROPERTIES(KcLoopSoundNode, KcObject);

KM_BEGIN_PROPERTIES(KcThreePartSoundNode)
KM_PROPERTY(KcThreePartSoundNode, m_attack_url, "attack_url", KtString, 3),
    KM_PROPERTY(KcThreePartSoundNode, m_early_out_url, "early_out_url", KtString, 3),
    KM_PROPERTY(KcThreePartSoundNode, m_sustain_url, "sustain_url", KtString, 3),
    KM_PROPERTY(KcThreePartSoundNode, m_decay_url, "decay_url", KtString, 3),
    KM_PROPERTY(KcThreePartSoundNode, m_volume, "volume", KtFloat, 3),
    KM_PROPERTY(KcThreePartSoundNode, m_pitch_bend, "pitch_bend", KtFloat, 3),
    KM_PROPERTY(KcThreePartSoundNode, m_priority, "priority", KtInt, 3),
    KM_PROPERTY(KcThreePartSoundNode, m_min_range, "min_range", KtFloat, 3),
    KM_PROPERTY(KcThreePartSoundNode, m_max_range, "max_range", KtFloat, 3),
    KM_PROPERTY(KcThreePartSoundNode, m_play_channel, "play_channel", KtString, 3),
    KM_END_PROPERTIES(KcThreePartSoundNode, KcObject);

namespace
{
typedef KiSceneNode::tVector tVector;

// Hysteresis: a playing sound is stopped only beyond this many times the
// distance at which it starts.
const float stop_range_factor = 1.2f;
// A loop starts only above this volume but plays on until the volume falls to 0, so a level of
// 0.05 keeps a running loop going without starting a new one.
const float loop_start_volume = 0.1f;

// Volume into 0..1 (anything not at least 0 is 0), priority into 0..10, and
// the pitch varied by up to 10 % either way.
void NormaliseSettings(float& volume, int& priority, float& pitch_bend)
{
    volume = volume >= 0.0f ? std::min(volume, 1.0f) : 0.0f;
    priority = std::clamp(priority, 0, 10);
    // With KRand from 0 to 32767, r runs from 0 to 1: 0 gives a factor of 0.9, 0.5 gives 1.0 and 1
    // gives 1.1.
    const float r = static_cast<float>(KRand()) / 32767.0f;
    pitch_bend *= 0.9f * (1.0f - r) + 1.1f * r;
}

// Null for an empty request.
std::unique_ptr<KiNodeSound> MakeSound(const KcString& url, float pitch_bend, int priority, float min_range)
{
    std::unique_ptr<KiNodeSound> sound(url.Length() != 0 ? KiNodeSound::Create(url) : nullptr);
    if (sound) {
        sound->SetPitch(pitch_bend);
        sound->SetPriority(priority);
        sound->SetRange(min_range, 0.0f);
    }
    return sound;
}

// Measured from the camera's eye; inclusive.
bool InRange(KiSceneNode& node, float distance)
{
    const tVector d = node.WorldPosition() - KcGraphicsEngine::Instance().Camera().m_eye;
    // The axis tests turn away far nodes before the squares are needed, and the last test makes
    // the region a sphere. An offset of (3, 4, 0) is in at distance 5 (25 <= 25) but out at 4.5
    // (25 > 20.25), although each axis passes.
    return std::fabs(d.x) <= distance && std::fabs(d.y) <= distance && std::fabs(d.z) <= distance &&
           d.LengthSquared() <= distance * distance;
}

void Follow(KiSceneNode& node, KiNodeSound& sound)
{
    sound.SetPosition(node.WorldPosition());
    sound.SetVelocity(node.WorldVelocity());
}

void StopIfPlaying(KiNodeSound* sound)
{
    if (sound && sound->IsPlaying()) {
        sound->Stop();
    }
}
}  // namespace

KcSoundNode::KcSoundNode()
    : m_volume(1.0f), m_pitch_bend(1.0f), m_priority(10), m_min_range(0.0f), m_started(false), m_channel_on(false)
{}

KcSoundNode::KcSoundNode(const KcSoundNode& other)
    : KiSceneNode(other), m_url(other.m_url), m_volume(other.m_volume), m_pitch_bend(other.m_pitch_bend),
      m_priority(other.m_priority), m_min_range(other.m_min_range), m_play_channel(other.m_play_channel),
      m_started(false), m_channel_on(false)
{
    // The copy builds its own sound and begins unstarted, so it plays from the beginning even if
    // the source has finished.
    OnPropertiesChanged();
}

KcSoundNode::~KcSoundNode() = default;

void KcSoundNode::OnPropertiesChanged()
{
    NormaliseSettings(m_volume, m_priority, m_pitch_bend);
    m_p_sound.reset();
    m_p_sound = MakeSound(m_url, m_pitch_bend, m_priority, m_min_range);
    if (m_p_sound) {
        m_p_sound->SetVolume(m_volume);
    }
}

bool KcSoundNode::IsPlaying() const
{
    return m_p_sound && m_p_sound->IsPlaying();
}

void KcSoundNode::Restart()
{
    // Needs a sound, which Prepare has checked. The position is set before Play so the start is
    // heard from the right place, and a running sound is stopped so that it begins again.
    m_p_sound->SetPosition(WorldPosition());
    StopIfPlaying(m_p_sound.get());
    m_p_sound->Play(false);
}

void KcSoundNode::Prepare()
{
    KiSceneNode::Prepare();
    // A node without a sound, or whose one-shot has ended, removes itself, so it must have come
    // from new. No member may be touched after the delete. Only the path without a channel sets
    // m_started, so a channel-driven node with a sound remains for further triggers.
    if (!m_p_sound || (m_started && !m_p_sound->IsPlaying())) {
        delete this;
        return;
    }
    // Returns before m_channel_on is updated, so a channel that rose while the node was out of
    // range still triggers if it is on when the node comes back.
    if (!InRange(*this, m_p_sound->MaxDistance())) {
        StopIfPlaying(m_p_sound.get());
        return;
    }
    if (m_play_channel.Length() == 0) {
        if (!m_started) {
            m_started = true;
            Restart();
        } else if (m_p_sound->IsPlaying()) {
            m_p_sound->SetPosition(WorldPosition());
        }
        return;
    }
    const bool on = ChannelValue(KcMapKey<KcString>(m_play_channel)) > 0.0f;
    // Only the rise above 0 restarts the sound: channel values 0, 1, 1, 0, 1 over five frames
    // trigger on the second and the fifth.
    if (on && !m_channel_on) {
        Restart();
    } else if (m_p_sound->IsPlaying()) {
        m_p_sound->SetPosition(WorldPosition());
    }
    m_channel_on = on;
}

void KcSoundNode::OnHide()
{
    if (m_p_sound) {
        m_p_sound->Stop();
    }
    KiSceneNode::OnHide();
}

KcLoopSoundNode::KcLoopSoundNode() : m_volume(1.0f), m_pitch_bend(1.0f), m_priority(10), m_min_range(0.0f) {}

KcLoopSoundNode::KcLoopSoundNode(const KcLoopSoundNode& other)
    : KiSceneNode(other), m_url(other.m_url), m_volume(other.m_volume), m_pitch_bend(other.m_pitch_bend),
      m_priority(other.m_priority), m_min_range(other.m_min_range), m_volume_channel(other.m_volume_channel)
{
    OnPropertiesChanged();
}

KcLoopSoundNode::~KcLoopSoundNode() = default;

void KcLoopSoundNode::OnPropertiesChanged()
{
    NormaliseSettings(m_volume, m_priority, m_pitch_bend);
    m_evaluator.SetChannel(m_volume_channel);
    m_p_sound.reset();
    m_p_sound = MakeSound(m_url, m_pitch_bend, m_priority, m_min_range);
}

void KcLoopSoundNode::Prepare()
{
    KiSceneNode::Prepare();
    if (!m_p_sound) {
        return;
    }
    const float volume = m_volume * (m_volume_channel.Length() != 0 ? m_evaluator.Evaluate(this) : 1.0f);
    const float max_distance = m_p_sound->MaxDistance();
    bool start = false;
    if (m_p_sound->IsPlaying()) {
        // Starting and stopping use different limits so that a node at the edge does not flicker:
        // with a maximum distance of 100 it starts within 100 and stops beyond 120.
        if (volume <= 0.0f || !InRange(*this, stop_range_factor * max_distance)) {
            m_p_sound->Stop();
        }
    } else {
        start = volume > loop_start_volume && InRange(*this, max_distance);
    }
    if (!start && !m_p_sound->IsPlaying()) {
        return;
    }
    m_p_sound->SetVolume(volume);
    Follow(*this, *m_p_sound);
    if (start) {
        m_p_sound->Play(true);
    }
}

void KcLoopSoundNode::OnHide()
{
    if (m_p_sound) {
        m_p_sound->Stop();
    }
    KiSceneNode::OnHide();
}

KcThreePartSoundNode::KcThreePartSoundNode()
    : m_volume(1.0f), m_pitch_bend(1.0f), m_priority(10), m_min_range(0.0f), m_max_range(0.0f), m_state(state_idle),
      m_time(0.0f)
{}

KcThreePartSoundNode::KcThreePartSoundNode(const KcThreePartSoundNode& other)
    : KiSceneNode(other), m_attack_url(other.m_attack_url), m_early_out_url(other.m_early_out_url),
      m_sustain_url(other.m_sustain_url), m_decay_url(other.m_decay_url), m_volume(other.m_volume),
      m_pitch_bend(other.m_pitch_bend), m_priority(other.m_priority), m_min_range(other.m_min_range),
      m_max_range(other.m_max_range), m_play_channel(other.m_play_channel), m_state(state_idle), m_time(0.0f)
{
    OnPropertiesChanged();
}

KcThreePartSoundNode::~KcThreePartSoundNode() = default;

// A slot's old sound goes even when no new one can be made: it belongs to a
// device that may be gone.
void KcThreePartSoundNode::OnPropertiesChanged()
{
    NormaliseSettings(m_volume, m_priority, m_pitch_bend);
    // Indexed by eState. The null entry stands for idle, which has no sound; the loop begins at
    // state_attack, so it is not dereferenced.
    const KcString* const urls[state_count] = {nullptr, &m_attack_url, &m_early_out_url, &m_sustain_url, &m_decay_url};
    for (unsigned state = state_attack; state < state_count; ++state) {
        std::unique_ptr<KiNodeSound>& slot = m_p_sounds[state];
        slot.reset();
        slot = MakeSound(*urls[state], m_pitch_bend, m_priority, m_min_range);
        if (slot) {
            slot->SetVolume(m_volume);
            m_max_range = slot->MaxDistance();
        }
    }
}

// Chooses the next state from the channel value without changing anything. From idle, a value
// above 0 begins the attack, SWITCH_TO_SUSTAIN goes straight to the loop and another negative
// value plays the early out. A running attack heeds only 0 and SWITCH_TO_SUSTAIN; other values let
// it run into the sustain.
KcThreePartSoundNode::eState KcThreePartSoundNode::NextState(float command, bool finished) const
{
    switch (m_state) {
    case state_idle:
        if (command > 0.0f) {
            return state_attack;
        }
        if (command == SWITCH_TO_SUSTAIN) {
            return state_sustain;
        }
        return command < 0.0f ? state_early_out : state_idle;
    case state_attack: {
        if (command == 0.0f) {
            return state_early_out;
        }
        KiNodeSound* attack = m_p_sounds[state_attack].get();
        // The sustain takes over up to half a second before the attack ends: with a duration of
        // 2.0, a time of 1.6 gives 2.1 and moves on. An attack shorter than half a second is left
        // at the next check.
        const bool ending = attack && m_time + 0.5f > attack->Duration();
        return finished || command == SWITCH_TO_SUSTAIN || ending ? state_sustain : state_attack;
    }
    case state_early_out:
    case state_decay:
        if (command > 0.0f) {
            return state_attack;
        }
        return finished ? state_idle : m_state;
    case state_sustain:
        if (command == 0.0f) {
            return state_decay;
        }
        return command < 0.0f && command != SWITCH_TO_SUSTAIN ? state_early_out : state_sustain;
    default: return state_idle;
    }
}

void KcThreePartSoundNode::Prepare()
{
    KiSceneNode::Prepare();
    if (m_play_channel.Length() == 0) {
        return;
    }
    m_time += KnTimeWin32::GameDeltaTimeSeconds();
    KiNodeSound* sound = m_p_sounds[m_state].get();
    const bool finished = !sound || !sound->IsPlaying();
    const bool in_range = InRange(*this, m_max_range);
    const float command = ChannelValue(KcMapKey<KcString>(m_play_channel));
    bool start = false;
    if (m_state == state_sustain && sound) {
        if (sound->IsPlaying()) {
            if (!InRange(*this, stop_range_factor * m_max_range)) {
                sound->Stop();
            }
        } else {
            // A sustain that was entered or stopped out of range starts once the node is within
            // the plain range. The other states are not started late; they count as finished and
            // move on.
            start = in_range;
        }
    }
    const eState next = NextState(command, finished);
    if (next != m_state) {
        // The old state's sound is stopped before the pointer moves on, so only the current slot
        // plays, which OnHide relies on. Out of range the state still changes, but silently.
        StopIfPlaying(sound);
        m_state = next;
        sound = m_p_sounds[m_state].get();
        start = in_range;
    }
    if (!sound || !(start || sound->IsPlaying())) {
        return;
    }
    Follow(*this, *sound);
    if (start) {
        // Only the sustain part loops. The clock restarts with each started sound, so the attack's
        // end is measured from its own Play.
        sound->Play(m_state == state_sustain);
        m_time = 0.0f;
    }
}

void KcThreePartSoundNode::OnHide()
{
    if (KiNodeSound* sound = m_p_sounds[m_state].get()) {
        sound->Stop();
    }
    KiSceneNode::OnHide();
}
