#pragma once

#include <cstdint>

#include "engine/resources/File.h"
#include "engine/utils/String.h"

// Module 0x10: IFF forms.
enum eIFFError : unsigned
{
    error_iff_not_a_form = 0x10012C,
    error_iff_chunk_already_open = 0x10012D,
    error_iff_no_chunk_open = 0x10012E,
    error_iff_empty_chunk = 0x10012F
};

// One IFF form over a bound file: the 12-byte header, a flat list of chunks
// and big-endian typed values inside them. Form types and chunk ids are the
// four characters as stored, read into a number with no byte swapping, so
// "PNTS" is 0x53544E50 on this little-endian machine. A form always starts at
// position 0 of its file. The bound file stays the caller's.
class KcIFFFile
{
public:
    // Longer strings are read whole and cut to this many characters.
    static constexpr unsigned max_string_length = 2047;

    // The identifier of four characters, as the reader gives it.
    static constexpr std::uint32_t MakeID(const char (&chars)[5])
    {
        return std::uint32_t(std::uint8_t(chars[0])) | std::uint32_t(std::uint8_t(chars[1])) << 8 |
               std::uint32_t(std::uint8_t(chars[2])) << 16 | std::uint32_t(std::uint8_t(chars[3])) << 24;
    }

    KcIFFFile();
    explicit KcIFFFile(KiFile* file);
    KcIFFFile(const KcIFFFile&) = delete;
    KcIFFFile& operator=(const KcIFFFile&) = delete;
    // Virtual so that a derived form deleted through this type ends properly.
    virtual ~KcIFFFile();

    // Closes an open form on the previous file first.
    void BindToFile(KiFile* file);

    // Straight to the bound file.
    virtual bool Read(void* buffer, unsigned count);
    virtual bool Write(const void* buffer, unsigned count);
    virtual bool Seek(int offset, KiFile::Position origin);
    virtual unsigned Where() const;
    virtual unsigned Size() const;
    // As the bound file's: null when it cannot hand the bytes out in place.
    virtual const void* ReadInPlace(unsigned count);

    // The bound file's direction decides: writing starts a form of type
    // format, reading takes the type from the file and reads the first chunk
    // header (false for a form without chunks, which is open all the same).
    virtual bool Open(std::uint32_t format);
    // Writing: ends an open chunk and patches the form size. Never closes the
    // bound file.
    virtual bool Close();

    std::uint32_t Format() const;

    bool ReadChunkData();
    bool SeekFirstChunk();
    bool SeekNextChunk();
    bool SeekFirstChunk(std::uint32_t id);
    bool SeekNextChunk(std::uint32_t id);
    std::uint32_t ChunkID() const;
    // Reading: the current chunk's data size. Writing: the bytes written into
    // the open chunk so far.
    unsigned ChunkSize() const;

    // Chunks do not nest; one at a time.
    bool WriteChunkStart(std::uint32_t id);
    bool WriteChunkEnd();

    // Writers fail at the first byte that cannot be written; readers give 0
    // when the value cannot be read whole.
    bool WriteNat8(std::uint8_t value);
    bool WriteInt8(std::int8_t value);
    bool WriteNat16(std::uint16_t value);
    bool WriteInt16(std::int16_t value);
    bool WriteNat32(std::uint32_t value);
    bool WriteInt32(std::int32_t value);
    bool WriteNat64(std::uint64_t value);
    bool WriteInt64(std::int64_t value);
    bool WriteFloat32(float value);
    bool WriteFloat64(double value);
    bool WriteBool(bool value);
    // The characters and one zero byte.
    bool WriteString(const KcString& value);

    std::uint8_t ReadNat8();
    std::int8_t ReadInt8();
    std::uint16_t ReadNat16();
    std::int16_t ReadInt16();
    std::uint32_t ReadNat32();
    std::int32_t ReadInt32();
    std::uint64_t ReadNat64();
    std::int64_t ReadInt64();
    float ReadFloat32();
    double ReadFloat64();
    bool ReadBool();
    // Up to a zero byte or the end of the file.
    KcString ReadString();

    bool Eof() const;
    bool IsWriting() const;
    bool IsReading() const;
    bool IsOpen() const { return m_open; }

protected:
    bool OpenFromFile();
    // n bytes of a value in memory order, sent most significant first.
    bool WriteNumeric(const void* value, unsigned n);
    // n big-endian bytes into a value in memory order; all zero when they
    // cannot be read whole.
    bool ReadNumeric(void* value, unsigned n);

private:
    template<class T>
    bool WriteValue(T value)
    {
        return WriteNumeric(&value, sizeof value);
    }
    template<class T>
    T ReadValue()
    {
        T value;
        ReadNumeric(&value, sizeof value);
        return value;
    }

    bool FileIsOpen() const;
    bool CheckFileOpen() const;
    bool SeekTo(std::uint64_t position);
    bool WriteHeader();
    bool ReadHeader();

    std::uint32_t m_format;
    bool m_chunk_open;
    unsigned m_chunk_start;
    unsigned m_chunk_size;
    std::uint32_t m_chunk_id;
    bool m_open;
    KiFile* m_p_file;
};
