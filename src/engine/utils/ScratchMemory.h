#pragma once

#include "engine/utils/Array.h"

// Nested scratch buffers for temporary work. Each open level has one buffer
// that grows to the largest request made on it and is kept for the next use of
// the level; a caller that needs two buffers at once opens two levels.
class KcScratchMemory
{
public:
    static KcScratchMemory& Instance();

    void Begin();
    // The buffer of the current level, at least n bytes; null when no level is
    // open or the heap cannot supply it.
    void* Allocate(unsigned n);
    void End();
    // Frees every buffer and closes every open level.
    void Purge();

private:
    struct sBlock
    {
        void* m_p_data = nullptr;
        unsigned m_size = 0;
    };

    KcScratchMemory() = default;
    ~KcScratchMemory();

    int m_level = -1;
    KcArray<sBlock> m_blocks;
};
