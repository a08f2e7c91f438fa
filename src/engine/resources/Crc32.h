#pragma once

#include <cstddef>
#include <cstdint>

// The CRC-32 of ZIP archives, as zlib's crc32 gives it, continued from crc
// (0 to start). Where the processor multiplies without carries, the bytes are
// folded sixteen at a time, several times faster than zlib's tables.
std::uint32_t KCrc32(std::uint32_t crc, const void* data, std::size_t size);
