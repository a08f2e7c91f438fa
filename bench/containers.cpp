/*
 * Compares KcMap with std::unordered_map and KcArray with std::vector, at 100,000 elements each.
 * The key makers run before timing, and the Insert and Lookup templates put both maps through the
 * same steps. Insert builds a new map on every pass, while Lookup fills one map beforehand and
 * times only the searches. Both string benchmarks use the same texts, held in each map's own
 * string type.
 */
#include <benchmark/benchmark.h>

#include <string>
#include <unordered_map>
#include <vector>

#include "engine/utils/Array.h"
#include "engine/utils/Map.h"
#include "engine/utils/String.h"

namespace
{
constexpr unsigned key_count = 100000;

// Spread-out integer keys, as object ids and hashes tend to be.
std::vector<unsigned> IntegerKeys()
{
    std::vector<unsigned> keys;
    unsigned state = 1;
    for (unsigned i = 0; i < key_count; ++i) {
        // Unsigned arithmetic wraps at 32 bits by design. This multiplier and odd increment give a
        // full period of 2^32, so no key repeats; the first is 2745024.
        state = state * 214013u + 2531011u;
        keys.push_back(state);
    }
    return keys;
}

std::vector<std::string> TextKeys()
{
    std::vector<std::string> keys;
    for (unsigned i = 0; i < key_count; ++i) {
        // The largest product, 99999 * 7919 = 791,892,081, fits in 32 bits, so all texts differ; i
        // = 2 gives item15838.
        keys.push_back("resource:/objects/item" + std::to_string(i * 7919u));
    }
    return keys;
}

std::vector<KcString> StringKeys()
{
    std::vector<KcString> keys;
    for (const std::string& text : TextKeys()) {
        keys.emplace_back(text.c_str());
    }
    return keys;
}

template<class Map, class Keys>
void Insert(benchmark::State& state, const Keys& keys)
{
    for (auto _ : state) {
        // Created inside the loop, so the cost of growing and destroying the map is part of each
        // pass.
        Map map;
        for (unsigned i = 0; i < key_count; ++i) {
            map[keys[i]] = static_cast<int>(i);
        }
        benchmark::DoNotOptimize(map);
    }
    state.SetItemsProcessed(state.iterations() * key_count);
}

// The two overloads hide the different search interfaces, letting Lookup stay the same for both
// maps.
template<class K>
int LookupOne(const KcMap<K, int>& map, const K& key)
{
    int value = 0;
    map.Find(key, value);
    return value;
}

template<class K>
int LookupOne(const std::unordered_map<K, int>& map, const K& key)
{
    // Dereferences the result unchecked, so the key must be present; Lookup inserts every key
    // before it searches.
    return map.find(key)->second;
}

template<class Map, class Keys>
void Lookup(benchmark::State& state, const Keys& keys)
{
    Map map;
    for (unsigned i = 0; i < key_count; ++i) {
        map[keys[i]] = static_cast<int>(i);
    }
    for (auto _ : state) {
        // The values 0 to 99999 add up to 4,999,950,000, more than 32 bits can hold, so the full
        // total relies on a 64-bit long.
        long sum = 0;
        for (unsigned i = 0; i < key_count; ++i) {
            sum += LookupOne(map, keys[i]);
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * key_count);
}

void KcMapInsertIntegers(benchmark::State& state)
{
    Insert<KcMap<unsigned, int>>(state, IntegerKeys());
}
void StdMapInsertIntegers(benchmark::State& state)
{
    Insert<std::unordered_map<unsigned, int>>(state, IntegerKeys());
}
void KcMapLookupIntegers(benchmark::State& state)
{
    Lookup<KcMap<unsigned, int>>(state, IntegerKeys());
}
void StdMapLookupIntegers(benchmark::State& state)
{
    Lookup<std::unordered_map<unsigned, int>>(state, IntegerKeys());
}
void KcMapInsertStrings(benchmark::State& state)
{
    Insert<KcMap<KcString, int>>(state, StringKeys());
}
void StdMapInsertStrings(benchmark::State& state)
{
    Insert<std::unordered_map<std::string, int>>(state, TextKeys());
}
void KcMapLookupStrings(benchmark::State& state)
{
    Lookup<KcMap<KcString, int>>(state, StringKeys());
}
void StdMapLookupStrings(benchmark::State& state)
{
    Lookup<std::unordered_map<std::string, int>>(state, TextKeys());
}

// Growing from empty measures the growth rule; the reserved runs measure the
// append itself.
void KcArrayAppend(benchmark::State& state)
{
    for (auto _ : state) {
        // The argument is the initial capacity, 0 or key_count, matching the reserve call in the
        // vector version.
        KcArray<unsigned> array(static_cast<unsigned>(state.range(0)));
        for (unsigned i = 0; i < key_count; ++i) {
            array.Add(i);
        }
        benchmark::DoNotOptimize(array);
    }
    state.SetItemsProcessed(state.iterations() * key_count);
}

void StdVectorAppend(benchmark::State& state)
{
    for (auto _ : state) {
        std::vector<unsigned> vector;
        vector.reserve(static_cast<std::size_t>(state.range(0)));
        for (unsigned i = 0; i < key_count; ++i) {
            vector.push_back(i);
        }
        benchmark::DoNotOptimize(vector);
    }
    state.SetItemsProcessed(state.iterations() * key_count);
}
}  // namespace

BENCHMARK(KcMapInsertIntegers);
BENCHMARK(StdMapInsertIntegers);
BENCHMARK(KcMapLookupIntegers);
BENCHMARK(StdMapLookupIntegers);
BENCHMARK(KcMapInsertStrings);
BENCHMARK(StdMapInsertStrings);
BENCHMARK(KcMapLookupStrings);
BENCHMARK(StdMapLookupStrings);
// The first run starts from no capacity, the second with room for every element.
BENCHMARK(KcArrayAppend)->Arg(0)->Arg(key_count);
BENCHMARK(StdVectorAppend)->Arg(0)->Arg(key_count);
