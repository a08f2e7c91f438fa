/*
 * Times the parsing of a localised text table from memory and the lookup of single fields in it.
 * Both benchmarks generate a table as one string and pass it, through a memory file, to the
 * table's own line reader. Loading parses into a fresh table in every iteration, while lookup
 * parses once before timing starts and then repeats one request.
 */
#include <benchmark/benchmark.h>

#include <string>

#include "engine/resources/LocalisedText.h"
#include "engine/resources/MemoryFile.h"
#include "engine/utils/DeveloperMode.h"

namespace
{
// A table read straight from memory, as the resource manager's cached file
// would hand it over.
class cBenchText : public KcLocalisedText
{
public:
    cBenchText() = default;

    void Read(std::string& content)
    {
        KcMemoryFile file;
        if (file.Open(content.data(), KiFile::mode_read, static_cast<unsigned>(content.size()), false))
            AddLines(file);
    }
};

// Names, quoted texts with commas and second columns, like the game's tables.
std::string MakeTable(unsigned keys)
{
    std::string text = "; generated\r\n";
    for (unsigned k = 0; k < keys; ++k) {
        const std::string key = "Text_Key_" + std::to_string(k);
        // Odd keys get a quoted text and a second column, even keys one plain text: key 1235 has
        // two columns, key 1234 has one.
        if (k % 2)
            text += key + ",\"Some text, with a comma\",Second\r\n";
        else
            text += key + ",Plain text number " + std::to_string(k) + "\r\n";
    }
    return text;
}

void Load(benchmark::State& state)
{
    std::string content = MakeTable(static_cast<unsigned>(state.range(0)));
    for (auto _ : state) {
        cBenchText text;
        text.Read(content);
        benchmark::DoNotOptimize(text.TotalMemory());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(content.size()));
}
BENCHMARK(Load)->Arg(100)->Arg(2000);

void Lookup(benchmark::State& state, const char* key, int column)
{
    std::string content = MakeTable(2000);
    cBenchText text;
    text.Read(content);
    KcDeveloperMode::Enable(true);
    const KcString request(key);
    for (auto _ : state)
        benchmark::DoNotOptimize(text.Field(request, column));
}
BENCHMARK_CAPTURE(Lookup, Found, "TEXT_KEY_1234", 0);
// The requests differ in case from the generated "Text_Key_" names.
BENCHMARK_CAPTURE(Lookup, SecondColumn, "text_key_1235", 1);
BENCHMARK_CAPTURE(Lookup, Missing, "No_Such_Key", 0);
BENCHMARK_CAPTURE(Lookup, Joined, "text_key_1+ +text_key_2+missing", 0);
}  // namespace
