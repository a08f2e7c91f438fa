/*
 * Carries out the block's allocation, copying and moves. Allocate and CopyFrom release the old
 * bytes first, so a failed call empties the block rather than restoring it.
 */
#include "engine/utils/MemoryBlock.h"

#include <cstring>

#include "engine/utils/Memory.h"

KcMemoryBlock::KcMemoryBlock(KcMemoryBlock&& other) : m_size(other.m_size), m_p_data(other.m_p_data)
{
    // Otherwise both destructors would free the same bytes.
    other.m_size = 0;
    other.m_p_data = nullptr;
}

KcMemoryBlock& KcMemoryBlock::operator=(KcMemoryBlock&& other)
{
    if (this != &other) {
        Release();
        m_size = other.m_size;
        m_p_data = other.m_p_data;
        other.m_size = 0;
        other.m_p_data = nullptr;
    }
    return *this;
}

bool KcMemoryBlock::Allocate(std::uint64_t size)
{
    Release();
    if (size == 0) {
        return true;
    }
    // Checked before narrowing: 4294967296 would become a size of 0.
    if (size > UINT32_MAX) {
        return false;
    }
    m_p_data = static_cast<std::uint8_t*>(KcMemory::Allocate(static_cast<std::size_t>(size)));
    m_size = m_p_data ? static_cast<unsigned>(size) : 0;
    return m_p_data != nullptr;
}

bool KcMemoryBlock::CopyFrom(const KcMemoryBlock& other)
{
    // Allocate would free the source before the copy.
    if (this == &other) {
        return true;
    }
    if (!Allocate(other.m_size)) {
        return false;
    }
    if (m_size) {
        std::memcpy(m_p_data, other.m_p_data, m_size);
    }
    return true;
}

void KcMemoryBlock::Release()
{
    KcMemory::Deallocate(m_p_data);
    m_p_data = nullptr;
    m_size = 0;
}
