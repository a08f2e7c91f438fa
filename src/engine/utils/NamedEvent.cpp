/*
 * Implements the event with single-byte reads and writes at fixed offsets in a file, so processes
 * share state through the file and not through memory. Create and Open both close what the object
 * held before, even when they then fail. Set and Wait work on the signal byte, while Open marks
 * the other byte for the maker to see.
 */
#include "engine/utils/NamedEvent.h"

#include <cctype>
#include <fcntl.h>
#include <unistd.h>

namespace
{
constexpr unsigned signal_byte = 0;
constexpr unsigned opened_byte = 1;
constexpr unsigned max_name = 64;
}  // namespace

bool KnNamedEventWin32::IsValidName(const KcString& name)
{
    if (name.IsEmpty() || name.Length() > max_name) {
        return false;
    }
    for (unsigned i = 0; i < name.Length(); ++i) {
        // isalnum is undefined for negative values, which a plain char may hold.
        const unsigned char c = static_cast<unsigned char>(name.GetAt(i));
        if (!std::isalnum(c) && c != '_') {
            return false;
        }
    }
    return true;
}

bool KnNamedEventWin32::Create(const KcString& name)
{
    Close();
    if (!IsValidName(name)) {
        return false;
    }
    // A link left in the name's place is never followed.
    unlink(name.CString());
    // O_EXCL makes the call fail if the name exists again after the unlink, so the maker never
    // adopts another's file.
    m_handle = open(name.CString(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (m_handle < 0) {
        return false;
    }
    m_path = name;
    // Set before the writes so that Close also removes the file if one of them fails.
    m_made = true;
    if (!WriteByte(signal_byte, 0) || !WriteByte(opened_byte, 0)) {
        Close();
        return false;
    }
    return true;
}

bool KnNamedEventWin32::Open(const KcString& name)
{
    Close();
    if (!IsValidName(name)) {
        return false;
    }
    m_handle = open(name.CString(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
    if (m_handle < 0) {
        return false;
    }
    WriteByte(opened_byte, 1);
    return true;
}

bool KnNamedEventWin32::Set()
{
    return IsValid() && WriteByte(signal_byte, 1);
}

bool KnNamedEventWin32::Wait()
{
    if (!IsValid() || ReadByte(signal_byte) != 1) {
        return false;
    }
    WriteByte(signal_byte, 0);
    return true;
}

bool KnNamedEventWin32::IsOpenedElsewhere() const
{
    return IsValid() && ReadByte(opened_byte) == 1;
}

void KnNamedEventWin32::Close()
{
    if (m_handle < 0) {
        return;
    }
    close(m_handle);
    m_handle = -1;
    if (m_made) {
        unlink(m_path.CString());
    }
    m_made = false;
    m_path.MakeEmpty();
}

bool KnNamedEventWin32::WriteByte(unsigned offset, char value) const
{
    return pwrite(m_handle, &value, 1, offset) == 1;
}

char KnNamedEventWin32::ReadByte(unsigned offset) const
{
    char value = 0;
    // A failed read counts as 0, so the event then seems unset or unopened.
    return pread(m_handle, &value, 1, offset) == 1 ? value : 0;
}
