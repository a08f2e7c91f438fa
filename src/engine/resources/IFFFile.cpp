/*
 * Reads and writes a form of tagged chunks on top of a file object that the caller owns. Open
 * looks at the file's direction and either writes a header with an empty size field or checks one
 * and loads the first chunk header. Reading then moves from header to header by the recorded start
 * and size of the current chunk. Writing brackets the data between WriteChunkStart and
 * WriteChunkEnd, and sizes are filled in afterwards by seeking back, so the file must be seekable.
 * The typed values all pass through WriteNumeric and ReadNumeric, which reverse the byte order.
 */
#include "engine/resources/IFFFile.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cstring>

#include "engine/utils/Debug.h"

// Values are kept in memory order and turned around byte by byte.
static_assert(std::endian::native == std::endian::little, "IFF values assume a little-endian machine");

namespace
{
const std::uint32_t form_id = KcIFFFile::MakeID("FORM");
const unsigned form_size_position = 4;
// The form id, the form size and the form type take four bytes each, so the first chunk header
// follows at 12.
const unsigned first_chunk_position = 12;
const unsigned chunk_header_size = 8;
// Stands in for sizes not yet known and supplies the pad byte.
const unsigned char zeros[4] = {0, 0, 0, 0};
}  // namespace

KcIFFFile::KcIFFFile() : KcIFFFile(nullptr) {}

KcIFFFile::KcIFFFile(KiFile* file)
    : m_format(0), m_chunk_open(false), m_chunk_start(0), m_chunk_size(0), m_chunk_id(0), m_open(false), m_p_file(file)
{}

KcIFFFile::~KcIFFFile()
{
    // Closing may still write the form size, so the bound file has to outlive a form that is open.
    // Overrides of a derived class are already out of reach here.
    if (m_open)
        KcIFFFile::Close();
}

void KcIFFFile::BindToFile(KiFile* file)
{
    if (m_p_file && m_open)
        Close();
    m_p_file = file;
}

bool KcIFFFile::FileIsOpen() const
{
    return m_p_file && m_p_file->IsOpen();
}

bool KcIFFFile::CheckFileOpen() const
{
    // Signals an error when there is no open file, where FileIsOpen answers silently.
    if (FileIsOpen())
        return true;
    KDebugSignalError(error_file_not_open);
    return false;
}

// Without a bound file these answer as a closed file would.
bool KcIFFFile::Read(void* buffer, unsigned count)
{
    return CheckFileOpen() && m_p_file->Read(buffer, count);
}

const void* KcIFFFile::ReadInPlace(unsigned count)
{
    return FileIsOpen() ? m_p_file->ReadInPlace(count) : nullptr;
}

bool KcIFFFile::Write(const void* buffer, unsigned count)
{
    return CheckFileOpen() && m_p_file->Write(buffer, count);
}

bool KcIFFFile::Seek(int offset, KiFile::Position origin)
{
    return CheckFileOpen() && m_p_file->Seek(offset, origin);
}

unsigned KcIFFFile::Where() const
{
    return CheckFileOpen() ? m_p_file->Where() : 0;
}

unsigned KcIFFFile::Size() const
{
    return CheckFileOpen() ? m_p_file->Size() : 0;
}

bool KcIFFFile::Eof() const
{
    // No file counts as the end, so a loop that reads until Eof stops.
    return !m_p_file || m_p_file->Eof();
}

bool KcIFFFile::IsWriting() const
{
    return m_p_file && m_p_file->IsWriting();
}

bool KcIFFFile::IsReading() const
{
    return m_p_file && m_p_file->IsReading();
}

// Positions past what Seek can address would wrap; they are refused instead,
// so that chunk navigation only ever moves forward.
bool KcIFFFile::SeekTo(std::uint64_t position)
{
    if (position > INT_MAX) {
        KDebugSignalError(error_file_bad_seek);
        return false;
    }
    return Seek(static_cast<int>(position), KiFile::FromStart);
}

bool KcIFFFile::Open(std::uint32_t format)
{
    if (!FileIsOpen())
        return false;
    m_format = format;
    // A chunk left open by an earlier form must not block the first WriteChunkStart of this one.
    m_chunk_open = false;
    return OpenFromFile();
}

bool KcIFFFile::OpenFromFile()
{
    return IsWriting() ? WriteHeader() : ReadHeader();
}

bool KcIFFFile::WriteHeader()
{
    // The size stays zero until Close patches it. The form counts as open once all 12 bytes are
    // written.
    if (!Write(&form_id, 4) || !Write(zeros, 4) || !Write(&m_format, 4))
        return false;
    m_open = true;
    return true;
}

