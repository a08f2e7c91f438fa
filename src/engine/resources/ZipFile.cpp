/*
 * Reads members out of a zip archive held in a KiFile that the object owns. OpenZip finds the end
 * record, checks the central directory and reads its first entry; after that CreateFile locates a
 * member, checks its local header, unpacks it, compares the CRC and hands the bytes to a new
 * memory file. The walking and reading methods share m_current, the entry now selected, so each
 * step relies on the one before it having set it. Entries are cached by lower-case name as the
 * walk meets them, and a later lookup resumes where the walk stopped. Offsets stored in the
 * archive are relative to its own start, and m_bytes_before is added when the file is read.
 */
#include "engine/resources/ZipFile.h"

#include <zlib.h>

#include <algorithm>
#include <climits>
#include <new>

#include "engine/resources/Crc32.h"
#include "engine/resources/LZOFile.h"
#include "engine/resources/MemoryFile.h"
#include "engine/utils/Debug.h"
#include "engine/utils/Memory.h"
#include "engine/utils/Statistic.h"

namespace
{
const std::uint32_t end_signature = 0x06054B50;
const std::uint32_t central_signature = 0x02014B50;
const std::uint32_t local_signature = 0x04034B50;
const unsigned central_entry_size = 46;
const unsigned local_header_size = 30;

// The end record is sought only this far from the end of the file, in windows
// read backwards. Neighbouring windows overlap by one candidate less than its
// 8 bytes, so that a record lying across a window boundary is still seen.
const std::uint32_t search_span = 0xFFFF;
const unsigned window_size = 1024;
const unsigned candidate_size = 8;
const unsigned window_step = window_size - (candidate_size - 1);

// Deflate cannot expand by more than this (a 258-byte match costs at least two
// bits), so a larger uncompressed size is a lie we need not allocate for.
const std::uint64_t max_deflate_ratio = 1032;

std::uint16_t Le16(const unsigned char* p)
{
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

// Each byte is widened before its shift, since a byte of 0x80 or more shifted by 24 would overflow
// an int. The bytes 50 4B 05 06 give 0x06054B50.
std::uint32_t Le32(const unsigned char* p)
{
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[3]) << 24);
}

KcStatisticTimer& OpenTimer()
{
    static KcStatisticTimer timer("Zip file open", KcStatisticRegistry::Instance().LoadTimer());
    return timer;
}

KcStatisticTimer& ReadTimer()
{
    static KcStatisticTimer timer("Zip file read", KcStatisticRegistry::Instance().LoadTimer());
    return timer;
}

// Times the enclosing call on every way out of it.
class cTimedScope
{
public:
    explicit cTimedScope(KcStatisticTimer& timer) : m_timer(timer) { m_timer.Start(); }
    ~cTimedScope() { m_timer.Stop(); }
    cTimedScope(const cTimedScope&) = delete;
    cTimedScope& operator=(const cTimedScope&) = delete;

private:
    KcStatisticTimer& m_timer;
};

// Returns null instead of throwing, because an exception must not pass through zlib's C code; zlib
// turns the null into an error code.
voidpf StreamAllocate(voidpf, uInt items, uInt size)
{
    return ::operator new(std::size_t(items) * size, std::nothrow);
}

void StreamFree(voidpf, voidpf p)
{
    ::operator delete(p);
}

unsigned char* AllocateBytes(unsigned size)
{
    // One byte at least, so that an empty member still has a buffer to open.
    return static_cast<unsigned char*>(KcMemory::Allocate(std::max(size, 1u)));
}

// Does token match name at position start? '?' matches any one character.
bool TokenAt(const KcString& name, unsigned start, const char* token, unsigned length)
{
    // The caller makes sure that start + length stays within the name. Letters are compared with
    // their case, unlike the lookup in LocateFile.
    for (unsigned i = 0; i < length; ++i) {
        if (token[i] != '?' && token[i] != name.CString()[start + i])
            return false;
    }
    return true;
}
}  // namespace

// The stream record starts zeroed, which is what lets Close run on an object that never opened a
// member.
KcZipFile::KcZipFile()
    : m_p_file(nullptr), m_open(false), m_bytes_before(0), m_current_valid(false), m_data_start(0),
      m_p_stream(new z_stream{}), m_end_position(0), m_directory_size(0), m_directory_offset(0), m_entry_count(0),
      m_name_cache(17)
{}

KcZipFile::KcZipFile(KiFile* file) : KcZipFile()
{
    m_p_file = file;
}

