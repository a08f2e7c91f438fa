#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <filesystem>
#include <string>

#include "engine/gui/TextWindow.h"
#include "engine/resources/HTMLParser.h"
#include "engine/resources/ResourceManager.h"
#include "support/TestFontFile.h"

namespace
{
// A briefing-like page: styled paragraphs with links, entities and breaks.
// Without links its anchors have no target.
std::string MakePage(unsigned paragraphs, bool links = true)
{
    std::string page = "<HTML>\n<HEAD><TITLE>Briefing</TITLE></HEAD>\n<BODY>\n";
    for (unsigned p = 0; p < paragraphs; ++p) {
        page += "<P><FONT FACE=\"ocrb\" SIZE=12 COLOR=\"#ff8000\">Paragraph " + std::to_string(p) +
                "</FONT>\n<CENTER>Proceed to the " +
                (links ? "<A HREF=\"lpoint_" + std::to_string(p) + "\">" : std::string("<A>")) +
                "Lagrange point</A>&nbsp;and  wait for\n  the convoy &amp; escort.<BR>\n"
                "<B>Caf&eacute;</B> &lt;closed&gt;</CENTER>\n";
    }
    return page + "</BODY>\n</HTML>\n";
}

unsigned ReadAll(KcHTMLParser& parser)
{
    KcHTMLParser::KsHTMLElement element;
    unsigned elements = 0;
    while (parser.Advance(element)) {
        ++elements;
    }
    return elements;
}

void Read(benchmark::State& state, const std::string& page)
{
    const KcString text(page.c_str());
    KcHTMLParser parser;
    for (auto _ : state) {
        parser.SetHTML(text);
        benchmark::DoNotOptimize(ReadAll(parser));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * page.size()));
}

void Advance(benchmark::State& state)
{
    Read(state, MakePage(static_cast<unsigned>(state.range(0))));
}
BENCHMARK(Advance)->Arg(1)->Arg(50);

// The briefing page repeated to about 100 KB, with its links or without.
const std::string& LongPage(bool links)
{
    static const std::string pages[] = {MakePage(100 * 1024 / MakePage(1, false).size(), false),
                                        MakePage(100 * 1024 / MakePage(1).size())};
    return pages[links ? 1 : 0];
}

// The reference for laying the page out: reading it alone.
void ReadLongPage(benchmark::State& state)
{
    Read(state, LongPage(state.range(0) != 0));
}
BENCHMARK(ReadLongPage)->Arg(0)->Arg(1);

// A fixed-width font in a folder of its own, searched by the resource manager.
class cFontFolder
{
public:
    cFontFolder()
    {
        char name[] = "/tmp/bench_html_XXXXXX";
        m_path = mkdtemp(name) ? name : "";
        std::filesystem::create_directories(m_path / "fonts");
        KWriteTestFontFile((m_path / "fonts/fixed_9pt.frf").string(), "font:/fonts/fixed_9pt", 8, false);
        KcResourceManager::Instance().Initialise();
        KcResourceManager::Instance().AddSearchPath(m_path.c_str());
    }
    ~cFontFolder() { std::filesystem::remove_all(m_path); }

private:
    std::filesystem::path m_path;
};

// The page laid out in a text window 600 pixels wide: read, words measured
// and placed, hotspots gathered, and with links each link resolved (two
// lookups of the resource manager that find nothing).
void LayOutLongPage(benchmark::State& state)
{
    static cFontFolder folder;
    const std::string& page = LongPage(state.range(0) != 0);
    const KcString text(page.c_str());
    KcTextWindow window;
    window.SetFont("Font:/fonts/fixed_9pt");
    window.Set(nullptr, {0, 0, 600, 400});
    for (auto _ : state) {
        window.SetText(text);
        benchmark::DoNotOptimize(window.Hotspots().size());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * page.size()));
}
BENCHMARK(LayOutLongPage)->Arg(0)->Arg(1);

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
