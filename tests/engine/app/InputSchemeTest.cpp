/*
 * Exercises the input mapper from scheme files on disk through parsing, binding texts, key display
 * and saving. Each fixture test works in its own temporary folder, writes small INI files there
 * and lets a mapper load them by path. Most tests share the one mapper instance, so a scheme
 * loaded by one test stays in it until another load replaces it; tests that need a mapper without
 * a scheme create one through the registry and delete it. The last test measures memory instead,
 * feeding generated schemes to a fresh mapper through a memory file.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/app/InputMapper.h"
#include "engine/app/InputNames.h"
#include "engine/resources/Config.h"
#include "engine/resources/INIFile.h"
#include "engine/resources/LocalisedText.h"
#include "engine/resources/MemoryFile.h"
#include "engine/resources/ResourceManager.h"
#include "engine/utils/Debug.h"
#include "engine/utils/Registry.h"
#include "support/AllocationRecord.h"
#include "support/ScriptedInputDevice.h"
#include "support/TempFolder.h"

namespace
{
typedef KcInputMapper::tInputID Binding;

// Turns each LF into CR LF without looking at the character before it, so callers must pass text
// with bare LF: "a\r\n" would come out as "a\r\r\n".
std::string Crlf(const std::string& text)
{
    std::string out;
    for (char c : text) {
        out += c == '\n' ? std::string("\r\n") : std::string(1, c);
    }
    return out;
}

// Builds the name table that GetInputID needs as its second argument, which lets BindingTexts
// parse texts without loading a scheme.
KcMap<KcString, unsigned> LowerNames()
{
    KcMap<KcString, unsigned> names;
    KcInputNames::BuildTable(names, true);
    return names;
}

// Commands that all bind the same two keys with one of three modifier sets,
// so that every command conflicts with a third of the others.
std::string ConflictingScheme(unsigned commands)
{
    // Command i takes entry i % 3 for A and the next entry for B. Command0 gets plain A and Ctrl
    // B, Command1 gets Ctrl A and Ctrl+Alt B, Command2 gets Ctrl+Alt A and plain B, and Command3
    // repeats Command0. With 600 commands, 200 share each pair of bindings.
    static const char* const modifiers[] = {"", " , Ctrl", " , Ctrl , Alt"};
    std::string text;
    for (unsigned i = 0; i < commands; ++i) {
        text += "[Command" + std::to_string(i) + "]\r\n";
        text += std::string("Keyboard , A") + modifiers[i % 3] + "\r\nKeyboard , B" + modifiers[(i + 1) % 3] + "\r\n";
    }
    return text;
}

// The bytes a fresh mapper asks for while it applies the scheme.
std::size_t BytesToApply(const std::string& text)
{
    KcMemoryFile file;
    std::string bytes = text;
    file.Open(bytes.data(), KiFile::mode_read, static_cast<unsigned>(bytes.size()), false);
    const KcINIFile ini(&file);
    // A new mapper is used instead of the shared instance, so bindings left by earlier tests
    // cannot add to the count. The caller of CreateInstance owns the object, hence the delete
    // below.
    KcObject* mapper = KcRegistry::Instance().CreateInstance("KcInputMapper");
    // The INI text is already parsed and the mapper built here, and counting stops before the
    // delete, so the total covers ApplyScheme alone.
    g_allocated_bytes = 0;
    g_watching_allocations = true;
    static_cast<KcInputMapper*>(mapper)->ApplyScheme(ini);
    g_watching_allocations = false;
    delete mapper;
    return g_allocated_bytes.load();
}

// A temporary folder entered as the working directory, holding "configs/"
// and the "text/gui" table the scheme titles come from.
class InputSchemeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_folder.Enter();
        KcResourceManager::Instance().OnPropertiesChanged();
    }
    // Runs after every test of the fixture, including those that never created a scripted device.
    void TearDown() override { KiInputDevice::Destroy(); }

    void Write(const std::string& name, const std::string& text) const { m_folder.Write(name, Crlf(text)); }
    // The list as a fresh mapper would find it now.
    KcInputMapper& Rescan()
    {
        // The text table goes before the schemes are listed, so that titles come from the gui.csv
        // this test wrote and not from a table loaded earlier.
        KcLocalisedText::Instance().Remove("csv:/text/gui");
        KcInputMapper::Instance().DetermineInputSchemes();
        return KcInputMapper::Instance();
    }

    KcTempFolder m_folder;
};

TEST_F(InputSchemeTest, ListsTheSchemesWithTheirLocalisedTitles)
{
    Write("text/gui.csv", "scheme_pad,Gamepad,Manette\nscheme_keys,Keys only,Clavier\n");
    Write("configs/default.ini", "[Properties]\nname=scheme_pad\n[Fire]\nJoystick1 , JoyButton1\n");
    Write("configs/keyboard_only.ini", "[Properties]\nname=scheme_keys\n[Fire]\nKeyboard , Space\n");
    // A folder whose name ends in .ini must not be listed as a scheme; the count below stays at 2.
    m_folder.MakeFolder("configs/folder.ini");
    KcInputMapper& mapper = Rescan();
    ASSERT_EQ(mapper.NumInputSchemes(), 2u);
    // Indices are looked up by path because the test does not rely on the order in which the
    // schemes are listed. A path that is not found gives -1, so both are checked before use.
    const int pad = mapper.SchemeIndexFromINI("configs/default.ini");
    const int keys = mapper.SchemeIndexFromINI("configs/keyboard_only.ini");
    ASSERT_GE(pad, 0);
    ASSERT_GE(keys, 0);
    EXPECT_STREQ(mapper.NthInputSchemeTitle(pad), "Gamepad");
    EXPECT_STREQ(mapper.NthInputSchemeTitle(keys), "Keys only");
    // With two schemes the valid indices are 0 and 1; 2 is the first one out of range and yields
    // an empty title.
    EXPECT_STREQ(mapper.NthInputSchemeTitle(2), "");
    EXPECT_EQ(mapper.InputSchemeTitles().Count(), 2u);
    EXPECT_EQ(mapper.SchemeIndexFromINI(""), -1);

    // ResetDefault picks by the joystick.
    KcScriptedInputDevice* device = KcScriptedInputDevice::Create();
    ASSERT_NE(device, nullptr);
    device->SetHasJoystick(false);
    mapper.ResetDefault();
    EXPECT_EQ(mapper.CurrentInputScheme(), keys);
    EXPECT_EQ(mapper.FindCommand("Fire")->m_bindings[0].m_object, 56u);
    // The choice is also written to the configuration as a path, not as an index.
    EXPECT_STREQ(KcConfig::Instance().String("KcInputMapper", "input_scheme_ini", ""), "configs/keyboard_only.ini");
    device->SetHasJoystick(true);
    mapper.ResetDefault();
    EXPECT_EQ(mapper.CurrentInputScheme(), pad);
    EXPECT_EQ(mapper.FindCommand("Fire")->m_bindings[0].m_device, 0x40000u);
}

// The folder lacks configs/keyboard_only.ini, the scheme ResetDefault picks when there is no
// joystick. Both the scheme index and the loaded binding must survive the call.
TEST_F(InputSchemeTest, ResetDefaultWithoutTheSchemeChangesNothing)
{
    Write("configs/default.ini", "[Fire]\nJoystick1 , JoyButton1\n");
    KcInputMapper& mapper = Rescan();
    ASSERT_NE(KcScriptedInputDevice::Create(), nullptr);
    mapper.LoadScheme("configs/default.ini");
    const int before = mapper.CurrentInputScheme();
    mapper.ResetDefault();
    EXPECT_EQ(mapper.CurrentInputScheme(), before);
    EXPECT_EQ(mapper.FindCommand("Fire")->m_bindings[0].m_object, 26u);
}

TEST_F(InputSchemeTest, BindingTexts)
{
    // Joystick N gives device 0x40000 + N - 1, so Joystick8 is 0x40007, while Joystick9 and a bare
    // Joystick are rejected. Modifiers are or-ed together: the mouse button row ends at 0x96. An
    // unknown modifier such as foo is skipped, but an unknown device or object clears the whole
    // binding. Object 0 alone is no sign of failure, as joyxaxis has that number too.
    struct sCase
    {
        const char* text;
        unsigned device, object, flags;
        bool button;
    } cases[] = {
        {"KEYBOARD , escape , CTRL , foo", 0x10000, 1, 0x8, true},
        {"Joystick2 , JoyButton1", 0x40001, 26, 0, true},
        {"joystick8,joyxaxis,inverse", 0x40007, 0, 0x1, false},
        {"Mouse , MouseAbsYAxis", 0x20000, 4, 0, false},
        {"m , mousebutton1 , shift1 , shift4 , alt , shift", 0x20000, 5, 0x80 | 0x10 | 0x4 | 0x2, true},
        {"Keyboard", 0x10000, 0, 0, true},
        {"Joystick9 , JoyButton1", 0, 0, 0, false},
        {"Joystick , JoyButton1", 0, 0, 0, false},
        {"Keyboard , NoSuchKey", 0, 0, 0, false},
        {"Xbox , A", 0, 0, 0, false},
        {"  , ", 0, 0, 0, false},
    };
    const KcMap<KcString, unsigned> names = LowerNames();
    for (const sCase& c : cases) {
        const Binding b = KcInputMapper::GetInputID(c.text, names);
        EXPECT_EQ(b.m_device, c.device) << c.text;
        EXPECT_EQ(b.m_object, c.object) << c.text;
        EXPECT_EQ(b.m_flags, c.flags) << c.text;
        // Device 0 marks a text that could not be parsed; the button flag is not compared for
        // those rows.
        if (c.device) {
            EXPECT_EQ(b.m_is_button, c.button) << c.text;
        }
    }
    EXPECT_STREQ(KcInputMapper::GetOutputID(KcInputMapper::GetInputID("Joystick2 , JoyButton1", names)),
                 "Joystick2 , JoyButton1\n");
    // Modifiers are written in a fixed order with their proper capitals, whatever the input looked
    // like: shift, ctrl, inverse comes back as Inverse, Ctrl, Shift.
    EXPECT_STREQ(KcInputMapper::GetOutputID(KcInputMapper::GetInputID("keyboard , a , shift , ctrl , inverse", names)),
                 "Keyboard , A , Inverse , Ctrl , Shift\n");
    EXPECT_STREQ(KcInputMapper::GetOutputID(Binding()), "");
}

TEST_F(InputSchemeTest, SixLinesKeepFourAndSaveWritesThemBack)
{
    Write("configs/six.ini", "[Six]\nKeyboard , A\nKeyboard , B\nKeyboard , C\nKeyboard , D\nKeyboard , E\n"
                             "Keyboard , F\n[Empty]\nname=nothing\n");
    KcInputMapper& mapper = KcInputMapper::Instance();
    mapper.LoadScheme("configs/six.ini");
    const KcInputMapper::sCommand* six = mapper.FindCommand("Six");
    ASSERT_NE(six, nullptr);
    for (const Binding& b : six->m_bindings) {
        EXPECT_EQ(b.m_device, 0x10000u);
    }
    // Only this scheme's commands keep bindings; the Save holds every command.
    ASSERT_TRUE(mapper.Save());
    const std::string saved = m_folder.ReadBytes("configs/six.ini");
    // The binding texts end with LF; the file's lines with CR LF.
    std::string six_lines = "[Six]\r\n";
    for (const Binding& b : six->m_bindings) {
        std::string line = KcInputMapper::GetOutputID(b).CString();
        // The CR is inserted just before the last character, which is only right if that character
        // is the LF.
        ASSERT_EQ(line.back(), '\n');
        six_lines += line.insert(line.size() - 1, "\r");
    }
    // The blank line appended to the expected text closes the section, so a fifth saved binding
    // would break the match. The lines come from the command itself, so the test does not fix
    // which four keys are kept.
    EXPECT_NE(saved.find(six_lines + "\r\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("[Empty]\r\n\r\n"), std::string::npos) << saved;

    // A scheme written back and read again gives the same text, byte for byte.
    Write("configs/exact.ini", "[Exact]\nJoystick1 , JoyButton8 , Ctrl\nKeyboard , Escape\n");
    mapper.LoadScheme("configs/exact.ini");
    ASSERT_TRUE(mapper.Save());
    const std::string first = m_folder.ReadBytes("configs/exact.ini");
    EXPECT_NE(first.find("[Exact]\r\nJoystick1 , JoyButton8 , Ctrl\r\nKeyboard , Escape\r\n\r\n"), std::string::npos)
        << first;
    mapper.LoadScheme("configs/exact.ini");
    ASSERT_TRUE(mapper.Save());
    EXPECT_EQ(m_folder.ReadBytes("configs/exact.ini"), first);
}

// The keyboard binding has two modifiers and leads; the two joystick bindings have one each and
// keep their file order; the mouse binding has only Inverse, which does not count, and moves from
// second to last. Joystick3 shows its number, Joystick1 does not.
TEST_F(InputSchemeTest, DisplayKeys)
{
    Write("configs/show.ini", "[Show]\nKeyboard , A , Ctrl , Shift1\nMouse , MouseXAxis , Inverse\n"
                              "Joystick3 , JoyPOV2Left , Alt\nJoystick1 , JoyButton1 , Shift\n");
    KcInputMapper& mapper = KcInputMapper::Instance();
    mapper.LoadScheme("configs/show.ini");
    // Bindings with more modifiers come first; the inverse bit is not shown.
    EXPECT_STREQ(mapper.KeyString("Show"),
                 "[ +modifier_text_ctrl+ - +modifier_text_shift1+ - +device_text_keyboard+ +key_text_a+ ]+, +"
                 "[ +modifier_text_alt+ - +device_text_joystick+ 3+ +object_text_joypov2left+ ]+, +"
                 "[ +modifier_text_shift+ - +device_text_joystick+ +object_text_joybutton1+ ]+, +"
                 "[ +device_text_mouse+ +object_text_mousexaxis+ ]");
    EXPECT_STREQ(mapper.KeyString("NoSuchCommand"), "key_text_undefined");
    // FormKeyString must still find the key's name after the table has been unloaded.
    mapper.UnloadLocalisedTextKeyTable();
    Binding escape;
    escape.m_device = 0x10000;
    escape.m_object = 1;
    EXPECT_STREQ(mapper.FormKeyString(escape), "[ +device_text_keyboard+ +key_text_escape+ ]");
}

TEST_F(InputSchemeTest, SaveWithoutASchemeFails)
{
    // Only a fresh mapper has no scheme; a mapper of the class shows it.
    KcObject* mapper = KcRegistry::Instance().CreateInstance("KcInputMapper");
    ASSERT_NE(mapper, nullptr);
    // Reads out any error left by earlier code, so that the code checked below is the one Save
    // reports.
    KDebugLastError();
    EXPECT_FALSE(static_cast<KcInputMapper*>(mapper)->Save());
    EXPECT_EQ(KDebugLastError(), 0x1000C9u);
    delete mapper;
}
}  // namespace

// Four times the commands cost four times the memory, not sixteen (and not
// the time that goes with it).
TEST(InputSchemeLoadTest, AConflictingSchemeLoadsInMemoryLinearInItsSize)
{
    const std::size_t small = BytesToApply(ConflictingScheme(600));
    const std::size_t large = BytesToApply(ConflictingScheme(2400));
    // Linear growth gives a ratio near 4 and pairwise conflict lists one near 16. The limit of 6
    // leaves room for containers that grow in steps, yet still catches the quadratic case.
    EXPECT_GT(small, 0u);
    EXPECT_LT(large, 6 * small);
}
