/*
 * Checks KcINIFile from end to end: parsing text into sections, keys and value arrays, typed
 * getters and setters, removal, copying and saving. Most tests turn the table into nested standard
 * maps with TableOf and compare it with a literal, which makes them independent of hash order.
 * Loaded and Saved pass text through memory files, while the tests that save by name use a
 * temporary folder. The recurring rule is that each key holds an array of strings, a plain key
 * being an array of one, and that conversion to numbers, vectors or colours happens when a value
 * is asked for.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "engine/resources/FileTesting.h"
#include "engine/resources/INIFile.h"

namespace
{

using Values = std::vector<std::string>;
using Keys = std::map<std::string, Values>;
using Table = std::map<std::string, Keys>;
using Vector = KcGenericVector<float>;

// Copies the table into sorted maps. Indexing creates the entry before the inner loop runs, so
// sections without keys and keys without values show up too, and tests can tell them from missing
// ones.
Table TableOf(const KcINIFile& ini)
{
    Table table;
    KcMapIterator<KcString, KcINIFile::KeyTable> sections(ini.Sections());
    for (sections.First(); !sections.IsDone(); sections.Next()) {
        Keys& keys = table[sections.Key().CString()];
        KcMapIterator<KcString, KcINIFile::Values> it(sections.Current());
        for (it.First(); !it.IsDone(); it.Next()) {
            Values& values = keys[std::string(it.Key(), it.Key().Length())];
            for (unsigned i = 0; i < it.Current().Count(); ++i) {
                values.emplace_back(it.Current()[i].CString());
            }
        }
    }
    return table;
}

// Loads on top of whatever the table already holds, which lets a test call it repeatedly to check
// merging.
void LoadInto(KcINIFile& ini, const std::string& text)
{
    KcMemoryFileOver file(text);
    EXPECT_TRUE(ini.Load(&file.File()));
}

KcINIFile Loaded(const std::string& text)
{
    KcINIFile ini;
    LoadInto(ini, text);
    return ini;
}

std::string Saved(const KcINIFile& ini)
{
    KcInspectedMemoryFile file;
    EXPECT_TRUE(file.Open(nullptr, KiFile::mode_write, 0, false));
    EXPECT_TRUE(ini.Save(&file));
    return file.Content();
}

// One line of INI text and what it should store in a section that is otherwise empty.
struct LineCase
{
    const char* line;
    const char* key;  // null: nothing is stored
    Values values;
};

void PrintTo(const LineCase& c, std::ostream* os)
{
    *os << '"' << c.line << '"';
}

class INIFileLineTest : public testing::TestWithParam<LineCase>
{};

TEST_P(INIFileLineTest, StoresWhatTheLineDefines)
{
    const LineCase& c = GetParam();
    // The section itself is expected even when the line stores nothing, because its header line
    // alone creates it.
    Table expected{{"S", {}}};
    if (c.key) {
        expected["S"][c.key] = c.values;
    }
    EXPECT_EQ(TableOf(Loaded(std::string("[S]\r\n") + c.line + "\r\n")), expected) << "line: " << c.line;
}

// An unquoted value runs to the end of its line, with trailing blanks and semicolons kept, but a
// quote cuts it: a"b gives a. The first equals sign splits the line, so later ones belong to the
// value. A missing closing bracket is tolerated, while extra text between key and equals sign is
// not. The index 4294967297 is 2^32 + 1 and would pass as 1 if it were cut to 32 bits; the longest
// one does not fit in 64 bits either.
INSTANTIATE_TEST_SUITE_P(
    Lines, INIFileLineTest,
    testing::Values(LineCase{"key=7", "key", {"7"}}, LineCase{"key   =   7", "key", {"7"}},
                    LineCase{"key\t=\tv", "key", {"v"}}, LineCase{"   key = v", "key", {"v"}},
                    LineCase{"key = value ; comment", "key", {"value ; comment"}},
                    LineCase{"key = \"a b\" ; c", "key", {"a b"}}, LineCase{"key = \"  kept\"", "key", {"  kept"}},
                    LineCase{"key = \"open", "key", {"open"}}, LineCase{"key =   trailing  ", "key", {"trailing  "}},
                    LineCase{"key = a\tb", "key", {"a\tb"}}, LineCase{"key = a\"b", "key", {"a"}},
                    LineCase{"key = ", "key", {""}}, LineCase{"key = \"\"", "key", {""}},
                    LineCase{"key = a = b", "key", {"a = b"}},
                    // Without '=' the whole line is the key.
                    LineCase{"flag", "flag", {""}}, LineCase{"  ; note", "; note", {""}},
                    LineCase{"Keyboard , Escape", "Keyboard , Escape", {""}},
                    // Comments are only in column 1; blanks and malformed lines store nothing.
                    LineCase{"; note", nullptr, {}}, LineCase{";key = v", nullptr, {}}, LineCase{"", nullptr, {}},
                    LineCase{" \t ", nullptr, {}}, LineCase{"= v", nullptr, {}}, LineCase{"key x = v", nullptr, {}},
                    LineCase{"key[1] x = v", nullptr, {}},
                    // Numbered keys.
                    LineCase{"key [2] = x", "key", {"", "", "x"}}, LineCase{"key[1]=x", "key", {"", "x"}},
                    LineCase{"key[] = x", "key", {"x"}}, LineCase{"key[abc] = x", "key", {"x"}},
                    LineCase{"key[2 = x", "key", {"", "", "x"}}, LineCase{"key[0] = \"a b\"", "key", {"a b"}},
                    // Indices outside [0, 65535] are refused, however large.
                    LineCase{"key[-1] = x", nullptr, {}}, LineCase{"key[65536] = x", nullptr, {}},
                    LineCase{"key[4294967296] = x", nullptr, {}}, LineCase{"key[4294967297] = x", nullptr, {}},
                    LineCase{"key[99999999999999999999] = x", nullptr, {}}));

TEST(INIFileTest, LargestIndexIsAcceptedAndAppendingBeyondItIsRefused)
{
    // The first line makes 65536 values, so appending would need index 65536, one past the limit,
    // and must leave the array as it is.
    const KcINIFile ini = Loaded("[S]\r\nkey[65535] = last\r\nkey[] = beyond\r\n");
    EXPECT_EQ(ini.CountNumber("S", "key"), 65536u);
    EXPECT_EQ(ini.NumberedString("S", "key", 65535, "-"), KcString("last"));
    EXPECT_EQ(ini.NumberedString("S", "key", 0, "-"), KcString(""));
}

TEST(INIFileTest, AppendedAndNumberedValuesFillOneArray)
{
    // An index beyond the end fills the gap with empty strings, so name[5] after two values leaves
    // 2 to 4 empty. Empty brackets append after the current last value: list[1] makes two entries,
    // so z goes to index 2. A key without brackets replaces its value, which leaves only the
    // second count.
    const KcINIFile ini = Loaded("[Ships]\r\nname[] = a\r\nname[] = b\r\nname[5] = f\r\n"
                                 "count = 1\r\ncount = 2\r\nlist[1] = y\r\nlist[] = z\r\nlist[0] = x\r\n");
    EXPECT_EQ(TableOf(ini),
              (Table{{"Ships", {{"name", {"a", "b", "", "", "", "f"}}, {"count", {"2"}}, {"list", {"x", "y", "z"}}}}}));
}

TEST(INIFileTest, SectionLines)
{
    // A section name ends at the first blank or bracket, so "Two Words" is stored as Two. A header
    // with no name changes nothing, and b and c go on into Two. Names are case sensitive, and
    // naming Class a second time returns to the existing section, even with leading blanks and no
    // closing bracket.
    const KcINIFile ini = Loaded("early = dropped\r\n"
                                 "[Two Words]\r\na = 1\r\n"
                                 "[]\r\nb = 2\r\n"
                                 "[ Blank]\r\nc = 3\r\n"
                                 "[Class] trailing\r\nd = 4\r\n"
                                 "[class]\r\ne = 5\r\n"
                                 "  [Class\r\nf = 6\r\n"
                                 "[Empty]\r\n");
    EXPECT_EQ(TableOf(ini), (Table{{"Two", {{"a", {"1"}}, {"b", {"2"}}, {"c", {"3"}}}},
                                   {"Class", {{"d", {"4"}}, {"f", {"6"}}}},
                                   {"class", {{"e", {"5"}}}},
                                   {"Empty", {}}}));
}

TEST(INIFileTest, LineEnds)
{
    // A lone LF does not end a line; the last line needs no line end; a CR
    // without LF is a read error that ends the load with what was read.
    EXPECT_EQ(TableOf(Loaded("[S]\r\na = 1\nb = 2\r\nlast = v")), (Table{{"S", {{"a", {"1"}}, {"last", {"v"}}}}}));
    EXPECT_EQ(TableOf(Loaded("[S]\r\nflag")), (Table{{"S", {{"flag", {""}}}}}));
    // With no equals sign the LF stays inside the key. In the first check it ended the value at 1
    // instead, and the rest of that line was lost.
    EXPECT_EQ(TableOf(Loaded("[S]\r\nflag\nother\r\n")), (Table{{"S", {{"flag\nother", {""}}}}}));
    EXPECT_EQ(TableOf(Loaded("[S]\r\na = 1\r\nb = 2\rc = 3\r\n")), (Table{{"S", {{"a", {"1"}}}}}));
    EXPECT_EQ(TableOf(Loaded("")), Table{});
}

// Keys named again are replaced, keys not named again stay, and new sections are added.
TEST(INIFileTest, LoadMergesIntoTheTable)
{
    KcINIFile ini = Loaded("[S]\r\na = 1\r\nb = 2\r\n");
    LoadInto(ini, "[S]\r\nb = 3\r\n[T]\r\nc = 4\r\n");
    EXPECT_EQ(TableOf(ini), (Table{{"S", {{"a", {"1"}}, {"b", {"3"}}}}, {"T", {{"c", {"4"}}}}}));
}

// A null pointer and a file that was never opened both count as a successful load of nothing, so
// the return value does not tell a caller that data was read.
TEST(INIFileTest, LoadWithoutFileLeavesTableEmpty)
{
    KcINIFile ini;
    EXPECT_TRUE(ini.Load(nullptr));
    KcMemoryFile closed;
    EXPECT_TRUE(ini.Load(&closed));
    EXPECT_EQ(TableOf(ini), Table{});
}

TEST(INIFileTest, QueriesOnMissingAndEmptyKeys)
{
    const KcINIFile ini = Loaded("[S]\r\nflag\r\nkey = v\r\nlist[2] = z\r\n[Empty]\r\n");
    EXPECT_TRUE(ini.ContainsSection("Empty"));
    EXPECT_FALSE(ini.ContainsSection("s"));
    EXPECT_TRUE(ini.ContainsKey("S", "flag"));
    // A key can be present without being defined: DefinesKey also wants the first value to be
    // non-empty. That is why list fails it below, although index 2 holds z.
    EXPECT_FALSE(ini.DefinesKey("S", "flag"));
    EXPECT_TRUE(ini.DefinesKey("S", "key"));
    EXPECT_FALSE(ini.DefinesKey("S", "list"));
    EXPECT_FALSE(ini.ContainsKey("S", "KEY"));
    EXPECT_FALSE(ini.ContainsKey("Missing", "key"));
    EXPECT_EQ(ini.CountNumber("S", "list"), 3u);
    EXPECT_EQ(ini.CountNumber("S", "missing"), 0u);
    EXPECT_EQ(ini.CountNumber("Missing", "key"), 0u);
    EXPECT_EQ(ini.StringKeys("S", "list").Count(), 3u);
    EXPECT_EQ(ini.StringKeys("Missing", "list").Count(), 0u);
    EXPECT_EQ(ini.String("S", "key", "d"), KcString("v"));
    // The default stands in for a value that is missing, not for one that is empty. An empty
    // string is returned as it is, while index 3 of a three-value array gets the default.
    EXPECT_EQ(ini.String("S", "flag", "d"), KcString(""));
    EXPECT_EQ(ini.String("S", "list", "d"), KcString(""));
    EXPECT_EQ(ini.NumberedString("S", "list", 3, "d"), KcString("d"));
    EXPECT_EQ(ini.String("Missing", "key", "d"), KcString("d"));
    EXPECT_EQ(ini.Integer("S", "missing", -4), -4);
    EXPECT_EQ(ini.NumberedInteger("S", "key", 1, 9), 9);
    EXPECT_TRUE(ini.Boolean("Empty", "x", true));
    EXPECT_EQ(ini.Float("S", "missing", 2.5f), 2.5f);
}

// Text is stored as read and converted by each getter. A leading number counts and the rest is
// ignored, so 42abc gives 42; text with no number gives 0 and not the default, since the value
// does exist. The word true therefore reads as false, while 2 and -1 read as true.
TEST(INIFileTest, NumbersAndBooleansConvertOnEachGet)
{
    const KcINIFile ini = Loaded("[S]\r\nv[] = 42abc\r\nv[] = abc\r\nv[] = -7\r\nv[] = 0.5\r\n"
                                 "b[] = true\r\nb[] = 1\r\nb[] = 2\r\nb[] = 0\r\nb[] = -1\r\n");
    EXPECT_EQ(ini.Integer("S", "v", 99), 42);
    EXPECT_EQ(ini.NumberedInteger("S", "v", 1, 99), 0);
    EXPECT_EQ(ini.NumberedInteger("S", "v", 2, 99), -7);
    EXPECT_EQ(ini.NumberedFloat("S", "v", 3, 99.0f), 0.5f);
    EXPECT_EQ(ini.NumberedFloat("S", "v", 1, 99.0f), 0.0f);
    const bool expected[] = {false, true, true, false, true};
    for (unsigned i = 0; i < 5; ++i) {
        // The default passed in is the opposite of the expected answer, so a getter that wrongly
        // fell back to it would fail.
        EXPECT_EQ(ini.NumberedBoolean("S", "b", i, !expected[i]), expected[i]) << i;
    }
}

// A text and the vector it should give; expected is ignored when parsed is false, because the
// fallback is then due.
struct VectorCase
{
    const char* text;
    bool parsed;
    Vector expected;
};

void PrintTo(const VectorCase& c, std::ostream* os)
{
    *os << '"' << c.text << '"';
}

class INIFileVectorTest : public testing::TestWithParam<VectorCase>
{};

// Stores the text as it is and reads it both as a vector and as a colour, which must agree
// component by component. The negative fallback equals none of the listed results, so a fallback
// cannot pass for a parsed value.
TEST_P(INIFileVectorTest, VectorsAndColoursParseTheSameText)
{
    const VectorCase& c = GetParam();
    KcINIFile ini;
    ini.SetValue("S", "v", c.text);
    const Vector fallback(-1.0f, -2.0f, -3.0f);
    const Vector expected = c.parsed ? c.expected : fallback;
    EXPECT_EQ(ini.Vector("S", "v", fallback), expected) << "text: " << c.text;
    EXPECT_EQ(ini.NumberedColour("S", "v", 0, KcColour(fallback.x, fallback.y, fallback.z)),
              KcColour(expected.x, expected.y, expected.z))
        << "text: " << c.text;
}

// Blanks may come first, but the text must then open with a bracket or the fallback is used. Once
// it has, bad content gives zeros and not the fallback. Components that are missing repeat the
// last one: (5) gives 5, 5, 5 and (1,2) gives 1, 2, 2. A blank before a comma costs a component,
// so in (1 ,2,3) y reads as 0 and the 2 lands in z. The cases (1, with and without a trailing
// blank differ for a similar reason.
INSTANTIATE_TEST_SUITE_P(
    Texts, INIFileVectorTest,
    testing::Values(VectorCase{"(0.5,1,2)", true, {0.5f, 1, 2}}, VectorCase{"  ( 1, 2,\t3) tail", true, {1, 2, 3}},
                    VectorCase{"(5)", true, {5, 5, 5}}, VectorCase{"(1,2)", true, {1, 2, 2}},
                    VectorCase{"(1 ,2,3)", true, {1, 0, 2}}, VectorCase{"(1,2,3,4)", true, {1, 2, 3}},
                    VectorCase{"(-1e2,.25,+3)", true, {-100, 0.25f, 3}}, VectorCase{"()", true, {0, 0, 0}},
                    VectorCase{"(", true, {0, 0, 0}}, VectorCase{"(a,b,c)", true, {0, 0, 0}},
                    VectorCase{"(1,", true, {1, 1, 1}}, VectorCase{"(1, ", true, {1, 0, 0}},
                    VectorCase{"1,2,3", false, {}}, VectorCase{"", false, {}}, VectorCase{"x(1,2,3)", false, {}}));

TEST(INIFileTest, VectorGettersFallBackForMissingValues)
{
    KcINIFile ini;
    // Writing index 1 leaves an empty string at index 0. That value exists but does not parse as a
    // vector, so the plain getter falls back just as it does for a missing one.
    ini.SetValue("S", "v", 1u, "(1,2,3)");
    const Vector fallback(7, 8, 9);
    EXPECT_EQ(ini.Vector("S", "v", fallback), fallback);
    EXPECT_EQ(ini.NumberedVector("S", "v", 1, fallback), Vector(1, 2, 3));
    EXPECT_EQ(ini.NumberedVector("S", "v", 2, fallback), fallback);
    EXPECT_EQ(ini.Colour("Missing", "v", KcColour::Red()), KcColour::Red());
}

TEST(INIFileTest, SettersFormatTheirValues)
{
    KcINIFile ini;
    // Floats are written in their short form, 0.1 and 1.5e+10, and booleans as 1 and 0, the digits
    // that the boolean getter understands.
    ini.SetValue("S", "int", -5);
    ini.SetValue("S", "true", true);
    ini.SetValue("S", "false", false);
    ini.SetValue("S", "float", 0.1f);
    ini.SetValue("S", "big", 1.5e10f);
    ini.SetValue("S", "vector", Vector(1, 2.5f, -3));
    ini.SetValue("S", "colour", KcColour(1.0f, 0.0f, 0.5f));
    // A string literal converts to bool more readily than to a string class, so without an
    // overload of its own this would be stored as 1.
    ini.SetValue("S", "literal", "text");
    ini.SetValue("S", "string", KcString("a b"));
    EXPECT_EQ(TableOf(ini), (Table{{"S",
                                    {{"int", {"-5"}},
                                     {"true", {"1"}},
                                     {"false", {"0"}},
                                     {"float", {"0.1"}},
                                     {"big", {"1.5e+10"}},
                                     {"vector", {"(1,2.5,-3)"}},
                                     {"colour", {"(1,0,0.5)"}},
                                     {"literal", {"text"}},
                                     {"string", {"a b"}}}}}));
    EXPECT_EQ(ini.Vector("S", "vector", Vector(0, 0, 0)), Vector(1, 2.5f, -3));
}

// The new value comes out of the very array that the call rewrites, so it has to be taken before
// the old values are cleared or moved. The second call grows an array of one to ten entries and
// must still find x to put at index 9.
TEST(INIFileTest, SetValueReplacesEveryValueAndMayTakeOneOfThem)
{
    KcINIFile ini = Loaded("[S]\r\nk[] = a\r\nk[] = b\r\nk[] = c\r\none = x\r\n");
    ini.SetValue("S", "k", ini.StringKeys("S", "k")[2]);
    ini.SetValue("S", "one", 9u, ini.StringKeys("S", "one")[0]);
    EXPECT_EQ(TableOf(ini), (Table{{"S", {{"k", {"c"}}, {"one", {"x", "", "", "", "", "", "", "", "", "x"}}}}}));
}

TEST(INIFileTest, IndexedSetValueGrowsWithEmptyGaps)
{
    KcINIFile ini;
    ini.SetValue("S", "k", 2u, 7);
    ini.SetValue("S", "k", 0u, KcColour::Green());
    // Copies the 7 from index 2 to index 4, growing the array again. Index 2 is overwritten next,
    // and the 7 at index 4 must not change with it.
    ini.SetValue("S", "k", 4u, ini.StringKeys("S", "k")[2]);
    ini.SetValue("S", "k", 2u, 0.25f);
    ini.SetValue("S", "k", 1u, false);
    ini.SetValue("S", "k", 3u, Vector(1, 2, 3));
    EXPECT_EQ(TableOf(ini), (Table{{"S", {{"k", {"(0,1,0)", "0", "0.25", "(1,2,3)", "7"}}}}}));
}

TEST(INIFileTest, ArraySettersWriteOneValuePerElement)
{
    // Four old values are there so that the shorter array of two shows it replaces them all and
    // leaves no tail behind.
    KcINIFile ini = Loaded("[S]\r\ni[] = x\r\ni[] = x\r\ni[] = x\r\ni[] = x\r\n");
    KcArray<int> ints;
    ints.Add(1);
    ints.Add(-2);
    KcArray<bool> bools;
    bools.Add(true);
    bools.Add(false);
    KcArray<float> floats;
    floats.Add(0.5f);
    KcArray<Vector> vectors;
    vectors.Add(Vector(1, 2, 3));
    vectors.Add(Vector(0, -1, 0.5f));
    KcArray<KcColour> colours;
    colours.Add(KcColour::Yellow());
    KcArray<KcString> strings;
    strings.Add("a");
    strings.Add("");
    strings.Add("c d");
    ini.SetValue("S", "i", ints);
    ini.SetValue("S", "b", bools);
    ini.SetValue("S", "f", floats);
    ini.SetValue("S", "v", vectors);
    ini.SetValue("S", "c", colours);
    ini.SetValue("S", "s", strings);
    // An empty array still creates the key, holding no values, which differs from a key with one
    // empty string.
    ini.SetValue("S", "none", KcArray<int>());
    EXPECT_EQ(TableOf(ini), (Table{{"S",
                                    {{"i", {"1", "-2"}},
                                     {"b", {"1", "0"}},
                                     {"f", {"0.5"}},
                                     {"v", {"(1,2,3)", "(0,-1,0.5)"}},
                                     {"c", {"(1,1,0)"}},
                                     {"s", {"a", "", "c d"}},
                                     {"none", {}}}}}));
    EXPECT_EQ(ini.NumberedVector("S", "v", 1, Vector(9, 9, 9)), Vector(0, -1, 0.5f));
}

TEST(INIFileTest, Removal)
{
    KcINIFile ini = Loaded("[S]\r\nk[] = a\r\nk[] = b\r\nk[] = c\r\nk[] = d\r\nother = o\r\n[T]\r\nt = 1\r\n");
    // Later values move down to close the gap, so a, b, c, d without index 1 is a, c, d.
    ini.RemoveNumbered("S", "k", 1);
    EXPECT_EQ(TableOf(ini)["S"]["k"], (Values{"a", "c", "d"}));
    ini.RemoveNumbered("S", "k", 2);
    // The same call again finds only two values, so index 2 is out of range and nothing happens.
    // Missing keys and sections are ignored in the same way.
    ini.RemoveNumbered("S", "k", 2);
    ini.RemoveNumbered("S", "missing", 0);
    ini.RemoveNumbered("Missing", "k", 0);
    EXPECT_EQ(TableOf(ini)["S"]["k"], (Values{"a", "c"}));
    ini.RemoveNumbered("S", "k", 0);
    ini.RemoveNumbered("S", "k", 0);
    // Taking out the last value keeps the key. ContainsKey is asked because the map lookup used
    // above would give an empty list for a missing key as well.
    EXPECT_TRUE(ini.ContainsKey("S", "k"));
    EXPECT_EQ(ini.CountNumber("S", "k"), 0u);
    // The emptied slots hold nothing once they are reached again.
    ini.SetValue("S", "k", 1u, "z");
    EXPECT_EQ(TableOf(ini)["S"]["k"], (Values{"", "z"}));

    // Removing the keys one by one leaves the section behind; it takes RemoveSection to drop it.
    ini.Remove("S", "k");
    ini.Remove("S", "other");
    ini.Remove("Missing", "k");
    EXPECT_TRUE(ini.ContainsSection("S"));
    ini.RemoveSection("T");
    ini.RemoveSection("Missing");
    EXPECT_EQ(TableOf(ini), (Table{{"S", {}}}));
}

// Each of the three tables is changed in its own way after copying, so shared storage would show
// up in at least one comparison. Assignment must also discard what the target held: once S is
// removed from it, a leftover Old section would keep it from being empty.
TEST(INIFileTest, CopiesAreDeep)
{
    KcINIFile original = Loaded("[S]\r\nk[] = a\r\nk[] = b\r\n");
    KcINIFile copy(original);
    KcINIFile assigned;
    assigned.SetValue("Old", "x", 1);
    assigned = original;
    copy.SetValue("S", "k", 1u, "changed");
    assigned.RemoveSection("S");
    original.SetValue("S", "new", 1);
    EXPECT_EQ(TableOf(copy), (Table{{"S", {{"k", {"a", "changed"}}}}}));
    EXPECT_EQ(TableOf(assigned), Table{});
    EXPECT_EQ(TableOf(original), (Table{{"S", {{"k", {"a", "b"}}, {"new", {"1"}}}}}));
}

// The values of one key and the key lines they should be saved as, without the section header and
// the blank line that ends the block.
struct SaveCase
{
    const char* name;
    Values values;
    const char* bytes;
};

void PrintTo(const SaveCase& c, std::ostream* os)
{
    *os << c.name;
}

class INIFileSaveTest : public testing::TestWithParam<SaveCase>
{};

TEST_P(INIFileSaveTest, WritesKeyLines)
{
    const SaveCase& c = GetParam();
    KcINIFile ini;
    KcArray<KcString> values;
    for (const std::string& v : c.values) {
        values.Add(v.c_str());
    }
    ini.SetValue("Sec", "k", values);
    EXPECT_EQ(Saved(ini), std::string("[Sec]\r\n") + c.bytes + "\r\n") << c.name;
}

// A single value is written without an index, several are numbered from 0. Only a space brings
// quotes; tabs and semicolons do not. Each LF inside a value goes out as CR LF, so three of them
// give four line ends together with the one that closes the line. A key with no values writes no
// line at all, so such a key is lost on saving.
INSTANTIATE_TEST_SUITE_P(Keys, INIFileSaveTest,
                         testing::Values(SaveCase{"plain", {"v"}, "k = v\r\n"}, SaveCase{"empty", {""}, "k = \r\n"},
                                         SaveCase{"space", {"a b"}, "k = \"a b\"\r\n"},
                                         SaveCase{"tab", {"a\tb"}, "k = a\tb\r\n"},
                                         SaveCase{"semicolon", {"x;y"}, "k = x;y\r\n"},
                                         SaveCase{"numbered", {"a", "b c"}, "k[0] = a\r\nk[1] = \"b c\"\r\n"},
                                         SaveCase{"gaps", {"", "x", ""}, "k[0] = \r\nk[1] = x\r\nk[2] = \r\n"},
                                         SaveCase{"line_end", {"a\nb"}, "k = a\r\nb\r\n"},
                                         SaveCase{"line_end_and_space", {"a b\n"}, "k = \"a b\r\n\"\r\n"},
                                         SaveCase{"only_line_ends", {"\n\n\n"}, "k = \r\n\r\n\r\n\r\n"},
                                         SaveCase{"only_blanks", {"  "}, "k = \"  \"\r\n"}, SaveCase{"none", {}, ""}),
                         [](const testing::TestParamInfo<SaveCase>& info) { return std::string(info.param.name); });

TEST(INIFileTest, SaveWritesEverySectionAsOneBlock)
{
    KcINIFile ini;
    ini.SetValue("A", "x", 1);
    ini.SetValue("A", "y", 2);
    ini.SetValue("B", "z", 3);
    ini.SetValue("Empty", "gone", KcArray<KcString>());
    const std::string saved = Saved(ini);
    // Map order decides which block comes first; each block is whole.
    const std::vector<std::string> a_blocks = {"[A]\r\nx = 1\r\ny = 2\r\n\r\n", "[A]\r\ny = 2\r\nx = 1\r\n\r\n"};
    const std::string b_block = "[B]\r\nz = 3\r\n\r\n";
    const std::string empty_block = "[Empty]\r\n\r\n";
    // The total size together with the finds below shows that the three blocks are there and
    // nothing else is, whatever order they come in.
    EXPECT_EQ(saved.size(), a_blocks[0].size() + b_block.size() + empty_block.size());
    EXPECT_NE(saved.find(b_block), std::string::npos);
    EXPECT_NE(saved.find(empty_block), std::string::npos);
    EXPECT_TRUE(saved.find(a_blocks[0]) != std::string::npos || saved.find(a_blocks[1]) != std::string::npos);
    EXPECT_EQ(Saved(KcINIFile()), "");
}

TEST(INIFileTest, SaveNumbersEveryValueOfALongArray)
{
    KcINIFile ini;
    KcArray<KcString> values;
    std::string expected = "[S]\r\n";
    // Going to index 1000 covers indices of one to four digits. The values are multiples of 7 so
    // that writing the index in place of the value would be noticed.
    for (unsigned i = 0; i < 1001; ++i) {
        values.Add(KcString(std::to_string(i * 7).c_str()));
        expected += "k[" + std::to_string(i) + "] = " + std::to_string(i * 7) + "\r\n";
    }
    ini.SetValue("S", "k", values);
    EXPECT_EQ(Saved(ini), expected + "\r\n");
}

TEST(INIFileTest, SaveKeepsLongValuesWhole)
{
    KcINIFile ini;
    // Long enough to show a value cut by a line buffer of modest size.
    const std::string long_value(3000, 'v');
    ini.SetValue("S", "k", long_value.c_str());
    EXPECT_EQ(Saved(ini), "[S]\r\nk = " + long_value + "\r\n\r\n");
}

// The saved text differs from the source but must mean the same: the bare flag becomes a key with
// an empty value, gaps in name are written out as empty entries, and values with spaces gain
// quotes, which is what keeps the blanks around padded.
TEST(INIFileTest, RoundTripKeepsTheTable)
{
    const std::string text = "; header\r\n"
                             "[Ships]\r\n"
                             "name[] = a\r\nname[] = \"b c\"\r\nname[4] = e\r\n"
                             "count = 2\r\n"
                             "flag\r\n"
                             "  padded = \"  lead and trail  \"\r\n"
                             "note = value ; kept\r\n"
                             "colour = (1,0.5,0)\r\n"
                             "[Empty]\r\n"
                             "[class]\r\nindex[3] = x\r\n";
    const KcINIFile first = Loaded(text);
    const KcINIFile second = Loaded(Saved(first));
    EXPECT_EQ(TableOf(second), TableOf(first));
    // Comparing with a literal as well keeps a mistake that loading makes both times from going
    // unnoticed.
    EXPECT_EQ(TableOf(first), (Table{{"Ships",
                                      {{"name", {"a", "b c", "", "", "e"}},
                                       {"count", {"2"}},
                                       {"flag", {""}},
                                       {"padded", {"  lead and trail  "}},
                                       {"note", {"value ; kept"}},
                                       {"colour", {"(1,0.5,0)"}}}},
                                     {"Empty", {}},
                                     {"class", {{"index", {"", "", "", "x"}}}}}));
    EXPECT_EQ(second.Colour("Ships", "colour", KcColour::Black()), KcColour(1.0f, 0.5f, 0.0f));
}

TEST(INIFileTest, SaveReportsAFileThatRefusesTheText)
{
    KcINIFile ini;
    ini.SetValue("S", "k", "v");
    // This file is set up for reading, so the text cannot be written and Save has to pass the
    // failure on.
    KcMemoryFileOver reading("");
    EXPECT_FALSE(ini.Save(&reading.File()));
}

// Saving by name writes a file with .tmp added to the name and then lets it take the real name, so
// nothing of the old content may remain and no temporary file may be left. An empty table still
// produces a file, of length zero.
TEST(INIFileTest, SaveByNameReplacesTheFileWhole)
{
    KcTempFolder folder;
    folder.WriteBytes("game.ini", "old content");
    KcINIFile ini;
    ini.SetValue("S", "k", "a b");
    EXPECT_TRUE(ini.Save(KcString(folder.Path("game.ini").c_str())));
    EXPECT_EQ(folder.ReadBytes("game.ini"), "[S]\r\nk = \"a b\"\r\n\r\n");
    EXPECT_FALSE(folder.Exists("game.ini.tmp"));
    EXPECT_TRUE(KcINIFile().Save(KcString(folder.Path("new.ini").c_str())));
    EXPECT_EQ(folder.ReadBytes("new.ini"), "");
}

TEST(INIFileTest, FailedSaveByNameKeepsTheOldFile)
{
    KcTempFolder folder;
    KcINIFile ini;
    ini.SetValue("S", "k", 1);
    // The temporary file cannot be made.
    folder.WriteBytes("blocked.ini", "old content");
    // Creating a file inside blocked.ini.tmp turns that name into a folder, so the temporary file
    // cannot be opened and the old file must stay untouched.
    folder.WriteBytes("blocked.ini.tmp/inside", "x");
    EXPECT_FALSE(ini.Save(KcString(folder.Path("blocked.ini").c_str())));
    EXPECT_EQ(folder.ReadBytes("blocked.ini"), "old content");
    // The new content cannot take the name.
    folder.WriteBytes("folder.ini/inside", "x");
    // Here the temporary file can be written, but its target name belongs to a folder with
    // content. The save fails at the last step and has to remove its temporary file again.
    EXPECT_FALSE(ini.Save(KcString(folder.Path("folder.ini").c_str())));
    EXPECT_EQ(folder.ReadBytes("folder.ini/inside"), "x");
    EXPECT_FALSE(folder.Exists("folder.ini.tmp"));
    // No folder to write in.
    EXPECT_FALSE(ini.Save(KcString(folder.Path("missing/x.ini").c_str())));
    // A failed save must not create the folder that it lacked.
    EXPECT_FALSE(folder.Exists("missing"));
}

TEST(INIFileTest, ConstructorLoadsTheFile)
{
    KcMemoryFileOver file("[S]\r\nk = v\r\n");
    const KcINIFile ini(&file.File());
    EXPECT_EQ(ini.String("S", "k", ""), KcString("v"));
}

}  // namespace

namespace
{
// Adds up the values of all keys, gaps included, because each empty string in an array counts
// against the load's budget too.
std::uint64_t ValueCount(const KcINIFile& ini)
{
    std::uint64_t count = 0;
    for (const auto& [section, keys] : TableOf(ini)) {
        for (const auto& [key, values] : keys)
            count += values.size();
    }
    return count;
}
}  // namespace

// 6,000 short lines each asking for a fresh 65,536-value array once took
// gigabytes; the values stay within the budget of the file's size, and the
// lines after them load as far as it goes.
TEST(INIFileTest, ALoadCreatesNoMoreValuesThanItsFileSizeAllows)
{
    std::string text = "[S]\r\n";
    // Each line is about a dozen characters long but asks for 65536 values; together they would
    // come to 393,216,000.
    for (int i = 0; i < 6000; ++i)
        text += "k" + std::to_string(i) + "[65535]=\r\n";
    text += "k0[7] = kept\r\nfresh = small enough\r\n[T]\r\n";
    // Computed before the ten lines below are added. They are 13 characters each, 130 in all, so
    // the 140 covers them with a little to spare and the figure remains an upper bound.
    const std::uint64_t budget = std::uint64_t(KcINIFile::values_per_byte) * (text.size() + 140) + 65536;
    for (int i = 0; i < 10; ++i)
        text += "after[] = " + std::to_string(i) + "\r\n";
    const KcINIFile ini = Loaded(text);
    EXPECT_LE(ValueCount(ini), budget);
    // A k line is refused only when fewer than 65536 values are left, so the total must end within
    // one such array of the limit.
    EXPECT_GT(ValueCount(ini), budget - 65536) << "lines are refused only once the budget runs short";
    // The first k line was loaded while there was plenty left, so index 7 already exists and
    // setting it adds no value.
    EXPECT_EQ(ini.NumberedString("S", "k0", 7, "-"), KcString("kept")) << "a line that creates nothing still loads";
    EXPECT_FALSE(ini.ContainsKey("S", "k5999")) << "a refused line makes no key";
    EXPECT_EQ(ini.String("S", "fresh", "-"), KcString("small enough")) << "a line that fits what is left still loads";
    EXPECT_EQ(ini.CountNumber("T", "after"), 10u) << "the load goes on past refused lines";

    // Ordinary files, of one value a line, are never near the budget.
    std::string plain = "[P]\r\n";
    for (int i = 0; i < 20000; ++i)
        plain += "v[]=" + std::to_string(i % 10) + "\r\n";
    // One value for each line of seven characters stays within the limit, so no append may be
    // dropped.
    EXPECT_EQ(Loaded(plain).CountNumber("P", "v"), 20000u);
}
