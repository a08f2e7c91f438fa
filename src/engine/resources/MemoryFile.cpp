/*
 * Implements a file over one block of memory. Open either lays the file over the caller's bytes
 * for reading or sets up a growing block for writing, and Read, Write and Seek then move one
 * shared position. The position must not pass the length, nor the capacity while writing, since
 * the room left is found by unsigned subtraction. ReplaceDiskFile sends the content to disk in one
 * go.
 */
#include "engine/resources/MemoryFile.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>

#include "engine/resources/DiskFile.h"
#include "engine/utils/Debug.h"
#include "engine/utils/Memory.h"
#include "engine/utils/NativeFileSystem.h"

namespace
{
// Sizes arrive in 64 bits so that sums near 4 GiB do not wrap; what does not fit the 32-bit
// capacity is refused.
unsigned char* AllocateBytes(std::uint64_t size)
{
    if (size > UINT_MAX)
        return nullptr;
    return static_cast<unsigned char*>(KcMemory::Allocate(static_cast<std::size_t>(size)));
}
}  // namespace

KcMemoryFile::KcMemoryFile()
    : m_length(0), m_position(0), m_owns(false), m_p_buffer(nullptr), m_capacity(0), m_growth_step(default_growth_step)
{}

KcMemoryFile::~KcMemoryFile()
{
    if (IsOpen())
        KcMemoryFile::Close();
}

bool KcMemoryFile::Open(void* buffer, unsigned mode, unsigned size, bool owns)
{
    if (IsOpen()) {
        KDebugSignalError(error_file_already_open);
        return false;
    }
    const bool reading = (mode & mode_read) != 0;
    const bool append = (mode & mode_append) != 0;
    if (!IsValidMode(mode) || (!buffer && (reading || append))) {
        KDebugSignalError(error_file_bad_argument);
        return false;
    }
    const bool opened = reading ? OpenForReading(buffer, size, owns) : OpenForWriting(buffer, size, owns, append);
    if (!opened)
        return false;
    m_position = append ? m_length : 0;
    SetOpen(true);
    SetWriting(!reading);
    SetReading(reading);
    SetEof(m_length == 0);
    return true;
}

bool KcMemoryFile::OpenForReading(void* buffer, unsigned size, bool owns)
{
    m_p_buffer = static_cast<unsigned char*>(buffer);
    m_length = size;
    m_capacity = 0;
    m_owns = owns;
    return true;
}

// Writing always starts on a buffer of the file's own; appending copies the
// caller's content into it first.
bool KcMemoryFile::OpenForWriting(void* buffer, unsigned size, bool owns, bool append)
{
    const unsigned kept = append ? size : 0;
    // Appending to 10 bytes with the default step gives 10 + 4096 = 4106 bytes.
    const std::uint64_t capacity = std::uint64_t(kept) + m_growth_step;
    unsigned char* p = AllocateBytes(capacity);
    if (!p)
        return false;
    if (kept > 0)
        std::memcpy(p, buffer, kept);
    // Freed only once the copy is made; after a failed allocation the caller still has its buffer.
    if (append && owns)
        KcMemory::Deallocate(buffer);
    m_p_buffer = p;
    m_length = kept;
    m_capacity = static_cast<unsigned>(capacity);
    m_owns = true;
    return true;
}

bool KcMemoryFile::Close()
{
    if (!CheckOpen())
        return false;
    ReleaseBuffer();
    m_length = 0;
    m_position = 0;
    m_capacity = 0;
    SetOpen(false);
    SetWriting(false);
    SetReading(false);
    SetEof(true);
    return true;
}

// A borrowed buffer is only let go of. Ownership is cleared too, so Grow has to set it again for
// its new block.
void KcMemoryFile::ReleaseBuffer()
{
    if (m_owns)
        KcMemory::Deallocate(m_p_buffer);
    m_p_buffer = nullptr;
    m_owns = false;
}

