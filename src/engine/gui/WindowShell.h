#pragma once

class KcString;
class KiNodeSound;
class KmBase;

// What the window toolkit takes from the application shell above it: typed
// keys and key states, the input mapper's commands and the cue sounds. The
// shell installs itself when tarn loads (app/WindowShell.cpp), so the toolkit
// names none of its classes; with nothing installed the toolkit hears no key,
// gets no command and plays no cue.
class KiWindowShell
{
public:
    // The mapper's event bits a recipient asks for.
    enum eEvent : unsigned
    {
        event_pressed = 0x1,
        event_released = 0x2,
        event_position = 0x20,
        event_repeat = 0x100
    };

    virtual ~KiWindowShell() = default;

    // The next character typed, 0 when none is left.
    virtual char TypedKey() = 0;
    // A keyboard key's state by the engine's key number (bit 0: held; bit 1:
    // changed); false when it cannot be read.
    virtual bool KeyState(unsigned key, int& state) const = 0;
    // Drops the characters typed and not yet taken.
    virtual void FlushKeys() = 0;

    // An object registers for a command by name with a number of its own and
    // the events it wants; the mapper then sends it messages by object id.
    virtual bool RegisterCommand(unsigned recipient, const KcString& command, unsigned number, unsigned events) = 0;
    virtual void UnregisterCommand(unsigned recipient, const KcString& command) = 0;
    virtual void UnregisterCommands(unsigned recipient) = 0;
    // A command's button message: its number and events; false for any other
    // message.
    virtual bool ReadButton(const KmBase& message, unsigned& number, unsigned& events) const = 0;
    // A command's position message: its number and value; false for any
    // other message.
    virtual bool ReadPosition(const KmBase& message, unsigned& number, int& value) const = 0;

    // False while there is no sound device.
    virtual bool CanMakeSounds() const = 0;
    // A cue's sound; null when the device cannot make it. Owned by the caller.
    virtual KiNodeSound* MakeSound(const KcString& request) = 0;

    // Null when no shell is installed. Not owned.
    static KiWindowShell* Instance() { return m_p_instance; }
    static void SetInstance(KiWindowShell* shell) { m_p_instance = shell; }

private:
    static KiWindowShell* m_p_instance;
};
