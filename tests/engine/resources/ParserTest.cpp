/*
 * Checks a text parser in two layers: what it fetches from a bound file, and what it takes out of
 * its current text. GetLine, GetWord and GetScript replace that text from the file, and GetString
 * and the number conversions then consume it. Most cases stand in tables, and ReadAll gathers what
 * a reader function yields until it refuses. Lines and words keep separate places in the file,
 * which the tests rely on when they read all lines first and then all words.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "engine/resources/FileTesting.h"
#include "engine/resources/Parser.h"

namespace
{

using Texts = std::vector<std::string>;

// Every text the reader gives until it answers false.
template<class Reader>
Texts ReadAll(KcParser& parser, Reader read)
{
    Texts texts;
    KcString token;
    while (read(parser, token)) {
        // The length is given explicitly, so a zero byte inside a token would show instead of
        // cutting it short.
        texts.emplace_back(token.CString(), token.Length());
    }
    return texts;
}

// The line less its leading whitespace, which no token function gives back:
// a delimiter that never occurs takes the rest of the text.
bool NextLine(KcParser& parser, KcString& out)
{
    if (!parser.GetLine()) {
        return false;
    }
    // The result is not passed on: a line of mere whitespace holds no token, yet it was read and
    // must count, with an empty text.
    parser.GetString(out, '\x01');
    return true;
}

bool NextWord(KcParser& parser, KcString& out)
{
    // Without a further word in the file, GetString must not run, or it could return a token left
    // in the current text.
    return parser.GetWord() && parser.GetString(out);
}

bool NextToken(KcParser& parser, KcString& out)
{
    return parser.GetString(out);
}

// Empty lines do not appear in lines, so "A\r\n\r\nB" has two. A line of blanks does appear, as an
// empty text, because NextLine drops leading whitespace.
struct FileCase
{
    std::string content;
    Texts lines;
    Texts words;
};

// GoogleTest finds this function by argument-dependent lookup and shows the result when a case
// fails; PrintToString makes control characters visible.
void PrintTo(const FileCase& c, std::ostream* os)
{
    *os << testing::PrintToString(c.content);
}

class ParserFileTest : public testing::TestWithParam<FileCase>
{};

TEST_P(ParserFileTest, GivesTheLinesAndWordsOfTheFile)
{
    const FileCase& c = GetParam();
    KcMemoryFileOver file(c.content);
    KcParser parser;
    parser.BindToFile(&file.File());
    EXPECT_EQ(ReadAll(parser, NextLine), c.lines);
    EXPECT_FALSE(parser.GetLine());
    // All lines are used up by now, and the words still begin at the start of the file.
    EXPECT_EQ(ReadAll(parser, NextWord), c.words);
    EXPECT_FALSE(parser.GetWord());
}

// With 600 characters, a line or word that is gathered in smaller blocks must still come out
// whole.
const std::string long_line(600, 'q');

// A lone \r ends a line as \n does. The text of explicit length 9 contains a zero byte: it
// separates words, so "x" and "yz" follow "12", but the text of the line stops at it.
INSTANTIATE_TEST_SUITE_P(
    Files, ParserFileTest,
    testing::Values(
        FileCase{"A\r\n\r\nB", {"A", "B"}, {"A", "B"}}, FileCase{"x", {"x"}, {"x"}}, FileCase{"", {}, {}},
        FileCase{"\r\n\n\r", {}, {}}, FileCase{"  \t", {""}, {}},
        FileCase{"first line\rsecond\n", {"first line", "second"}, {"first", "line", "second"}},
        FileCase{" a;b #c \"d\"\n", {"a;b #c \"d\""}, {"a;b", "#c", "\"d\""}},
        FileCase{std::string("12\f\0x\tyz\n", 9), {"12\f"}, {"12", "x", "yz"}},
        FileCase{long_line + "\r\n" + long_line + "z", {long_line, long_line + "z"}, {long_line, long_line + "z"}},
        FileCase{std::string(300, ' ') + "w", {"w"}, {"w"}}, FileCase{std::string(300, '\n') + "w\r", {"w"}, {"w"}}));

TEST(ParserTest, LinesAndWordsWalkTheFileIndependently)
{
    KcMemoryFileOver file("A\r\n\r\nB");
    KcParser parser;
    parser.BindToFile(&file.File());
    KcString text;
    ASSERT_TRUE(NextLine(parser, text));
    EXPECT_EQ(text, "A");
    // If lines and words shared one place, the first word after line "A" would be "B".
    ASSERT_TRUE(NextWord(parser, text));
    EXPECT_EQ(text, "A");
    ASSERT_TRUE(NextLine(parser, text));
    EXPECT_EQ(text, "B");
    EXPECT_FALSE(parser.GetLine());
    ASSERT_TRUE(NextWord(parser, text));
    EXPECT_EQ(text, "B");
    EXPECT_FALSE(parser.GetWord());
}

TEST(ParserTest, ResetAndBindingStartTheFileOver)
{
    KcMemoryFileOver first("one two\nthree");
    KcMemoryFileOver second("four");
    KcParser parser;
    parser.BindToFile(&first.File());
    KcString text;
    ASSERT_TRUE(NextLine(parser, text));
    ASSERT_TRUE(NextWord(parser, text));
    parser.ResetParser();
    // Resetting also moves the bound file itself to its start, besides both reading places.
    EXPECT_EQ(first.File().Where(), 0u);
    EXPECT_EQ(ReadAll(parser, NextLine), (Texts{"one two", "three"}));
    EXPECT_EQ(ReadAll(parser, NextWord), (Texts{"one", "two", "three"}));

    // Binding another file leaves the current text alone. Its tokens are read before the lines,
    // since the first GetLine replaces the text.
    parser.SetParseString("kept text");
    parser.BindToFile(&second.File());
    EXPECT_EQ(parser.BoundFile(), &second.File());
    EXPECT_EQ(ReadAll(parser, NextToken), (Texts{"kept", "text"}));
    EXPECT_EQ(ReadAll(parser, NextLine), (Texts{"four"}));
}

TEST(ParserTest, ScriptIsTheWholeFile)
{
    KcMemoryFileOver file("\r\n 1 2\r\n3\r\n");
    KcParser parser;
    parser.BindToFile(&file.File());
    // One line is consumed first, and the script still begins with it: GetScript takes the whole
    // file, not what is left.
    ASSERT_TRUE(parser.GetLine());
    ASSERT_TRUE(parser.GetScript());
    EXPECT_EQ(ReadAll(parser, NextToken), (Texts{"1", "2", "3"}));

    KcMemoryFileOver empty("");
    parser.BindToFile(&empty.File());
    // An empty file gives a script but no line, so true from GetScript does not promise any token.
    EXPECT_TRUE(parser.GetScript());
    EXPECT_EQ(ReadAll(parser, NextToken), Texts{});
}

TEST(ParserTest, WithoutAReadableFileNothingIsRead)
{
    KcParser parser;
    EXPECT_EQ(parser.BoundFile(), nullptr);
    EXPECT_FALSE(parser.GetLine());
    EXPECT_FALSE(parser.GetWord());
    EXPECT_FALSE(parser.GetScript());
    parser.ResetParser();

    KcMemoryFile closed;
    parser.BindToFile(&closed);
    EXPECT_FALSE(parser.GetLine());
    EXPECT_FALSE(parser.GetWord());
    EXPECT_FALSE(parser.GetScript());

    // This file is open and holds a full line, but for writing, so the parser must get nothing
    // from it.
    KcInspectedMemoryFile written;
    ASSERT_TRUE(written.Open(nullptr, KiFile::mode_write, 0, false));
    ASSERT_TRUE(written.Write("abc\n", 4));
    parser.BindToFile(&written);
    EXPECT_FALSE(parser.GetLine());
    EXPECT_FALSE(parser.GetScript());
}

struct TokenCase
{
    const char* text;
    char delimiter;  // 0: whitespace-separated tokens
    Texts tokens;
};

void PrintTo(const TokenCase& c, std::ostream* os)
{
    *os << '"' << c.text << "\" delimiter " << int(c.delimiter);
}

class ParserTokenTest : public testing::TestWithParam<TokenCase>
{};

TEST_P(ParserTokenTest, SplitsTheText)
{
    const TokenCase& c = GetParam();
    KcParser parser;
    parser.SetParseString(c.text);
    if (c.delimiter == 0) {
        EXPECT_EQ(ReadAll(parser, NextToken), c.tokens);
    } else {
        EXPECT_EQ(ReadAll(parser, [&](KcParser& p, KcString& out) { return p.GetString(out, c.delimiter); }), c.tokens);
    }
}

// With a delimiter, whitespace is dropped before a field but kept after it: "  x ,y," gives "x "
// and "y". Quotes and # have no special meaning, so "c d" in quotes splits into two tokens.
INSTANTIATE_TEST_SUITE_P(
    Texts, ParserTokenTest,
    testing::Values(TokenCase{"12  abc ", 0, {"12", "abc"}}, TokenCase{"", 0, {}}, TokenCase{" \t\r\n\f", 0, {}},
                    TokenCase{"a;b # \"c d\"", 0, {"a;b", "#", "\"c", "d\""}}, TokenCase{"a b,c", ',', {"a b", "c"}},
                    TokenCase{"  x ,y,", ',', {"x ", "y"}}, TokenCase{"1,,2", ',', {"1"}}, TokenCase{",2", ',', {}},
                    TokenCase{"no delimiter here", ';', {"no delimiter here"}}, TokenCase{"", ',', {}}));

// An empty field stops a delimited parse where it is.
TEST(ParserTest, EmptyFieldStaysPut)
{
    KcParser parser;
    parser.SetParseString("1,,2");
    KcString token;
    // This takes "1" together with its comma and leaves ",2". A loop over delimited fields
    // therefore ends at an empty field, though text remains.
    ASSERT_TRUE(parser.GetString(token, ','));
    EXPECT_FALSE(parser.GetString(token, ','));
    EXPECT_FALSE(parser.GetString(token, ','));
    ASSERT_TRUE(parser.GetString(token));
    EXPECT_EQ(token, ",2");
}

enum class Conversion
{
    Float,
    Int,
    Nat,
    Bool
};

// value counts only if accepted is true; a refused case is compared with the sentinel 99 instead.
struct ConversionCase
{
    const char* token;
    Conversion conversion;
    bool accepted;
    double value;
};

void PrintTo(const ConversionCase& c, std::ostream* os)
{
    *os << '"' << c.token << "\" as " << int(c.conversion);
}

// Converts with the given function into a variable holding a sentinel, so a
// refusal shows as the sentinel kept.
bool Convert(KcParser& parser, Conversion conversion, double& value)
{
    switch (conversion) {
    case Conversion::Float: {
        float f = 99.0f;
        const bool ok = parser.GetFloat(f);
        value = f;
        return ok;
    }
    case Conversion::Int: {
        int i = 99;
        const bool ok = parser.GetInt(i);
        value = i;
        return ok;
    }
    case Conversion::Nat: {
        unsigned n = 99;
        const bool ok = parser.GetNat(n);
        value = n;
        return ok;
    }
    case Conversion::Bool: {
        bool b = false;
        const bool ok = parser.GetBool(b);
        // A bool cannot hold the sentinel, so a refusal is turned into 99 here.
        value = ok ? b : 99;
        return ok;
    }
    }
    return false;
}

class ParserConversionTest : public testing::TestWithParam<ConversionCase>
{};

TEST_P(ParserConversionTest, ConvertsOrRefusesAndConsumes)
{
    const ConversionCase& c = GetParam();
    KcParser parser;
    // The leading blank must be skipped, and "next" must follow even after a refusal, which shows
    // that a refused token is consumed as well.
    parser.SetParseString(KcString(" ") + c.token + " next");
    double value = 0;
    EXPECT_EQ(Convert(parser, c.conversion, value), c.accepted);
    EXPECT_DOUBLE_EQ(value, c.accepted ? c.value : 99);
    KcString following;
    ASSERT_TRUE(parser.GetString(following));
    EXPECT_EQ(following, "next");
}

// Characters are checked first and the conversion then stops where it can go no further: "1-2" has
// only permitted characters and gives 1, while "12x" is refused for its letter. By the same rule
// "." is a float of 0. Bool takes an unsigned number, so "2" is true and "true" is refused.
INSTANTIATE_TEST_SUITE_P(
    Tokens, ParserConversionTest,
    testing::Values(
        ConversionCase{"1.5e3", Conversion::Float, true, 1500}, ConversionCase{"-.25", Conversion::Float, true, -0.25},
        ConversionCase{"7", Conversion::Float, true, 7}, ConversionCase{".", Conversion::Float, true, 0},
        ConversionCase{"1.5f", Conversion::Float, false, 0}, ConversionCase{"nan", Conversion::Float, false, 0},
        ConversionCase{"12", Conversion::Int, true, 12}, ConversionCase{"-40", Conversion::Int, true, -40},
        ConversionCase{"+5", Conversion::Int, true, 5}, ConversionCase{"1-2", Conversion::Int, true, 1},
        ConversionCase{"12x", Conversion::Int, false, 0}, ConversionCase{"1.5", Conversion::Int, false, 0},
        ConversionCase{"3", Conversion::Nat, true, 3}, ConversionCase{"0", Conversion::Nat, true, 0},
        ConversionCase{"-3", Conversion::Nat, false, 0}, ConversionCase{"2", Conversion::Bool, true, 1},
        ConversionCase{"0", Conversion::Bool, true, 0}, ConversionCase{"-1", Conversion::Bool, false, 0},
        ConversionCase{"true", Conversion::Bool, false, 0}, ConversionCase{"false", Conversion::Bool, false, 0}));

TEST(ParserTest, EmptyTextRefusesEveryToken)
{
    KcParser parser;
    KcString token = "x";
    float f = 1.0f;
    int i = 1;
    unsigned n = 1;
    bool b = true;
    EXPECT_FALSE(parser.GetString(token));
    EXPECT_FALSE(parser.GetString(token, ','));
    EXPECT_FALSE(parser.GetFloat(f));
    EXPECT_FALSE(parser.GetInt(i));
    EXPECT_FALSE(parser.GetNat(n));
    EXPECT_FALSE(parser.GetBool(b));
    // GetString empties its output on a refusal, whereas the conversions leave theirs as they
    // were.
    EXPECT_EQ(token, "");
    EXPECT_EQ(f, 1.0f);
    EXPECT_EQ(i, 1);
    EXPECT_EQ(n, 1u);
    EXPECT_TRUE(b);
}

TEST(ParserTest, StringTypesCheckCharactersOnly)
{
    struct Case
    {
        const char* text;
        bool as_float, as_integer, as_string, as_envelope;
    };
    // Only the set of characters counts, not their order: "+-" passes as an integer, and "2d-1E4D"
    // as a float because d and e count as exponent letters. Empty text fits no type.
    const Case cases[] = {
        {"", false, false, false, false},     {"0123456789", true, true, true, true},
        {"+-", true, true, true, true},       {"1.5e+3", true, false, true, true},
        {"2d-1E4D", true, false, true, true}, {"1 2", false, false, true, true},
        {"x", false, false, true, true},      {"(envelope)", false, false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(KcParser::IsStringType(c.text, KcParser::ArgFloat), c.as_float);
        EXPECT_EQ(KcParser::IsStringType(c.text, KcParser::ArgInteger), c.as_integer);
        EXPECT_EQ(KcParser::IsStringType(c.text, KcParser::ArgString), c.as_string);
        EXPECT_EQ(KcParser::IsStringType(c.text, KcParser::ArgEnvelope), c.as_envelope);
    }
    // Fixes the numeric values, so that reordering the enumerators fails here.
    EXPECT_EQ(KcParser::ArgFloat, 0);
    EXPECT_EQ(KcParser::ArgInteger, 1);
    EXPECT_EQ(KcParser::ArgString, 2);
    EXPECT_EQ(KcParser::ArgEnvelope, 3);
}

TEST(ParserTest, CharacterClasses)
{
    for (int i = 0; i < 256; ++i) {
        const char c = static_cast<char>(i);
        SCOPED_TRACE(i);
        const bool eol = c == '\n' || c == '\r';
        EXPECT_EQ(KcParser::IsEOL(c), eol);
        // Zero counts as whitespace, which is why a zero byte separates words in the file cases
        // above.
        EXPECT_EQ(KcParser::IsWhiteSpace(c), eol || c == ' ' || c == '\t' || c == '\f' || c == 0);
        EXPECT_EQ(KcParser::IsDigit(c), c >= '0' && c <= '9');
    }
}

}  // namespace
