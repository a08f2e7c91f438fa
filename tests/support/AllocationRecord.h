#pragma once

// Replaces the program's operator new to record its heap allocations: how many
// were made, to show that a warm frame makes none, and the largest single one
// made while watching, to show that hostile input never makes a large one,
// and the bytes asked for while watching, to show that memory grows with the
// input and not faster.
// Included by one source file of the program. Kept out of line, so that the
// compiler never pairs the operators' malloc and free with the allocations of
// its callers.
#include <atomic>
#include <cstdlib>
#include <new>

inline std::atomic<unsigned long> g_allocations{0};
inline std::atomic<bool> g_watching_allocations{false};
inline std::atomic<std::size_t> g_largest_allocation{0};
inline std::atomic<std::size_t> g_allocated_bytes{0};

inline void KRecordAllocation(std::size_t size)
{
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (g_watching_allocations.load(std::memory_order_relaxed)) {
        g_allocated_bytes.fetch_add(size, std::memory_order_relaxed);
        std::size_t largest = g_largest_allocation.load(std::memory_order_relaxed);
        while (size > largest && !g_largest_allocation.compare_exchange_weak(largest, size)) {
        }
    }
}

[[gnu::noinline]] void* operator new(std::size_t size)
{
    KRecordAllocation(size);
    if (void* p = std::malloc(size ? size : 1)) {
        return p;
    }
    throw std::bad_alloc();
}

[[gnu::noinline]] void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    KRecordAllocation(size);
    return std::malloc(size ? size : 1);
}

[[gnu::noinline]] void operator delete(void* p) noexcept
{
    std::free(p);
}

[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}
