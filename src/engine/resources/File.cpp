/*
 * Holds the state and checks that file kinds share: the Check methods test the flags that
 * implementations set and record an error code when they refuse, and SeekTarget turns an offset
 * and origin into a clamped position. A new file object starts closed and at its end.
 */
#include "engine/resources/File.h"

#include <cstdint>

#include "engine/utils/Debug.h"

KiFile::KiFile() : m_eof(true), m_open(false), m_writing(false), m_reading(false) {}

KiFile::~KiFile() = default;

const void* KiFile::ReadInPlace(unsigned)
{
    return nullptr;
}

bool KiFile::IsValidMode(unsigned mode)
{
    const bool read = (mode & mode_read) != 0;
    const bool write = (mode & mode_write) != 0;
    if (read == write)
        return false;
    return write || (mode & mode_append) == 0;
}

bool KiFile::CheckOpen() const
{
    if (m_open)
        return true;
    KDebugSignalError(error_file_not_open);
    return false;
}

bool KiFile::CheckOpenByName(const KcString& name, unsigned mode) const
{
    if (m_open) {
        KDebugSignalError(error_file_already_open);
        return false;
    }
    if (name.IsEmpty() || !IsValidMode(mode)) {
        KDebugSignalError(error_file_bad_argument);
        return false;
    }
    return true;
}

bool KiFile::CheckReadable() const
{
    if (!CheckOpen())
        return false;
    if (!m_writing)
        return true;
    KDebugSignalError(error_file_opened_for_writing);
    return false;
}

bool KiFile::CheckWritable() const
{
    if (!CheckOpen())
        return false;
    if (m_writing)
        return true;
    KDebugSignalError(error_file_not_opened_for_writing);
    return false;
}

bool KiFile::SeekTarget(unsigned position, unsigned size, int offset, Position origin, unsigned& target, bool& in_range)
{
    // Wide enough that no offset from any base can wrap.
    std::int64_t wanted = offset;
    switch (origin) {
    case FromCurrent: wanted += position; break;
    case FromStart: break;
    case FromEnd: wanted += size; break;
    default: KDebugSignalError(error_file_bad_argument); return false;
    }
    // The end itself is a valid target. With size 100 and position 10, an offset of -20 from the
    // current position wants -10 and gives 0, while 95 wants 105 and gives 100. Both clear
    // in_range but return true, so the caller can still move.
    in_range = wanted >= 0 && wanted <= static_cast<std::int64_t>(size);
    if (!in_range)
        KDebugSignalError(error_file_bad_seek);
    target = wanted < 0 ? 0 : in_range ? static_cast<unsigned>(wanted) : size;
    return true;
}
