// The archive forms of values, containers, messages and objects.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/utils/Message.h"
#include "engine/utils/Object.h"
#include "engine/utils/Value.h"
#include "support/ArchiveReader.h"
#include "support/ArchiveTesting.h"

using namespace archive_testing;

namespace
{
using Vector = KcGenericVector<float>;
using DoubleVector = KcGenericVector<double>;

// Gives a value its type through BecomeType alone, without setting a payload. That suits the array
// types below, where only the type is compared after loading.
KcValue OfType(KeType type)
{
    KcValue value;
    value.BecomeType(type);
    return value;
}

// Both archives give the same result.
template<class T, class Check>
void ForBothArchives(T value, Check check)
{
    // The parameter is a copy, so callers can pass constants and temporaries although archiving
    // takes a mutable reference. T also needs a default constructor for the two load targets.
    T from_file;
    FileRoundTrip(value, from_file);
    check(from_file, "file");
    // A second, untouched target is needed here. Loading into a value that already has the stored
    // type can leave its old payload in place, so reusing the first target could hide a payload
    // that was never read.
    T from_bits;
    BitRoundTrip(value, from_bits);
    check(from_bits, "bits");
}

// Copies the pairs out in the order the map walks its nodes, so that tests can use a range-based
// for over them. That order depends on the buckets, so callers should look keys up rather than
// compare positions.
template<class K, class V>
std::vector<std::pair<K, V>> Entries(const KcMap<K, V>& map)
{
    std::vector<std::pair<K, V>> entries;
    for (auto* node = map.FirstNode(); node; node = map.NextNode(node)) {
        entries.emplace_back(node->m_key, node->m_value);
    }
    return entries;
}
}  // namespace

// Values

TEST(ValueArchiveTest, ValuesWithAPayloadRoundTrip)
{
    // The payloads are picked to expose narrowing: 0xFEDCBA98 does not fit a signed int, and 1e300
    // does not fit a float. The empty string and false cover payloads that could be mistaken for a
    // missing one.
    const KcValue values[] = {KcValue(-5),
                              KcValue(1.5f),
                              KcValue(true),
                              KcValue(false),
                              KcValue(0xFEDCBA98u),
                              KcValue(KcString("text")),
                              KcValue(KcString()),
                              KcValue(Vector(1.0f, -2.0f, 3.5f)),
                              KcValue(DoubleVector(1e300, -0.25, 7.0))};
    for (const KcValue& value : values) {
        ForBothArchives(value, [&](const KcValue& loaded, const char* how) {
            // A failed ASSERT returns from this lambda only, so the accessor for the wrong type is
            // not called, while the other archive and the remaining values are still checked.
            ASSERT_EQ(loaded.Type(), value.Type()) << how;
            switch (value.Type()) {
            case KtString: EXPECT_EQ(loaded.String(), value.String()) << how; break;
            case KtVector: EXPECT_EQ(loaded.Vector(), value.Vector()) << how; break;
            case KtDoubleVector: EXPECT_EQ(loaded.DoubleVector(), value.DoubleVector()) << how; break;
            case KtBool: EXPECT_EQ(loaded.Bool(), value.Bool()) << how; break;
            // The int, float and unsigned values land here and are compared through OID() rather
            // than through accessors of their own.
            default: EXPECT_EQ(loaded.OID(), value.OID()) << how; break;
            }
        });
    }
}

