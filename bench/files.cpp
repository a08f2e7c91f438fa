/*
 * Times small reads and writes on memory files, text reading and writing on top of them, and whole
 * saves to disk. Each disk save has a partner that writes the same bytes through the C library:
 * the content is first rendered into a memory file, cut into lines, and only then written with
 * fwrite under the clock. The partner therefore pays for output alone, while the engine's save
 * also pays for formatting. Both go through MeasureSaves, which makes their times and sizes
 * comparable.
 */
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/resources/DiskFile.h"
#include "engine/resources/INIFile.h"
#include "engine/resources/MemoryFile.h"
#include "engine/resources/TextFile.h"

namespace
{
std::string TextOfLines(int lines)
{
    std::string text;
    for (int i = 0; i < lines; ++i)
        text += "key_" + std::to_string(i) + " = some value of moderate length\r\n";
    return text;
}

// The file is opened afresh with no buffer and size 0 in each pass, so the time includes its
// growth. 65,536 writes of 4 bytes come to 256 KiB.
void MemoryFileSmallWrites(benchmark::State& state)
{
    const auto count = static_cast<unsigned>(state.range(0));
    for (auto _ : state) {
        KcMemoryFile file;
        file.Open(nullptr, KiFile::mode_write, 0, false);
        for (unsigned i = 0; i < count; ++i)
            file.Write(&i, sizeof i);
        benchmark::DoNotOptimize(file.Size());
    }
    state.SetBytesProcessed(state.iterations() * count * sizeof(unsigned));
}
BENCHMARK(MemoryFileSmallWrites)->Arg(1 << 10)->Arg(1 << 16);

// The file is opened once over the content string, which has to outlive it; each pass only seeks
// back to the start.
void MemoryFileSmallReads(benchmark::State& state)
{
    const auto count = static_cast<unsigned>(state.range(0));
    std::string content(count * sizeof(unsigned), 'r');
    KcMemoryFile file;
    file.Open(content.data(), KiFile::mode_read, static_cast<unsigned>(content.size()), false);
    for (auto _ : state) {
        file.Seek(0, KiFile::FromStart);
        unsigned value = 0;
        for (unsigned i = 0; i < count; ++i)
            file.Read(&value, sizeof value);
        benchmark::DoNotOptimize(value);
    }
    state.SetBytesProcessed(state.iterations() * content.size());
}
BENCHMARK(MemoryFileSmallReads)->Arg(1 << 16);

void TextReadString(benchmark::State& state)
{
    std::string content = TextOfLines(static_cast<int>(state.range(0)));
    KcMemoryFile file;
    file.Open(content.data(), KiFile::mode_read, static_cast<unsigned>(content.size()), false);
    KcTextFile text(&file);
    KcString line;
    for (auto _ : state) {
        // The seek is made on the file beneath the text reader. This relies on the reader keeping
        // no read-ahead or end mark of its own; otherwise later passes would read nothing or start
        // in the wrong place.
        file.Seek(0, KiFile::FromStart);
        while (!text.Eof())
            text.ReadString(line);
        benchmark::DoNotOptimize(line.Length());
    }
    state.SetBytesProcessed(state.iterations() * content.size());
}
BENCHMARK(TextReadString)->Arg(1000);

void TextReadChar(benchmark::State& state)
{
    std::string content = TextOfLines(static_cast<int>(state.range(0)));
    KcMemoryFile file;
    file.Open(content.data(), KiFile::mode_read, static_cast<unsigned>(content.size()), false);
    KcTextFile text(&file);
    for (auto _ : state) {
        file.Seek(0, KiFile::FromStart);
        char c = 0;
        // ReadChar ends the loop by returning false when no character is left, so no separate test
        // for the end is timed.
        while (text.ReadChar(c))
            benchmark::DoNotOptimize(c);
    }
    state.SetBytesProcessed(state.iterations() * content.size());
}
BENCHMARK(TextReadChar)->Arg(1000);

void TextWriteString(benchmark::State& state)
{
    const KcString line("key = some value of moderate length\n");
    const auto lines = static_cast<int>(state.range(0));
    for (auto _ : state) {
        KcMemoryFile file;
        file.Open(nullptr, KiFile::mode_write, 0, false);
        KcTextFile text(&file);
        for (int i = 0; i < lines; ++i)
            text.WriteString(line);
        benchmark::DoNotOptimize(file.Size());
    }
    // The extra byte is the CR that goes out before the line feed: the 36 characters of the line
    // become 37 bytes.
    state.SetBytesProcessed(state.iterations() * lines * (line.Length() + 1));
}
BENCHMARK(TextWriteString)->Arg(1000);

// Saving a file of about a mebibyte to disk, each way against the C
// library's buffered stream writing the same bytes a line at a time.
const unsigned saved_bytes = 1 << 20;

// The path stays the same throughout the process, so a benchmark must remove its file before
// another one takes its turn.
std::string SavePath()
{
    return (std::filesystem::temp_directory_path() / ("tarn-bench-save-" + std::to_string(getpid()))).string();
}

// Sections of keys, as a large template or configuration holds them: each
// section takes about 640 bytes.
KcINIFile LargeTable()
{
    KcINIFile ini;
    // 1,048,576 / 640 gives 1,638 sections. The values run on across them, from 0 to 65,519, so no
    // two keys share one.
    for (unsigned s = 0; s < saved_bytes / 640; ++s) {
        const KcString section = ("Section" + std::to_string(s)).c_str();
        for (unsigned k = 0; k < 40; ++k)
            ini.SetValue(section, ("key_" + std::to_string(k)).c_str(), static_cast<int>(s * 40 + k));
    }
    return ini;
}

std::vector<KcString> TextLines()
{
    std::vector<KcString> lines;
    unsigned bytes = 0;
    for (unsigned i = 0; bytes < saved_bytes; ++i) {
        lines.emplace_back(("line " + std::to_string(i) + " of a text the game writes out\n").c_str());
        bytes += lines.back().Length() + 1;
    }
    return lines;
}

// Used both for the save to disk and for rendering the reference's lines, which is what keeps the
// two contents identical.
void SaveIni(KiFile& file, const KcINIFile& ini)
{
    ini.Save(&file);
}

void SaveText(KiFile& file, const std::vector<KcString>& lines)
{
    KcTextFile text(&file);
    for (const KcString& line : lines)
        text.WriteString(line);
}

// Makes the base class's Buffer public, so that RenderedLines can copy the written bytes out.
class cRendered : public KcMemoryFile
{
public:
    using KcMemoryFile::Buffer;
};

// What a save writes, cut into its CR LF lines.
template<class tSave>
std::vector<std::string> RenderedLines(tSave save)
{
    cRendered file;
    file.Open(nullptr, KiFile::mode_write, 0, false);
    save(file);
    const std::string bytes(reinterpret_cast<const char*>(file.Buffer()), file.Size());
    std::vector<std::string> lines;
    for (std::size_t start = 0; start < bytes.size();) {
        const std::size_t end = std::min(bytes.find("\r\n", start) + 2, bytes.size());
        lines.push_back(bytes.substr(start, end - start));
        start = end;
    }
    return lines;
}

// save writes the file at the path it is given and tells its size.
template<class tSave>
void MeasureSaves(benchmark::State& state, tSave save)
{
    // From the second pass on, the save replaces the file left by the one before, since it is
    // removed only after the loop. file_bytes is the mean size of a save, by which the two ways
    // can be checked to write equally much.
    const std::string path = SavePath();
    std::int64_t bytes = 0;
    for (auto _ : state)
        bytes += save(path.c_str());
    std::remove(path.c_str());
    state.SetBytesProcessed(bytes);
    state.counters["file_bytes"] = static_cast<double>(bytes) / static_cast<double>(state.iterations());
}

// Opening and closing are inside the timed call, as they are for the C stream, so a save is
// measured whole. The size is read while the file is still open.
template<class tSave>
void SaveToDisk(benchmark::State& state, tSave save)
{
    MeasureSaves(state, [&save](const char* path) {
        KcDiskFile file;
        file.Open(path, KiFile::mode_write);
        save(file);
        const std::int64_t size = file.Size();
        benchmark::DoNotOptimize(file.Close());
        return size;
    });
}

void FwriteLines(benchmark::State& state, const std::vector<std::string>& lines)
{
    MeasureSaves(state, [&lines](const char* path) {
        std::FILE* file = std::fopen(path, "wb");
        for (const std::string& line : lines)
            std::fwrite(line.data(), 1, line.size(), file);
        // The stream began empty, so its position is the size, including bytes still in its
        // buffer. fclose then flushes those, which is why it belongs in the timed part.
        const std::int64_t size = std::ftell(file);
        benchmark::DoNotOptimize(std::fclose(file));
        return size;
    });
}

void SaveIniToDisk(benchmark::State& state)
{
    const KcINIFile ini = LargeTable();
    SaveToDisk(state, [&ini](KiFile& file) { SaveIni(file, ini); });
}
BENCHMARK(SaveIniToDisk);

// The rendering happens once, before the clock starts; the temporary list of lines lives until
// FwriteLines returns.
void FwriteIniBytes(benchmark::State& state)
{
    const KcINIFile ini = LargeTable();
    FwriteLines(state, RenderedLines([&ini](KiFile& file) { SaveIni(file, ini); }));
}
BENCHMARK(FwriteIniBytes);

void SaveTextToDisk(benchmark::State& state)
{
    const std::vector<KcString> lines = TextLines();
    SaveToDisk(state, [&lines](KiFile& file) { SaveText(file, lines); });
}
BENCHMARK(SaveTextToDisk);

// As with the table, the text is rendered beforehand, so the loop holds nothing but the stream's
// own work.
void FwriteTextBytes(benchmark::State& state)
{
    const std::vector<KcString> lines = TextLines();
    FwriteLines(state, RenderedLines([&lines](KiFile& file) { SaveText(file, lines); }));
}
BENCHMARK(FwriteTextBytes);
}  // namespace
