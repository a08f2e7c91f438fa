#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "engine/utils/List.h"
#include "engine/utils/Map.h"
#include "engine/utils/Object.h"

class KcINIFile;
class KiInputDevice;
class KiFile;

// Turns device inputs into named commands. A scheme file under "configs/"
// gives each command up to four bindings; objects register for a command by
// name with a number of their own and a mask of the events they want, and
// every frame Update sends them input messages by object id.
class KcInputMapper : public KcObject
{
    KM_DECLARE_CLASS(KcInputMapper);
    KM_DECLARE_PROPERTIES();

public:
    enum eEvent : unsigned
    {
        event_pressed = 0x1,
        event_released = 0x2,
        event_held = 0x4,
        event_up = 0x8,
        event_axis = 0x10,
        event_position = 0x20,
        event_repeat = 0x100
    };

    // Binding flags; the modifiers share their bits with the modifier word.
    enum eFlag : unsigned
    {
        flag_inverse = 0x1,
        flag_shift = 0x2,
        flag_alt = 0x4,
        flag_ctrl = 0x8,
        flag_shift4 = 0x10,
        flag_shift3 = 0x20,
        flag_shift2 = 0x40,
        flag_shift1 = 0x80,
        flag_shift_command = 0x8000
    };

    static const unsigned num_bindings = 4;

    struct sCommand;

    // One binding; device 0 marks an empty one.
    struct tInputID
    {
        unsigned m_device = 0;
        unsigned m_object = 0;
        unsigned m_flags = 0;
        bool m_is_button = false;
        // For the current update, by a command with a stronger binding on
        // the same input.
        bool m_suppressed = false;
    };

    struct sRecipient
    {
        unsigned m_id;
        unsigned m_number;
        unsigned m_mask;
        // Unregistered while its command was dispatching; dropped after.
        bool m_removed;
    };

    struct sCommand
    {
        KcString m_name;
        tInputID m_bindings[num_bindings];
        unsigned m_last_state = 0;
        std::vector<sRecipient> m_recipients;
        float m_repeat_timer = 0.0f;
        // True while the command's own update dispatches; its recipient
        // list then changes only once the update is over.
        bool m_dispatching = false;
        bool m_any_removed = false;
    };

    ~KcInputMapper() override;

    static KcInputMapper& Instance();

    // Loads the configured scheme, else the default one; always true.
    bool Initialise();
    // False for a command no loaded scheme named; the registration then
    // waits and takes effect once a scheme names the command (devices made
    // before the first scheme is loaded register this way). A recipient
    // already registered for the command keeps its first number and mask.
    bool Register(unsigned recipient, const KcString& command, unsigned number, unsigned mask);
    // One row of a recipient's command table, as it registers it.
    struct sRegistration
    {
        const char* m_name;
        unsigned m_number;
        unsigned m_mask;
    };
    template<std::size_t count>
    void Register(unsigned recipient, const sRegistration (&table)[count])
    {
        for (const sRegistration& row : table)
            Register(recipient, row.m_name, row.m_number, row.m_mask);
    }
    // Registered and not removed since.
    bool IsRegistered(unsigned recipient, const KcString& command) const;
    void Unregister(unsigned recipient, const KcString& command);
    void UnregisterRecipient(unsigned recipient);
    void Update();
    void SetIgnoreKeyboard(bool ignore);
    bool IsIgnoringKeyboard() const { return m_ignore_keyboard; }
    static float InitialDelay() { return m_initial_delay; }
    static float RepeatPeriod() { return m_repeat_period; }
    // A button message of a shift command adds its number to the modifier
    // word.
    void OnMessage(KcPtr<KmBase> message) override;

