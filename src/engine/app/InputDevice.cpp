/*
 * Holds the latest keyboard, mouse and joystick values in plain arrays and answers queries on them
 * for the one current device, which the plugin factory makes and destroys. GetState reads single
 * values, while typed characters travel separately through a ring buffer from PutKey to GetKey.
 * StartFind and EndFind work as a pair to learn which control the user moves: the first copies the
 * arrays, the second refreshes them and looks for a difference from the copy. Reads depend on the
 * initialised and suspended flags, which the functions here only test after the constructor has
 * set them.
 */
#include "engine/app/InputDevice.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "engine/utils/Debug.h"
#include "engine/utils/PluginFactory.h"

KM_DEFINE_ABSTRACT_CLASS(KiInputDevice, KcObject);

float KiInputDevice::m_feedback_strength = 1.0f;

KM_BEGIN_PROPERTIES(KiInputDevice)
KM_STATIC_PROPERTY(KiInputDevice::m_feedback_strength, "feedback_strength", KtFloat),
    KM_END_PROPERTIES(KiInputDevice, KcObject);

namespace
{
// Set by Create; cleared by Destroy, or by the destructor when the device is deleted some other
// way.
KiInputDevice* instance = nullptr;

// Only the lowest bit counts: 1 and 3 are held, 0 and 2 are not.
bool Held(int value)
{
    return (value & 1) != 0;
}

// Released at the snapshot, held now.
bool WentDown(int before, int now)
{
    return Held(now) && !Held(before);
}
}  // namespace

KiInputDevice::KiInputDevice()
    : m_initialised(false), m_suspended(true), m_windowed(false), m_keyboard(), m_mouse(), m_joysticks(),
      m_find_counters(), m_key_buffer(), m_key_write(0), m_key_read(0), m_p_snapshot(nullptr)
{}

KiInputDevice::~KiInputDevice()
{
    ReleaseSnapshot();
    if (instance == this) {
        instance = nullptr;
    }
}

KiInputDevice* KiInputDevice::Instance()
{
    return instance;
}

// On failure there is no current device at all, since the previous one has already gone.
bool KiInputDevice::Create(const KcString& class_name)
{
    // A device made before would otherwise be lost with its extension.
    Destroy();
    instance = static_cast<KiInputDevice*>(
        KPluginFactoryFor<KiInputDevice>().CreateDevice("KiInputDevice", class_name, StaticClass()));
    return instance != nullptr;
}

void KiInputDevice::Destroy()
{
    KiInputDevice* device = instance;
    // Cleared before the factory runs, so Instance() gives null to code called during the
    // destruction.
    instance = nullptr;
    KPluginFactoryFor<KiInputDevice>().Destroy(device);
}

void KiInputDevice::OnPropertiesChanged()
{
    // The strength is static, so zeroing it for a device without feedback overwrites the setting
    // itself, not a copy.
    if (!HasForceFeedback()) {
        m_feedback_strength = 0.0f;
    }
    SetFeedbackStrength(m_feedback_strength);
}

// Leaves m_initialised and m_suspended alone, so a device is not yet readable after this call by
// itself. The snapshot goes too, because comparing it with the cleared arrays would mean nothing.
bool KiInputDevice::Initialise(void*, bool windowed)
{
    Flush();
    std::memset(m_keyboard, 0, sizeof(m_keyboard));
    std::memset(m_mouse, 0, sizeof(m_mouse));
    std::memset(m_joysticks, 0, sizeof(m_joysticks));
    m_windowed = windowed;
    ReleaseSnapshot();
    return true;
}

bool KiInputDevice::Suspend()
{
    return false;
}

bool KiInputDevice::Restore()
{
    return false;
}

bool KiInputDevice::Terminate()
{
    return false;
}

bool KiInputDevice::Update()
{
    return false;
}

// Both states signal an error, but a suspended device still passes when the caller gives false, as
// GetState does; it then reads the last stored values.
bool KiInputDevice::CheckReadable(bool suspended_is_fatal) const
{
    if (!m_initialised) {
        KDebugSignalError(error_not_initialised);
        return false;
    }
    if (m_suspended) {
        KDebugSignalError(error_suspended);
        return !suspended_is_fatal;
    }
    return true;
}

// The low byte of device is the unit number and the higher bits are the kind: device_joystick + 2
// reads m_joysticks[2]. On false, value is left untouched.
bool KiInputDevice::GetState(unsigned device, unsigned object, int& value) const
{
    if (!CheckReadable(false)) {
        return false;
    }
    const unsigned number = device & 0xFF;
    const int* p_value = nullptr;
    if (device & device_keyboard) {
        if (number != 0) {
            return false;
        }
        // The last entry of the array is not readable.
        if (object >= num_keys - 1) {
            KDebugSignalError(error_object_index);
            return false;
        }
        p_value = &m_keyboard[object];
    } else if (device & device_mouse) {
        if (number != 0) {
            KDebugSignalError(error_device_number);
            return false;
        }
        if (object >= num_mouse_objects) {
            KDebugSignalError(error_object_index);
            return false;
        }
        p_value = &m_mouse[object];
    } else if (device & device_joystick) {
        if (number >= num_joysticks) {
            KDebugSignalError(error_device_number);
            return false;
        }
        if (object >= num_joystick_objects) {
            KDebugSignalError(error_object_index);
            return false;
        }
        p_value = &m_joysticks[number][object];
    } else {
        KDebugSignalError(error_device_kind);
        return false;
    }
    value = *p_value;
    return true;
}

