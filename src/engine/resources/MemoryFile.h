#pragma once

#include "engine/resources/File.h"

// A file held in one memory buffer. Opened for reading it works over the
// caller's buffer; opened for writing it keeps a buffer of its own that grows
// in whole growth steps.
//
// A buffer handed over with owns true must come from KcMemory::Allocate; the
// file takes it over only when Open succeeds.
class KcMemoryFile : public KiFile
{
public:
    static const unsigned default_growth_step = 4096;

    KcMemoryFile();
    ~KcMemoryFile() override;

    bool Close() override;
    bool Read(void* buffer, unsigned count) override;
    bool Write(const void* buffer, unsigned count) override;
    bool Seek(int offset, Position origin) override;
    unsigned Where() const override;
    unsigned Size() const override;
    // Reading: a pointer into the buffer.
    const void* ReadInPlace(unsigned count) override;

    virtual bool Open(void* buffer, unsigned mode, unsigned size, bool owns);
    // Refused while open, and for a step of zero or of 4 GiB and more, with
    // which the buffer could never grow.
    virtual bool SetCacheSizes(unsigned kilobytes);

    unsigned Capacity() const { return m_capacity; }

    // Replaces the disk file filename with the content: it is written to a
    // temporary file beside it first, which then takes its name, so that a
    // failed write leaves the previous file whole. False when any step
    // failed.
    bool ReplaceDiskFile(const KcString& filename) const;

protected:
    // The content, for kinds that hand it on (its first Size() bytes).
    const unsigned char* Buffer() const { return m_p_buffer; }

private:
    bool OpenForReading(void* buffer, unsigned size, bool owns);
    bool OpenForWriting(void* buffer, unsigned size, bool owns, bool append);
    bool Grow(unsigned count);
    void ReleaseBuffer();

    unsigned m_length;
    unsigned m_position;
    bool m_owns;
    unsigned char* m_p_buffer;
    unsigned m_capacity;
    unsigned m_growth_step;
};
