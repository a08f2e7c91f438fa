#include <gtest/gtest.h>

#include <string>

#include "FileTesting.h"
#include "engine/resources/DiskFile.h"

namespace
{
const unsigned read_mode = KiFile::mode_read;
const unsigned write_mode = KiFile::mode_write;
const unsigned append_mode = KiFile::mode_write | KiFile::mode_append;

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
