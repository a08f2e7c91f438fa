/*
 * Times taking and returning 24-byte items through KcPool and through malloc and free, a thousand
 * at a time and then singly, so that the two can be compared.
 */
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "engine/utils/Pool.h"

namespace
{
constexpr unsigned item_size = 24;
constexpr unsigned batch = 1000;

// A batch of items taken and then given back, as a frame's messages are.
void KcPoolBatch(benchmark::State& state)
{
    // Built outside the timed loop, so its construction is not measured and the iterations share
    // one pool, with no item left out when an iteration ends.
    KcPool pool(item_size);
    std::vector<void*> items(batch);
    for (auto _ : state) {
        for (void*& item : items) {
            item = pool.Allocate();
        }
        benchmark::DoNotOptimize(items.data());
        for (void* item : items) {
            pool.Deallocate(item);
        }
    }
    state.SetItemsProcessed(state.iterations() * batch);
}

void MallocBatch(benchmark::State& state)
{
    std::vector<void*> items(batch);
    for (auto _ : state) {
        for (void*& item : items) {
            item = std::malloc(item_size);
        }
        benchmark::DoNotOptimize(items.data());
        for (void* item : items) {
            std::free(item);
        }
    }
    state.SetItemsProcessed(state.iterations() * batch);
}

void KcPoolPair(benchmark::State& state)
{
    KcPool pool(item_size);
    for (auto _ : state) {
        void* item = pool.Allocate();
        benchmark::DoNotOptimize(item);
        pool.Deallocate(item);
    }
}

void MallocPair(benchmark::State& state)
{
    for (auto _ : state) {
        void* item = std::malloc(item_size);
        // A compiler may remove a malloc and free whose block is never used; letting the pointer
        // escape here keeps both calls in the loop.
        benchmark::DoNotOptimize(item);
        std::free(item);
    }
}
}  // namespace

BENCHMARK(KcPoolBatch);
BENCHMARK(MallocBatch);
BENCHMARK(KcPoolPair);
BENCHMARK(MallocPair);
