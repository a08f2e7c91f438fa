// The multiplayer options as the screens' scripts keep them, and the file
// "saves/multiplayer.sav" they are stored in: bytes written as the format
// says them, older versions read, and short or damaged files read as far as
// they hold, never past their end.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "support/PackageTesting.h"
#include "support/TempFolder.h"

namespace
{
typedef cNativeCaller C;

// The format's encodings, written here independently of the engine's
// archive: numbers most significant byte first, strings as a word of their
// length plus one with bit 31 set, the characters and a 0.
std::string Word(std::uint32_t value)
{
    std::string bytes;
    // The shift takes the values 24, 16, 8 and 0, so Word(600), which is 0x00000258, gives the
    // bytes 00 00 02 58. It has to be a signed type, because the loop ends when it drops to -8.
    for (int shift = 24; shift >= 0; shift -= 8) {
        bytes += static_cast<char>((value >> shift) & 0xFF);
    }
    return bytes;
}
// Text("Den") is 8 bytes: the word 80 00 00 04 for three characters plus one, then D, e, n and the
// closing 0.
std::string Text(const std::string& text)
{
    // An empty string is four zero bytes with no terminator after them. Without this branch it
    // would come out as 80 00 00 01 followed by a 0.
    if (text.empty()) {
        return Word(0);
    }
    return Word(static_cast<std::uint32_t>(text.size() + 1) | 0x80000000u) + text + '\0';
}
// Built from a count and a character so that false still gives one byte; a string made from the
// literal "\0" would be empty.
std::string Bool(bool value)
{
    return std::string(1, value ? '\1' : '\0');
}
std::string Float(float value)
{
    // Copies the bit pattern instead of converting the number, so 0.5f becomes 3F 00 00 00 and not
    // the integer 0.
    std::uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof(bits));
    return Word(bits);
}

const char* const default_ship = "ini:/sims/ships/multiplayer/sea_wren";
const char* const default_map = "map:/geog/fellmarch/hobbs_world";

// The tests reach the options only through the natives and the file only through the folder. A
// typical test sets values, saves or writes a file, loads, and reads the options back.
class ClientOptionsTest : public ::testing::Test
{
protected:
    // Entering the folder comes before anything else, because the save file has a relative path
    // and must land in the temporary folder.
    ClientOptionsTest() { m_folder.Enter(); }

    std::string Option(const char* native)
    {
        const KcScriptString* text = m_natives.CallForString(native);
        return text ? text->String().CString() : "(none)";
    }
    int Number(const char* native) { return m_natives.Call(native).m_int; }
    void SetText(const char* native, const char* value) { m_natives.Call(native, {m_natives.Text(value)}); }
    void WriteFile(const std::string& bytes) { m_folder.WriteBytes("saves/multiplayer.sav", bytes); }
    // The AI-bot and arcade options, which a load leaves alone.
    void SetBots(bool on, int count, float skill, bool arcade)
    {
        // They are left alone only where the file doesn't hold them; a whole version 7 file
        // replaces all four. As a load gives them no defaults, a test has to set them before it
        // can expect anything of them.
        m_natives.Call("ClientOptionsSetServerAIBots", {C::Int(on)});
        m_natives.Call("ClientOptionsSetServerAIBotsCount", {C::Int(count)});
        m_natives.Call("ClientOptionsSetServerAIBotsSkill", {C::Float(skill)});
        m_natives.Call("ClientOptionsSetServerArcadeMode", {C::Int(arcade)});
    }
    // Shared by the two cases that leave every server option at its default: no file at all, and a
    // version 4 file, which ends before them.
    void ExpectServerDefaults()
    {
        EXPECT_EQ(Option("ClientOptionsServerName"), "Corsair's Lair");
        EXPECT_EQ(Option("ClientOptionsServerPackage"), "qDeathMatch");
        EXPECT_EQ(Option("ClientOptionsServerMap"), default_map);
        EXPECT_EQ(Number("ClientOptionsServerFragLimit"), 10);
        EXPECT_EQ(Number("ClientOptionsServerTimeLimit"), 600);
    }
    void ExpectBots(bool on, int count, float skill, bool arcade)
    {
        EXPECT_EQ(m_natives.Call("ClientOptionsServerAIBots").m_unsigned, on ? 1u : 0u);
        EXPECT_EQ(Number("ClientOptionsServerAIBotsCount"), count);
        // Exact equality is right for this float: it is only stored and copied through the file
        // bit by bit, never calculated with.
        EXPECT_EQ(m_natives.Call("ClientOptionsServerAIBotsSkill").m_float, skill);
        EXPECT_EQ(m_natives.Call("ClientOptionsServerArcadeMode").m_unsigned, arcade ? 1u : 0u);
    }

