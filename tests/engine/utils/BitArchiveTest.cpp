/*
 * Checks how KcBitArchive packs values into a run of bits and takes them back out. Most tests
 * store into one archive, hand its bytes and bit count to a loading archive through SetBits, and
 * compare what comes back. Randomised tests compare the packed bytes with a plain bit-by-bit
 * reference, since a store and a load could share the same mistake and still agree. The remaining
 * tests pin down the edges: reading past the end, using the wrong direction, resetting, copying
 * and loading damaged strings. Refused operations are run through SignalledBy, which yields the
 * error to compare, and the archive is then checked to be unchanged.
 */
#include "engine/utils/BitArchive.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "support/ArchiveTesting.h"

using namespace archive_testing;

namespace
{
std::string Content(const KcBitArchive& archive)
{
    // The length is passed explicitly because packed data may contain zero bytes. The last byte is
    // included whole, so comparing two contents also compares the unused bits after the last
    // stored one.
    return std::string(reinterpret_cast<const char*>(archive.Bytes()), archive.ByteCount());
}

KcBitArchive LoadingOver(const std::string& bytes, unsigned bits)
{
    // Callers pass temporary strings that are gone before the archive is read, so these tests rely
    // on SetBits keeping its own copy of the bytes.
    KcBitArchive archive(KcArchive::Load);
    archive.SetBits(bytes.data(), bits);
    return archive;
}
}  // namespace

TEST(BitArchiveTest, ValuesPackLeastSignificantBitFirst)
{
    KcBitArchive archive(KcArchive::Store);
    unsigned char five = 5;
    unsigned short word = 0x1234;
    archive << five;
    // One odd bit puts the word at bit 9, so it straddles bytes. The second byte is the flag plus
    // the low seven bits of 0x34 shifted up, 0x68 + 1 = 0x69. The third is 0x12 shifted up by one,
    // 0x24, with the top bit of 0x34, a zero, below it.
    archive.StoreBit(true);
    archive << word;
    EXPECT_EQ(archive.BitCount(), 25u);
    // 8 + 1 + 16 = 25 bits need a fourth byte, of which only the lowest bit is in use.
    EXPECT_EQ(archive.ByteCount(), 4u);
    EXPECT_EQ(Content(archive).substr(0, 3), Bytes({0x05, 0x69, 0x24}));
    EXPECT_EQ(archive.Bytes()[3] & 1, 0);
    EXPECT_FALSE(archive.IsPersistent());
}

TEST(BitArchiveTest, NumbersKeepMemoryOrder)
{
    KcBitArchive archive(KcArchive::Store);
    int one = 1;
    float f = 1.0f;
    bool b = true;
    double d = -2.0;
    archive << one << f << b << d;
    EXPECT_EQ(archive.BitCount(), 32u + 32u + 8u + 64u);
    // 1.0f is 0x3F800000 and -2.0 is 0xC000000000000000, both laid out lowest byte first. The bool
    // takes a whole byte, unlike StoreBit, which makes 17 bytes in all.
    EXPECT_EQ(Content(archive), Bytes({1, 0, 0, 0, 0, 0, 0x80, 0x3F, 1, 0, 0, 0, 0, 0, 0, 0, 0xC0}));
}

TEST(BitArchiveTest, MixedWidthsAtEveryAlignmentLoadBack)
{
    std::mt19937 random(12345);
    struct Field
    {
        unsigned bits;
        unsigned long long value;
    };
    std::vector<Field> fields;
    KcBitArchive out(KcArchive::Store);
    for (int i = 0; i < 400; ++i) {
        const unsigned bits = 1 + random() % 64;
        // Masking leaves just the bits that get stored, so the loaded value can be compared
        // directly. Width 64 has its own case because shifting a 64-bit value by 64 is undefined.
        const unsigned long long value =
            (static_cast<unsigned long long>(random()) << 32 | random()) & (bits == 64 ? ~0ULL : (1ULL << bits) - 1);
        out.StoreBits(&value, bits);
        fields.push_back({bits, value});
    }
    KcBitArchive in(KcArchive::Load);
    in.SetBits(out.Bytes(), out.BitCount());
    for (const Field& field : fields) {
        // Starting from all ones makes a wrongly cleared upper bit visible. For a width of 5, the
        // mask below covers bits 5 to 63, and these must still be ones after the load.
        unsigned long long loaded = ~0ULL;
        in.LoadBits(&loaded, field.bits);
        const unsigned long long above = field.bits == 64 ? 0 : ~0ULL << field.bits;
        ASSERT_EQ(loaded & ~above, field.value) << field.bits;
        // Bits beyond the loaded ones keep their values.
        ASSERT_EQ(loaded & above, above) << field.bits;
    }
    // Widths add up exactly to the stored bit count, so nothing may remain once the fields are
    // read.
    EXPECT_EQ(in.BitsLeft(), 0u);
}

