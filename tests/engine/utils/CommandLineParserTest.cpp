/*
 * Feeds command lines to KcCommandLineParser and checks which of the caller's variables change.
 * Declaring a parameter stores its default in the variable at once; Parse() then overwrites the
 * variables named on the line. Each table row compares the whole set of variables, so a switch
 * that also touched a neighbour would show up. Names are matched without regard to case, in the
 * long form after "--" and the short form after "-".
 */
#include "engine/utils/CommandLineParser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Every kind of parameter, with defaults that no case sets by accident.
struct sTargets
{
    // Each of these starts at a value other than the default Declare() gives it, such as 0 against
    // 1 or true against false, so a default that is not stored shows up.
    int count = 0;
    bool verbose = true;
    bool windowed = true;
    bool fullscreen = true;
    KcString server = "unset";
    KcString map = "unset";
    KcList<KcString> packages;

    // Hands the parser the addresses of these members, so the object must stay alive and in place
    // until parsing is done.
    void Declare(KcCommandLineParser& parser)
    {
        parser.AddIntegerParam("count", "c", &count, 1);
        parser.AddBooleanParam("verbose", "v", &verbose, false);
        parser.AddBooleanParam("windowed", "w", &windowed, false);
        // No short name: a lone "-" must not reach it.
        parser.AddBooleanParam("fullscreen", "", &fullscreen, false);
        parser.AddStringParam("server_name", "s", &server, "none");
        // Declared in mixed case but reached as --map_name and -m in the cases, so case must be
        // ignored in the declared names as well as on the line.
        parser.AddStringParam("Map_Name", "M", &map, "default");
        parser.AddStringListParam("package", "p", &packages);
    }

    // Copies the names in list order into a vector, which can be compared in one step and printed
    // when a case fails.
    std::vector<std::string> Packages() const
    {
        std::vector<std::string> names;
        for (auto* node = packages.Head(); node; node = node->m_p_next)
            names.push_back(node->m_value.CString());
        return names;
    }
};

// The case tables fill this by position, so adding or moving a field means changing every row.
struct sExpected
{
    int count;
    bool verbose;
    bool windowed;
    bool fullscreen;
    const char* server;
    const char* map;
    std::vector<std::string> packages;
};

struct sCase
{
    const char* line;
    sExpected expected;
};

// The label ends up in the failure message; the table test passes the command line itself, which
// identifies the row.
void ExpectTargets(const sTargets& t, const sExpected& e, const std::string& label)
{
    EXPECT_EQ(t.count, e.count) << label;
    EXPECT_EQ(t.verbose, e.verbose) << label;
    EXPECT_EQ(t.windowed, e.windowed) << label;
    EXPECT_EQ(t.fullscreen, e.fullscreen) << label;
    EXPECT_STREQ(t.server.CString(), e.server) << label;
    EXPECT_STREQ(t.map.CString(), e.map) << label;
    EXPECT_EQ(t.Packages(), e.packages) << label;
}

TEST(CommandLineParserTest, AddingStoresTheDefaultsAndEmptiesTheList)
{
    sTargets targets;
    // An entry put in beforehand shows that declaring the list clears it instead of adding to it.
    targets.packages.AddTail("left over");
    KcCommandLineParser parser;
    targets.Declare(parser);

    ExpectTargets(targets, {1, false, false, false, "none", "default", {}}, "declared");
}

TEST(CommandLineParserTest, ParsesSwitchesValuesAndQuotes)
{
    // A single-value parameter given twice keeps the last value (12, then 7, gives 7), while the
    // list collects each one in order. Quotes keep inner spaces, and a missing closing quote takes
    // the rest of the line. A value uses up its token: in "--server_name -v" the server becomes
    // "-v" and verbose stays false.
    const sCase cases[] = {
        {"orrery --SERVER_NAME \"Deep Space\" -x", {1, false, false, false, "Deep Space", "default", {}}},
        {"orrery -v -w", {1, true, true, false, "none", "default", {}}},
        {"orrery --count 12 -C 7", {7, false, false, false, "none", "default", {}}},
        {"orrery   --count    5  ", {5, false, false, false, "none", "default", {}}},
        {"orrery --count \"42\"", {42, false, false, false, "none", "default", {}}},
        {"orrery -p one --package two -P \"three four\"",
         {1, false, false, false, "none", "default", {"one", "two", "three four"}}},
        {"orrery --map_name Kepler -m Tycho", {1, false, false, false, "none", "Tycho", {}}},
        {"orrery --server_name \"Solo\" --count 3", {3, false, false, false, "Solo", "default", {}}},
        {"orrery --server_name \"a  b\" -v", {1, true, false, false, "a  b", "default", {}}},
        {"orrery --server_name \"open ended", {1, false, false, false, "open ended", "default", {}}},
        // The value is the next token, whatever it looks like.
        {"orrery --server_name -v", {1, false, false, false, "-v", "default", {}}},
        // Missing and empty values, stray tokens, unknown and bare switches
        // change nothing.
        {"orrery --count", {1, false, false, false, "none", "default", {}}},
        {"orrery --server_name \"\" -w", {1, false, true, false, "none", "default", {}}},
        {"orrery stray count 9 -- - --x -y", {1, false, false, false, "none", "default", {}}},
        {"", {1, false, false, false, "none", "default", {}}},
    };
    for (const sCase& c : cases) {
        // Fresh targets for each line, because Declare() has to run before Parse() to give the
        // untouched fields their defaults.
        sTargets targets;
        KcCommandLineParser parser;
        targets.Declare(parser);
        parser.Parse(c.line);
        ExpectTargets(targets, c.expected, c.line);
    }
}

TEST(CommandLineParserTest, ArgumentArrayParsesAsTheQuotedLine)
{
    // Elements with spaces arrive without quotes and must each stay one token: the path must not
    // break up the switches after it, and "Deep Space" must reach the server whole.
    const char* arguments[] = {"C:\\Program Files\\orrery.exe", "-v", "--server_name", "Deep Space"};
    sTargets from_array;
    KcCommandLineParser array_parser;
    from_array.Declare(array_parser);
    array_parser.Parse(4, arguments);

    sTargets from_line;
    KcCommandLineParser line_parser;
    from_line.Declare(line_parser);
    line_parser.Parse("\"C:\\Program Files\\orrery.exe\" -v --server_name \"Deep Space\"");

    ExpectTargets(from_array, {1, true, false, false, "Deep Space", "default", {}}, "array");
    ExpectTargets(from_line, {1, true, false, false, "Deep Space", "default", {}}, "line");
}

TEST(CommandLineParserTest, ParamsAreEqualWhenKindTargetAndNamesAre)
{
    int target = 0;
    int other = 0;
    using Param = KcCommandLineParser::Param;
    // Each EXPECT_FALSE below changes one member, so a member left out of the comparison makes
    // just its own line fail. Both variables hold 0, which means the targets differ by address
    // alone.
    const Param base{Param::kind_integer, &target, "count", "c"};

    EXPECT_TRUE(base == (Param{Param::kind_integer, &target, "count", "c"}));
    EXPECT_FALSE(base == (Param{Param::kind_boolean, &target, "count", "c"}));
    EXPECT_FALSE(base == (Param{Param::kind_integer, &other, "count", "c"}));
    EXPECT_FALSE(base == (Param{Param::kind_integer, &target, "total", "c"}));
    EXPECT_FALSE(base == (Param{Param::kind_integer, &target, "count", "n"}));
}
}  // namespace
