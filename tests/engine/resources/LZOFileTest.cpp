/*
 * Checks KcLZOFile against a separate packing tool, so that the expected bytes do not come from
 * the engine code being tested. The packed form is a four-byte little-endian length followed by a
 * block. Tests pass it in by file name, as an owned memory buffer or through another file object,
 * then read the unpacked content back with Content. In the other direction, Compress writes a file
 * that the tool unpacks. The remaining tests cover refused input, length limits, argument errors
 * and the lifetime of copies.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <string>

#include "engine/resources/FileTesting.h"
#include "engine/resources/LZOFile.h"
#include "engine/utils/Memory.h"

namespace
{

// The independent packer is built beside the test programs.
std::string LZOTool()
{
    // Resolving the link to the running program finds the tool whatever the working directory is.
    return (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "lzotool").string();
}

bool RunLZOTool(const char* action, const std::string& in, const std::string& out)
{
    // Single quotes keep blanks in the paths from splitting the arguments. A result of 0 from
    // std::system means the shell ran the command and it reported success.
    std::string command("'");
    command.append(LZOTool()).append("' ").append(action).append(" '").append(in).append("' '").append(out).append("'");
    return std::system(command.c_str()) == 0;
}

std::string RandomBytes(std::size_t n, unsigned seed)
{
    // A fixed seed gives the same bytes on each run, since the standard fixes the output of
    // mt19937. The cast keeps the low eight bits of each number.
    std::mt19937 generator(seed);
    std::string bytes(n, '\0');
    for (char& c : bytes) {
        c = static_cast<char>(generator());
    }
    return bytes;
}

// Text that packs well but is not one repeated byte.
std::string SampleContent()
{
    std::string text;
    for (int i = 0; i < 2000; ++i) {
        // The numbers run 0, 919, 838 and so on. As 7919 and 1000 share no factor, a number comes
        // back only after 1000 lines, so neighbouring lines differ while the words around the
        // number repeat.
        text += "line " + std::to_string(i * 7919 % 1000) + " of the sample\r\n";
    }
    return text;
}

std::string LittleEndian(unsigned v)
{
    // Shifts bind tighter than &, so each entry is one byte, lowest first: 1000 is 0x3E8 and gives
    // E8 03 00 00. The braces build the string from four characters, so zero bytes count towards
    // its length.
    return {char(v & 0xFF), char(v >> 8 & 0xFF), char(v >> 16 & 0xFF), char(v >> 24 & 0xFF)};
}

std::string Content(KcLZOFile& file)
{
    // The rewind makes the result independent of where earlier reads stopped. The position is
    // moved, so a test that checks Where must do so before calling this.
    std::string content(file.Size(), '\0');
    EXPECT_TRUE(file.Seek(0, KiFile::FromStart));
    EXPECT_TRUE(file.Read(content.data(), file.Size()));
    return content;
}

// An LZO file holding content, as a memory file holding it hands it over.
class KcContentLZOFile : public KcLZOFile
{
public:
    // The temporary memory file is destroyed once the base constructor has finished. The base must
    // therefore hold content of its own, which CopyOfAMemoryFileOutlivesItsSource checks.
    explicit KcContentLZOFile(const std::string& content) : KcLZOFile(Source(content).File()) {}

private:
    // Static because it runs before the base class exists.
    static KcMemoryFileOver Source(const std::string& content) { return KcMemoryFileOver(content); }
};

class LZOFileTest : public testing::Test
{
protected:
    // The packed form of content, made by the independent tool.
    std::string PackedByTool(const std::string& content)
    {
        // Both file names are reused, so each call overwrites the files of the one before. Tests
        // keep the returned bytes, not the path.
        m_folder.WriteBytes("plain", content);
        EXPECT_TRUE(RunLZOTool("pack", m_folder.Path("plain"), m_folder.Path("packed")));
        return m_folder.ReadBytes("packed");
    }

    // Opens the file over a copy of bytes that it owns and must free.
    static bool OpenOwned(KcLZOFile& file, const std::string& bytes)
    {
        // The extra byte keeps the allocation from being zero bytes long for empty input. Nothing
        // here frees the buffer when Open fails, so the file has to take ownership on that path
        // too.
        void* data = KcMemory::Allocate(bytes.size() + 1);
        std::memcpy(data, bytes.data(), bytes.size());
        return file.Open(data, KiFile::mode_read, static_cast<unsigned>(bytes.size()), true);
    }

    KcString PathOf(const char* relative) const { return KcString(m_folder.Path(relative).c_str()); }

    KcTempFolder m_folder;
};

TEST_F(LZOFileTest, FileWrittenByCompressIsUnpackedByTheTool)
{
    const std::string content = SampleContent();
    KcContentLZOFile file(content);
    ASSERT_TRUE(file.Compress(PathOf("out.lzo")));
    const std::string packed = m_folder.ReadBytes("out.lzo");
    // The header holds the unpacked size, not the size of the block.
    EXPECT_EQ(packed.substr(0, 4), LittleEndian(static_cast<unsigned>(content.size())));
    EXPECT_LT(packed.size(), content.size());
    ASSERT_TRUE(RunLZOTool("unpack", m_folder.Path("out.lzo"), m_folder.Path("out.txt")));
    EXPECT_EQ(m_folder.ReadBytes("out.txt"), content);
    EXPECT_EQ(Content(file), content) << "Compress must leave the content alone";
}

TEST_F(LZOFileTest, FileWrittenByTheToolOpensByName)
{
    const std::string content = SampleContent();
    m_folder.WriteBytes("in.lzo", PackedByTool(content));
    KcLZOFile file;
    ASSERT_TRUE(file.Open(PathOf("in.lzo"), KiFile::mode_read));
    EXPECT_TRUE(file.IsReading());
    EXPECT_FALSE(file.IsWriting());
    EXPECT_EQ(Content(file), content);
    EXPECT_TRUE(file.Close());
    EXPECT_FALSE(file.IsOpen());
}

TEST_F(LZOFileTest, TenBytesOpenAsAReadOnlyMemoryFileOfLengthTen)
{
    const std::string packed = PackedByTool("0123456789");
    ASSERT_EQ(packed.substr(0, 4), LittleEndian(10));
    KcLZOFile file;
    ASSERT_TRUE(OpenOwned(file, packed));
    EXPECT_EQ(file.Size(), 10u);
    EXPECT_EQ(Content(file), "0123456789");
    // The inner expectation checks the returned result and the outer one the error code; the tests
    // below use the same pattern.
    EXPECT_EQ(ErrorOf([&] { EXPECT_FALSE(file.Write("x", 1)); }), error_file_not_opened_for_writing);
}

TEST_F(LZOFileTest, EmptyContentOpensEmpty)
{
    KcLZOFile file;
    // Packed empty content is not an empty file: this opens, while DamagedFilesDoNotOpen expects
    // zero bytes to be refused.
    ASSERT_TRUE(OpenOwned(file, PackedByTool("")));
    EXPECT_EQ(file.Size(), 0u);
    EXPECT_TRUE(file.Eof());
}

TEST_F(LZOFileTest, ThousandEqualBytesGiveTheLengthHeader)
{
    const std::string content(1000, 'a');
    KcContentLZOFile file(content);
    ASSERT_TRUE(file.Compress(PathOf("a.lzo")));
    // 1000 is 0x3E8, lowest byte first. The explicit length 4 is needed because the literal would
    // otherwise end at its first zero byte.
    EXPECT_EQ(m_folder.ReadBytes("a.lzo").substr(0, 4), std::string("\xE8\x03\x00\x00", 4));
    ASSERT_TRUE(RunLZOTool("unpack", m_folder.Path("a.lzo"), m_folder.Path("a.txt")));
    EXPECT_EQ(m_folder.ReadBytes("a.txt"), content);
}

TEST_F(LZOFileTest, ContentThatDoesNotPackIsNotWritten)
{
    // Large random content also runs the packer to its worst case, which
    // must fit the output buffer.
    for (std::size_t n : {std::size_t(16), std::size_t(300000)}) {
        KcContentLZOFile file(RandomBytes(n, 7));
        EXPECT_FALSE(file.Compress(PathOf("random.lzo"))) << n;
        EXPECT_FALSE(m_folder.Exists("random.lzo")) << n;
    }
}

TEST_F(LZOFileTest, DamagedFilesDoNotOpen)
{
    const std::string packed = PackedByTool(SampleContent());
    const std::string block = packed.substr(4);
    const unsigned length = static_cast<unsigned>(SampleContent().size());
    struct Case
    {
        const char* what;
        std::string bytes;
    };
    // Of the wrong lengths, one that is too small belongs here. One that is too large may still
    // open, as StatedLengthIsCappedBeforeUnpacking shows.
    const Case cases[] = {
        {"block cut short", packed.substr(0, packed.size() - 3)},
        {"block cut in half", packed.substr(0, packed.size() / 2)},
        {"bytes after the block", packed + "xyz"},
        {"header smaller than the content", LittleEndian(length - 1) + block},
        {"match reaching before the start", LittleEndian(100) + std::string("\x11\xFF\xFF\x11\x00\x00", 6)},
        {"empty file", ""},
        {"header cut short", LittleEndian(length).substr(0, 3)},
        {"header alone", LittleEndian(length)},
    };
    for (const Case& c : cases) {
        KcLZOFile file;
        EXPECT_FALSE(OpenOwned(file, c.bytes)) << c.what;
        // A refused open must leave the object closed and of size 0, with no partly unpacked
        // content showing.
        EXPECT_FALSE(file.IsOpen()) << c.what;
        EXPECT_EQ(file.Size(), 0u) << c.what;
    }
}

TEST_F(LZOFileTest, StatedLengthIsCappedBeforeUnpacking)
{
    const std::string block = PackedByTool("0123456789").substr(4);
    // A length up to what the packed bytes can hold is given, and the file
    // has the length the block really unpacks to.
    KcLZOFile within;
    // The header says 20 but the block unpacks to 10 bytes, so the stated length acts as an upper
    // bound.
    ASSERT_TRUE(OpenOwned(within, LittleEndian(20) + block));
    EXPECT_EQ(within.Size(), 10u);

    // This is the first length above the ratio limit for this block. The loop adds the first
    // length above the absolute limit and the largest value the header can hold.
    const unsigned beyond_ratio = static_cast<unsigned>(block.size()) * KcLZOFile::max_unpack_ratio + 1;
    for (unsigned stated : {beyond_ratio, KcLZOFile::max_unpacked_size + 1, 0xFFFFFFFFu}) {
        KcLZOFile file;
        EXPECT_FALSE(OpenOwned(file, LittleEndian(stated) + block)) << stated;
        EXPECT_FALSE(file.IsOpen());
    }
}

TEST_F(LZOFileTest, LongRunsUnpackWithinTheRatioCap)
{
    // One byte repeated is the best packing LZO1X-1 does.
    const std::string content(4u << 20, 'z');
    // The content is 4194304 equal bytes. If max_unpack_ratio were lowered below what the packer
    // reaches here, valid files would be refused and this test would fail.
    const std::string packed = PackedByTool(content);
    KcLZOFile file;
    ASSERT_TRUE(OpenOwned(file, packed));
    EXPECT_EQ(file.Size(), content.size());
}

TEST_F(LZOFileTest, ArgumentsAreCheckedAsForDiskFiles)
{
    m_folder.WriteBytes("in.lzo", PackedByTool("0123456789"));
    const KcString name = PathOf("in.lzo");
    KcLZOFile file;
    EXPECT_EQ(ErrorOf([&] { EXPECT_FALSE(file.Open(KcString(""), KiFile::mode_read)); }), error_file_bad_argument);
    EXPECT_EQ(ErrorOf([&] { EXPECT_FALSE(file.Open(name, KiFile::mode_read | KiFile::mode_write)); }),
              error_file_bad_argument);
    EXPECT_EQ(ErrorOf([&] { EXPECT_FALSE(file.Open(name, KiFile::mode_read | KiFile::mode_append)); }),
              error_file_bad_argument);
    EXPECT_EQ(ErrorOf([&] { EXPECT_FALSE(file.Open(PathOf("missing.lzo"), 1)); }), error_file_native_open_failed);
    // The refused opens above must have left the object closed, or this one would fail as already
    // open.
    ASSERT_TRUE(file.Open(name, KiFile::mode_read));
    EXPECT_EQ(ErrorOf([&] { EXPECT_FALSE(file.Open(name, KiFile::mode_read)); }), error_file_already_open);
    EXPECT_EQ(ErrorOf([&] { EXPECT_FALSE(OpenOwned(file, PackedByTool("abc"))); }), error_file_already_open);
    // The two refused opens must not have replaced the content of the file already open.
    EXPECT_EQ(Content(file), "0123456789");
}

TEST_F(LZOFileTest, OpensFromAnotherFileObject)
{
    const std::string content = SampleContent();
    KcMemoryFileOver packed(PackedByTool(content));
    KcLZOFile file;
    ASSERT_TRUE(file.Open(&packed.File()));
    EXPECT_EQ(Content(file), content);
    // Opening through another file object must not close it; it stays with its owner.
    EXPECT_TRUE(packed.File().IsOpen());
}

TEST_F(LZOFileTest, CopyOfAMemoryFileOutlivesItsSource)
{
    auto source = std::make_unique<KcMemoryFileOver>("abcdef");
    // The copy takes over the position as well as the content, so its first read gives the byte at
    // index 2 of abcdef, which is c.
    ASSERT_TRUE(source->File().Seek(2, KiFile::FromStart));
    KcLZOFile copy(source->File());
    source.reset();
    ASSERT_TRUE(copy.IsOpen());
    EXPECT_TRUE(copy.IsReading());
    EXPECT_EQ(copy.Where(), 2u);
    char c = 0;
    EXPECT_TRUE(copy.Read(&c, 1));
    EXPECT_EQ(c, 'c');

    KcMemoryFile closed;
    // Copying a closed file is allowed and gives a closed one. Compress on it then reports an
    // error and creates no file.
    KcLZOFile empty(closed);
    EXPECT_FALSE(empty.IsOpen());
    EXPECT_EQ(ErrorOf([&] { EXPECT_FALSE(empty.Compress(PathOf("x.lzo"))); }), error_file_not_open);
    EXPECT_FALSE(m_folder.Exists("x.lzo"));
}

}  // namespace
