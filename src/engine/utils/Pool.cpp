#include "engine/utils/Pool.h"

#include <cstring>

#include "engine/utils/Memory.h"
#include "engine/utils/Statistic.h"

namespace
{

// Bytes of blocks the global pool holds from the heap. Reached through a
// function so that pools used during static initialisation count correctly.
KcStatistic& GlobalPoolStatistic()
{
    static KcStatistic statistic("Global memory pool", KcStatisticRegistry::Instance().UserStatistics());
    return statistic;
}

// Listed from the start, not only once a first block is taken.
[[maybe_unused]] KcStatistic& g_global_pool_statistic = GlobalPoolStatistic();

// Free-list links live in the first word of items that need not be
// pointer-aligned (an item size of 12 puts every other item on a 4-byte
// boundary), so they are copied rather than dereferenced.
void* ReadLink(const void* item)
{
    void* link;
    std::memcpy(&link, item, sizeof(link));
    return link;
}

void WriteLink(void* item, void* link)
{
    std::memcpy(item, &link, sizeof(link));
}

}  // namespace

// Never destroyed: pools released during exit still hand their chunks back.
KcAllocatorGlobalPool& KcAllocatorGlobalPool::Instance()
{
    static KcAllocatorGlobalPool* pool = new KcAllocatorGlobalPool;
    return *pool;
}

void* KcAllocatorGlobalPool::Allocate()
{
    if (m_p_free) {
        void* block = m_p_free;
        m_p_free = ReadLink(block);
        return block;
    }
    void* block = KcMemory::Allocate(m_block_size);
    if (block) {
        GlobalPoolStatistic().IncrementValue(static_cast<int>(m_block_size));
    }
    return block;
}

void KcAllocatorGlobalPool::Deallocate(void* block)
{
    if (block) {
        WriteLink(block, m_p_free);
        m_p_free = block;
    }
}

void KcAllocatorGlobalPool::Purge()
{
    while (m_p_free) {
        void* block = m_p_free;
        m_p_free = ReadLink(block);
        KcMemory::Deallocate(block);
        GlobalPoolStatistic().DecrementValue(static_cast<int>(m_block_size));
    }
}

KcPool::KcPool(unsigned item_size)
    : m_p_free(nullptr), m_item_size(item_size < sizeof(void*) ? sizeof(void*) : item_size),
      m_items_per_chunk(KcAllocatorGlobalPool::Instance().BlockSize() / m_item_size), m_allocations(0)
{}

// Returns idle chunks to the global pool; chunks with items still in use are
// left alone, as those items may still be read.
KcPool::~KcPool()
{
    Purge();
}

void* KcPool::Allocate()
{
    void* item = m_p_free ? m_p_free : NewChunk();
    if (!item) {
        return nullptr;
    }
    m_p_free = ReadLink(item);
    ++m_allocations;
    return item;
}

void KcPool::Deallocate(void* item)
{
    if (!item) {
        return;
    }
    WriteLink(item, m_p_free);
    m_p_free = item;
    --m_allocations;
}

void KcPool::Purge()
{
    if (m_allocations != 0) {
        return;
    }
    KcAllocatorGlobalPool& global = KcAllocatorGlobalPool::Instance();
    for (unsigned i = 0; i < m_chunks.Count(); ++i) {
        global.Deallocate(m_chunks[i]);
    }
    m_chunks.Clear(true);
    m_p_free = nullptr;
}

unsigned KcPool::WastedMemory() const
{
    const unsigned chunks = m_chunks.Count();
    return chunks * KcAllocatorGlobalPool::Instance().BlockSize() + chunks * sizeof(void*) + sizeof(KcPool) -
           m_allocations * m_item_size;
}

// Links every item of a new chunk in address order and returns the first; the
// caller pops it like any free item.
void* KcPool::NewChunk()
{
    if (m_items_per_chunk == 0) {
        return nullptr;
    }
    char* chunk = static_cast<char*>(KcAllocatorGlobalPool::Instance().Allocate());
    if (!chunk) {
        return nullptr;
    }
    m_chunks.Add(chunk);
    for (unsigned i = 0; i + 1 < m_items_per_chunk; ++i) {
        WriteLink(chunk + i * m_item_size, chunk + (i + 1) * m_item_size);
    }
    WriteLink(chunk + (m_items_per_chunk - 1) * m_item_size, nullptr);
    return chunk;
}
