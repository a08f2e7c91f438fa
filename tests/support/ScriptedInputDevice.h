#pragma once

#include <deque>
#include <string>
#include <vector>

#include "engine/app/InputDevice.h"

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

    bool Initialise(void* window, bool windowed) override;
    bool Suspend() override;
    bool Restore() override;
    bool Update() override;
    bool HasForceFeedback() override { return false; }
    void CreateForceFeedbackEffect(const KcString&, KiForceFeedback*& slot) override { slot = nullptr; }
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
    float m_strength = -1.0f;
};
