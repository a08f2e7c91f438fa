#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/resources/MemoryFile.h"

// Opens the input as a read-only memory file over the bytes, which stay the
// caller's. Inputs over the limit are refused: past a mebibyte they only slow
// the fuzzer down.
inline bool KOpenFuzzInput(KcMemoryFile& input, const uint8_t* data, size_t size, size_t limit = size_t{1} << 20)
{
    return size <= limit &&
           input.Open(const_cast<uint8_t*>(data), KiFile::mode_read, static_cast<unsigned>(size), false);
}
