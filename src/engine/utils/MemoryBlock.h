#pragma once

#include <cstdint>

// A block of bytes from KcMemory with a single owner: the pixels of a
// bitmap, the samples of a waveform, and the buffers they are read through.
// An empty block holds no memory and answers null. Copies can fail, so they
// are taken on purpose with CopyFrom; moves hand the block over.
class KcMemoryBlock
{
public:
    KcMemoryBlock() = default;
    ~KcMemoryBlock() { Release(); }
    KcMemoryBlock(KcMemoryBlock&& other);
    KcMemoryBlock& operator=(KcMemoryBlock&& other);
    KcMemoryBlock(const KcMemoryBlock&) = delete;
    KcMemoryBlock& operator=(const KcMemoryBlock&) = delete;

    // Replaces the block with size bytes whose contents are undefined. A size
    // of 0 leaves it empty and succeeds; false, with the block empty, when
    // memory runs out or the size does not fit in 32 bits.
    bool Allocate(std::uint64_t size);
    // Replaces the block with a private copy of other's bytes; false, with
    // the block empty, when memory runs out.
    bool CopyFrom(const KcMemoryBlock& other);
    void Release();

    unsigned Size() const { return m_size; }
    std::uint8_t* Data() { return m_p_data; }
    const std::uint8_t* Data() const { return m_p_data; }

private:
    unsigned m_size = 0;
    std::uint8_t* m_p_data = nullptr;
};
