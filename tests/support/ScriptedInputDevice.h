#pragma once

#include <deque>
#include <string>
#include <vector>

#include <memory>

#include "engine/app/ForceFeedback.h"
#include "engine/app/InputDevice.h"

// A device effect that records what it is asked to do.
class KcRecordingEffect : public KiForceFeedback
{
public:
    struct sPlay
    {
        unsigned m_flags;
        float m_strength;
    };
    KcRecordingEffect(const std::string& url, float duration) : m_url(url), m_duration(duration) {}
    void Play(unsigned flags, float strength, const KcGenericVector<float>&) override
    {
        m_plays.push_back({flags, strength});
    }
    void Stop() override { ++m_stops; }
    float Duration() override { return m_duration; }

    std::string m_url;
    float m_duration;
    std::vector<sPlay> m_plays;
    unsigned m_stops = 0;
};

// An input device that plays frames the test queues, registered by class
// name as a real device is. Each Update applies one frame by the device
// conventions: a key or button set held reads 3 in the update it went down
// and 1 after; axes and the absolute mouse read as set; the relative mouse
// objects 0 to 2 read a frame's motion for that update only and add it to the
// find counters. An update without a queued frame keeps what is held.
class KcScriptedInputDevice : public KiInputDevice
{
    KM_DECLARE_CLASS(KcScriptedInputDevice);

public:
    // Logs "input.Create" and "input.Destroy" in the call log.
    KcScriptedInputDevice();
    ~KcScriptedInputDevice() override;

    // Creates the current device by class name and initialises it; null when
    // that failed.
    static KcScriptedInputDevice* Create();

    // Starts a new frame; the calls after it fill it.
    KcScriptedInputDevice& Frame();
    // A button's held state (any value other than 0 holds it) or an axis value.
    KcScriptedInputDevice& Set(unsigned device, unsigned object, int value);
    KcScriptedInputDevice& Key(unsigned key, bool held) { return Set(device_keyboard, key, held ? 1 : 0); }
    KcScriptedInputDevice& Type(const std::string& characters);

    void SetHasJoystick(bool has) { m_has_joystick = has; }
    float FeedbackStrength() const { return m_strength; }

    // The life-cycle calls go to the call log ("input.Initialise"), where a
    // test can make initialising fail.
    bool Initialise(void* window, bool windowed) override;
    bool Terminate() override;
    bool Suspend() override;
    bool Restore() override;
    bool Update() override;
    // Effects are made only with force feedback on; they last the duration
    // set here.
    void SetForceFeedback(bool on, float effect_duration)
    {
        m_force_feedback = on;
        m_effect_duration = effect_duration;
    }
    const std::vector<std::unique_ptr<KcRecordingEffect>>& Effects() const { return m_effects; }
    bool HasForceFeedback() override { return m_force_feedback; }
    void CreateForceFeedbackEffect(const KcString& url, KiForceFeedback*& slot) override;
    void SetFeedbackStrength(float strength) override { m_strength = strength; }
    bool HasJoystick() override { return m_has_joystick; }

private:
    struct sSet
    {
        unsigned m_device;
        unsigned m_object;
        int m_value;
    };
    struct sFrame
    {
        std::vector<sSet> m_sets;
        std::string m_typed;
    };

    int* Slot(unsigned device, unsigned object);
    void Apply(const sSet& set);

    std::deque<sFrame> m_frames;
    bool m_has_joystick = false;
    bool m_force_feedback = false;
    float m_effect_duration = 0.0f;
    std::vector<std::unique_ptr<KcRecordingEffect>> m_effects;
    float m_strength = -1.0f;
};
