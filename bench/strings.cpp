/*
 * Times creating, copying and comparing short engine texts with KcString and with std::string, and
 * hashing them with KHashItem and with FNV-1a. Every benchmark walks the same array of texts in
 * each iteration and reports its items per text or per pair, so the two sides of a comparison can
 * be read against each other. The templates put both string classes through one loop, and MakeAll
 * builds their inputs before timing starts.
 */
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "engine/utils/String.h"

namespace
{
// Typical engine keys: resource URLs, section and property names.
const char* const texts[] = {
    "ini:/scripts",
    "texture:/images/gui/gui",
    "Properties",
    "max_speed",
    "lws:/avatars/ships/heavy_corvette/heavy_corvette_hull",
    "dev_string_statistics",
    "Debug",
    "sound:/sfx/weapons/assault_cannon_fire_loop_long_variant",
};
// Taken from the array, so a text added above is also counted in the reported items.
constexpr unsigned text_count = sizeof(texts) / sizeof(texts[0]);

template<class S>
std::vector<S> MakeAll()
{
    std::vector<S> all;
    for (const char* text : texts)
        all.emplace_back(text);
    return all;
}

void CreateKcString(benchmark::State& state)
{
    for (auto _ : state)
        for (const char* text : texts) {
            // The string is destroyed at the end of each turn, so the time covers its release as
            // well as its creation.
            KcString s(text);
            benchmark::DoNotOptimize(s.CString());
        }
    state.SetItemsProcessed(state.iterations() * text_count);
}
BENCHMARK(CreateKcString);

void CreateStdString(benchmark::State& state)
{
    for (auto _ : state)
        for (const char* text : texts) {
            std::string s(text);
            benchmark::DoNotOptimize(s.data());
        }
    state.SetItemsProcessed(state.iterations() * text_count);
}
BENCHMARK(CreateStdString);

template<class S>
void Copy(benchmark::State& state)
{
    const std::vector<S> all = MakeAll<S>();
    for (auto _ : state)
        for (const S& source : all) {
            S copy(source);
            benchmark::DoNotOptimize(copy);
        }
    state.SetItemsProcessed(state.iterations() * text_count);
}
BENCHMARK(Copy<KcString>)->Name("CopyKcString");
BENCHMARK(Copy<std::string>)->Name("CopyStdString");

// Equal texts held in separate buffers, so the bytes are really compared.
template<class S>
void CompareEqual(benchmark::State& state)
{
    const std::vector<S> left = MakeAll<S>();
    const std::vector<S> right = MakeAll<S>();
    for (auto _ : state)
        for (unsigned i = 0; i < text_count; ++i)
            benchmark::DoNotOptimize(left[i] == right[i]);
    state.SetItemsProcessed(state.iterations() * text_count);
}
BENCHMARK(CompareEqual<KcString>)->Name("CompareEqualKcString");
BENCHMARK(CompareEqual<std::string>)->Name("CompareEqualStdString");

// Compares neighbours, so 8 texts give 7 pairs, and the item count is one less than elsewhere. The
// two texts of each pair already differ in their first character, so this measures an early
// decision, where CompareEqual has to deal with whole equal texts. Reordering the texts can change
// that.
template<class S>
void CompareOrder(benchmark::State& state)
{
    const std::vector<S> all = MakeAll<S>();
    for (auto _ : state)
        for (unsigned i = 0; i + 1 < text_count; ++i)
            benchmark::DoNotOptimize(all[i] < all[i + 1]);
    state.SetItemsProcessed(state.iterations() * (text_count - 1));
}
BENCHMARK(CompareOrder<KcString>)->Name("CompareOrderKcString");
BENCHMARK(CompareOrder<std::string>)->Name("CompareOrderStdString");

void HashKHashItem(benchmark::State& state)
{
    for (auto _ : state)
        for (const char* text : texts)
            benchmark::DoNotOptimize(KHashItem(text));
    state.SetItemsProcessed(state.iterations() * text_count);
}
BENCHMARK(HashKHashItem);

// 32-bit FNV-1a: each byte is XORed in before the multiplication, which wraps modulo 2^32 as the
// hash requires. The cast keeps bytes above 127 from being sign-extended into the upper bits. An
// empty text returns the starting value.
unsigned Fnv1a(const char* text)
{
    unsigned hash = 2166136261u;
    for (; *text != 0; ++text)
        hash = (hash ^ static_cast<unsigned char>(*text)) * 16777619u;
    return hash;
}

void HashFnv1a(benchmark::State& state)
{
    for (auto _ : state)
        for (const char* text : texts)
            benchmark::DoNotOptimize(Fnv1a(text));
    state.SetItemsProcessed(state.iterations() * text_count);
}
BENCHMARK(HashFnv1a);
}  // namespace