TEST(ValueArchiveTest, OtherTypesTravelAsTheirTypeAlone)
{
    KcList<unsigned> ids;
    ids.AddTail(4);
    const KcValue values[] = {KcValue(), KcValue(KcColour(0.1f, 0.2f, 0.3f)),
                              KcValue(KcGenericQuaternion<float>(1.0f, 2.0f, 3.0f, 4.0f)), KcValue(ids)};
    // The expected form is the type as four bytes, high byte first, with nothing after it. The
    // const_cast is needed because the same operator stores and loads, and so takes a mutable
    // reference.
    for (const KcValue& value : values) {
        EXPECT_EQ(FileBytes([&](KcArchive& archive) { archive << const_cast<KcValue&>(value); }),
                  Bytes({0, 0, 0, static_cast<unsigned char>(value.Type())}));
        // The three accessors are called whatever the loaded type is, so an empty value must also
        // answer with a zero colour, a zero quaternion and an empty list.
        ForBothArchives(value, [&](const KcValue& loaded, const char* how) {
            ASSERT_EQ(loaded.Type(), value.Type()) << how;
            EXPECT_EQ(loaded.Colour(), KcColour(0.0f, 0.0f, 0.0f)) << how;
            EXPECT_EQ(loaded.Quaternion(), KcGenericQuaternion<float>(0.0f, 0.0f, 0.0f, 0.0f)) << how;
            EXPECT_EQ(loaded.List().Count(), 0u) << how;
        });
    }
    // Walks the enumerators by number, so a type inserted between these two bounds is tested
    // without a change here.
    for (unsigned type = KtIntArray; type <= KtQuaternionArray; ++type) {
        if (type == KtOIDArray) {
            continue;
        }
        ForBothArchives(OfType(static_cast<KeType>(type)), [&](const KcValue& loaded, const char* how) {
            EXPECT_EQ(loaded.Type(), static_cast<KeType>(type)) << how;
        });
    }
}

TEST(ValueArchiveTest, AValueThatAlreadyHasTheTypeKeepsItsPayload)
{
    // Both sides are colours, and only the type travels. The target therefore ends with its own
    // 0.5, 0.25, 0.125 and not with the stored white.
    KcValue stored(KcColour(1.0f, 1.0f, 1.0f));
    KcValue loaded(KcColour(0.5f, 0.25f, 0.125f));
    FileRoundTrip(stored, loaded);
    EXPECT_EQ(loaded.Colour(), KcColour(0.5f, 0.25f, 0.125f));
}

TEST(ValueArchiveTest, AnUnknownTypeLoadsEmptyAndReadsNoPayload)
{
    // The first four bytes give type 19 and the next four the int 42. Had the value consumed
    // anything after its type, the int read behind it would not come out as 42.
    ReadFile source(Bytes({0, 0, 0, 19, 0, 0, 0, 42}));
    KcFileArchive archive(&source.File(), KcArchive::Load);
    KcValue value(KcString("previous"));
    int next = 0;
    archive << value << next;
    EXPECT_EQ(value.Type(), KtEmpty);
    EXPECT_EQ(next, 42);
}

TEST(ValueArchiveTest, AnIndependentReaderDecodesValues)
{
    const std::string bytes = FileBytes([](KcArchive& archive) {
        KcValue values[] = {KcValue(-5),
                            KcValue(1.5f),
                            KcValue(true),
                            KcValue(77u),
                            KcValue(KcString("name")),
                            KcValue(Vector(1.0f, 2.0f, 3.0f)),
                            KcValue(KcColour(0.5f, 0.5f, 0.5f)),
                            KcValue(DoubleVector(0.5, -1.0, 2.0))};
        for (KcValue& value : values) {
            archive << value;
        }
    });
    // The leading numbers 1 to 8 are the stored type codes, so renumbering the enumeration breaks
    // this test as it would break existing archives. The colour's line holds its code alone.
    EXPECT_EQ(DecodeFileArchive(bytes, "value value value value value value value value"),
              "1 -5\n2 1.5\n3 true\n4 77\n5 name\n6 1 2 3\n7\n8 0.5 -1 2\nrest 0\n");
}

TEST(ValueArchiveTest, ADamagedStringPayloadLoadsEmpty)
{
    // Type 5 is a string. Its length field, with the top bit set as a marker, says 0x100, or 256
    // bytes, but only the 'x' follows. The type has been applied by the time the payload fails,
    // hence a string value that is empty.
    ReadFile source(Bytes({0, 0, 0, 5, 0x80, 0, 1, 0, 'x'}));
    KcFileArchive archive(&source.File(), KcArchive::Load);
    KcValue value;
    EXPECT_EQ(SignalledBy([&] { archive << value; }), error_archive_read_past_end);
    EXPECT_EQ(value.Type(), KtString);
    EXPECT_TRUE(value.String().IsEmpty());
}

// Arrays

