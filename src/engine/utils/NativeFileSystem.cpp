#include "engine/utils/NativeFileSystem.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/utils/NativeFile.h"

namespace
{
using tNames = std::vector<std::string>;

bool IsSeparator(char c)
{
    return c == '/' || c == '\\';
}

// Where the last component begins: just behind the last separator, or 0.
size_t LeafStart(const char* path)
{
    const char* last = std::strrchr(path, '/');
    const char* backslash = std::strrchr(path, '\\');
    if (!last || (backslash && backslash > last))
        last = backslash;
    return last ? static_cast<size_t>(last - path) + 1 : 0;
}

bool HasWildcard(const char* text)
{
    return std::strpbrk(text, "*?") != nullptr;
}

bool EntryExists(const std::string& path)
{
    struct stat status;
    return lstat(path.c_str(), &status) == 0;
}

// Follows links, as opening the entry would.
bool IsDirectory(const std::string& path)
{
    struct stat status;
    return stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

bool IsPlainFile(const std::string& path)
{
    struct stat status;
    return stat(path.c_str(), &status) == 0 && !S_ISDIR(status.st_mode);
}

// A linked directory is not entered, so a link to an ancestor cannot make a
// walk endless.
bool IsRealDirectory(const std::string& path)
{
    struct stat status;
    return lstat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

unsigned char Folded(char c)
{
    return KcString::m_lower_case[static_cast<unsigned char>(c)];
}

KcString LowerCase(const char* text)
{
    KcString folded(text);
    folded.MakeLowerCase();
    return folded;
}

// Calls visit with each entry of directory ("" for the current one, else
// ending in '/') except "." and "..", in the order the system gives them.
template<class tVisit>
void VisitDirectory(const std::string& directory, tVisit visit)
{
    DIR* stream = opendir(directory.empty() ? "." : directory.c_str());
    if (!stream)
        return;
    while (const dirent* entry = readdir(stream)) {
        std::string name = entry->d_name;
        if (name != "." && name != "..")
            visit(name);
    }
    closedir(stream);
}

// The entries sorted by byte value.
tNames ListDirectory(const std::string& directory)
{
    tNames names;
    VisitDirectory(directory, [&names](const std::string& name) { names.push_back(name); });
    std::sort(names.begin(), names.end());
    return names;
}

void Fold(std::string_view name, std::string& folded)
{
    folded.assign(name);
    for (char& c : folded)
        c = static_cast<char>(Folded(c));
}

// Hashes std::string and std::string_view alike, so that maps keyed by
// names are searched without copying the name.
struct sTextHash
{
    using is_transparent = void;
    size_t operator()(std::string_view text) const { return std::hash<std::string_view>()(text); }
};

template<class tValue>
using tByName = std::unordered_map<std::string, tValue, sTextHash, std::equal_to<>>;

// One folder's entries by their folded names, each with its spellings in
// byte order. A name missed as spelt is looked up here rather than by reading
// the folder again: a page of images, each a miss in the resource cache, read
// its folder a few times an image. While it describes the folder, the listing
// also answers for names spelt exactly. The entries are found through a table
// at most half full, in a probe or two, since a search tries several names
// for each one it finds. Never changed once read, so that a look-up may hold
// it while the folder is read again.
class cListing
{
public:
    // The first spelling is kept beside the folded name, so that a found
    // name is read from the entry itself.
    struct sEntry
    {
        std::string m_folded;
        std::string m_first;
        std::vector<std::string> m_others;

        bool IsSpelling(std::string_view name) const
        {
            return m_first == name || std::find(m_others.begin(), m_others.end(), name) != m_others.end();
        }
    };

    cListing(const struct stat& status, const tNames& sorted_names)
        : m_device(status.st_dev), m_inode(status.st_ino), m_modified(status.st_mtim)
    {
        size_t slots = 2;
        while (slots < 2 * sorted_names.size())
            slots *= 2;
        m_slots.resize(slots);
        m_entries.reserve(sorted_names.size());
        std::string folded;
        for (const std::string& name : sorted_names) {
            Fold(name, folded);
            const size_t hash = sTextHash()(folded);
            sSlot& slot = m_slots[Probe(folded, hash)];
            if (slot.m_entry == 0) {
                m_entries.push_back({folded, name, {}});
                slot = {hash, static_cast<unsigned>(m_entries.size())};
            } else {
                m_entries[slot.m_entry - 1].m_others.push_back(name);
            }
        }
    }

    // An unsettled listing never matches a time stamp.
    void MarkUnsettled() { m_modified.tv_nsec = -1; }

    bool Describes(const struct stat& status) const
    {
        return m_device == status.st_dev && m_inode == status.st_ino && m_modified.tv_sec == status.st_mtim.tv_sec &&
               m_modified.tv_nsec == status.st_mtim.tv_nsec;
    }

    // Null when no entry folds to the name.
    const sEntry* Find(std::string_view folded) const
    {
        const unsigned entry = m_slots[Probe(folded, sTextHash()(folded))].m_entry;
        return entry ? &m_entries[entry - 1] : nullptr;
    }

private:
    struct sSlot
    {
        size_t m_hash = 0;
        unsigned m_entry = 0;  // the entry's index + 1, or 0 for none
    };

    // The slot of the entry, else the free slot where it would go. A slot
    // keeps its entry's hash, so that a miss rarely reads an entry.
    size_t Probe(std::string_view folded, size_t hash) const
    {
        const size_t mask = m_slots.size() - 1;
        for (size_t slot = hash & mask;; slot = (slot + 1) & mask) {
            const sSlot& at = m_slots[slot];
            if (at.m_entry == 0)
                return slot;
            if (at.m_hash == hash && m_entries[at.m_entry - 1].m_folded == folded)
                return slot;
        }
    }

    dev_t m_device;
    ino_t m_inode;
    timespec m_modified;
    std::vector<sEntry> m_entries;
    std::vector<sSlot> m_slots;
};

using tListing = std::shared_ptr<const cListing>;

// A folder changed within this many seconds of being read may change again
// within the same tick of its modification time: its listing is used for the
// look-up that read it and read again at the next.
constexpr time_t unsettled_seconds = 2;
// Folders kept at most, so that a walk of a huge tree cannot grow the cache
// without end: past it, the cache starts again.
constexpr size_t most_listings = 4096;

bool StatusOf(const std::string& directory, struct stat& status)
{
    return stat(directory.empty() ? "." : directory.c_str(), &status) == 0;
}

// The listings kept, by directory: "" or ending in '/'.
class cListings
{
public:
    // The kept listing when it still describes the folder; null when none is
    // kept, the folder changed or it is gone. Only a kept listing costs a look
    // at the folder.
    tListing Current(const std::string& directory)
    {
        tListing kept;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            const auto found = m_listings.find(directory);
            if (found == m_listings.end())
                return nullptr;
            kept = found->second;
        }
        struct stat status;
        return StatusOf(directory, status) && kept->Describes(status) ? kept : nullptr;
    }

    // The folder listed afresh and kept; null when it cannot be looked at.
    tListing Read(const std::string& directory)
    {
        struct stat status;
        if (!StatusOf(directory, status))
            return nullptr;
        auto listing = std::make_shared<cListing>(status, ListDirectory(directory));
        timespec now = {};
        clock_gettime(CLOCK_REALTIME, &now);
        if (now.tv_sec - status.st_mtim.tv_sec < unsettled_seconds)
            listing->MarkUnsettled();
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_listings.size() >= most_listings)
            m_listings.clear();
        m_listings[directory] = listing;
        return listing;
    }

    void Forget()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_listings.clear();
    }

private:
    std::mutex m_mutex;
    tByName<tListing> m_listings;
};

