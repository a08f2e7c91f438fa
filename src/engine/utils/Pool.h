#pragma once

#include "engine/utils/Array.h"

// The process-wide pool of 4,096-byte blocks from which every KcPool carves its
// chunks. Blocks go back to the heap only on Purge, so a steady state costs no
// heap call.
class KcAllocatorGlobalPool
{
public:
    static KcAllocatorGlobalPool& Instance();

    unsigned BlockSize() const { return m_block_size; }
    // Null only when the heap cannot supply a new block.
    void* Allocate();
    void Deallocate(void* block);
    void Purge();

private:
    KcAllocatorGlobalPool() = default;

    unsigned m_block_size = 4096;
    void* m_p_free = nullptr;
};

// Fixed-size items carved from global-pool chunks; free items are linked
// through their first word.
class KcPool
{
public:
    // Sizes below one pointer are raised to a pointer, so a free item can hold
    // its link.
    explicit KcPool(unsigned item_size);
    ~KcPool();

    KcPool(const KcPool&) = delete;
    KcPool& operator=(const KcPool&) = delete;

    // Null only when no chunk can be had (or an item would not fit in one).
    void* Allocate();
    void Deallocate(void* item);
    // Gives every chunk back to the global pool, but only while no item is in use.
    void Purge();

    unsigned NumAllocations() const { return m_allocations; }
    unsigned ItemSize() const { return m_item_size; }
    // Bytes held beyond the items in use.
    unsigned WastedMemory() const;

private:
    void* NewChunk();

    void* m_p_free;
    unsigned m_item_size;
    unsigned m_items_per_chunk;
    unsigned m_allocations;
    KcArray<void*> m_chunks;
};

// A pool of items the size of T. It hands out raw storage: nothing is
// constructed or destroyed.
template<class T>
class KcTypedPool : public KcPool
{
public:
    KcTypedPool() : KcPool(sizeof(T)) {}

    T* Allocate() { return static_cast<T*>(KcPool::Allocate()); }
    void Deallocate(T* item) { KcPool::Deallocate(item); }
};
