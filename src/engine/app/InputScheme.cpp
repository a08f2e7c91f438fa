// The scheme files of the input mapper: the list found under "configs/",
// loading, saving, binding texts and their display keys.
#include <algorithm>
#include <cstring>

#include "engine/app/InputDevice.h"
#include "engine/app/InputMapper.h"
#include "engine/app/InputNames.h"
#include "engine/resources/Config.h"
#include "engine/resources/DiskFile.h"
#include "engine/resources/INIFile.h"
#include "engine/resources/LocalisedText.h"
#include "engine/resources/TextFile.h"
#include "engine/utils/Debug.h"
#include "engine/utils/NativeFileSystem.h"

namespace
{
// Signalled by Save() when no scheme has been loaded and there is no file to write to.
const unsigned error_no_scheme = 0x1000C9;

// Ties one flag bit to a text. The same pair serves two tables: words of the scheme file in
// flag_words, and localisation keys with their separators in modifier_keys, which has no entry for
// flag_inverse, so display texts do not show it.
struct sFlagWord
{
    const char* m_word;
    unsigned m_flag;
};

// In the order binding texts are written.
const sFlagWord flag_words[] = {{"Inverse", KcInputMapper::flag_inverse}, {"Shift1", KcInputMapper::flag_shift1},
                                {"Shift2", KcInputMapper::flag_shift2},   {"Shift3", KcInputMapper::flag_shift3},
                                {"Shift4", KcInputMapper::flag_shift4},   {"Ctrl", KcInputMapper::flag_ctrl},
                                {"Alt", KcInputMapper::flag_alt},         {"Shift", KcInputMapper::flag_shift}};

// In the order display texts show them.
const sFlagWord modifier_keys[] = {{"modifier_text_ctrl+ - +", KcInputMapper::flag_ctrl},
                                   {"modifier_text_alt+ - +", KcInputMapper::flag_alt},
                                   {"modifier_text_shift+ - +", KcInputMapper::flag_shift},
                                   {"modifier_text_shift1+ - +", KcInputMapper::flag_shift1},
                                   {"modifier_text_shift2+ - +", KcInputMapper::flag_shift2},
                                   {"modifier_text_shift3+ - +", KcInputMapper::flag_shift3},
                                   {"modifier_text_shift4+ - +", KcInputMapper::flag_shift4}};

// Runs parallel to shift_numbers: ShiftCommandIndex() returns a position here that ApplyScheme()
// uses there, so "shift2" at 1 gets 0x40. Both arrays must keep the same order and length.
const char* const shift_commands[] = {"shift1", "shift2", "shift3", "shift4"};
const unsigned shift_numbers[] = {0x80, 0x40, 0x20, 0x10};

// Taking blanks and commas alike lets the " , " that GetOutputID() writes count as a single gap
// between words.
bool IsBlankOrComma(char c)
{
    return c == ' ' || c == '\t' || c == ',' || c == '\r' || c == '\n';
}

// The words of a binding text, separated by blanks and commas, in lower case.
KcArray<KcString> Words(const KcString& text)
{
    KcArray<KcString> words;
    const char* p = text.CString();
    while (*p) {
        // Both inner loops test for the terminator too, so trailing separators end the scan
        // instead of running past the text.
        while (*p && IsBlankOrComma(*p)) {
            ++p;
        }
        const char* start = p;
        while (*p && !IsBlankOrComma(*p)) {
            ++p;
        }
        // False only when separators reached the end of the text. Without this test an empty word
        // would be added, and DeviceOfWord() reads the first letter of the first word.
        if (p != start) {
            KcString word(start, static_cast<unsigned>(p - start));
            word.MakeLowerCase();
            words.Add(word);
        }
    }
    return words;
}

// The joystick number behind the letters of "joystick", counted from 1; 0
// when it is missing or not one of the eight.
unsigned JoystickNumber(const KcString& word)
{
    const unsigned letters = 8;
    // The length is checked first, so reading position 8 is within the word. "joystick3" gives 3,
    // while "joystick10" fails on length and "joystick9" on the digit.
    if (word.Length() != letters + 1 || std::strncmp(word.CString(), "joystick", letters) != 0) {
        return 0;
    }
    const char digit = word.GetAt(letters);
    return digit >= '1' && digit <= '8' ? static_cast<unsigned>(digit - '0') : 0;
}

// The first letter alone decides for keyboard and mouse; only joysticks have the whole word
// checked. The word must already be in lower case, as Words() leaves it. 0 means no device and
// makes GetInputID() return an empty binding.
unsigned DeviceOfWord(const KcString& word)
{
    switch (word.GetAt(0)) {
    case 'k': return KiInputDevice::device_keyboard;
    case 'm': return KiInputDevice::device_mouse;
    case 'j': {
        const unsigned number = JoystickNumber(word);
        // Joysticks count from 1 in the text but from 0 in the device number, so "joystick3"
        // becomes device_joystick + 2. GetOutputID() and FormKeyString() add the 1 back.
        return number ? KiInputDevice::device_joystick + number - 1 : 0;
    }
    default: return 0;
    }
}

// Every key is a button. The limits follow the order of the name tables: mouse objects 0 to 4 and
// joystick objects 0 to 9 are axes, so the hat directions from 10 on count as buttons.
bool IsButton(unsigned device, unsigned object)
{
    if (device & KiInputDevice::device_keyboard) {
        return true;
    }
    if (device & KiInputDevice::device_mouse) {
        return object > 4;
    }
    return object > 9;
}

// Compares a lowered copy, so a section may spell the command in any case. -1 marks an ordinary
// command.
int ShiftCommandIndex(const KcString& name)
{
    KcString lower(name);
    lower.MakeLowerCase();
    for (int i = 0; i < 4; ++i) {
        if (lower == shift_commands[i]) {
            return i;
        }
    }
    return -1;
}

// Larger modifier sets first, empty bindings last, equal ones in order.
void SortBindings(KcInputMapper::tInputID (&bindings)[KcInputMapper::num_bindings])
{
    // Bubble sort over a handful of slots, repeated until a pass makes no swap. The strict
    // comparison keeps equal bindings in order and lets the loop end; with >= two equal neighbours
    // would swap for ever.
    for (bool swapped = true; swapped;) {
        swapped = false;
        for (unsigned i = 1; i < KcInputMapper::num_bindings; ++i) {
            // Bit 0 is left out of the ranking, the rest is compared as a number: flags 0x10,
            // 0x81, 0x80 end up as 0x81, 0x80, 0x10.
            const unsigned before = bindings[i - 1].m_flags & ~1u;
            const unsigned after = bindings[i].m_flags & ~1u;
            if (after > before) {
                std::swap(bindings[i - 1], bindings[i]);
                swapped = true;
            }
        }
    }
}

// Builds a localisation key: "key_text_" with "LeftShift" gives "key_text_leftshift".
KcString LowerKey(const char* prefix, const char* name)
{
    KcString key(prefix);
    key += name;
    key.MakeLowerCase();
    return key;
}
}  // namespace

