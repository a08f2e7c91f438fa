#pragma once

#include <functional>
#include <memory>

#include "engine/resources/File.h"

class kiDiskFileImpl;

// A file on disk, over the native disk-file object. Names may be given
// Windows-style; the native layer resolves them.
//
// Writes gather in a buffer that goes to the system when it is full, before
// a seek, on Sync and on Close, so that small writes do not each cost a
// system call. A write the system refuses is reported (0x10000A) by the call
// that sends the buffer, Close included; the bytes it lost are no longer
// part of the file. A file opened to write through is not buffered.
class KcDiskFile : public KiFile
{
public:
    static const unsigned write_buffer_size = 64 << 10;
    static const unsigned mode_write_through = 0x10;

    KcDiskFile();
    ~KcDiskFile() override;

    bool Close() override;
    bool Read(void* buffer, unsigned count) override;
    bool Write(const void* buffer, unsigned count) override;
    bool Seek(int offset, Position origin) override;
    unsigned Where() const override;
    unsigned Size() const override;

    // The whole mode word goes to the native object, which gives the bits
    // above append their meaning.
    virtual bool Open(const KcString& name, unsigned mode);
    // Sends the buffer and waits until the system has every byte written so
    // far on the disk; a failure is a short write.
    bool Sync();

private:
    void DeleteNative();
    bool WriteToNative(const void* buffer, unsigned count);
    bool SendBuffer();
    void Advance(unsigned count);

    unsigned m_size;
    unsigned m_position;
    kiDiskFileImpl* m_p_native;
    bool m_buffered;
    std::unique_ptr<unsigned char[]> m_p_buffer;
    // Bytes in the buffer; they end at m_position.
    unsigned m_pending;
};

// Replaces the disk file name, or the file its symbolic links lead to, with
// what write puts into the file it is given. The content goes to a temporary
// file beside the target first, is synced to the disk and given the old
// file's permissions, and only then takes the target's name, so that the old
// file stays whole until the new one is. False, with 0x10000C, when any step
// failed or write returned false.
bool KReplaceDiskFile(const KcString& name, const std::function<bool(KiFile&)>& write);
