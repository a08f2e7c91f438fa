/*
 * Checks how KcConfig moves values between "tarn.ini" in the working directory, its sections in
 * memory and the static properties of registered classes. ConfigSubject is the class being
 * configured: Load writes its statics, and Save reads them back into memory and into the file. The
 * configuration and those statics are shared by the whole process, so the ConfigTest fixture
 * resets both around each test. Set-up by the first trace line happens once per process, so those
 * scenarios run in a child process and report through its exit code.
 */
#include "engine/resources/Config.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "FileTesting.h"
#include "engine/utils/Debug.h"
#include "engine/utils/DeveloperMode.h"
#include "engine/utils/Object.h"

namespace fs = std::filesystem;

// Static properties of every configurable type, and one per-object property
// that the configuration must leave alone.
class ConfigSubject : public KcObject
{
    KM_DECLARE_CLASS(ConfigSubject);
    KM_DECLARE_PROPERTIES()

    void OnPropertiesChanged() override { ++m_changes; }

    // The statics outlive a test and their definitions below carry no values, so the defaults come
    // from here. A test that changes them relies on the fixture to call this again.
    static void ResetDefaults()
    {
        m_speed = 1;
        m_scale = 1.0f;
        m_enabled = true;
        m_folder = "data";
        m_offset = KcGenericVector<float>(0.0f, 0.0f, 0.0f);
        m_tint = KcColour::White();
        // Without the clear, every reset would append four more levels. Four are set so that a
        // file giving three can show what happens to the last.
        m_levels.Clear(true);
        for (int level : {1, 2, 3, 9})
            m_levels.Add(level);
    }

    static int m_speed;
    static float m_scale;
    static bool m_enabled;
    static KcString m_folder;
    static KcGenericVector<float> m_offset;
    static KcColour m_tint;
    static KcArray<int> m_levels;

    int m_health = 10;
    // Counts the OnPropertiesChanged calls this object receives, so a test can tell one
    // notification from several or none.
    int m_changes = 0;
};

int ConfigSubject::m_speed;
float ConfigSubject::m_scale;
bool ConfigSubject::m_enabled;
KcString ConfigSubject::m_folder;
KcGenericVector<float> ConfigSubject::m_offset;
KcColour ConfigSubject::m_tint;
KcArray<int> ConfigSubject::m_levels;

KM_DEFINE_CLASS(ConfigSubject, KcObject);
// Save is expected to write the static properties in the order of this table, so moving an entry
// changes the text the save test compares. The per-object "health" is neither loaded nor saved.
KM_BEGIN_PROPERTIES(ConfigSubject)
KM_PROPERTY(ConfigSubject, m_health, "health", KtInt, 3), KM_STATIC_PROPERTY(ConfigSubject::m_speed, "speed", KtInt),
    KM_STATIC_PROPERTY(ConfigSubject::m_scale, "scale", KtFloat),
    KM_STATIC_PROPERTY(ConfigSubject::m_enabled, "enabled", KtBool),
    KM_STATIC_PROPERTY(ConfigSubject::m_folder, "folder", KtString),
    KM_STATIC_PROPERTY(ConfigSubject::m_offset, "offset", KtVector),
    KM_STATIC_PROPERTY(ConfigSubject::m_tint, "tint", KtColour),
    KM_STATIC_PROPERTY(ConfigSubject::m_levels, "levels", KtIntArray), KM_END_PROPERTIES(ConfigSubject, KcObject);

// No table of its own, so no static property of its own either.
class ConfigSubjectNoTable : public ConfigSubject
{
    KM_DECLARE_CLASS(ConfigSubjectNoTable);
};

KM_DEFINE_CLASS(ConfigSubjectNoTable, ConfigSubject);