void KcInputMapper::DetermineInputSchemes()
{
    m_schemes.clear();
    // The text table is added before the loop because each title is looked up in it.
    KcLocalisedText::Instance().Add("csv:/text/gui");
    if (!KnFileSystemWin32::Exists("configs")) {
        return;
    }
    KcList<KcString> files = KnFileSystemWin32::FindFiles("configs/*.ini", false);
    KcListIterator<KcString> it(files);
    for (it.First(); !it.IsDone(); it.Next()) {
        // A fresh file and ini for each round keep one scheme's values from reaching the next. A
        // file that does not open is still listed, with its title looked up from an empty ini.
        KcDiskFile file;
        KcINIFile ini;
        if (file.Open(it.Current(), KiFile::mode_read)) {
            ini.Load(&file);
            file.Close();
        }
        // The ini holds a key into the text table, not the title itself.
        const KcString title = KcLocalisedText::Instance().Field(ini.String("Properties", "name", ""), 0);
        m_schemes.push_back(sScheme{title, it.Current()});
    }
}

KcString KcInputMapper::NthInputSchemeTitle(int index) const
{
    if (index < 0 || static_cast<unsigned>(index) >= m_schemes.size()) {
        return KcString();
    }
    return m_schemes[index].m_title;
}

// Keeps the order of m_schemes, so a position in this list is the index that SelectInputScheme()
// takes.
KcList<KcString> KcInputMapper::InputSchemeTitles() const
{
    KcList<KcString> titles;
    for (const sScheme& scheme : m_schemes) {
        titles.AddTail(scheme.m_title);
    }
    return titles;
}