// Runs of whole bytes and odd bit counts, from and to every alignment, into
// an archive reused after a reset over dirty storage: the bytes match a
// bit-by-bit model, and each run loads back into a buffer whose other bits
// keep their values.
TEST(BitArchiveTest, RunsOfBytesMatchABitByBitModel)
{
    std::mt19937 random(20261217);
    KcBitArchive out(KcArchive::Store);
    // Filling the storage with ones before the reset exposes a store that merely ORs its bits in,
    // as old ones would show through where zeros belong.
    std::vector<unsigned char> dirty(300, 0xFF);
    out.StoreBits(dirty.data(), 8 * static_cast<unsigned>(dirty.size()));
    out.Reset();
    std::vector<bool> model;
    std::vector<std::vector<unsigned char>> runs;
    std::vector<unsigned> widths;
    for (int i = 0; i < 60; ++i) {
        // Every third run is 1 to 7 bits long and knocks the following ones off byte alignment.
        // The others range from 0 to 8 * 11 + 9 = 97 bits, so empty runs and whole-byte runs both
        // can occur.
        const unsigned bits = i % 3 == 0 ? 1 + random() % 7 : 8 * (random() % 12) + random() % 10;
        // The extra byte leaves at least one bit beyond the width, even for whole bytes: 16 bits
        // get 3 bytes. Those spare bits are random, so storing too many would upset the model.
        std::vector<unsigned char> run(bits / 8 + 1);
        for (unsigned char& byte : run)
            byte = static_cast<unsigned char>(random());
        out.StoreBits(run.data(), bits);
        for (unsigned b = 0; b < bits; ++b)
            model.push_back((run[b / 8] >> (b % 8)) & 1);
        runs.push_back(run);
        widths.push_back(bits);
    }
    ASSERT_EQ(out.BitCount(), model.size());
    // Rounds up to whole bytes, 25 bits giving 4. Starting from zero also demands that the padding
    // after the last bit is zero.
    std::vector<unsigned char> expected((model.size() + 7) / 8, 0);
    for (std::size_t b = 0; b < model.size(); ++b)
        expected[b / 8] |= static_cast<unsigned char>(model[b] << (b % 8));
    ASSERT_EQ(std::vector<unsigned char>(out.Bytes(), out.Bytes() + out.ByteCount()), expected);

    KcBitArchive in(KcArchive::Load);
    in.SetBits(out.Bytes(), out.BitCount());
    for (std::size_t i = 0; i < runs.size(); ++i) {
        std::vector<unsigned char> loaded(runs[i].size(), 0xA5);
        in.LoadBits(loaded.data(), widths[i]);
        for (unsigned b = 0; b < 8 * loaded.size(); ++b) {
            // Within the width the bit must come from the stored run, and past it from the 0xA5
            // the buffer was filled with.
            const bool wanted = b < widths[i] ? (runs[i][b / 8] >> (b % 8)) & 1 : (0xA5 >> (b % 8)) & 1;
            ASSERT_EQ((loaded[b / 8] >> (b % 8)) & 1, wanted) << "run " << i << " bit " << b;
        }
    }
    EXPECT_EQ(in.BitsLeft(), 0u);
}

