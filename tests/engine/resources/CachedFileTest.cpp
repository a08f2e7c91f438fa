/*
 * Exercises KcCachedFile through open, read, seek, write and close, with a fresh temporary folder
 * and a closed file object for each test. A test puts known bytes on disk, or none, opens them by
 * full path and compares size, position and content. Refusals are checked twice over: the call
 * must return false and ErrorOf must yield the matching error code.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "FileTesting.h"
#include "engine/resources/CachedFile.h"

namespace
{

class CachedFileTest : public ::testing::Test
{
protected:
    KcString Name(const std::string& relative) const { return folder.Path(relative).c_str(); }

    KcTempFolder folder;
    KcCachedFile file;
};
}  // namespace

TEST_F(CachedFileTest, HoldsTheWholeFileInMemory)
{
    folder.WriteBytes("table.csv", "a,b\r\nc,d\r\n");
    ASSERT_TRUE(file.Open(Name("table.csv"), read_mode));
    EXPECT_TRUE(file.IsOpen() && file.IsReading());
    EXPECT_FALSE(file.IsWriting() || file.Eof());
    EXPECT_EQ(file.Size(), 10u);
    // The name is gone before the first read, so neither the reads nor the seek back to 0 can open
    // it again.
    std::filesystem::remove(folder.Path("table.csv"));

    char out[10] = {};
    // Offset 5 starts the second row, since the first takes bytes 0 to 4 with its CR LF. Reading 5
    // more ends at 10, the size, so Eof holds without a failed read.
    EXPECT_TRUE(file.Seek(5, KiFile::FromStart));
    EXPECT_TRUE(file.Read(out, 5));
    EXPECT_EQ(std::string(out, 5), "c,d\r\n");
    EXPECT_TRUE(file.Eof());
    EXPECT_TRUE(file.Seek(0, KiFile::FromStart));
    EXPECT_TRUE(file.Read(out, 3));
    EXPECT_EQ(std::string(out, 3), "a,b");
    EXPECT_EQ(ErrorOf([&] { EXPECT_FALSE(file.Write("x", 1)); }), error_file_not_opened_for_writing);
}

TEST_F(CachedFileTest, OpenChecksArgumentsFirst)
{
    folder.WriteBytes("present", "abc");
    struct
    {
        const char* relative;
        unsigned mode;
    } const cases[] = {
        {nullptr, read_mode},
        {"present", 0},
        {"present", KiFile::mode_read | KiFile::mode_write},
        {"present", KiFile::mode_read | KiFile::mode_append},
    };
    for (const auto& c : cases) {
        // The null entry gives a default-constructed name with a good mode. The other rows name an
        // existing file, so only their mode can be at fault.
        const KcString name = c.relative ? Name(c.relative) : KcString();
        EXPECT_EQ(ErrorOf([&] { EXPECT_FALSE(file.Open(name, c.mode)); }), error_file_bad_argument) << c.mode;
        EXPECT_FALSE(file.IsOpen());
    }
    ASSERT_TRUE(file.Open(Name("present"), read_mode));
    // The refused second open must leave the first one intact, hence the size check after it.
    EXPECT_EQ(ErrorOf([&] { EXPECT_FALSE(file.Open(Name("present"), read_mode)); }), error_file_already_open);
    EXPECT_EQ(file.Size(), 3u);
}

TEST_F(CachedFileTest, MissingFileLeavesTheDiskFileCode)
{
    EXPECT_EQ(ErrorOf([&] { EXPECT_FALSE(file.Open(Name("missing"), read_mode)); }), error_file_native_open_failed);
    EXPECT_FALSE(file.IsOpen());
}

TEST_F(CachedFileTest, EmptyFileOpensAtItsEnd)
{
    folder.WriteBytes("empty", "");
    ASSERT_TRUE(file.Open(Name("empty"), read_mode));
    EXPECT_TRUE(file.Eof());
    EXPECT_EQ(file.Size(), 0u);
    char byte = 0;
    EXPECT_EQ(ErrorOf([&] { EXPECT_FALSE(file.Read(&byte, 1)); }), error_file_short_read);
}

TEST_F(CachedFileTest, ClosesAndOpensAgain)
{
    folder.WriteBytes("first", "one");
    folder.WriteBytes("second", "second");
    ASSERT_TRUE(file.Open(Name("first"), read_mode));
    EXPECT_TRUE(file.Close());
    EXPECT_FALSE(file.IsOpen() || file.IsReading());
    EXPECT_TRUE(file.Eof());
    EXPECT_EQ(ErrorOf([&] { EXPECT_FALSE(file.Close()); }), error_file_not_open);
    ASSERT_TRUE(file.Open(Name("second"), read_mode));
    // A size of 6, not 3 or 9, shows that nothing of the first file is left.
    EXPECT_EQ(file.Size(), 6u);
}

TEST_F(CachedFileTest, WindowsStyleNamesOpenTheExistingFile)
{
    folder.WriteBytes("Scripts/Intro.INI", "[Class]");
    // Both the letter case and the separator differ from the path on disk.
    ASSERT_TRUE(file.Open(KcString(folder.Path("").c_str()) + "scripts\\intro.ini", read_mode));
    EXPECT_EQ(file.Size(), 7u);
}

// Opened for writing it empties the disk file, starts empty and never writes
// back.
TEST_F(CachedFileTest, WriteModeStartsEmptyAndWritesNothingBack)
{
    folder.WriteBytes("scratch", "old content");
    ASSERT_TRUE(file.Open(Name("scratch"), KiFile::mode_write));
    EXPECT_TRUE(file.IsWriting());
    EXPECT_EQ(file.Size(), 0u);
    EXPECT_TRUE(file.Write("new", 3));
    EXPECT_EQ(file.Size(), 3u);
    EXPECT_TRUE(file.Close());
    EXPECT_EQ(folder.ReadBytes("scratch"), "");
}
