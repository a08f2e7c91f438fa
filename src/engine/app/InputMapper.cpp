/*
 * Turns raw device state into messages for objects registered by command name. Each Update
 * rebuilds the modifier word from the keyboard, then walks the commands in order, merges the
 * bindings of each into a button state, an axis value or a position, and sends the result through
 * the registry. The modifier word and the suppression marks are shared between commands, so a
 * command's place in the list affects its result. Recipients may register, unregister or load a
 * scheme while handling a message, so lists are walked by index and removals are deferred.
 */
#include "engine/app/InputMapper.h"

#include <algorithm>
#include <cstdlib>

#include "engine/app/InputDevice.h"
#include "engine/app/InputMessages.h"
#include "engine/utils/NativeTime.h"
#include "engine/utils/Registry.h"

KM_DEFINE_CLASS(KcInputMapper, KcObject);

float KcInputMapper::m_repeat_period = 0.1f;
float KcInputMapper::m_initial_delay = 0.5f;
KcString KcInputMapper::m_input_scheme_ini;
unsigned KcInputMapper::m_modifiers = 0x8000;
bool KcInputMapper::m_ignore_keyboard = false;

KM_BEGIN_PROPERTIES(KcInputMapper)
KM_STATIC_PROPERTY(KcInputMapper::m_repeat_period, "repeat_period", KtFloat),
    KM_STATIC_PROPERTY(KcInputMapper::m_initial_delay, "initial_delay", KtFloat),
    KM_STATIC_PROPERTY(KcInputMapper::m_input_scheme_ini, "input_scheme_ini", KtString),
    KM_END_PROPERTIES(KcInputMapper, KcObject);

namespace
{
// The same bit as flag_shift_command, and set in the word on every update, so a binding that
// carries that mark passes the modifier test as if it were not there.
const unsigned modifier_always = 0x8000;
// Keys of the modifier word.
const unsigned key_left_shift = 41;
const unsigned key_right_shift = 53;
const unsigned key_left_control = 54;
const unsigned key_left_alt = 55;
const unsigned key_right_alt = 57;
const unsigned key_right_control = 58;

bool KeyHeld(const KiInputDevice& device, unsigned key)
{
    int value = 0;
    return device.GetState(KiInputDevice::device_keyboard, key, value) && (value & 1) != 0;
}

bool EitherHeld(const KiInputDevice& device, unsigned a, unsigned b)
{
    return KeyHeld(device, a) || KeyHeld(device, b);
}

// The inverse flag sits among the modifier bits but asks for no key. Left in, an inverse binding
// would apply only while something had put 0x1 into the modifier word.
unsigned Modifiers(unsigned flags)
{
    return flags & ~unsigned(KcInputMapper::flag_inverse);
}
}  // namespace

KcInputMapper::KcInputMapper() : m_texts_built(false), m_current_scheme(-1), m_p_device(nullptr)
{
    DetermineInputSchemes();
}

KcInputMapper::~KcInputMapper()
{
    for (sCommand* command : m_commands) {
        delete command;
    }
}

KcInputMapper& KcInputMapper::Instance()
{
    // Made on first use and kept to the end of the process: messages made
    // at any time name it as their sender.
    static KcInputMapper* mapper = new KcInputMapper();
    return *mapper;
}

bool KcInputMapper::Initialise()
{
    const int index = SchemeIndexFromINI(m_input_scheme_ini);
    if (index >= 0) {
        SelectInputScheme(index);
    } else {
        ResetDefault();
    }
    return true;
}

KcInputMapper::sCommand* KcInputMapper::Command(const KcString& name)
{
    sCommand* command = nullptr;
    m_command_at.Find(name, command);
    return command;
}

const KcInputMapper::sCommand* KcInputMapper::FindCommand(const KcString& name) const
{
    return const_cast<KcInputMapper*>(this)->Command(name);
}

bool KcInputMapper::IsRegistered(unsigned recipient, const KcString& name) const
{
    const sCommand* command = FindCommand(name);
    if (!command) {
        return false;
    }
    return std::any_of(command->m_recipients.begin(), command->m_recipients.end(),
                       [recipient](const sRecipient& r) { return r.m_id == recipient && !r.m_removed; });
}

