#include "engine/utils/NativeFileSystem.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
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

bool SameIgnoringCase(const std::string& a, const std::string& b)
{
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return Folded(x) == Folded(y); });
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

// directory is "" or ends in '/'. Of several spellings, the first in byte
// order wins, found without sorting the whole directory.
std::string MatchComponent(const std::string& directory, const std::string& name)
{
    if (name == "." || name == ".." || EntryExists(directory + name))
        return name;
    std::string best;
    VisitDirectory(directory, [&name, &best](const std::string& entry) {
        if (SameIgnoringCase(entry, name) && (best.empty() || entry < best))
            best = entry;
    });
    return best.empty() ? name : best;
}

std::string ResolveComponents(const std::string& text)
{
    std::string resolved = text[0] == '/' ? "/" : "";
    size_t start = 0;
    while (start < text.size()) {
        size_t end = std::min(text.find('/', start), text.size());
        if (end > start) {
            if (!resolved.empty() && resolved.back() != '/')
                resolved += '/';
            resolved += MatchComponent(resolved, text.substr(start, end - start));
        }
        start = end + 1;
    }
    if (text.back() == '/' && !resolved.empty() && resolved.back() != '/')
        resolved += '/';
    return resolved;
}

std::string Resolve(const char* path)
{
    std::string text = path;
    std::replace(text.begin(), text.end(), '\\', '/');
    if (text.empty() || EntryExists(text))
        return text;
    return ResolveComponents(text);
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
    if (!HasWildcard(path.CString() + leaf_start))
        return !path.IsEmpty() && EntryExists(Resolve(path));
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
