/*
 * Tests KnFileSystemWin32, which accepts Windows-style names, with either separator and any letter
 * case, on a file system where case matters. Each test works in its own current directory, builds
 * its files with the folder helper and checks many results through std::filesystem, independently
 * of the code under test. Name resolving rests on folder listings that are kept between calls, so
 * several tests set a folder's modification time by hand to make a listing count as settled or to
 * hide a change. Searches and changes to files and folders build on the same resolving.
 */
#include "engine/utils/NativeFileSystem.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/utils/NativeFile.h"
#include "support/CostTesting.h"
#include "support/TempFolder.h"

namespace fs = std::filesystem;

namespace
{
// Turns the engine's list into a vector so that contents and order are compared in one check.
std::vector<std::string> Strings(const KcList<KcString>& list)
{
    std::vector<std::string> strings;
    for (auto* node = list.Head(); node; node = KcList<KcString>::Next(node))
        strings.push_back(KcList<KcString>::Value(node).CString());
    return strings;
}

// Each test runs in a fresh current directory.
class NativeFileSystemTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Entering an empty path would leave the test writing in the directory it was started
        // from, so a missing folder stops it here.
        ASSERT_FALSE(m_folder.Path().empty());
        m_folder.Enter();
        // Read back after entering, since full names are compared with what the system reports and
        // not with the path the folder was made under.
        m_here = fs::current_path();
    }

    // The folder as the system spells it, links resolved.
    KcString Here() const { return KcString(m_here.c_str()); }

    KcTempFolder m_folder;
    fs::path m_here;
};

// ---- file times ------------------------------------------------------------

