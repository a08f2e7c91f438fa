#include "engine/utils/NativeFileSystem.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>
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
    size_t start = 0;
    for (size_t i = 0; path[i]; ++i) {
        if (IsSeparator(path[i]))
            start = i + 1;
    }
    return start;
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

std::string FoldedName(const std::string& name)
{
    std::string folded = name;
    for (char& c : folded)
        c = static_cast<char>(Folded(c));
    return folded;
}

// One folder's entries by their folded names, each the first spelling in
// byte order. A name missed as spelt is looked up here rather than by
// reading the folder again: a page of images, each a miss in the resource
// cache, read its folder a few times an image.
struct sListing
{
    dev_t m_device = 0;
    ino_t m_inode = 0;
    timespec m_modified = {};
    std::unordered_map<std::string, std::string> m_names;
};

// A folder changed within this many seconds of being read may change again
// within the same tick of its modification time: its listing is used once
// and read again at the next miss.
constexpr time_t unsettled_seconds = 2;
// Folders kept at most, so that a walk of a huge tree cannot grow the cache
// without end: past it, the cache starts again.
constexpr size_t most_listings = 4096;

class cListings
{
public:
    // The entry of directory ("" or ending in '/') spelt as name regardless
    // of case; empty when there is none.
    std::string Find(const std::string& directory, const std::string& name)
    {
        struct stat status;
        if (stat(directory.empty() ? "." : directory.c_str(), &status) != 0)
            return std::string();
        std::lock_guard<std::mutex> lock(m_mutex);
        const sListing& listing = Current(directory, status);
        const auto found = listing.m_names.find(FoldedName(name));
        return found == listing.m_names.end() ? std::string() : found->second;
    }

    void Forget()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_listings.clear();
    }

private:
    static bool Same(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

    const sListing& Current(const std::string& directory, const struct stat& status)
    {
        const auto kept = m_listings.find(directory);
        if (kept != m_listings.end() && kept->second.m_device == status.st_dev &&
            kept->second.m_inode == status.st_ino && Same(kept->second.m_modified, status.st_mtim))
            return kept->second;
        if (m_listings.size() >= most_listings)
            m_listings.clear();
        sListing& listing = m_listings[directory];
        listing = Read(directory, status);
        return listing;
    }

    static sListing Read(const std::string& directory, const struct stat& status)
    {
        sListing listing;
        listing.m_device = status.st_dev;
        listing.m_inode = status.st_ino;
        listing.m_modified = status.st_mtim;
        timespec now = {};
        clock_gettime(CLOCK_REALTIME, &now);
        // An unsettled listing never matches a time stamp: read again next time.
        if (now.tv_sec - status.st_mtim.tv_sec < unsettled_seconds)
            listing.m_modified.tv_nsec = -1;
        VisitDirectory(directory, [&listing](const std::string& entry) {
            auto [spelling, added] = listing.m_names.emplace(FoldedName(entry), entry);
            if (!added && entry < spelling->second)
                spelling->second = entry;
        });
        return listing;
    }

    std::mutex m_mutex;
    std::unordered_map<std::string, sListing> m_listings;
};

// Never destroyed: names may still be resolved while other statics go.
cListings& Listings()
{
    static cListings* const listings = new cListings;
    return *listings;
}

// directory is "" or ends in '/'. Of several spellings, the first in byte
// order wins; without one the name stays as given and found is false.
std::string MatchComponent(const std::string& directory, const std::string& name, bool& found)
{
    found = EntryExists(directory + name);
    if (found || name == "." || name == "..")
        return name;
    const std::string best = Listings().Find(directory, name);
    found = !best.empty();
    return found ? best : name;
}

// found: whether every component is there, so that the whole name exists.
std::string ResolveComponents(const std::string& text, bool& found)
{
    std::string resolved = text[0] == '/' ? "/" : "";
    found = true;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = std::min(text.find('/', start), text.size());
        if (end > start) {
            if (!resolved.empty() && resolved.back() != '/')
                resolved += '/';
            const std::string name = text.substr(start, end - start);
            // Nothing can lie below a component that is not there.
            resolved += found ? MatchComponent(resolved, name, found) : name;
        }
        start = end + 1;
    }
    if (text.back() == '/' && !resolved.empty() && resolved.back() != '/')
        resolved += '/';
    return resolved;
}

std::string Resolve(const char* path, bool& found)
{
    std::string text = path;
    std::replace(text.begin(), text.end(), '\\', '/');
    found = !text.empty() && EntryExists(text);
    if (text.empty() || found)
        return text;
    return ResolveComponents(text, found);
}

std::string Resolve(const char* path)
{
    bool found = false;
    return Resolve(path, found);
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
}

KcString KnFileSystemWin32::NativePath(const KcString& path)
{
    return KcString(Resolve(path).c_str());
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
    size_t leaf_start = LeafStart(path);
    if (!HasWildcard(path.CString() + leaf_start)) {
        bool found = false;
        Resolve(path, found);
        return found;
    }
    KcString pattern = LowerCase(path.CString() + leaf_start);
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
    return std::rename(Resolve(from).c_str(), Resolve(to).c_str()) == 0;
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
    return unlink(Resolve(path).c_str()) == 0;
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
    return chdir(Resolve(path).c_str()) == 0;
}

bool KnFileSystemWin32::CreateDirectory(const KcString& path)
{
    return mkdir(Resolve(path).c_str(), 0777) == 0;
}

bool KnFileSystemWin32::DeleteDirectory(const KcString& path)
{
    return rmdir(Resolve(path).c_str()) == 0;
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
