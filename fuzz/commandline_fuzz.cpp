// Parses arbitrary bytes as a command line, and again as an argument array
// split at zero bytes, into parameters of every kind.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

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

    std::vector<std::string> pieces(1);
    for (char c : input) {
        if (c == '\0') {
            pieces.emplace_back();
        } else {
            pieces.back() += c;
        }
    }
    std::vector<const char*> arguments;
    for (const std::string& piece : pieces) {
        arguments.push_back(piece.c_str());
    }
    sTargets array_targets;
    KcCommandLineParser array_parser;
    array_targets.Declare(array_parser);
    array_parser.Parse(static_cast<int>(arguments.size()), arguments.data());
    return 0;
}
