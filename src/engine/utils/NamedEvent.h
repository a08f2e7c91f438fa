#pragma once

#include "engine/utils/String.h"

// An event that processes sharing a run folder (the current folder) name:
// a small file of that name. Its first byte is the signal, auto-reset, so
// the wait that sees it set clears it; its second byte is set once a process
// other than its maker opened it. Names are letters, digits and underscores
// only, so a name can never reach another path.
class KnNamedEventWin32
{
public:
    KnNamedEventWin32() = default;
    ~KnNamedEventWin32() { Close(); }
    KnNamedEventWin32(const KnNamedEventWin32&) = delete;
    KnNamedEventWin32& operator=(const KnNamedEventWin32&) = delete;

    // Makes the event unset and unopened, replacing one left behind; false
    // for a bad name or when it cannot be made.
    bool Create(const KcString& name);
    // Opens an event another process made; false when there is none.
    bool Open(const KcString& name);
    bool IsValid() const { return m_handle >= 0; }
    bool Set();
    // A wait of no time: true when the event was set, which it no longer is.
    bool Wait();
    // Whether another process opened the event since it was made.
    bool IsOpenedElsewhere() const;
    // The maker's close removes the name; an opener keeps what it opened.
    void Close();

    static bool IsValidName(const KcString& name);

private:
    bool WriteByte(unsigned offset, char value) const;
    char ReadByte(unsigned offset) const;

    int m_handle = -1;
    bool m_made = false;
    KcString m_path;
};