// Never destroyed: names may still be resolved while other statics go.
cListings& Listings()
{
    static cListings* const listings = new cListings;
    return *listings;
}

// An open folder, closed with its owner.
class cFolderHandle
{
public:
    cFolderHandle() = default;
    cFolderHandle(cFolderHandle&& other) noexcept : m_handle(std::exchange(other.m_handle, -1)) {}
    cFolderHandle& operator=(cFolderHandle&&) = delete;
    ~cFolderHandle()
    {
        if (m_handle >= 0)
            close(m_handle);
    }

    int m_handle = -1;
};

// A directory as a look-up resolved it.
struct sDirectory
{
    std::string m_name;  // "" or ending in '/'
    bool m_found = true;
    // Whether m_listing is what the folder's kept listing was found to be.
    bool m_listing_known = false;
    tListing m_listing;
    // Files opened in it under the scope; from the fourth on, the folder is
    // held open and they are opened from it, not by walking its path again.
    unsigned m_opened = 0;
    cFolderHandle m_folder;
};

// The look-up scopes of this thread and the directories resolved in them.
// Outside any, each look-up is a scope of its own.
struct sLookupScopes
{
    unsigned m_depth = 0;
    tByName<sDirectory> m_directories;
    // The directory resolved last: a search tries several names in one.
    std::pair<const std::string, sDirectory>* m_p_last = nullptr;
    std::string m_text;  // the name being looked up, with '/' only
    std::string m_native;  // the name OpenFile opened last
    unsigned m_held_folders = 0;
    std::string m_folded;  // a component being matched, folded
};