namespace
{
// Turns each LF into CR LF, so "a\n" becomes "a\r\n". Pass text with bare LF only, as an existing
// CR LF would come out as CR CR LF.
std::string CrLf(const std::string& text)
{
    std::string out;
    for (char c : text)
        out += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return out;
}

void WriteFile(const fs::path& path, const std::string& text)
{
    // The stream is a temporary, so it is flushed and closed at the end of this statement and the
    // file is complete when the function returns.
    std::ofstream(path, std::ios::binary) << text;
}

// A file that cannot be opened gives an empty string, so a missing file and an empty one look the
// same to the caller.
std::string FileText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Empty pieces between separators are kept, but a separator at the very end adds none: "a||b|"
// split at "|" gives "a", "" and "b". Empty text gives no pieces.
std::vector<std::string> Split(const std::string& text, const std::string& separator)
{
    std::vector<std::string> pieces;
    size_t start = 0;
    for (size_t end; (end = text.find(separator, start)) != std::string::npos; start = end + separator.size())
        pieces.push_back(text.substr(start, end - start));
    if (start < text.size())
        pieces.push_back(text.substr(start));
    return pieces;
}

KcConfig& Config()
{
    return KcConfig::Instance();
}

void ClearConfiguration()
{
    // The first node is fetched anew each round, because the node of the round before has been
    // removed.
    while (Config().Sections().Count() > 0) {
        // The key is copied out of the node, so that RemoveSection does not work with a name
        // belonging to the section it is removing.
        const KcString name = Config().Sections().FirstNode()->m_key;
        Config().RemoveSection(name);
    }
}

// Each test starts with an empty configuration and the compiled defaults, in
// a folder of its own that becomes the working directory.
class ConfigTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp replaces the X characters in place, so this has to be a writable array and not a
        // pointer to a literal.
        char pattern[] = "/tmp/tarn-config-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_folder = pattern;
        // Remembered before the change, since TearDown has to return there before it deletes the
        // test's folder.
        m_previous_folder = fs::current_path();
        // The tests name "tarn.ini" without a folder, so the working directory decides which file
        // Load and Save touch.
        fs::current_path(m_folder);
        ClearConfiguration();
        ConfigSubject::ResetDefaults();
    }

    void TearDown() override
    {
        // Leaving comes before deleting; otherwise the process would be left in a folder that no
        // longer exists, and later relative paths would fail.
        fs::current_path(m_previous_folder);
        fs::remove_all(m_folder);
        ClearConfiguration();
        ConfigSubject::ResetDefaults();
    }

    static void LoadFile(const std::string& text)
    {
        WriteFile("tarn.ini", CrLf(text));
        Config().Load();
    }

    fs::path m_folder;
    fs::path m_previous_folder;
};

TEST_F(ConfigTest, LoadSetsStaticPropertiesOfClassSectionsAndNotifiesInstances)
{
    // Created before the load, as only an object that exists by then can be notified.
    ConfigSubject live;
    LoadFile("; engine settings\n"
             "[ConfigSubject]\n"
             "speed = 12\n"
             "scale = 2.5\n"
             "enabled = 0\n"
             "folder = \"My Documents\"\n"
             "offset = (1,2,3)\n"
             "tint = (0.5,0.25,1)\n"
             "levels[0] = 4\n"
             "levels[1] = 5\n"
             "levels[2] = 6\n"
             "health = 99\n"
             "\n"
             "[Unrelated]\n"
             "speed = 99\n");

    EXPECT_EQ(ConfigSubject::m_speed, 12);
    EXPECT_EQ(ConfigSubject::m_scale, 2.5f);
    EXPECT_FALSE(ConfigSubject::m_enabled);
    EXPECT_EQ(ConfigSubject::m_folder, "My Documents");
    EXPECT_EQ(ConfigSubject::m_offset, KcGenericVector<float>(1, 2, 3));
    EXPECT_EQ(ConfigSubject::m_tint, KcColour(0.5f, 0.25f, 1.0f));
    // The element beyond the file's three keeps its value.
    ASSERT_EQ(ConfigSubject::m_levels.Count(), 4u);
    // The 9 is the fourth default level; the file sets indexes 0 to 2 only.
    const int levels[] = {4, 5, 6, 9};
    for (unsigned i = 0; i < 4; ++i)
        EXPECT_EQ(ConfigSubject::m_levels[i], levels[i]) << i;
    EXPECT_EQ(live.m_health, 10);
    // One notification covers the whole load, although the section changes seven properties.
    EXPECT_EQ(live.m_changes, 1);
    // No class is called Unrelated, so its "speed" stays plain text in the configuration and does
    // not touch ConfigSubject::m_speed.
    EXPECT_EQ(Config().String("Unrelated", "speed", ""), "99");
}

TEST_F(ConfigTest, MissingFileLeavesTheDefaultsAndAnEmptyConfiguration)
{
    ConfigSubject live;
    Config().Load();

    EXPECT_EQ(Config().Sections().Count(), 0u);
    EXPECT_EQ(ConfigSubject::m_speed, 1);
    EXPECT_EQ(ConfigSubject::m_folder, "data");
    EXPECT_EQ(live.m_changes, 0);
}