bool KcInputMapper::Register(unsigned recipient, const KcString& name, unsigned number, unsigned mask)
{
    sCommand* command = Command(name);
    if (!command) {
        const bool waiting = std::any_of(m_waiting.begin(), m_waiting.end(),
                                         [&](const sWaiting& w) { return w.m_id == recipient && w.m_name == name; });
        if (!waiting) {
            m_waiting.push_back(sWaiting{recipient, name, number, mask});
        }
        return false;
    }
    if (IsRegistered(recipient, name)) {
        return true;
    }
    command->m_recipients.push_back(sRecipient{recipient, number, mask, false});
    // Update skips a command without recipients, so marks that stronger commands left on it are
    // still set. They are wiped here, or the new recipient's first update would find the bindings
    // silenced.
    for (tInputID& binding : command->m_bindings) {
        binding.m_suppressed = false;
    }
    return true;
}

void KcInputMapper::AdoptWaiting(sCommand& command)
{
    std::erase_if(m_waiting, [&](const sWaiting& w) {
        if (w.m_name != command.m_name) {
            return false;
        }
        command.m_recipients.push_back(sRecipient{w.m_id, w.m_number, w.m_mask, false});
        return true;
    });
}

void KcInputMapper::Unregister(unsigned recipient, const KcString& name)
{
    std::erase_if(m_waiting, [&](const sWaiting& w) { return w.m_id == recipient && w.m_name == name; });
    for (sCommand* command : m_commands) {
        if (command->m_name == name) {
            RemoveRecipient(*command, recipient);
        }
    }
}

void KcInputMapper::UnregisterRecipient(unsigned recipient)
{
    std::erase_if(m_waiting, [recipient](const sWaiting& w) { return w.m_id == recipient; });
    for (sCommand* command : m_commands) {
        RemoveRecipient(*command, recipient);
    }
}

void KcInputMapper::RemoveRecipient(sCommand& command, unsigned recipient)
{
    // Entries are marked first and erased only when the command is not dispatching, as erasing
    // would shift the entries under Dispatch's index. A recipient that registers again in
    // mid-dispatch gets a new entry beside its marked one.
    for (sRecipient& r : command.m_recipients) {
        if (r.m_id == recipient) {
            r.m_removed = true;
            command.m_any_removed = true;
        }
    }
    if (!command.m_dispatching) {
        DropRemoved(command);
    }
}

void KcInputMapper::DropRemoved(sCommand& command)
{
    if (!command.m_any_removed) {
        return;
    }
    command.m_any_removed = false;
    std::erase_if(command.m_recipients, [](const sRecipient& r) { return r.m_removed; });
}

void KcInputMapper::SetIgnoreKeyboard(bool ignore)
{
    // Silences keyboard bindings only: Update still takes Ctrl, Shift and Alt from the keyboard,
    // so a mouse binding that needs Ctrl goes on working.
    m_ignore_keyboard = ignore;
}

void KcInputMapper::OnMessage(KcPtr<KmBase> message)
{
    if (message && message->ID() == KmInputButton::m_KmInputButton_id) {
        // The number the shift command was registered with serves as modifier bits, for example
        // 0x80 for flag_shift1. Update resets the word, so the message has to come again on each
        // update in which the shift is to count.
        m_modifiers |= static_cast<KmInputButton*>(message.Get())->Command();
    }
}

void KcInputMapper::Update()
{
    m_modifiers = modifier_always;
    m_p_device = KiInputDevice::Instance();
    if (const KiInputDevice* device = m_p_device) {
        if (EitherHeld(*device, key_left_control, key_right_control)) {
            m_modifiers |= flag_ctrl;
        }
        if (EitherHeld(*device, key_left_shift, key_right_shift)) {
            m_modifiers |= flag_shift;
        }
        if (EitherHeld(*device, key_left_alt, key_right_alt)) {
            m_modifiers |= flag_alt;
        }
    }
    // Indexed: a recipient may load a scheme that appends commands.
    for (std::size_t i = 0; i < m_commands.size(); ++i) {
        // The commands are separate heap objects, so the reference passed on stays valid if the
        // vector grows during the call.
        if (!m_commands[i]->m_recipients.empty()) {
            UpdateCommand(*m_commands[i]);
        }
    }
}

