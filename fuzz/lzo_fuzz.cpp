// Unpacks arbitrary bytes as an LZO file handed over with its buffer, and
// reads the content through.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "engine/resources/LZOFile.h"
#include "engine/utils/Memory.h"

namespace
{
void Unpack(const uint8_t* data, size_t size)
{
    void* copy = KcMemory::Allocate(size + 1);
    if (!copy) {
        return;
    }
    std::memcpy(copy, data, size);
    KcLZOFile file;
    if (file.Open(copy, KiFile::mode_read, static_cast<unsigned>(size), true)) {
        unsigned char block[4096];
        while (file.Read(block, sizeof block)) {
        }
        file.Close();
    }
}

// Most random headers claim more than their block could hold; the block is
// also tried under a length it could, so that the unpacker itself runs.
void UnpackWithLengthInReach(const uint8_t* data, size_t size)
{
    if (size < 4) {
        return;
    }
    uint8_t* bytes = static_cast<uint8_t*>(KcMemory::Allocate(size));
    if (!bytes) {
        return;
    }
    std::memcpy(bytes, data, size);
    uint32_t length = 0;
    std::memcpy(&length, bytes, 4);
    length %= static_cast<uint32_t>(size - 4) * KcLZOFile::max_unpack_ratio + 1;
    std::memcpy(bytes, &length, 4);
    Unpack(bytes, size);
    KcMemory::Deallocate(bytes);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1u << 20) {
        return 0;
    }
    Unpack(data, size);
    UnpackWithLengthInReach(data, size);
    return 0;
}