// Classes of other test files with static properties get sections too; only
// this file's are compared, after the header block.
std::string OwnSections(const std::string& saved, std::string& header)
{
    const std::set<std::string> own = {"[ConfigSubject]", "[ConfigSubjectNoTable]"};
    // A blank line ends each block, so the separator is cut off here and put back on every block
    // that is kept. Block 0 is the file header and is handed over separately.
    std::vector<std::string> blocks = Split(saved, "\r\n\r\n");
    header = blocks.empty() ? "" : blocks[0];
    std::string kept;
    for (size_t i = 1; i < blocks.size(); ++i) {
        const std::string first_line = blocks[i].substr(0, blocks[i].find("\r\n"));
        // A block is dropped only if its first line is a bracketed name of a registered class
        // other than the two own ones. Taking size - 2 characters from index 1 strips the
        // brackets: "[alpha]" gives "alpha". Comment blocks start with ';' and are kept, as are
        // sections that name no class.
        const bool foreign_class = first_line.size() > 2 && first_line[0] == '[' && !own.count(first_line) &&
                                   KcRegistry::Instance().IsClass(first_line.substr(1, first_line.size() - 2).c_str());
        if (!foreign_class)
            kept += blocks[i] + "\r\n\r\n";
    }
    return kept;
}

TEST_F(ConfigTest, SaveWritesClassPropertiesThenOtherSectionsSortedRegardlessOfCase)
{
    LoadFile("[Beta]\n"
             "b = 2\n"
             "C = 3\n"
             "\n"
             "[alpha]\n"
             "key = \"two words\"\n"
             "list[0] = x\n"
             "list[1] = y y\n"
             "\n"
             "[Empty]\n"
             "[ConfigSubject]\n"
             "speed = 3\n"
             "stale = 1\n"
             "health = 5\n"
             "[ConfigSubjectNoTable]\n"
             "anything = 1\n");
    // Changed after the load, so the saved text must come from the statics: speed has to be 7, not
    // the 3 read from the file.
    ConfigSubject::m_speed = 7;
    ConfigSubject::m_scale = 0.75f;
    ConfigSubject::m_folder = "Program Files";
    ConfigSubject::m_offset = KcGenericVector<float>(1.0f, -2.0f, 3.5f);
    ConfigSubject::m_tint = KcColour(0.0f, 0.5f, 1.0f);
    ConfigSubject::m_levels.Clear(true);
    for (int level : {10, 20, 30})
        ConfigSubject::m_levels.Add(level);

    Config().Save();

    std::string header;
    const std::string own = OwnSections(FileText("tarn.ini"), header);
    // The entries "stale", "health" and "anything" vanish because they are not static properties
    // of their class, and [Empty] vanishes because it has no entries. ConfigSubjectNoTable is
    // still written, as a bare section. The value y y gains quotes for its space, while x stays
    // bare.
    EXPECT_EQ(own, CrLf(";\n; Class static properties\n;\n\n"
                        "[ConfigSubject]\n"
                        "speed = 7\n"
                        "scale = 0.75\n"
                        "enabled = 1\n"
                        "folder = \"Program Files\"\n"
                        "offset = (1,-2,3.5)\n"
                        "tint = (0,0.5,1)\n"
                        "levels[0] = 10\n"
                        "levels[1] = 20\n"
                        "levels[2] = 30\n"
                        "\n"
                        "[ConfigSubjectNoTable]\n"
                        "\n"
                        ";\n; Other configuration data\n;\n\n"
                        "[alpha]\n"
                        "key = \"two words\"\n"
                        "list[0] = x\n"
                        "list[1] = \"y y\"\n"
                        "\n"
                        "[Beta]\n"
                        "b = 2\n"
                        "C = 3\n"
                        "\n"));
    EXPECT_NE(header.find("tarn.ini"), std::string::npos);
    std::vector<std::string> header_lines = Split(header, "\r\n");
    ASSERT_GE(header_lines.size(), 3u);
    for (const std::string& line : header_lines)
        EXPECT_EQ(line[0], ';') << line;
    EXPECT_EQ(header_lines.back(), ";");
    // The static values reached the configuration in memory as well.
    EXPECT_EQ(Config().Integer("ConfigSubject", "speed", 0), 7);
}

TEST_F(ConfigTest, SectionsDifferingOnlyInCaseKeepTheirOrder)
{
    LoadFile("[gamma]\nname = lower\n[GAMMA]\nname = upper\n[Gamma]\nname = mixed\n");
    Config().Save();

    const std::set<std::string> names = {"gamma", "GAMMA", "Gamma"};
    // The expected order is read from the section list itself, so the test assumes no order of
    // storage, only that sorting leaves names equal but for case as they were.
    std::vector<std::string> in_memory;
    for (auto* node = Config().Sections().FirstNode(); node; node = Config().Sections().NextNode(node))
        if (names.count(node->m_key.CString()))
            in_memory.push_back(node->m_key.CString());
    std::vector<std::string> saved;
    for (const std::string& line : Split(FileText("tarn.ini"), "\r\n"))
        if (line.size() > 2 && names.count(line.substr(1, line.size() - 2)))
            saved.push_back(line.substr(1, line.size() - 2));
    // Three entries also show that names differing in case are separate sections when loaded.
    ASSERT_EQ(in_memory.size(), 3u);
    EXPECT_EQ(saved, in_memory);
}