void KcInputMapper::SelectInputScheme(int index)
{
    // Choosing the current scheme again does not reload its file; ResetDefault() does reload it.
    // The sign is tested before the cast to unsigned.
    if (index == m_current_scheme || index < 0 || static_cast<unsigned>(index) >= m_schemes.size()) {
        return;
    }
    m_current_scheme = index;
    LoadScheme(m_schemes[index].m_file_name);
}

// Compares with the names as FindFiles() returned them, so the list must have been built by
// DetermineInputSchemes() first. -1 stands for an empty or unlisted name.
int KcInputMapper::SchemeIndexFromINI(const KcString& file_name) const
{
    if (file_name.IsEmpty()) {
        return -1;
    }
    for (std::size_t i = 0; i < m_schemes.size(); ++i) {
        if (m_schemes[i].m_file_name == file_name) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

void KcInputMapper::ResetDefault()
{
    KiInputDevice* device = KiInputDevice::Instance();
    // Without an input device the keyboard scheme is chosen. If the chosen file is not in the
    // list, the bindings stay as they are.
    const bool joystick = device && device->HasJoystick();
    const int index = SchemeIndexFromINI(joystick ? "configs/default.ini" : "configs/keyboard_only.ini");
    if (index >= 0) {
        m_current_scheme = index;
        LoadScheme(m_schemes[index].m_file_name);
    }
}

bool KcInputMapper::LoadScheme(const KcString& file_name)
{
    KcConfig::Instance().SetValue("KcInputMapper", "input_scheme_ini", file_name);
    m_input_scheme_ini = file_name;
    KcINIFile ini;
    KcDiskFile file;
    if (file.Open(file_name, KiFile::mode_read)) {
        ini.Load(&file);
        file.Close();
    }
    // Remembered as the file that Save() will replace.
    m_scheme_file = file_name;
    ApplyScheme(ini);
    return true;
}

void KcInputMapper::ApplyScheme(const KcINIFile& ini)
{
    // Clears every command first, so one that the new scheme does not mention ends up unbound
    // while the command itself stays. An ini without sections therefore unbinds them all.
    for (sCommand* command : m_commands) {
        for (tInputID& binding : command->m_bindings) {
            binding = tInputID();
        }
    }
    KcMap<KcString, unsigned> names;
    // Lower case is needed here because Words() lowers the words that are looked up in this table.
    KcInputNames::BuildTable(names, true);
    const KcINIFile::SectionTable& sections = ini.Sections();
    for (auto* section = sections.FirstNode(); section; section = sections.NextNode(section)) {
        const int shift = ShiftCommandIndex(section->m_key);
        tInputID bindings[num_bindings];
        unsigned count = 0;
        const KcINIFile::KeyTable& keys = section->m_value;
        // The binding text is the ini key itself; its value is not read. Texts that yield no
        // device take no slot, and reading stops once num_bindings slots are filled.
        for (auto* key = keys.FirstNode(); key && count < num_bindings; key = keys.NextNode(key)) {
            tInputID binding = GetInputID(key->m_key, names);
            if (binding.m_device == 0) {
                continue;
            }
            if (shift >= 0) {
                // Bindings of a shift command lose all four bits of shift_numbers, 0x80 + 0x40 +
                // 0x20 + 0x10 = 0xF0, so they cannot carry a shift modifier of their own.
                binding.m_flags = (binding.m_flags & ~0xF0u) | flag_shift_command;
            }
            bindings[count++] = binding;
        }
        SetBindings(section->m_key, bindings, shift >= 0 ? shift_numbers[shift] : 0);
    }
    // Runs after the last section, since the index compares the bindings of all commands.
    IndexHolders();
}

// Overwrites all slots of the command, creating it when the name is new. Unused slots arrive empty
// and so wipe older bindings. A shift_number of 0 means an ordinary command; otherwise the mapper
// registers itself for its press and hold events.
void KcInputMapper::SetBindings(const KcString& name, const tInputID (&bindings)[num_bindings], unsigned shift_number)
{
    sCommand* command = Command(name);
    if (!command) {
        command = new sCommand;
        command->m_name = name;
        // The list and the name map share this one object, so both have to be updated together.
        m_commands.push_back(command);
        m_command_at[name] = command;
        AdoptWaiting(*command);
    }
    for (unsigned i = 0; i < num_bindings; ++i) {
        command->m_bindings[i] = bindings[i];
    }
    SortBindings(command->m_bindings);
    if (shift_number) {
        Register(ID(), name, shift_number, event_pressed | event_held);
    }
}

// A binding silences the commands that hold its input with fewer ranking
// modifiers, its own command included.
void KcInputMapper::IndexHolders()
{
    m_holders.clear();
    for (sCommand* command : m_commands) {
        for (const tInputID& binding : command->m_bindings) {
            if (binding.m_device == 0) {
                continue;
            }
            const unsigned modifiers = RankingModifiers(binding.m_flags);
            std::vector<sHolder>& holders = m_holders[InputKey(binding)];
            // Commands are visited one after another, so an earlier entry of the same command for
            // this input can only be the last one. Bound with two modifiers and again with none,
            // it keeps a single entry with the smaller rank.
            if (!holders.empty() && holders.back().m_command == command) {
                holders.back().m_modifiers = std::min(holders.back().m_modifiers, modifiers);
            } else {
                holders.push_back(sHolder{command, modifiers});
            }
        }
    }
    for (auto& [input, holders] : m_holders) {
        // Fewest modifiers come first, and equal ranks stay in the order of m_commands. The index
        // has to be rebuilt whenever bindings change.
        std::stable_sort(holders.begin(), holders.end(),
                         [](const sHolder& a, const sHolder& b) { return a.m_modifiers < b.m_modifiers; });
    }
}

bool KcInputMapper::Save()
{
    if (m_scheme_file.IsEmpty()) {
        KDebugSignalError(error_no_scheme);
        return false;
    }
    return KReplaceDiskFile(m_scheme_file, [this](KiFile& file) { return Save(file); });
}

bool KcInputMapper::Save(KiFile& file) const
{
    // The text writer ends the file's lines with CR LF, as the engine's text
    // reader expects them.
    KcTextFile writer(&file);
    bool written = true;
    for (const sCommand* command : m_commands) {
        KcString text;
        text.Format("[%s]\n", command->m_name.CString());
        for (const tInputID& binding : command->m_bindings) {
            text += GetOutputID(binding);
        }
        text += "\n";
        // The write stands before && so that it still runs after an earlier failure; one failure
        // keeps the result false.
        written = writer.WriteString(text) && written;
    }
    return written;
}

// Turns "Keyboard , A , Ctrl" into the keyboard device, object 29 and flag_ctrl. An unknown device
// or object name gives a binding with device 0, which callers take as empty.
KcInputMapper::tInputID KcInputMapper::GetInputID(const KcString& text, const KcMap<KcString, unsigned>& names)
{
    tInputID binding;
    const KcArray<KcString> words = Words(text);
    if (words.Count() == 0) {
        return binding;
    }
    const unsigned device = DeviceOfWord(words[0]);
    if (device == 0) {
        return binding;
    }
    unsigned object = 0;
    // A device word on its own is accepted and means object 0.
    if (words.Count() > 1 && !names.Find(words[1], object)) {
        return binding;
    }
    unsigned flags = 0;
    // Flags may come in any order, and words that match none are ignored. Whole words are
    // compared, so "shift1" does not also set flag_shift.
    for (unsigned i = 2; i < words.Count(); ++i) {
        for (const sFlagWord& word : flag_words) {
            KcString lower(word.m_word);
            lower.MakeLowerCase();
            if (words[i] == lower) {
                flags |= word.m_flag;
            }
        }
    }
    binding.m_device = device;
    binding.m_object = object;
    binding.m_flags = flags;
    binding.m_is_button = IsButton(device, object);
    return binding;
}

// The reverse of GetInputID(), one line per binding, such as "Joystick3 , JoyButton1 , Shift1". An
// empty binding gives no text, so Save() writes no line for it. flag_shift_command has no word;
// ApplyScheme() sets it again from the section name.
KcString KcInputMapper::GetOutputID(const tInputID& binding)
{
    KcString text;
    const char* name = nullptr;
    if (binding.m_device & KiInputDevice::device_keyboard) {
        text = "Keyboard";
        name = KcInputNames::KeyName(binding.m_object);
    } else if (binding.m_device & KiInputDevice::device_mouse) {
        text = "Mouse";
        name = KcInputNames::MouseName(binding.m_object);
    } else if (binding.m_device & KiInputDevice::device_joystick) {
        text.Format("Joystick%u", (binding.m_device & 0xFF) + 1);
        name = KcInputNames::JoystickName(binding.m_object);
    } else {
        return text;
    }
    text += " , ";
    text += name ? name : "";
    for (const sFlagWord& word : flag_words) {
        if (binding.m_flags & word.m_flag) {
            text += " , ";
            text += word.m_word;
        }
    }
    text += "\n";
    return text;
}

// Filled on the first call from FormKeyString(); later calls return at once. Slot 0 of the key
// texts stays empty, as key 0 has no name.
void KcInputMapper::LoadLocalisedTextKeyTable()
{
    if (m_texts_built) {
        return;
    }
    m_key_texts.SetSize(KcInputNames::num_keys);
    for (unsigned key = 1; key < KcInputNames::num_keys; ++key) {
        m_key_texts[key] = LowerKey("key_text_", KcInputNames::KeyName(key));
    }
    m_mouse_texts.SetSize(KcInputNames::num_mouse_objects);
    for (unsigned object = 0; object < KcInputNames::num_mouse_objects; ++object) {
        m_mouse_texts[object] = LowerKey("object_text_", KcInputNames::MouseName(object));
    }
    m_joystick_texts.SetSize(KcInputNames::num_joystick_objects);
    for (unsigned object = 0; object < KcInputNames::num_joystick_objects; ++object) {
        m_joystick_texts[object] = LowerKey("object_text_", KcInputNames::JoystickName(object));
    }
    m_texts_built = true;
}

void KcInputMapper::UnloadLocalisedTextKeyTable()
{
    m_key_texts.Clear(true);
    m_mouse_texts.Clear(true);
    m_joystick_texts.Clear(true);
    // Makes the next FormKeyString() rebuild the tables; otherwise it would find them empty and
    // show no names.
    m_texts_built = false;
}

// An unknown command gives "key_text_undefined", a known one without bindings an empty text.
KcString KcInputMapper::KeyString(const KcString& name)
{
    const sCommand* command = Command(name);
    if (!command) {
        return "key_text_undefined";
    }
    KcString text;
    for (const tInputID& binding : command->m_bindings) {
        if (binding.m_device == 0) {
            // Stopping at the first empty slot relies on SortBindings() keeping the empty ones
            // last.
            break;
        }
        if (!text.IsEmpty()) {
            text += "+, +";
        }
        text += FormKeyString(binding);
    }
    return text;
}

// Joins localisation keys and literal pieces with '+'. Ctrl with A gives "[ +modifier_text_ctrl+ -
// +device_text_keyboard+ +key_text_a+ ]".
KcString KcInputMapper::FormKeyString(const tInputID& binding)
{
    LoadLocalisedTextKeyTable();
    KcString text("[ +");
    for (const sFlagWord& modifier : modifier_keys) {
        if (binding.m_flags & modifier.m_flag) {
            text += modifier.m_word;
        }
    }
    // An object beyond the device's table shows no name.
    auto text_of = [&binding](const KcArray<KcString>& texts) {
        return binding.m_object < texts.Count() ? texts[binding.m_object] : KcString();
    };
    if (binding.m_device & KiInputDevice::device_keyboard) {
        text += "device_text_keyboard+ +";
        text += text_of(m_key_texts);
    } else if (binding.m_device & KiInputDevice::device_mouse) {
        text += "device_text_mouse+ +";
        text += text_of(m_mouse_texts);
    } else if (binding.m_device & KiInputDevice::device_joystick) {
        const unsigned number = (binding.m_device & 0xFF) + 1;
        // The first joystick shows no number; the third gives "device_text_joystick+ 3+ +".
        if (number == 1) {
            text += "device_text_joystick+ +";
        } else {
            text.AppendFormat("device_text_joystick+ %u+ +", number);
        }
        text += text_of(m_joystick_texts);
    }
    text += "+ ]";
    return text;
}