// A look-up reads the scopes several times. Through a plain pointer, with no
// initialisation to guard, each read is one load relative to the thread; the
// engine library is loaded with the program, so initial-exec holds.
constinit thread_local sLookupScopes* t_p_scopes __attribute__((tls_model("initial-exec"))) = nullptr;

// Deletes the thread's scopes as the thread ends. A look-up after that, from
// a destructor that runs later, makes new ones, which the thread's storage
// still reaches.
struct sLookupScopesOwner
{
    ~sLookupScopesOwner()
    {
        delete t_p_scopes;
        t_p_scopes = nullptr;
    }
};

sLookupScopes& Scopes()
{
    if (!t_p_scopes) {
        thread_local const sLookupScopesOwner owner;
        t_p_scopes = new sLookupScopes;
    }
    return *t_p_scopes;
}

// The name as spelt when the folder holds it, else its first spelling
// regardless of case; the name itself and found false without one.
std::string_view Spelling(const cListing& listing, std::string_view name, bool& found)
{
    std::string& folded = Scopes().m_folded;
    Fold(name, folded);
    const cListing::sEntry* entry = listing.Find(folded);
    found = entry != nullptr;
    return !found || entry->IsSpelling(name) ? name : std::string_view(entry->m_first);
}

bool EntryExists(const std::string& directory, std::string_view name)
{
    std::string path = directory;
    path += name;
    return EntryExists(path);
}

// The spelling of name in directory (resolved), valid while the directory
// is: as spelt when it is there, else the first spelling regardless of case,
// else as given with found false. A folder is listed only once a name in it
// is missed as spelt.
std::string_view Match(sDirectory& directory, std::string_view name, bool& found)
{
    if (name == "." || name == "..") {
        found = EntryExists(directory.m_name, name);
        return name;
    }
    if (!directory.m_listing_known) {
        directory.m_listing = Listings().Current(directory.m_name);
        directory.m_listing_known = true;
    }
    if (!directory.m_listing) {
        found = EntryExists(directory.m_name, name);
        if (found)
            return name;
        directory.m_listing = Listings().Read(directory.m_name);
    }
    return directory.m_listing ? Spelling(*directory.m_listing, name, found) : name;
}

// directory: "" or ending in '/'. Empty components drop out; nothing can lie
// below a component that is not there, so the rest is kept as given.
sDirectory& ResolveDirectory(std::string_view directory)
{
    sLookupScopes& scopes = Scopes();
    if (scopes.m_p_last && scopes.m_p_last->first == directory)
        return scopes.m_p_last->second;
    const auto known = scopes.m_directories.find(directory);
    if (known != scopes.m_directories.end()) {
        scopes.m_p_last = &*known;
        return known->second;
    }
    sDirectory resolved;
    resolved.m_name = directory;
    if (directory.size() > 1) {
        const size_t cut = directory.rfind('/', directory.size() - 2);
        const size_t name_start = cut == std::string_view::npos ? 0 : cut + 1;
        sDirectory& parent = ResolveDirectory(directory.substr(0, name_start));
        const std::string_view name = directory.substr(name_start, directory.size() - 1 - name_start);
        resolved.m_name = parent.m_name;
        resolved.m_found = parent.m_found;
        if (!name.empty()) {
            resolved.m_name += resolved.m_found ? Match(parent, name, resolved.m_found) : name;
            resolved.m_name += '/';
        }
    }
    return scopes.m_directories.emplace(directory, std::move(resolved)).first->second;
}