    // Schemes: the files "configs/*.ini" found when the mapper was made, each
    // with the localised title of its "Properties" section.
    void DetermineInputSchemes();
    unsigned NumInputSchemes() const { return static_cast<unsigned>(m_schemes.size()); }
    int CurrentInputScheme() const { return m_current_scheme; }
    KcString NthInputSchemeTitle(int index) const;
    KcList<KcString> InputSchemeTitles() const;
    void SelectInputScheme(int index);
    int SchemeIndexFromINI(const KcString& file_name) const;
    // "configs/default.ini" with a joystick, else "configs/keyboard_only.ini",
    // when the list holds it.
    void ResetDefault();
    bool LoadScheme(const KcString& file_name);
    // LoadScheme's work once the file is read: every command takes the
    // bindings the INI gives it, or none.
    void ApplyScheme(const KcINIFile& ini);
    // Into the loaded scheme's file, replaced as KReplaceDiskFile replaces
    // it: only once the new text is whole on the disk.
    bool Save();
    // The scheme's text: each command's section line and binding lines.
    bool Save(KiFile& file) const;

    // One binding text read with a name table in lower case; device 0 when
    // the text gives no binding.
    static tInputID GetInputID(const KcString& text, const KcMap<KcString, unsigned>& names);
    // One line of a scheme file; empty for an empty binding.
    static KcString GetOutputID(const tInputID& binding);
    // Composite localisation keys for KcLocalisedText::Field.
    KcString KeyString(const KcString& command);
    KcString FormKeyString(const tInputID& binding);
    void LoadLocalisedTextKeyTable();
    void UnloadLocalisedTextKeyTable();

    // Null for an unknown name.
    const sCommand* FindCommand(const KcString& name) const;
    static unsigned ModifierWord() { return m_modifiers; }

    static float m_repeat_period;
    static float m_initial_delay;
    static KcString m_input_scheme_ini;

protected:
    KcInputMapper();

private:
    struct sScheme
    {
        KcString m_title;
        KcString m_file_name;
    };

    // A registration for a command no scheme has named yet.
    struct sWaiting
    {
        unsigned m_id;
        KcString m_name;
        unsigned m_number;
        unsigned m_mask;
    };

    // A command with a binding on one input, and the fewest modifiers of
    // its bindings there.
    struct sHolder
    {
        sCommand* m_command;
        unsigned m_modifiers;
    };

    static std::uint64_t InputKey(const tInputID& binding)
    {
        return static_cast<std::uint64_t>(binding.m_device) << 32 | binding.m_object;
    }
    // The modifiers that rank bindings on one input: the inverse flag and the
    // shift-command mark left out.
    static unsigned RankingModifiers(unsigned flags) { return flags & ~(flag_inverse | flag_shift_command); }

    sCommand* Command(const KcString& name);
    // Moves the registrations waiting for the new command onto it.
    void AdoptWaiting(sCommand& command);
    void UpdateCommand(sCommand& command);
    bool Applies(const tInputID& binding) const;
    // Silences, on the binding's input, the commands that hold it with fewer
    // modifiers than the binding.
    void SuppressConflicts(const tInputID& binding);
    // The device's value, 0 when it cannot be read.
    int Read(const tInputID& binding) const;
    void EvaluateButtons(sCommand& command);
    // Calls add(binding, value, inverse) for each binding that applies, in
    // order, after silencing its conflicts.
    template<class Add>
    void ForEachApplying(sCommand& command, Add add);
    void EvaluateAxis(sCommand& command);
    void EvaluatePosition(sCommand& command);
    // Sends each recipient registered when the dispatch began, and not
    // removed since, the message make gives it (none when make gives null).
    template<class Make>
    void Dispatch(sCommand& command, Make make);
    static void RemoveRecipient(sCommand& command, unsigned recipient);
    static void DropRemoved(sCommand& command);

    void SetBindings(const KcString& name, const tInputID (&bindings)[num_bindings], unsigned shift_number);
    void IndexHolders();

    std::vector<sCommand*> m_commands;
    KcMap<KcString, sCommand*> m_command_at;
    // Each bound input's holders, fewest modifiers first, in command order
    // where they tie.
    std::unordered_map<std::uint64_t, std::vector<sHolder>> m_holders;
    std::vector<sWaiting> m_waiting;
    KcString m_scheme_file;
    std::vector<sScheme> m_schemes;
    KcArray<KcString> m_key_texts;
    KcArray<KcString> m_mouse_texts;
    KcArray<KcString> m_joystick_texts;
    bool m_texts_built;
    int m_current_scheme;
    // The device read by the update under way.
    const KiInputDevice* m_p_device;

    static unsigned m_modifiers;
    static bool m_ignore_keyboard;
};
