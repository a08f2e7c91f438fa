/*
 * Checks how a localised text table is filled from CSV files, how it answers lookups by key and
 * column, and how it keeps its list of sources. Tests write tables into a temporary folder, add
 * them by names such as csv:/text/rules and read texts back with Field. A missing key comes back
 * as the lower-cased key itself, so the tests switch on developer mode, which frames it in
 * asterisks, to tell it from a real text. Serialise carries the source names and not the texts, so
 * loading an archive reads the CSV files again.
 */
#include "engine/resources/LocalisedText.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "engine/resources/FileTesting.h"
#include "engine/resources/ResourceManager.h"
#include "engine/utils/Archive.h"
#include "engine/utils/DeveloperMode.h"
#include "engine/utils/FileArchive.h"
#include "engine/utils/Statistic.h"

namespace
{
// A table of its own for each test; the single instance is shared by the
// whole program.
class cText : public KcLocalisedText
{
public:
    cText() = default;
};

// A column the table lacks is expected as "" and not as null, because EXPECT_STREQ treats the two
// as different.
struct sExpectedText
{
    const char* key;
    const char* column0;
    const char* column1;
};

// A temporary folder entered as the working directory, which the resource
// manager searches as ".". Developer mode is off unless a test turns it on.
class LocalisedTextTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The folder is entered before the resource manager is notified, so that it reacts with
        // the new working directory already in place.
        m_folder.Enter();
        KcResourceManager::Instance().OnPropertiesChanged();
        // The flag belongs to the whole program, so its old value is kept for TearDown to put
        // back.
        m_developer = KcDeveloperMode::IsEnabled();
        KcDeveloperMode::Enable(false);
    }

    // This runs after a failed assertion too, so a test that stops with developer mode on does not
    // affect the next one.
    void TearDown() override { KcDeveloperMode::Enable(m_developer); }

    // The engine's text files end their lines with CR LF.
    void WriteTable(const std::string& name, std::initializer_list<std::string> lines) const
    {
        // The last line also gets its CR LF. Writing the same name again replaces the file, which
        // some tests do between two calls of Add.
        std::string content;
        for (const std::string& line : lines)
            content += line + "\r\n";
        m_folder.Write("text/" + name + ".csv", content);
    }

    void ExpectTexts(const KcLocalisedText& text, std::initializer_list<sExpectedText> cases) const
    {
        for (const sExpectedText& expected : cases) {
            EXPECT_STREQ(text.Field(expected.key, 0), expected.column0) << expected.key;
            EXPECT_STREQ(text.Field(expected.key, 1), expected.column1) << expected.key;
        }
    }

    // In developer mode a missing key comes back framed.
    void ExpectMissing(const KcLocalisedText& text, std::initializer_list<const char*> keys) const
    {
        // Without the frame, a missing key could not be told from a text equal to its own name.
        // Keys given here must not contain a plus sign, since Field splits column 0 lookups at it.
        // Developer mode is off afterwards, whatever it was before.
        KcDeveloperMode::Enable(true);
        for (const char* key : keys) {
            KcString lower(key);
            lower.MakeLowerCase();
            EXPECT_STREQ(text.Field(key, 0), "*" + lower + "*") << key;
        }
        KcDeveloperMode::Enable(false);
    }

    KcTempFolder m_folder;
    cText m_text;
    bool m_developer = true;
};

// The archive form of a non-empty string: its length with the terminator,
// flagged narrow, then the characters and the terminator.
std::string ArchiveString(const std::string& text)
{
    // The top bit is the narrow flag and the rest counts the characters and the terminator,
    // highest byte first. For "csv:/text/names", 15 characters give 16, so the header is 80 00 00
    // 10.
    const unsigned header = static_cast<unsigned>(text.size() + 1) | 0x80000000u;
    std::string bytes;
    for (int shift = 24; shift >= 0; shift -= 8)
        bytes += static_cast<char>((header >> shift) & 0xFF);
    return bytes + text + std::string(1, '\0');
}

