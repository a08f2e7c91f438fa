#include <benchmark/benchmark.h>

#include <string>

#include "engine/resources/HTMLParser.h"

namespace
{
// A briefing-like page: styled paragraphs with links, entities and breaks.
std::string MakePage(unsigned paragraphs)
{
    std::string page = "<HTML>\n<HEAD><TITLE>Briefing</TITLE></HEAD>\n<BODY>\n";
    for (unsigned p = 0; p < paragraphs; ++p) {
        page += "<P><FONT FACE=\"ocrb\" SIZE=12 COLOR=\"#ff8000\">Paragraph " + std::to_string(p) +
                "</FONT>\n<CENTER>Proceed to the <A HREF=\"lpoint_" + std::to_string(p) +
                "\">Lagrange point</A>&nbsp;and  wait for\n  the convoy &amp; escort.<BR>\n"
                "<B>Caf&eacute;</B> &lt;closed&gt;</CENTER>\n";
    }
    return page + "</BODY>\n</HTML>\n";
}

void Advance(benchmark::State& state)
{
    const std::string page = MakePage(static_cast<unsigned>(state.range(0)));
    const KcString text(page.c_str());
    KcHTMLParser parser;
    for (auto _ : state) {
        parser.SetHTML(text);
        KcHTMLParser::KsHTMLElement element;
        unsigned elements = 0;
        while (parser.Advance(element)) {
            ++elements;
        }
        benchmark::DoNotOptimize(elements);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * page.size()));
}
BENCHMARK(Advance)->Arg(1)->Arg(50);

void Construct(benchmark::State& state)
{
    for (auto _ : state) {
        KcHTMLParser parser;
        benchmark::DoNotOptimize(&parser);
    }
}
BENCHMARK(Construct);

void DetermineColour(benchmark::State& state)
{
    const KcString value("#FF8000");
    for (auto _ : state) {
        benchmark::DoNotOptimize(KcHTMLParser::DetermineColour(value));
    }
}
BENCHMARK(DetermineColour);
}  // namespace