// Whether every component is there, so that the whole name exists; the
// name the system knows goes to resolved when one is given. Outside a
// look-up scope a name spelt exactly costs one look.
bool Lookup(const char* path, std::string* resolved, sDirectory** p_held = nullptr)
{
    sLookupScopes& scopes = Scopes();
    std::string& text = scopes.m_text;
    text.assign(path);
    if (text.find('\\') != std::string::npos)
        std::replace(text.begin(), text.end(), '\\', '/');
    if (text.empty() || (scopes.m_depth == 0 && EntryExists(text))) {
        if (resolved)
            *resolved = text;
        return !text.empty();
    }
    const KnFileSystemWin32::KcLookupScope scope;
    const size_t leaf_start = text.rfind('/') + 1;
    sDirectory& directory = ResolveDirectory(std::string_view(text).substr(0, leaf_start));
    const std::string_view leaf = std::string_view(text).substr(leaf_start);
    bool found = directory.m_found;
    const std::string_view spelling = found && !leaf.empty() ? Match(directory, leaf, found) : leaf;
    if (resolved) {
        *resolved = directory.m_name;
        *resolved += spelling;
    }
    // The directory outlives this look-up only under an outer scope.
    if (p_held && scopes.m_depth > 1)
        *p_held = &directory;
    return found;
}

std::string Resolve(const char* path)
{
    std::string resolved;
    Lookup(path, &resolved);
    return resolved;
}

// What the engine changes itself is seen at once.
void ForgetResolvedDirectories()
{
    sLookupScopes& scopes = Scopes();
    scopes.m_p_last = nullptr;
    scopes.m_directories.clear();
    scopes.m_held_folders = 0;
}

// Folders one thread holds open at most, so that a scope over many folders
// cannot use up the process's descriptors.
constexpr unsigned most_held_folders = 8;
// Holding a folder costs two system calls, and saves a walk of its path, a
// fraction of one, for each file opened from it: a folder that a scope opens
// only a few files in is not held.
constexpr unsigned opened_before_holding = 3;