std::string StoredSources(KcLocalisedText& text)
{
    // Opening for writing with no buffer and size 0 starts an empty memory file. The content is
    // read while the archive still exists, so the bytes must have reached the file by then.
    KcInspectedMemoryFile file;
    EXPECT_TRUE(file.Open(nullptr, KiFile::mode_write, 0, false));
    KcFileArchive archive(&file, KcArchive::Store);
    text.Serialise(archive);
    return file.Content();
}

void LoadSources(KcLocalisedText& text, const std::string& bytes)
{
    // Loading adds to what the table already lists; it does not clear it first.
    KcMemoryFileOver file(bytes);
    KcFileArchive archive(&file.File(), KcArchive::Load);
    text.Serialise(archive);
}

bool HasLoadTimer(const char* name)
{
    // Looks at the direct children of the load timer and does not search deeper.
    KcStatistic* root = KcStatisticRegistry::Instance().LoadTimer();
    for (unsigned i = 0; i < root->ChildrenCount(); ++i) {
        if (std::string(root->NthChild(i)->Name()) == name)
            return true;
    }
    return false;
}
}  // namespace

TEST_F(LocalisedTextTest, LinesGiveAKeyAndUpToTwoColumnsByTheQuotingRules)
{
    WriteTable("rules", {
                            "Greeting,Hello",
                            "Title,\"Hello, world\",Second",
                            "k,a,b,c",
                            "lone,\"unterminated, text",
                            "said,He said \"hi\" there,x",
                            "stray,a\"b\"c,d\"e\"",
                            "last,plain,\"quoted\"",
                            "\"Quoted Key\",v",
                            "Mixed Case,  Keeps Blanks  ",
                            "gap,,second",
                            "trailing,one,",
                        });
    m_text.Add("csv:/text/rules");
    // Keys match in any case. In the first column a closed pair of quotes keeps just the text
    // inside: a"b"c gives b. In the last column d"e" gives de, so the text before the quote stays.
    // An unclosed quote does not protect a comma, so the lone line splits in two. Of k,a,b,c the
    // first two columns are kept.
    ExpectTexts(m_text, {
                            {"GREETING", "Hello", ""},
                            {"title", "Hello, world", "Second"},
                            {"k", "a", "b"},
                            {"lone", "unterminated", " text"},
                            {"said", "hi", "x"},
                            {"stray", "b", "de"},
                            {"last", "plain", "quoted"},
                            {"quoted key", "v", ""},
                            {"mixed case", "  Keeps Blanks  ", ""},
                            {"gap", "", "second"},
                            {"trailing", "one", ""},
                        });
}

TEST_F(LocalisedTextTest, CommentsEmptyLinesAndBareKeysDefineNothing)
{
    WriteTable("sparse", {";comment,text", "", "bare", "comma,", "kept,yes"});
    m_text.Add("csv:/text/sparse");
    // A key whose single column is empty counts as bare, unlike gap in the test above, where a
    // second column follows. The kept line shows that reading goes on after the skipped ones.
    ExpectMissing(m_text, {";comment", "bare", "comma"});
    EXPECT_STREQ(m_text.Field("kept", 0), "yes");
}

TEST_F(LocalisedTextTest, UnreadableLinesAreSkippedAndLineFeedsDropped)
{
    // A CR without LF spoils its line, so broken and Z define nothing. A lone LF is dropped and
    // the line goes on, giving ab. The last line has no line end and is still read.
    m_folder.Write("text/odd.csv", "x,1\r\nbroken\rZ\r\nsplit,a\nb\r\ny,2");
    m_text.Add("csv:/text/odd");
    ExpectTexts(m_text, {{"x", "1", ""}, {"split", "ab", ""}, {"y", "2", ""}});
    ExpectMissing(m_text, {"broken", "z"});
}