// Numbers go their own quick way: after every count of odd bits, over
// storage dirtied before a reset, they must lay out as the same bytes moved
// bit by bit, load back, and leave a number past the end as it was.
TEST(BitArchiveTest, NumbersAtEveryAlignmentMatchTheirBytesMovedAsBits)
{
    for (unsigned lead = 0; lead < 8; ++lead) {
        SCOPED_TRACE(lead);
        float f = -1.5f;
        double d = 1e300;
        int i = -7;
        unsigned u = 0xDEADBEEF;
        KcBitArchive numbers(KcArchive::Store);
        // 64 bytes are 512 bits, while the test stores at most 7 + 3 * 161 = 490, so all the
        // numbers land on storage that held ones.
        std::vector<unsigned char> dirty(64, 0xFF);
        numbers.StoreBits(dirty.data(), 8 * static_cast<unsigned>(dirty.size()));
        numbers.Reset();
        KcBitArchive bits(KcArchive::Store);
        const unsigned char pattern = 0x55;
        // Only the lowest bits of the pattern go in, and a lead of 0 stores nothing, which covers
        // the aligned case.
        numbers.StoreBits(&pattern, lead);
        bits.StoreBits(&pattern, lead);
        for (int repeat = 0; repeat < 3; ++repeat) {
            numbers << f << d << i << u;
            // The extra bit makes each round 161 bits, one more than 20 whole bytes, so the next
            // round starts at the following alignment.
            numbers.StoreBit(true);
            bits.StoreBits(&f, 32);
            bits.StoreBits(&d, 64);
            bits.StoreBits(&i, 32);
            bits.StoreBits(&u, 32);
            bits.StoreBit(true);
        }
        ASSERT_EQ(numbers.BitCount(), bits.BitCount());
        EXPECT_EQ(Content(numbers), Content(bits));

        KcBitArchive in(KcArchive::Load);
        // Loads from the archive filled bit by bit, so number loading is checked independently of
        // number storing.
        in.SetBits(bits.Bytes(), bits.BitCount());
        unsigned char skipped = 0;
        in.LoadBits(&skipped, lead);
        for (int repeat = 0; repeat < 3; ++repeat) {
            float lf = 0;
            double ld = 0;
            int li = 0;
            unsigned lu = 0;
            in << lf << ld << li << lu;
            EXPECT_EQ(lf, f);
            EXPECT_EQ(ld, d);
            EXPECT_EQ(li, i);
            EXPECT_EQ(lu, u);
            EXPECT_TRUE(in.LoadBit());
        }
        // All bits are consumed by now. A number keeps its value when the data runs out, while
        // LoadBit has to return something and gives false.
        double past = 2.5;
        in << past;
        EXPECT_EQ(past, 2.5);
        EXPECT_FALSE(in.LoadBit());
    }
}

// A row of numbers is the numbers one by one: the same bits at every
// alignment, and a row cut short loads the ones that fit, leaving the rest.
TEST(BitArchiveTest, NumbersInARowAreTheNumbersOneByOne)
{
    for (unsigned lead = 0; lead < 8; ++lead) {
        SCOPED_TRACE(lead);
        float f = 0.75f;
        double d = -3e-200;
        unsigned u = 0x12345678;
        const unsigned char pattern = 0xA5;
        KcBitArchive row(KcArchive::Store);
        KcBitArchive single(KcArchive::Store);
        row.StoreBits(&pattern, lead);
        single.StoreBits(&pattern, lead);
        // Enough to make the row's storage grow on the way.
        for (int repeat = 0; repeat < 40; ++repeat) {
            row.Numbers(f, d, u);
            single << f << d << u;
        }
        ASSERT_EQ(row.BitCount(), single.BitCount());
        EXPECT_EQ(Content(row), Content(single));

        KcBitArchive in(KcArchive::Load);
        // Holds the lead, one full row of 32 + 64 + 32 bits, then a float and 63 bits, one short
        // of the double that follows.
        in.SetBits(single.Bytes(), lead + 32 + 64 + 32 + 32 + 63);
        unsigned char skipped = 0;
        in.LoadBits(&skipped, lead);
        float lf = 0;
        double ld = 0;
        unsigned lu = 0;
        in.Numbers(lf, ld, lu);
        EXPECT_EQ(lf, f);
        EXPECT_EQ(ld, d);
        EXPECT_EQ(lu, u);
        float cut_f = 9;
        double cut_d = 9;
        // The float fits and is loaded. The double is refused whole, so its variable stays 9 and
        // the 63 bits are not consumed.
        in.Numbers(cut_f, cut_d);
        EXPECT_EQ(cut_f, f);
        EXPECT_EQ(cut_d, 9.0);
        EXPECT_EQ(in.BitsLeft(), 63u);
    }
}