KcZipFile::~KcZipFile()
{
    Close();
    delete m_p_stream;
    delete m_p_file;
}

// Takes ownership of the file and deletes the one held before. The archive counts as closed
// afterwards, so OpenZip must be called again before members can be read.
void KcZipFile::BindToFile(KiFile* file)
{
    m_open = false;
    // Binding the same file again must not leave it deleted under us.
    if (m_p_file != file)
        delete m_p_file;
    m_p_file = file;
}

bool KcZipFile::IsReadable() const
{
    return m_p_file && m_p_file->IsOpen() && m_p_file->IsReading();
}

bool KcZipFile::OpenZip()
{
    cTimedScope timed(OpenTimer());
    if (!IsReadable() || m_open)
        return false;
    // Cached entries may belong to a file bound earlier, so they go before the new directory is
    // read.
    m_name_cache.RemoveAll();
    m_last_name.MakeEmpty();
    m_open = OpenDirectory();
    return m_open;
}

bool KcZipFile::OpenDirectory()
{
    m_end_position = FindCentralDirectory();
    if (m_end_position == 0) {
        KDebugSignalError(error_zip_no_end_record);
        return false;
    }
    if (!ReadEndRecord())
        return false;
    // The sum is 64-bit so that two large 32-bit fields cannot wrap and pass the check below.
    const std::uint64_t directory_end = std::uint64_t(m_directory_offset) + m_directory_size;
    // Every entry takes its fixed part at least, so a count that cannot fit is
    // refused before anything is walked.
    if (m_end_position < directory_end || std::uint64_t(m_entry_count) * central_entry_size > m_directory_size) {
        KDebugSignalError(error_zip_bad_structure);
        return false;
    }
    // Anything placed in front of the archive shifts all its stored offsets. With the end record
    // at 1500 and a directory of 300 bytes at offset 1000, the difference is 200, and a member
    // stored at offset 0 is read from 200.
    m_bytes_before = static_cast<std::uint32_t>(m_end_position - directory_end);
    // FirstFile must succeed too, so an archive whose directory has a size of 0 does not open.
    return CheckLayout() && FirstFile();
}

bool KcZipFile::CheckLayout()
{
    unsigned char* directory = AllocateBytes(m_directory_size);
    if (!directory)
        return false;
    const bool read = ReadBytes(std::uint64_t(m_bytes_before) + m_directory_offset, directory, m_directory_size);
    const bool apart = read && CollectLayout(directory);
    KcMemory::Deallocate(directory);
    return apart;
}

// Works out the bytes each member takes and refuses archives in which two members overlap. The
// sorted starts are kept in m_member_starts for WithinMember.
bool KcZipFile::CollectLayout(const unsigned char* directory)
{
    std::vector<std::pair<std::uint64_t, std::uint64_t>> ranges;
    std::uint64_t position = 0;
    for (unsigned i = 0; i < m_entry_count && position + central_entry_size <= m_directory_size; ++i) {
        const unsigned char* fixed = directory + position;
        // An unreadable entry just ends the collection; ReadFileInfo signals the error if the walk
        // gets that far.
        if (Le32(fixed) != central_signature)
            break;
        sEntry entry;
        DecodeEntry(fixed, entry);
        const std::uint64_t start = entry.m_local_header_offset;
        // A member at 0 with a 5-character name and 100 stored bytes ends at 0 + 30 + 5 + 100 =
        // 135, and the next may start at 135 but not before. The local extra field is not counted
        // yet.
        ranges.emplace_back(start, start + local_header_size + entry.m_name_length + StoredSize(entry));
        position += central_entry_size + entry.m_name_length + entry.m_extra_length + entry.m_comment_length;
    }
    // Once sorted by start, comparing neighbours is enough to rule out an overlap between any two
    // members.
    std::sort(ranges.begin(), ranges.end());
    m_member_starts.clear();
    for (std::size_t i = 0; i < ranges.size(); ++i) {
        if (i > 0 && ranges[i].first < ranges[i - 1].second) {
            KDebugSignalError(error_zip_bad_structure);
            return false;
        }
        m_member_starts.push_back(static_cast<std::uint32_t>(ranges[i].first));
    }
    return true;
}

// Clears the open flag and leaves the file itself open and bound; cached entries stay until the
// next OpenZip.
bool KcZipFile::CloseZip()
{
    if (!m_p_file || !m_p_file->IsOpen() || !m_open)
        return false;
    m_open = false;
    return true;
}

