// The shell as the window toolkit sees it: the input device's keyboard, the
// input mapper's commands and the sound device's sounds, installed when tarn
// loads so that nothing in gui names the shell's classes.

#include "engine/gui/WindowShell.h"

#include "engine/app/DeviceSound.h"
#include "engine/app/InputDevice.h"
#include "engine/app/InputMapper.h"
#include "engine/app/InputMessages.h"

namespace
{
// The toolkit asks for events by the mapper's own bits.
constexpr bool SameBit(KiWindowShell::eEvent window, KcInputMapper::eEvent mapper)
{
    return static_cast<unsigned>(window) == static_cast<unsigned>(mapper);
}
// RegisterCommand passes the toolkit's event bits to the mapper and ReadButton passes the mapper's
// bits back, both untranslated. The two enums must therefore agree in value, and a change to just
// one of them stops the build here.
static_assert(SameBit(KiWindowShell::event_pressed, KcInputMapper::event_pressed) &&
              SameBit(KiWindowShell::event_released, KcInputMapper::event_released) &&
              SameBit(KiWindowShell::event_position, KcInputMapper::event_position) &&
              SameBit(KiWindowShell::event_repeat, KcInputMapper::event_repeat));

// Keeps no state: each call fetches the input device, the mapper or the sound device at that
// moment. The object can therefore be installed before a device exists, and a device may come and
// go later. Without one, the methods that need it return 0, false or null, or do nothing.
class cShell final : public KiWindowShell
{
public:
    char TypedKey() override
    {
        KiInputDevice* device = KiInputDevice::Instance();
        return device ? device->GetKey() : 0;
    }

    bool KeyState(unsigned key, int& state) const override
    {
        const KiInputDevice* device = KiInputDevice::Instance();
        // Without a device, state is left unwritten, so a caller may read it only after true.
        return device && device->GetState(KiInputDevice::device_keyboard, key, state);
    }

    void FlushKeys() override
    {
        if (KiInputDevice* device = KiInputDevice::Instance()) {
            device->Flush();
        }
    }

    bool RegisterCommand(unsigned recipient, const KcString& command, unsigned number, unsigned events) override
    {
        // The number is the recipient's own; it comes back as the command in the mapper's
        // messages, where ReadButton finds it.
        return KcInputMapper::Instance().Register(recipient, command, number, events);
    }

    void UnregisterCommand(unsigned recipient, const KcString& command) override
    {
        KcInputMapper::Instance().Unregister(recipient, command);
    }

    void UnregisterCommands(unsigned recipient) override { KcInputMapper::Instance().UnregisterRecipient(recipient); }

    bool ReadButton(const KmBase& message, unsigned& number, unsigned& events) const override
    {
        // The ID test is what makes the downcast below valid. For another kind of message number
        // and events keep their old values, so the caller must check the result first.
        if (message.ID() != KmInputButton::m_KmInputButton_id) {
            return false;
        }
        const auto& button = static_cast<const KmInputButton&>(message);
        number = button.Command();
        events = button.Event();
        return true;
    }

    bool ReadPosition(const KmBase& message, unsigned& number, int& value) const override
    {
        // The same contract as in ReadButton, with the position's value in place of the events.
        if (message.ID() != KmInputPosition::m_KmInputPosition_id) {
            return false;
        }
        const auto& position = static_cast<const KmInputPosition&>(message);
        number = position.m_command;
        value = position.m_value;
        return true;
    }

    bool CanMakeSounds() const override { return KiSoundDevice::Instance() != nullptr; }

    KiNodeSound* MakeSound(const KcString& request) override
    {
        KiSoundDevice* device = KiSoundDevice::Instance();
        // The toolkit's sounds are plain 2D ones in the effects category, so they follow that
        // category's volume.
        KiSound* sound = device ? device->CreateSound(KiSound::K_2D, request, KiSound::C_Effects) : nullptr;
        // CreateSound leaves the sound to its caller, and the pointer goes on into the wrapper. A
        // missing device and a device that made no sound both end in null.
        return sound ? new KcDeviceSound(sound) : nullptr;
    }
};

// Must stay above installer: objects in one file are constructed in order of definition and
// destroyed in reverse, so the shell exists for as long as the installer points to it.
cShell shell;

struct sInstaller
{
    sInstaller() { KiWindowShell::SetInstance(&shell); }
    ~sInstaller()
    {
        // Clears the pointer only when it is still this shell, so that another one installed since
        // stays in place.
        if (KiWindowShell::Instance() == &shell) {
            KiWindowShell::SetInstance(nullptr);
        }
    }
} installer;
}  // namespace
