#include <benchmark/benchmark.h>

#include <vector>

#include "engine/script/ScriptObject.h"

// Every object instruction turns a cell's handle back into its object.
static void BM_ScriptObjectFind(benchmark::State& state)
{
    std::vector<KiScriptObject*> objects;
    for (int i = 0; i < state.range(0); ++i) {
        objects.push_back(KiScriptObject::Create(1 + i % 3));
    }
    unsigned i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(KiScriptObject::Find(objects[i]->Handle()));
        i = i + 1 == objects.size() ? 0 : i + 1;
    }
    for (KiScriptObject* object : objects) {
        delete object;
    }
}
BENCHMARK(BM_ScriptObjectFind)->Arg(16)->Arg(100000);

// LoadString and CloneObject make and later delete an object each.
static void BM_ScriptStringCreateDelete(benchmark::State& state)
{
    for (auto _ : state) {
        KiScriptObject* object = KiScriptObject::Create(KiScriptObject::type_string);
        benchmark::DoNotOptimize(object->Handle());
        delete object;
    }
}
BENCHMARK(BM_ScriptStringCreateDelete);
