/*
 * Checks how bracketed text becomes a lower-case command word and a table of typed properties.
 * Each test passes literal text to Parse and then reads Command and Properties from the same
 * parser, so what a failed parse leaves behind is pinned down along with its result. The table
 * loops stream the text or key into their expectations, so a failing row names itself.
 */
#include "engine/render/SceneCommandParser.h"

#include <gtest/gtest.h>

TEST(SceneCommandParserTest, CommandsWithoutParameters)
{
    // Text without a bracket succeeds with an empty command, but brackets around nothing fail. The
    // closing bracket may be missing right after the word, while a blank there calls for a
    // parameter: "<anim >" fails with the command already set.
    const struct
    {
        const char* text;
        bool ok;
        const char* command;
    } cases[] = {
        {"no brackets at all", true, ""},
        {"<anim>", true, "anim"},
        {"<ANIM>", true, "anim"},
        {"  <  Anim>", true, "anim"},
        {"<anim", true, "anim"},
        {"<anim >", false, "anim"},
        {"<>", false, ""},
        {"<   >", false, ""},
        {"prefix <node> trailing text", true, "node"},
    };
    for (const auto& c : cases) {
        KcSceneCommandParser parser;
        EXPECT_EQ(parser.Parse(c.text), c.ok) << c.text;
        EXPECT_STREQ(parser.Command(), c.command) << c.text;
        EXPECT_EQ(parser.Properties().Count(), 0u) << c.text;
    }
}

TEST(SceneCommandParserTest, ParametersAreTypedByTheirCharacters)
{
    KcSceneCommandParser parser;
    ASSERT_TRUE(parser.Parse("<Switch Channel=pulse1 Default=0 a=12 b=-3 c=1.5 d=1e3 e=e v=1,2,3 "
                             "w=(1, 2, 3) x=1,2 s=\"two words\" q=\"Keep Case\">"));
    EXPECT_STREQ(parser.Command(), "switch");
    const KcSceneCommandParser::tProperties& p = parser.Properties();
    EXPECT_EQ(p.Count(), 12u);
    EXPECT_EQ(p.Lookup("channel").Type(), KtString);
    EXPECT_STREQ(p.Lookup("channel").String(), "pulse1");
    const struct
    {
        const char* key;
        int value;
    } integers[] = {{"default", 0}, {"a", 12}, {"b", -3}};
    for (const auto& c : integers) {
        EXPECT_EQ(p.Lookup(c.key).Type(), KtInt) << c.key;
        EXPECT_EQ(p.Lookup(c.key).Int(), c.value) << c.key;
    }
    // A lone "e" can occur in a number such as 1e3, so it is read as a float of 0 and not as a
    // string.
    const struct
    {
        const char* key;
        float value;
    } floats[] = {{"c", 1.5f}, {"d", 1000}, {"e", 0}};
    for (const auto& c : floats) {
        EXPECT_EQ(p.Lookup(c.key).Type(), KtFloat) << c.key;
        EXPECT_EQ(p.Lookup(c.key).Float(), c.value) << c.key;
    }
    // Commas make a vector, with or without parentheses. A missing third component is 0, so "1,2"
    // reads as (1, 2, 0).
    const struct
    {
        const char* key;
        KcGenericVector<float> value;
    } vectors[] = {{"v", {1, 2, 3}}, {"w", {1, 2, 3}}, {"x", {1, 2, 0}}};
    for (const auto& c : vectors) {
        EXPECT_EQ(p.Lookup(c.key).Type(), KtVector) << c.key;
        EXPECT_EQ(p.Lookup(c.key).Vector(), c.value) << c.key;
    }
    EXPECT_STREQ(p.Lookup("s").String(), "two words");
    EXPECT_STREQ(p.Lookup("q").String(), "Keep Case");
}

TEST(SceneCommandParserTest, MalformedParametersFail)
{
    // A last value cut off by the end of the text is not stored: "a=1 b=2" without the closing
    // bracket keeps only a.
    const struct
    {
        const char* text;
        unsigned stored;  // parameters read before the failure
    } cases[] = {
        {"<node class>", 0},  {"<node a=1 b>", 1},  {"<node a= >", 0},
        {"<node a=\"\">", 0}, {"<node a=1 b=2", 1}, {"<node a=\"open", 0},
    };
    for (const auto& c : cases) {
        KcSceneCommandParser parser;
        EXPECT_FALSE(parser.Parse(c.text)) << c.text;
        EXPECT_STREQ(parser.Command(), "node") << c.text;
        EXPECT_EQ(parser.Properties().Count(), c.stored) << c.text;
    }
}

TEST(SceneCommandParserTest, RepeatedKeyReplacesAndAParseStartsAfresh)
{
    KcSceneCommandParser parser;
    ASSERT_TRUE(parser.Parse("<node Class=KcSceneNode class=Other>"));
    EXPECT_EQ(parser.Properties().Count(), 1u);
    EXPECT_STREQ(parser.Properties().Lookup("class").String(), "Other");

    // The copy holds its own command and properties, so the next Parse on the source must not
    // empty it.
    KcSceneCommandParser copy(parser);
    ASSERT_TRUE(parser.Parse("plain name"));
    EXPECT_STREQ(parser.Command(), "");
    EXPECT_EQ(parser.Properties().Count(), 0u);
    EXPECT_STREQ(copy.Command(), "node");
    EXPECT_EQ(copy.Properties().Count(), 1u);
}
