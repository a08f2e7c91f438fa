#pragma once

#include "engine/utils/Object.h"

class KcForceFeedback;
class KiForceFeedback;

// The engine's input device: the keyboard, the mouse and up to eight
// joysticks read through state arrays that a plug-in fills in Update, a ring
// of typed characters, and the detection of the next input the user
// operates. Made by class name; one exists at a time.
//
// Value conventions every device follows: a key or button has bit 0 set
// while held and bit 1 in the update in which it went down (3, then 1);
// joystick axes read -1000 to 1000; mouse objects 0 to 2 hold the relative
// motion of the last update in counts, 3 and 4 the pointer in pixels.
class KiInputDevice : public KcObject
{
    KM_DECLARE_ABSTRACT_CLASS(KiInputDevice);
    KM_DECLARE_PROPERTIES();

public:
    // Device words; the low 8 bits are the device number.
    enum eDevice : unsigned
    {
        device_keyboard = 0x10000,
        device_mouse = 0x20000,
        device_joystick = 0x40000
    };

    enum eError : unsigned
    {
        error_device_number = 0xA0001,
        error_object_index = 0xA0002,
        error_device_kind = 0xA0004,
        error_not_initialised = 0xA0009,
        error_suspended = 0xA000A
    };

    static const unsigned num_keys = 256;
    static const unsigned num_mouse_objects = 9;
    static const unsigned num_joysticks = 8;
    static const unsigned num_joystick_objects = 58;
    static const unsigned first_mouse_button = 5;
    static const unsigned first_joystick_hat = 10;
    static const unsigned first_joystick_button = 26;

    ~KiInputDevice() override;

    void OnPropertiesChanged() override;

    // The engine's part empties the key buffer, zeroes the state, stores
    // windowed and forgets an open find; implementations open their devices
    // on the native window too.
    virtual bool Initialise(void* window, bool windowed);
    virtual bool Suspend();
    virtual bool Restore();
    virtual bool Terminate();
    // Refreshes the state arrays, the key buffer and the find counters.
    virtual bool Update();
    virtual bool HasForceFeedback() = 0;
    // Stores the device's effect for the description at url in slot.
    virtual void CreateForceFeedbackEffect(const KcString& url, KiForceFeedback*& slot) = 0;
    virtual void SetFeedbackStrength(float strength) = 0;
    virtual bool HasJoystick() = 0;

    // False, leaving value untouched, for anything out of range (see the
    // error codes); a suspended device records its error and still answers.
    bool GetState(unsigned device, unsigned object, int& value) const;

    void Flush();
    // Ignored unless initialised and not suspended; a full ring loses its
    // oldest character.
    void PutKey(char c);
    // 0 when empty, suspended or not initialised.
    char GetKey();

    bool StartFind();
    // The device word and object of the first input operated since
    // StartFind: a button pressed, else a mouse moved more than 20 counts,
    // else a joystick axis moved more than 100 to beyond 500. The find is
    // closed whatever the outcome.
    bool EndFind(unsigned& device, unsigned& object);

    bool IsInitialised() const { return m_initialised; }
    bool IsSuspended() const { return m_suspended; }
    bool IsWindowed() const { return m_windowed; }

    static KiInputDevice* Instance();
    static bool Create(const KcString& class_name);
    static void Destroy();

    static float m_feedback_strength;

protected:
    KiInputDevice();

    bool m_initialised;
    bool m_suspended;
    bool m_windowed;
    int m_keyboard[num_keys];
    int m_mouse[num_mouse_objects];
    int m_joysticks[num_joysticks][num_joystick_objects];
    int m_find_counters[3];

private:
    struct sSnapshot
    {
        int m_keyboard[num_keys];
        int m_mouse[num_mouse_objects];
        int m_joysticks[num_joysticks][num_joystick_objects];
    };

    // Records the error of a device that cannot be read; true when it can.
    bool CheckReadable(bool suspended_is_fatal) const;
    bool FindButton(unsigned& device, unsigned& object) const;
    bool FindMouseAxis(unsigned& object) const;
    bool FindJoystickAxis(unsigned& device, unsigned& object) const;
    void ReleaseSnapshot();

    char m_key_buffer[256];
    unsigned char m_key_write;
    unsigned char m_key_read;
    sSnapshot* m_p_snapshot;
};
