#include <benchmark/benchmark.h>

#include <string>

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
    state.SetBytesProcessed(state.iterations() * lines * (line.Length() + 1));
}
BENCHMARK(TextWriteString)->Arg(1000);
}  // namespace