void KcInputMapper::UpdateCommand(sCommand& command)
{
    command.m_dispatching = true;
    // Each kind is evaluated at most once, however many recipients want it. A second
    // EvaluateButtons in the same update would compare the new state with itself and turn a press
    // (3) into held (1).
    bool axis_done = false;
    bool position_done = false;
    bool buttons_done = false;
    const std::size_t count = command.m_recipients.size();
    for (std::size_t i = 0; i < count; ++i) {
        const unsigned mask = command.m_recipients[i].m_mask;
        if (mask & event_axis) {
            if (!axis_done) {
                axis_done = true;
                EvaluateAxis(command);
            }
        } else if (mask & event_position) {
            if (!position_done) {
                position_done = true;
                EvaluatePosition(command);
            }
        } else if (!buttons_done) {
            buttons_done = true;
            EvaluateButtons(command);
        }
    }
    // Marks are cleared only after the evaluation. One set by a command later in the list
    // therefore lasts until this command's next update, which uses it and then clears it.
    for (tInputID& binding : command.m_bindings) {
        binding.m_suppressed = false;
    }
    command.m_dispatching = false;
    DropRemoved(command);
}

bool KcInputMapper::Applies(const tInputID& binding) const
{
    if (binding.m_device == 0 || binding.m_suppressed) {
        return false;
    }
    if (m_ignore_keyboard && (binding.m_device & KiInputDevice::device_keyboard)) {
        return false;
    }
    // Every modifier the binding asks for must be in the word; extra ones do not matter. With Ctrl
    // and Shift held (0x800A) a Ctrl binding leaves 0 and applies; with Shift alone (0x8002) it
    // leaves 0x8 and does not.
    return (Modifiers(binding.m_flags) & ~m_modifiers) == 0;
}

void KcInputMapper::SuppressConflicts(const tInputID& binding)
{
    const auto holders = m_holders.find(InputKey(binding));
    if (holders == m_holders.end()) {
        return;
    }
    // Rank is the value of the flag bits, not their number: Shift with Alt is 0x6 and gives way to
    // Ctrl at 0x8. The first holder of equal or higher rank ends the walk, so commands of equal
    // rank do not silence each other.
    const unsigned modifiers = RankingModifiers(binding.m_flags);
    for (const sHolder& holder : holders->second) {
        if (holder.m_modifiers >= modifiers) {
            break;
        }
        for (tInputID& b : holder.m_command->m_bindings) {
            if (b.m_device == binding.m_device && b.m_object == binding.m_object) {
                b.m_suppressed = true;
            }
        }
    }
}

int KcInputMapper::Read(const tInputID& binding) const
{
    int value = 0;
    if (m_p_device) {
        m_p_device->GetState(binding.m_device, binding.m_object, value);
    }
    return value;
}

template<class Make>
void KcInputMapper::Dispatch(sCommand& command, Make make)
{
    // Recipients registered during the dispatch wait for the next update.
    const std::size_t count = command.m_recipients.size();
    for (std::size_t i = 0; i < count; ++i) {
        // A copy, as a recipient that registers while handling the message can make the vector
        // reallocate.
        const sRecipient recipient = command.m_recipients[i];
        if (recipient.m_removed) {
            continue;
        }
        if (KmBase* message = make(recipient)) {
            KcRegistry::Instance().DispatchMessage(recipient.m_id, KcPtr<KmBase>(message));
        }
    }
}

