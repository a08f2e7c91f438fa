/*
 * Tests KcString together with its hashing, case tables, pooled buffers and counter. Strings share
 * reference-counted buffers and copy them before a write that changes text, so many tests compare
 * CString() pointers to see whether a buffer is shared, new or the one common empty buffer. The
 * wildcard matcher is also checked against a plain recursive matcher on all short inputs. Tests
 * that read process-wide counts compare them with a value taken at their start.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "engine/utils/DeveloperMode.h"
#include "engine/utils/Pool.h"
#include "engine/utils/Statistic.h"
#include "engine/utils/String.h"

namespace
{
// A null with the type const char*, so that calls and operators pick their C text version.
const char* const no_text = nullptr;

// Released during static destruction, after the test framework is gone.
KcString g_static_string("held until exit");

// Comparing with this address tells the common empty buffer from a separate buffer that merely
// holds no text.
const char* EmptyCharacters()
{
    return KcString::sBuffer::null.m_p_characters;
}

std::string StringBytes(const KcString& s)
{
    return std::string(s.CString(), s.Length());
}

// A string of length 1 holding the byte 0; C text cannot build it, since its zero would end the
// text.
KcString StringOfZero()
{
    return KcString('\0');
}
}  // namespace

// The exact numbers are fixed here, so a change to the hash or its table shows up. The entry for
// 'a', 218 or 0xDA, is also the top byte for "abc". Null and empty text both hash to 0.
TEST(StringHash, KnownValues)
{
    struct
    {
        const char* text;
        unsigned hash;
    } const cases[] = {{"abc", 0xDAFFF000u}, {"abcde", 0xB0FFF052u}, {"", 0u}, {"a", 218u << 24}};
    for (const auto& c : cases) {
        EXPECT_EQ(KHashItem(c.text), c.hash) << c.text;
        EXPECT_EQ(KHashItem(KcString(c.text)), c.hash) << c.text;
    }
    EXPECT_EQ(KHashItem(no_text), 0u);
    EXPECT_NE(KHashItem("abc"), KHashItem("ABC"));
}

TEST(StringHash, StopsAtFirstZeroByte)
{
    const KcString s = KcString("ab") + StringOfZero() + "cd";
    ASSERT_EQ(s.Length(), 5u);
    EXPECT_EQ(KHashItem(s), KHashItem("ab"));
}

// A one-character text hashes to its table entry in the top byte, which shows
// every entry except that of the byte 0 (whose entry is 1).
TEST(StringHash, TableIsAPermutation)
{
    std::set<unsigned> entries;
    for (unsigned c = 1; c < 256; ++c) {
        const char text[2] = {static_cast<char>(c), 0};
        const unsigned hash = KHashItem(text);
        EXPECT_EQ(hash & 0x00FFFFFFu, 0u);
        entries.insert(hash >> 24);
    }
    // 255 different values out of 256 leave out exactly one, and the next check shows that it is
    // 1, the entry of the byte 0.
    EXPECT_EQ(entries.size(), 255u);
    EXPECT_EQ(entries.count(1u), 0u);
}

TEST(StringHash, SameItems)
{
    const char* a = "key";
    const char other[] = "key";
    EXPECT_TRUE(KSameItems(a, a));
    EXPECT_TRUE(KSameItems(no_text, no_text));
    EXPECT_TRUE(KSameItems(a, static_cast<const char*>(other)));
    EXPECT_FALSE(KSameItems(a, no_text));
    EXPECT_FALSE(KSameItems(no_text, a));
    EXPECT_FALSE(KSameItems(a, static_cast<const char*>("Key")));
}

TEST(StringCase, Tables)
{
    struct
    {
        unsigned char byte, upper, lower;
    } const cases[] = {
        {'a', 'A', 'a'},    {'Z', 'Z', 'z'},    {0xE9, 0xC9, 0xE9}, {0xC0, 0xC0, 0xE0}, {0xF1, 0xD1, 0xF1},
        {0xDC, 0xDC, 0xFC}, {0xF8, 0xF8, 0xF8}, {0xFF, 0xFF, 0xFF}, {0xD7, 0xD7, 0xD7}, {0xF7, 0xF7, 0xF7},
        {0xD0, 0xD0, 0xD0}, {0xFD, 0xFD, 0xFD}, {'1', '1', '1'},    {0x7B, 0x7B, 0x7B},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(KcString::m_upper_case[c.byte], c.upper) << int(c.byte);
        EXPECT_EQ(KcString::m_lower_case[c.byte], c.lower) << int(c.byte);
    }
    unsigned changed = 0;
    for (unsigned c = 0; c < 256; ++c) {
        const unsigned upper = KcString::m_upper_case[c];
        // Only bytes that the upper table changes are taken back through the lower one; an upper
        // case letter is its own upper case and would not return to itself.
        if (upper != c) {
            ++changed;
            EXPECT_EQ(KcString::m_lower_case[upper], c) << c;
        }
    }
    EXPECT_EQ(changed, 26u + 16u + 6u + 4u);
}

// Conversion stops at the zero, so the second 0xE9 stays. The copy taken before keeps its text, as
// the write goes to a separate buffer.
TEST(StringCase, ConvertsUpToEmbeddedZero)
{
    KcString s = KcString("a\xE9") + StringOfZero() + "b\xE9";
    const KcString shared = s;
    s.MakeUpperCase();
    EXPECT_EQ(StringBytes(s), std::string("A\xC9\0b\xE9", 5));
    EXPECT_EQ(StringBytes(shared), std::string("a\xE9\0b\xE9", 5));
    s.MakeLowerCase();
    EXPECT_EQ(StringBytes(s), StringBytes(shared));
}

// Rows with a late change, such as index 11 in "lower tail Changed", check that the part before it
// also reaches the new buffer. Equal pointers at the end mean that the buffer is still shared.
TEST(StringCase, CopiesASharedBufferOnlyWhenACharacterChanges)
{
    const struct
    {
        const char* m_text;
        bool m_upper;
        const char* m_expected;
    } cases[] = {{"already lower", false, "already lower"},
                 {"ALREADY UPPER", true, "ALREADY UPPER"},
                 {"lower tail Changed", false, "lower tail changed"},
                 {"UPPER TAIL cHANGED", true, "UPPER TAIL CHANGED"},
                 {"X", false, "x"}};
    for (const auto& c : cases) {
        const KcString original(c.m_text);
        KcString s = original;
        c.m_upper ? s.MakeUpperCase() : s.MakeLowerCase();
        EXPECT_EQ(s, c.m_expected) << c.m_text;
        EXPECT_EQ(original, c.m_text) << c.m_text;
        const bool unchanged = std::string(c.m_text) == c.m_expected;
        EXPECT_EQ(s.CString() == original.CString(), unchanged) << c.m_text;
    }
}

namespace
{
// The matching rules written out directly: star runs collapsed, then a
// recursive walk trying every start position for a star.
bool ReferenceMatch(const std::string& s, const std::string& p)
{
    if (p.empty())
        return s.empty();
    if (p[0] == '*') {
        const std::string rest = p.substr(1);
        if (rest.empty())
            return true;
        // The rest starts with no star, so it needs at least one character and i == s.size() need
        // not be tried. For "aab" and "*ab", i = 0 fails at the second character, and i = 1
        // matches.
        for (size_t i = 0; i < s.size(); ++i)
            if ((rest[0] == '?' || rest[0] == s[i]) && ReferenceMatch(s.substr(i), rest))
                return true;
        return false;
    }
    if (s.empty())
        return false;
    return (p[0] == '?' || p[0] == s[0]) && ReferenceMatch(s.substr(1), p.substr(1));
}

// ReferenceMatch would take the second of two stars for an ordinary character, so runs are cut to
// one star first: "a***b" becomes "a**b", then "a*b".
bool ReferenceMatchCollapsed(const std::string& s, std::string p)
{
    for (size_t pos = p.find("**"); pos != std::string::npos; pos = p.find("**"))
        p.erase(pos, 1);
    return ReferenceMatch(s, p);
}

// Lists all words up to max_length, shortest first; begin to end spans the words of the last
// finished length, which are extended by each letter in turn. For "ab" and 2 it gives "", a, b,
// aa, ab, ba, bb. The alphabet must not be empty, or begin would run past the list.
void AllWords(const std::string& alphabet, unsigned max_length, std::vector<std::string>& out)
{
    out.assign(1, "");
    for (size_t begin = 0; out[begin].size() < max_length;) {
        const size_t end = out.size();
        for (size_t i = begin; i < end; ++i)
            for (char c : alphabet)
                out.push_back(out[i] + c);
        begin = end;
    }
}
}  // namespace

// An empty pattern matches only empty text, a question mark needs exactly one character, and a
// backslash does not escape a star. For "aab" and "*ab" the star must give up its first try at
// index 0 and go on to index 1.
TEST(StringWildcards, Cases)
{
    struct
    {
        const char* text;
        const char* pattern;
        bool match;
    } const cases[] = {
        {"abc", "a*c", true},
        {"abc", "*", true},
        {"abc", "a?c", true},
        {"abc", "***c", true},
        {"abc", "a*b", false},
        {"abc", "ABC", false},
        {"", "", true},
        {"", "*", true},
        {"", "*a", false},
        {"", "?", false},
        {"abc", "", false},
        {"abc", "abc*", true},
        {"abc", "*abc", true},
        {"abc", "??", false},
        {"abc", "????", false},
        {"a*c", "a\\*c", false},
        {"mississippi", "m*iss*ppi", true},
        {"mississippi", "m*iss*x", false},
        {"texture:/gui/a", "texture:/*", true},
        {"aab", "*ab", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(KcString(c.text).MatchWithWildcards(c.pattern), c.match) << c.text << " / " << c.pattern;
}

TEST(StringWildcards, AgreesWithReferenceOnAllShortInputs)
{
    std::vector<std::string> texts;
    std::vector<std::string> patterns;
    AllWords("ab", 5, texts);
    AllWords("ab?*", 5, patterns);
    for (const std::string& p : patterns) {
        const KcString pattern(p.c_str());
        for (const std::string& t : texts)
            ASSERT_EQ(KcString(t.c_str()).MatchWithWildcards(pattern), ReferenceMatchCollapsed(t, p))
                << t << " / " << p;
    }
}

// One stack frame per character would mean about a million frames here. The second pattern also
// has to search the whole text before it fails.
TEST(StringWildcards, LongTextNeedsNoDeepRecursion)
{
    const std::string text(1 << 20, 'a');
    EXPECT_TRUE(KcString(text.c_str()).MatchWithWildcards("a*a?a"));
    EXPECT_FALSE(KcString(text.c_str()).MatchWithWildcards("*b*"));
}

// GetToken skips leading delimiters, takes characters up to the next delimiter and leaves that one
// in the string: "  ab, cd" gives "ab" and keeps ", cd", whose comma and space are skipped by the
// next call. Text made up of delimiters gives an empty token and ends empty.
TEST(StringToken, Sequences)
{
    struct
    {
        const char* text;
        const char* delimiters;
        std::vector<std::pair<const char*, const char*>> steps;  // token, rest
    } const cases[] = {
        {"  ab, cd", " ,", {{"ab", ", cd"}, {"cd", ""}, {"", ""}}},
        {", ,", " ,", {{"", ""}}},
        {"one", " ", {{"one", ""}}},
        {"a;b", "", {{"a;b", ""}}},
        {"x=1;y=2", ";=", {{"x", "=1;y=2"}, {"1", ";y=2"}, {"y", "=2"}, {"2", ""}}},
        {"", " ", {{"", ""}}},
    };
    for (const auto& c : cases) {
        KcString s(c.text);
        for (const auto& [token, rest] : c.steps) {
            EXPECT_EQ(s.GetToken(c.delimiters), token) << c.text;
            EXPECT_EQ(s, rest) << c.text;
        }
        EXPECT_EQ(s.CString(), EmptyCharacters()) << c.text;
    }
}

// Null differs from an empty delimiter set, which hands out the whole text as one token.
TEST(StringToken, NullDelimitersLeaveTheString)
{
    KcString s("a b");
    EXPECT_TRUE(s.GetToken(nullptr).IsEmpty());
    EXPECT_EQ(s, "a b");
}

// The zero neither ends nor delimits a token, so the first one consists of a, the zero and b.
TEST(StringToken, EmbeddedZeroStillAdvances)
{
    KcString s = KcString("a") + StringOfZero() + "b c";
    EXPECT_EQ(s.GetToken(" ").Length(), 3u);
    EXPECT_EQ(s.GetToken(" "), "c");
    EXPECT_TRUE(s.IsEmpty());
}

TEST(StringBuffer, EveryEmptyStringSharesTheEmptyBuffer)
{
    const unsigned start = KcString::sBuffer::null.m_references;
    {
        const KcString abc("abc");
        KcString trimmed("abc");
        trimmed.TrimLeft(10);
        KcString stripped("aaa");
        stripped.Strip("a");
        KcString formatted("x");
        formatted.Format("%s", "");
        KcString assigned("x");
        assigned = "";
        KcString made("x");
        made.MakeEmpty();
        KcString right_trimmed("abc");
        right_trimmed.TrimRight(3);
        KcString from_wide("x");
        const unsigned short no_wide[] = {0};
        from_wide.FromWideChar(no_wide);
        const KcString empties[] = {KcString(),
                                    KcString(KcString()),
                                    KcString(""),
                                    KcString(no_text),
                                    KcString("abc", 0),
                                    KcString(no_text, 3),
                                    KcString::EmptyString(),
                                    abc.Left(0),
                                    abc.Right(0),
                                    abc.Mid(5, 3),
                                    abc.Mid(3, 1),
                                    abc.Mid(0, 0),
                                    KcString().Left(4),
                                    KcString() + KcString(),
                                    KcString() + "",
                                    trimmed,
                                    stripped,
                                    formatted,
                                    assigned,
                                    made,
                                    right_trimmed,
                                    from_wide};
        for (const KcString& s : empties) {
            EXPECT_EQ(s.CString(), EmptyCharacters());
            EXPECT_EQ(s.Length(), 0u);
            EXPECT_TRUE(s.IsEmpty());
        }
        EXPECT_GT(KcString::sBuffer::null.m_references, start);
    }
    // Back at the start value, so the strings gave up all the references they took; the next check
    // shows that none of them wrote into the common buffer.
    EXPECT_EQ(KcString::sBuffer::null.m_references, start);
    EXPECT_STREQ(EmptyCharacters(), "");
}

TEST(StringBuffer, RecordsComeFromTheirPool)
{
    const unsigned before = KcString::sBuffer::Pool().NumAllocations();
    {
        const KcString a("pooled");
        const KcString b = a;
        const KcString c(std::string(300, 'x').c_str());
        // Three strings but two records, as b shares that of a; the 300 characters also take
        // theirs from this pool.
        EXPECT_EQ(KcString::sBuffer::Pool().NumAllocations(), before + 2);
    }
    EXPECT_EQ(KcString::sBuffer::Pool().NumAllocations(), before);
}

TEST(StringBuffer, CopiesShareAndWritesCopyFirst)
{
    KcString a("shared");
    KcString b = a;
    KcString c;
    c = a;
    EXPECT_EQ(a.CString(), b.CString());
    EXPECT_EQ(a.CString(), c.CString());

    // The first write while shared gives b its own buffer; a and c go on sharing the old one.
    b.SetAt(0, 'S');
    EXPECT_EQ(b, "Shared");
    EXPECT_EQ(a, "shared");
    EXPECT_EQ(a.CString(), c.CString());

    const char* before = b.CString();
    b.SetAt(1, 'H');  // no longer shared: written in place
    EXPECT_EQ(b.CString(), before);
    EXPECT_EQ(b, "SHared");

    b.SetAt(6, '!');  // beyond the end: ignored, terminator intact
    EXPECT_EQ(b, "SHared");
    EXPECT_EQ(b.GetAt(1), 'H');
    EXPECT_EQ(b.GetAt(6), 0);

    c.MakeUpperCase();
    EXPECT_EQ(c, "SHARED");
    EXPECT_EQ(a, "shared");

    // By now a is the only owner, so an assignment that released the old buffer before taking the
    // new one would lose the text.
    a = a;
    EXPECT_EQ(a, "shared");
}

TEST(StringBuffer, ConstructionFromText)
{
    const std::string long_text(127, 'q');
    struct
    {
        KcString s;
        std::string text;
    } const cases[] = {
        {KcString("hello"), "hello"},
        {KcString("hello", 3), "hel"},
        {KcString("hello", 99), "hello"},
        {KcString('x'), "x"},
        {KcString(long_text.c_str()), long_text},
    };
    for (const auto& c : cases)
        EXPECT_EQ(StringBytes(c.s), c.text);
}

TEST(StringBuffer, CharacterZeroString)
{
    const KcString zero = StringOfZero();
    EXPECT_EQ(zero.Length(), 1u);
    EXPECT_FALSE(zero.IsEmpty());
    EXPECT_NE(zero.CString(), EmptyCharacters());
    EXPECT_TRUE(zero == StringOfZero());
    EXPECT_FALSE(zero == KcString());
    EXPECT_TRUE(zero != KcString());
    EXPECT_TRUE(KcString("a") + zero != KcString("a") + StringOfZero() + "b");
    // Equality covers the full length: these two differ only after the zero, where a C text
    // comparison would already have stopped.
    EXPECT_FALSE(KcString("ab") + zero + "x" == KcString("ab") + zero + "y");
}

TEST(StringConcatenation, EmptyOperandShares)
{
    const KcString a("text");
    const KcString empty;
    EXPECT_EQ((a + empty).CString(), a.CString());
    EXPECT_EQ((empty + a).CString(), a.CString());
    EXPECT_EQ((a + no_text).CString(), a.CString());
    EXPECT_EQ((no_text + a).CString(), a.CString());

    KcString b = a;
    b += empty;
    b += "";
    b += no_text;
    EXPECT_EQ(b.CString(), a.CString());
}

TEST(StringConcatenation, Results)
{
    const KcString a("ab");
    struct
    {
        KcString result;
        const char* text;
    } const cases[] = {
        {a + KcString("cd"), "abcd"}, {a + "cd", "abcd"},        {"cd" + a, "cdab"},
        {KcString() + "cd", "cd"},    {"cd" + KcString(), "cd"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.result, c.text);

    KcString s("x");
    // Here and two lines down the operand is the string's own text, so it must stay readable until
    // it is copied: x, xx, xxy, and then "xy" from index 1 gives xxyxy.
    s += s;
    s += "y";
    s += s.CString() + 1;
    EXPECT_EQ(s, "xxyxy");
    EXPECT_EQ(a, "ab");
}

// Each call produces at most 1023 characters and drops the rest. For AppendFormat the limit holds
// for the added part alone, so 9 characters grow to 9 + 1023.
TEST(StringFormat, CutsAtLimit)
{
    const std::string long_text(2000, 'z');
    KcString s("old");
    s.Format("%s", long_text.c_str());
    EXPECT_EQ(s.Length(), 1023u);
    EXPECT_EQ(StringBytes(s), long_text.substr(0, 1023));

    s.Format("%d-%s", 42, "x");
    EXPECT_EQ(s, "42-x");
    s.AppendFormat("[%03d]", 7);
    EXPECT_EQ(s, "42-x[007]");
    s.AppendFormat("%s", long_text.c_str());
    EXPECT_EQ(s.Length(), 9u + 1023u);

    s.Format("%s|%s", s.CString(), "tail");  // formats from its own text
    EXPECT_EQ(s.Length(), 1023u);
    EXPECT_EQ(StringBytes(s).substr(0, 9), "42-x[007]");
}

// Null behaves like a NaN: of the relations tried here only != holds, even for an empty string.
// Null and empty text therefore differ in comparisons, though they hash alike.
TEST(StringCompare, NullCString)
{
    const KcString values[] = {KcString(), KcString("a")};
    for (const KcString& s : values) {
        EXPECT_FALSE(s == no_text);
        EXPECT_FALSE(s < no_text);
        EXPECT_FALSE(s > no_text);
        EXPECT_FALSE(s <= no_text);
        EXPECT_FALSE(s >= no_text);
        EXPECT_TRUE(s != no_text);
        EXPECT_FALSE(no_text == s);
        EXPECT_FALSE(no_text < s);
        EXPECT_FALSE(no_text > s);
        EXPECT_TRUE(no_text != s);
    }
}

// Bytes compare as unsigned, so 0xE9 comes after 'a', and a text comes before a longer one that
// starts with it. Pairs are tried as two strings and with C text on either side.
TEST(StringCompare, Ordering)
{
    struct
    {
        const char* a;
        const char* b;
        int sign;
    } const cases[] = {
        {"abc", "abc", 0}, {"abc", "abd", -1}, {"b", "abc", 1},   {"", "a", -1},
        {"a", "A", 1},     {"\xE9", "a", 1},   {"ab", "abc", -1},
    };
    for (const auto& c : cases) {
        const KcString a(c.a);
        const KcString b(c.b);
        EXPECT_EQ(a == b, c.sign == 0) << c.a << " " << c.b;
        EXPECT_EQ(a != b, c.sign != 0) << c.a << " " << c.b;
        EXPECT_EQ(a < b, c.sign < 0) << c.a << " " << c.b;
        EXPECT_EQ(a > b, c.sign > 0) << c.a << " " << c.b;
        EXPECT_EQ(a <= b, c.sign <= 0) << c.a << " " << c.b;
        EXPECT_EQ(a >= b, c.sign >= 0) << c.a << " " << c.b;
        EXPECT_EQ(a == c.b, c.sign == 0) << c.a << " " << c.b;
        EXPECT_EQ(a < c.b, c.sign < 0) << c.a << " " << c.b;
        EXPECT_EQ(a > c.b, c.sign > 0) << c.a << " " << c.b;
        EXPECT_EQ(a >= c.b, c.sign >= 0) << c.a << " " << c.b;
        EXPECT_EQ(c.a == b, c.sign == 0) << c.a << " " << c.b;
        EXPECT_EQ(c.a < b, c.sign < 0) << c.a << " " << c.b;
        EXPECT_EQ(c.a > b, c.sign > 0) << c.a << " " << c.b;
        EXPECT_EQ(c.a <= b, c.sign <= 0) << c.a << " " << c.b;
    }
    const KcString same("x");
    const KcString copy = same;
    EXPECT_FALSE(same < copy);
    EXPECT_FALSE(same > copy);
    EXPECT_TRUE(same <= copy);
}

// Counts beyond the end are cut to what is left. In Mid(2, 0xFFFFFFFF) start plus count would wrap
// round to 1 in 32 bits, so the cut has to come from the remaining 6 - 2 = 4.
TEST(StringPieces, Values)
{
    const KcString s("abcdef");
    struct
    {
        KcString piece;
        const char* text;
    } const cases[] = {
        {s.Left(2), "ab"},
        {s.Left(99), "abcdef"},
        {s.Right(2), "ef"},
        {s.Right(99), "abcdef"},
        {s.Mid(1, 3), "bcd"},
        {s.Mid(4, 99), "ef"},
        {s.Mid(2, 0xFFFFFFFFu), "cdef"},
        {s.Mid(5, 1), "f"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.piece, c.text);
    EXPECT_EQ(s, "abcdef");

    struct
    {
        unsigned left, right;
        const char* text;
    } const cuts[] = {{0, 0, "abcdef"}, {2, 0, "cdef"}, {0, 2, "abcd"}, {2, 3, "c"}, {6, 0, ""}, {1, 9, ""}};
    for (const auto& c : cuts) {
        KcString cut = s;
        cut.TrimLeft(c.left);
        cut.TrimRight(c.right);
        EXPECT_EQ(cut, c.text) << c.left << " " << c.right;
    }
}

// Looking for the zero character finds the terminator, here at index 6, and empty text is found at
// index 0. Null text is not found, and the search ends at an embedded zero, which hides the b in
// the last check.
TEST(StringSearch, Find)
{
    const KcString s("abcabc");
    EXPECT_EQ(s.Find('b'), 1);
    EXPECT_EQ(s.ReverseFind('b'), 4);
    EXPECT_EQ(s.Find('z'), -1);
    EXPECT_EQ(s.ReverseFind('z'), -1);
    EXPECT_EQ(s.Find('\0'), 6);
    EXPECT_EQ(s.Find("ca"), 2);
    EXPECT_EQ(s.Find("cb"), -1);
    EXPECT_EQ(s.Find(no_text), -1);
    EXPECT_EQ(s.Find(""), 0);
    EXPECT_TRUE(s.Contains('c'));
    EXPECT_FALSE(s.Contains("abd"));
    EXPECT_FALSE(s.Contains(no_text));
    EXPECT_EQ(KcString().Find('a'), -1);
    EXPECT_EQ((KcString("a") + StringOfZero() + "b").Find('b'), -1);
}

// Leading spaces are skipped and reading stops at the first character that does not fit, so
// "2.5e1" is 2 as an integer but 25 as a float. Text without a number gives 0.
TEST(StringConversion, Numbers)
{
    struct
    {
        const char* text;
        int integer;
        float real;
    } const cases[] = {{"", 0, 0.0f},       {"42", 42, 42.0f},   {"  -7x", -7, -7.0f}, {"abc", 0, 0.0f},
                       {"2.5e1", 2, 25.0f}, {"+3.75", 3, 3.75f}, {".5", 0, 0.5f}};
    for (const auto& c : cases) {
        EXPECT_EQ(KcString(c.text).ToInt(), c.integer) << c.text;
        EXPECT_FLOAT_EQ(KcString(c.text).ToFloat(), c.real) << c.text;
    }
}

TEST(StringConversion, ToSingleChar)
{
    const KcString s("hello");
    struct
    {
        unsigned size;
        const char* text;
    } const cases[] = {{1, ""}, {3, "he"}, {6, "hello"}, {50, "hello"}};
    for (const auto& c : cases) {
        char out[8];
        std::memset(out, '#', sizeof(out));
        s.ToSingleChar(out, c.size);
        EXPECT_STREQ(out, c.text);
        // The size counts the terminator, so 3 gives "he". The byte after the last one written
        // must be untouched: index 3 for size 3, but index 6 for size 50, because filling up the
        // whole size would overrun the 8 bytes of out.
        EXPECT_EQ(out[c.size < 6 ? c.size : 6], '#');
    }
    char untouched = '#';
    s.ToSingleChar(&untouched, 0);
    EXPECT_EQ(untouched, '#');
}

TEST(StringConversion, FromSingleAndWideChar)
{
    KcString s("previous");
    s.FromSingleChar(s.CString() + 4);  // text inside its own buffer
    EXPECT_EQ(s, "ious");
    s.FromSingleChar(nullptr);
    EXPECT_TRUE(s.IsEmpty());

    // 0xE9 fits in a byte and is kept, while 0x263A does not and turns into a question mark.
    const unsigned short wide[] = {'W', 0xE9, 0x263A, 'x', 0};
    s.FromWideChar(wide);
    EXPECT_EQ(StringBytes(s), "W\xE9?x");
    s.FromWideChar(nullptr);
    EXPECT_TRUE(s.IsEmpty());
}

// The last two texts are longer than the 1023 characters at which Format cuts, yet their results
// must come out whole.
TEST(StringStrip, RemovesEverySetCharacter)
{
    struct
    {
        std::string text;
        const char* set;
        std::string result;
    } const cases[] = {
        {"a, b ,c", " ,", "abc"},
        {"abc", "", "abc"},
        {"abc", "xyz", "abc"},
        {std::string(1500, 'x').append("-").append(1500, 'y'), "x", std::string("-").append(1500, 'y')},
        {std::string(1023, 'a') + "b", "a", "b"},
    };
    for (const auto& c : cases) {
        KcString s(c.text.c_str());
        s.Strip(c.set);
        EXPECT_EQ(StringBytes(s), c.result) << c.text.size();
    }
    KcString s("a b");
    s.Strip(nullptr);
    EXPECT_EQ(s, "a b");
}

// Purging has to cope with free records in between live ones: each round drops one string, and
// later every second kept one goes too. The letter depends on the length, so a string whose memory
// was reused would show.
TEST(StringPools, PurgeKeepsLiveStrings)
{
    std::vector<KcString> kept;
    for (unsigned length = 1; length < 200; ++length) {
        KcString dropped(std::string(length, 'd').c_str());
        kept.emplace_back(std::string(length, static_cast<char>('a' + length % 26)).c_str());
    }
    for (size_t i = 0; i < kept.size(); i += 2)
        kept[i] = KcString();
    KcString::Purge();
    for (size_t i = 1; i < kept.size(); i += 2) {
        const unsigned length = static_cast<unsigned>(i + 1);
        EXPECT_EQ(StringBytes(kept[i]), std::string(length, static_cast<char>('a' + length % 26)));
    }
    kept.clear();
    KcString::Purge();
    // New strings must still work after the kept ones are gone and the pools are purged, and the
    // static string has lived through both purges.
    EXPECT_EQ(KcString("after purge") + "!", "after purge!");
    EXPECT_EQ(g_static_string, "held until exit");
}

// A counter object counts one while it lives; assignment makes no new object and changes nothing.
// Developer mode and the option must both be on, so each is switched off alone. The switches
// change only while none of the counters made here is alive, which keeps additions and removals in
// balance.
TEST(StringCounter, CountsWhileStringStatisticsAreOn)
{
    const bool was_enabled = KcDeveloperMode::IsEnabled();
    KcDeveloperMode::Enable(true);
    KcDeveloperMode::EnableOption(KcDeveloperMode::string_statistics, true);
    KcStatistic& count = KStatisticStringAllocCount();
    const int start = count.Value();
    {
        KcStringCounter a;
        KcStringCounter b = a;
        EXPECT_EQ(count.Value(), start + 2);
        b = a;
        EXPECT_EQ(count.Value(), start + 2);
    }
    EXPECT_EQ(count.Value(), start);

    KcDeveloperMode::EnableOption(KcDeveloperMode::string_statistics, false);
    {
        KcStringCounter off;
        EXPECT_EQ(count.Value(), start);
    }
    KcDeveloperMode::EnableOption(KcDeveloperMode::string_statistics, true);
    KcDeveloperMode::Enable(false);
    {
        KcStringCounter off;
        EXPECT_EQ(count.Value(), start);
    }
    // Back to the option's initial state.
    KcDeveloperMode::EnableOption(KcDeveloperMode::string_statistics, true);
    KcDeveloperMode::Enable(was_enabled);
}