TEST(BitArchiveTest, SingleBits)
{
    KcBitArchive out(KcArchive::Store);
    for (bool bit : {true, false, true, true}) {
        out.SerialiseBit(bit);
    }
    EXPECT_EQ(out.BitCount(), 4u);
    // The first bit stored is the lowest: true, false, true, true gives 1 + 4 + 8 = 0x0D.
    EXPECT_EQ(out.Bytes()[0] & 0x0F, 0x0D);

    KcBitArchive in = LoadingOver(Content(out), 4);
    bool bit = false;
    in.SerialiseBit(bit);
    EXPECT_TRUE(bit);
    EXPECT_FALSE(in.LoadBit());
    EXPECT_TRUE(in.LoadBit());
    EXPECT_TRUE(in.LoadBit());
}

TEST(BitArchiveTest, ReadingPastTheEndReadsNothing)
{
    KcBitArchive archive = LoadingOver(Bytes({0xFF, 0x01}), 9);
    unsigned short word = 0xABCD;
    // A 16-bit read with 9 bits left must not take a part of them. The position stays put, so the
    // smaller reads below still succeed.
    EXPECT_EQ(SignalledBy([&] { archive << word; }), error_archive_read_past_end);
    EXPECT_EQ(word, 0xABCD);
    EXPECT_EQ(archive.BitsLeft(), 9u);

    unsigned char byte = 0;
    archive << byte;
    EXPECT_EQ(byte, 0xFF);
    EXPECT_TRUE(archive.LoadBit());
    EXPECT_EQ(SignalledBy([&] { EXPECT_FALSE(archive.LoadBit()); }), error_archive_read_past_end);
    EXPECT_EQ(archive.BitsLeft(), 0u);
    bool bit = true;
    // Unlike a number, a single bit is overwritten with false when there is nothing left to read.
    archive.SerialiseBit(bit);
    EXPECT_FALSE(bit);
}

TEST(BitArchiveTest, HugeTransfersAreRefusedWithoutReading)
{
    KcBitArchive archive = LoadingOver(Bytes({1, 2, 3, 4}), 32);
    unsigned char buffer[4] = {};
    // 0x20000000 bytes are 2^32 bits, which wraps to 0 in 32 bits and would look like a request
    // that fits. The second call, 40 bits against 32, is the ordinary overrun.
    EXPECT_EQ(SignalledBy([&] { archive.SerialiseBytes(buffer, 0x20000000u); }), error_archive_read_past_end);
    EXPECT_EQ(SignalledBy([&] { archive.SerialiseBytes(buffer, 5); }), error_archive_read_past_end);
    EXPECT_EQ(archive.BitsLeft(), 32u);
}

TEST(BitArchiveTest, OperationsOfTheWrongDirectionDoNothing)
{
    KcBitArchive loading = LoadingOver(Bytes({0xFF}), 8);
    const unsigned char byte = 1;
    // Each refused call must leave the contents, the position and the caller's variable as they
    // were, hence the checks after each group.
    EXPECT_EQ(SignalledBy([&] { loading.StoreBits(&byte, 8); }), error_archive_wrong_direction);
    EXPECT_EQ(SignalledBy([&] { loading.StoreBit(true); }), error_archive_wrong_direction);
    EXPECT_EQ(loading.BitCount(), 8u);
    EXPECT_EQ(loading.Bytes()[0], 0xFF);

    KcBitArchive storing(KcArchive::Store);
    storing.StoreBits(&byte, 8);
    unsigned char loaded = 9;
    EXPECT_EQ(SignalledBy([&] { storing.LoadBits(&loaded, 8); }), error_archive_wrong_direction);
    EXPECT_EQ(loaded, 9);
    EXPECT_EQ(SignalledBy([&] { EXPECT_FALSE(storing.LoadBit()); }), error_archive_wrong_direction);
    EXPECT_EQ(SignalledBy([&] { storing.SetBits(&byte, 8); }), error_archive_wrong_direction);
    EXPECT_EQ(storing.BitCount(), 8u);
    EXPECT_EQ(storing.BitsLeft(), 0u);
}

TEST(BitArchiveTest, SetBits)
{
    KcBitArchive archive = LoadingOver(Bytes({0x0F, 0xF0}), 12);
    EXPECT_EQ(archive.BitCount(), 12u);
    EXPECT_EQ(archive.ByteCount(), 2u);
    // A null pointer with a nonzero count is refused and the earlier 12 bits survive, whereas null
    // with a count of zero is a valid way to empty the archive.
    EXPECT_EQ(SignalledBy([&] { archive.SetBits(nullptr, 5); }), error_archive_no_data);
    EXPECT_EQ(archive.BitCount(), 12u);

    archive.SetBits(nullptr, 0);
    EXPECT_EQ(archive.BitCount(), 0u);
    EXPECT_EQ(archive.ByteCount(), 0u);
    EXPECT_EQ(archive.Bytes(), nullptr);
    EXPECT_EQ(archive.BitsLeft(), 0u);
    EXPECT_EQ(SignalledBy([&] { archive.LoadBit(); }), error_archive_read_past_end);
}