TEST_F(LocalisedTextTest, MissingKeysComeBackLowerCasedAndFramedInDeveloperMode)
{
    WriteTable("names", {"a,Alpha", "b,Beta", "c,Gamma,Third"});
    m_text.Add("csv:/text/names");
    struct sCase
    {
        const char* key;
        const char* plain;
        const char* developer;
    };
    // Column 0 lookups are split at plus signs and the parts joined. In "a+ +b" the middle part is
    // one blank and stays a blank, while two blanks are looked up as a key and framed when
    // missing. Empty parts add nothing, so "++c+" gives just Gamma.
    const sCase cases[] = {
        {"a+ +b", "Alpha Beta", "Alpha Beta"},
        {"a++b", "AlphaBeta", "AlphaBeta"},
        {"A+zz", "Alphazz", "Alpha*zz*"},
        {"++c+", "Gamma", "Gamma"},
        {"a+  +b", "Alpha  Beta", "Alpha*  *Beta"},
        {"Missing", "missing", "*missing*"},
        {"", "", ""},
    };
    for (bool developer : {false, true}) {
        KcDeveloperMode::Enable(developer);
        for (const sCase& c : cases)
            EXPECT_STREQ(m_text.Field(c.key, 0), developer ? c.developer : c.plain) << c.key;
        // Other columns are never joined nor framed.
        EXPECT_STREQ(m_text.Field("Missing", 1), "");
        EXPECT_STREQ(m_text.Field("a+c", 1), "");
        EXPECT_STREQ(m_text.Field("C", 1), "Third");
        // A column outside the table, above or below, gives an empty text and not the key.
        EXPECT_STREQ(m_text.Field("c", 2), "");
        EXPECT_STREQ(m_text.Field("c", -1), "");
    }
}

TEST_F(LocalisedTextTest, AKeyMetAgainTakesOnlyTheColumnsItsNewLineGives)
{
    WriteTable("first", {"k,One,Two", "same,Old,Kept", "SAME,New"});
    WriteTable("second", {"K,Uno"});
    m_text.Add("csv:/text/first");
    m_text.Add("csv:/text/second");
    // Uno replaces One, but Two stays because the new line gives no second column. Lines repeated
    // within one file follow the same rule as lines from a later file.
    ExpectTexts(m_text, {{"k", "Uno", "Two"}, {"same", "New", "Kept"}});
}

TEST_F(LocalisedTextTest, ASourceIsReadOnceByItsExactText)
{
    WriteTable("names", {"k,Before"});
    m_text.Add("csv:/text/names");
    WriteTable("names", {"k,After"});
    m_text.Add("csv:/text/names");
    // The second Add finds its source listed and does not read the changed file.
    EXPECT_STREQ(m_text.Field("k", 0), "Before");

    // Sources are compared by exact text, so this spelling counts as a new one. The file is still
    // found under its lower-case name, and its line overwrites the old text.
    m_text.Add("csv:/TEXT/Names");
    EXPECT_STREQ(m_text.Field("k", 0), "After");
}

TEST_F(LocalisedTextTest, ASourceWithoutAFileStaysListedAndIsNotReadLater)
{
    // The source is listed although its file does not exist yet. That is why the second Add is
    // ignored even with the file in place.
    m_text.Add("csv:/text/later");
    WriteTable("later", {"k,Late"});
    m_text.Add("csv:/text/later");
    EXPECT_STREQ(m_text.Field("k", 0), "k");
    // The list starts with a four-byte count, highest byte first. The explicit length 4 is needed
    // because the literal begins with zero bytes.
    EXPECT_EQ(StoredSources(m_text), std::string("\0\0\0\1", 4) + ArchiveString("csv:/text/later"));
}

TEST_F(LocalisedTextTest, RemovingASourceDeletesEveryKeyItsFileNames)
{
    WriteTable("base", {"k,Base", "only,Here", "bare"});
    WriteTable("patch", {"k,Patched", "other,Stays"});
    WriteTable("unlisted", {"other,Unlisted"});
    m_text.Add("csv:/text/base");
    m_text.Add("csv:/text/patch");

    // Removal goes by key name, not by who supplied the text. k is deleted although its current
    // text came from patch, and no earlier text comes back.
    m_text.Remove("csv:/text/base");
    ExpectMissing(m_text, {"k", "only"});
    EXPECT_STREQ(m_text.Field("other", 0), "Stays");

    // This source was never added, so removing it must not touch other, even though its file names
    // that key.
    m_text.Remove("csv:/text/unlisted");
    EXPECT_STREQ(m_text.Field("other", 0), "Stays");

    // Unlinked: a second Add reads the file again.
    m_text.Add("csv:/text/base");
    EXPECT_STREQ(m_text.Field("k", 0), "Base");
}

