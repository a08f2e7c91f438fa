#include <benchmark/benchmark.h>

#include <vector>

#include "engine/utils/Object.h"

// A registered class with a message handler that does next to nothing.
class BenchObject : public KcObject
{
    KM_DECLARE_CLASS(BenchObject);

    void OnMessage(KcPtr<KmBase>) override { ++m_received; }

    unsigned m_received = 0;
};

KM_DEFINE_CLASS(BenchObject, KcObject);

namespace
{
// Other live objects, filed under their class or still pending, so that the
// maps and the pending list hold a realistic population.
std::vector<KcObject*> Populate(unsigned count, bool filed)
{
    std::vector<KcObject*> objects;
    for (unsigned i = 0; i < count; ++i) {
        objects.push_back(new BenchObject);
    }
    if (filed) {
        KcRegistry::Instance().FinishInstanceRegistration();
    }
    return objects;
}

void Depopulate(const std::vector<KcObject*>& objects)
{
    for (KcObject* object : objects) {
        delete object;
    }
}

void CreateAndDestroy(benchmark::State& state)
{
    const std::vector<KcObject*> others = Populate(static_cast<unsigned>(state.range(0)), state.range(1) != 0);
    KcRegistry& registry = KcRegistry::Instance();
    const unsigned id = BenchObject::StaticClassID();
    for (auto _ : state) {
        KcObject* object = registry.CreateInstance(id);
        benchmark::DoNotOptimize(object);
        delete object;
    }
    state.SetItemsProcessed(state.iterations());
    Depopulate(others);
}
BENCHMARK(CreateAndDestroy)->ArgNames({"others", "filed"})->Args({0, 1})->Args({10000, 1})->Args({10000, 0});

void DispatchLocal(benchmark::State& state)
{
    const std::vector<KcObject*> others = Populate(static_cast<unsigned>(state.range(0)), true);
    KcRegistry& registry = KcRegistry::Instance();
    BenchObject target;
    const KcPtr<KmBase> message(new KmBase);
    for (auto _ : state) {
        registry.DispatchMessage(target.ID(), message);
    }
    benchmark::DoNotOptimize(target.m_received);
    state.SetItemsProcessed(state.iterations());
    Depopulate(others);
}
BENCHMARK(DispatchLocal)->ArgName("others")->Arg(0)->Arg(10000);

// A batch made and deleted before any of it is filed, oldest first, as a
// tree of nodes is: the time per object should not grow with the batch.
void DeleteBatchOldestFirst(benchmark::State& state)
{
    const unsigned count = static_cast<unsigned>(state.range(0));
    for (auto _ : state) {
        Depopulate(Populate(count, false));
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(DeleteBatchOldestFirst)->ArgName("objects")->Arg(1000)->Arg(30000);
}  // namespace
