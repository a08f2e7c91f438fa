#include "engine/resources/DiskFile.h"

#include <algorithm>

#include "engine/utils/Debug.h"
#include "engine/utils/NativeFile.h"
#include "engine/utils/NativeFileSystem.h"

KcDiskFile::KcDiskFile() : m_size(0), m_position(0), m_p_native(nullptr) {}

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
    SetOpen(true);
    SetWriting((mode & mode_write) != 0);
    SetReading((mode & mode_read) != 0);
    SetEof(m_size == 0);
    return true;
}

bool KcDiskFile::Close()
{
    if (!CheckOpen())
        return false;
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
    return true;
}

bool KcDiskFile::Read(void* buffer, unsigned count)
{
    if (!CheckReadable())
        return false;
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
    const unsigned n = m_p_native->Write(buffer, count);
    m_position += n;
    m_size = std::max(m_size, m_position);
    SetEof(m_position >= m_size);
    if (n >= count)
        return true;
    KDebugSignalError(error_file_short_write);
    return false;
}

bool KcDiskFile::Seek(int offset, Position origin)
{
    if (!CheckOpen())
        return false;
    unsigned target = 0;
    bool in_range = false;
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