TEST_F(ConfigTest, FailedSaveKeepsThePreviousFile)
{
    const std::string previous = CrLf("[ConfigSubject]\nspeed = 3\n");
    WriteFile("tarn.ini", previous);
    Config().Load();
    ConfigSubject::m_speed = 8;

    // The temporary file cannot be made, or every write to it fails.
    const auto cases = {+[] { fs::create_directory("tarn.ini.tmp"); },
                        +[] { fs::create_symlink("/dev/full", "tarn.ini.tmp"); }};
    for (auto block_temporary_file : cases) {
        block_temporary_file();
        EXPECT_EQ(ErrorOf([] { EXPECT_FALSE(Config().Save()); }), error_file_replace_failed);
        // symlink_status does not follow links, so this also notices a "tarn.ini" that was
        // replaced by the link to /dev/full.
        ASSERT_TRUE(fs::is_regular_file(fs::symlink_status("tarn.ini")));
        EXPECT_EQ(FileText("tarn.ini"), previous);
        // The new value reaches the configuration in memory even though writing the file failed.
        EXPECT_EQ(Config().Integer("ConfigSubject", "speed", 0), 8);
        // Clears the way for the next case. It removes the empty directory or the link itself, not
        // the device the link leads to.
        fs::remove("tarn.ini.tmp");
    }
}

TEST_F(ConfigTest, SaveReplacesTheFileAndLeavesNoTemporaryFile)
{
    LoadFile("[ConfigSubject]\nspeed = 3\n");
    ConfigSubject::m_speed = 4;
    EXPECT_TRUE(Config().Save());

    EXPECT_NE(FileText("tarn.ini").find("\r\nspeed = 4\r\n"), std::string::npos);
    EXPECT_FALSE(fs::exists("tarn.ini.tmp"));
}

