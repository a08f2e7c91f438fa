#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <iterator>
#include <string>

#include "FileTesting.h"
#include "engine/resources/DiskFile.h"

namespace fs = std::filesystem;

namespace
{

class DiskFileTest : public ::testing::Test
{
protected:
    KcString Name(const std::string& relative) const { return folder.Path(relative).c_str(); }

    bool Write(const std::string& bytes) { return file.Write(bytes.data(), static_cast<unsigned>(bytes.size())); }

    std::string Read(unsigned count)
    {
        std::string bytes(count, '\0');
        EXPECT_TRUE(file.Read(bytes.data(), count));
        return bytes;
    }

    KcTempFolder folder;
    KcDiskFile file;
};
}  // namespace

TEST_F(DiskFileTest, OpenRejectsBadArguments)
{
    folder.WriteBytes("present", "abc");
    struct
    {
        const char* relative;
        unsigned mode;
    } const cases[] = {
        {nullptr, read_mode},  // empty name
        {"present", 0},
        {"present", KiFile::mode_read | KiFile::mode_write},
        {"present", KiFile::mode_read | KiFile::mode_append},
        {"present", KiFile::mode_append},
    };
    for (const auto& c : cases) {
        const KcString name = c.relative ? Name(c.relative) : KcString();
        EXPECT_EQ(ErrorOf([&] { EXPECT_FALSE(file.Open(name, c.mode)); }), error_file_bad_argument) << c.mode;
        EXPECT_FALSE(file.IsOpen());
    }
    ASSERT_TRUE(file.Open(Name("present"), read_mode));
    EXPECT_EQ(ErrorOf([&] { EXPECT_FALSE(file.Open(Name("present"), read_mode)); }), error_file_already_open);
    EXPECT_TRUE(file.IsReading());
}

TEST_F(DiskFileTest, MissingFileFailsToOpenButKeepsItsName)
{
    const KcString name = Name("missing.txt");
    EXPECT_EQ(ErrorOf([&] { EXPECT_FALSE(file.Open(name, read_mode)); }), error_file_native_open_failed);
    EXPECT_FALSE(file.IsOpen());
    EXPECT_TRUE(file.Eof());
    EXPECT_EQ(file.Filename(), name);
    EXPECT_EQ(ErrorOf([&] { EXPECT_FALSE(file.Close()); }), error_file_not_open);
}

TEST_F(DiskFileTest, WriteSeekReadRoundTrip)
{
    const KcString name = Name("round.bin");
    ASSERT_TRUE(file.Open(name, write_mode));
    EXPECT_TRUE(file.IsWriting());
    EXPECT_FALSE(file.IsReading());
    EXPECT_EQ(file.Filename(), name);
    EXPECT_TRUE(Write("hello"));
    EXPECT_TRUE(file.Seek(1, KiFile::FromStart));
    EXPECT_TRUE(Write("E"));
    EXPECT_EQ(file.Where(), 2u);
    EXPECT_EQ(file.Size(), 5u);
    char byte = 0;
    EXPECT_EQ(ErrorOf([&] { EXPECT_FALSE(file.Read(&byte, 1)); }), error_file_opened_for_writing);
    EXPECT_TRUE(file.Close());
    EXPECT_TRUE(file.Filename().IsEmpty());
    EXPECT_EQ(folder.ReadBytes("round.bin"), "hEllo");

    ASSERT_TRUE(file.Open(name, read_mode));
    EXPECT_EQ(file.Size(), 5u);
    EXPECT_FALSE(file.Eof());
    EXPECT_TRUE(file.Seek(-3, KiFile::FromEnd));
    EXPECT_EQ(Read(3), "llo");
    EXPECT_TRUE(file.Eof());
    EXPECT_EQ(ErrorOf([&] { EXPECT_FALSE(file.Read(&byte, 1)); }), error_file_short_read);
    EXPECT_EQ(file.Where(), 5u);
    EXPECT_EQ(ErrorOf([&] { EXPECT_FALSE(Write("x")); }), error_file_not_opened_for_writing);
}

TEST_F(DiskFileTest, ShortReadStopsWhereTheFileEnds)
{
    folder.WriteBytes("short", "abcdef");
    ASSERT_TRUE(file.Open(Name("short"), read_mode));
    ASSERT_TRUE(file.Seek(4, KiFile::FromStart));
    char out[8] = {};
    EXPECT_EQ(ErrorOf([&] { EXPECT_FALSE(file.Read(out, 8)); }), error_file_short_read);
    EXPECT_EQ(std::string(out, 2), "ef");
    EXPECT_EQ(file.Where(), 6u);
    EXPECT_TRUE(file.Eof());
}

