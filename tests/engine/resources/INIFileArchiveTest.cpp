/*
 * Checks that a KcINIFile survives being serialised. Tables parsed from text are sent through the
 * file archive and the bit archive and compared entry by entry, bucket counts included. A separate
 * decoder then pins down the stored layout, so that save and load cannot agree on a wrong one, and
 * streams cut at each shorter length are loaded to see that they give a partial table.
 */
#include "engine/resources/INIFile.h"

#include <gtest/gtest.h>

#include <string>

#include "support/ArchiveReader.h"
#include "support/ArchiveTesting.h"

using namespace archive_testing;

namespace
{
KcINIFile Parsed(const std::string& text)
{
    // The source file is gone once this returns, so the table has to own its text.
    ReadFile file(text);
    return KcINIFile(&file.File());
}

// Every section, key and value of a, in b, with the same bucket counts at
// both levels, and nothing more.
void ExpectSameTable(const KcINIFile& a, const KcINIFile& b)
{
    const KcINIFile::SectionTable& sections = a.Sections();
    // With equal counts, finding each section of a in b also rules out extra ones in b. A failed
    // ASSERT only leaves this helper; the calling test goes on.
    ASSERT_EQ(b.Sections().Count(), sections.Count());
    EXPECT_EQ(b.Sections().BucketCount(), sections.BucketCount());
    EXPECT_EQ(b.Sections().InitialBucketCount(), sections.InitialBucketCount());
    for (auto* section = sections.FirstNode(); section; section = sections.NextNode(section)) {
        ASSERT_TRUE(b.ContainsSection(section->m_key));
        const KcINIFile::KeyTable& other = b.Sections().Lookup(section->m_key);
        ASSERT_EQ(other.Count(), section->m_value.Count());
        EXPECT_EQ(other.BucketCount(), section->m_value.BucketCount());
        for (auto* key = section->m_value.FirstNode(); key; key = section->m_value.NextNode(key)) {
            const KcINIFile::Values& values = b.StringKeys(section->m_key, key->m_key);
            ASSERT_EQ(values.Count(), key->m_value.Count());
            for (unsigned i = 0; i < values.Count(); ++i) {
                EXPECT_EQ(values[i], key->m_value[i]);
            }
        }
    }
}
}  // namespace

TEST(INIFileArchiveTest, TheTableRoundTripsThroughBothArchives)
{
    std::string text = "[Ships]\r\nname[] = a\r\nname[] = b\r\nname[5] = f\r\nflag\r\n[Empty]\r\n[Many]\r\n";
    // Eighty keys push this section past its first bucket count, so the current and the initial
    // count differ and both have to be restored.
    for (int i = 0; i < 80; ++i) {
        text += "key" + std::to_string(i) + " = \"value " + std::to_string(i) + "\"\r\n";
    }
    KcINIFile ini = Parsed(text);
    ASSERT_EQ(ini.Sections().Lookup("Many").BucketCount(), 71u);

    // The target starts with content of its own, to show that loading replaces the table, whereas
    // reading INI text merges into it.
    KcINIFile from_file = Parsed("[Old]\r\nstale = 1\r\n");
    FileRoundTrip(ini, from_file);
    ExpectSameTable(ini, from_file);
    EXPECT_FALSE(from_file.ContainsSection("Old"));
    EXPECT_EQ(from_file.CountNumber("Ships", "name"), 6u);
    EXPECT_EQ(from_file.String("Many", "key7", ""), "value 7");

    KcINIFile from_bits;
    BitRoundTrip(ini, from_bits);
    ExpectSameTable(ini, from_bits);
}

TEST(INIFileArchiveTest, AnIndependentReaderDecodesTheTable)
{
    KcINIFile ini = Parsed("[S]\r\nk[0] = x\r\nk[1] = y z\r\n");
    const std::string bytes = FileBytes([&](KcArchive& archive) { ini.Serialise(archive); });
    // The type string describes a map of maps of string arrays. Both map levels store their bucket
    // counts ahead of the entries, and "rest 0" means that no bytes are left over.
    EXPECT_EQ(DecodeFileArchive(bytes, "map:str:map:str:array:str"),
              "buckets 17 initial 17 count 1\nS\nbuckets 17 initial 17 count 1\nk\ncount 2\nx\ny z\nrest 0\n");
}

TEST(INIFileArchiveTest, ATruncatedStreamLoadsWhatItCan)
{
    KcINIFile ini = Parsed("[A]\r\none = 1\r\n[B]\r\ntwo = 2\r\n");
    const std::string bytes = FileBytes([&](KcArchive& archive) { ini.Serialise(archive); });
    // The whole stream is left out on purpose: with at least one byte missing, the two values
    // cannot both have arrived. Length 0 covers an empty stream.
    for (std::size_t length = 0; length < bytes.size(); ++length) {
        ReadFile source(bytes.substr(0, length));
        KcFileArchive archive(&source.File(), KcArchive::Load);
        KcINIFile loaded;
        loaded.Serialise(archive);
        EXPECT_LE(loaded.Sections().Count(), 2u) << length;
        EXPECT_FALSE(loaded.String("A", "one", "") == "1" && loaded.String("B", "two", "") == "2") << length;
    }
}