// Scans backwards from the end and returns the record's position, or 0 for none. A 3000-byte file
// is read in windows starting at 1976, 959 and 0: the second is 1017 lower, and the last is held
// at the floor. A failed read ends the search with 0.
std::uint32_t KcZipFile::FindCentralDirectory()
{
    const std::uint32_t size = m_p_file->Size();
    const std::uint32_t floor = size - std::min(size, search_span);
    const unsigned length = std::min<std::uint32_t>(size, window_size);
    std::uint32_t start = size - length;
    std::uint32_t found = 0;
    while (ScanWindow(start, length, found) && found == 0 && start > floor)
        start = start - floor > window_step ? start - window_step : floor;
    return found;
}

// Tests every candidate of the window from the highest down; found stays 0
// when none is the record.
bool KcZipFile::ScanWindow(std::uint32_t start, unsigned length, std::uint32_t& found)
{
    unsigned char window[window_size];
    if (!ReadBytes(start, window, length))
        return false;
    // The offset marks the end of a candidate, so a window shorter than 8 bytes has none. Going
    // downwards finds the record nearest the end of the file first.
    for (unsigned offset = length; offset >= candidate_size; --offset) {
        const unsigned char* candidate = window + offset - candidate_size;
        // The four bytes after the signature are the two disk numbers, which must be 0. Asking for
        // them as well passes over most chance occurrences of the signature.
        if (Le32(candidate) == end_signature && Le32(candidate + 4) == 0) {
            found = start + offset - candidate_size;
            return true;
        }
    }
    return true;
}

bool KcZipFile::ReadEndRecord()
{
    std::uint16_t disk = 0;
    std::uint16_t directory_disk = 0;
    std::uint16_t total_entries = 0;
    // Skips the 4-byte signature; the fields are then read one after another, so the order of
    // these calls is the order of the record.
    if (!SeekTo(std::uint64_t(m_end_position) + 4) || !GetFtNat16(disk) || !GetFtNat16(directory_disk) ||
        !GetFtNat16(m_entry_count) || !GetFtNat16(total_entries) || !GetFtNat32(m_directory_size) ||
        !GetFtNat32(m_directory_offset))
        return false;
    if (m_entry_count != total_entries || disk != 0 || directory_disk != 0) {
        KDebugSignalError(error_zip_spans_disks);
        return false;
    }
    return true;
}

// Takes a position relative to the archive's start, without m_bytes_before, and signals the error
// itself, so callers just return false.
bool KcZipFile::WithinDirectory(std::uint64_t end) const
{
    if (end <= std::uint64_t(m_directory_offset) + m_directory_size)
        return true;
    KDebugSignalError(error_zip_bad_structure);
    return false;
}

bool KcZipFile::ReadFileInfo()
{
    unsigned char fixed[central_entry_size];
    const std::uint64_t position = m_current.m_position;
    if (!WithinDirectory(position + central_entry_size) ||
        !ReadBytes(m_bytes_before + position, fixed, central_entry_size))
        return false;
    if (Le32(fixed) != central_signature) {
        KDebugSignalError(error_zip_bad_structure);
        return false;
    }
    // Fills the fields found in the directory and leaves position, index and name alone. The name
    // length it sets is needed by the check and by ReadName below.
    DecodeEntry(fixed, m_current);
    if (!WithinDirectory(position + central_entry_size + m_current.m_name_length) || !ReadName())
        return false;
    // The lower-case name is both the cache key and the mark of how far the walk has come;
    // m_current keeps the name as the archive spells it. The entry is cached after its name has
    // been read, so that the copy is complete.
    m_last_name = m_current.m_name;
    m_last_name.MakeLowerCase();
    m_name_cache[m_last_name] = m_current;
    return true;
}

void KcZipFile::DecodeEntry(const unsigned char* fixed, sEntry& entry)
{
    entry.m_version_made_by = Le16(fixed + 4);
    entry.m_version_needed = Le16(fixed + 6);
    entry.m_flags = Le16(fixed + 8);
    entry.m_method = Le16(fixed + 10);
    entry.m_time_date = Le32(fixed + 12);
    entry.m_crc = Le32(fixed + 16);
    entry.m_compressed_size = Le32(fixed + 20);
    entry.m_uncompressed_size = Le32(fixed + 24);
    entry.m_name_length = Le16(fixed + 28);
    entry.m_extra_length = Le16(fixed + 30);
    entry.m_comment_length = Le16(fixed + 32);
    entry.m_disk_number_start = Le16(fixed + 34);
    entry.m_internal_attributes = Le16(fixed + 36);
    entry.m_external_attributes = Le32(fixed + 38);
    entry.m_local_header_offset = Le32(fixed + 42);
    // Known once ReadLocalHeader has read the member's own header.
    entry.m_local_extra_length = 0;
}

