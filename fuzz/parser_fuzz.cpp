// Reads arbitrary bytes through the token parser: lines with every conversion,
// words, the whole file as one script and comma-separated fields.
#include <cstddef>
#include <cstdint>

#include "MemoryInput.h"
#include "engine/resources/Parser.h"

namespace
{
// Takes the tokens of the current text in turn with each conversion.
void ConvertTokens(KcParser& parser)
{
    for (unsigned turn = 0;; ++turn) {
        float f = 0.0f;
        int i = 0;
        unsigned n = 0;
        bool b = false;
        KcString token;
        bool more = false;
        switch (turn % 5) {
        case 0: more = parser.GetFloat(f) || parser.GetString(token); break;
        case 1: more = parser.GetInt(i) || parser.GetString(token); break;
        case 2: more = parser.GetNat(n) || parser.GetString(token); break;
        case 3: more = parser.GetBool(b) || parser.GetString(token); break;
        default: more = parser.GetString(token); break;
        }
        if (!more) {
            return;
        }
    }
}

void ReadFields(KcParser& parser)
{
    KcString field;
    while (parser.GetString(field, ',')) {
        KcParser::IsStringType(field, KcParser::ArgFloat);
        KcParser::IsStringType(field, KcParser::ArgEnvelope);
    }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    KcMemoryFile input;
    if (size == 0 || !KOpenFuzzInput(input, data, size)) {
        return 0;
    }
    KcParser parser;
    parser.BindToFile(&input);
    // Lines and words interleaved, since each keeps its own place in the file.
    bool lines = true;
    bool words = true;
    while (lines || words) {
        if ((lines = parser.GetLine())) {
            ConvertTokens(parser);
        }
        if ((words = parser.GetWord())) {
            ConvertTokens(parser);
        }
    }
    parser.ResetParser();
    if (parser.GetScript()) {
        ReadFields(parser);
    }
    return 0;
}
