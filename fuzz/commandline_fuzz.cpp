// Parses arbitrary bytes as a command line, and again as an argument array
// split at zero bytes, into parameters of every kind.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Arguments.h"
#include "engine/utils/CommandLineParser.h"

namespace
{
struct sTargets
{
    int number = 0;
    bool flag = false;
    KcString text;
    KcList<KcString> list;

    void Declare(KcCommandLineParser& parser)
    {
        parser.AddIntegerParam("number", "n", &number, 0);
        parser.AddBooleanParam("flag", "f", &flag, false);
        parser.AddStringParam("text", "t", &text, "");
        parser.AddStringListParam("list", "l", &list);
    }
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1u << 16) {
        return 0;
    }
    const std::string input(reinterpret_cast<const char*>(data), size);

    sTargets line_targets;
    KcCommandLineParser line_parser;
    line_targets.Declare(line_parser);
    line_parser.Parse(KcString(input.c_str()));

    const KcFuzzArguments arguments(input);
    sTargets array_targets;
    KcCommandLineParser array_parser;
    array_targets.Declare(array_parser);
    array_parser.Parse(arguments.Count(), arguments.Data());
    return 0;
}
