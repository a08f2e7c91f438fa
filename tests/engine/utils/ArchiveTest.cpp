/*
 * Pins down the byte format that KcFileArchive stores and loads: numbers, strings, object pointers
 * and the class map. One operator << serves both directions, so the archive's mode decides whether
 * a value is written or replaced. Storing tests compare raw bytes, and loading tests feed
 * hand-built bytes through ReadFile, so a mistake made the same way in both directions still
 * shows. Failing cases check the error code that SignalledBy returns, then what became of the
 * value and the file position. Object tests go through StoreWithClassMap and LoadWithClassMap,
 * because an object record names its class by an index that the class map resolves.
 */
#include "engine/utils/Archive.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/utils/FileArchive.h"
#include "support/ArchiveReader.h"
#include "support/ArchiveTesting.h"

using namespace archive_testing;

namespace
{
template<class T>
std::string BytesOf(T value)
{
    // The lambda is the whole store, so the result holds the bytes of this one value and nothing
    // else.
    return FileBytes([&](KcArchive& archive) { archive << value; });
}

// The value argument is what the variable holds before the load. Passing something other than the
// expected result proves that the archive really assigned it.
template<class T>
T LoadedFrom(const std::string& bytes, T value = T())
{
    ReadFile source(bytes);
    KcFileArchive archive(&source.File(), KcArchive::Load);
    archive << value;
    return value;
}

KcString LoadedString(const std::string& bytes)
{
    // Starting from a non-empty string means that an expected "" can come only from the load
    // clearing it.
    return LoadedFrom<KcString>(bytes, "previous");
}
}  // namespace

// Numbers