TEST(BitArchiveTest, ResetRewinds)
{
    KcBitArchive storing(KcArchive::Store);
    unsigned value = 0xFFFFFFFF;
    storing << value;
    const unsigned char* storage = storing.Bytes();
    storing.Reset();
    EXPECT_EQ(storing.BitCount(), 0u);
    // Reset drops the bits but keeps the allocation, so the pointer is unchanged. The false stored
    // next has to clear a bit that still held a one.
    EXPECT_EQ(storing.Bytes(), storage);
    storing.StoreBit(false);
    EXPECT_EQ(storing.BitCount(), 1u);
    EXPECT_EQ(storing.Bytes()[0] & 1, 0);

    KcBitArchive loading = LoadingOver(Bytes({0xA5}), 8);
    unsigned char byte = 0;
    loading << byte;
    // For a loading archive Reset keeps the data and only moves the read position back to the
    // start.
    loading.Reset();
    byte = 0;
    loading << byte;
    EXPECT_EQ(byte, 0xA5);
}

// Whole bytes leave the archive, so the bits past the last stored one must
// not carry what the storage held before.
TEST(BitArchiveTest, BitsPastTheLastStoredOneAreZero)
{
    KcBitArchive storing(KcArchive::Store);
    for (unsigned value : {0xFFFFFFFFu, 0x12345678u}) {
        storing << value;
        storing.Reset();
        // Bits 0, 3, 6, 9 and 12 are set: 1 + 8 + 64 = 0x49, then 2 + 16 = 0x12. The top three
        // bits of the second byte lie past the end and must be zero despite the earlier number.
        for (unsigned i = 0; i < 13; ++i)
            storing.StoreBit(i % 3 == 0);
        ASSERT_EQ(storing.ByteCount(), 2u);
        EXPECT_EQ(storing.Bytes()[0], 0x49);
        EXPECT_EQ(storing.Bytes()[1], 0x12);
        storing.Reset();
    }
    KcBitArchive fresh(KcArchive::Store);
    for (unsigned i = 0; i < 3; ++i)
        fresh.StoreBit(true);
    EXPECT_EQ(fresh.Bytes()[0], 0x07);
}

TEST(BitArchiveTest, CopiesTakeTheBytesAndBothPositions)
{
    KcBitArchive archive = LoadingOver(Bytes({0x12, 0x34}), 16);
    unsigned char byte = 0;
    archive << byte;
    // Copied after one byte is read, so the copy continues at the second byte. Reading from it
    // does not move the original.
    KcBitArchive copy(archive);
    copy << byte;
    EXPECT_EQ(byte, 0x34);
    archive << byte;
    EXPECT_EQ(byte, 0x34);

    KcBitArchive assigned(KcArchive::Store);
    // Assignment replaces the direction too: an archive made for storing becomes a loading one,
    // already read to its end.
    assigned = archive;
    EXPECT_TRUE(assigned.IsLoading());
    EXPECT_EQ(assigned.BitsLeft(), 0u);
    EXPECT_EQ(Content(assigned), Bytes({0x12, 0x34}));
}

TEST(BitArchiveTest, StringsRoundTripAndDamagedCountsLoadEmpty)
{
    KcString value = "bits";
    KcString loaded;
    BitRoundTrip(value, loaded);
    EXPECT_EQ(loaded, "bits");

    // The first 32 bits are the count, whose lowest byte alone, 100, exceeds the two characters
    // that follow. The count is consumed, leaving 16 bits, and the old text is dropped rather than
    // kept.
    KcBitArchive archive = LoadingOver(Bytes({100, 0, 0, 0x80, 'a', 'b'}), 48);
    loaded = "previous";
    EXPECT_EQ(SignalledBy([&] { archive << loaded; }), error_archive_read_past_end);
    EXPECT_TRUE(loaded.IsEmpty());
    EXPECT_EQ(archive.BitsLeft(), 16u);
}
