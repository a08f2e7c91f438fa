/*
 * Reads and writes a disk file through a native object while keeping its own position and size, so
 * that Where, Size and Eof answer without asking the system. Written bytes count in both as soon
 * as they are buffered. Seek, Sync and Close therefore send the buffer before they touch the
 * native file, and a failed send sets position and size back to what was stored. KReplaceDiskFile
 * builds on this to swap in a whole new file.
 */
#include "engine/resources/DiskFile.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "engine/utils/Debug.h"
#include "engine/utils/NativeFile.h"
#include "engine/utils/NativeFileSystem.h"

KcDiskFile::KcDiskFile() : m_size(0), m_position(0), m_p_native(nullptr), m_buffered(false), m_pending(0) {}

// A native object whose close failed is still deleted here, so that nothing
// leaks with it.
KcDiskFile::~KcDiskFile()
{
    if (IsOpen())
        KcDiskFile::Close();
    DeleteNative();
}

void KcDiskFile::DeleteNative()
{
    delete m_p_native;
    m_p_native = nullptr;
}

bool KcDiskFile::Open(const KcString& name, unsigned mode)
{
    if (!CheckOpenByName(name, mode))
        return false;
    SetFilename(name);
    m_p_native = KnFileSystemWin32::CreateDiskFileObject();
    if (!m_p_native || !m_p_native->Open(name, mode)) {
        KDebugSignalError(error_file_native_open_failed);
        DeleteNative();
        return false;
    }
    m_size = m_p_native->Size();
    m_position = 0;
    if (mode & mode_append) {
        m_position = m_size;
        m_p_native->Seek(m_size);
    }
    m_buffered = !(mode & mode_write_through);
    SetOpen(true);
    SetWriting((mode & mode_write) != 0);
    SetReading((mode & mode_read) != 0);
    SetEof(m_size == 0);
    return true;
}

// The buffer is sent first; what it could not send is lost with it, and the
// file closes all the same.
bool KcDiskFile::Close()
{
    if (!CheckOpen())
        return false;
    const bool sent = SendBuffer();
    if (!m_p_native->Close()) {
        KDebugSignalError(error_file_native_close_failed);
        return false;
    }
    DeleteNative();
    m_size = 0;
    m_position = 0;
    SetOpen(false);
    SetWriting(false);
    SetReading(false);
    SetEof(true);
    SetFilename(KcString());
    return sent;
}

bool KcDiskFile::Read(void* buffer, unsigned count)
{
    if (!CheckReadable())
        return false;
    // Nothing can be pending here: CheckReadable refuses a file opened for writing.
    const unsigned n = m_p_native->Read(buffer, count);
    m_position += n;
    SetEof(m_position >= m_size);
    if (n >= count)
        return true;
    KDebugSignalError(error_file_short_read);
    return false;
}

bool KcDiskFile::Write(const void* buffer, unsigned count)
{
    if (!CheckWritable())
        return false;
    // Sending first when count does not fit keeps the bytes in order: with 65000 pending and 1000
    // to write, 65536 - 65000 = 536 is too little, so the 65000 go out before the new ones. The
    // subtraction cannot wrap, as m_pending never exceeds the buffer size.
    if (count > write_buffer_size - m_pending && !SendBuffer())
        return false;
    // A block as large as the buffer gains nothing from a copy. The check above has already sent
    // anything pending, so writing straight through stays in order.
    if (!m_buffered || count >= write_buffer_size)
        return WriteToNative(buffer, count);
    if (!m_p_buffer) {
        m_p_buffer.reset(new (std::nothrow) unsigned char[write_buffer_size]);
        if (!m_p_buffer)
            return WriteToNative(buffer, count);
    }
    std::memcpy(m_p_buffer.get() + m_pending, buffer, count);
    m_pending += count;
    Advance(count);
    return true;
}

bool KcDiskFile::WriteToNative(const void* buffer, unsigned count)
{
    const unsigned n = m_p_native->Write(buffer, count);
    Advance(n);
    if (n >= count)
        return true;
    KDebugSignalError(error_file_short_write);
    return false;
}

void KcDiskFile::Advance(unsigned count)
{
    m_position += count;
    m_size = std::max(m_size, m_position);
    SetEof(m_position >= m_size);
}

// After a failure the file is what reached the system.
bool KcDiskFile::SendBuffer()
{
    const unsigned count = m_pending;
    if (count == 0)
        return true;
    // Cleared before the write, so bytes the system refuses are not sent a second time by a later
    // call.
    m_pending = 0;
    const unsigned n = m_p_native->Write(m_p_buffer.get(), count);
    if (n >= count)
        return true;
    // m_position already counted the whole buffer. With 300 bytes pending up to position 1000 and
    // 100 accepted, it goes back by 200 to 800. The size is asked again because the lost bytes may
    // have extended it.
    m_position -= count - n;
    m_size = m_p_native->Size();
    SetEof(m_position >= m_size);
    KDebugSignalError(error_file_short_write);
    return false;
}

bool KcDiskFile::Sync()
{
    if (!CheckWritable() || !SendBuffer())
        return false;
    if (m_p_native->Sync())
        return true;
    KDebugSignalError(error_file_short_write);
    return false;
}

bool KcDiskFile::Seek(int offset, Position origin)
{
    if (!CheckOpen() || !SendBuffer())
        return false;
    unsigned target = 0;
    bool in_range = false;
    // An out-of-range target still moves the file to the nearer end, though the call then answers
    // false.
    if (!SeekTarget(m_position, m_size, offset, origin, target, in_range))
        return false;
    m_position = m_p_native->Seek(target);
    SetEof(m_position >= m_size);
    if (m_position == target)
        return in_range;
    KDebugSignalError(error_file_bad_seek);
    return false;
}

unsigned KcDiskFile::Where() const
{
    return CheckOpen() ? m_position : 0;
}

unsigned KcDiskFile::Size() const
{
    return CheckOpen() ? m_size : 0;
}

bool KReplaceDiskFile(const KcString& name, const std::function<bool(KiFile&)>& write)
{
    const KcString target = KnFileSystemWin32::LinkTarget(name);
    const KcString temporary = target + ".tmp";
    KcDiskFile file;
    if (!target.IsEmpty() && file.Open(temporary, KiFile::mode_write)) {
        const bool written = write(file) && file.Sync();
        // Close comes first in the condition, so the file is shut before it is renamed or deleted,
        // even when writing failed.
        if (file.Close() && written && KnFileSystemWin32::ReplaceFile(target, temporary))
            return true;
        KnFileSystemWin32::DeleteFile(temporary);
    }
    KDebugSignalError(error_file_replace_failed);
    return false;
}
