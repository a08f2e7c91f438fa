/*
 * Keeps one shared set of multiplayer options and moves it to and from a versioned file. Loading
 * builds a complete replacement from defaults and whatever fields the file's version holds, then
 * assigns it in one step. Saving writes every field in the order that loading reads them, under
 * the current version number. The archive has no field names, so that order is the format.
 */
#include "packages/qmultiplay/MultiplayerOptions.h"

#include "engine/resources/DiskFile.h"
#include "engine/utils/Debug.h"
#include "engine/utils/FileArchive.h"
#include "engine/utils/NativeFileSystem.h"

namespace
{
constexpr const char* default_name = "Joe Bloggs";
constexpr const char* default_ship = "ini:/sims/ships/multiplayer/sea_wren";
constexpr const char* default_server_name = "Corsair's Lair";
constexpr const char* default_server_package = "qDeathMatch";
constexpr const char* default_server_map = "map:/geog/fellmarch/hobbs_world";
constexpr int default_frag_limit = 10;
constexpr int default_time_limit = 600;

// Files older than these versions lack the fields that follow.
constexpr unsigned first_without_old_list = 6;
constexpr unsigned first_with_ship = 2;
constexpr unsigned first_with_host = 3;
constexpr unsigned first_with_address = 4;
constexpr unsigned first_with_server = 5;
constexpr unsigned first_with_ai_bots = 7;

// A string stored as a word at the least.
constexpr unsigned least_string_bits = 32;

// Reads the fields in turn into their options while the archive holds them;
// the first field it cannot read, and every one after it, keeps its value.
class cFieldReader
{
public:
    explicit cFieldReader(KcArchive& archive) : m_archive(archive) {}

    // Reads into a copy, so a read that fails halfway cannot leave a partial value in the option.
    // Once the archive has failed, later calls do nothing and return false, which lets callers
    // chain reads with &&.
    template<class T>
    bool Read(T& option)
    {
        if (!m_archive.HasFailed()) {
            T value = option;
            m_archive << value;
            if (!m_archive.HasFailed()) {
                option = value;
            }
        }
        return !m_archive.HasFailed();
    }
    // An older list that is read and dropped.
    bool Skip()
    {
        unsigned count = 0;
        // The count is checked before any string is read, so a damaged one cannot drive a long
        // loop.
        if (!Read(count) || !m_archive.IsCountPlausible(count, least_string_bits, KcArchive::largest_count)) {
            return false;
        }
        // The strings must still be read one by one, since the fields after the list start where
        // its last string ends.
        for (unsigned i = 0; i < count && !m_archive.HasFailed(); ++i) {
            KcString dropped;
            Read(dropped);
        }
        return !m_archive.HasFailed();
    }

private:
    KcArchive& m_archive;
};
}  // namespace

sMultiplayerOptions& sMultiplayerOptions::Instance()
{
    static sMultiplayerOptions options;
    return options;
}

// The bot and arcade settings are not touched here and keep the values they have.
void sMultiplayerOptions::ApplyDefaults()
{
    m_name = default_name;
    m_ship = default_ship;
    m_host_session = false;
    m_server_address.MakeEmpty();
    ApplyServerDefaults();
}

void sMultiplayerOptions::ApplyServerDefaults()
{
    m_server_name = default_server_name;
    m_server_package = default_server_package;
    m_server_map = default_server_map;
    m_server_frag_limit = default_frag_limit;
    m_server_time_limit = default_time_limit;
}

// A missing file gives the defaults, but a file that exists and cannot be opened leaves the
// current options as they are.
void sMultiplayerOptions::Load()
{
    if (!KnFileSystemWin32::Exists(file_name)) {
        ApplyDefaults();
        return;
    }
    KcDiskFile file;
    if (!file.Open(file_name, KiFile::mode_read)) {
        return;
    }
    Read(file);
    file.Close();
}

void sMultiplayerOptions::Read(KiFile& file)
{
    KcFileArchive archive(&file, KcArchive::Load);
    Read(archive);
}

bool sMultiplayerOptions::Write(KiFile& file) const
{
    KcFileArchive archive(&file, KcArchive::Store);
    return Write(archive);
}

void sMultiplayerOptions::Read(KcArchive& archive)
{
    // What the file does not hold, older versions' server settings among
    // them, is taken from the defaults.
    sMultiplayerOptions read = *this;
    // The copy of the current options supplies the fields that ApplyDefaults does not set.
    read.ApplyDefaults();
    cFieldReader reader(archive);
    unsigned file_version = 0;
    // Each step runs only if those before it succeeded, and a field the version lacks counts as
    // success. A version 3 file gives the name, drops the old list, then gives the ship and the
    // host flag; the address and server settings stay at their defaults, and the file still counts
    // as whole.
    const bool whole =
        reader.Read(file_version) && reader.Read(read.m_name) &&
        (file_version >= first_without_old_list || reader.Skip()) &&
        (file_version < first_with_ship || reader.Read(read.m_ship)) &&
        (file_version < first_with_host || reader.Read(read.m_host_session)) &&
        (file_version < first_with_address || reader.Read(read.m_server_address)) &&
        (file_version < first_with_server ||
         (reader.Read(read.m_server_name) && reader.Read(read.m_server_package) && reader.Read(read.m_server_map) &&
          reader.Read(read.m_server_frag_limit) && reader.Read(read.m_server_time_limit))) &&
        (file_version < first_with_ai_bots ||
         (reader.Read(read.m_server_ai_bots) && reader.Read(read.m_server_ai_bots_count) &&
          reader.Read(read.m_server_ai_bots_skill) && reader.Read(read.m_server_arcade_mode)));
    if (!whole) {
        KTrace(1, "The multiplayer options \"%s\" end early or are damaged: what is missing keeps its default\n",
               file_name);
    }
    *this = read;
}

// The archive's << serves both directions and needs something it can modify, hence the local
// copies in a const method. A new field belongs at the end, with a higher version and a matching
// test in Read, or older files would be misread.
bool sMultiplayerOptions::Write(KcArchive& archive) const
{
    sMultiplayerOptions stored = *this;
    unsigned stored_version = version;
    archive << stored_version << stored.m_name << stored.m_ship << stored.m_host_session << stored.m_server_address
            << stored.m_server_name << stored.m_server_package << stored.m_server_map << stored.m_server_frag_limit
            << stored.m_server_time_limit << stored.m_server_ai_bots << stored.m_server_ai_bots_count
            << stored.m_server_ai_bots_skill << stored.m_server_arcade_mode;
    return !archive.HasFailed();
}

// The folder is made first, as the file cannot be created without it. A failed Write is reported
// to KReplaceDiskFile through the callback's result.
bool sMultiplayerOptions::Save() const
{
    if (!KnFileSystemWin32::Exists(folder_name)) {
        KnFileSystemWin32::CreateDirectory(folder_name);
    }
    return KReplaceDiskFile(file_name, [this](KiFile& file) { return Write(file); });
}