// The stored form size is not trusted: chunks run to the end of the file.
bool KcIFFFile::ReadHeader()
{
    // Starting from 0 makes a read that delivers nothing fail the comparison below.
    std::uint32_t id = 0;
    Read(&id, 4);
    if (id != form_id) {
        KDebugSignalError(error_iff_not_a_form);
        return false;
    }
    // Steps over the form size.
    ReadNat32();
    m_format = 0;
    Read(&m_format, 4);
    // Set before the first chunk is looked for, so a form without chunks stays open although false
    // is returned.
    m_open = true;
    return ReadChunkData();
}

bool KcIFFFile::Close()
{
    if (!m_open) {
        KDebugSignalError(error_file_not_open);
        return false;
    }
    if (IsWriting()) {
        if (m_chunk_open)
            WriteChunkEnd();
        // The size leaves out the form id and the size field itself. One chunk of 3 data bytes
        // makes a file of 12 + 8 + 3 + 1 = 24 bytes and a form size of 16.
        if (!SeekTo(form_size_position) || !WriteNat32(Size() - 8))
            return false;
    }
    m_open = false;
    return true;
}

std::uint32_t KcIFFFile::Format() const
{
    return CheckFileOpen() ? m_format : 0;
}

bool KcIFFFile::ReadChunkData()
{
    // The start is recorded even when no header follows, while the id and size change only after
    // both were read. At the end of the file ChunkID therefore still names the last chunk, and the
    // result tells the two cases apart.
    m_chunk_start = Where();
    if (Eof())
        return false;
    std::uint32_t id = 0;
    if (!Read(&id, 4) || Eof())
        return false;
    std::uint32_t size = 0;
    if (!ReadNumeric(&size, 4))
        return false;
    m_chunk_id = id;
    m_chunk_size = size;
    return true;
}

bool KcIFFFile::SeekFirstChunk()
{
    return CheckFileOpen() && SeekTo(first_chunk_position) && ReadChunkData();
}

// Found from the recorded header, so the chunk's data may be left unread.
bool KcIFFFile::SeekNextChunk()
{
    if (!CheckFileOpen())
        return false;
    // Data of odd length is followed by a pad byte that the size does not count. A chunk at 12
    // with 5 bytes leads to 12 + 8 + 5 + 1 = 26. The sum is 64 bits wide so that a huge size
    // cannot wrap to an earlier position.
    const std::uint64_t next = std::uint64_t(m_chunk_start) + chunk_header_size + m_chunk_size + (m_chunk_size & 1);
    return SeekTo(next) && ReadChunkData();
}

bool KcIFFFile::SeekFirstChunk(std::uint32_t id)
{
    if (!SeekFirstChunk())
        return false;
    // The first chunk has to be tested here, because SeekNextChunk moves on before it compares.
    return m_chunk_id == id || SeekNextChunk(id);
}

bool KcIFFFile::SeekNextChunk(std::uint32_t id)
{
    // Starts behind the current chunk, so repeated calls walk through several chunks with the same
    // id.
    do {
        if (!SeekNextChunk())
            return false;
    } while (m_chunk_id != id);
    return true;
}

std::uint32_t KcIFFFile::ChunkID() const
{
    if (!CheckFileOpen())
        return 0;
    if (IsWriting())
        return m_chunk_open ? m_chunk_id : 0;
    return m_chunk_id;
}

unsigned KcIFFFile::ChunkSize() const
{
    if (!CheckFileOpen())
        return 0;
    // Measured from the current position, so seeking back inside the chunk lowers the answer.
    if (IsWriting())
        return m_chunk_open ? Where() - m_chunk_start - chunk_header_size : 0;
    return m_chunk_size;
}

bool KcIFFFile::WriteChunkStart(std::uint32_t id)
{
    if (!CheckFileOpen())
        return false;
    if (m_chunk_open) {
        KDebugSignalError(error_iff_chunk_already_open);
        return false;
    }
    // Both the size of the data and the place of the size field are later worked out from this
    // position.
    m_chunk_start = Where();
    if (!Write(&id, 4) || !Write(zeros, 4))
        return false;
    m_chunk_open = true;
    m_chunk_id = id;
    return true;
}