TEST(ArrayArchiveTest, ArraysRoundTripWithExactCapacity)
{
    KcArray<int> numbers;
    // Gives -20 for the first element up to 61 for the last, so both signs are stored.
    for (int i = 0; i < 10; ++i) {
        numbers.Add(i * i - 20);
    }
    ForBothArchives(numbers, [&](const KcArray<int>& loaded, const char* how) {
        ASSERT_EQ(loaded.Count(), 10u) << how;
        for (unsigned i = 0; i < 10; ++i) {
            EXPECT_EQ(loaded[i], numbers[i]) << how;
        }
    });

    KcArray<KcString> texts;
    texts.Add("one");
    texts.Add("");
    texts.Add("three");
    EXPECT_EQ(DecodeFileArchive(FileBytes([&](KcArchive& archive) { archive << texts; }), "array:str"),
              "count 3\none\n\nthree\nrest 0\n");
    ForBothArchives(texts, [](const KcArray<KcString>& loaded, const char* how) {
        ASSERT_EQ(loaded.Count(), 3u) << how;
        EXPECT_EQ(loaded[2], "three") << how;
    });
}

TEST(ArrayArchiveTest, LoadingReplacesTheElements)
{
    KcArray<unsigned> empty;
    KcArray<unsigned> loaded;
    loaded.Add(5);
    FileRoundTrip(empty, loaded);
    EXPECT_EQ(loaded.Count(), 0u);
}

TEST(ArrayArchiveTest, ACountBeyondTheStreamLoadsEmpty)
{
    struct Case
    {
        const char* what;
        std::string bytes;
    };
    // The first case claims three elements with two bytes left, the second 4294967295 with four
    // left.
    const Case cases[] = {
        {"count above the bytes left", Bytes({0, 0, 0, 3, 1, 2})},
        {"largest count", Bytes({0xFF, 0xFF, 0xFF, 0xFF, 1, 2, 3, 4})},
    };
    for (const Case& c : cases) {
        ReadFile source(c.bytes);
        KcFileArchive archive(&source.File(), KcArchive::Load);
        KcArray<unsigned char> loaded;
        loaded.Add(9);
        EXPECT_EQ(SignalledBy([&] { archive << loaded; }), error_archive_read_past_end) << c.what;
        EXPECT_EQ(loaded.Count(), 0u) << c.what;
        // Only the four-byte count has been consumed: the count is refused before any element is
        // read.
        EXPECT_EQ(source.File().Where(), 4u) << c.what;
    }
}

// Maps

TEST(MapArchiveTest, MapsRoundTripWithTheirBucketCounts)
{
    KcMap<unsigned, KcValue> map(5);
    for (unsigned key = 0; key < 40; ++key) {
        map[key * 7919] = KcValue(static_cast<int>(key));
    }
    map[3] = KcValue(KcString("three"));
    // Growth must have happened for the test to mean anything. With 37 buckets now and 5 at the
    // start, a load that swapped or merged the two counts would be noticed.
    ASSERT_EQ(map.BucketCount(), 37u);
    ForBothArchives(map, [&](const KcMap<unsigned, KcValue>& loaded, const char* how) {
        EXPECT_EQ(loaded.BucketCount(), 37u) << how;
        EXPECT_EQ(loaded.InitialBucketCount(), 5u) << how;
        ASSERT_EQ(loaded.Count(), map.Count()) << how;
        for (const auto& [key, value] : Entries(map)) {
            KcValue found;
            ASSERT_TRUE(loaded.Find(key, found)) << how;
            EXPECT_EQ(found.Type(), value.Type()) << how;
        }
        EXPECT_EQ(loaded.Lookup(39 * 7919).Int(), 39) << how;
        KcValue three;
        ASSERT_TRUE(loaded.Find(3, three)) << how;
        EXPECT_EQ(three.String(), "three") << how;
    });
}

TEST(MapArchiveTest, AnIndependentReaderDecodesAMap)
{
    KcMap<KcString, int> map(3);
    map["a"] = 1;
    const std::string bytes = FileBytes([&](KcArchive& archive) { archive << map; });
    EXPECT_EQ(DecodeFileArchive(bytes, "map:str:i32"), "buckets 3 initial 3 count 1\na\n1\nrest 0\n");
}

TEST(MapArchiveTest, LargeGrownMapsKeepTheirBucketCounts)
{
    KcMap<unsigned, unsigned char> map;
    for (unsigned key = 0; key < 3000; ++key) {
        map[key] = static_cast<unsigned char>(key);
    }
    // Makes sure the map is past the bound on spare buckets, so that its count is accepted because
    // of its 3000 entries and not because it is small.
    ASSERT_GT(map.BucketCount(), KcArchive::largest_spare_bucket_count);
    KcMap<unsigned, unsigned char> loaded;
    FileRoundTrip(map, loaded);
    EXPECT_EQ(loaded.BucketCount(), map.BucketCount());
    EXPECT_EQ(loaded.Count(), 3000u);
    EXPECT_EQ(loaded.Lookup(2999), static_cast<unsigned char>(2999));
}

