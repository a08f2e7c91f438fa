/*
 * Checks KcIFFFile, the reader and writer of chunked FORM files, against bytes laid out by hand.
 * The writing tests run steps on a form in a memory file and compare the finished content with
 * what KIFFForm and KIFFChunk build, while the reading tests open such built bytes and walk them.
 * A form is a 12 byte header followed by chunks, each an id, a big-endian size and its data,
 * padded to an even length. Calls follow a fixed order: bind a file, Open, start a chunk, write,
 * end the chunk, Close. Expected failures are caught with ErrorOf, which yields the error code
 * raised inside it.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "engine/resources/DiskFile.h"
#include "engine/resources/FileTesting.h"
#include "engine/resources/IFFFile.h"
#include "support/ByteStrings.h"

namespace
{

// MakeID puts the first character in the lowest byte, so these constants compare equal to ids
// taken from a file but are not the big-endian numbers that ReadNat32 would return for the same
// four bytes.
const std::uint32_t TEST = KcIFFFile::MakeID("TEST");
const std::uint32_t ABCD = KcIFFFile::MakeID("ABCD");
const std::uint32_t EFGH = KcIFFFile::MakeID("EFGH");
const std::uint32_t WXYZ = KcIFFFile::MakeID("WXYZ");

// A form written by the given steps between Open and Close.
std::string Written(std::uint32_t type, const std::function<void(KcIFFFile&)>& steps)
{
    // The content is taken after Close because the form size is only filled in then. Close leaves
    // the file itself open, so its bytes can still be read.
    KcInspectedMemoryFile file;
    EXPECT_TRUE(file.Open(nullptr, KiFile::mode_write, 0, false));
    KcIFFFile iff(&file);
    EXPECT_TRUE(iff.Open(type));
    steps(iff);
    EXPECT_TRUE(iff.Close());
    return file.Content();
}

// Data chunk bytes: the bytes a single chunk's data ends up as.
std::string ChunkBytes(const std::function<void(KcIFFFile&)>& data)
{
    // The form holds one chunk, so its id sits at offset 12, its size at 16 to 19 and its data
    // from 20 on.
    const std::string form = Written(TEST, [&](KcIFFFile& iff) {
        EXPECT_TRUE(iff.WriteChunkStart(ABCD));
        data(iff);
        EXPECT_TRUE(iff.WriteChunkEnd());
    });
    // A form without a complete chunk header has no size to read, and indexing it would run off
    // the string. The empty result then fails the caller's comparison.
    if (form.size() < 20) {
        return std::string();
    }
    // The casts keep bytes of 0x80 and above from being sign-extended and spilling ones into the
    // higher bytes. Taking the stored size, not the rest of the form, leaves out the pad byte: for
    // three data bytes the form is 24 long, but only 3 are returned.
    const unsigned size = static_cast<unsigned char>(form[16]) << 24 | static_cast<unsigned char>(form[17]) << 16 |
                          static_cast<unsigned char>(form[18]) << 8 | static_cast<unsigned char>(form[19]);
    return form.substr(20, size);
}

TEST(IFFFileTest, IdentifiersAreTheCharactersInFileOrder)
{
    // P is 0x50 and comes first in the file, so it ends up lowest; S is 0x53 and ends up highest.
    EXPECT_EQ(KcIFFFile::MakeID("PNTS"), 0x53544E50u);
    EXPECT_EQ(KcIFFFile::MakeID("LWOB"), 0x424F574Cu);
}

TEST(IFFFileTest, WritesTheThreeByteExampleForm)
{
    const std::string form = Written(TEST, [](KcIFFFile& iff) {
        EXPECT_TRUE(iff.WriteChunkStart(ABCD));
        EXPECT_TRUE(iff.WriteNat8(1));
        EXPECT_TRUE(iff.WriteNat8(2));
        EXPECT_TRUE(iff.WriteNat8(3));
        EXPECT_TRUE(iff.WriteChunkEnd());
    });
    // The form size 0x10 is 4 for the type, 8 for the chunk header, 3 for the data and 1 for the
    // pad. The chunk's own size stays 3, since the pad counts for the form but not for the chunk.
    EXPECT_EQ(form, "FORM" + KBytes({0, 0, 0, 0x10}) + "TEST" + "ABCD" + KBytes({0, 0, 0, 3, 1, 2, 3, 0}));
    EXPECT_EQ(form.size(), 24u);
}

TEST(IFFFileTest, CloseEndsAnOpenChunkAndPatchesTheFormSize)
{
    KcInspectedMemoryFile file;
    ASSERT_TRUE(file.Open(nullptr, KiFile::mode_write, 0, false));
    KcIFFFile iff(&file);
    ASSERT_TRUE(iff.Open(TEST));
    ASSERT_TRUE(iff.WriteChunkStart(ABCD));
    // The string is written with its terminator, which makes six data bytes and no pad.
    ASSERT_TRUE(iff.WriteString("hello"));
    ASSERT_TRUE(iff.Close());
    EXPECT_FALSE(iff.IsOpen());
    EXPECT_TRUE(file.IsOpen());
    // Patching the form size rewrites offsets 4 to 7, so the position is left at 8 and not at the
    // end. Whoever goes on using the file must seek first.
    EXPECT_EQ(file.Where(), 8u);
    EXPECT_EQ(file.Content(), KIFFForm("TEST", KIFFChunk("ABCD", std::string("hello", 6))));
}

// Neither form is closed by hand. Binding to the second file has to end the chunk and the form in
// the first, and leaving the inner scope has to do the same for the second. Both files are
// declared outside that scope because the destructor still writes to the bound one.
TEST(IFFFileTest, DestructorAndRebindingCloseTheForm)
{
    KcInspectedMemoryFile first;
    KcInspectedMemoryFile second;
    ASSERT_TRUE(first.Open(nullptr, KiFile::mode_write, 0, false));
    ASSERT_TRUE(second.Open(nullptr, KiFile::mode_write, 0, false));
    {
        KcIFFFile iff(&first);
        ASSERT_TRUE(iff.Open(TEST));
        iff.WriteChunkStart(ABCD);
        iff.WriteNat16(7);
        iff.BindToFile(&second);
        EXPECT_FALSE(iff.IsOpen());
        ASSERT_TRUE(iff.Open(EFGH));
        iff.WriteChunkStart(WXYZ);
        iff.WriteNat8(9);
    }
    EXPECT_EQ(first.Content(), KIFFForm("TEST", KIFFChunk("ABCD", KBytes({0, 7}))));
    EXPECT_EQ(second.Content(), KIFFForm("EFGH", KIFFChunk("WXYZ", KBytes({9}))));
}

// One value type: how it is written, the exact data bytes it must give, and a check that reads
// them back. Write and read are tested against the same literal bytes, so a byte order mistake
// made in both directions cannot cancel out.
struct TypedCase
{
    const char* name;
    std::function<bool(KcIFFFile&)> write;
    std::string bytes;
    std::function<void(KcIFFFile&)> check_read;
};

void PrintTo(const TypedCase& c, std::ostream* os)
{
    *os << c.name;
}

class IFFFileTypedTest : public testing::TestWithParam<TypedCase>
{};

// The first half compares the written chunk data with the literal bytes; the second reads those
// bytes from a form built without KcIFFFile. Data starts at offset 20, so the final position shows
// that the reader consumed exactly the value's width, for example 28 after a Nat64.
TEST_P(IFFFileTypedTest, WritesBigEndianAndReadsBack)
{
    const TypedCase& c = GetParam();
    EXPECT_EQ(ChunkBytes([&](KcIFFFile& iff) { EXPECT_TRUE(c.write(iff)); }), c.bytes);

    KcMemoryFileOver file(KIFFForm("TEST", KIFFChunk("ABCD", c.bytes)));
    KcIFFFile iff(&file.File());
    ASSERT_TRUE(iff.Open(0));
    c.check_read(iff);
    EXPECT_EQ(iff.Where(), 20u + c.bytes.size());
}

// Values are picked so that a wrong order or a lost sign shows: 258 is 0x0102 and gives 0, 0, 1,
// 2, and -65536 gives FF FF 00 00. Floats are stored as their IEEE bit patterns, 1.0f being
// 0x3F800000. The string case needs an explicit length of 5, because a plain literal would stop at
// the first terminator and lose the one that stands for the empty string.
INSTANTIATE_TEST_SUITE_P(
    Values, IFFFileTypedTest,
    testing::Values(TypedCase{"Nat8", [](KcIFFFile& f) { return f.WriteNat8(0xFE); }, KBytes({0xFE}),
                              [](KcIFFFile& f) { EXPECT_EQ(f.ReadNat8(), 0xFE); }},
                    TypedCase{"Int8", [](KcIFFFile& f) { return f.WriteInt8(-2); }, KBytes({0xFE}),
                              [](KcIFFFile& f) { EXPECT_EQ(f.ReadInt8(), -2); }},
                    TypedCase{"Nat16", [](KcIFFFile& f) { return f.WriteNat16(0x1234); }, KBytes({0x12, 0x34}),
                              [](KcIFFFile& f) { EXPECT_EQ(f.ReadNat16(), 0x1234); }},
                    TypedCase{"Int16", [](KcIFFFile& f) { return f.WriteInt16(-2); }, KBytes({0xFF, 0xFE}),
                              [](KcIFFFile& f) { EXPECT_EQ(f.ReadInt16(), -2); }},
                    TypedCase{"Nat32", [](KcIFFFile& f) { return f.WriteNat32(258); }, KBytes({0, 0, 1, 2}),
                              [](KcIFFFile& f) { EXPECT_EQ(f.ReadNat32(), 258u); }},
                    TypedCase{"Int32", [](KcIFFFile& f) { return f.WriteInt32(-65536); }, KBytes({0xFF, 0xFF, 0, 0}),
                              [](KcIFFFile& f) { EXPECT_EQ(f.ReadInt32(), -65536); }},
                    TypedCase{"Nat64", [](KcIFFFile& f) { return f.WriteNat64(0x0102030405060708ull); },
                              KBytes({1, 2, 3, 4, 5, 6, 7, 8}),
                              [](KcIFFFile& f) { EXPECT_EQ(f.ReadNat64(), 0x0102030405060708ull); }},
                    TypedCase{"Int64", [](KcIFFFile& f) { return f.WriteInt64(-2); },
                              KBytes({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE}),
                              [](KcIFFFile& f) { EXPECT_EQ(f.ReadInt64(), -2); }},
                    TypedCase{"Float32", [](KcIFFFile& f) { return f.WriteFloat32(1.0f); }, KBytes({0x3F, 0x80, 0, 0}),
                              [](KcIFFFile& f) { EXPECT_EQ(f.ReadFloat32(), 1.0f); }},
                    TypedCase{"Float64", [](KcIFFFile& f) { return f.WriteFloat64(-2.5); },
                              KBytes({0xC0, 0x04, 0, 0, 0, 0, 0, 0}),
                              [](KcIFFFile& f) { EXPECT_EQ(f.ReadFloat64(), -2.5); }},
                    TypedCase{"Bools", [](KcIFFFile& f) { return f.WriteBool(true) && f.WriteBool(false); },
                              KBytes({1, 0}),
                              [](KcIFFFile& f) {
                                  EXPECT_TRUE(f.ReadBool());
                                  EXPECT_FALSE(f.ReadBool());
                              }},
                    TypedCase{"String", [](KcIFFFile& f) { return f.WriteString("abc") && f.WriteString(""); },
                              std::string("abc\0\0", 5),
                              [](KcIFFFile& f) {
                                  EXPECT_STREQ(f.ReadString(), "abc");
                                  EXPECT_STREQ(f.ReadString(), "");
                              }}),
    [](const testing::TestParamInfo<TypedCase>& info) { return std::string(info.param.name); });

TEST(IFFFileTest, NonzeroByteReadsAsTrue)
{
    // WriteBool stores 1, but reading must accept other nonzero bytes too, including one with only
    // the top bit set.
    KcMemoryFileOver file(KIFFForm("TEST", KIFFChunk("ABCD", KBytes({0x80}))));
    KcIFFFile iff(&file.File());
    ASSERT_TRUE(iff.Open(0));
    EXPECT_TRUE(iff.ReadBool());
}

TEST(IFFFileTest, ReadsPastTheEndGiveZeroAndKeepTheFileError)
{
    KcMemoryFileOver file(KIFFForm("TEST", KIFFChunk("ABCD", KBytes({0x12, 0x34, 0x56}))));
    KcIFFFile iff(&file.File());
    ASSERT_TRUE(iff.Open(0));
    EXPECT_EQ(iff.ReadNat8(), 0x12);
    // After one byte has been read, two data bytes and the pad are left, one short of a 32 bit
    // value. The result must be a plain 0 and not a number made of the bytes that were there.
    EXPECT_EQ(ErrorOf([&] { EXPECT_EQ(iff.ReadNat32(), 0u); }), error_file_short_read);
    EXPECT_EQ(iff.ReadFloat64(), 0.0);
}

// The limit cuts what is returned, not what is consumed. The ten surplus characters and the
// terminator are skipped as well; otherwise the second read would give the leftover x characters
// instead of "tail", which has no terminator in its own data.
TEST(IFFFileTest, StringsEndAtTheFileEndAndAreCutToTheLimit)
{
    const std::string long_string(KcIFFFile::max_string_length + 10, 'x');
    KcMemoryFileOver file(KIFFForm("TEST", KIFFChunk("ABCD", long_string + std::string(1, '\0') + "tail")));
    KcIFFFile iff(&file.File());
    ASSERT_TRUE(iff.Open(0));
    const KcString read = iff.ReadString();
    EXPECT_EQ(read.Length(), KcIFFFile::max_string_length);
    EXPECT_EQ(std::string(read.CString()), long_string.substr(0, KcIFFFile::max_string_length));
    EXPECT_STREQ(iff.ReadString(), "tail");
    EXPECT_TRUE(iff.Eof());
}

// A refused start must write nothing and leave the open chunk as it was. The 2 written afterwards
// therefore lands right behind the 1, with no trace of EFGH between them.
TEST(IFFFileTest, ChunkStartWhileAChunkIsOpenFailsAndTheChunkContinues)
{
    const std::string form = Written(TEST, [](KcIFFFile& iff) {
        ASSERT_TRUE(iff.WriteChunkStart(ABCD));
        iff.WriteNat8(1);
        EXPECT_EQ(ErrorOf([&] { EXPECT_FALSE(iff.WriteChunkStart(EFGH)); }), error_iff_chunk_already_open);
        iff.WriteNat8(2);
        EXPECT_EQ(iff.ChunkID(), ABCD);
        EXPECT_TRUE(iff.WriteChunkEnd());
    });
    EXPECT_EQ(form, KIFFForm("TEST", KIFFChunk("ABCD", KBytes({1, 2}))));
}

// Ending a chunk with no data fails but does not drop it, so the writer may still add data and end
// it. ChunkSize follows the data while writing, 0 and then 2, and ChunkID goes back to 0 once the
// end succeeds.
TEST(IFFFileTest, EmptyChunkIsRefusedAndStaysOpen)
{
    const std::string form = Written(TEST, [](KcIFFFile& iff) {
        ASSERT_TRUE(iff.WriteChunkStart(ABCD));
        EXPECT_EQ(ErrorOf([&] { EXPECT_FALSE(iff.WriteChunkEnd()); }), error_iff_empty_chunk);
        EXPECT_EQ(iff.ChunkID(), ABCD);
        EXPECT_EQ(iff.ChunkSize(), 0u);
        iff.WriteNat16(5);
        EXPECT_EQ(iff.ChunkSize(), 2u);
        EXPECT_TRUE(iff.WriteChunkEnd());
        EXPECT_EQ(iff.ChunkID(), 0u);
    });
    EXPECT_EQ(form, KIFFForm("TEST", KIFFChunk("ABCD", KBytes({0, 5}))));
}

TEST(IFFFileTest, ChunkEndWithoutAChunkFails)
{
    Written(TEST, [](KcIFFFile& iff) {
        EXPECT_EQ(ErrorOf([&] { EXPECT_FALSE(iff.WriteChunkEnd()); }), error_iff_no_chunk_open);
    });
}

TEST(IFFFileTest, ErrorCodesHaveTheirNumbers)
{
    // The codes run on from one another, so inserting or reordering one would shift those after
    // it. Literal numbers catch that where comparing names could not.
    EXPECT_EQ(error_iff_not_a_form, 0x10012Cu);
    EXPECT_EQ(error_iff_chunk_already_open, 0x10012Du);
    EXPECT_EQ(error_iff_no_chunk_open, 0x10012Eu);
    EXPECT_EQ(error_iff_empty_chunk, 0x10012Fu);
}

TEST(IFFFileTest, FileThatIsNotAFormIsRefused)
{
    // The first input has the same layout as a form but another leading id; the second ends before
    // a full id can be read. Both give the same error and leave the object closed.
    for (const std::string& bytes : {"RIFF" + KBig32(12) + "WAVE" + KIFFChunk("fmt ", "abcd"), std::string("FOR")}) {
        KcMemoryFileOver file(bytes);
        KcIFFFile iff(&file.File());
        EXPECT_EQ(ErrorOf([&] { EXPECT_FALSE(iff.Open(0)); }), error_iff_not_a_form) << bytes;
        EXPECT_FALSE(iff.IsOpen());
    }
}

// A false answer from Open does not by itself mean that nothing was opened. Here the header was
// good and the type can be read, but there is no first chunk to stand on, so a caller has to ask
// IsOpen to tell the cases apart.
TEST(IFFFileTest, FormWithoutChunksOpensButAnswersFalse)
{
    KcMemoryFileOver file(KIFFForm("EMPT", ""));
    KcIFFFile iff(&file.File());
    EXPECT_FALSE(iff.Open(0));
    EXPECT_TRUE(iff.IsOpen());
    EXPECT_EQ(iff.Format(), KcIFFFile::MakeID("EMPT"));
    EXPECT_FALSE(iff.SeekFirstChunk());
}

// Gives the reading tests a form of three chunks, the first with an odd size and the last
// repeating its id. The chunks start at offsets 12, 24 and 36, and the list ends with the file at
// 50. The memory file is declared before the reader because the reader's constructor takes a
// pointer into it.
class IFFFileReadTest : public testing::Test
{
protected:
    // The stored form size is deliberately wrong: it must not matter.
    IFFFileReadTest()
        : m_file("FORM" + KBig32(3) + "TEST" + KIFFChunk("ABCD", "odd") + KIFFChunk("EFGH", "even") +
                 KIFFChunk("ABCD", "second")),
          m_iff(&m_file.File())
    {}

    KcMemoryFileOver m_file;
    KcIFFFile m_iff;
};

TEST_F(IFFFileReadTest, WalksTheChunksOverPadBytes)
{
    ASSERT_TRUE(m_iff.Open(0));
    EXPECT_EQ(m_iff.Format(), TEST);
    EXPECT_EQ(m_iff.ChunkID(), ABCD);
    EXPECT_EQ(m_iff.ChunkSize(), 3u);
    EXPECT_EQ(m_iff.ReadNat8(), 'o');
    // Only one of three data bytes has been read, so the step must be counted from the chunk's
    // header and not from the current position: 12 + 8 + 3 + 1 pad gives 24.
    ASSERT_TRUE(m_iff.SeekNextChunk());
    EXPECT_EQ(m_iff.ChunkID(), EFGH);
    EXPECT_EQ(m_iff.ChunkSize(), 4u);
    ASSERT_TRUE(m_iff.SeekNextChunk());
    EXPECT_EQ(m_iff.ChunkSize(), 6u);
    EXPECT_STREQ(m_iff.ReadString(), "second");
    EXPECT_FALSE(m_iff.SeekNextChunk());
}

TEST_F(IFFFileReadTest, SeeksChunksById)
{
    ASSERT_TRUE(m_iff.Open(0));
    ASSERT_TRUE(m_iff.SeekFirstChunk(EFGH));
    // The data is "even", read as a big-endian number with e on top. MakeID puts its last
    // character on top, hence the reversed spelling.
    EXPECT_EQ(m_iff.ReadNat32(), KcIFFFile::MakeID("neve"));
    ASSERT_TRUE(m_iff.SeekFirstChunk(ABCD));
    EXPECT_EQ(m_iff.ChunkSize(), 3u);
    // The search begins behind the current chunk, so it passes EFGH and finds the second ABCD
    // instead of matching the one it stands on.
    ASSERT_TRUE(m_iff.SeekNextChunk(ABCD));
    EXPECT_EQ(m_iff.ChunkSize(), 6u);
    EXPECT_FALSE(m_iff.SeekNextChunk(ABCD));
    EXPECT_FALSE(m_iff.SeekFirstChunk(WXYZ));
}

TEST_F(IFFFileReadTest, HandsChunkDataOutInPlaceWhereTheFileHoldsIt)
{
    ASSERT_TRUE(m_iff.Open(0));
    const unsigned where = m_iff.Where();
    // A pointer is handed out and the position moves on just as with a copying read.
    const auto* data = static_cast<const char*>(m_iff.ReadInPlace(3));
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(std::string(data, 3), "odd");
    EXPECT_EQ(m_iff.Where(), where + 3);

    // A disk file keeps nothing in memory: the bytes must be read.
    KcTempFolder folder;
    folder.WriteBytes("form.iff", KIFFForm("TEST", KIFFChunk("ABCD", "odd")));
    KcDiskFile disk;
    ASSERT_TRUE(disk.Open(folder.Path("form.iff").c_str(), KiFile::mode_read));
    KcIFFFile iff(&disk);
    ASSERT_TRUE(iff.Open(0));
    // A null answer must leave the position alone, so that the caller can fall back to an ordinary
    // read of the same bytes, as the next line does.
    EXPECT_EQ(iff.ReadInPlace(3), nullptr);
    EXPECT_EQ(iff.ReadNat8(), 'o');
    KcIFFFile unbound;
    // With no file bound the answer is null as well, but no error is raised, unlike the typed
    // reads on an unbound object.
    EXPECT_EQ(ErrorOf([&] { EXPECT_EQ(unbound.ReadInPlace(0), nullptr); }), 0u);
}

TEST(IFFFileTest, ChunkListCutShortEndsAtTheLastCompleteHeader)
{
    const std::string whole = KIFFForm("TEST", KIFFChunk("ABCD", "data") + KIFFChunk("EFGH", "more"));
    // The form is 36 bytes long and the second header fills 24 to 31. A cut at 35 loses only data
    // and the chunk is still found; cuts at 30 and 28 break the header itself, and the list then
    // ends after the first chunk.
    for (std::size_t cut : {whole.size() - 1, std::size_t(24 + 6), std::size_t(24 + 4)}) {
        KcMemoryFileOver file(whole.substr(0, cut));
        KcIFFFile iff(&file.File());
        ASSERT_TRUE(iff.Open(0));
        const bool complete_header = cut >= 24 + 8;
        EXPECT_EQ(iff.SeekNextChunk(), complete_header) << cut;
        EXPECT_FALSE(complete_header && iff.SeekNextChunk()) << cut;
    }
}

TEST(IFFFileTest, HugeChunkSizesEndTheListInsteadOfWrapping)
{
    // 12 + 8 + 0xFFFFFFF0 wraps to 4 in 32 bits, where the form size field
    // would read as a chunk id and the zero form type as a size that leads
    // back to 12: a search for a missing id would never end.
    const std::string form = "FORM" + KBig32(20) + std::string(4, '\0') + "ABCD" + KBig32(0xFFFFFFF0) + "xxxx";
    KcMemoryFileOver file(form);
    KcIFFFile iff(&file.File());
    // The first header is complete, so opening succeeds; it is the step past this chunk that must
    // find the end.
    ASSERT_TRUE(iff.Open(0));
    EXPECT_FALSE(iff.SeekFirstChunk(WXYZ));
    EXPECT_FALSE(iff.SeekNextChunk());
}

// The file object exists but was never opened. Queries answer 0 or false and raise the file's own
// error code, so a caller sees the cause and not an error about chunks. An object with no file at
// all reports the same code.
TEST(IFFFileTest, ClosedFileIsReported)
{
    KcMemoryFile file;
    KcIFFFile iff(&file);
    EXPECT_FALSE(iff.Open(TEST));
    EXPECT_EQ(ErrorOf([&] { EXPECT_EQ(iff.Format(), 0u); }), error_file_not_open);
    EXPECT_EQ(ErrorOf([&] { EXPECT_FALSE(iff.SeekFirstChunk()); }), error_file_not_open);
    EXPECT_EQ(ErrorOf([&] { EXPECT_FALSE(iff.SeekNextChunk()); }), error_file_not_open);
    EXPECT_EQ(ErrorOf([&] { EXPECT_EQ(iff.ChunkID(), 0u); }), error_file_not_open);
    EXPECT_EQ(ErrorOf([&] { EXPECT_EQ(iff.ChunkSize(), 0u); }), error_file_not_open);
    EXPECT_EQ(ErrorOf([&] { EXPECT_FALSE(iff.WriteChunkStart(ABCD)); }), error_file_not_open);
    EXPECT_EQ(ErrorOf([&] { EXPECT_FALSE(iff.WriteChunkEnd()); }), error_file_not_open);
    EXPECT_EQ(ErrorOf([&] { EXPECT_FALSE(iff.Close()); }), error_file_not_open);

    KcIFFFile unbound;
    EXPECT_FALSE(unbound.Open(TEST));
    EXPECT_EQ(ErrorOf([&] { EXPECT_FALSE(unbound.WriteNat8(1)); }), error_file_not_open);
    EXPECT_EQ(ErrorOf([&] { EXPECT_EQ(unbound.ReadNat8(), 0); }), error_file_not_open);
}

TEST(IFFFileTest, AFormCanBeWrittenAgainAfterAnEmptyChunkWasLeftOpen)
{
    KcInspectedMemoryFile file;
    ASSERT_TRUE(file.Open(nullptr, KiFile::mode_write, 0, false));
    KcIFFFile iff(&file);
    ASSERT_TRUE(iff.Open(TEST));
    ASSERT_TRUE(iff.WriteChunkStart(ABCD));
    // WriteChunkEnd refuses an empty chunk, yet Close succeeds and leaves a bare header of size 0
    // in the file.
    ASSERT_TRUE(iff.Close());
    EXPECT_EQ(file.Content(), KIFFForm("TEST", KIFFChunk("ABCD", "")));
    ASSERT_TRUE(file.Seek(0, KiFile::FromStart));
    ASSERT_TRUE(iff.Open(EFGH));
    // This would fail with the error for a chunk already open if Close had kept the empty chunk's
    // state. The seek above is needed because Close leaves the position at 8.
    EXPECT_TRUE(iff.WriteChunkStart(WXYZ));
}

}  // namespace