// The name follows the fixed part; the file is already there.
bool KcZipFile::ReadName()
{
    const unsigned length = m_current.m_name_length;
    char* name = reinterpret_cast<char*>(AllocateBytes(length));
    if (!name)
        return false;
    const bool read = m_p_file->Read(name, length);
    if (read)
        m_current.m_name = KcString(name, length);
    KcMemory::Deallocate(name);
    return read;
}

bool KcZipFile::FirstFile()
{
    m_current.m_position = m_directory_offset;
    m_current.m_index = 0;
    m_current_valid = ReadFileInfo();
    return m_current_valid;
}

// Returns false at the last entry and leaves it selected; a damaged entry makes the selection
// invalid instead.
bool KcZipFile::NextFile()
{
    if (!m_current_valid || m_current.m_index + 1 >= m_entry_count)
        return false;
    // The variable parts follow the 46 fixed bytes: an entry at 1000 with a 9-character name, no
    // extra field and no comment is followed by one at 1055.
    const std::uint64_t next = std::uint64_t(m_current.m_position) + central_entry_size + m_current.m_name_length +
                               m_current.m_extra_length + m_current.m_comment_length;
    m_current_valid = WithinDirectory(next);
    if (!m_current_valid)
        return false;
    m_current.m_position = static_cast<std::uint32_t>(next);
    m_current.m_index += 1;
    m_current_valid = ReadFileInfo();
    return m_current_valid;
}

// Looks in the cache first, then walks on through entries not read yet, caching them as it goes. A
// match leaves the entry selected in m_current; case is ignored.
bool KcZipFile::LocateFile(const KcString& name)
{
    KcString key = name;
    key.MakeLowerCase();
    if (m_name_cache.Find(key, m_current)) {
        m_current_valid = true;
        return true;
    }
    const sEntry saved = m_current;
    const bool saved_valid = m_current_valid;
    for (bool more = ContinueWalk(); more; more = NextFile()) {
        if (m_last_name == key)
            return true;
    }
    // The walk has overwritten the selection, so a miss puts it back. m_last_name is left where
    // the walk ended, so the next search does not repeat those entries.
    m_current = saved;
    m_current_valid = saved_valid;
    return false;
}

// Resumes the directory walk after the entry read last.
bool KcZipFile::ContinueWalk()
{
    // With no last name, or one that is not in the cache, the walk starts again from the first
    // entry.
    if (m_last_name.IsEmpty() || !m_name_cache.Find(m_last_name, m_current))
        return FirstFile();
    m_current_valid = true;
    return NextFile();
}

// Checks the member's own header against the directory entry and sets m_data_start, which the
// reads depend on. A header that leaves its CRC or sizes at zero where the directory has values is
// refused.
bool KcZipFile::ReadLocalHeader()
{
    const std::uint64_t offset = m_current.m_local_header_offset;
    unsigned char header[local_header_size];
    if (!WithinData(offset + local_header_size) || !ReadBytes(m_bytes_before + offset, header, local_header_size))
        return false;
    if (Le32(header) != local_signature || Le16(header + 8) != m_current.m_method) {
        KDebugSignalError(error_zip_bad_structure);
        return false;
    }
    if (m_current.m_method != method_stored && m_current.m_method != method_deflated) {
        KDebugSignalError(error_zip_unsupported_method);
        return false;
    }
    if (Le32(header + 14) != m_current.m_crc || Le32(header + 18) != m_current.m_compressed_size ||
        Le32(header + 22) != m_current.m_uncompressed_size || Le16(header + 26) != m_current.m_name_length) {
        KDebugSignalError(error_zip_bad_structure);
        return false;
    }
    m_current.m_local_extra_length = Le16(header + 28);
    // The extra field here may differ in length from the one in the directory, so the data can be
    // placed only with the local value.
    const std::uint64_t data_start =
        offset + local_header_size + m_current.m_name_length + m_current.m_local_extra_length;
    if (!WithinData(data_start + StoredSize(m_current)) || !WithinMember(data_start + StoredSize(m_current)) ||
        !PlausibleSize())
        return false;
    // Fits in 32 bits, since WithinData has held it to the directory's 32-bit offset.
    m_data_start = static_cast<std::uint32_t>(data_start);
    return true;
}