    KcTempFolder m_folder;
    cNativeCaller m_natives{"qMultiplay"};
};

TEST_F(ClientOptionsTest, ALoadWithoutAFileGivesTheDefaultsThatASaveWritesAsVersion7)
{
    SetBots(true, 0, 0.6f, false);
    // Set to something else first, so that the empty address below shows the load resetting it.
    SetText("ClientOptionsSetServerAddress", "10.0.0.9");
    m_natives.Call("ClientOptionsLoad");
    EXPECT_EQ(Option("ClientOptionsName"), "Joe Bloggs");
    EXPECT_EQ(Option("ClientOptionsShip"), default_ship);
    EXPECT_EQ(Option("ClientOptionsServerAddress"), "");
    EXPECT_EQ(m_natives.Call("ClientOptionsHostSession").m_unsigned, 0u);
    ExpectServerDefaults();
    m_natives.Call("ClientOptionsSave");
    // The fields carry no names or tags, so their order is the format: version, name, ship, host
    // flag, address, then server name, package, map, frag limit and time limit, and last the bot
    // switch, count, skill and arcade mode. The last four are the values from SetBots, not
    // defaults.
    const std::string expected = Word(7) + Text("Joe Bloggs") + Text(default_ship) + Bool(false) + Text("") +
                                 Text("Corsair's Lair") + Text("qDeathMatch") + Text(default_map) + Word(10) +
                                 Word(600) + Bool(true) + Word(0) + Float(0.6f) + Bool(false);
    EXPECT_EQ(m_folder.ReadBytes("saves/multiplayer.sav"), expected);
    // A successful save must not leave its temporary file behind.
    EXPECT_FALSE(m_folder.Exists("saves/multiplayer.sav.tmp"));
}

TEST_F(ClientOptionsTest, EverySettingGoesThroughTheFileAsGiven)
{
    SetText("ClientOptionsSetName", "");
    SetText("ClientOptionsSetShip", "ini:/sims/ships/multiplayer/kestrel");
    // 257 is 0x101, and it has to come back from the file as a plain 1.
    m_natives.Call("ClientOptionsSetHostSession", {C::Int(256 + 1)});
    SetText("ClientOptionsSetServerAddress", "127.0.0.1");
    SetText("ClientOptionsSetServerName", "Den");
    SetText("ClientOptionsSetServerPackage", "qCapture");
    SetText("ClientOptionsSetServerMap", "map:/geog/x.map");
    // Neither -3 nor 0 may be clamped or swapped for the defaults of 10 and 600.
    m_natives.Call("ClientOptionsSetServerFragLimit", {C::Int(-3)});
    m_natives.Call("ClientOptionsSetServerTimeLimit", {C::Int(0)});
    SetBots(false, 5, 0.25f, true);
    m_natives.Call("ClientOptionsSave");
    const std::string bytes = m_folder.ReadBytes("saves/multiplayer.sav");
    EXPECT_EQ(bytes.substr(0, 8), Word(7) + Word(0)) << "an empty name is the single word 0";

    // Changed after the save, so that the checks below can only pass if the load brings the saved
    // values back. All four bot options differ from the saved ones as well.
    SetText("ClientOptionsSetName", "someone");
    SetText("ClientOptionsSetServerName", "elsewhere");
    SetBots(true, 1, 1.0f, false);
    m_natives.Call("ClientOptionsLoad");
    // An empty name that is in the file counts as a value; "Joe Bloggs" is only for a name the
    // file lacks.
    EXPECT_EQ(Option("ClientOptionsName"), "");
    EXPECT_EQ(Option("ClientOptionsShip"), "ini:/sims/ships/multiplayer/kestrel");
    EXPECT_EQ(m_natives.Call("ClientOptionsHostSession").m_unsigned, 1u);
    EXPECT_EQ(Option("ClientOptionsServerAddress"), "127.0.0.1");
    EXPECT_EQ(Option("ClientOptionsServerName"), "Den");
    EXPECT_EQ(Option("ClientOptionsServerPackage"), "qCapture");
    EXPECT_EQ(Option("ClientOptionsServerMap"), "map:/geog/x.map");
    EXPECT_EQ(Number("ClientOptionsServerFragLimit"), -3);
    EXPECT_EQ(Number("ClientOptionsServerTimeLimit"), 0);
    ExpectBots(false, 5, 0.25f, true);
}