TEST_F(DiskFileTest, WriteEmptiesAnExistingFileAndAppendKeepsIt)
{
    folder.WriteBytes("log", "abc");
    ASSERT_TRUE(file.Open(Name("log"), append_mode));
    EXPECT_EQ(file.Size(), 3u);
    EXPECT_EQ(file.Where(), 3u);
    EXPECT_TRUE(Write("de"));
    EXPECT_EQ(file.Size(), 5u);
    EXPECT_TRUE(file.Close());
    EXPECT_EQ(folder.ReadBytes("log"), "abcde");

    ASSERT_TRUE(file.Open(Name("log"), write_mode));
    EXPECT_EQ(file.Size(), 0u);
    EXPECT_TRUE(file.Eof());
    EXPECT_TRUE(file.Close());
    EXPECT_EQ(folder.ReadBytes("log"), "");
}

TEST_F(DiskFileTest, EmptyFileIsAtEndAtOnce)
{
    folder.WriteBytes("empty", "");
    ASSERT_TRUE(file.Open(Name("empty"), read_mode));
    EXPECT_TRUE(file.Eof());
    char byte = 0;
    EXPECT_EQ(ErrorOf([&] { EXPECT_FALSE(file.Read(&byte, 1)); }), error_file_short_read);
}

TEST_F(DiskFileTest, SeekIsClampedIntoTheFile)
{
    folder.WriteBytes("ten", "0123456789");
    ASSERT_TRUE(file.Open(Name("ten"), read_mode));
    EXPECT_EQ(ErrorOf([&] { EXPECT_FALSE(file.Seek(-5, KiFile::FromStart)); }), error_file_bad_seek);
    EXPECT_EQ(file.Where(), 0u);
    EXPECT_EQ(ErrorOf([&] { EXPECT_FALSE(file.Seek(11, KiFile::FromStart)); }), error_file_bad_seek);
    EXPECT_EQ(file.Where(), 10u);
    EXPECT_TRUE(file.Eof());
    EXPECT_TRUE(file.Seek(-4, KiFile::FromCurrent));
    EXPECT_FALSE(file.Eof());
    EXPECT_EQ(Read(2), "67");
    const auto origin = static_cast<KiFile::Position>(7);
    EXPECT_EQ(ErrorOf([&] { EXPECT_FALSE(file.Seek(0, origin)); }), error_file_bad_argument);
    EXPECT_EQ(file.Where(), 8u);
}

TEST_F(DiskFileTest, ClosedFileRefusesEverything)
{
    char byte = 0;
    EXPECT_EQ(ErrorOf([&] { EXPECT_FALSE(file.Read(&byte, 1)); }), error_file_not_open);
    EXPECT_EQ(ErrorOf([&] { EXPECT_FALSE(file.Write(&byte, 1)); }), error_file_not_open);
    EXPECT_EQ(ErrorOf([&] { EXPECT_FALSE(file.Seek(0, KiFile::FromStart)); }), error_file_not_open);
    EXPECT_EQ(ErrorOf([&] { EXPECT_EQ(file.Size(), 0u); }), error_file_not_open);
    EXPECT_EQ(ErrorOf([&] { EXPECT_EQ(file.Where(), 0u); }), error_file_not_open);
}

TEST_F(DiskFileTest, WindowsStyleNamesOpenTheExistingFile)
{
    folder.WriteBytes("Data/Sub/File.TXT", "found");
    const KcString name = Name("").CString() + KcString("DATA\\sub\\file.txt");
    ASSERT_TRUE(file.Open(name, read_mode));
    EXPECT_EQ(file.Filename(), name);
    EXPECT_EQ(Read(5), "found");
}

TEST_F(DiskFileTest, DestructorClosesAndKeepsWhatWasWritten)
{
    {
        KcDiskFile local;
        ASSERT_TRUE(local.Open(Name("kept"), write_mode));
        ASSERT_TRUE(local.Write("12345", 5));
    }
    EXPECT_EQ(folder.ReadBytes("kept"), "12345");
}

TEST_F(DiskFileTest, WritesGatherUntilTheBufferFillsASeekOrTheClose)
{
    ASSERT_TRUE(file.Open(Name("gathered"), write_mode));
    for (char c : std::string("line\n"))
        ASSERT_TRUE(file.Write(&c, 1));
    EXPECT_EQ(folder.ReadBytes("gathered"), "");
    EXPECT_EQ(file.Size(), 5u);
    ASSERT_TRUE(file.Seek(0, KiFile::FromEnd));
    EXPECT_EQ(folder.ReadBytes("gathered"), "line\n");

    const std::string block(KcDiskFile::write_buffer_size - 1, 'b');
    ASSERT_TRUE(Write(block));
    EXPECT_EQ(folder.ReadBytes("gathered"), "line\n");
    ASSERT_TRUE(Write("xy"));
    EXPECT_EQ(folder.ReadBytes("gathered"), "line\n" + block);
    EXPECT_EQ(file.Size(), block.size() + 7);
    EXPECT_TRUE(file.Close());
    EXPECT_EQ(folder.ReadBytes("gathered"), "line\n" + block + "xy");
}