// Sets the time with an independent tool rather than with the code under test.
void Touch(const fs::path& file, long long seconds)
{
    // "@" makes touch read the number as seconds since 1970, free of any time zone; the quotes
    // keep a path with spaces in one piece.
    std::string command = "touch -d @" + std::to_string(seconds) + " '" + file.string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

// One time put on the file and the value FileTime must return for it.
struct sFileTimeCase
{
    long long written;  // seconds since 1970, UTC
    unsigned expected;
};

TEST_F(NativeFileSystemTest, FileTimeCountsSecondsSince1970ByTheFourYearRule)
{
    // Up to February 2100 the four-year rule agrees with the calendar, so the first three results
    // equal the input. For 2100-03-01 it has counted one day too many: 4107542400 + 86400 =
    // 4107628800, which still fits in 32 unsigned bits.
    const sFileTimeCase cases[] = {
        {0, 0},
        {86400, 86400},  // 1970-01-02
        {951868800 + 3661, 951872461},  // 2000-03-01 01:01:01, a leap year either way
        // 2100 is no leap year, but the four-year rule counts a 29 February.
        {4107542400, 4107628800},  // 2100-03-01
    };
    m_folder.Write("stamp.txt", "x");
    for (const sFileTimeCase& c : cases) {
        Touch("stamp.txt", c.written);
        EXPECT_EQ(KnFileSystemWin32::FileTime("stamp.txt"), c.expected) << c.written;
    }
}

TEST_F(NativeFileSystemTest, FileTimeIsZeroForWhatIsNoReadableFile)
{
    m_folder.Write("Data/Stamp.TXT", "x");
    // The time is set under the exact name and asked for under another spelling, which proves that
    // FileTime resolves names too.
    Touch("Data/Stamp.TXT", 86400);
    EXPECT_EQ(KnFileSystemWin32::FileTime("data\\stamp.txt"), 86400u);

    EXPECT_EQ(KnFileSystemWin32::FileTime("missing.txt"), 0u);
    EXPECT_EQ(KnFileSystemWin32::FileTime(""), 0u);
    // The folder gets a time other than 0, so a 0 below can only mean that folders are refused.
    Touch("Data", 86400);
    EXPECT_EQ(KnFileSystemWin32::FileTime("Data"), 0u);
}

// ---- resolving Windows-style names -----------------------------------------

TEST_F(NativeFileSystemTest, NamesResolveWithEitherSeparatorAndAnyLetterCase)
{
    m_folder.Write("Data/Sub/File.INI", "x");
    // Besides case and separators, the spellings cover ".", ".." and doubled separators.
    const char* spellings[] = {"Data/Sub/File.INI", "data\\sub\\file.ini", "DATA/SUB\\FILE.INI",
                               ".\\data\\Sub\\..\\SUB\\file.ini", "data//sub\\\\file.ini"};
    for (const char* name : spellings) {
        EXPECT_TRUE(KnFileSystemWin32::Exists(name)) << name;
        // std::filesystem does no case folding, so this passes only if the returned path is spelt
        // as on disk.
        EXPECT_TRUE(fs::exists(KnFileSystemWin32::NativePath(name).CString())) << name;
    }
    EXPECT_STREQ(KnFileSystemWin32::NativePath("data\\sub\\file.ini").CString(), "Data/Sub/File.INI");

    // The absolute prefix is already spelt right and must come through unchanged, while the
    // components after it are corrected.
    KcString absolute = Here() + "\\DATA\\sub\\file.ini";
    EXPECT_STREQ(KnFileSystemWin32::NativePath(absolute).CString(), (m_here / "Data/Sub/File.INI").c_str());
}

TEST_F(NativeFileSystemTest, MissingComponentsKeepTheirSpellingAndExactNamesWin)
{
    m_folder.Write("Data/Sub/File.INI");
    // Existing folders are corrected and the missing last part stays as asked, so a new file lands
    // in the folder that is already there.
    EXPECT_STREQ(KnFileSystemWin32::NativePath("data\\sub\\New.txt").CString(), "Data/Sub/New.txt");
    EXPECT_STREQ(KnFileSystemWin32::NativePath("data\\Other\\x").CString(), "Data/Other/x");
    // A trailing separator survives, turned into a forward slash.
    EXPECT_STREQ(KnFileSystemWin32::NativePath("data\\").CString(), "Data/");
    // Nothing can exist below a file, even when the part before it resolves.
    EXPECT_FALSE(KnFileSystemWin32::Exists("data\\sub\\file.ini\\x"));
    EXPECT_FALSE(KnFileSystemWin32::Exists(""));

    // With two spellings on disk, the exact one is taken, else the first in
    // byte order.
    m_folder.Write("data/own.txt");
    EXPECT_STREQ(KnFileSystemWin32::NativePath("data\\own.txt").CString(), "data/own.txt");
    // "DATA" matches neither folder exactly. In byte order "Data" comes before "data", as capitals
    // sort first, so "Data" is taken.
    EXPECT_STREQ(KnFileSystemWin32::NativePath("DATA\\sub\\file.ini").CString(), "Data/Sub/File.INI");
    // The choice of "Data" is final: own.txt lies in "data", and resolving does not go back to try
    // the second folder.
    EXPECT_FALSE(KnFileSystemWin32::Exists("DATA\\own.txt"));
}

// ---- kept folder listings --------------------------------------------------

// A name missed as spelt read its folder's whole listing each time: a page of
// images, each a miss in the resource cache, read a folder of a thousand
// entries a few times an image. A settled folder's listing is kept, so a miss
// costs no more in a big folder than in a small one.
TEST_F(NativeFileSystemTest, MissesInABigSettledFolderCostWhatTheyDoInASmallOne)
{
    // The look-ups below ask for "entry_7.txt" while the disk has "Entry_7.Txt", so each one
    // misses as spelt and needs the listing.
    for (unsigned i = 0; i < 3000; ++i)
        m_folder.Write("Big/Entry_" + std::to_string(i) + ".Txt");
    m_folder.Write("Small/Entry_7.Txt");
    // Done after the writes, which change the folders' times. A time long past makes both folders
    // settled, so their listings may be kept.
    for (const char* folder : {"Big", "Small"})
        Touch(m_folder.Path() / folder, 1000000000);
    // Returns the work as a callable for the measurement. The inner function returns nothing, as
    // ASSERT_TRUE requires.
    const auto misses = [](const char* name) {
        return [name] {
            for (unsigned i = 0; i < 300; ++i)
                ASSERT_TRUE(KnFileSystemWin32::Exists(name));
        };
    };
    // Reading 3000 entries for each look-up would go far beyond the bound, while a factor of 3
    // leaves room for noise in the timing.
    EXPECT_LT(KCostRatio(misses("Big/entry_7.txt"), misses("Small/entry_7.txt")), 3.0);
    EXPECT_STREQ(KnFileSystemWin32::NativePath("Big\\entry_2999.txt").CString(), "Big/Entry_2999.Txt");
}

// A folder's listing is read again when its modification time changes; the
// reload command reads every folder again, whatever its time.
TEST_F(NativeFileSystemTest, KeptListingsFollowTheFolderAndTheReloadCommand)
{
    m_folder.Write("Few/One.txt");
    Touch(m_folder.Path() / "Few", 1000000000);
    // This miss makes the listing known. The write that follows moves the folder's time on from
    // 1000000000, and that difference causes the listing to be read again.
    EXPECT_STREQ(KnFileSystemWin32::NativePath("Few\\two.txt").CString(), "Few/two.txt");
    m_folder.Write("Few/Two.txt");
    EXPECT_STREQ(KnFileSystemWin32::NativePath("Few\\two.txt").CString(), "Few/Two.txt");

    Touch(m_folder.Path() / "Few", 1000000000);
    EXPECT_STREQ(KnFileSystemWin32::NativePath("Few\\three.txt").CString(), "Few/three.txt");
    m_folder.Write("Few/Three.txt");
    // Putting the old time back hides the new file: the folder looks unchanged, so the kept
    // listing without Three.txt goes on answering.
    Touch(m_folder.Path() / "Few", 1000000000);
    EXPECT_STREQ(KnFileSystemWin32::NativePath("Few\\three.txt").CString(), "Few/three.txt")
        << "a change that keeps the folder's time shows only after a reload";
    KnFileSystemWin32::ForgetFolderListings();
    EXPECT_STREQ(KnFileSystemWin32::NativePath("Few\\three.txt").CString(), "Few/Three.txt");
}

// Within a look-up scope each folder is looked at once: a change made from
// outside shows after the scope, one made through the file system at once.
TEST_F(NativeFileSystemTest, ALookupScopeSeesOutsideChangesAfterItAndItsOwnAtOnce)
{
    m_folder.Write("Few/One.txt");
    {
        // The first look-up fixes what the scope knows of the folder. The helper then writes
        // behind the file system's back, so the file stays unseen until the scope ends.
        const KnFileSystemWin32::KcLookupScope scope;
        EXPECT_FALSE(KnFileSystemWin32::Exists("few\\two.txt"));
        m_folder.Write("Few/Two.txt");
        EXPECT_FALSE(KnFileSystemWin32::Exists("few\\two.txt"));
        // The folder was there at the first look and is corrected; the unseen file keeps the
        // spelling asked for.
        EXPECT_STREQ(KnFileSystemWin32::NativePath("few\\two.txt").CString(), "Few/two.txt");
    }
    EXPECT_STREQ(KnFileSystemWin32::NativePath("few\\two.txt").CString(), "Few/Two.txt");

    // Scopes may nest. Both last to the end of the test, so every change below has to show while
    // they are open.
    const KnFileSystemWin32::KcLookupScope outer;
    const KnFileSystemWin32::KcLookupScope inner;
    EXPECT_FALSE(KnFileSystemWin32::Exists("few\\three.txt"));
    kiDiskFileImpl* file = KnFileSystemWin32::CreateDiskFileObject();
    // Opening makes the missing file, and the scope must drop its earlier answer that there is
    // none.
    ASSERT_TRUE(file->Open("Few\\Three.txt", 2));
    delete file;
    EXPECT_STREQ(KnFileSystemWin32::NativePath("few\\three.txt").CString(), "Few/Three.txt");
    // Makes the scope remember that "more" is missing, which CreateDirectory must then undo.
    EXPECT_STREQ(KnFileSystemWin32::NativePath("more\\x").CString(), "more/x");
    ASSERT_TRUE(KnFileSystemWin32::CreateDirectory("More"));
    EXPECT_STREQ(KnFileSystemWin32::NativePath("more\\x").CString(), "More/x");
    // A rename changes two answers, the old name that goes and the new one that comes; both are
    // checked.
    ASSERT_TRUE(KnFileSystemWin32::RenameFile("few\\one.txt", "Few\\Four.txt"));
    EXPECT_FALSE(KnFileSystemWin32::Exists("few\\one.txt"));
    EXPECT_TRUE(KnFileSystemWin32::Exists("few\\four.txt"));
    ASSERT_TRUE(KnFileSystemWin32::DeleteFile("few\\four.txt"));
    EXPECT_FALSE(KnFileSystemWin32::Exists("few\\four.txt"));
}

// A listing that still describes its folder answers for exact spellings too,
// and two spellings of one name keep their order of precedence.
TEST_F(NativeFileSystemTest, AKeptListingAnswersForExactAndFoldedSpellings)
{
    for (const char* name : {"Set/b.txt", "Set/B.TXT", "Set/Other.txt"})
        m_folder.Write(name);
    Touch(m_folder.Path() / "Set", 1000000000);
    // "b.txt" and "B.TXT" both exist and are found exactly. "b.TXT" matches neither, so the first
    // in byte order, "B.TXT", is taken. "none" comes back as asked.
    const std::pair<const char*, const char*> cases[] = {
        {"set\\b.txt", "Set/b.txt"},         {"set\\B.TXT", "Set/B.TXT"}, {"set\\b.TXT", "Set/B.TXT"},
        {"set\\OTHER.txt", "Set/Other.txt"}, {"set\\none", "Set/none"},
    };
    // The second pass opens a new scope on an unchanged folder and must give the same answers as
    // the first.
    for (int pass = 0; pass < 2; ++pass) {
        const KnFileSystemWin32::KcLookupScope scope;
        for (const auto& [asked, known] : cases)
            EXPECT_STREQ(KnFileSystemWin32::NativePath(asked).CString(), known) << asked << " pass " << pass;
        EXPECT_TRUE(KnFileSystemWin32::Exists("Set\\b.txt"));
        EXPECT_FALSE(KnFileSystemWin32::Exists("set\\none"));
    }
}

TEST_F(NativeFileSystemTest, ExistsFindsFilesDirectoriesAndWildcardMatches)
{
    m_folder.Write("Data/Ships.INI");
    m_folder.MakeFolder("Data/Empty");
    // Wildcards apply to the last component and also match folders, as "em*" does. An empty folder
    // matches nothing, not even "*". "ships" fails because the extension is part of the name, and
    // "*.ini" because only the current directory is looked at, not Data.
    struct
    {
        const char* path;
        bool exists;
    } cases[] = {
        {"data", true},          {"data\\empty", true},     {"data\\*.ini", true},
        {"DATA\\SHIPS.*", true}, {"data\\s?ips.ini", true}, {"data\\em*", true},
        {"data\\*.txt", false},  {"data\\empty\\*", false}, {"nothing\\*", false},
        {"data\\ships", false},  {"*.ini", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(KnFileSystemWin32::Exists(c.path), c.exists) << c.path;
}

// ---- searches --------------------------------------------------------------

class NativeSearchTest : public NativeFileSystemTest
{
protected:
    // The base sets up the folder and enters it, so it must run before any file is written. The
    // folder dir.ini has a name that fits a file pattern, which shows whether searches tell files
    // from folders.
    void SetUp() override
    {
        NativeFileSystemTest::SetUp();
        // Made out of order, so that the order found is not the order made.
        for (const char* file : {"data/zeta.ini", "data/B.INI", "data/a.ini", "data/notes.txt", "data/Sub/inner.ini",
                                 "data/Sub/deeper/last.ini", "data/dir.ini/hidden.ini", "top.ini"})
            m_folder.Write(file);
        m_folder.MakeFolder("data/Empty");
    }
};

TEST_F(NativeSearchTest, FilesComeSortedBehindThePatternsDirectoryPart)
{
    using tList = std::vector<std::string>;
    // The directory part is repeated as the caller wrote it, separator included, while file names
    // come as on disk. Order is by bytes, so "B.INI" precedes "a.ini". The folder dir.ini is left
    // out.
    EXPECT_EQ(Strings(KnFileSystemWin32::FindFiles("data\\*.ini", false)),
              (tList{"data\\B.INI", "data\\a.ini", "data\\zeta.ini"}));
    EXPECT_EQ(Strings(KnFileSystemWin32::FindFiles("DATA/*.INI", false)),
              (tList{"DATA/B.INI", "DATA/a.ini", "DATA/zeta.ini"}));
    EXPECT_EQ(Strings(KnFileSystemWin32::FindFiles("*.ini", false)), (tList{"top.ini"}));
    // "?" stands for exactly one character, so zeta.ini does not match.
    EXPECT_EQ(Strings(KnFileSystemWin32::FindFiles("data\\?.ini", false)), (tList{"data\\B.INI", "data\\a.ini"}));
    EXPECT_EQ(Strings(KnFileSystemWin32::FindFiles("data\\NOTES.TXT", false)), (tList{"data\\notes.txt"}));
    EXPECT_TRUE(Strings(KnFileSystemWin32::FindFiles("missing\\*", false)).empty());
    // Nothing follows the separator, and an empty pattern matches no file.
    EXPECT_TRUE(Strings(KnFileSystemWin32::FindFiles("data\\", false)).empty());

    KcString absolute = Here() + "/data/*.txt";
    EXPECT_EQ(Strings(KnFileSystemWin32::FindFiles(absolute, false)),
              (tList{std::string(Here().CString()) + "/data/notes.txt"}));
}

TEST_F(NativeSearchTest, RecursiveFilesFollowTheirParentsInSortedFolderOrder)
{
    using tList = std::vector<std::string>;
    // A folder's own matches come first, then its subfolders one by one in byte order: Empty, Sub
    // with deeper inside it, dir.ini. Folders are entered whether or not their names fit the
    // pattern.
    EXPECT_EQ(Strings(KnFileSystemWin32::FindFiles("data\\*.ini", true)),
              (tList{"data\\B.INI", "data\\a.ini", "data\\zeta.ini", "data\\Sub\\inner.ini",
                     "data\\Sub\\deeper\\last.ini", "data\\dir.ini\\hidden.ini"}));
    // Without a directory part the search starts in the current directory, and the names it builds
    // are joined with backslashes.
    EXPECT_EQ(Strings(KnFileSystemWin32::FindFiles("last.ini", true)), (tList{"data\\Sub\\deeper\\last.ini"}));
}

TEST_F(NativeSearchTest, RecursionDoesNotFollowLinkedFolders)
{
    // The link leads back to the top of the tree, so following it would find the same files again
    // and again. The 7 are top.ini and the six .ini files below data.
    fs::create_directory_symlink(m_folder.Path(), m_folder.Path() / "data/Sub/loop");
    std::vector<std::string> found = Strings(KnFileSystemWin32::FindFiles("*.ini", true));
    EXPECT_EQ(found.size(), 7u);
}

TEST_F(NativeSearchTest, DirectoriesComeAsFullNames)
{
    using tList = std::vector<std::string>;
    std::string here = Here().CString();
    // Unlike files, folders are reported from the root, even for a relative pattern.
    EXPECT_EQ(Strings(KnFileSystemWin32::FindDirectories("*", false)), (tList{here + "\\data"}));
    EXPECT_EQ(Strings(KnFileSystemWin32::FindDirectories("data\\*", false)),
              (tList{here + "\\data\\Empty", here + "\\data\\Sub", here + "\\data\\dir.ini"}));
    EXPECT_EQ(Strings(KnFileSystemWin32::FindDirectories("data\\*.ini", false)), (tList{here + "\\data\\dir.ini"}));
    // A pattern that is already absolute keeps its directory part and its forward slashes; "s*"
    // finds "Sub" because case is ignored.
    EXPECT_EQ(Strings(KnFileSystemWin32::FindDirectories(Here() + "/data/s*", false)), (tList{here + "/data/Sub"}));
    // dir.ini comes first as a match in data itself. Sub does not match but is still searched,
    // which yields deeper.
    EXPECT_EQ(Strings(KnFileSystemWin32::FindDirectories("data\\d*", true)),
              (tList{here + "\\data\\dir.ini", here + "\\data\\Sub\\deeper"}));

    // Every name found is one the file system knows.
    for (const std::string& name : Strings(KnFileSystemWin32::FindDirectories("data\\*", true)))
        EXPECT_TRUE(KnFileSystemWin32::Exists(name.c_str())) << name;
}

TEST_F(NativeSearchTest, DirectoryContentsAreTheFilesOfTheCurrentDirectory)
{
    using tList = std::vector<std::string>;
    // Names come bare, without a path, and the folder data is not listed.
    EXPECT_EQ(Strings(KnFileSystemWin32::DirectoryContents()), (tList{"top.ini"}));
    ASSERT_TRUE(KnFileSystemWin32::SetCurrentDirectory("DATA"));
    EXPECT_EQ(Strings(KnFileSystemWin32::DirectoryContents()), (tList{"B.INI", "a.ini", "notes.txt", "zeta.ini"}));
}

TEST_F(NativeFileSystemTest, ThereAreNoCdDrives)
{
    EXPECT_EQ(KnFileSystemWin32::FindCDDrives().Count(), 0u);
}

// ---- changing the file system ----------------------------------------------

TEST_F(NativeFileSystemTest, CurrentDirectoryFollowsSetCurrentDirectory)
{
    m_folder.MakeFolder("Data/Sub");
    EXPECT_STREQ(KnFileSystemWin32::CurrentDirectory().CString(), m_here.c_str());
    // The directory is then reported as spelt on disk, not as asked for.
    ASSERT_TRUE(KnFileSystemWin32::SetCurrentDirectory("data\\SUB"));
    EXPECT_STREQ(KnFileSystemWin32::CurrentDirectory().CString(), (m_here / "Data/Sub").c_str());
    // A failed change must leave the directory alone; two steps up lead back to the start only if
    // it did.
    EXPECT_FALSE(KnFileSystemWin32::SetCurrentDirectory("nowhere"));
    ASSERT_TRUE(KnFileSystemWin32::SetCurrentDirectory("..\\.."));
    EXPECT_STREQ(KnFileSystemWin32::CurrentDirectory().CString(), m_here.c_str());
}

TEST_F(NativeFileSystemTest, DirectoriesAreCreatedOnceAndDeletedOnlyWhenEmpty)
{
    m_folder.MakeFolder("Data");
    EXPECT_TRUE(KnFileSystemWin32::CreateDirectory("data\\Saves"));
    EXPECT_TRUE(fs::is_directory(m_folder.Path() / "Data/Saves"));
    // The name resolves to the existing "Saves", so no second folder differing only in case is
    // made.
    EXPECT_FALSE(KnFileSystemWin32::CreateDirectory("DATA\\saves"));
    // Only the last component is created, never a missing parent.
    EXPECT_FALSE(KnFileSystemWin32::CreateDirectory("missing\\saves"));

    m_folder.Write("Data/Saves/slot.sav");
    // Refused while slot.sav is inside. DeleteFile must refuse the folder as well, so neither call
    // can take the file along.
    EXPECT_FALSE(KnFileSystemWin32::DeleteDirectory("data\\saves"));
    EXPECT_FALSE(KnFileSystemWin32::DeleteFile("data\\saves"));
    EXPECT_TRUE(KnFileSystemWin32::DeleteFile("DATA\\SAVES\\SLOT.SAV"));
    EXPECT_FALSE(KnFileSystemWin32::DeleteFile("data\\saves\\slot.sav"));
    EXPECT_TRUE(KnFileSystemWin32::DeleteDirectory("data\\saves"));
    EXPECT_FALSE(fs::exists(m_folder.Path() / "Data/Saves"));
    EXPECT_FALSE(KnFileSystemWin32::DeleteDirectory("data\\saves"));
}

TEST_F(NativeFileSystemTest, RenameMovesAndReplaces)
{
    m_folder.Write("Saves/New.tmp", "newer");
    m_folder.Write("Saves/Slot.sav", "old");
    // The target resolves to the existing Slot.sav, which is replaced rather than joined by a
    // second spelling. The size tells which content survived: 5 bytes for "newer", 3 for "old".
    EXPECT_TRUE(KnFileSystemWin32::RenameFile("saves\\new.tmp", "SAVES\\slot.sav"));
    EXPECT_FALSE(fs::exists(m_folder.Path() / "Saves/New.tmp"));
    EXPECT_EQ(fs::file_size(m_folder.Path() / "Saves/Slot.sav"), 5u);
    // No file has this name yet, so the new spelling is used as given.
    EXPECT_TRUE(KnFileSystemWin32::RenameFile("saves\\slot.sav", "saves\\Moved.sav"));
    EXPECT_TRUE(fs::exists(m_folder.Path() / "Saves/Moved.sav"));
    EXPECT_FALSE(KnFileSystemWin32::RenameFile("saves\\slot.sav", "saves\\other.sav"));
}

// The size read on opening stands in for the system's until a write.
TEST_F(NativeFileSystemTest, ADiskFileSizeFollowsItsOwnWrites)
{
    m_folder.Write("Grow.bin", "hello");
    const auto on_disk = fs::file_size(m_folder.Path() / "Grow.bin");
    kiDiskFileImpl* file = KnFileSystemWin32::CreateDiskFileObject();
    // Opened with both flags the file keeps its content; reopened further down with 2 alone it is
    // emptied.
    ASSERT_TRUE(file->Open("grow.bin", 2 | 4));
    EXPECT_EQ(file->Size(), on_disk);
    // Seeking to the old size puts the write at the end. The size must then grow by 3 instead of
    // staying at the value read on opening.
    EXPECT_EQ(file->Seek(static_cast<unsigned>(on_disk)), on_disk);
    ASSERT_EQ(file->Write("abc", 3), 3u);
    EXPECT_EQ(file->Size(), on_disk + 3);
    ASSERT_TRUE(file->Close());
    // A closed file reports 0, and the reopened one must not bring back the size remembered from
    // before.
    EXPECT_EQ(file->Size(), 0u);
    ASSERT_TRUE(file->Open("grow.bin", 2));
    EXPECT_EQ(file->Size(), 0u);
    delete file;
}

TEST(NativeFileSystemFactoryTest, MakesAClosedDiskFile)
{
    kiDiskFileImpl* file = KnFileSystemWin32::CreateDiskFileObject();
    ASSERT_NE(file, nullptr);
    // Closing what was never opened reports failure. The object belongs to the caller, who deletes
    // it.
    EXPECT_FALSE(file->Close());
    EXPECT_EQ(file->Size(), 0u);
    delete file;
}
}  // namespace

TEST(NativeFileSystemNames, ANameStaysBelowItsDirectoryOnlyWithPlainComponents)
{
    // A name needs one leading separator and then non-empty components. Dots are harmless within a
    // longer component: "..a", "..." and "a." are ordinary names.
    for (const char* name : {"/a", "/a/b.ini", "\\a\\b", "/..a", "/a/...", "/a/..b/c.", "/.hidden", "/a./b"})
        EXPECT_TRUE(KnFileSystemWin32::IsBelowDirectory(name)) << name;
    // Refused are names without a leading separator, empty components from doubled or trailing
    // separators, and "." or ".." as a whole component. Both separators count, so "/a/..\\b" is
    // caught although it mixes them.
    for (const char* name : {"", "a", "a/b", "..", "/", "//a", "/a//b", "/a/", "/.", "/..", "/./a", "/a/.", "/a/../b",
                             "\\..\\a", "/a\\..", "/a/..\\b", "\\\\a", "/a\\\\b"})
        EXPECT_FALSE(KnFileSystemWin32::IsBelowDirectory(name)) << name;
}
