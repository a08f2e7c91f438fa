#include "engine/resources/CachedFile.h"

#include "engine/resources/DiskFile.h"
#include "engine/utils/Debug.h"
#include "engine/utils/Memory.h"

KcCachedFile::KcCachedFile() : m_p_content(nullptr) {}

KcCachedFile::~KcCachedFile()
{
    if (IsOpen())
        KcCachedFile::Close();
}

bool KcCachedFile::Open(const KcString& name, unsigned mode)
{
    if (!CheckOpenByName(name, mode))
        return false;
    KcDiskFile disk;
    if (!disk.Open(name, mode))
        return false;
    const bool loaded = Load(disk, mode);
    disk.Close();
    return loaded;
}

// The whole file goes into a buffer of its exact size (at least one byte, so
// that even an empty file has a buffer to be read from).
bool KcCachedFile::Load(KiFile& disk, unsigned mode)
{
    if (mode & mode_write)
        return KcMemoryFile::Open(nullptr, mode & ~mode_append, 0, false);
    const unsigned size = disk.Size();
    m_p_content = KcMemory::Allocate(size > 0 ? size : 1);
    if (m_p_content && disk.Read(m_p_content, size) && KcMemoryFile::Open(m_p_content, mode, size, false))
        return true;
    KcMemory::Deallocate(m_p_content);
    m_p_content = nullptr;
    return false;
}

bool KcCachedFile::Close()
{
    KcMemory::Deallocate(m_p_content);
    m_p_content = nullptr;
    return KcMemoryFile::Close();
}