void KcInputMapper::EvaluateButtons(sCommand& command)
{
    unsigned state = 0;
    for (tInputID& binding : command.m_bindings) {
        if (binding.m_device == 0) {
            break;
        }
        const bool keyboard = (binding.m_device & KiInputDevice::device_keyboard) != 0;
        if (keyboard && m_ignore_keyboard) {
            continue;
        }
        int value = binding.m_suppressed ? 0 : Read(binding);
        if (!binding.m_is_button) {
            // 500 is half of a joystick axis's travel to one side, so a stick at -620 counts as
            // held and one at 480 does not.
            value = std::abs(value) >= 500 ? 1 : 0;
        }
        if (binding.m_flags & flag_inverse) {
            value = (value & 2) | (~value & 1);
        }
        if ((Modifiers(binding.m_flags) & ~m_modifiers) == 0) {
            // This happens whether or not the button is down: holding Ctrl alone already silences
            // a plain binding on the input that this command binds with Ctrl.
            SuppressConflicts(binding);
            // Only the held bit counts: a device's other bits would leave the
            // state outside the four the events are made from.
            state |= static_cast<unsigned>(value) & 1;
        }
    }
    // Bit 1 marks a change since the last update: a press gives 3, holding gives 1, the release
    // gives 2 and rest gives 0.
    if (state != (command.m_last_state & 1)) {
        state |= 2;
    }
    command.m_last_state = state;

    unsigned events = 0;
    switch (state) {
    case 0: events = event_up; break;
    case 2: events = event_released; break;
    case 3:
        events = event_pressed | event_repeat;
        command.m_repeat_timer = m_initial_delay;
        break;
    default:
        events = event_held;
        // With the default times a held button repeats on the press, after 0.5 seconds and then
        // about every 0.1. Time beyond zero is dropped, so a long frame yields one repeat, not
        // several.
        command.m_repeat_timer -= KnTimeWin32::AppDeltaTimeSeconds();
        if (command.m_repeat_timer <= 0.0f) {
            command.m_repeat_timer = m_repeat_period;
            events |= event_repeat;
        }
        break;
    }
    Dispatch(command, [events](const sRecipient& r) -> KmBase* {
        return (r.m_mask & events) ? new KmInputButton(r.m_number, events & r.m_mask) : nullptr;
    });
}

template<class Add>
void KcInputMapper::ForEachApplying(sCommand& command, Add add)
{
    for (tInputID& binding : command.m_bindings) {
        if (binding.m_device == 0) {
            break;
        }
        if (Applies(binding)) {
            SuppressConflicts(binding);
            add(binding, Read(binding), (binding.m_flags & flag_inverse) != 0);
        }
    }
}

void KcInputMapper::EvaluateAxis(sCommand& command)
{
    float sum = 0.0f;
    // The clamp comes after the sum, so opposite bindings cancel: a button at 1 and an inverse one
    // at -1 give 0. A stick at 1000 gives 1.0, and 7 mouse counts give about the same.
    ForEachApplying(command, [&sum](const tInputID& binding, int value, bool inverse) {
        float amount = 0.0f;
        if (binding.m_is_button) {
            amount = static_cast<float>(value & 1);
        } else if (binding.m_device & KiInputDevice::device_joystick) {
            amount = static_cast<float>(value) * 0.001f;
        } else {
            amount = static_cast<float>(value) * 0.14285715f;
        }
        sum += inverse ? -amount : amount;
    });
    const float value = sum < -1.0f ? -1.0f : (sum > 1.0f ? 1.0f : sum);
    Dispatch(command, [value](const sRecipient& r) -> KmBase* {
        return r.m_mask == event_axis ? new KmInputAxis(r.m_number, value) : nullptr;
    });
}

void KcInputMapper::EvaluatePosition(sCommand& command)
{
    // Wraps like the 32-bit sum it is rather than overflowing.
    unsigned sum = 0;
    // Values go in raw, without scale or clamp: 5 and an inverse 12 give 4294967289, which the
    // cast below turns into -7.
    ForEachApplying(command, [&sum](const tInputID&, int value, bool inverse) {
        sum = inverse ? sum - static_cast<unsigned>(value) : sum + static_cast<unsigned>(value);
    });
    const int value = static_cast<int>(sum);
    Dispatch(command, [value](const sRecipient& r) -> KmBase* {
        return r.m_mask == event_position ? new KmInputPosition(r.m_number, value) : nullptr;
    });
}