TEST(MapArchiveTest, LoadingFreesWhatTheMapHeld)
{
    KcMap<unsigned, int> stored;
    stored[1] = 10;
    KcMap<unsigned, int> loaded(7);
    loaded[2] = 20;
    FileRoundTrip(stored, loaded);
    EXPECT_EQ(loaded.Count(), 1u);
    EXPECT_FALSE(loaded.Contains(2));
    EXPECT_EQ(loaded.Lookup(1), 10);
    // The 17 buckets come from the stored map, which was built with the default count. The
    // target's own 7 are given up.
    EXPECT_EQ(loaded.BucketCount(), 17u);
}

TEST(MapArchiveTest, ZeroBucketCountsBecomeOne)
{
    // Reads as bucket count 0, initial count 0, one entry, key 4, value 0x22. The entry must still
    // be found, so the zero counts are raised rather than refused.
    ReadFile source(Bytes({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 4, 0x22}));
    KcFileArchive archive(&source.File(), KcArchive::Load);
    KcMap<unsigned, unsigned char> map;
    EXPECT_EQ(SignalledBy([&] { archive << map; }), 0u);
    EXPECT_EQ(map.BucketCount(), 1u);
    EXPECT_EQ(map.InitialBucketCount(), 1u);
    EXPECT_EQ(map.Lookup(4), 0x22);
}

TEST(MapArchiveTest, DamagedCountsLoadAnEmptyMap)
{
    struct Case
    {
        const char* what;
        std::string bytes;
    };
    // The twelve header bytes are bucket count, initial bucket count and entry count. An entry
    // here takes five bytes, so three need 15 where five are left. The last case has a complete
    // entry, but 4096 buckets for a single entry are too many.
    const Case cases[] = {
        {"count above the bytes left", Bytes({0, 0, 0, 17, 0, 0, 0, 17, 0, 0, 0, 3, 0, 0, 0, 1, 0})},
        {"largest count", Bytes({0, 0, 0, 17, 0, 0, 0, 17, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 1})},
        {"huge bucket count", Bytes({0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 17, 0, 0, 0, 0})},
        {"huge initial bucket count", Bytes({0, 0, 0, 17, 0x10, 0, 0, 0, 0, 0, 0, 0})},
        {"bucket count far above the count", Bytes({0, 0, 0x10, 0, 0, 0, 0, 17, 0, 0, 0, 1, 0, 0, 0, 1, 5})},
    };
    for (const Case& c : cases) {
        ReadFile source(c.bytes);
        KcFileArchive archive(&source.File(), KcArchive::Load);
        KcMap<unsigned, unsigned char> map(7);
        for (unsigned key = 0; key < 20; ++key) {
            map[key] = 1;
        }
        EXPECT_EQ(SignalledBy([&] { archive << map; }), error_archive_read_past_end) << c.what;
        EXPECT_EQ(map.Count(), 0u) << c.what;
        // After a refused header the map goes back to its own initial 7 buckets, not to the 17
        // named in the stream.
        EXPECT_EQ(map.BucketCount(), 7u) << c.what;
        EXPECT_EQ(map.InitialBucketCount(), 7u) << c.what;
        EXPECT_EQ(source.File().Where(), 12u) << c.what;
    }
}

TEST(MapArchiveTest, ABucketCountUpToTheSpareBoundIsKept)
{
    // An empty map at exactly the bound is still accepted, which fixes the limit as inclusive.
    KcMap<unsigned, int> map(KcArchive::largest_spare_bucket_count);
    KcMap<unsigned, int> loaded;
    FileRoundTrip(map, loaded);
    EXPECT_EQ(loaded.BucketCount(), KcArchive::largest_spare_bucket_count);
}

