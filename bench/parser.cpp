/*
 * Measures the text parser and the gizmo loader on texts made up in memory, so that no disk access
 * enters the times. Each benchmark builds its text once, opens it as a memory file and, in the
 * timed loop, reads it with a fresh parser or loader. The processed bytes are the text's size
 * times the passes, which makes the results comparable as throughput.
 */
#include <benchmark/benchmark.h>

#include <string>

#include "engine/resources/GIZFile.h"
#include "engine/resources/MemoryFile.h"
#include "engine/resources/Parser.h"

namespace
{
std::string NumberLines(int lines)
{
    std::string text;
    for (int i = 0; i < lines; ++i)
        text += std::to_string(i) + " 1 0.25 -1.5e2 " + std::to_string(i * 7) + "\r\n";
    return text;
}

// A gizmo with groups of four objects, each with keyframes of four weights.
std::string Gizmo(int groups, int keyframes)
{
    std::string text = "MORPHGIZMO\r\nVERSION 1.0\r\nANCHOR base\r\n";
    for (int g = 0; g < groups; ++g) {
        text += "GROUP group" + std::to_string(g) + "\r\nNUMOBJECTS 4\r\n";
        for (int o = 0; o < 4; ++o)
            text += "LOADOBJECT object" + std::to_string(o) + ".lwo\r\n";
        text += "KEYFRAMES " + std::to_string(keyframes) + "\r\n";
        for (int k = 0; k < keyframes; ++k)
            text += std::to_string(k * 10) + " 1 0.5 0.5 0.5\r\n0.25\r\n0.5\r\n0.75\r\n1\r\n";
    }
    return text;
}

void ParserLinesAndNumbers(benchmark::State& state)
{
    std::string content = NumberLines(static_cast<int>(state.range(0)));
    KcMemoryFile file;
    file.Open(content.data(), KiFile::mode_read, static_cast<unsigned>(content.size()), false);
    for (auto _ : state) {
        KcParser parser;
        parser.BindToFile(&file);
        unsigned frame = 0;
        bool flag = false;
        float value = 0.0f;
        int integer = 0;
        // Both floats go into the same variable, so the second, -150, is what remains. The results
        // are used after the loop so that the parsing cannot be optimised away.
        while (parser.GetLine()) {
            parser.GetNat(frame);
            parser.GetBool(flag);
            parser.GetFloat(value);
            parser.GetFloat(value);
            parser.GetInt(integer);
        }
        benchmark::DoNotOptimize(value + static_cast<float>(frame + integer));
    }
    state.SetBytesProcessed(state.iterations() * content.size());
}
BENCHMARK(ParserLinesAndNumbers)->Arg(1000);

void ParserWords(benchmark::State& state)
{
    std::string content = NumberLines(static_cast<int>(state.range(0)));
    KcMemoryFile file;
    file.Open(content.data(), KiFile::mode_read, static_cast<unsigned>(content.size()), false);
    for (auto _ : state) {
        KcParser parser;
        parser.BindToFile(&file);
        unsigned words = 0;
        while (parser.GetWord())
            ++words;
        benchmark::DoNotOptimize(words);
    }
    state.SetBytesProcessed(state.iterations() * content.size());
}
BENCHMARK(ParserWords)->Arg(1000);

void GIZLoad(benchmark::State& state)
{
    // Ten groups of 50 keyframes make 3 + 10 * 257 = 2573 lines, since a keyframe takes five lines
    // and a group has seven more.
    std::string content = Gizmo(static_cast<int>(state.range(0)), 50);
    KcMemoryFile file;
    file.Open(content.data(), KiFile::mode_read, static_cast<unsigned>(content.size()), false);
    for (auto _ : state) {
        KcGIZFile giz;
        giz.LoadGIZ(&file);
        benchmark::DoNotOptimize(giz.GroupSize());
    }
    state.SetBytesProcessed(state.iterations() * content.size());
}
BENCHMARK(GIZLoad)->Arg(10);
}  // namespace