TEST_F(ClientOptionsTest, OlderVersionsTakeTheServerDefaultsAndKeepTheBots)
{
    SetBots(false, 4, 0.9f, true);
    // In version 4 a count and that many strings stand between the name and the ship, and the file
    // ends after the address. The reader has to step over both strings; if it didn't, the ship
    // would not be read from the right place.
    WriteFile(Word(4) + Text("Ace") + Word(2) + Text("old one") + Text("old two") + Text("ini:/sims/ships/a") +
              Bool(true) + Text("127.0.0.1"));
    // Despite its text this value is not kept: version 4 has no server name, so the load puts the
    // default in its place.
    SetText("ClientOptionsSetServerName", "kept?");
    m_natives.Call("ClientOptionsLoad");
    EXPECT_EQ(Option("ClientOptionsName"), "Ace");
    EXPECT_EQ(Option("ClientOptionsShip"), "ini:/sims/ships/a");
    EXPECT_EQ(m_natives.Call("ClientOptionsHostSession").m_unsigned, 1u);
    EXPECT_EQ(Option("ClientOptionsServerAddress"), "127.0.0.1");
    ExpectServerDefaults();
    ExpectBots(false, 4, 0.9f, true);

    // Version 5 still has the old list but goes on to the server options, ending at the time
    // limit. The bot options are missing here too, so those set at the start of the test must
    // survive a second load.
    WriteFile(Word(5) + Text("Five") + Word(2) + Text("dropped") + Text("too") + Text("ship") + Bool(false) + Text("") +
              Text("Hall") + Text("qPkg") + Text("map:/m") + Word(7) + Word(70));
    m_natives.Call("ClientOptionsLoad");
    EXPECT_EQ(Option("ClientOptionsName"), "Five");
    EXPECT_EQ(Option("ClientOptionsShip"), "ship");
    EXPECT_EQ(Option("ClientOptionsServerName"), "Hall");
    EXPECT_EQ(Option("ClientOptionsServerMap"), "map:/m");
    EXPECT_EQ(Number("ClientOptionsServerFragLimit"), 7);
    EXPECT_EQ(Number("ClientOptionsServerTimeLimit"), 70);
    ExpectBots(false, 4, 0.9f, true);
}