TEST(SetArchiveTest, BucketCountsAndMembersComeBackAndARepeatOnce)
{
    KcSet<unsigned> set(5);
    set.Add(3);
    set.Add(40);
    const std::string bytes = FileBytes([&](KcArchive& archive) { archive << set; });
    EXPECT_EQ(bytes.substr(0, 12), Bytes({0, 0, 0, 5, 0, 0, 0, 5, 0, 0, 0, 2}));
    KcSet<unsigned> loaded;
    FileRoundTrip(set, loaded);
    EXPECT_EQ(loaded.BucketCount(), 5u);
    EXPECT_TRUE(loaded.Contains(3) && loaded.Contains(40));

    // The header promises two members and both are 9. The target still holds 3 and 40 from the
    // load above, so a count of one shows both that they were dropped and that the repeat was
    // merged without failing the archive.
    ReadFile repeated(Bytes({0, 0, 0, 3, 0, 0, 0, 3, 0, 0, 0, 2, 0, 0, 0, 9, 0, 0, 0, 9}));
    KcFileArchive archive(&repeated.File(), KcArchive::Load);
    archive << loaded;
    EXPECT_EQ(loaded.Count(), 1u);
    EXPECT_TRUE(loaded.Contains(9));
    EXPECT_FALSE(archive.HasFailed());
}

TEST(SetArchiveTest, ACountPastTheEndLoadsNothingAndFailsTheArchive)
{
    // Five members need at least five bytes; four are left.
    ReadFile source(Bytes({0, 0, 0, 17, 0, 0, 0, 17, 0, 0, 0, 5, 0, 0, 0, 1}));
    KcFileArchive archive(&source.File(), KcArchive::Load);
    KcSet<unsigned> set;
    set.Add(1);
    EXPECT_EQ(SignalledBy([&] { archive << set; }), error_archive_read_past_end);
    EXPECT_EQ(set.Count(), 0u);
    EXPECT_TRUE(archive.HasFailed());
}

TEST(FileArchiveTest, AShortReadFailsTheArchive)
{
    // Three bytes are one short of an unsigned. The flag is clear after construction and is set by
    // the read itself.
    ReadFile source(Bytes({0, 0, 1}));
    KcFileArchive archive(&source.File(), KcArchive::Load);
    EXPECT_FALSE(archive.HasFailed());
    unsigned value = 0;
    archive << value;
    EXPECT_TRUE(archive.HasFailed());
}

// Messages and objects

TEST(MessageArchiveTest, TheHeaderIsThePlayerThenTheSender)
{
    KmBase message((1u << 24) | 5);
    message.SetSenderPlayer(1);
    KcBitArchive out(KcArchive::Store);
    message.Serialise(out);
    EXPECT_EQ(out.BitCount(), 40u);
    // The player takes 8 bits and the sender 32, which makes the 40. The sender 0x01000005 appears
    // low byte first as 5, 0, 0, 1, unlike the file archives above, which put the high byte first.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(out.Bytes()), out.ByteCount()), Bytes({1, 5, 0, 0, 1}));

    KcBitArchive in(KcArchive::Load);
    in.SetBits(out.Bytes(), out.BitCount());
    KmBase loaded;
    loaded.Serialise(in);
    EXPECT_EQ(loaded.SenderPlayer(), 1);
    EXPECT_EQ(loaded.Sender(), (1u << 24) | 5);
}

namespace
{
// Adds no state of its own, so what is archived is what KcObject contributes.
class ArchiveFormsObject : public KcObject
{
    KM_DECLARE_CLASS(ArchiveFormsObject);
};
}  // namespace

KM_DEFINE_CLASS(ArchiveFormsObject, KcObject);

TEST(ObjectArchiveTest, AnObjectArchivesItsNameOnly)
{
    ArchiveFormsObject object;
    object.SetName("probe");
    object.AddUserProperty("extra", KcValue(3));
    // The length 6 counts the five letters and the closing zero, with the top bit of the field
    // set. Nothing follows for the user property, which is why the loaded object below has none.
    EXPECT_EQ(FileBytes([&](KcArchive& archive) { object.Serialise(archive); }),
              Bytes({0x80, 0, 0, 6, 'p', 'r', 'o', 'b', 'e', 0}));

    KcBitArchive out(KcArchive::Store);
    object.Serialise(out);
    KcBitArchive in(KcArchive::Load);
    in.SetBits(out.Bytes(), out.BitCount());
    ArchiveFormsObject loaded;
    loaded.Serialise(in);
    EXPECT_EQ(loaded.Name(), "probe");
    EXPECT_EQ(loaded.UserProperties(), nullptr);
}
