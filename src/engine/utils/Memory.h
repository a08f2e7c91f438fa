#pragma once

#include <cstddef>

// Raw allocation from the C library that gives the new handler's reserve up
// once before reporting failure.
class KcMemory
{
public:
    // Null when the heap cannot supply size bytes even after the retry.
    static void* Allocate(std::size_t size);
    static void Deallocate(void* p);

    // For callers built with memory debugging, which this build does not track.
    static void* DebugAllocate(std::size_t size, const char* file, int line);
    static void DebugDeallocate(void* p, const char* file, int line);
    static void Dump();
};