// A full disk: every way the buffer goes out reports the lost bytes.
TEST_F(DiskFileTest, AWriteTheSystemRefusesIsReportedWhenTheBufferGoesOut)
{
    const std::string block(KcDiskFile::write_buffer_size, 'b');
    const std::function<bool(KiFile&)> sends[] = {
        [](KiFile& full) { return full.Write("small", 5) && full.Close(); },
        [](KiFile& full) { return full.Write("small", 5) && static_cast<KcDiskFile&>(full).Sync(); },
        [](KiFile& full) { return full.Write("small", 5) && full.Seek(0, KiFile::FromStart); },
        [&block](KiFile& full) { return full.Write(block.data(), static_cast<unsigned>(block.size())); },
    };
    for (const auto& send : sends) {
        KcDiskFile full;
        ASSERT_TRUE(full.Open("/dev/full", write_mode));
        EXPECT_EQ(ErrorOf([&] { EXPECT_FALSE(send(full)); }), error_file_short_write);
        EXPECT_EQ(full.Where(), 0u);
        full.Close();
        EXPECT_FALSE(full.IsOpen());
    }
}

namespace
{
class ReplaceDiskFileTest : public DiskFileTest
{
protected:
    bool Replace(const std::string& relative, const std::string& content)
    {
        return KReplaceDiskFile(Name(relative), [&content](KiFile& out) {
            return out.Write(content.data(), static_cast<unsigned>(content.size()));
        });
    }

    static fs::perms Permissions(const fs::path& path) { return fs::status(path).permissions(); }
};
}  // namespace

// The link stays a link, and the file it leads to gets the new content with
// its own permissions.
TEST_F(ReplaceDiskFileTest, ALinkedFileIsReplacedWhereItLiesAndKeepsItsPermissions)
{
    folder.WriteBytes("real/target.ini", "old");
    fs::permissions(folder.Path("real/target.ini"), fs::perms::owner_read | fs::perms::owner_write);
    struct
    {
        const char* name;
        std::string link;
    } const links[] = {
        {"relative.ini", "real/target.ini"},
        {"absolute.ini", folder.Path("real/target.ini")},
        {"chained.ini", "relative.ini"},
    };
    for (const auto& l : links)
        fs::create_symlink(l.link, folder.Path(l.name));
    for (const auto& l : links) {
        ASSERT_TRUE(Replace(l.name, l.name)) << l.name;
        EXPECT_TRUE(fs::is_symlink(folder.Path(l.name)));
        EXPECT_EQ(fs::read_symlink(folder.Path(l.name)), l.link);
        EXPECT_EQ(folder.ReadBytes("real/target.ini"), l.name);
        EXPECT_EQ(Permissions(folder.Path("real/target.ini")), fs::perms::owner_read | fs::perms::owner_write);
        EXPECT_EQ(std::distance(fs::directory_iterator(folder.Path("real")), fs::directory_iterator()), 1);
    }
}

TEST_F(ReplaceDiskFileTest, APlainFileKeepsItsPermissionsAndANewOneIsMade)
{
    folder.WriteBytes("shared.ini", "old");
    const fs::perms shared = fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;
    fs::permissions(folder.Path("shared.ini"), shared);
    ASSERT_TRUE(Replace("shared.ini", "new"));
    EXPECT_EQ(folder.ReadBytes("shared.ini"), "new");
    EXPECT_EQ(Permissions(folder.Path("shared.ini")), shared);

    ASSERT_TRUE(Replace("fresh.ini", "made"));
    EXPECT_EQ(folder.ReadBytes("fresh.ini"), "made");
    EXPECT_FALSE(folder.Exists("fresh.ini.tmp"));
}

// Each failure leaves the old file, or no file, and a code to report.
TEST_F(ReplaceDiskFileTest, AFailedReplacementKeepsTheOldFileAndSaysSo)
{
    folder.WriteBytes("kept.ini", "old");
    fs::create_symlink("loop-b.ini", folder.Path("loop-a.ini"));
    fs::create_symlink("loop-a.ini", folder.Path("loop-b.ini"));
    folder.MakeFolder("blocked.ini.tmp");
    folder.WriteBytes("blocked.ini", "old");
    fs::create_symlink("/dev/full", folder.Path("full.ini.tmp"));
    folder.WriteBytes("full.ini", "old");
    const auto refused = [](KiFile&) { return false; };
    EXPECT_EQ(ErrorOf([&] { EXPECT_FALSE(KReplaceDiskFile(Name("kept.ini"), refused)); }), error_file_replace_failed);
    for (const char* name : {"loop-a.ini", "blocked.ini", "full.ini", "missing/x.ini"})
        EXPECT_EQ(ErrorOf([&] { EXPECT_FALSE(Replace(name, "new")); }), error_file_replace_failed) << name;
    for (const char* name : {"kept.ini", "blocked.ini", "full.ini"})
        EXPECT_EQ(folder.ReadBytes(name), "old") << name;
    EXPECT_FALSE(folder.Exists("kept.ini.tmp"));
    EXPECT_TRUE(fs::is_symlink(folder.Path("loop-a.ini")));
}
