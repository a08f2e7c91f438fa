#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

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

// A 16 × 16 ILBM picture of 24 planes, uncompressed, in one grey.
std::string TinyPicture(unsigned grey)
{
    const auto big_endian = [](std::string& out, unsigned value, unsigned bytes) {
        for (unsigned i = bytes; i-- > 0;) {
            out += static_cast<char>((value >> (8 * i)) & 0xFF);
        }
    };
    const auto chunk = [&](const char* id, const std::string& data) {
        std::string out = id;
        big_endian(out, static_cast<unsigned>(data.size()), 4);
        return out + data;
    };
    std::string header;
    for (unsigned value : {16u, 16u, 0u, 0u}) {
        big_endian(header, value, 2);
    }
    header += std::string{24, 0, 0, 0, 0, 0, 1, 1};
    big_endian(header, 16, 2);
    big_endian(header, 16, 2);
    std::string body;
    for (unsigned row = 0; row < 16; ++row) {
        for (unsigned plane = 0; plane < 24; ++plane) {
            body += std::string(2, (grey >> (plane % 8)) & 1 ? '\xFF' : '\0');
        }
    }
    const std::string form = "ILBM" + chunk("BMHD", header) + chunk("BODY", body);
    return chunk("FORM", form);
}

// 200 pictures among 800 other files in one folder, named as content made on
// Windows is, in mixed case: requests are lower case, so every file the
// resource manager tries and misses is looked for regardless of case.
class cPictureFolder
{
public:
    static constexpr unsigned pictures = 200;

    cPictureFolder()
    {
        char name[] = "/tmp/bench_html_pictures_XXXXXX";
        m_path = mkdtemp(name) ? name : "";
        std::filesystem::create_directories(m_path / "fonts");
        std::filesystem::create_directories(m_path / "Pictures");
        KWriteTestFontFile((m_path / "fonts/fixed_9pt.frf").string(), "font:/fonts/fixed_9pt", 8, false);
        for (unsigned i = 0; i < pictures; ++i) {
            std::ofstream(m_path / ("Pictures/Badge_" + std::to_string(i) + ".LBM"), std::ios::binary)
                << TinyPicture(i);
            for (const char* other : {".Txt", "_Old.LBM", ".Ini", "_Mask.IFF"}) {
                std::ofstream(m_path / ("Pictures/Badge_" + std::to_string(i) + other)) << "other";
            }
        }
        // Installed long ago, as game data is: the folders are settled.
        const auto installed = std::filesystem::file_time_type::clock::now() - std::chrono::hours(24);
        for (const char* folder : {"", "fonts", "Pictures"}) {
            std::filesystem::last_write_time(m_path / folder, installed);
        }
        KcResourceManager::Instance().Initialise();
        KcResourceManager::Instance().AddSearchPath(m_path.c_str());
    }
    ~cPictureFolder() { std::filesystem::remove_all(m_path); }

    const std::filesystem::path& Path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

cPictureFolder& PictureFolder()
{
    static cPictureFolder folder;
    return folder;
}

const std::string& PicturePage()
{
    static const std::string page = [] {
        std::string text = "<HTML><BODY>\n";
        for (unsigned i = 0; i < cPictureFolder::pictures; ++i) {
            text += "<P>Badge " + std::to_string(i) + " <IMG SRC=\"pictures/badge_" + std::to_string(i) +
                    "\" ALIGN=middle> awarded.\n";
        }
        return text + "</BODY></HTML>\n";
    }();
    return page;
}

// The page of 200 pictures laid out, range(0) 1 with every picture already
// in the resource cache, 0 with none: each then misses the cache and is
// found along the search folders. The ratio of the two is what a miss costs.
void LayOutPicturePage(benchmark::State& state)
{
    PictureFolder();
    const bool cached = state.range(0) != 0;
    const KcString text(PicturePage().c_str());
    KcTextWindow window;
    window.SetFont("Font:/fonts/fixed_9pt");
    window.Set(nullptr, {0, 0, 600, 400});
    for (auto _ : state) {
        if (!cached) {
            state.PauseTiming();
            window.SetText(KcString());
            KcResourceManager::Instance().PurgeUnreferencedResources();
            state.ResumeTiming();
        }
        window.SetText(text);
        benchmark::DoNotOptimize(window.Paragraphs().size());
    }
}
BENCHMARK(LayOutPicturePage)->Arg(1)->Arg(0);

// The least that the page's misses ask of the system: each picture's file
// opened from its folder, its size read, its bytes read and the file closed.
// The page with every picture a miss cannot take less than the cached page
// and this.
void ReadPageFilesDirectly(benchmark::State& state)
{
    const std::string folder = (PictureFolder().Path() / "Pictures").string();
    std::vector<std::string> names;
    for (unsigned i = 0; i < cPictureFolder::pictures; ++i)
        names.push_back("Badge_" + std::to_string(i) + ".LBM");
    std::vector<char> bytes;
    for (auto _ : state) {
        const int directory = open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        for (const std::string& name : names) {
            const int handle = openat(directory, name.c_str(), O_RDONLY | O_CLOEXEC);
            struct stat status;
            if (handle < 0 || fstat(handle, &status) != 0) {
                state.SkipWithError("a picture did not open");
                break;
            }
            bytes.resize(static_cast<size_t>(status.st_size));
            benchmark::DoNotOptimize(read(handle, bytes.data(), bytes.size()));
            close(handle);
        }
        close(directory);
    }
}
BENCHMARK(ReadPageFilesDirectly);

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
