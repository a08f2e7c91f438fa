#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/resources/File.h"
#include "engine/utils/List.h"
#include "engine/utils/Map.h"
#include "engine/utils/String.h"

struct z_stream_s;

// Module 0x10: ZIP archives.
enum eZipFileError : unsigned
{
    error_zip_no_end_record = 0x100190,
    error_zip_bad_structure = 0x100191,
    error_zip_spans_disks = 0x100192,
    error_zip_unsupported_method = 0x100193,
    error_zip_inflate_init_failed = 0x100194,
    error_zip_bad_crc = 0x100195
};

// A read-only reader of PKZIP archives over a bound file. The central
// directory is read lazily, one entry at a time as names are looked up, and
// every entry read is cached by its lower-case name, so the directory is
// walked at most once per opening. Members come out whole as memory files.
//
// Opening also reads the directory once whole, to refuse an archive whose
// members share bytes: a few kilobytes could otherwise name one packed member
// thousands of times. A member unpacks to no more than an LZO file may.
class KcZipFile
{
public:
    static const std::uint16_t method_stored = 0;
    static const std::uint16_t method_deflated = 8;

    KcZipFile();
    explicit KcZipFile(KiFile* file);
    ~KcZipFile();

    // The archive takes the file over; binding another file deletes it.
    void BindToFile(KiFile* file);

    bool OpenZip();
    bool CloseZip();

    // Names as stored, in directory order; empty while the archive is closed.
    const KcList<KcString> Files();
    // The names that match pattern ('*' and '?', see Matches), in directory
    // order.
    const KcList<KcString> FindFiles(const KcString& pattern);

    // The member as a new read-only memory file that the caller deletes; a
    // member "name.lzo" is preferred to "name" and comes out unpacked.
    KiFile* CreateFile(const KcString& name);

protected:
    struct sEntry
    {
        KcString m_name;
        std::uint16_t m_name_length = 0;
        std::uint16_t m_extra_length = 0;
        std::uint16_t m_local_extra_length = 0;
        std::uint16_t m_comment_length = 0;
        std::uint32_t m_index = 0;
        std::uint32_t m_position = 0;
        std::uint16_t m_version_made_by = 0;
        std::uint16_t m_version_needed = 0;
        std::uint16_t m_flags = 0;
        std::uint16_t m_method = 0;
        std::uint32_t m_time_date = 0;
        std::uint32_t m_crc = 0;
        std::uint32_t m_compressed_size = 0;
        std::uint32_t m_uncompressed_size = 0;
        std::uint16_t m_disk_number_start = 0;
        std::uint16_t m_internal_attributes = 0;
        std::uint32_t m_external_attributes = 0;
        std::uint32_t m_local_header_offset = 0;
    };

    // Position of the end of central directory record, 0 when there is none.
    std::uint32_t FindCentralDirectory();
    bool ReadFileInfo();
    bool FirstFile();
    bool NextFile();
    bool LocateFile(const KcString& name);
    bool ReadLocalHeader();
    bool Open();
    // The current member's content in a buffer from KcMemory, or null.
    unsigned char* Read();
    void Close();

    bool GetFtNat16(std::uint16_t& value);
    bool GetFtNat32(std::uint32_t& value);

    // The archive's own wildcard test: the pattern's runs between '*' are
    // found in turn, each at its leftmost fit with no backtracking; '?' is any
    // one character, all else is compared with case; the name must end where
    // the last run ends.
    static bool Matches(const KcString& name, const KcString& pattern);

private:
    KcZipFile(const KcZipFile&) = delete;
    KcZipFile& operator=(const KcZipFile&) = delete;

    static void DecodeEntry(const unsigned char* fixed, sEntry& entry);

    bool IsReadable() const;
    bool OpenDirectory();
    // Every entry's local header, name and data lie apart from every other's;
    // the walk stops at the first entry it cannot read, which the lazy walk
    // refuses when it gets there.
    bool CheckLayout();
    bool CollectLayout(const unsigned char* directory);
    bool ReadEndRecord();
    bool ScanWindow(std::uint32_t start, unsigned length, std::uint32_t& found);
    bool ReadName();
    bool ContinueWalk();
    // Each signals a bad structure when end (relative to the archive) lies
    // beyond the central directory or, for member data, inside it.
    bool WithinDirectory(std::uint64_t end) const;
    bool WithinData(std::uint64_t end) const;
    // Up to the next member's local header, or the directory after the last.
    bool WithinMember(std::uint64_t end) const;
    static std::uint32_t StoredSize(const sEntry& entry);
    bool PlausibleSize() const;
    // The current member's packed bytes in bytes, null when they cannot be
    // read; the result owns them when they had to be copied.
    using PackedBytes = std::unique_ptr<unsigned char, void (*)(void*)>;
    PackedBytes ReadPacked(const unsigned char*& bytes);
    bool Inflate(unsigned char* output);
    KiFile* MakeMemberFile(unsigned char* data, bool lzo);
    bool SeekTo(std::uint64_t position);
    bool ReadBytes(std::uint64_t position, void* buffer, unsigned count);

    KiFile* m_p_file;
    bool m_open;
    std::uint32_t m_bytes_before;
    bool m_current_valid;
    sEntry m_current;
    std::uint32_t m_data_start;
    z_stream_s* m_p_stream;
    std::uint32_t m_end_position;
    std::uint32_t m_directory_size;
    std::uint32_t m_directory_offset;
    std::uint16_t m_entry_count;
    KcMap<KcString, sEntry> m_name_cache;
    // Where every member's local header starts, in ascending order.
    std::vector<std::uint32_t> m_member_starts;
    KcString m_last_name;
};