TEST(FileArchiveTest, NumbersGoMostSignificantByteFirst)
{
    EXPECT_EQ(BytesOf(1), Bytes({0, 0, 0, 1}));
    // 16909060 is 0x01020304, so its four bytes differ and any swap in their order shows.
    EXPECT_EQ(BytesOf(16909060), Bytes({1, 2, 3, 4}));
    // -2 as a 16-bit two's complement number is 0xFFFE.
    EXPECT_EQ(BytesOf(static_cast<short>(-2)), Bytes({0xFF, 0xFE}));
    // Floating-point values go out as their IEEE 754 bit patterns, high byte first: 1.0f is
    // 0x3F800000, and -2.0 below is 0xC0 followed by seven zero bytes.
    EXPECT_EQ(BytesOf(1.0f), Bytes({0x3F, 0x80, 0, 0}));
    EXPECT_EQ(BytesOf(-2.0), Bytes({0xC0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(BytesOf(0x0102030405060708ULL), Bytes({1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(BytesOf('a'), "a");
    EXPECT_EQ(BytesOf(true), Bytes({1}));
    EXPECT_EQ(BytesOf(false), Bytes({0}));
}

TEST(FileArchiveTest, AnIndependentReaderDecodesEveryNumberAndString)
{
    // The values sit near the ends of their types' ranges or are negative, so a wrong width or a
    // lost sign changes the decoded text.
    const std::string bytes = FileBytes([](KcArchive& archive) {
        unsigned char u8 = 200;
        char i8 = -5;
        unsigned short u16 = 65000;
        short i16 = -30000;
        unsigned u32 = 4000000000u;
        int i32 = -123456789;
        unsigned long long u64 = 18000000000000000000ULL;
        long long i64 = -9000000000000000000LL;
        float f32 = 1.5f;
        double f64 = -0.1;
        bool b = true;
        KcString text = "hello world";
        KcString empty;
        archive << u8 << i8 << u16 << i16 << u32 << i32 << u64 << i64 << f32 << f64 << b << text << empty;
    });
    // DecodeFileArchive reads the bytes by the type list alone, so the list must keep the order of
    // the << chain above. The -0.1 comes back with 17 significant digits, the empty string gives
    // the blank line, and "rest 0" shows that no byte is left over.
    EXPECT_EQ(DecodeFileArchive(bytes, "u8 i8 u16 i16 u32 i32 u64 i64 f32 f64 bool str str"),
              "200\n-5\n65000\n-30000\n4000000000\n-123456789\n18000000000000000000\n"
              "-9000000000000000000\n1.5\n-0.10000000000000001\ntrue\nhello world\n\nrest 0\n");
}

TEST(FileArchiveTest, NumbersLoadBack)
{
    EXPECT_EQ(LoadedFrom<int>(Bytes({0xFF, 0xFF, 0xFF, 0xFE})), -2);
    EXPECT_EQ(LoadedFrom<unsigned short>(Bytes({0x12, 0x34})), 0x1234);
    // These two take their bytes from BytesOf and so check a round trip, while the two above load
    // hand-written bytes.
    EXPECT_EQ(LoadedFrom<double>(BytesOf(3.25)), 3.25);
    EXPECT_EQ(LoadedFrom<long long>(BytesOf(-7LL)), -7LL);
}

TEST(FileArchiveTest, AnyNonZeroByteLoadsAsTrue)
{
    EXPECT_TRUE(LoadedFrom<bool>(Bytes({7})));
    EXPECT_TRUE(LoadedFrom<bool>(Bytes({0x80})));
    // The variable starts as true, so the zero byte has to overwrite it for this to pass.
    EXPECT_FALSE(LoadedFrom<bool>(Bytes({0}), true));
}

// Strings

TEST(FileArchiveTest, StringBytes)
{
    // The top bit of the 4-byte header marks one byte per character, and the remaining bits give
    // the count including the terminator: "abc" is 4 with the bit set, hence 0x80 0 0 4. An empty
    // string is a bare zero header with no terminator after it.
    EXPECT_EQ(BytesOf(KcString("abc")), Bytes({0x80, 0, 0, 4, 'a', 'b', 'c', 0}));
    EXPECT_EQ(BytesOf(KcString()), Bytes({0, 0, 0, 0}));
}

TEST(FileArchiveTest, StringHeadersLoad)
{
    struct Case
    {
        const char* what;
        std::string bytes;
        const char* expected;
    };
    // The header count covers the stored characters, but the string ends at the first zero among
    // them, so 'a' 0 'b' 0 loads as "a". Without the top bit each character takes two bytes, high
    // byte first: a count of 3 covers 'h', 'i' and the terminator in six bytes.
    const Case cases[] = {
        {"empty", Bytes({0, 0, 0, 0}), ""},
        {"terminator only", Bytes({0x80, 0, 0, 1, 0}), ""},
        {"no characters at all", Bytes({0x80, 0, 0, 0}), ""},
        {"narrow", Bytes({0x80, 0, 0, 3, 'h', 'i', 0}), "hi"},
        {"ends at the first 0", Bytes({0x80, 0, 0, 4, 'a', 0, 'b', 0}), "a"},
        {"no terminator stored", Bytes({0x80, 0, 0, 2, 'o', 'k'}), "ok"},
        {"wide", Bytes({0, 0, 0, 3, 0, 'h', 0, 'i', 0, 0}), "hi"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LoadedString(c.bytes), c.expected) << c.what;
    }
}

TEST(FileArchiveTest, LongStringsRoundTrip)
{
    // With the terminator the stored counts are 4096, 4097 and 5001, which lie on and just past a
    // 4096 boundary.
    for (unsigned length : {4095u, 4096u, 5000u}) {
        std::string text(length, 'x');
        for (unsigned i = 0; i < length; ++i) {
            // The repeating alphabet makes a lost or repeated block visible. 4096 is not a
            // multiple of 26, so text shifted by that much no longer matches.
            text[i] = static_cast<char>('a' + i % 26);
        }
        KcString value(text.c_str());
        KcString loaded;
        FileRoundTrip(value, loaded);
        EXPECT_EQ(loaded, value) << length;
    }
}

TEST(FileArchiveTest, AStringCountBeyondTheFileLoadsEmptyAndReadsNothing)
{
    struct Case
    {
        const char* what;
        std::string bytes;
    };
    // The wide case is one byte short: three characters need six bytes and five follow the header.
    // The largest counts, 0x7FFFFFFF once the top bit is taken off, would overflow 32 bits when
    // turned into a number of bits.
    const Case cases[] = {
        {"narrow", Bytes({0x80, 0, 0, 100, 'a', 'b', 'c'})},
        {"narrow, largest count", Bytes({0xFF, 0xFF, 0xFF, 0xFF, 'a'})},
        {"wide", Bytes({0, 0, 0, 3, 0, 'a', 0, 'b', 0})},
        {"wide, largest count", Bytes({0x7F, 0xFF, 0xFF, 0xFF, 0, 'a'})},
    };
    for (const Case& c : cases) {
        ReadFile source(c.bytes);
        KcFileArchive archive(&source.File(), KcArchive::Load);
        KcString value = "previous";
        EXPECT_EQ(SignalledBy([&] { archive << value; }), error_archive_read_past_end) << c.what;
        EXPECT_TRUE(value.IsEmpty()) << c.what;
        // The header has been consumed and nothing after it, so the count is rejected before any
        // character is read.
        EXPECT_EQ(source.File().Where(), 4u) << c.what;
    }
}

// IsCountPlausible takes a count, the bits per item and an upper bound for the count. It accepts a
// count that fits both the bits left and the bound, and otherwise signals and returns false.
TEST(FileArchiveTest, CountsAreCheckedAgainstWhatIsLeftAndTheirBound)
{
    ReadFile source(Bytes({1, 2, 3, 4}));
    KcFileArchive archive(&source.File(), KcArchive::Load);
    EXPECT_EQ(archive.BitsLeft(), 32u);
    // 4 items of 8 bits use exactly the 32 bits left, as do 2 of 16 in the next call, so an exact
    // fit passes.
    EXPECT_TRUE(archive.IsCountPlausible(4, 8, 10));
    EXPECT_TRUE(archive.IsCountPlausible(2, 16, 10));
    // 5 times 8 is 40 bits, more than the 32 left, although 5 is within the bound of 10.
    EXPECT_EQ(SignalledBy([&] { EXPECT_FALSE(archive.IsCountPlausible(5, 8, 10)); }), error_archive_read_past_end);
    // 3 times 8 is 24 bits and would fit, so here it is the bound of 2 that refuses the count.
    EXPECT_EQ(SignalledBy([&] { EXPECT_FALSE(archive.IsCountPlausible(3, 8, 2)); }), error_archive_read_past_end);
    // The product needs 64 bits. Cut to 32 bits it would be 1, which would seem to fit.
    EXPECT_FALSE(archive.IsCountPlausible(0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu));
}

// The file

TEST(FileArchiveTest, EndOfFile)
{
    // An archive without a file counts as ended, has no bits left and leaves the loaded variable
    // as it was.
    KcFileArchive without_file(nullptr, KcArchive::Load);
    EXPECT_TRUE(without_file.IsEof());
    EXPECT_EQ(without_file.BitsLeft(), 0u);
    int untouched = 5;
    without_file << untouched;
    EXPECT_EQ(untouched, 5);

    WrittenFile written;
    KcFileArchive storing(&written, KcArchive::Store);
    EXPECT_FALSE(storing.IsEof());
    EXPECT_EQ(storing.File(), &written);

    // Six bytes hold one int and half of another. After the first load two bytes remain, so the
    // end is reported only once the second load has run short.
    ReadFile source(Bytes({0, 0, 0, 9, 0, 0}));
    KcFileArchive loading(&source.File(), KcArchive::Load);
    int value = 0;
    loading << value;
    EXPECT_EQ(value, 9);
    EXPECT_FALSE(loading.IsEof());
    loading << value;
    EXPECT_TRUE(loading.IsEof());
}

TEST(FileArchiveTest, Flags)
{
    // The flags come from the mode alone, so no file is needed here.
    KcFileArchive storing(nullptr, KcArchive::Store);
    EXPECT_TRUE(storing.IsStoring());
    EXPECT_FALSE(storing.IsLoading());
    EXPECT_TRUE(storing.IsPersistent());
    KcFileArchive loading(nullptr, KcArchive::Load);
    EXPECT_TRUE(loading.IsLoading());
}

// Object pointers

namespace
{
// An object with a number and a link to another object.
class ArchiveTestNode : public KcObject
{
    KM_DECLARE_CLASS(ArchiveTestNode);

    // Runs for both storing and loading, so the order of the fields is the format. The base call
    // comes first and accounts for the name ahead of the value and the link in the expected bytes.
    void Serialise(KcArchive& archive) override
    {
        KcObject::Serialise(archive);
        archive << m_value << m_p_next;
    }

    int m_value = 0;
    // Typed as the base class, so a link may lead to an object of another class. Loaded links are
    // not owned by the node; the fixture frees the objects.
    KcObject* m_p_next = nullptr;
};

// Adds no fields, so its record is just the indexes and what KcObject stores. Its class name is as
// long as "ArchiveTestNode", which lets a test swap one for the other in stored bytes without
// moving anything.
class ArchiveTestLeaf : public KcObject
{
    KM_DECLARE_CLASS(ArchiveTestLeaf);
};

// Holds a typed link, which goes through the template operator.
class ArchiveTestHolder : public KcObject
{
    KM_DECLARE_CLASS(ArchiveTestHolder);

    // Leaves out the base call, so a holder's record has no name and consists of the indexes and
    // the link.
    void Serialise(KcArchive& archive) override { archive << m_p_node; }

    ArchiveTestNode* m_p_node = nullptr;
};
}  // namespace

KM_DEFINE_CLASS(ArchiveTestNode, KcObject);
KM_DEFINE_CLASS(ArchiveTestLeaf, KcObject);
KM_DEFINE_CLASS(ArchiveTestHolder, KcObject);

namespace
{
// Frees the objects that a test makes or loads. Links are not followed, so an object reached only
// through another one has to be passed to Own as well.
class ObjectPointerTest : public ::testing::Test
{
protected:
    ~ObjectPointerTest() override
    {
        for (KcObject* object : m_owned) {
            delete object;
        }
    }

    template<class T>
    T* Make(const char* name)
    {
        T* object = new T();
        object->SetName(name);
        m_owned.push_back(object);
        return object;
    }

    // Loaded objects are deleted with the test.
    void Own(const std::vector<KcObject*>& objects)
    {
        for (KcObject* object : objects) {
            // Shared references put the same pointer in a list more than once, and a second entry
            // in m_owned would be deleted twice. Null entries are skipped.
            if (object && std::find(m_owned.begin(), m_owned.end(), object) == m_owned.end()) {
                m_owned.push_back(object);
            }
        }
    }

    // Holds each object once; the destructor deletes them all, also when an ASSERT ends the test
    // early.
    std::vector<KcObject*> m_owned;
};
}  // namespace

TEST_F(ObjectPointerTest, AnObjectIsWrittenOnceAtItsFirstReference)
{
    ArchiveTestNode* node = Make<ArchiveTestNode>("n");
    node->m_value = 7;
    std::string bytes;
    // Objects were stored but no class map followed, hence the signal. The bytes are still
    // returned and can be compared.
    EXPECT_EQ(SignalledBy([&] {
                  bytes = FileBytes([&](KcArchive& archive) {
                      KcObject* object = node;
                      archive << object << object;
                  });
              }),
              error_archive_class_map_not_stored);
    EXPECT_EQ(bytes, Bytes({0,    0, 0, 1, 0,   0, 0, 1,  // class index, object index
                            0x80, 0, 0, 2, 'n', 0,  // name
                            0,    0, 0, 7, 0,   0, 0, 0,  // value, null link
                            0,    0, 0, 1, 0,   0, 0, 1}));  // the second reference
}

TEST_F(ObjectPointerTest, StoringNullWritesClassIndexZeroAndStillNeedsAClassMap)
{
    std::string bytes;
    EXPECT_EQ(SignalledBy([&] {
                  bytes = FileBytes([](KcArchive& archive) {
                      KcObject* object = nullptr;
                      archive << object;
                  });
              }),
              error_archive_class_map_not_stored);
    EXPECT_EQ(bytes, Bytes({0, 0, 0, 0}));
    // An archive that stores no object pointer at all needs no class map and signals nothing.
    EXPECT_EQ(SignalledBy([] { FileBytes([](KcArchive&) {}); }), 0u);
}

TEST_F(ObjectPointerTest, EngineArchivesLoadNoObjectPointer)
{
    ReadFile source(Bytes({0, 0, 0, 1, 0, 0, 0, 1}));
    KcFileArchive file_archive(&source.File(), KcArchive::Load);
    // The pointers start out non-null to show that a refused load clears them instead of leaving a
    // stale object behind.
    KcObject* object = Make<ArchiveTestLeaf>("stale");
    EXPECT_EQ(SignalledBy([&] { file_archive << object; }), error_archive_class_map_not_loaded);
    EXPECT_EQ(object, nullptr);
    // The missing class map is noticed before the indexes are read, so the position does not move.
    // The bit archive below behaves the same and keeps all its 32 bits.
    EXPECT_EQ(source.File().Where(), 0u);

    const unsigned char bits[] = {1, 0, 0, 0};
    KcBitArchive bit_archive(KcArchive::Load);
    bit_archive.SetBits(bits, 32);
    ArchiveTestNode* node = Make<ArchiveTestNode>("stale");
    EXPECT_EQ(SignalledBy([&] { bit_archive << node; }), error_archive_class_map_not_loaded);
    EXPECT_EQ(node, nullptr);
    EXPECT_EQ(bit_archive.BitsLeft(), 32u);
}

TEST_F(ObjectPointerTest, SharedAndCyclicReferencesLoadShared)
{
    ArchiveTestNode* a = Make<ArchiveTestNode>("a");
    ArchiveTestNode* b = Make<ArchiveTestNode>("b");
    a->m_value = 1;
    b->m_value = 2;
    a->m_p_next = b;
    b->m_p_next = a;
    std::string bytes;
    // Storing a writes b inside it, and b's link back to a is already a mere reference. By the
    // time b comes up as the third item, it too is written as a reference.
    EXPECT_EQ(SignalledBy([&] { bytes = StoreWithClassMap({a, nullptr, b, a}); }), 0u);

    const std::vector<KcObject*> loaded = LoadWithClassMap(bytes, 4);
    Own(loaded);
    auto* first = dynamic_cast<ArchiveTestNode*>(loaded[0]);
    ASSERT_NE(first, nullptr);
    EXPECT_NE(first, a);
    EXPECT_EQ(first->Name(), "a");
    EXPECT_EQ(first->m_value, 1);
    auto* second = dynamic_cast<ArchiveTestNode*>(first->m_p_next);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->Name(), "b");
    EXPECT_EQ(second->m_value, 2);
    // This link is read while the first node is still loading, so an object has to be known under
    // its index before its fields are read.
    EXPECT_EQ(second->m_p_next, first);
    EXPECT_EQ(loaded[1], nullptr);
    EXPECT_EQ(loaded[2], second);
    EXPECT_EQ(loaded[3], first);
}

TEST_F(ObjectPointerTest, ClassMapBytes)
{
    const std::string bytes = StoreWithClassMap({Make<ArchiveTestLeaf>("")});
    const std::string name = "ArchiveTestLeaf";
    // The map is at the end of the file: a count of 1, the class index 1, the name length 16 with
    // its terminator, then the name. That is 12 bytes of words plus 15 and 1. The length here
    // carries no 0x80 mark, unlike a KcString header.
    EXPECT_EQ(bytes.substr(bytes.size() - 12 - name.size() - 1),
              Bytes({0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, static_cast<unsigned char>(name.size() + 1)}) + name +
                  std::string(1, '\0'));
    Own(LoadWithClassMap(bytes, 1));
}

TEST_F(ObjectPointerTest, AClassTheRegistryDoesNotKnowLoadsAsNull)
{
    std::string bytes = StoreWithClassMap({Make<ArchiveTestLeaf>("x")});
    const std::string name = "ArchiveTestLeaf";
    // Both names have 15 characters, so the stored length and the map's offset stay right.
    bytes.replace(bytes.find(name), name.size(), "ArchiveTestLost");

    ReadFile source(bytes);
    ClassMapArchive archive(&source.File(), KcArchive::Load);
    // The file opens with a 4-byte offset to the class map. The map has to be loaded first, then
    // the position goes back to 4, where the objects begin.
    unsigned class_map_at = 0;
    archive << class_map_at;
    source.File().Seek(static_cast<int>(class_map_at), KiFile::FromStart);
    EXPECT_EQ(SignalledBy([&] { archive.LoadClassMap(); }), error_archive_class_not_registered);
    source.File().Seek(4, KiFile::FromStart);
    KcObject* object = nullptr;
    EXPECT_EQ(SignalledBy([&] { archive << object; }), error_class_id_not_registered);
    EXPECT_EQ(object, nullptr);
}

TEST_F(ObjectPointerTest, ALoadedObjectOfAnotherClassIsNotHandedToATypedMember)
{
    ArchiveTestHolder* holder = Make<ArchiveTestHolder>("");
    holder->m_p_node = Make<ArchiveTestNode>("node");
    std::string bytes = StoreWithClassMap({holder});
    // The holder's link now names the holder's own class.
    const std::vector<KcObject*> sound = LoadWithClassMap(bytes, 1);
    Own(sound);
    auto* loaded_holder = dynamic_cast<ArchiveTestHolder*>(sound[0]);
    ASSERT_NE(loaded_holder, nullptr);
    ASSERT_NE(loaded_holder->m_p_node, nullptr);
    EXPECT_EQ(loaded_holder->m_p_node->Name(), "node");
    Own({loaded_holder->m_p_node});

    const std::string node_name = "ArchiveTestNode";
    const std::size_t at = bytes.find(node_name);
    ASSERT_NE(at, std::string::npos);
    // The class map entry now says that the linked object is a leaf. The leaf is created, but it
    // does not fit an ArchiveTestNode pointer, so the member becomes null.
    bytes.replace(at, node_name.size(), "ArchiveTestLeaf");
    const std::vector<KcObject*> mismatched = LoadWithClassMap(bytes, 1);
    Own(mismatched);
    auto* other_holder = dynamic_cast<ArchiveTestHolder*>(mismatched[0]);
    ASSERT_NE(other_holder, nullptr);
    EXPECT_EQ(other_holder->m_p_node, nullptr);
    // The leaf that was made stays the archive's business; find it to free it.
    KcClass* leaf_class = ArchiveTestLeaf::StaticClass();
    KcRegistry::Instance().FinishInstanceRegistration();
    // Nothing points to the leaf any more, so it is found through its class's instances. They are
    // gathered before anything is deleted, and Own skips the ones it already has.
    std::vector<KcObject*> leaves;
    KcMapIterator<unsigned, KcObject*> instances = leaf_class->InstanceIterator();
    for (instances.First(); !instances.IsDone(); instances.Next()) {
        leaves.push_back(instances.Current());
    }
    Own(leaves);
}

TEST_F(ObjectPointerTest, ClassMapsGoOnlyInTheirDirection)
{
    ClassMapArchive loading(nullptr, KcArchive::Load);
    // Neither archive has a file, yet the signal is about the direction.
    EXPECT_EQ(SignalledBy([&] { loading.StoreClassMap(); }), error_archive_wrong_direction);
    ClassMapArchive storing(nullptr, KcArchive::Store);
    EXPECT_EQ(SignalledBy([&] { storing.LoadClassMap(); }), error_archive_wrong_direction);
}

TEST_F(ObjectPointerTest, AClassMapCountBeyondTheFileLoadsNoEntry)
{
    ReadFile source(Bytes({0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 1}));
    ClassMapArchive archive(&source.File(), KcArchive::Load);
    EXPECT_EQ(SignalledBy([&] { archive.LoadClassMap(); }), error_archive_read_past_end);
    // Only the count was consumed: it is refused against the four bytes that remain.
    EXPECT_EQ(source.File().Where(), 4u);
}

TEST_F(ObjectPointerTest, AClassNameIsReadUpToItsBound)
{
    // A registered name padded past the bound: only its first 1,023
    // characters count, and the rest of its bytes stay in the stream.
    std::string name = "ArchiveTestLeaf";
    name.resize(2000, 'x');
    // 0x07D0 is 2000, the padded length. Three 4-byte words come before the name, which gives the
    // 12 in the position check below.
    const std::string bytes = Bytes({0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0x07, 0xD0}) + name;
    ReadFile source(bytes);
    ClassMapArchive archive(&source.File(), KcArchive::Load);
    EXPECT_EQ(SignalledBy([&] { archive.LoadClassMap(); }), error_archive_class_not_registered);
    EXPECT_EQ(source.File().Where(), 12u + KcArchive::largest_class_name);
}

namespace
{
// An archive of depth nodes, each holding the next at its first reference
// (16 bytes a level), then a second reference to the first node.
std::string NestedNodes(unsigned depth)
{
    std::string objects;
    for (unsigned i = 1; i <= depth; ++i) {
        objects += Word(1) + Word(i) + Word(0) + Word(i);  // class and object index, empty name, value
    }
    objects += Word(0) + Word(1) + Word(1);  // the last link is null
    return WithClassMap(objects, {"ArchiveTestNode"});
}

// The nodes reached from first along their links.
std::vector<KcObject*> Chain(KcObject* first)
{
    std::vector<KcObject*> chain;
    for (auto* node = dynamic_cast<ArchiveTestNode*>(first); node;
         node = dynamic_cast<ArchiveTestNode*>(node->m_p_next)) {
        chain.push_back(node);
    }
    return chain;
}
}  // namespace

// A chain 100,000 deep once ran the loader out of stack. Past the bound the
// load fails: the nodes within it are kept, and no later object loads.
TEST_F(ObjectPointerTest, NestingPastTheBoundFailsTheLoad)
{
    const unsigned bound = KcArchive::largest_object_depth;
    const struct
    {
        unsigned depth;
        unsigned error;
    } cases[] = {{bound, 0}, {bound + 1, error_archive_read_past_end}, {100000, error_archive_read_past_end}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.depth);
        const std::string bytes = NestedNodes(c.depth);
        std::vector<KcObject*> loaded;
        EXPECT_EQ(SignalledBy([&] { loaded = LoadWithClassMap(bytes, 2); }), c.error);
        const std::vector<KcObject*> chain = Chain(loaded[0]);
        // Takes ownership before the ASSERT below, which leaves the test at once when it fails.
        Own(chain);
        ASSERT_EQ(chain.size(), std::min(c.depth, bound));
        // Values equal depths, so the last node kept has the chain's length as its value.
        EXPECT_EQ(static_cast<ArchiveTestNode*>(chain.back())->m_value, static_cast<int>(chain.size()));
        // The same first node referred to again: only a failed load refuses it.
        EXPECT_EQ(loaded[1], c.error ? nullptr : chain.front());
    }
}

// What a store writes must load: past the bound it writes null.
TEST_F(ObjectPointerTest, StoringPastTheBoundWritesNull)
{
    const unsigned bound = KcArchive::largest_object_depth;
    for (unsigned depth : {bound, bound + 1}) {
        SCOPED_TRACE(depth);
        std::vector<ArchiveTestNode*> nodes;
        for (unsigned i = 0; i < depth; ++i) {
            nodes.push_back(Make<ArchiveTestNode>(""));
            nodes.back()->m_value = static_cast<int>(i);
            if (i > 0) {
                nodes[i - 1]->m_p_next = nodes[i];
            }
        }
        std::string bytes;
        // At the bound nothing is signalled. One node deeper, the store signals an error but still
        // yields bytes that load without one, with the chain cut to the bound.
        EXPECT_EQ(SignalledBy([&] { bytes = StoreWithClassMap({nodes[0]}); }),
                  depth > bound ? error_archive_read_past_end : 0u);
        std::vector<KcObject*> loaded;
        EXPECT_EQ(SignalledBy([&] { loaded = LoadWithClassMap(bytes, 1); }), 0u);
        const std::vector<KcObject*> chain = Chain(loaded[0]);
        Own(chain);
        EXPECT_EQ(chain.size(), bound);
    }
}
