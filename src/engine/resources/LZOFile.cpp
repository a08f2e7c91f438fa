/*
 * Turns LZO files into readable memory files and writes memory files back in that form. Loading by
 * name reads the disk file into a temporary block and passes it through the overloads of Open to
 * Unpack, which checks the stated length, decompresses into a new buffer and opens the base memory
 * file over it. Compress goes the other way, from the open content to a length header and one
 * packed block on disk. Buffers sit in a Block until another owner takes them, so early returns
 * free them.
 */
#include "engine/resources/LZOFile.h"

#include <climits>
#include <cstdint>
#include <cstring>
#include <memory>

#include <lzo/lzo1x.h>

#include "engine/resources/DiskFile.h"
#include "engine/utils/Debug.h"
#include "engine/utils/Memory.h"

namespace
{
const unsigned header_size = 4;

using Block = std::unique_ptr<unsigned char[], void (*)(void*)>;

// Never empty, so that empty content still has a buffer to open over.
Block AllocateBlock(std::uint64_t size)
{
    // Sizes are 64-bit so that a packed bound beyond 32 bits arrives whole and gives a null block
    // instead of wrapping to a small one.
    void* p = size <= UINT_MAX ? KcMemory::Allocate(size ? size : 1) : nullptr;
    return Block(static_cast<unsigned char*>(p), &KcMemory::Deallocate);
}

unsigned ReadLength(const unsigned char* bytes)
{
    // Each byte is widened to unsigned before shifting, since a byte promoted to int could be
    // shifted into the sign bit. Bytes 10 27 00 00 (hex) give 10000.
    return unsigned(bytes[0]) | unsigned(bytes[1]) << 8 | unsigned(bytes[2]) << 16 | unsigned(bytes[3]) << 24;
}

void WriteLength(unsigned length, unsigned char* bytes)
{
    for (unsigned i = 0; i < header_size; ++i)
        bytes[i] = static_cast<unsigned char>(length >> (8 * i));
}

bool PlausibleLength(unsigned length, unsigned packed_size)
{
    // The product is taken in 64 bits: 16 MiB of packed data times 256 would wrap to 0 in 32. Ten
    // packed bytes may claim at most 2560.
    return length <= KcLZOFile::max_unpacked_size && length <= std::uint64_t(packed_size) * KcLZOFile::max_unpack_ratio;
}

// The output bound liblzo2 documents for LZO1X-1 on data that does not pack.
std::uint64_t PackedCapacity(unsigned length)
{
    return std::uint64_t(length) + length / 16 + 64 + 3;
}

bool WriteLZOFile(const KcString& name, unsigned length, const unsigned char* packed, unsigned packed_size)
{
    KcDiskFile file;
    if (!file.Open(name, KiFile::mode_write))
        return false;
    unsigned char header[header_size];
    WriteLength(length, header);
    const bool written = file.Write(header, header_size) && file.Write(packed, packed_size);
    // Close comes first in the condition so that it runs even after a failed write.
    return file.Close() && written;
}
}  // namespace

KcLZOFile::KcLZOFile() = default;

KcLZOFile::KcLZOFile(const KcMemoryFile& source)
{
    if (!source.IsOpen())
        return;
    // Protected access reaches another file's buffer only through a member
    // pointer named in this class.
    const unsigned char* (KcMemoryFile::*buffer)() const = &KcLZOFile::Buffer;
    OpenCopy((source.*buffer)(), source.Size(), source.Where());
}

void KcLZOFile::OpenCopy(const unsigned char* content, unsigned size, unsigned position)
{
    Block copy = AllocateBlock(size);
    if (!copy)
        return;
    if (size > 0)
        std::memcpy(copy.get(), content, size);
    // The qualified call bypasses this class's own Open, which would try to unpack content that is
    // already plain.
    if (!KcMemoryFile::Open(copy.get(), mode_read, size, true))
        return;
    copy.release();
    Seek(static_cast<int>(position), FromStart);
}

bool KcLZOFile::Open(void* data, unsigned, unsigned size, bool owns)
{
    const bool opened = Unpack(static_cast<const unsigned char*>(data), size);
    // Safe to free even on success, because the unpacked content lives in a separate buffer.
    if (owns)
        KcMemory::Deallocate(data);
    return opened;
}

// The stated length is checked before it is allocated: a few damaged bytes
// must not ask for gigabytes.
bool KcLZOFile::Unpack(const unsigned char* data, unsigned size)
{
    if (IsOpen()) {
        KDebugSignalError(error_file_already_open);
        return false;
    }
    if (!data) {
        KDebugSignalError(error_file_bad_argument);
        return false;
    }
    // Also keeps the size - header_size below from wrapping around.
    if (size < header_size)
        return false;
    const unsigned length = ReadLength(data);
    if (!PlausibleLength(length, size - header_size) || lzo_init() != LZO_E_OK)
        return false;
    Block content = AllocateBlock(length);
    if (!content)
        return false;
    // Holds the buffer's capacity going in and the number of bytes produced coming out; the latter
    // becomes the file's size.
    lzo_uint unpacked = length;
    if (lzo1x_decompress_safe(data + header_size, size - header_size, content.get(), &unpacked, nullptr) != LZO_E_OK)
        return false;
    if (!KcMemoryFile::Open(content.get(), mode_read, static_cast<unsigned>(unpacked), true))
        return false;
    // The memory file owns the buffer from here; without the release it would be freed twice.
    content.release();
    return true;
}

bool KcLZOFile::Open(const KcString& name, unsigned mode)
{
    if (!CheckOpenByName(name, mode))
        return false;
    KcDiskFile disk;
    if (!disk.Open(name, mode))
        return false;
    const bool loaded = Open(&disk);
    disk.Close();
    return loaded;
}

bool KcLZOFile::Open(KiFile* file)
{
    if (!file) {
        KDebugSignalError(error_file_bad_argument);
        return false;
    }
    const unsigned size = file->Size();
    Block data = AllocateBlock(size);
    if (!data || !file->Read(data.get(), size))
        return false;
    // Ownership passes with the call, as Open frees the packed bytes whether or not they unpack.
    return Open(data.release(), mode_read, size, true);
}

bool KcLZOFile::Compress(const KcString& name) const
{
    if (!CheckOpen() || lzo_init() != LZO_E_OK)
        return false;
    const unsigned length = Size();
    Block packed = AllocateBlock(PackedCapacity(length));
    Block work = AllocateBlock(LZO1X_1_MEM_COMPRESS);
    if (!packed || !work)
        return false;
    lzo_uint packed_size = 0;
    if (lzo1x_1_compress(Buffer(), length, packed.get(), &packed_size, work.get()) != LZO_E_OK)
        return false;
    // Empty content always ends here, as no packed size is below zero.
    if (packed_size >= length)
        return false;
    return WriteLZOFile(name, length, packed.get(), static_cast<unsigned>(packed_size));
}
