/*
 * Takes an in-memory file through opening, reading, writing, seeking, appending and closing, and
 * checks the state after each refusal as well as after each success. A failing call runs inside
 * ErrorOf, so that its return value and the error it raises are compared together; an expected 0
 * means that it fails quietly. Where ownership of a buffer matters, the buffer comes from
 * AllocatedCopy and is looked at with ExpectFreed. Each test builds its own file object, so no
 * state passes between tests.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "FileTesting.h"
#include "engine/resources/MemoryFile.h"
#include "engine/utils/Memory.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif

namespace
{

bool Write(KcMemoryFile& file, const std::string& bytes)
{
    return file.Write(bytes.data(), static_cast<unsigned>(bytes.size()));
}

// The block comes from KcMemory, so a file opened as its owner can free it. No terminating zero is
// added, so users must give the length, as in std::string(kept, 4).
char* AllocatedCopy(const std::string& bytes)
{
    char* p = static_cast<char*>(KcMemory::Allocate(bytes.size()));
    std::memcpy(p, bytes.data(), bytes.size());
    return p;
}

// Freed memory stays poisoned while it waits in the sanitizer's quarantine.
void ExpectFreed([[maybe_unused]] const void* p, [[maybe_unused]] bool freed)
{
#if defined(__SANITIZE_ADDRESS__)
    // Looks at the first byte alone. Without the sanitizer the body is empty, and the ownership
    // tests then check just results and contents.
    EXPECT_EQ(__asan_address_is_poisoned(p) != 0, freed);
#endif
}
}  // namespace

TEST(MemoryFile, ClosedFileRefusesEverything)
{
    KcMemoryFile file;
    // Eof is true for a closed file, so a loop that reads until Eof ends at once.
    EXPECT_TRUE(file.Eof());
    EXPECT_FALSE(file.IsOpen());
    EXPECT_FALSE(file.IsReading());
    EXPECT_FALSE(file.IsWriting());
    EXPECT_TRUE(file.Filename().IsEmpty());
    char byte = 0;
    EXPECT_EQ(ErrorOf([&] { EXPECT_FALSE(file.Read(&byte, 1)); }), error_file_not_open);
    EXPECT_EQ(ErrorOf([&] { EXPECT_FALSE(file.Write(&byte, 1)); }), error_file_not_open);
    EXPECT_EQ(ErrorOf([&] { EXPECT_FALSE(file.Seek(0, KiFile::FromStart)); }), error_file_not_open);
    EXPECT_EQ(ErrorOf([&] { EXPECT_EQ(file.Size(), 0u); }), error_file_not_open);
    EXPECT_EQ(ErrorOf([&] { EXPECT_EQ(file.Where(), 0u); }), error_file_not_open);
    // Closing twice is an error, so code that is unsure must ask IsOpen first.
    EXPECT_EQ(ErrorOf([&] { EXPECT_FALSE(file.Close()); }), error_file_not_open);
}

TEST(MemoryFile, OpenRejectsBadArguments)
{
    char bytes[4] = {};
    struct
    {
        unsigned mode;
        bool with_buffer;
    } const cases[] = {
        {0, true},  // neither read nor write
        {KiFile::mode_read | KiFile::mode_write, true},  // both
        {KiFile::mode_append, true},  // append alone
        {KiFile::mode_read | KiFile::mode_append, true},
        {read_mode, false},  // nothing to read
        {append_mode, false},  // nothing to append to
    };
    for (const auto& c : cases) {
        // A fresh file for each case, so that no case can be refused for being already open.
        KcMemoryFile file;
        void* buffer = c.with_buffer ? bytes : nullptr;
        EXPECT_EQ(ErrorOf([&] { EXPECT_FALSE(file.Open(buffer, c.mode, 4, false)); }), error_file_bad_argument)
            << "mode " << c.mode;
        EXPECT_FALSE(file.IsOpen());
    }
    KcMemoryFile file;
    // Writing needs no caller buffer, so the null that reading and appending refuse is accepted
    // here.
    EXPECT_TRUE(file.Open(nullptr, write_mode, 4, false));
    EXPECT_EQ(ErrorOf([&] { EXPECT_FALSE(file.Open(bytes, read_mode, 4, false)); }), error_file_already_open);
    EXPECT_TRUE(file.IsWriting());
}

TEST(MemoryFile, ReadsCallerBufferUpToItsEnd)
{
    KcMemoryFileOver over("hello world");
    KcMemoryFile& file = over.File();
    EXPECT_TRUE(file.IsReading());
    EXPECT_FALSE(file.IsWriting());
    EXPECT_FALSE(file.Eof());
    EXPECT_EQ(file.Size(), 11u);

    char out[16] = {};
    EXPECT_TRUE(file.Read(out, 5));
    EXPECT_EQ(std::string(out, 5), "hello");
    EXPECT_EQ(file.Where(), 5u);

    // A short read delivers what remains and stops at the end.
    EXPECT_EQ(ErrorOf([&] { EXPECT_FALSE(file.Read(out, 10)); }), error_file_short_read);
    // Read answers just false; the count delivered follows from Where, here 11 - 5 = 6 of the 10
    // bytes asked for.
    EXPECT_EQ(std::string(out, 6), " world");
    EXPECT_EQ(file.Where(), 11u);
    EXPECT_TRUE(file.Eof());

    EXPECT_EQ(ErrorOf([&] { EXPECT_FALSE(Write(file, "x")); }), error_file_not_opened_for_writing);
}

TEST(MemoryFile, ReadsInPlaceWhatItHolds)
{
    const std::string bytes = "hello world";
    KcMemoryFile file;
    // The last argument, false, leaves the memory with the string. The file is opened directly on
    // it because the pointers compared below must lie inside bytes itself.
    ASSERT_TRUE(file.Open(const_cast<char*>(bytes.data()), read_mode, static_cast<unsigned>(bytes.size()), false));
    EXPECT_TRUE(file.Seek(6, KiFile::FromStart));
    EXPECT_EQ(file.ReadInPlace(2), bytes.data() + 6);
    EXPECT_EQ(file.Where(), 8u);
    EXPECT_FALSE(file.Eof());
    // More than is left: nothing moves and nothing is signalled, and a
    // Read of as much then says why.
    EXPECT_EQ(ErrorOf([&] { EXPECT_EQ(file.ReadInPlace(4), nullptr); }), 0u);
    EXPECT_EQ(file.Where(), 8u);
    // Exactly the 11 - 8 = 3 bytes left are granted. At the end a request for 0 bytes still gives
    // a pointer, one past the last byte, so null is kept for refusals.
    EXPECT_EQ(file.ReadInPlace(3), bytes.data() + 8);
    EXPECT_TRUE(file.Eof());
    EXPECT_EQ(file.ReadInPlace(0), bytes.data() + 11);
}

TEST(MemoryFile, ReadsNothingInPlaceUnlessOpenForReading)
{
    KcMemoryFile file;
    EXPECT_EQ(ErrorOf([&] { EXPECT_EQ(file.ReadInPlace(0), nullptr); }), 0u);
    ASSERT_TRUE(file.Open(nullptr, write_mode, 0, false));
    ASSERT_TRUE(Write(file, "abc"));
    // Going back to the start puts "abc" ahead of the position, so the refusal below cannot come
    // from a lack of bytes.
    ASSERT_TRUE(file.Seek(0, KiFile::FromStart));
    EXPECT_EQ(ErrorOf([&] { EXPECT_EQ(file.ReadInPlace(1), nullptr); }), 0u);
    EXPECT_EQ(file.Where(), 0u);
}

TEST(MemoryFile, EmptyContentIsAtEndAtOnce)
{
    KcMemoryFileOver over("");
    EXPECT_TRUE(over.File().Eof());
    char byte = 0;
    EXPECT_EQ(ErrorOf([&] { EXPECT_FALSE(over.File().Read(&byte, 1)); }), error_file_short_read);
    // Reading nothing at the end succeeds: a read is short only when it delivers less than was
    // asked for.
    EXPECT_TRUE(over.File().Read(&byte, 0));
}

TEST(MemoryFile, WriteSeekOverwriteRoundTrip)
{
    KcInspectedMemoryFile file;
    ASSERT_TRUE(file.Open(nullptr, write_mode, 0, false));
    EXPECT_TRUE(file.Eof());
    EXPECT_TRUE(Write(file, "abcdef"));
    EXPECT_TRUE(file.Seek(2, KiFile::FromStart));
    EXPECT_FALSE(file.Eof());
    // Bytes 2 and 3 are replaced, so the position becomes 4 while the size stays 6. A write adds
    // to the size only where it passes the old end, as "gh" does next.
    EXPECT_TRUE(Write(file, "XY"));
    EXPECT_EQ(file.Where(), 4u);
    EXPECT_EQ(file.Size(), 6u);
    EXPECT_TRUE(file.Seek(0, KiFile::FromEnd));
    EXPECT_TRUE(Write(file, "gh"));
    EXPECT_TRUE(file.Eof());
    EXPECT_EQ(file.Content(), "abXYefgh");

    char byte = 0;
    EXPECT_EQ(ErrorOf([&] { EXPECT_FALSE(file.Read(&byte, 1)); }), error_file_opened_for_writing);

    // A file open for writing refuses Read, so the content is read back through a second file.
    // From 8 bytes, -4 from the end is position 4.
    KcMemoryFileOver back(file.Content());
    char out[8] = {};
    EXPECT_TRUE(back.File().Seek(-4, KiFile::FromEnd));
    EXPECT_TRUE(back.File().Read(out, 4));
    EXPECT_EQ(std::string(out, 4), "efgh");
}

TEST(MemoryFile, GrowsInWholeSteps)
{
    // Capacity is the smallest multiple of the step that holds the data, and at least one step.
    // With 4 KiB, 10000 bytes need three steps, 12288; exactly 4096 bytes fit in one, and a single
    // byte more takes a second.
    struct
    {
        unsigned kilobytes;
        std::vector<unsigned> writes;
        unsigned capacity;
        unsigned length;
    } const cases[] = {
        {4, {}, 4096, 0},           {4, {10000}, 12288, 10000}, {4, {4096}, 4096, 4096},
        {4, {4096, 1}, 8192, 4097}, {1, {1500}, 2048, 1500},    {1, {100, 100, 100}, 1024, 300},
    };
    for (const auto& c : cases) {
        KcInspectedMemoryFile file;
        ASSERT_TRUE(file.SetCacheSizes(c.kilobytes));
        ASSERT_TRUE(file.Open(nullptr, write_mode, 0, false));
        unsigned written = 0;
        for (unsigned count : c.writes) {
            const std::string bytes(count, static_cast<char>('a' + written % 26));
            EXPECT_TRUE(Write(file, bytes));
            written += count;
        }
        EXPECT_EQ(file.Capacity(), c.capacity) << c.kilobytes << " KiB, " << c.writes.size() << " writes";
        EXPECT_EQ(file.Size(), c.length);
    }
}

TEST(MemoryFile, GrowingKeepsContent)
{
    KcInspectedMemoryFile file;
    // The pieces add up to 10 * 2 + 90 * 3 + 200 * 4 = 1090 bytes, just over the 1024 of one step,
    // so the buffer must grow while it holds content.
    ASSERT_TRUE(file.SetCacheSizes(1));
    ASSERT_TRUE(file.Open(nullptr, write_mode, 0, false));
    std::string expected;
    for (int i = 0; i < 300; ++i) {
        const std::string piece = std::to_string(i) + ",";
        EXPECT_TRUE(Write(file, piece));
        expected += piece;
    }
    EXPECT_EQ(file.Content(), expected);
}

// A write that no 32-bit file could hold fails before anything is copied.
TEST(MemoryFile, WritePastFourGigabytesFails)
{
    KcInspectedMemoryFile file;
    ASSERT_TRUE(file.Open(nullptr, write_mode, 0, false));
    ASSERT_TRUE(Write(file, "abc"));
    const char small[4] = {};
    // With 3 bytes written, 3 + (UINT_MAX - 1) wraps to 1 in 32 bits, so a test of the wrapped sum
    // would find room. The source has only 4 bytes and must not be read.
    EXPECT_EQ(ErrorOf([&] { EXPECT_FALSE(file.Write(small, UINT_MAX - 1)); }), error_file_short_write);
    EXPECT_EQ(file.Size(), 3u);
    EXPECT_EQ(file.Where(), 3u);
    EXPECT_EQ(file.Content(), "abc");
}

TEST(MemoryFile, SeekIsClampedIntoTheFile)
{
    // Each case starts at position 3 of 10. A target outside the file moves to the nearer end and
    // returns false: -4 from the current position would be -1, so it ends at 0. INT_MAX from there
    // exceeds an int, and must still end at 10 instead of wrapping to 0.
    struct
    {
        int offset;
        KiFile::Position origin;
        bool succeeds;
        unsigned position;
    } const cases[] = {
        {0, KiFile::FromStart, true, 0},           {10, KiFile::FromStart, true, 10},
        {-5, KiFile::FromStart, false, 0},         {11, KiFile::FromStart, false, 10},
        {2, KiFile::FromCurrent, true, 5},         {-4, KiFile::FromCurrent, false, 0},
        {INT_MAX, KiFile::FromCurrent, false, 10}, {-3, KiFile::FromEnd, true, 7},
        {1, KiFile::FromEnd, false, 10},           {INT_MIN, KiFile::FromEnd, false, 0},
    };
    for (const auto& c : cases) {
        KcMemoryFileOver over("0123456789");
        KcMemoryFile& file = over.File();
        ASSERT_TRUE(file.Seek(3, KiFile::FromStart));
        const unsigned error = ErrorOf([&] { EXPECT_EQ(file.Seek(c.offset, c.origin), c.succeeds); });
        EXPECT_EQ(error, c.succeeds ? 0u : unsigned(error_file_bad_seek)) << c.offset << " from " << c.origin;
        EXPECT_EQ(file.Where(), c.position) << c.offset << " from " << c.origin;
        EXPECT_EQ(file.Eof(), c.position == 10);
    }
}

TEST(MemoryFile, SeekFromUnknownOriginMovesNothing)
{
    KcMemoryFileOver over("0123456789");
    ASSERT_TRUE(over.File().Seek(3, KiFile::FromStart));
    // An unknown origin gives no target to clamp, so here the position stays at 3.
    const auto origin = static_cast<KiFile::Position>(3);
    EXPECT_EQ(ErrorOf([&] { EXPECT_FALSE(over.File().Seek(1, origin)); }), error_file_bad_argument);
    EXPECT_EQ(over.File().Where(), 3u);
}

TEST(MemoryFile, AppendStartsAfterACopyOfTheCallerContent)
{
    std::string original = "abc";
    KcInspectedMemoryFile file;
    ASSERT_TRUE(file.Open(original.data(), append_mode, 3, false));
    EXPECT_TRUE(file.IsWriting());
    EXPECT_EQ(file.Where(), 3u);
    EXPECT_EQ(file.Size(), 3u);
    // Append adds one step to the caller's 3 bytes, where plain writing rounds up to whole steps.
    EXPECT_EQ(file.Capacity(), 3u + KcMemoryFile::default_growth_step);
    EXPECT_TRUE(Write(file, "de"));
    EXPECT_EQ(file.Content(), "abcde");
    EXPECT_EQ(original, "abc");
}

TEST(MemoryFile, AppendFreesAnOwnedCallerBufferAtOnce)
{
    char* owned = AllocatedCopy("xyz");
    KcInspectedMemoryFile file;
    ASSERT_TRUE(file.Open(owned, append_mode, 3, true));
    // The file works on its own copy, so an owned buffer is released within Open, and the caller
    // must not touch it afterwards.
    ExpectFreed(owned, true);
    EXPECT_EQ(file.Content(), "xyz");
}

TEST(MemoryFile, CloseFreesOnlyAnOwnedBuffer)
{
    char* kept = AllocatedCopy("kept");
    char* handed_over = AllocatedCopy("gone");
    {
        KcMemoryFile file;
        ASSERT_TRUE(file.Open(kept, read_mode, 4, false));
        EXPECT_TRUE(file.Close());
        ExpectFreed(kept, false);
        EXPECT_EQ(std::string(kept, 4), "kept");

        ASSERT_TRUE(file.Open(handed_over, read_mode, 4, true));
        EXPECT_TRUE(file.Close());
        ExpectFreed(handed_over, true);
        EXPECT_TRUE(file.Eof());
        EXPECT_FALSE(file.IsOpen() || file.IsReading() || file.IsWriting());
    }
    // This block was never handed over, so the test frees it. The other one went with Close, and
    // freeing it here would be a second time.
    KcMemory::Deallocate(kept);
}

TEST(MemoryFile, DestructorFreesAnOwnedBuffer)
{
    char* handed_over = AllocatedCopy("gone");
    {
        KcMemoryFile file;
        ASSERT_TRUE(file.Open(handed_over, read_mode, 4, true));
    }
    ExpectFreed(handed_over, true);
}

TEST(MemoryFile, CacheSizesAreSetOnlyWhileClosed)
{
    KcInspectedMemoryFile file;
    EXPECT_EQ(ErrorOf([&] { EXPECT_FALSE(file.SetCacheSizes(0)); }), error_file_bad_argument);
    // UINT_MAX / 1024 + 1 is 4194304; times 1024 that is 2^32, which wraps to 0 in 32 bits.
    EXPECT_EQ(ErrorOf([&] { EXPECT_FALSE(file.SetCacheSizes(UINT_MAX / 1024 + 1)); }), error_file_bad_argument);
    EXPECT_TRUE(file.SetCacheSizes(2));
    ASSERT_TRUE(file.Open(nullptr, write_mode, 0, false));
    EXPECT_EQ(file.Capacity(), 2048u);
    EXPECT_EQ(ErrorOf([&] { EXPECT_FALSE(file.SetCacheSizes(8)); }), error_file_cache_sizes_while_open);
    EXPECT_TRUE(file.Close());
    // The new step takes effect with the next Open, which reserves one step of 8192 bytes.
    EXPECT_TRUE(file.SetCacheSizes(8));
    ASSERT_TRUE(file.Open(nullptr, write_mode, 0, false));
    EXPECT_EQ(file.Capacity(), 8192u);
}