// Member data lies in front of the central directory.
bool KcZipFile::WithinData(std::uint64_t end) const
{
    if (end <= m_directory_offset)
        return true;
    KDebugSignalError(error_zip_bad_structure);
    return false;
}

// The local header's extra field is known only here, so the directory's
// layout check could not count it.
bool KcZipFile::WithinMember(std::uint64_t end) const
{
    // Finds the first member that starts after this one. With starts 0, 135 and 300, the member at
    // 135 must end by 300; the last member has no successor and is bounded by WithinData.
    const auto next = std::upper_bound(m_member_starts.begin(), m_member_starts.end(), m_current.m_local_header_offset);
    if (next == m_member_starts.end() || end <= *next)
        return true;
    KDebugSignalError(error_zip_bad_structure);
    return false;
}

// The bytes of the member in the archive: stored members are read at their
// uncompressed size.
std::uint32_t KcZipFile::StoredSize(const sEntry& entry)
{
    return entry.m_method == method_deflated ? entry.m_compressed_size : entry.m_uncompressed_size;
}

// The cap is checked before the ratio, so that it holds for stored members
// too, before anything is allocated for them.
bool KcZipFile::PlausibleSize() const
{
    // 64-bit, so that the product below cannot wrap. 100 packed bytes allow at most 103200
    // unpacked ones.
    const std::uint64_t packed = m_current.m_compressed_size;
    if (m_current.m_uncompressed_size <= KcLZOFile::max_unpacked_size &&
        (m_current.m_method != method_deflated || m_current.m_uncompressed_size <= packed * max_deflate_ratio))
        return true;
    KDebugSignalError(error_zip_bad_structure);
    return false;
}

bool KcZipFile::Open()
{
    if (!ReadLocalHeader())
        return false;
    *m_p_stream = z_stream{};
    // The record was just zeroed, so an earlier stream must have been ended by then or its memory
    // would be lost; CreateFile calls Close after each Open.
    m_p_stream->zalloc = StreamAllocate;
    m_p_stream->zfree = StreamFree;
    // Negative window bits select raw deflate data, as zip members have no zlib header or checksum
    // of their own. The stream is set up for stored members too, which do not use it.
    if (inflateInit2_(m_p_stream, -MAX_WBITS, "1.1.3", static_cast<int>(sizeof(z_stream))) == Z_OK)
        return true;
    KDebugSignalError(error_zip_inflate_init_failed);
    return false;
}

// Needs a successful Open before it. The caller owns the returned buffer and frees it with
// KcMemory::Deallocate; null means that nothing is left to free.
unsigned char* KcZipFile::Read()
{
    cTimedScope timed(ReadTimer());
    const unsigned size = m_current.m_uncompressed_size;
    unsigned char* data = AllocateBytes(size);
    if (!data)
        return nullptr;
    const bool read =
        m_current.m_method == method_deflated ? Inflate(data) : ReadBytes(m_bytes_before + m_data_start, data, size);
    if (read && KCrc32(0, data, size) == m_current.m_crc)
        return data;
    if (read)
        KDebugSignalError(error_zip_bad_crc);
    KcMemory::Deallocate(data);
    return nullptr;
}

// In place when the archive's file holds them in memory, else read into a
// buffer of their own.
KcZipFile::PackedBytes KcZipFile::ReadPacked(const unsigned char*& bytes)
{
    const unsigned size = m_current.m_compressed_size;
    bytes = nullptr;
    if (!SeekTo(std::uint64_t(m_bytes_before) + m_data_start))
        return PackedBytes(nullptr, KcMemory::Deallocate);
    // A null result falls through to the copy, which reads from the same place and so counts on
    // the position not having moved.
    bytes = static_cast<const unsigned char*>(m_p_file->ReadInPlace(size));
    if (bytes)
        return PackedBytes(nullptr, KcMemory::Deallocate);
    PackedBytes copy(AllocateBytes(size), KcMemory::Deallocate);
    if (copy && m_p_file->Read(copy.get(), size))
        bytes = copy.get();
    return copy;
}

