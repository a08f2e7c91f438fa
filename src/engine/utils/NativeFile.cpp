/*
 * Reads and writes disk files through one POSIX descriptor, where -1 means closed. Open turns the
 * mode bits into system flags, refuses directories and notes the size; Read and Write go through
 * one loop that finishes partial transfers. A write drops the noted size, after which Size asks
 * the system.
 */
#include "engine/utils/NativeFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/utils/NativeFileSystem.h"

namespace
{
const unsigned open_read = 0x1;
const unsigned open_write = 0x2;
const unsigned open_keep_existing = 0x4;
const unsigned open_write_through = 0x10;
const unsigned open_random_access = 0x20;

// The descriptor flags for the mode bits; -1 when neither read nor write.
int AccessFlags(unsigned flags)
{
    // Tested first, so 0x3 opens for reading only; 0x6 gives O_WRONLY and O_CREAT without O_TRUNC.
    if (flags & open_read)
        return O_RDONLY;
    if (!(flags & open_write))
        return -1;
    int access = O_WRONLY | O_CREAT;
    if (!(flags & open_keep_existing))
        access |= O_TRUNC;
    if (flags & open_write_through)
        access |= O_DSYNC;
    return access;
}

// Read-ahead advice pays only on files of more than a few pages; on smaller
// ones it is a system call for nothing.
constexpr off_t least_advised_size = 64 * 1024;

// Repeats a read or write until every byte is through, the end is met or an
// error other than an interruption stops it.
template<class tByte, class tTransfer>
unsigned TransferAll(tByte* buffer, unsigned bytes, tTransfer transfer)
{
    unsigned done = 0;
    while (done < bytes) {
        // Asks only for what is left: if 10 bytes are wanted and 4 arrive, the next call asks for
        // 6 at offset 4.
        ssize_t moved = transfer(buffer + done, bytes - done);
        if (moved < 0 && errno == EINTR)
            continue;
        // The bytes moved so far are still reported, so a short count means either the end or an
        // error.
        if (moved <= 0)
            break;
        done += static_cast<unsigned>(moved);
    }
    return done;
}
}  // namespace

KnDiskFileWin32::~KnDiskFileWin32()
{
    Close();
}

bool KnDiskFileWin32::Open(const KcString& name, unsigned flags)
{
    int access = AccessFlags(flags);
    if (m_handle >= 0 || access < 0)
        return false;
    int handle = KnFileSystemWin32::OpenFile(name, access | O_CLOEXEC, 0666);
    if (handle < 0)
        return false;
    // Opening may have created the file, so directories already resolved in a look-up scope are
    // dropped.
    if (access & O_CREAT)
        KnFileSystemWin32::NoteChange();
    struct stat status;
    const bool known = fstat(handle, &status) == 0;
    // The system opens a directory for reading without complaint, so it has to be turned away
    // here.
    if (known && S_ISDIR(status.st_mode)) {
        close(handle);
        return false;
    }
    // A file of unknown size gets the advice too; with a known size it starts at exactly 65536
    // bytes.
    if (!known || status.st_size >= least_advised_size)
        posix_fadvise(handle, 0, 0, (flags & open_random_access) ? POSIX_FADV_RANDOM : POSIX_FADV_SEQUENTIAL);
    m_handle = handle;
    m_size_known = known;
    m_size = known ? static_cast<unsigned>(status.st_size) : 0;
    return true;
}

bool KnDiskFileWin32::Close()
{
    if (m_handle < 0)
        return false;
    int handle = m_handle;
    // Cleared before closing, so that even a failed close leaves the object closed and the
    // descriptor number is not closed twice.
    m_handle = -1;
    return close(handle) == 0;
}

unsigned KnDiskFileWin32::Read(void* buffer, unsigned bytes)
{
    if (m_handle < 0)
        return 0;
    return TransferAll(static_cast<char*>(buffer), bytes,
                       [this](char* at, unsigned n) { return read(m_handle, at, n); });
}

unsigned KnDiskFileWin32::Write(const void* buffer, unsigned bytes)
{
    if (m_handle < 0)
        return 0;
    // Dropped before the transfer, since even a partial write can change the length.
    m_size_known = false;
    return TransferAll(static_cast<const char*>(buffer), bytes,
                       [this](const char* at, unsigned n) { return write(m_handle, at, n); });
}

unsigned KnDiskFileWin32::Seek(unsigned position)
{
    if (m_handle < 0)
        return 0;
    off_t moved = lseek(m_handle, static_cast<off_t>(position), SEEK_SET);
    return moved < 0 ? 0 : static_cast<unsigned>(moved);
}

unsigned KnDiskFileWin32::Size()
{
    if (m_handle < 0)
        return 0;
    if (m_size_known)
        return m_size;
    struct stat status;
    if (fstat(m_handle, &status) != 0)
        return 0;
    return static_cast<unsigned>(status.st_size);
}

bool KnDiskFileWin32::Sync()
{
    return m_handle >= 0 && fsync(m_handle) == 0;
}