bool KcMemoryFile::Read(void* buffer, unsigned count)
{
    if (!CheckReadable())
        return false;
    // With 10 bytes left, a request for 16 copies 10, moves to the end and returns false.
    const unsigned n = std::min(count, m_length - m_position);
    if (n > 0)
        std::memcpy(buffer, m_p_buffer + m_position, n);
    m_position += n;
    SetEof(m_position >= m_length);
    if (n == count)
        return true;
    KDebugSignalError(error_file_short_read);
    return false;
}

const void* KcMemoryFile::ReadInPlace(unsigned count)
{
    // All or nothing: too large a count returns null and leaves the position where it was. The
    // pointer holds only as long as the buffer does.
    if (!IsOpen() || IsWriting() || count > m_length - m_position)
        return nullptr;
    const unsigned char* bytes = m_p_buffer + m_position;
    m_position += count;
    SetEof(m_position >= m_length);
    return bytes;
}

bool KcMemoryFile::Write(const void* buffer, unsigned count)
{
    if (!CheckWritable())
        return false;
    // Comparing with the room left avoids the overflow that adding count to the position could
    // cause.
    if (count > m_capacity - m_position && !Grow(count)) {
        KDebugSignalError(error_file_short_write);
        return false;
    }
    if (count > 0)
        std::memcpy(m_p_buffer + m_position, buffer, count);
    m_position += count;
    m_length = std::max(m_length, m_position);
    SetEof(m_position >= m_length);
    return true;
}

// Adds as many whole growth steps as it takes for count bytes to fit at the
// position; false when that much cannot be held or allocated.
bool KcMemoryFile::Grow(unsigned count)
{
    const std::uint64_t needed = std::uint64_t(m_position) + count;
    // With capacity 4096, position 4000 and count 5000, 9000 bytes are needed: (4904 + 4095) /
    // 4096 gives 2 steps and a capacity of 12288. Write calls this only when the room is too
    // small, so the subtraction cannot wrap.
    const std::uint64_t steps = (needed - m_capacity + m_growth_step - 1) / m_growth_step;
    const std::uint64_t capacity = m_capacity + steps * m_growth_step;
    unsigned char* p = AllocateBytes(capacity);
    if (!p)
        return false;
    std::memcpy(p, m_p_buffer, m_length);
    ReleaseBuffer();
    m_p_buffer = p;
    m_owns = true;
    m_capacity = static_cast<unsigned>(capacity);
    return true;
}

bool KcMemoryFile::Seek(int offset, Position origin)
{
    if (!CheckOpen())
        return false;
    unsigned target = 0;
    bool in_range = false;
    if (!SeekTarget(m_position, m_length, offset, origin, target, in_range))
        return false;
    // An out-of-range target that SeekTarget still accepts moves the position, even though the
    // answer is false.
    m_position = target;
    SetEof(target >= m_length);
    return in_range;
}

unsigned KcMemoryFile::Where() const
{
    return CheckOpen() ? m_position : 0;
}

unsigned KcMemoryFile::Size() const
{
    return CheckOpen() ? m_length : 0;
}

bool KcMemoryFile::SetCacheSizes(unsigned kilobytes)
{
    if (IsOpen()) {
        KDebugSignalError(error_file_cache_sizes_while_open);
        return false;
    }
    if (kilobytes == 0 || kilobytes > UINT_MAX / 1024) {
        KDebugSignalError(error_file_bad_argument);
        return false;
    }
    m_growth_step = kilobytes * 1024;
    return true;
}

// One write of the whole content: text layers write a character at a time,
// which a disk file would turn into as many system calls.
bool KcMemoryFile::ReplaceDiskFile(const KcString& filename) const
{
    // Call this before Close, which sets the length to 0; an empty file would then take the name.
    const KcString temporary = filename + ".tmp";
    KcDiskFile file;
    if (!file.Open(temporary, KiFile::mode_write)) {
        return false;
    }
    const bool written = m_length == 0 || file.Write(m_p_buffer, m_length);
    // Close comes first so that the file is closed even after a failed write, and its own failure
    // also stops the rename.
    if (file.Close() && written && KnFileSystemWin32::RenameFile(temporary, filename)) {
        return true;
    }
    KnFileSystemWin32::DeleteFile(temporary);
    return false;
}