void KiInputDevice::Flush()
{
    m_key_write = 0;
    m_key_read = 0;
    std::memset(m_key_buffer, 0, sizeof(m_key_buffer));
}

void KiInputDevice::PutKey(char c)
{
    if (!m_initialised || m_suspended) {
        return;
    }
    // Nothing here wraps the index, so its type's range has to match the buffer's length.
    m_key_buffer[m_key_write++] = c;
    // Equal indices mean empty, so a full buffer gives up its oldest character; it holds one fewer
    // than its length.
    if (m_key_write == m_key_read) {
        ++m_key_read;
    }
}

// Returns 0 when nothing is waiting, so a stored 0 cannot be told from an empty buffer.
char KiInputDevice::GetKey()
{
    if (!m_initialised || m_suspended || m_key_read == m_key_write) {
        return 0;
    }
    return m_key_buffer[m_key_read++];
}

bool KiInputDevice::StartFind()
{
    if (!CheckReadable(true)) {
        return false;
    }
    // Refreshed first, so that a button already down is in the snapshot and does not count as a
    // new press.
    Update();
    ReleaseSnapshot();
    m_p_snapshot = new (std::nothrow) sSnapshot;
    if (!m_p_snapshot) {
        return false;
    }
    std::memcpy(m_p_snapshot->m_keyboard, m_keyboard, sizeof(m_keyboard));
    std::memcpy(m_p_snapshot->m_mouse, m_mouse, sizeof(m_mouse));
    std::memcpy(m_p_snapshot->m_joysticks, m_joysticks, sizeof(m_joysticks));
    std::memset(m_find_counters, 0, sizeof(m_find_counters));
    return true;
}

// Buttons win over axes, and the mouse over the joysticks. Once the device proves readable the
// snapshot is used up, found or not, so another try needs a new StartFind; if it is unreadable,
// the snapshot stays for a later call.
bool KiInputDevice::EndFind(unsigned& device, unsigned& object)
{
    if (!m_p_snapshot || !CheckReadable(true)) {
        return false;
    }
    Update();
    bool found = FindButton(device, object);
    if (!found && FindMouseAxis(object)) {
        // FindMouseAxis fills in only the object.
        device = device_mouse;
        found = true;
    }
    if (!found) {
        found = FindJoystickAxis(device, object);
    }
    ReleaseSnapshot();
    return found;
}

// Compares two moments only: a button pressed and released between them goes unseen. With several
// down, the first in walking order is reported.
bool KiInputDevice::FindButton(unsigned& device, unsigned& object) const
{
    for (unsigned key = 0; key < num_keys; ++key) {
        if (WentDown(m_p_snapshot->m_keyboard[key], m_keyboard[key])) {
            device = device_keyboard;
            object = key;
            return true;
        }
    }
    for (unsigned button = first_mouse_button; button < num_mouse_objects; ++button) {
        if (WentDown(m_p_snapshot->m_mouse[button], m_mouse[button])) {
            device = device_mouse;
            object = button;
            return true;
        }
    }
    for (unsigned n = 0; n < num_joysticks; ++n) {
        for (unsigned button = first_joystick_button; button < num_joystick_objects; ++button) {
            if (WentDown(m_p_snapshot->m_joysticks[n][button], m_joysticks[n][button])) {
                device = device_joystick + n;
                object = button;
                return true;
            }
        }
    }
    return false;
}

bool KiInputDevice::FindMouseAxis(unsigned& object) const
{
    unsigned largest = 0;
    for (unsigned axis = 1; axis < 3; ++axis) {
        // Strictly greater, so a tie keeps the lower axis: counters 5, -30, 30 give axis 1, and 30
        // passes the limit below, which takes 21 or more.
        if (std::abs(m_find_counters[axis]) > std::abs(m_find_counters[largest])) {
            largest = axis;
        }
    }
    if (std::abs(m_find_counters[largest]) <= 20) {
        return false;
    }
    object = largest;
    return true;
}

bool KiInputDevice::FindJoystickAxis(unsigned& device, unsigned& object) const
{
    // The running maximum spans the joysticks walked so far.
    int largest_change = 0;
    int value_there = 0;
    unsigned axis_there = 0;
    for (unsigned n = 0; n < num_joysticks; ++n) {
        for (unsigned axis = 0; axis < first_joystick_hat; ++axis) {
            const int change = std::abs(m_joysticks[n][axis] - m_p_snapshot->m_joysticks[n][axis]);
            if (change > largest_change) {
                largest_change = change;
                value_there = std::abs(m_joysticks[n][axis]);
                axis_there = axis;
            }
        }
        // The axis must have moved and also end far from zero: 0 to 600 counts, 900 to 0 does not.
        // A test that failed for one joystick can pass only after a later one replaces the
        // maximum, so n is the joystick that axis_there belongs to.
        if (largest_change > 100 && value_there > 500) {
            device = device_joystick + n;
            object = axis_there;
            return true;
        }
    }
    return false;
}

// May be called with no snapshot; the null left behind is what makes EndFind refuse without a
// StartFind.
void KiInputDevice::ReleaseSnapshot()
{
    delete m_p_snapshot;
    m_p_snapshot = nullptr;
}
