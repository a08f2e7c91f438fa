#pragma once

// Counts every heap allocation of a benchmark program, to show that a warm
// frame makes none. Included by one source file of the program. Kept out of
// line, so that the compiler never pairs the operators' malloc and free with
// the allocations of its callers.
#include <atomic>
#include <cstdlib>
#include <new>

inline std::atomic<unsigned long> g_allocations{0};

[[gnu::noinline]] void* operator new(std::size_t size)
{
    ++g_allocations;
    if (void* p = std::malloc(size ? size : 1)) {
        return p;
    }
    throw std::bad_alloc();
}

[[gnu::noinline]] void operator delete(void* p) noexcept
{
    std::free(p);
}

[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}
