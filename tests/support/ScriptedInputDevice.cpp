/*
 * Plays queued input through the arrays a real device would fill. A test calls Create, queues
 * frames with Frame, Set and Type, and then each Update ages the old state and applies the oldest
 * queued frame through Apply and Slot. Life-cycle calls are recorded in the call log, which can
 * also make Initialise fail. Frames must be queued after Initialise, because it empties the queue.
 */
#include "ScriptedInputDevice.h"

#include "support/CallLog.h"

KM_DEFINE_CLASS(KcScriptedInputDevice, KiInputDevice);

namespace
{
// Tells objects with a held state from those with a plain value. Every key is a button; on the
// mouse and joystick the axes come first, so the index decides.
bool IsButton(unsigned device, unsigned object)
{
    if (device & KiInputDevice::device_keyboard) {
        return true;
    }
    if (device & KiInputDevice::device_mouse) {
        return object >= KiInputDevice::first_mouse_button;
    }
    return object >= KiInputDevice::first_joystick_hat;
}
}  // namespace

KcScriptedInputDevice::KcScriptedInputDevice()
{
    KcCallLog::Add("input.Create");
}

KcScriptedInputDevice::~KcScriptedInputDevice()
{
    KcCallLog::Add("input.Destroy");
}

KcScriptedInputDevice* KcScriptedInputDevice::Create()
{
    if (!KiInputDevice::Create("KcScriptedInputDevice")) {
        return nullptr;
    }
    KiInputDevice* device = KiInputDevice::Instance();
    device->Initialise(nullptr, true);
    return static_cast<KcScriptedInputDevice*>(device);
}

KcScriptedInputDevice& KcScriptedInputDevice::Frame()
{
    m_frames.emplace_back();
    return *this;
}

KcScriptedInputDevice& KcScriptedInputDevice::Set(unsigned device, unsigned object, int value)
{
    // Without a frame to fill, the first call opens one, so a single-frame script needs no call to
    // Frame.
    if (m_frames.empty()) {
        Frame();
    }
    m_frames.back().m_sets.push_back(sSet{device, object, value});
    return *this;
}

KcScriptedInputDevice& KcScriptedInputDevice::Type(const std::string& characters)
{
    if (m_frames.empty()) {
        Frame();
    }
    m_frames.back().m_typed += characters;
    return *this;
}

bool KcScriptedInputDevice::Initialise(void* window, bool windowed)
{
    KcCallLog::Add(windowed ? "input.Initialise windowed" : "input.Initialise");
    // The forced failure leaves before the base class is initialised and before the queue is
    // cleared.
    if (KcCallLog::Fails("input.Initialise")) {
        return false;
    }
    KiInputDevice::Initialise(window, windowed);
    m_frames.clear();
    m_initialised = true;
    m_suspended = false;
    return true;
}

bool KcScriptedInputDevice::Terminate()
{
    KcCallLog::Add("input.Terminate");
    return KiInputDevice::Terminate();
}

bool KcScriptedInputDevice::Suspend()
{
    KcCallLog::Add("input.Suspend");
    m_suspended = true;
    return true;
}

bool KcScriptedInputDevice::Restore()
{
    KcCallLog::Add("input.Restore");
    m_suspended = false;
    return true;
}

// Finds the array element for an object, or null when the index is out of range. The low byte of a
// joystick's device value is its index.
int* KcScriptedInputDevice::Slot(unsigned device, unsigned object)
{
    if ((device & device_keyboard) && object < num_keys) {
        return &m_keyboard[object];
    }
    if ((device & device_mouse) && object < num_mouse_objects) {
        return &m_mouse[object];
    }
    if ((device & device_joystick) && (device & 0xFF) < num_joysticks && object < num_joystick_objects) {
        return &m_joysticks[device & 0xFF][object];
    }
    return nullptr;
}

void KcScriptedInputDevice::Apply(const sSet& set)
{
    int* slot = Slot(set.m_device, set.m_object);
    if (!slot) {
        return;
    }
    if (!IsButton(set.m_device, set.m_object)) {
        *slot = set.m_value;
        // Relative motion is also summed into the find counters, which Update does not clear,
        // unlike the motion itself.
        if ((set.m_device & device_mouse) && set.m_object < 3) {
            m_find_counters[set.m_object] += set.m_value;
        }
        return;
    }
    // Bit 0 means held and bit 1 means newly pressed. A button set to 1 in two successive frames
    // goes from 0 to 3, is aged to 1 by the next Update, and then stays 1; a set of 0 releases it
    // at once.
    const bool was_held = (*slot & 1) != 0;
    *slot = set.m_value == 0 ? 0 : (was_held ? 1 : 3);
}

bool KcScriptedInputDevice::Update()
{
    // Ageing comes before the new frame is applied, so a press reads 3 for one update: 3 becomes
    // 1, while 1 and 0 stay.
    for (int& key : m_keyboard) {
        key &= 1;
    }
    for (unsigned object = 0; object < num_mouse_objects; ++object) {
        // Motion lasts one update, buttons lose their newly pressed bit, and the remaining mouse
        // objects keep their value.
        m_mouse[object] = object < 3 ? 0 : (IsButton(device_mouse, object) ? m_mouse[object] & 1 : m_mouse[object]);
    }
    for (auto& joystick : m_joysticks) {
        for (unsigned object = first_joystick_hat; object < num_joystick_objects; ++object) {
            joystick[object] &= 1;
        }
    }
    if (m_frames.empty()) {
        return true;
    }
    const sFrame frame = m_frames.front();
    m_frames.pop_front();
    for (const sSet& set : frame.m_sets) {
        Apply(set);
    }
    for (char c : frame.m_typed) {
        PutKey(c);
    }
    return true;
}

void KcScriptedInputDevice::CreateForceFeedbackEffect(const KcString& url, KiForceFeedback*& slot)
{
    if (!m_force_feedback) {
        slot = nullptr;
        return;
    }
    // The device owns the effects. Holding them by pointer keeps the address given out in the slot
    // valid when the vector grows.
    m_effects.push_back(std::make_unique<KcRecordingEffect>(url.CString(), m_effect_duration));
    slot = m_effects.back().get();
}
