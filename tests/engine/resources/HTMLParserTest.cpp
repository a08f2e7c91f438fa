#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "engine/resources/FileTesting.h"
#include "engine/resources/HTMLParser.h"
#include "engine/resources/ResourceManager.h"

namespace
{

using Parser = KcHTMLParser;
using Element = KcHTMLParser::KsHTMLElement;

// "<type name=value ...>" with the parameters sorted by name, or "[text]".
std::string Describe(const Element& element)
{
    if (element.Kind() == Element::kind_text) {
        return "[" + std::string(element.Text().CString()) + "]";
    }
    std::map<std::string, std::string> parameters;
    KcMapIterator<KcString, KcString> it(element.Tag()->m_parameters);
    for (it.First(); !it.IsDone(); it.Next()) {
        parameters[it.Key().CString()] = it.Current().CString();
    }
    std::string text = "<" + std::to_string(element.Tag()->m_type);
    for (const auto& [name, value] : parameters) {
        text += " " + name + "=" + value;
    }
    return text + ">";
}

std::vector<std::string> DescribeAll(Parser& parser)
{
    std::vector<std::string> elements;
    Element element;
    while (parser.Advance(element)) {
        elements.push_back(Describe(element));
    }
    EXPECT_EQ(element.Kind(), Element::kind_nothing);
    EXPECT_EQ(element.Tag(), nullptr);
    return elements;
}

std::vector<std::string> Parse(const std::string& html)
{
    Parser parser;
    EXPECT_TRUE(parser.SetHTML(KcString(html.c_str())));
    return DescribeAll(parser);
}

// The accessors in the order of the state bits.
unsigned StateOf(const Parser& parser)
{
    const bool bits[] = {parser.InHTMLTag(),        parser.InHEADTag(),   parser.InTITLETag(),   parser.InBODYTag(),
                         parser.InBTag(),           parser.InITag(),      parser.InFONTTag(),    parser.InATag(),
                         parser.InTARN_FILTERTag(), parser.InCENTERTag(), parser.InHIDEACT0Tag()};
    unsigned state = 0;
    for (unsigned i = 0; i < sizeof(bits) / sizeof(bits[0]); ++i) {
        state |= bits[i] ? 1u << i : 0u;
    }
    return state;
}

unsigned StateAfter(const std::string& html)
{
    Parser parser;
    parser.SetHTML(KcString(html.c_str()));
    DescribeAll(parser);
    return StateOf(parser);
}

unsigned char DecodedEntity(const std::string& name)
{
    const std::vector<std::string> elements = Parse("&" + name + ";");
    EXPECT_EQ(elements.size(), 1u) << name;
    return elements.empty() || elements[0].size() != 3 ? 0 : static_cast<unsigned char>(elements[0][1]);
}

struct ParseCase
{
    const char* html;
    std::vector<std::string> elements;
};

TEST(HTMLParser, AdvanceSplitsTagsAndText)
{
    const ParseCase cases[] = {
        {"", {}},
        {"<B>Hello  world</b>", {"<8>", "[Hello world]", "<9>"}},
        {"<FONT FACE=\"Arial\" POINT-SIZE=12>", {"<12 face=arial point-size=12>"}},
        {"<a href=\"x=y\">", {"<14 href=x = y>"}},
        {"<a href=\"two words\" target>", {"<14 href=two words>"}},
        {"<img src>", {"<27>"}},
        {"<a =x>", {"<14>"}},
        {"<a b c=d>", {"<14 b= c=d>"}},
        {"<a b=c =d e=f>", {"<14 b=c>"}},
        {"<a b= =c>", {"<14>"}},
        {"<a b=c b=d>", {"<14 b=d>"}},
        {"<a b=\">", {"<14 b=>"}},
        {"<a b=\"x>", {"<14 b=>"}},
        {"<a b=x\">", {"<14 b=>"}},
        {"<\tfont\nface=a>", {"<12 face=a>"}},
        {"<HIDE_ACT0></Tarn_Filter>", {"<20>", "<17>"}},
        {"<>", {"<28>"}},
        {"<blink on=1>", {"<28 on=1>"}},
        {"<\"b\">", {"<28>"}},
        {"<br", {"<23>"}},
        {"<p<b>x", {"<28>", "[x]"}},
        {"a<b", {"[a]", "<8>"}},
        {"a>b", {"[a>b]"}},
        {"  lots \t\n of \n\n space ", {"[ lots of space ]"}},
        {"\t\nx", {"[x]"}},
        {"\n \tx", {"[ x]"}},
        {"\n", {"[]"}},
    };
    for (const ParseCase& c : cases) {
        EXPECT_EQ(Parse(c.html), c.elements) << c.html;
    }
}

TEST(HTMLParser, AdvanceDecodesEntities)
{
    const ParseCase cases[] = {
        {"x &amp; y", {"[x & y]"}},
        {"&lt;b&gt;", {"[<b>]"}},
        {"&quot;", {"[\"]"}},
        {"&#65;&#66", {"[AB]"}},
        {"a&nbsp;&nbsp;b", {"[a b]"}},
        {"&unknown;x", {"[ x]"}},
        {"&AMP;", {"[ ]"}},
        {"&;x", {"[ x]"}},
        {"x&", {"[x ]"}},
        {"&amp<b>;c", {"[ c]"}},
        {"&amp\n;", {"[ ]"}},
        {"a&#0;b", {"[ab]"}},
        {"&#9;x&#10;&#32;y", {"[x y]"}},
    };
    for (const ParseCase& c : cases) {
        EXPECT_EQ(Parse(c.html), c.elements) << c.html;
    }
    EXPECT_EQ(DecodedEntity("AElig"), 198);
    EXPECT_EQ(DecodedEntity("aelig"), 230);
}

// Every HTML 4 entity name as Python knows it: the Latin-1 ones and quot,
// amp, lt and gt give their codes, nbsp a blank, all others a blank too.
TEST(HTMLParser, EntityMapMatchesHTML4)
{
    FILE* pipe = popen("python3 -c 'import html.entities as e\n"
                       "for n, c in sorted(e.name2codepoint.items()): print(n, c)'",
                       "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    char buffer[4096];
    for (size_t n; (n = fread(buffer, 1, sizeof(buffer), pipe)) > 0;) {
        output.append(buffer, n);
    }
    ASSERT_EQ(pclose(pipe), 0) << "python3 is needed for this test";

    std::istringstream lines(output);
    std::string name;
    int code = 0;
    unsigned names = 0;
    unsigned mapped = 0;
    while (lines >> name >> code) {
        ++names;
        const bool markup = code == 34 || code == 38 || code == 60 || code == 62;
        const bool latin1 = code >= 161 && code <= 255;
        mapped += markup || latin1 || name == "nbsp";
        const int expected = markup || latin1 ? code : ' ';
        EXPECT_EQ(DecodedEntity(name), expected) << name;
    }
    EXPECT_EQ(names, 252u);
    EXPECT_EQ(mapped, 100u);
}

struct StateCase
{
    const char* html;
    unsigned state;
};

enum : unsigned
{
    html = 0x1,
    head = 0x2,
    title = 0x4,
    body = 0x8,
    b = 0x10,
    i = 0x20,
    font = 0x40,
    a = 0x80,
    tarn_filter = 0x100,
    center = 0x200,
    hide_act0 = 0x400
};

TEST(HTMLParser, TagsOpenAndCloseStateBits)
{
    const StateCase cases[] = {
        {"<B>Hello</B>", 0},
        {"<b>", 0},
        {"<body><b>", body | b},
        {"<html><body><font>", html | body | font},
        {"<body><B><I><FONT><A><TARN_FILTER><CENTER><HIDE_ACT0>",
         body | b | i | font | a | tarn_filter | center | hide_act0},
        {"<html><body><b><i><font><a><tarn_filter><center><hide_act0></body>", html | hide_act0},
        {"<body><b><i><font><a><tarn_filter><center><hide_act0>"
         "</b></i></font></a></tarn_filter></center></hide_act0>",
         body},
        {"<head>", 0},
        {"<title>", 0},
        {"<html><head><title>", html | head | title},
        {"<html><head><title></title>", html | head},
        {"<html><head><title></head>", html},
        {"<html><head><title><body>", html | body},
        {"<html><body><b><head>", html | head},
        {"<html><head><title><body><b><hide_act0></html>", hide_act0},
        {"<body><center><p>", body},
        {"<body><b><br><hr><li><tab><img><zz></zz>", body | b},
        {"</b></html>", 0},
    };
    for (const StateCase& c : cases) {
        EXPECT_EQ(StateAfter(c.html), c.state) << c.html;
    }
}

TEST(HTMLParser, FontBitSetRightAfterFontTag)
{
    Parser parser;
    parser.SetHTML("<html><body><font face=x>text");
    Element element;
    const bool font_open[] = {false, false, true, true};
    for (bool open : font_open) {
        ASSERT_TRUE(parser.Advance(element));
        EXPECT_EQ(parser.InFONTTag(), open) << Describe(element);
    }
}

TEST(HTMLParser, GetTextBetweenTags)
{
    struct sCase
    {
        const char* html;
        Parser::eTagType type;
        const char* text;
        bool reset;  // found the closing tag: the parser starts again
    };
    const sCase cases[] = {
        {"<html><title>My <b>page</b></title><body>x", Parser::tag_title, "My <B>page</B>", true},
        {"<body><font face=\"Arial\">Hi &amp; bye</font>", Parser::tag_body, "<FONT  face=arial>Hi & bye</FONT>",
         false},
        {"<b>one</b><b>two</b>", Parser::tag_b, "one", true},
        {"<a><zz q=1>x</a>", Parser::tag_a, "<  q=1>x", true},
        {"<br>x<br>", Parser::tag_br, "", false},
        {"<i>x</i>", Parser::tag_b, "", false},
    };
    for (const sCase& c : cases) {
        Parser parser;
        parser.SetHTML(c.html);
        EXPECT_EQ(std::string(parser.GetTextBetweenTags(c.type).CString()), c.text) << c.html;
        Element element;
        if (c.reset) {
            EXPECT_EQ(StateOf(parser), 0u) << c.html;
            ASSERT_TRUE(parser.Advance(element)) << c.html;
            EXPECT_EQ(Describe(element), Parse(c.html)[0]) << c.html;
        } else if (c.type != Parser::tag_br) {
            EXPECT_FALSE(parser.Advance(element)) << c.html;
        }
    }
}

TEST(HTMLParser, TagWithoutClosingPairGivesNothing)
{
    Parser parser;
    parser.SetHTML("<br>x<br>");
    EXPECT_TRUE(parser.GetTextBetweenTags(Parser::tag_br).IsEmpty());
    // Only the first tag was read.
    EXPECT_EQ(DescribeAll(parser), (std::vector<std::string>{"[x]", "<23>"}));
}

TEST(HTMLParser, GetTextBetweenTagsWritesEveryParameter)
{
    Parser parser;
    parser.SetHTML("<a><font face=x size=2></a>");
    const std::string text = parser.GetTextBetweenTags(Parser::tag_a).CString();
    EXPECT_TRUE(text == "<FONT  face=x  size=2>" || text == "<FONT  size=2  face=x>") << text;
}

TEST(HTMLParser, DetermineColour)
{
    struct sCase
    {
        const char* value;
        KcColour colour;
    };
    const sCase cases[] = {
        {"#ff8000", KcColour(255 / 256.0f, 128 / 256.0f, 0.0f)},
        {"#FF8000", KcColour(255 / 256.0f, 128 / 256.0f, 0.0f)},
        {"#ffffff", KcColour(255 / 256.0f, 255 / 256.0f, 255 / 256.0f)},
        {"#000000", KcColour(0.0f, 0.0f, 0.0f)},
        {"#0a1B2c", KcColour(10 / 256.0f, 27 / 256.0f, 44 / 256.0f)},
        {"#zz00g1", KcColour(0.0f, 0.0f, 1 / 256.0f)},
        {"#ff800", KcColour::White()},
        {"#ff80001", KcColour::White()},
        {"ff80001", KcColour::White()},
        {"red", KcColour::White()},
        {"", KcColour::White()},
    };
    for (const sCase& c : cases) {
        EXPECT_EQ(Parser::DetermineColour(c.value), c.colour) << c.value;
    }
}

TEST(HTMLParser, GetClosestFont)
{
    EXPECT_STREQ(Parser::GetClosestFont("ocrb", false, true, 18), "Font:/fonts/ocrb_18pt_b");
    EXPECT_STREQ(Parser::GetClosestFont("ocrb", true, false, 9), "Font:/fonts/ocrb_9pt_i");
    EXPECT_STREQ(Parser::GetClosestFont("Arial", true, true, 12), "Font:/fonts/Arial_12pt_b_i");
    EXPECT_STREQ(Parser::GetClosestFont("", false, false, 0), "Font:/fonts/_0pt");
}

TEST(HTMLParser, HTMLiseString)
{
    EXPECT_STREQ(Parser::HTMLiseString("line one\nline two"),
                 "<HTML>\n<BODY>\nline one<BR>\nline two</BODY>\n</HTML>\n");
    EXPECT_STREQ(Parser::HTMLiseString("<a> & b\n"), "<HTML>\n<BODY>\n<a> & b<BR>\n</BODY>\n</HTML>\n");
    EXPECT_STREQ(Parser::HTMLiseString(""), "<HTML>\n<BODY>\n</BODY>\n</HTML>\n");
}

TEST(HTMLParser, ReadsFileWithLineEndsAsLineFeeds)
{
    KcMemoryFileOver file("<b>a\r\nb\rc\nd</b>");
    Parser parser(&file.File());
    EXPECT_TRUE(file.File().IsOpen());
    EXPECT_EQ(DescribeAll(parser), (std::vector<std::string>{"<8>", "[a b c d]", "<9>"}));

    KcMemoryFileOver nul(std::string("a\0b", 3));
    EXPECT_TRUE(parser.SetHTMLFromFile(&nul.File()));
    EXPECT_EQ(DescribeAll(parser), (std::vector<std::string>{"[ab]"}));
}

TEST(HTMLParser, MissingOrClosedFileLeavesEmptyText)
{
    Parser parser;
    parser.SetHTML("<body>text");
    Element element;
    parser.Advance(element);

    KcMemoryFile closed;
    EXPECT_FALSE(parser.SetHTMLFromFile(&closed));
    EXPECT_EQ(StateOf(parser), 0u);
    EXPECT_FALSE(parser.Advance(element));

    parser.SetHTML("x");
    EXPECT_FALSE(parser.SetHTMLFromFile(nullptr));
    EXPECT_FALSE(parser.Advance(element));

    Parser from_closed(&closed);
    EXPECT_FALSE(from_closed.Advance(element));
}

TEST(HTMLParser, ReadsPageByResourceRequest)
{
    KcTempFolder folder;
    folder.WriteBytes("pages/html_parser_brief.html", "<body>Hello\r\nthere</body>");
    KcResourceManager& manager = KcResourceManager::Instance();
    manager.AddSearchPath(folder.Path("pages").c_str());

    Parser parser(KcString("html:/html_parser_brief"));
    EXPECT_EQ(DescribeAll(parser), (std::vector<std::string>{"<6>", "[Hello there]", "<7>"}));

    parser.SetHTML("<body>");
    Element element;
    parser.Advance(element);
    EXPECT_FALSE(parser.SetHTMLFromFileRequest("html:/html_parser_missing"));
    EXPECT_EQ(StateOf(parser), 0u);
    EXPECT_FALSE(parser.Advance(element));

    // Rebuilding the search list drops the folder again.
    manager.OnPropertiesChanged();
}

TEST(HTMLParser, SetHTMLAndResetStartAgain)
{
    Parser parser;
    parser.SetHTML("<html><body>one");
    Element element;
    parser.Advance(element);
    parser.Advance(element);
    EXPECT_EQ(StateOf(parser), html | body);

    parser.Reset();
    EXPECT_EQ(StateOf(parser), 0u);
    EXPECT_EQ(DescribeAll(parser), (std::vector<std::string>{"<0>", "<6>", "[one]"}));

    parser.SetHTML("two");
    EXPECT_EQ(StateOf(parser), 0u);
    EXPECT_EQ(DescribeAll(parser), std::vector<std::string>{"[two]"});
}

TEST(HTMLParser, CopyContinuesFromTheSamePlace)
{
    Parser parser;
    parser.SetHTML("<body><b>x</b>y");
    Element element;
    parser.Advance(element);
    parser.Advance(element);
    Parser copy(parser);
    EXPECT_EQ(StateOf(copy), body | b);
    const std::vector<std::string> rest{"[x]", "<9>", "[y]"};
    EXPECT_EQ(DescribeAll(copy), rest);
    EXPECT_EQ(DescribeAll(parser), rest);
}

TEST(HTMLParser, ElementReleasesOldPayload)
{
    Parser parser;
    parser.SetHTML("<b>x");
    Element element;
    ASSERT_TRUE(parser.Advance(element));
    ASSERT_NE(element.Tag(), nullptr);
    ASSERT_TRUE(parser.Advance(element));
    EXPECT_EQ(element.Kind(), Element::kind_text);
    EXPECT_EQ(element.Tag(), nullptr);
    EXPECT_STREQ(element.Text(), "x");
    EXPECT_FALSE(parser.Advance(element));
    EXPECT_TRUE(element.Text().IsEmpty());
}

// Every byte value, in and out of tags and entities: each element moves on.
TEST(HTMLParser, ArbitraryBytesEndCleanly)
{
    std::string bytes;
    for (int c = 1; c < 256; ++c) {
        bytes += static_cast<char>(c);
    }
    const std::string texts[] = {bytes, "<" + bytes, "&" + bytes, "<a " + bytes + "=\"" + bytes};
    for (const std::string& text : texts) {
        Parser parser;
        parser.SetHTML(KcString(text.c_str()));
        Element element;
        unsigned elements = 0;
        while (parser.Advance(element)) {
            ASSERT_LE(++elements, text.size());
        }
    }
}

}  // namespace
