/*
 * Passes requests to malloc and free, running the new handler between two attempts when the first
 * fails.
 */
#include "engine/utils/Memory.h"

#include <cstdlib>

#include "engine/utils/NewHandler.h"

void* KcMemory::Allocate(std::size_t size)
{
    void* p = std::malloc(size);
    // With no handler set, the first failure is final.
    if (!p && KcNewHandler::IsSet()) {
        KcNewHandler::Handler();
        p = std::malloc(size);
    }
    return p;
}

void KcMemory::Deallocate(void* p)
{
    std::free(p);
}

void* KcMemory::DebugAllocate(std::size_t, const char*, int)
{
    return nullptr;
}

void KcMemory::DebugDeallocate(void*, const char*, int) {}

void KcMemory::Dump() {}