TEST_F(LocalisedTextTest, TheSourceListTravelsThroughAnArchive)
{
    WriteTable("names", {"k,Name"});
    WriteTable("email", {"e,Mail"});
    m_text.Add("csv:/text/names");
    m_text.Add("csv:/text/email");
    const std::string stored = StoredSources(m_text);
    EXPECT_EQ(stored, std::string("\0\0\0\2", 4) + ArchiveString("csv:/text/names") + ArchiveString("csv:/text/email"));

    cText restored;
    WriteTable("hud", {"h,Hud"});
    restored.Add("csv:/text/hud");
    restored.Add("csv:/text/names");
    // The stored list holds names and email. names is already listed and is not added twice, so
    // email alone joins the end and the order becomes hud, names, email.
    LoadSources(restored, stored);
    ExpectTexts(restored, {{"k", "Name", ""}, {"e", "Mail", ""}, {"h", "Hud", ""}});
    EXPECT_EQ(StoredSources(restored), std::string("\0\0\0\3", 4) + ArchiveString("csv:/text/hud") +
                                           ArchiveString("csv:/text/names") + ArchiveString("csv:/text/email"));
}

TEST_F(LocalisedTextTest, ADamagedSourceCountAddsNothing)
{
    WriteTable("names", {"k,Name"});
    // The count reads 0x00100000, or 1048576 sources, but a single string follows. The load must
    // fail as a whole, without keeping even the one complete name.
    const std::string bytes = std::string("\0\x10\0\0", 4) + ArchiveString("csv:/text/names");
    EXPECT_EQ(ErrorOf([&] { LoadSources(m_text, bytes); }), static_cast<unsigned>(error_archive_read_past_end));
    EXPECT_EQ(StoredSources(m_text), std::string(4, '\0'));
    EXPECT_STREQ(m_text.Field("k", 0), "k");
}

TEST_F(LocalisedTextTest, TotalMemoryMeasuresTheArchiveFormWithoutWritingAFile)
{
    EXPECT_EQ(m_text.TotalMemory(), 12u);
    // A non-empty string takes a four-byte header, its characters and a terminator, so "Hi" takes
    // 7 bytes; an empty one takes 4. The two keys come to 21 and 28 bytes, 61 with the header. The
    // x is a third column and adds nothing.
    WriteTable("names", {"k,Hi,,x", "Long,abcdefghij"});
    m_text.Add("csv:/text/names");
    // Header 12; "k": 6 + count 4 + "Hi" 7 + "" 4; "long": 9 + count 4 + 15.
    EXPECT_EQ(m_text.TotalMemory(), 12u + 21u + 28u);
    EXPECT_FALSE(m_folder.Exists("localised_text.tmp"));
}

TEST_F(LocalisedTextTest, ACopyKeepsItsOwnTableAndSources)
{
    WriteTable("names", {"k,Name"});
    m_text.Add("csv:/text/names");
    cText copy(m_text);
    // Removing from the original after the copy was made must reach neither the texts nor the
    // source list of the copy.
    m_text.Remove("csv:/text/names");
    EXPECT_STREQ(copy.Field("k", 0), "Name");
    EXPECT_EQ(StoredSources(copy), std::string("\0\0\0\1", 4) + ArchiveString("csv:/text/names"));
}

TEST_F(LocalisedTextTest, TheSingleTableAnswersStringAndTimesItsLoads)
{
    // This test uses the table shared by the whole program. The unusual key avoids clashes with
    // other texts, and the source is removed at the end so that nothing stays behind.
    WriteTable("single", {"LocalisedTextTestKey,Shared"});
    KcLocalisedText::Instance().Add("csv:/text/single");
    EXPECT_TRUE(HasLoadTimer("Localised text load"));
    EXPECT_STREQ(KcLocalisedText::String("localisedtexttestkey"), "Shared");
    KcLocalisedText::Instance().Remove("csv:/text/single");
    EXPECT_STREQ(KcLocalisedText::String("LocalisedTextTestKey"), "localisedtexttestkey");
}
