// Reads arbitrary bytes as an HTML page: every element, the state after each,
// the colour and font each tag's parameters would ask for, the text between
// the first pair of one tag type, and the bytes wrapped as a page of their own.
#include <cstddef>
#include <cstdint>

#include "engine/resources/HTMLParser.h"
#include "engine/resources/MemoryFile.h"

namespace
{
using Parser = KcHTMLParser;

void UseParameters(const Parser::KsHTMLTag& tag)
{
    KcMapIterator<KcString, KcString> parameter(tag.m_parameters);
    for (parameter.First(); !parameter.IsDone(); parameter.Next()) {
        Parser::DetermineColour(parameter.Current());
        Parser::GetClosestFont(parameter.Current(), true, true, parameter.Key().Length());
    }
}

unsigned ReadAll(Parser& parser)
{
    Parser::KsHTMLElement element;
    unsigned state = 0;
    while (parser.Advance(element)) {
        if (element.Kind() == Parser::KsHTMLElement::kind_tag) {
            UseParameters(*element.Tag());
        }
        state += parser.InBODYTag() + parser.InFONTTag() + parser.InHIDEACT0Tag();
    }
    return state;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1u << 16) {
        return 0;
    }
    KcMemoryFile input;
    if (size > 0 && !input.Open(const_cast<uint8_t*>(data), KiFile::mode_read, static_cast<unsigned>(size), false)) {
        return 0;
    }
    Parser parser(&input);
    ReadAll(parser);
    // One tag type per input keeps the fuzzer fast; the first byte picks it.
    if (size > 0) {
        parser.Reset();
        parser.GetTextBetweenTags(static_cast<Parser::eTagType>(data[0] % (Parser::tag_other + 1)));
        ReadAll(parser);
    }
    Parser page;
    page.SetHTML(Parser::HTMLiseString(KcString(reinterpret_cast<const char*>(data), static_cast<unsigned>(size))));
    ReadAll(page);
    return 0;
}
