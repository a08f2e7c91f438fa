#pragma once

#include "engine/utils/String.h"

// A file on disk as the engine's file objects drive it. Open takes the mode
// bits: 1 read, 2 write, 4 keep an existing file when writing, 0x10 write
// through, 0x20 random access (else sequential).
class kiDiskFileImpl
{
public:
    virtual ~kiDiskFileImpl() = default;
    virtual bool Open(const KcString& name, unsigned flags) = 0;
    // False when nothing is open.
    virtual bool Close() = 0;
    // The bytes transferred; 0 when nothing is open.
    virtual unsigned Read(void* buffer, unsigned bytes) = 0;
    virtual unsigned Write(const void* buffer, unsigned bytes) = 0;
    // To a position from the start; the new position, 0 on failure.
    virtual unsigned Seek(unsigned position) = 0;
    // As the system has it; 0 when nothing is open.
    virtual unsigned Size() = 0;
    // Waits until what was written is on the disk; false when nothing is open.
    virtual bool Sync() = 0;
};

// The native disk file over a POSIX descriptor; names resolve as
// KnFileSystemWin32 resolves them.
class KnDiskFileWin32 : public kiDiskFileImpl
{
public:
    KnDiskFileWin32() = default;
    KnDiskFileWin32(const KnDiskFileWin32&) = delete;
    KnDiskFileWin32& operator=(const KnDiskFileWin32&) = delete;
    ~KnDiskFileWin32() override;

    // Reading wins over writing; reading needs an existing file, writing
    // creates a missing one and empties an existing one unless bit 4 keeps it.
    // A directory never opens. Fails while a file is already open, which
    // stays open.
    bool Open(const KcString& name, unsigned flags) override;
    bool Close() override;
    unsigned Read(void* buffer, unsigned bytes) override;
    unsigned Write(const void* buffer, unsigned bytes) override;
    unsigned Seek(unsigned position) override;
    // The size read on opening serves until the file is written: small files
    // are opened, sized and read in a row, a system call each.
    unsigned Size() override;
    bool Sync() override;

private:
    int m_handle = -1;
    bool m_size_known = false;
    unsigned m_size = 0;
};
