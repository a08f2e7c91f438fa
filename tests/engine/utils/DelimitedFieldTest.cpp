#include "engine/utils/DelimitedField.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Takes fields until the line is empty (at most ten).
std::vector<std::string> Split(const char* text, const char* delimiter)
{
    KcString line(text);
    std::vector<std::string> fields;
    while (!line.IsEmpty() && fields.size() < 10) {
        fields.push_back(KExtractDelimitedField(line, delimiter).CString());
    }
    return fields;
}
}  // namespace

TEST(DelimitedField, TakesFieldsOffTheFront)
{
    const struct
    {
        const char* line;
        const char* delimiter;
        std::vector<std::string> fields;
    } cases[] = {
        {"a,b,c", ",", {"a", "b", "c"}},
        {"\"x,y\",z", ",", {"x,y", "z"}},
        {"\"abc\"", ",", {"\"abc\""}},
        {"a,,b", ",", {"a", "", "b"}},
        {"a,", ",", {"a"}},
        {",a", ",", {"", "a"}},
        {"one\ttwo", "\t", {"one", "two"}},
        // Text around the quotes of a quoted field is dropped up to the next
        // delimiter.
        {"pre\"x,y\"post,z", ",", {"x,y", "z"}},
        {"\"x,y\"post", ",", {"x,y"}},
        // An unclosed quote runs to the end.
        {"\"x,y", ",", {"x,y"}},
        // A quote after the first delimiter belongs to a later field.
        {"a,\"b,c\",d", ",", {"a", "b,c", "d"}},
        {"a,b\"c", ",", {"a", "b\"c"}},
        {"a,b\"c,d\"", ",", {"a", "c,d"}},
        // No delimiter at all.
        {"a,b", "", {"a,b"}},
        {"a,b", ";", {"a,b"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Split(c.line, c.delimiter), c.fields) << c.line;
    }
}

TEST(DelimitedField, LeavesTheRestOfTheLine)
{
    KcString line("\"x,y\",z");
    EXPECT_EQ(KExtractDelimitedField(line, ","), KcString("x,y"));
    EXPECT_EQ(line, KcString("z"));

    line = "a,,b";
    KExtractDelimitedField(line, ",");
    EXPECT_EQ(KExtractDelimitedField(line, ","), KcString(""));
    EXPECT_EQ(line, KcString("b"));

    line = "";
    EXPECT_EQ(KExtractDelimitedField(line, ","), KcString(""));
    EXPECT_TRUE(line.IsEmpty());
}