// The size field leaves the pad byte out.
bool KcIFFFile::WriteChunkEnd()
{
    if (!CheckFileOpen())
        return false;
    if (!m_chunk_open) {
        KDebugSignalError(error_iff_no_chunk_open);
        return false;
    }
    // The current position is taken as the end of the data; a caller that has sought back must
    // return there first.
    unsigned end = Where();
    if (end <= m_chunk_start + chunk_header_size) {
        KDebugSignalError(error_iff_empty_chunk);
        return false;
    }
    const unsigned size = end - m_chunk_start - chunk_header_size;
    if (size & 1) {
        if (!Write(zeros, 1))
            return false;
        ++end;
    }
    // The size field lies 4 bytes into the chunk header. The last seek goes back behind the pad
    // byte, where the next chunk starts. With a start of 12 and 5 data bytes, a zero goes to 25,
    // the size to 16 and the position to 26.
    if (!SeekTo(std::uint64_t(m_chunk_start) + 4) || !WriteNat32(size) || !SeekTo(end))
        return false;
    m_chunk_open = false;
    return true;
}

bool KcIFFFile::WriteNumeric(const void* value, unsigned n)
{
    const auto* bytes = static_cast<const unsigned char*>(value);
    // The highest address holds the most significant byte, so 0x12345678 leaves as 12 34 56 78.
    for (unsigned i = n; i > 0; --i) {
        if (!Write(bytes + i - 1, 1))
            return false;
    }
    return true;
}

bool KcIFFFile::ReadNumeric(void* value, unsigned n)
{
    auto* bytes = static_cast<unsigned char*>(value);
    if (!Read(bytes, n)) {
        // ReadValue passes a variable it has not initialised, so a failed read must still fill it.
        std::memset(bytes, 0, n);
        return false;
    }
    std::reverse(bytes, bytes + n);
    return true;
}

bool KcIFFFile::WriteNat8(std::uint8_t value)
{
    return WriteValue(value);
}
bool KcIFFFile::WriteInt8(std::int8_t value)
{
    return WriteValue(value);
}
bool KcIFFFile::WriteNat16(std::uint16_t value)
{
    return WriteValue(value);
}
bool KcIFFFile::WriteInt16(std::int16_t value)
{
    return WriteValue(value);
}
bool KcIFFFile::WriteNat32(std::uint32_t value)
{
    return WriteValue(value);
}
bool KcIFFFile::WriteInt32(std::int32_t value)
{
    return WriteValue(value);
}
bool KcIFFFile::WriteNat64(std::uint64_t value)
{
    return WriteValue(value);
}
bool KcIFFFile::WriteInt64(std::int64_t value)
{
    return WriteValue(value);
}
bool KcIFFFile::WriteFloat32(float value)
{
    return WriteValue(value);
}
bool KcIFFFile::WriteFloat64(double value)
{
    return WriteValue(value);
}
bool KcIFFFile::WriteBool(bool value)
{
    return WriteNat8(value ? 1 : 0);
}

bool KcIFFFile::WriteString(const KcString& value)
{
    // The extra byte is the zero that ends CString, and ReadString stops on it.
    return Write(value.CString(), value.Length() + 1);
}

std::uint8_t KcIFFFile::ReadNat8()
{
    return ReadValue<std::uint8_t>();
}
std::int8_t KcIFFFile::ReadInt8()
{
    return ReadValue<std::int8_t>();
}
std::uint16_t KcIFFFile::ReadNat16()
{
    return ReadValue<std::uint16_t>();
}
std::int16_t KcIFFFile::ReadInt16()
{
    return ReadValue<std::int16_t>();
}
std::uint32_t KcIFFFile::ReadNat32()
{
    return ReadValue<std::uint32_t>();
}
std::int32_t KcIFFFile::ReadInt32()
{
    return ReadValue<std::int32_t>();
}
std::uint64_t KcIFFFile::ReadNat64()
{
    return ReadValue<std::uint64_t>();
}
std::int64_t KcIFFFile::ReadInt64()
{
    return ReadValue<std::int64_t>();
}
float KcIFFFile::ReadFloat32()
{
    return ReadValue<float>();
}
double KcIFFFile::ReadFloat64()
{
    return ReadValue<double>();
}
bool KcIFFFile::ReadBool()
{
    return ReadNat8() != 0;
}

// A failed read counts as the zero byte, so the end of the file ends the
// string. Characters past the limit are read and dropped, which keeps the
// position after the string.
KcString KcIFFFile::ReadString()
{
    char characters[max_string_length + 1];
    unsigned length = 0;
    for (;;) {
        char c = 0;
        if (!Read(&c, 1) || c == 0)
            break;
        if (length < max_string_length)
            characters[length++] = c;
    }
    // The length is passed along, so the buffer needs no closing zero.
    return KcString(characters, length);
}
