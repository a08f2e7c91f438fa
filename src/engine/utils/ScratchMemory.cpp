#include "engine/utils/ScratchMemory.h"

#include "engine/utils/Memory.h"

KcScratchMemory& KcScratchMemory::Instance()
{
    static KcScratchMemory instance;
    return instance;
}

KcScratchMemory::~KcScratchMemory()
{
    Purge();
}

void KcScratchMemory::Begin()
{
    ++m_level;
}

void* KcScratchMemory::Allocate(unsigned n)
{
    if (m_level < 0) {
        return nullptr;
    }
    sBlock& block = m_blocks[static_cast<unsigned>(m_level)];
    if (block.m_size < n) {
        KcMemory::Deallocate(block.m_p_data);
        block.m_p_data = KcMemory::Allocate(n);
        block.m_size = block.m_p_data ? n : 0;
    }
    return block.m_p_data;
}

// A Purge may have closed the levels under a caller that still ends its own;
// that End finds nothing open and leaves the level closed.
void KcScratchMemory::End()
{
    if (m_level >= 0) {
        --m_level;
    }
}

void KcScratchMemory::Purge()
{
    for (unsigned i = 0; i < m_blocks.Count(); ++i) {
        KcMemory::Deallocate(m_blocks[i].m_p_data);
    }
    m_blocks.Clear(true);
    m_level = -1;
}