TEST_F(ClientOptionsTest, AShortOrDamagedFileKeepsTheDefaultsForWhatItLacks)
{
    // Sizes in bytes, needed for the cuts below: version 4, name 10, ship 22, host flag 1, address
    // 12, server name 10. A text takes its length plus 5, as in "Pilot" with 5 + 5. Changing one
    // of these texts means changing the substr sums too.
    const std::string whole = Word(7) + Text("Pilot") + Text("ini:/sims/ships/b") + Bool(true) + Text("1.2.3.4") +
                              Text("Named") + Text("qPkg") + Text("map:/m") + Word(3) + Word(30) + Bool(false) +
                              Word(2) + Float(0.5f) + Bool(true);
    // The cut in the ship keeps 8 of its 22 bytes, the length word and "ini:". The cut in the
    // server name keeps 5 of 10, the length word and one letter. A text that is cut must give the
    // default, never its first letters, while the fields before it keep what was read.
    const struct
    {
        const char* what;
        // Two cases lie about sizes instead of being cut. The word 0x80FFFFFF announces 16777214
        // characters where three follow, and 0x7FFFFFFF announces 2147483647 list entries where
        // none do. The reader has to stop at the end of the file whatever the number says.
        std::string bytes;
        const char* name;
        const char* ship;
        const char* server_name;
    } cases[] = {
        {"empty", "", "Joe Bloggs", default_ship, "Corsair's Lair"},
        {"cut in the version", Word(7).substr(0, 2), "Joe Bloggs", default_ship, "Corsair's Lair"},
        {"cut in the ship", whole.substr(0, 4 + 10 + 8), "Pilot", default_ship, "Corsair's Lair"},
        {"a name longer than the file", Word(7) + Word(0x80FFFFFFu) + "abc", "Joe Bloggs", default_ship,
         "Corsair's Lair"},
        {"an old list longer than the file", Word(3) + Text("Old") + Word(0x7FFFFFFFu), "Old", default_ship,
         "Corsair's Lair"},
        {"cut in the server name", whole.substr(0, 4 + 10 + 22 + 1 + 12 + 5), "Pilot", "ini:/sims/ships/b",
         "Corsair's Lair"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Set again for each case, so that no result is carried over from the one before. The
        // server name must change from "before" to the default, while the bot options must stay.
        SetBots(true, 9, 0.1f, false);
        SetText("ClientOptionsSetServerName", "before");
        WriteFile(c.bytes);
        m_natives.Call("ClientOptionsLoad");
        EXPECT_EQ(Option("ClientOptionsName"), c.name);
        EXPECT_EQ(Option("ClientOptionsShip"), c.ship);
        EXPECT_EQ(Option("ClientOptionsServerName"), c.server_name);
        ExpectBots(true, 9, 0.1f, false);
    }
    // The uncut file is loaded last as a counter-check: the same bytes do give the server name and
    // bot options when nothing is missing.
    WriteFile(whole);
    m_natives.Call("ClientOptionsLoad");
    EXPECT_EQ(Option("ClientOptionsServerName"), "Named");
    ExpectBots(false, 2, 0.5f, true);
}

TEST_F(ClientOptionsTest, ASaveThatCannotBeWrittenLeavesTheOldFileWhole)
{
    m_natives.Call("ClientOptionsLoad");
    m_natives.Call("ClientOptionsSave");
    const std::string before = m_folder.ReadBytes("saves/multiplayer.sav");
    // A folder where the new file would go makes the replacement fail.
    m_folder.MakeFolder("saves/multiplayer.sav.tmp");
    // The new name makes sure that a save which did get through would change the bytes compared
    // below.
    SetText("ClientOptionsSetName", "Changed");
    m_natives.Call("ClientOptionsSave");
    EXPECT_EQ(m_folder.ReadBytes("saves/multiplayer.sav"), before);
}

TEST_F(ClientOptionsTest, AnIndependentReaderReadsTheDefaultsASaveWrites)
{
    // The reader's output below includes the bot options, and a load without a file wouldn't set
    // them.
    SetBots(true, 0, 0.6f, false);
    m_natives.Call("ClientOptionsLoad");
    m_natives.Call("ClientOptionsSave");
    // The reader's path is a string literal from the build, joined to its neighbours by the
    // compiler. The single quotes keep paths with spaces in one piece.
    const std::string command = "python3 '" TARN_MPOPTIONS_READER "' '" + m_folder.Path("saves/multiplayer.sav") +
                                "' > '" + m_folder.Path("read.txt") + "'";
    // Stops the test if the script fails, as read.txt would then say nothing about the save file.
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    // One value a line in file order, without the version. The empty address is the blank line
    // between "false" and the server name.
    EXPECT_EQ(m_folder.ReadBytes("read.txt"), std::string("Joe Bloggs\n") + default_ship +
                                                  "\nfalse\n\nCorsair's Lair\nqDeathMatch\n" + default_map +
                                                  "\n10\n600\ntrue\n0\n0.6\nfalse\n");
}

TEST_F(ClientOptionsTest, TheDefaultTauntNeedsAClient)
{
    EXPECT_EQ(m_natives.Call("ClientOptionsDefaultTaunt", {C::Int(0)}).m_unsigned, 0u);
}
}  // namespace