// A "tarn.ini" kept elsewhere and linked in stays linked, and the file it
// leads to is rewritten with its permissions.
TEST_F(ConfigTest, SaveWritesThroughALinkedFileAndKeepsItsPermissions)
{
    fs::create_directory("settings");
    WriteFile("settings/tarn.ini", CrLf("[ConfigSubject]\nspeed = 3\n"));
    // Owner-only access differs from what a new file gets under a common umask such as 022, so
    // lost permissions would show.
    fs::permissions("settings/tarn.ini", fs::perms::owner_read | fs::perms::owner_write);
    fs::create_symlink("settings/tarn.ini", "tarn.ini");
    Config().Load();
    ConfigSubject::m_speed = 5;
    EXPECT_TRUE(Config().Save());

    // Renaming a new file onto "tarn.ini" itself would have put a regular file in place of the
    // link.
    EXPECT_TRUE(fs::is_symlink("tarn.ini"));
    EXPECT_NE(FileText("settings/tarn.ini").find("\r\nspeed = 5\r\n"), std::string::npos);
    EXPECT_EQ(fs::status("settings/tarn.ini").permissions(), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_FALSE(fs::exists("settings/tarn.ini.tmp"));
}

TEST_F(ConfigTest, LoadingAnExtensionConfiguresItsClasses)
{
    KcRegistry& registry = KcRegistry::Instance();
    // The class must be unknown while the file is loaded, so that its section waits as plain data
    // until the extension registers it.
    ASSERT_FALSE(registry.IsClass(KcString("TestConfiguredPlugin")));
    LoadFile("[TestConfiguredPlugin]\nlimit = 77\n");

    ASSERT_TRUE(registry.LoadExtension("testconfigext"));
    const KcClass* plugin = registry.FindClass("TestConfiguredPlugin");
    ASSERT_NE(plugin, nullptr);
    EXPECT_EQ(plugin->Property("limit").Int(), 77);
    // Unloaded again so that the check for an unknown class can hold if the test is repeated in
    // this process.
    registry.UnloadExtension("testconfigext");
}

// ---- trace set-up ------------------------------------------------------------

struct sProblems
{
    // Failures are gathered as text because the scenarios run in a child process, where a failed
    // gtest expectation would not reach the parent's results.
    void Expect(bool ok, const std::string& what)
    {
        if (!ok)
            text += what + "\n";
    }
    std::string text;
};

// In a fresh process and a folder of its own, so that the scenario's first
// trace line is the process's first and builds the configuration, as it does
// in a program. The scenario answers what went wrong, if anything.
void RunFirstTrace(std::string (*scenario)())
{
    // The threadsafe style starts the test program afresh for the child. A plain fork would
    // inherit a configuration that earlier tests had already built.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child exits with 0 if the scenario found nothing, 1 if it printed problems and 2 if its
    // folder could not be set up.
    EXPECT_EXIT(
        {
            char pattern[] = "/tmp/tarn-config-XXXXXX";
            if (!mkdtemp(pattern) || chdir(pattern) != 0)
                std::exit(2);
            const std::string problems = scenario();
            fs::remove_all(pattern);
            std::cerr << problems;
            std::exit(problems.empty() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

std::string TraceFollowsTheDebugSection()
{
    sProblems p;
    // This line must be gone later: the log is expected to start with the rule, so a new run
    // replaces the old text.
    WriteFile("tarn.log", "an earlier run\n");
    // The stray CR ends the read with an error of its own after the section.
    WriteFile("tarn.ini", CrLf("[Debug]\n"
                               "trace_to_log = 1\n"
                               "trace_level = 2\n"
                               "developer_mode = 1\n"
                               "dev_call_tracing = 1\n") +
                              "\rrest");
    // Left pending before the first trace line, whose set-up reads the file and meets an error of
    // its own. The first check below wants this one back.
    KDebugSignalError(error_class_abstract);

    // With trace_level at 2 this line passes and the level 3 line after it is filtered, which
    // leaves eight lines in the log: seven of heading and this one.
    KTrace(2, "configured %d\n", 7);
    KTrace(3, "filtered\n");

    p.Expect(KDebugLastError() == error_class_abstract, "the caller's pending error was replaced");
    p.Expect(KDebugLevel() == 2, "trace level " + std::to_string(KDebugLevel()));
    const std::string log = FileText("tarn.log");
    const std::vector<std::string> lines = Split(log, "\n");
    const std::string rule(182, '-');
    // Time, user and operating system vary between machines, so only the start of those lines is
    // compared.
    p.Expect(lines.size() == 8 && lines[0] == rule && lines[1] == "Tarn trace output started" &&
                 lines[2].rfind("Time: ", 0) == 0 && lines[3].rfind("User: ", 0) == 0 &&
                 lines[4].rfind("Operating system: ", 0) == 0 && lines[5] == "Trace messages routed to log file" &&
                 lines[6] == rule && lines[7] == "TARN:     [unknown] configured 7",
             "log:\n" + log);
    // Options are read in developer mode, and missing ones are off.
    p.Expect(KcDeveloperMode::IsEnabled(KcDeveloperMode::call_tracing), "call tracing off");
    p.Expect(!KcDeveloperMode::IsEnabled(KcDeveloperMode::string_statistics), "string statistics on");
    return p.text;
}

TEST(ConfigFirstTraceTest, TraceFollowsTheDebugSectionAndKeepsThePendingError)
{
    RunFirstTrace(TraceFollowsTheDebugSection);
}

std::string DeveloperOptionsAreIgnoredOutsideDeveloperMode()
{
    sProblems p;
    // Each option is the opposite of its starting value, so reading either one would show. Neither
    // developer_mode nor the trace settings are given, hence level 0 and no log file.
    WriteFile("tarn.ini", CrLf("[Debug]\ndev_string_statistics = 0\ndev_call_tracing = 1\n"));

    // Not traced for its text: the first trace line is what makes the process read "tarn.ini".
    KTrace(3, "line\n");

    p.Expect(!KcDeveloperMode::IsEnabled(), "developer mode on");
    p.Expect(KDebugLevel() == 0, "trace level " + std::to_string(KDebugLevel()));
    p.Expect(!fs::exists("tarn.log"), "a log was written");
    // The options keep the values they start with.
    KcDeveloperMode::Enable(true);
    p.Expect(KcDeveloperMode::IsEnabled(KcDeveloperMode::string_statistics), "string statistics off");
    p.Expect(!KcDeveloperMode::IsEnabled(KcDeveloperMode::call_tracing), "call tracing on");
    return p.text;
}

TEST(ConfigFirstTraceTest, DeveloperOptionsAreIgnoredOutsideDeveloperMode)
{
    RunFirstTrace(DeveloperOptionsAreIgnoredOutsideDeveloperMode);
}
}  // namespace
