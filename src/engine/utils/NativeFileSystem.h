#pragma once

#include "engine/utils/List.h"
#include "engine/utils/String.h"

class kiDiskFileImpl;

// Files and directories named as on Windows: '\' and '/' both separate, and
// where an exact name is missing, each component of a path is matched
// regardless of letter case, so content made on any system loads. '*' and '?'
// match in the last component only, regardless of case. Searches report their
// results sorted by byte value, so they come in the same order on every
// machine. Relative names are taken against the current directory.
class KnFileSystemWin32
{
public:
    // A file, a directory, or, with wildcards, any entry that matches.
    static bool Exists(const KcString& path);
    static bool Exists(const char* path);
    // The file's last write time in seconds since 1970 by the four-year leap
    // rule; 0 when it is no readable file.
    static unsigned FileTime(const KcString& path);
    // Replaces an existing target, as the C library's rename does here.
    static bool RenameFile(const KcString& from, const KcString& to);
    static bool DeleteFile(const KcString& path);
    // The native name a write through path reaches: symbolic links in its
    // last place are followed, a relative one from the link's own directory.
    // Empty when the links lead on too long.
    static KcString LinkTarget(const KcString& path);
    // Renames replacement over replaced once it has been given the
    // permissions of replaced, if that exists, so that the new file is
    // reached as the old one was.
    static bool ReplaceFile(const KcString& replaced, const KcString& replacement);
    // Empty when the directory cannot be read.
    static KcString CurrentDirectory();
    static bool SetCurrentDirectory(const KcString& path);
    static bool CreateDirectory(const KcString& path);
    // Only an empty directory.
    static bool DeleteDirectory(const KcString& path);
    // The files (not directories) that match, each behind the pattern's own
    // directory part; recursion adds the matches of every subdirectory after
    // those of its parent.
    static KcList<KcString> FindFiles(const KcString& pattern, bool recursive);
    // The directories that match, each as a full name: the current directory,
    // a backslash and the pattern's directory part, unless that part is
    // absolute.
    static KcList<KcString> FindDirectories(const KcString& pattern, bool recursive);
    // The files of the current directory.
    static KcList<KcString> DirectoryContents();
    // There are no drive letters here, so no CD drives either.
    static KcList<KcString> FindCDDrives();
    // A new, closed native disk file; its owner deletes it.
    static kiDiskFileImpl* CreateDiskFileObject();

    // The name the file system knows for a Windows-style path: separators
    // become '/' and each missing component takes the spelling of the first
    // entry, in byte order, that matches it regardless of case. A component
    // that matches nothing is kept as given, so names still to be created
    // resolve too. The folders' listings are kept for these look-ups and read
    // again when a folder's modification time changes; while a listing
    // describes its folder, it answers for exact spellings as well.
    static KcString NativePath(const KcString& path);
    // Opens the file NativePath names, with the system's flags, as open
    // does, but making no string of the name; under a look-up scope, a folder
    // that files are opened in one after another is held open and they are
    // opened from it. The descriptor, or -1 with errno set.
    static int OpenFile(const char* path, int flags, unsigned mode);
    // Drops the kept folder listings, for a reload that must see every change.
    static void ForgetFolderListings();
    // Tells look-up scopes that the engine changed a folder by other means
    // than this class's own operations (a file created by writing).
    static void NoteChange();

    // While one lives on a thread, names looked up there take each folder as
    // it was when first looked at under the outermost, but for changes made
    // through this class: each folder's listing is checked against the
    // folder once and each directory resolved once, so that a search that
    // tries many names in few folders asks the system little. Scopes nest.
    class KcLookupScope
    {
    public:
        KcLookupScope();
        ~KcLookupScope();
        KcLookupScope(const KcLookupScope&) = delete;
        KcLookupScope& operator=(const KcLookupScope&) = delete;
    };
    // Whether a name joined behind a directory's own name stays below it: it
    // starts with a separator and no component is empty, "." or "..".
    // Either separator counts, as every call here reads both.
    static bool IsBelowDirectory(const char* name);
};
