#pragma once

#include "engine/render/ChannelEvaluator.h"
#include "engine/render/SceneNode.h"

#include <memory>

class KiNodeSound;

// Plays a positional sound once, or again on every rising edge of a
// channel. Without a channel it deletes itself, during Prepare, once its
// sound has played and ended.
class KcSoundNode : public KiSceneNode
{
    KM_DECLARE_CLASS(KcSoundNode);
    KM_DECLARE_PROPERTIES();

public:
    KcSoundNode();
    // The properties, a sound of its own and a newly varied pitch.
    KcSoundNode(const KcSoundNode& other);
    ~KcSoundNode() override;

    KcSoundNode* Clone() const override { return new KcSoundNode(*this); }
    void OnPropertiesChanged() override;
    void Prepare() override;
    void OnHide() override;

    bool IsPlaying() const;
    KiNodeSound* Sound() const { return m_p_sound.get(); }

private:
    void Restart();

    KcString m_url;
    float m_volume;
    float m_pitch_bend;
    int m_priority;
    float m_min_range;
    KcString m_play_channel;
    bool m_started;
    bool m_channel_on;
    std::unique_ptr<KiNodeSound> m_p_sound;
};

// Keeps a looping sound running while it is in range and audible, its volume
// taken from a channel expression.
class KcLoopSoundNode : public KiSceneNode
{
    KM_DECLARE_CLASS(KcLoopSoundNode);
    KM_DECLARE_PROPERTIES();

public:
    KcLoopSoundNode();
    KcLoopSoundNode(const KcLoopSoundNode& other);
    ~KcLoopSoundNode() override;

    KcLoopSoundNode* Clone() const override { return new KcLoopSoundNode(*this); }
    void OnPropertiesChanged() override;
    void Prepare() override;
    void OnHide() override;

    KiNodeSound* Sound() const { return m_p_sound.get(); }

private:
    KcString m_url;
    float m_volume;
    float m_pitch_bend;
    int m_priority;
    float m_min_range;
    KcString m_volume_channel;
    std::unique_ptr<KiNodeSound> m_p_sound;
    KcChannelEvaluator m_evaluator;
};

// An attack, a sustain loop and a decay or early-out tail under the command
// of a channel: above 0 attacks, 0 releases, -2 goes straight to the
// sustain and any other negative value cuts out early.
class KcThreePartSoundNode : public KiSceneNode
{
    KM_DECLARE_CLASS(KcThreePartSoundNode);
    KM_DECLARE_PROPERTIES();

public:
    enum eState
    {
        state_idle = 0,
        state_attack = 1,
        state_early_out = 2,
        state_sustain = 3,
        state_decay = 4,
        state_count = 5
    };

    static constexpr float SWITCH_TO_SUSTAIN = -2.0f;
    static constexpr float SWITCH_TO_EARLY_OUT = -1.0f;

    KcThreePartSoundNode();
    KcThreePartSoundNode(const KcThreePartSoundNode& other);
    ~KcThreePartSoundNode() override;

    KcThreePartSoundNode* Clone() const override { return new KcThreePartSoundNode(*this); }
    void OnPropertiesChanged() override;
    void Prepare() override;
    void OnHide() override;

    const KcString& PlayChannel() const { return m_play_channel; }
    eState State() const { return m_state; }
    float MaxRange() const { return m_max_range; }
    KiNodeSound* Sound(eState state) const { return m_p_sounds[state].get(); }

private:
    eState NextState(float command, bool finished) const;

    KcString m_attack_url;
    KcString m_early_out_url;
    KcString m_sustain_url;
    KcString m_decay_url;
    float m_volume;
    float m_pitch_bend;
    int m_priority;
    float m_min_range;
    float m_max_range;
    KcString m_play_channel;
    eState m_state;
    float m_time;
    std::unique_ptr<KiNodeSound> m_p_sounds[state_count];
};