// A stream that does not end exactly at the uncompressed size cannot give the
// directory's content, and is reported as such without checking bytes that
// were never written.
bool KcZipFile::Inflate(unsigned char* output)
{
    const unsigned char* packed = nullptr;
    // Must stay in scope until inflate returns, because packed may point into it.
    const PackedBytes copy = ReadPacked(packed);
    if (!packed)
        return false;
    const unsigned size = m_current.m_uncompressed_size;
    m_p_stream->next_in = const_cast<unsigned char*>(packed);
    m_p_stream->avail_in = m_current.m_compressed_size;
    m_p_stream->next_out = output;
    m_p_stream->avail_out = size;
    // All input and the whole output buffer are given at once, so a single call has to reach the
    // end of the stream.
    if (inflate(m_p_stream, Z_FINISH) == Z_STREAM_END && m_p_stream->total_out == size)
        return true;
    KDebugSignalError(error_zip_bad_crc);
    return false;
}

// Ending a stream that never started, or has ended already, does nothing.
void KcZipFile::Close()
{
    inflateEnd(m_p_stream);
}

KiFile* KcZipFile::CreateFile(const KcString& name)
{
    if (!IsReadable() || !m_open)
        return nullptr;
    // A member with ".lzo" added to its name is preferred: asking for "a.txt" tries "a.txt.lzo"
    // first. When that is missing, the search has already walked and cached the rest of the
    // directory, so the plain name is normally found in the cache.
    const bool lzo = LocateFile(name + ".lzo");
    if (!lzo && !LocateFile(name))
        return nullptr;
    unsigned char* data = Open() ? Read() : nullptr;
    // Runs whether or not Open and Read succeeded. The data is a separate buffer and outlives the
    // stream.
    Close();
    return data ? MakeMemberFile(data, lzo) : nullptr;
}

// The new file takes the data over; an LZO file frees it whether or not it
// opens, a plain memory file only when it opens.
KiFile* KcZipFile::MakeMemberFile(unsigned char* data, bool lzo)
{
    KcMemoryFile* file = lzo ? new KcLZOFile : new KcMemoryFile;
    if (file->Open(data, KiFile::mode_read, m_current.m_uncompressed_size, true))
        return file;
    delete file;
    if (!lzo)
        KcMemory::Deallocate(data);
    return nullptr;
}

// Lists the names in directory order and as spelled in the archive. The walk moves the shared
// selection, leaving m_current at the last entry reached.
const KcList<KcString> KcZipFile::Files()
{
    KcList<KcString> names;
    if (!IsReadable() || !m_open)
        return names;
    for (bool more = FirstFile(); more; more = NextFile())
        names.AddTail(m_current.m_name);
    return names;
}

const KcList<KcString> KcZipFile::FindFiles(const KcString& pattern)
{
    const KcList<KcString> names = Files();
    KcList<KcString> found;
    for (KcList<KcString>::sNode* node = names.Head(); node; node = KcList<KcString>::Next(node)) {
        if (Matches(node->m_value, pattern))
            found.AddTail(node->m_value);
    }
    return found;
}

bool KcZipFile::Matches(const KcString& name, const KcString& pattern)
{
    const char* p = pattern.CString();
    const unsigned end = pattern.Length();
    unsigned pos = 0;
    for (unsigned i = 0; i < end;) {
        if (p[i] == '*') {
            ++i;
            continue;
        }
        unsigned length = 0;
        while (i + length < end && p[i + length] != '*')
            ++length;
        unsigned s = pos;
        while (s + length <= name.Length() && !TokenAt(name, s, p + i, length))
            ++s;
        if (s + length > name.Length())
            return false;
        pos = s + length;
        i += length;
    }
    return pos == name.Length();
}

bool KcZipFile::SeekTo(std::uint64_t position)
{
    // Seek takes an int, so a larger position would turn negative in the cast; it is refused with
    // an error instead.
    if (position > INT_MAX) {
        KDebugSignalError(error_file_bad_seek);
        return false;
    }
    return m_p_file->Seek(static_cast<int>(position), KiFile::FromStart);
}

bool KcZipFile::ReadBytes(std::uint64_t position, void* buffer, unsigned count)
{
    return SeekTo(position) && m_p_file->Read(buffer, count);
}

// Reads at the file's current position and moves it on by two bytes. On failure the value is left
// as it was.
bool KcZipFile::GetFtNat16(std::uint16_t& value)
{
    unsigned char bytes[2];
    if (!m_p_file->Read(bytes, sizeof(bytes)))
        return false;
    value = Le16(bytes);
    return true;
}

bool KcZipFile::GetFtNat32(std::uint32_t& value)
{
    unsigned char bytes[4];
    if (!m_p_file->Read(bytes, sizeof(bytes)))
        return false;
    value = Le32(bytes);
    return true;
}
