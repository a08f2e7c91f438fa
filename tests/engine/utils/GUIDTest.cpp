/*
 * Checks how a KcGUID is turned into text, compared and archived. The archive test writes to a
 * file and to a bit stream and expects the same value back from each.
 */
#include "engine/utils/GUID.h"

#include <gtest/gtest.h>

#include "support/ArchiveTesting.h"

using namespace archive_testing;

namespace
{
const KcGUID application(0x5A1C3E02, 0x7B44, 0x4D19, {0x9E, 0x6A, 0x3F, 0x08, 0xC2, 0xD7, 0x1B, 0x55});
}  // namespace

TEST(GUID, TextIsUpperCaseHexadecimalWithoutLeadingZeros)
{
    const struct
    {
        KcGUID guid;
        // Every field and byte is printed without padding: 0x01020304 gives 1020304, and the bytes
        // 0x09 and 0x0A give 9A. The length of the text therefore varies with the value.
        const char* text;
    } cases[] = {
        {KcGUID(0x01020304, 0x0506, 0x0708, {0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F, 0x10}),
         "1020304-506-708-9A-BCDEF10"},
        {KcGUID(0x5A1C3E02, 0x7B44, 0x4D19, {0x9E, 0x6A, 0x3F, 0x08, 0xC2, 0xD7, 0x1B, 0x55}),
         "5A1C3E02-7B44-4D19-9E6A-3F8C2D71B55"},
        {KcGUID(), "0-0-0-00-000000"},
        {KcGUID(0xFFFFFFFF, 0xFFFF, 0xFFFF, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}),
         "FFFFFFFF-FFFF-FFFF-FFFF-FFFFFFFFFFFF"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.guid.String(), KcString(c.text));
    }
}

TEST(GUID, EqualOnlyWhenEveryFieldIs)
{
    const KcGUID guid = application;
    KcGUID copy;
    EXPECT_FALSE(copy == guid);
    copy = guid;
    EXPECT_TRUE(copy == guid);
    EXPECT_TRUE(KcGUID(guid) == guid);

    // Each copy differs by a single bit in a different field, the last one in the final byte of
    // the array, so a comparison that skips a field or stops early is caught.
    KcGUID changed[4] = {guid, guid, guid, guid};
    changed[0].m_data1 ^= 0x80000000u;
    changed[1].m_data2 ^= 1;
    changed[2].m_data3 ^= 0x100;
    changed[3].m_data4[7] ^= 1;
    for (const KcGUID& other : changed) {
        EXPECT_FALSE(other == guid) << other.String().CString();
        EXPECT_TRUE(other != guid);
    }
}

TEST(GUID, ArchivesItsFieldsInOrder)
{
    KcGUID guid = application;
    // Numbers go out with the most significant byte first, so 0x5A1C3E02 becomes 5A 1C 3E 02; the
    // whole value takes 16 bytes.
    EXPECT_EQ(FileBytes([&](KcArchive& archive) { archive << guid; }),
              Bytes({0x5A, 0x1C, 0x3E, 0x02, 0x7B, 0x44, 0x4D, 0x19, 0x9E, 0x6A, 0x3F, 0x08, 0xC2, 0xD7, 0x1B, 0x55}));

    KcGUID from_file;
    FileRoundTrip(guid, from_file);
    EXPECT_TRUE(from_file == application);
    KcGUID from_bits;
    BitRoundTrip(guid, from_bits);
    EXPECT_TRUE(from_bits == application);
}
