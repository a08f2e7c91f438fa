/*
 * Times three uses of an INI file: parsing it, writing it out and reading single values. The text
 * is built in memory by MakeTemplate and passed through a memory file, so no disk access enters
 * the timings. Load parses afresh in each iteration, while Save and the getter fixture parse once
 * beforehand and time only what follows.
 */
#include <benchmark/benchmark.h>

#include <string>

#include "engine/resources/INIFile.h"
#include "engine/resources/MemoryFile.h"

namespace
{
// A template-sized file: sections of plain, quoted, vector and numbered keys.
std::string MakeTemplate(unsigned sections, unsigned keys)
{
    std::string text = "; generated\r\n";
    for (unsigned s = 0; s < sections; ++s) {
        text += "[Section" + std::to_string(s) + "]\r\n";
        for (unsigned k = 0; k < keys; ++k) {
            const std::string key = "key_" + std::to_string(k);
            // Four kinds of key take turns, so 40 keys give ten of each. The numbered kind writes
            // two lines, which makes 50 key lines a section.
            switch (k % 4) {
            case 0: text += key + " = " + std::to_string(k * 17) + "\r\n"; break;
            case 1: text += key + " = \"two words\"\r\n"; break;
            case 2: text += key + " = (0.5,1.25,-3)\r\n"; break;
            default: text += key + "[] = a\r\n" + key + "[] = b\r\n"; break;
            }
        }
        text += "\r\n";
    }
    return text;
}

void Load(benchmark::State& state)
{
    std::string text = MakeTemplate(static_cast<unsigned>(state.range(0)), 40);
    for (auto _ : state) {
        KcMemoryFile file;
        file.Open(text.data(), KiFile::mode_read, static_cast<unsigned>(text.size()), false);
        KcINIFile ini(&file);
        benchmark::DoNotOptimize(ini.Sections().Count());
    }
    // Counting bytes makes the rates for 1 and 20 sections comparable.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(Load)->Arg(1)->Arg(20);

void Save(benchmark::State& state)
{
    std::string text = MakeTemplate(20, 40);
    KcMemoryFile input;
    input.Open(text.data(), KiFile::mode_read, static_cast<unsigned>(text.size()), false);
    const KcINIFile ini(&input);
    for (auto _ : state) {
        KcMemoryFile file;
        file.Open(nullptr, KiFile::mode_write, 0, false);
        ini.Save(&file);
        benchmark::DoNotOptimize(file.Size());
    }
}
BENCHMARK(Save);

class GetterFixture : public benchmark::Fixture
{
public:
    void SetUp(const benchmark::State&) override
    {
        m_text = MakeTemplate(20, 40);
        KcMemoryFile file;
        file.Open(m_text.data(), KiFile::mode_read, static_cast<unsigned>(m_text.size()), false);
        m_ini.Load(&file);
    }

protected:
    std::string m_text;
    KcINIFile m_ini;
    // These names depend on MakeTemplate's pattern: 12 % 4 is 0, so key_12 holds the integer 12 *
    // 17 = 204, and 14 % 4 is 2, so key_14 holds a vector.
    const KcString m_section = "Section7";
    const KcString m_integer_key = "key_12";
    const KcString m_vector_key = "key_14";
};

BENCHMARK_F(GetterFixture, Integer)(benchmark::State& state)
{
    for (auto _ : state) {
        benchmark::DoNotOptimize(m_ini.Integer(m_section, m_integer_key, 0));
    }
}

BENCHMARK_F(GetterFixture, Vector)(benchmark::State& state)
{
    const KcGenericVector<float> fallback(0, 0, 0);
    for (auto _ : state) {
        benchmark::DoNotOptimize(m_ini.Vector(m_section, m_vector_key, fallback));
    }
}
}  // namespace