// The folder's descriptor once enough files are opened in it; -1 before,
// past the limit, or when it cannot be opened.
int HeldFolder(sDirectory& directory)
{
    if (directory.m_folder.m_handle >= 0 || ++directory.m_opened <= opened_before_holding)
        return directory.m_folder.m_handle;
    sLookupScopes& scopes = Scopes();
    if (scopes.m_held_folders >= most_held_folders)
        return -1;
    directory.m_folder.m_handle = open(directory.m_name.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (directory.m_folder.m_handle >= 0)
        ++scopes.m_held_folders;
    return directory.m_folder.m_handle;
}

// The native directory that holds a pattern's leaf: "" or ending in '/'.
std::string ResolveDirectoryPart(const KcString& pattern, size_t leaf_start)
{
    if (leaf_start == 0)
        return "";
    std::string directory = Resolve(KcString(pattern.CString(), leaf_start));
    if (directory.back() != '/')
        directory += '/';
    return directory;
}

// What a search looks for; each name found is reported behind a prefix that
// stands for its directory.
struct sSearch
{
    KcString m_leaf_pattern;  // lower case
    bool m_want_directories;
    bool m_recursive;
    char m_separator;  // joins a subdirectory to the prefix
};

bool Matches(const std::string& name, const KcString& lower_case_pattern)
{
    return LowerCase(name.c_str()).MatchWithWildcards(lower_case_pattern);
}

void Collect(const sSearch& search, const std::string& directory, const KcString& prefix, KcList<KcString>& found)
{
    tNames names = ListDirectory(directory);
    for (const std::string& name : names) {
        std::string path = directory + name;
        bool wanted = search.m_want_directories ? IsDirectory(path) : IsPlainFile(path);
        if (wanted && Matches(name, search.m_leaf_pattern))
            found.AddTail(prefix + name.c_str());
    }
    if (!search.m_recursive)
        return;
    for (const std::string& name : names) {
        std::string path = directory + name;
        if (IsRealDirectory(path))
            Collect(search, path + '/', prefix + name.c_str() + KcString(search.m_separator), found);
    }
}

char SeparatorOf(const KcString& pattern, size_t leaf_start)
{
    return leaf_start > 0 ? pattern.GetAt(static_cast<unsigned>(leaf_start - 1)) : '\\';
}

KcList<KcString> Find(const KcString& pattern, const KcString& prefix, bool directories, bool recursive)
{
    size_t leaf_start = LeafStart(pattern);
    sSearch search = {LowerCase(pattern.CString() + leaf_start), directories, recursive,
                      SeparatorOf(pattern, leaf_start)};
    KcList<KcString> found;
    Collect(search, ResolveDirectoryPart(pattern, leaf_start), prefix, found);
    return found;
}

// As the system itself allows, so that a loop of links ends.
const int max_link_hops = 40;

// Empty when the entry is no link.
std::string ReadLink(const std::string& path)
{
    char target[PATH_MAX];
    const ssize_t length = readlink(path.c_str(), target, sizeof target);
    return length > 0 && length < static_cast<ssize_t>(sizeof target) ? std::string(target, size_t(length)) : "";
}

bool IsLink(const std::string& path)
{
    struct stat status;
    return lstat(path.c_str(), &status) == 0 && S_ISLNK(status.st_mode);
}

// The permission bits of an existing replaced file go over to replacement.
bool KeepPermissions(const std::string& replaced, const std::string& replacement)
{
    struct stat status;
    if (stat(replaced.c_str(), &status) != 0)
        return errno == ENOENT;
    return chmod(replacement.c_str(), status.st_mode & 07777) == 0;
}

// The lengths of the months of a year that is not a leap year.
const unsigned month_lengths[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

bool IsLeapYear(int year)
{
    return year % 4 == 0;
}

unsigned SecondsSince1970(const std::tm& utc)
{
    int year = utc.tm_year + 1900;
    unsigned days = 0;
    for (int past = 1970; past < year; ++past)
        days += IsLeapYear(past) ? 366 : 365;
    for (int month = 0; month < utc.tm_mon; ++month)
        days += month == 1 && IsLeapYear(year) ? 29 : month_lengths[month];
    days += static_cast<unsigned>(utc.tm_mday - 1);
    return days * 86400 + static_cast<unsigned>(utc.tm_hour * 3600 + utc.tm_min * 60 + utc.tm_sec);
}
}  // namespace

void KnFileSystemWin32::ForgetFolderListings()
{
    Listings().Forget();
    ForgetResolvedDirectories();
}

void KnFileSystemWin32::NoteChange()
{
    ForgetResolvedDirectories();
}

KnFileSystemWin32::KcLookupScope::KcLookupScope()
{
    ++Scopes().m_depth;
}

KnFileSystemWin32::KcLookupScope::~KcLookupScope()
{
    if (--Scopes().m_depth == 0)
        ForgetResolvedDirectories();
}

KcString KnFileSystemWin32::NativePath(const KcString& path)
{
    return KcString(Resolve(path).c_str());
}

int KnFileSystemWin32::OpenFile(const char* path, int flags, unsigned mode)
{
    std::string& native = Scopes().m_native;
    sDirectory* directory = nullptr;
    Lookup(path, &native, &directory);
    const char* leaf = directory ? native.c_str() + directory->m_name.size() : "";
    const bool plain_leaf = *leaf != 0 && std::strcmp(leaf, ".") != 0 && std::strcmp(leaf, "..") != 0;
    const int folder = plain_leaf && directory->m_found && !directory->m_name.empty() ? HeldFolder(*directory) : -1;
    return folder >= 0 ? openat(folder, leaf, flags, mode) : open(native.c_str(), flags, mode);
}

bool KnFileSystemWin32::IsBelowDirectory(const char* text)
{
    if (!IsSeparator(text[0]))
        return false;
    size_t start = 1;
    for (size_t i = 1;; ++i) {
        if (text[i] != 0 && !IsSeparator(text[i]))
            continue;
        const size_t length = i - start;
        if (length == 0 || (text[start] == '.' && (length == 1 || (length == 2 && text[start + 1] == '.'))))
            return false;
        if (text[i] == 0)
            return true;
        start = i + 1;
    }
}

bool KnFileSystemWin32::Exists(const KcString& path)
{
    return Exists(path.CString());
}

bool KnFileSystemWin32::Exists(const char* path)
{
    size_t leaf_start = LeafStart(path);
    if (!HasWildcard(path + leaf_start)) {
        return Lookup(path, nullptr);
    }
    KcString pattern = LowerCase(path + leaf_start);
    tNames names = ListDirectory(ResolveDirectoryPart(path, leaf_start));
    return std::any_of(names.begin(), names.end(),
                       [&pattern](const std::string& name) { return Matches(name, pattern); });
}

// Opened without blocking, so a named pipe in the way cannot stall the engine.
unsigned KnFileSystemWin32::FileTime(const KcString& path)
{
    int handle = open(Resolve(path).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (handle < 0)
        return 0;
    struct stat status;
    bool readable = fstat(handle, &status) == 0 && !S_ISDIR(status.st_mode);
    close(handle);
    std::tm utc = {};
    if (!readable || !gmtime_r(&status.st_mtime, &utc))
        return 0;
    return SecondsSince1970(utc);
}

bool KnFileSystemWin32::RenameFile(const KcString& from, const KcString& to)
{
    const bool renamed = std::rename(Resolve(from).c_str(), Resolve(to).c_str()) == 0;
    ForgetResolvedDirectories();
    return renamed;
}

KcString KnFileSystemWin32::LinkTarget(const KcString& path)
{
    std::string target = Resolve(path);
    for (int hops = 0; hops < max_link_hops && IsLink(target); ++hops) {
        const std::string link = ReadLink(target);
        if (link.empty())
            return KcString();
        const size_t slash = target.rfind('/');
        target = link[0] == '/' || slash == std::string::npos ? link : target.substr(0, slash + 1) + link;
    }
    return IsLink(target) ? KcString() : KcString(target.c_str());
}

bool KnFileSystemWin32::ReplaceFile(const KcString& replaced, const KcString& replacement)
{
    const std::string target = Resolve(replaced);
    const std::string source = Resolve(replacement);
    return KeepPermissions(target, source) && std::rename(source.c_str(), target.c_str()) == 0;
}

bool KnFileSystemWin32::DeleteFile(const KcString& path)
{
    const bool deleted = unlink(Resolve(path).c_str()) == 0;
    ForgetResolvedDirectories();
    return deleted;
}

KcString KnFileSystemWin32::CurrentDirectory()
{
    char directory[PATH_MAX];
    if (!getcwd(directory, sizeof directory))
        return KcString();
    return KcString(directory);
}

bool KnFileSystemWin32::SetCurrentDirectory(const KcString& path)
{
    const bool changed = chdir(Resolve(path).c_str()) == 0;
    ForgetResolvedDirectories();
    return changed;
}

bool KnFileSystemWin32::CreateDirectory(const KcString& path)
{
    const bool created = mkdir(Resolve(path).c_str(), 0777) == 0;
    ForgetResolvedDirectories();
    return created;
}

bool KnFileSystemWin32::DeleteDirectory(const KcString& path)
{
    const bool deleted = rmdir(Resolve(path).c_str()) == 0;
    ForgetResolvedDirectories();
    return deleted;
}

KcList<KcString> KnFileSystemWin32::FindFiles(const KcString& pattern, bool recursive)
{
    return Find(pattern, pattern.Left(static_cast<unsigned>(LeafStart(pattern))), false, recursive);
}

KcList<KcString> KnFileSystemWin32::FindDirectories(const KcString& pattern, bool recursive)
{
    KcString directory_part = pattern.Left(static_cast<unsigned>(LeafStart(pattern)));
    bool absolute = !directory_part.IsEmpty() && IsSeparator(directory_part.GetAt(0));
    KcString prefix = absolute ? directory_part : CurrentDirectory() + "\\" + directory_part;
    return Find(pattern, prefix, true, recursive);
}

KcList<KcString> KnFileSystemWin32::DirectoryContents()
{
    return FindFiles("*", false);
}

KcList<KcString> KnFileSystemWin32::FindCDDrives()
{
    return KcList<KcString>();
}

kiDiskFileImpl* KnFileSystemWin32::CreateDiskFileObject()
{
    return new KnDiskFileWin32();
}
