/*
 * Exercises the fixed-size item pools and the global pool of 4096-byte blocks that supplies their
 * chunks. Items come from a pool, chunks come from the global pool, and chunks given back stay on
 * the global free list until it is purged. The global pool and its statistic are shared by the
 * whole process, so the fixture purges the free list before each test and the tests compare the
 * statistic with an earlier reading. The chunk count is not read directly but worked out from the
 * pool's wasted memory.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <set>
#include <vector>

#include "engine/utils/Pool.h"
#include "engine/utils/Statistic.h"

namespace
{
KcStatistic& GlobalPoolStatistic()
{
    KcStatisticComposite* user = KcStatisticRegistry::Instance().UserStatistics();
    for (unsigned i = 0; i < user->ChildrenCount(); ++i) {
        if (std::strcmp(user->NthChild(i)->Name(), "Global memory pool") == 0) {
            return *user->NthChild(i);
        }
    }
    ADD_FAILURE() << "no \"Global memory pool\" statistic";
    static KcStatistic missing("missing", nullptr);
    return missing;
}

// Chunks held: the only part of the wasted memory that changes with use.
unsigned Chunks(const KcPool& pool)
{
    // Undoes the pool's own sum: wasted memory is the chunks plus the pool object less the items
    // in use. With one 100-byte item in use, adding 100 and taking off sizeof(KcPool) leaves 4096
    // plus one pointer, which is one chunk.
    const unsigned idle = pool.WastedMemory() + pool.NumAllocations() * pool.ItemSize() - sizeof(KcPool);
    // Each chunk costs its block and one list pointer, so a remainder means the accounting does
    // not add up.
    EXPECT_EQ(idle % (4096 + sizeof(void*)), 0u);
    return idle / (4096 + sizeof(void*));
}

// Keeps the items in the order they were handed out, which the address checks in the tests depend
// on.
std::vector<void*> AllocateMany(KcPool& pool, unsigned n)
{
    std::vector<void*> items;
    for (unsigned i = 0; i < n; ++i) {
        items.push_back(pool.Allocate());
    }
    return items;
}

void DeallocateAll(KcPool& pool, const std::vector<void*>& items)
{
    for (void* item : items) {
        pool.Deallocate(item);
    }
}

// Starts with an empty global free list, so the next chunk comes from the heap.
class PoolTest : public ::testing::Test
{
protected:
    void SetUp() override { KcAllocatorGlobalPool::Instance().Purge(); }
};
}  // namespace

TEST_F(PoolTest, GlobalPoolHandsOutBlocksAndReusesThem)
{
    KcAllocatorGlobalPool& global = KcAllocatorGlobalPool::Instance();
    EXPECT_EQ(global.BlockSize(), 4096u);
    KcStatistic& statistic = GlobalPoolStatistic();
    const int before = statistic.Value();

    void* a = global.Allocate();
    void* b = global.Allocate();
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    // Writes the whole block, so a block shorter than BlockSize() claims could show up as heap
    // damage.
    std::memset(a, 0xAB, 4096);
    EXPECT_EQ(statistic.Value(), before + 8192);

    global.Deallocate(a);
    // A null must not reach the free list: the next Allocate() still has to return a.
    global.Deallocate(nullptr);
    EXPECT_EQ(global.Allocate(), a);
    EXPECT_EQ(statistic.Value(), before + 8192);

    global.Deallocate(a);
    global.Deallocate(b);
    // The statistic counts blocks held from the heap, whether in use or free, so only the purge
    // brings it down.
    EXPECT_EQ(statistic.Value(), before + 8192);
    global.Purge();
    EXPECT_EQ(statistic.Value(), before);
}

// 341 items of 12 bytes take 4092 of the 4096 bytes. The 4 bytes left cannot hold another item, so
// the 342nd opens a second chunk.
TEST_F(PoolTest, TwelveByteItemsFill341PerChunk)
{
    KcStatistic& statistic = GlobalPoolStatistic();
    const int before = statistic.Value();
    KcPool pool(12);
    EXPECT_EQ(pool.ItemSize(), 12u);
    EXPECT_EQ(Chunks(pool), 0u);

    std::vector<void*> items = AllocateMany(pool, 341);
    EXPECT_EQ(statistic.Value(), before + 4096);
    EXPECT_EQ(Chunks(pool), 1u);
    EXPECT_EQ(pool.NumAllocations(), 341u);
    char* base = static_cast<char*>(items[0]);
    for (unsigned i = 0; i < items.size(); ++i) {
        EXPECT_EQ(items[i], base + 12 * i) << "item " << i;
        // Overwrites each item completely; the allocations and deallocations that follow must not
        // depend on what an item in use contains.
        std::memset(items[i], static_cast<int>(i), 12);
    }

    items.push_back(pool.Allocate());
    EXPECT_EQ(Chunks(pool), 2u);
    EXPECT_EQ(statistic.Value(), before + 8192);
    DeallocateAll(pool, items);
}

TEST_F(PoolTest, WastedMemoryCountsChunksListAndPoolLessItemsInUse)
{
    KcPool pool(100);
    void* item = pool.Allocate();
    // One item in use takes its 100 bytes off the waste. Once it is freed, the whole chunk, its
    // list pointer and the pool itself count as wasted.
    EXPECT_EQ(pool.WastedMemory(), 4096 + sizeof(void*) + sizeof(KcPool) - 100);
    pool.Deallocate(item);
    EXPECT_EQ(pool.WastedMemory(), 4096 + sizeof(void*) + sizeof(KcPool));
}

TEST_F(PoolTest, FreedItemsAreReusedLastFirst)
{
    KcPool pool(16);
    std::vector<void*> items = AllocateMany(pool, 3);
    pool.Deallocate(items[0]);
    pool.Deallocate(items[2]);
    EXPECT_EQ(pool.NumAllocations(), 1u);
    EXPECT_EQ(pool.Allocate(), items[2]);
    EXPECT_EQ(pool.Allocate(), items[0]);
    // Both freed items are in use again, so this one comes from the untouched part of the chunk,
    // right behind items[2].
    void* fresh = pool.Allocate();
    EXPECT_EQ(fresh, static_cast<char*>(items[2]) + 16);
    EXPECT_EQ(pool.NumAllocations(), 4u);
    pool.Deallocate(nullptr);
    EXPECT_EQ(pool.NumAllocations(), 4u);
    // The reused addresses are already in the list, so adding the fresh one makes it match the
    // four allocations exactly.
    items.push_back(fresh);
    DeallocateAll(pool, items);
    EXPECT_EQ(pool.NumAllocations(), 0u);
}

TEST_F(PoolTest, SizesBelowAPointerAreRaised)
{
    for (unsigned size : {0u, 1u, 4u, 7u}) {
        KcPool pool(size);
        EXPECT_EQ(pool.ItemSize(), sizeof(void*)) << "size " << size;
        // With eight-byte pointers, 512 items fill the 4096 bytes to the last one, and still only
        // one chunk is held.
        std::vector<void*> items = AllocateMany(pool, 512);
        EXPECT_EQ(Chunks(pool), 1u);
        EXPECT_EQ(items.back(), static_cast<char*>(items.front()) + 511 * sizeof(void*));
        DeallocateAll(pool, items);
    }
}

TEST_F(PoolTest, LargeItemsStillFitTheirChunks)
{
    const struct
    {
        unsigned size;
        unsigned per_chunk;
    } cases[] = {{2048, 2}, {3000, 1}, {4096, 1}};
    // Two items of 2048 bytes fill a chunk exactly, while one of 3000 leaves 1096 bytes that
    // cannot serve a second. One item more than per_chunk must therefore open another chunk.
    for (const auto& c : cases) {
        KcPool pool(c.size);
        std::vector<void*> items = AllocateMany(pool, c.per_chunk);
        EXPECT_EQ(Chunks(pool), 1u) << "size " << c.size;
        for (void* item : items) {
            std::memset(item, 1, c.size);
        }
        items.push_back(pool.Allocate());
        EXPECT_EQ(Chunks(pool), 2u) << "size " << c.size;
        DeallocateAll(pool, items);
    }
}

TEST_F(PoolTest, ItemsLargerThanABlockAreRefused)
{
    KcPool pool(5000);
    // A 5000-byte item cannot fit a 4096-byte block, so the request yields null and neither the
    // item count nor the chunk count moves.
    EXPECT_EQ(pool.Allocate(), nullptr);
    EXPECT_EQ(pool.NumAllocations(), 0u);
    EXPECT_EQ(Chunks(pool), 0u);
}

TEST_F(PoolTest, PurgeWithAnItemInUseLeavesEverythingInPlace)
{
    KcPool pool(32);
    std::vector<void*> items = AllocateMany(pool, 200);  // two chunks
    void* kept = items.back();
    items.pop_back();
    DeallocateAll(pool, items);
    const unsigned wasted = pool.WastedMemory();
    std::memset(kept, 0x5A, 32);

    pool.Purge();
    EXPECT_EQ(pool.WastedMemory(), wasted);
    EXPECT_EQ(pool.NumAllocations(), 1u);
    EXPECT_EQ(static_cast<unsigned char*>(kept)[31], 0x5A);
    // At 128 items per chunk, two chunks hold 256, so these 199 and the kept one fit without a
    // third.
    std::vector<void*> again = AllocateMany(pool, 199);
    EXPECT_EQ(Chunks(pool), 2u);
    DeallocateAll(pool, again);
    pool.Deallocate(kept);
}

TEST_F(PoolTest, PurgeOfAnIdlePoolGivesItsChunksToTheGlobalPool)
{
    KcStatistic& statistic = GlobalPoolStatistic();
    KcPool pool(64);
    std::vector<void*> items = AllocateMany(pool, 65);  // 64 per chunk: two chunks
    // The 65th item is the first of the second chunk, so its address is also the address of the
    // block.
    void* second_chunk = items.back();
    const int held = statistic.Value();
    DeallocateAll(pool, items);

    pool.Purge();
    EXPECT_EQ(Chunks(pool), 0u);
    // The purge moves the chunks to the global free list, not to the heap, so the statistic stays
    // where it was.
    EXPECT_EQ(statistic.Value(), held);
    KcAllocatorGlobalPool& global = KcAllocatorGlobalPool::Instance();
    void* block = global.Allocate();
    EXPECT_EQ(block, second_chunk);
    // Goes back before the purge, so that both blocks are free and the statistic falls by 2 *
    // 4096.
    global.Deallocate(block);
    global.Purge();
    EXPECT_EQ(statistic.Value(), held - 8192);

    // A purged pool is still usable and simply fetches a new chunk.
    void* item = pool.Allocate();
    EXPECT_NE(item, nullptr);
    EXPECT_EQ(Chunks(pool), 1u);
    pool.Deallocate(item);
}

TEST_F(PoolTest, DestroyingAnIdlePoolReturnsItsChunks)
{
    void* chunk = nullptr;
    {
        KcPool pool(40);
        // The first item sits at the start of its chunk, so its address can be compared with the
        // block that the global pool hands out later.
        chunk = pool.Allocate();
        pool.Deallocate(chunk);
    }
    KcAllocatorGlobalPool& global = KcAllocatorGlobalPool::Instance();
    void* block = global.Allocate();
    EXPECT_EQ(block, chunk);
    global.Deallocate(block);
}

namespace
{
struct Record
{
    double weight;
    std::uint32_t id;
};
}  // namespace

TEST_F(PoolTest, TypedPoolServesItemsOfItsType)
{
    KcTypedPool<Record> pool;
    EXPECT_EQ(pool.ItemSize(), sizeof(Record));
    Record* a = pool.Allocate();
    Record* b = pool.Allocate();
    // Neighbouring items lie exactly sizeof(Record) apart, padding included, which keeps the
    // second one aligned as well as the first.
    EXPECT_EQ(reinterpret_cast<char*>(b) - reinterpret_cast<char*>(a), static_cast<std::ptrdiff_t>(sizeof(Record)));
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(a) % alignof(Record), 0u);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(b) % alignof(Record), 0u);
    a->weight = 1.5;
    a->id = 7;
    pool.Deallocate(b);
    pool.Deallocate(a);
    EXPECT_EQ(pool.NumAllocations(), 0u);
}
