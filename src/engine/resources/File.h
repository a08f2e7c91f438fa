#pragma once

#include "engine/utils/String.h"

// Module 0x10: file objects.
enum eFileError : unsigned
{
    error_file_bad_argument = 0x100001,
    error_file_cache_sizes_while_open = 0x100002,
    error_file_native_open_failed = 0x100003,
    error_file_native_close_failed = 0x100004,
    error_file_already_open = 0x100005,
    error_file_not_open = 0x100006,
    error_file_not_opened_for_writing = 0x100007,
    error_file_opened_for_writing = 0x100008,
    error_file_short_read = 0x100009,
    error_file_short_write = 0x10000A,
    error_file_bad_seek = 0x10000B,
    error_file_replace_failed = 0x10000C,
    error_file_text_read = 0x100064
};

// The file abstraction every reader and writer of the engine goes through.
// Implementations keep the four flags up to date; users only read them.
class KiFile
{
public:
    enum Position
    {
        FromCurrent = 0,
        FromStart = 1,
        FromEnd = 2
    };

    // Open mode bits. Exactly one of read and write; append only with write.
    // Higher bits are passed through to the native file untouched.
    static const unsigned mode_read = 1;
    static const unsigned mode_write = 2;
    static const unsigned mode_append = 4;

    KiFile();
    KiFile(const KiFile&) = delete;
    KiFile& operator=(const KiFile&) = delete;
    virtual ~KiFile();

    virtual bool Close() = 0;
    virtual bool Read(void* buffer, unsigned count) = 0;
    virtual bool Write(const void* buffer, unsigned count) = 0;
    virtual bool Seek(int offset, Position origin) = 0;
    virtual unsigned Where() const = 0;
    virtual unsigned Size() const = 0;
    // The next count bytes where the file already holds them, moving past
    // them as Read would: readers of large arrays use them without a copy.
    // Null, with nothing moved or signalled, when the file does not keep its
    // content in memory or holds fewer bytes; Read then says why. A kind
    // that changes what Read gives must change this as well.
    virtual const void* ReadInPlace(unsigned count);

    bool Eof() const { return m_eof; }
    bool IsOpen() const { return m_open; }
    bool IsWriting() const { return m_writing; }
    bool IsReading() const { return m_reading; }
    const KcString& Filename() const { return m_filename; }

protected:
    void SetEof(bool eof) { m_eof = eof; }
    void SetOpen(bool open) { m_open = open; }
    void SetWriting(bool writing) { m_writing = writing; }
    void SetReading(bool reading) { m_reading = reading; }
    void SetFilename(const KcString& filename) { m_filename = filename; }

    static bool IsValidMode(unsigned mode);

    // Each records the matching code when the operation may not proceed.
    bool CheckOpen() const;
    // Opening by name: the file must be closed, the name given and the mode valid.
    bool CheckOpenByName(const KcString& name, unsigned mode) const;
    bool CheckReadable() const;
    bool CheckWritable() const;

    // Where a seek lands, clamped into [0, size]. False (0x100001) for an
    // unknown origin, when nothing may move; in_range false (0x10000B) when
    // the target had to be clamped.
    static bool SeekTarget(unsigned position, unsigned size, int offset, Position origin, unsigned& target,
                           bool& in_range);

private:
    bool m_eof;
    bool m_open;
    bool m_writing;
    bool m_reading;
    KcString m_filename;
};
