/*
 * Checks how a table of named script globals creates, reads, changes, saves and loads its entries.
 * Values go in as KtQuillValue, where strings, lists and sets travel as object handles and states
 * as IDs. The fixture compares the number of live script objects before and after a test, so a
 * copy left behind by the table or by a read makes the test fail. Save tests write the table to
 * bytes in memory, then either load them into a second table or decode them field by field to pin
 * the layout.
 */
#include <gtest/gtest.h>

#include <memory>

#include "engine/script/ScriptGlobal.h"
#include "engine/script/ScriptObject.h"
#include "engine/script/ScriptState.h"
#include "engine/utils/Registry.h"
#include "support/ArchiveReader.h"
#include "support/ArchiveTesting.h"

namespace
{
// A table of its own per test, so that nothing stays in the process's table.
class Globals : public KcScriptGlobal
{
public:
    Globals() = default;
    ~Globals() = default;
};

using Type = KcScriptGlobal::eGlobalType;
using Access = KcScriptGlobal::eGlobalAccess;

// Passes an object the way scripts do, as its handle in an unsigned value. Only the number is
// passed, so the object must still be alive when the table looks it up.
KtQuillValue Handle(const KiScriptObject& object)
{
    return KtQuillValue::FromUnsigned(object.Handle());
}

// The text of a string global, through a copy that is deleted again.
std::string Text(const KcScriptGlobal& globals, const char* name)
{
    // Access on a string global makes a fresh copy and returns its handle, so the caller has to
    // delete it. Without the unique_ptr each call would leave one object behind and TearDown would
    // report it.
    std::unique_ptr<KiScriptObject> copy(KiScriptObject::Find(globals.Access(name).m_handle));
    const KcScriptString* string = dynamic_cast<KcScriptString*>(copy.get());
    return string ? std::string(string->String()) : "<none>";
}

// Serialise serves both directions and the archive's mode decides which one runs; here it writes,
// and Load below reads through the same call.
std::string Saved(KcScriptGlobal& globals)
{
    return archive_testing::FileBytes([&](KcArchive& archive) { globals.Serialise(archive); });
}

void Load(KcScriptGlobal& globals, const std::string& bytes)
{
    // The archive keeps working on this file through a pointer, so the file is declared first and
    // is destroyed last.
    archive_testing::ReadFile file(bytes);
    KcFileArchive archive(&file.File(), KcArchive::Load);
    globals.Serialise(archive);
}

class ScriptGlobalTest : public ::testing::Test
{
protected:
    // The table already exists at this point but is still empty, so the baseline contains none of
    // its copies.
    void SetUp() override { m_live_before = KiScriptObject::LiveCount(); }
    void TearDown() override
    {
        // The table has to go before the count, because the copies it owns are still live until
        // then. Locals of the test body are already destroyed when TearDown runs.
        m_globals.reset();
        EXPECT_EQ(KiScriptObject::LiveCount(), m_live_before);
    }

    KcScriptGlobal& G() { return *m_globals; }

    std::unique_ptr<Globals> m_globals = std::make_unique<Globals>();
    unsigned m_live_before = 0;
};
}  // namespace

TEST_F(ScriptGlobalTest, AbsentNamesGiveNeutralResults)
{
    EXPECT_FALSE(G().Exists("none"));
    EXPECT_EQ(G().Type("none"), KcScriptGlobal::global_int);
    EXPECT_EQ(G().Access("none").m_unsigned, 0u);
    // Set changes existing globals only: it must not create "none", which the last check confirms.
    // Destroy on an absent name does nothing.
    G().Set("none", KtQuillValue::FromInt(3));
    G().Destroy("none");
    EXPECT_FALSE(G().Exists("none"));
}

TEST_F(ScriptGlobalTest, StringGlobalsOwnACopyOfTheCallersObject)
{
    KcScriptString first("first");
    KcScriptString second("second");
    // Counted after both caller strings exist, so the next count differs only by what the table
    // itself holds.
    const unsigned live = KiScriptObject::LiveCount();
    G().Create("s", Handle(first), KcScriptGlobal::global_string, KcScriptGlobal::access_writable);
    EXPECT_EQ(KiScriptObject::LiveCount(), live + 1);
    // Creating over an existing string replaces the table's copy and frees the old one, so the
    // count stays at live + 1 and does not reach live + 2.
    G().Create("s", Handle(second), KcScriptGlobal::global_string, KcScriptGlobal::access_writable);
    EXPECT_EQ(KiScriptObject::LiveCount(), live + 1);
    EXPECT_EQ(Text(G(), "s"), "second");
    EXPECT_EQ(std::string(first.String()), "first");
    EXPECT_EQ(std::string(second.String()), "second");

    // Two reads are two objects of the caller's.
    std::unique_ptr<KiScriptObject> a(KiScriptObject::Find(G().Access("s").m_handle));
    std::unique_ptr<KiScriptObject> b(KiScriptObject::Find(G().Access("s").m_handle));
    ASSERT_TRUE(a && b);
    // Different objects with equal content: changing or deleting one read copy cannot affect the
    // other.
    EXPECT_NE(a.get(), b.get());
    EXPECT_TRUE(a->IsEqual(*b));

    G().Set("s", Handle(first));
    EXPECT_EQ(Text(G(), "s"), "first");
    EXPECT_EQ(G().Type("s"), KcScriptGlobal::global_string);
    G().Destroy("s");
    // The two extra objects are a and b, which the test still owns. The table's copy went with
    // Destroy, and the copy made inside Text was already deleted there.
    EXPECT_EQ(KiScriptObject::LiveCount(), live + 2);
}

// Callers ask before reading, so that a read never hands them a copy to free.
TEST_F(ScriptGlobalTest, OnlyStringListAndSetGlobalsHoldAnObject)
{
    const KcScriptString string("text");
    const KcScriptList list;
    const KcScriptSet set;
    const struct
    {
        const char* name;
        KtQuillValue value;
        Type type;
        bool holds;
    } cases[] = {{"i", KtQuillValue::FromInt(1), KcScriptGlobal::global_int, false},
                 {"f", KtQuillValue::FromFloat(1.0f), KcScriptGlobal::global_float, false},
                 {"b", KtQuillValue::FromBool(true), KcScriptGlobal::global_bool, false},
                 {"st", KtQuillValue::FromUnsigned(0), KcScriptGlobal::global_state, false},
                 {"s", Handle(string), KcScriptGlobal::global_string, true},
                 {"l", Handle(list), KcScriptGlobal::global_list, true},
                 {"e", Handle(set), KcScriptGlobal::global_set, true}};
    for (const auto& c : cases) {
        G().Create(c.name, c.value, c.type, KcScriptGlobal::access_writable);
        // Fatal on purpose: HoldsObject is also false for an absent name, so a failed Create would
        // otherwise look like a pass in the rows that expect false.
        ASSERT_TRUE(G().Exists(c.name)) << c.name;
        EXPECT_EQ(G().HoldsObject(c.name), c.holds) << c.name;
    }
    EXPECT_FALSE(G().HoldsObject("absent"));
}

TEST_F(ScriptGlobalTest, AccessDecidesWhetherCreateAndSetMayChangeAGlobal)
{
    G().Create("fixed", KtQuillValue::FromInt(1), KcScriptGlobal::global_int, KcScriptGlobal::access_fixed);
    // Create on a fixed global is ignored as a whole: neither the float value, the new type nor
    // the writable access is taken over.
    G().Create("fixed", KtQuillValue::FromFloat(2.0f), KcScriptGlobal::global_float, KcScriptGlobal::access_writable);
    EXPECT_EQ(G().Access("fixed").m_int, 1);
    EXPECT_EQ(G().Type("fixed"), KcScriptGlobal::global_int);

    G().Create("none", KtQuillValue::FromInt(1), KcScriptGlobal::global_int, static_cast<Access>(0));
    G().Create("writable", KtQuillValue::FromInt(1), KcScriptGlobal::global_int, KcScriptGlobal::access_writable);
    // The same Set is tried on all three access kinds, and only the writable global takes the 9;
    // fixed and 0 both keep their 1.
    for (const char* name : {"fixed", "none", "writable"}) {
        G().Set(name, KtQuillValue::FromInt(9));
    }
    EXPECT_EQ(G().Access("fixed").m_int, 1);
    EXPECT_EQ(G().Access("none").m_int, 1);
    EXPECT_EQ(G().Access("writable").m_int, 9);
    // Access 0 does not protect from Create either.
    G().Create("none", KtQuillValue::FromInt(5), KcScriptGlobal::global_int, static_cast<Access>(0));
    EXPECT_EQ(G().Access("none").m_int, 5);
}

TEST_F(ScriptGlobalTest, AForgedObjectHandleNeverReachesTheTable)
{
    KcScriptString string("kept");
    G().Create("s", Handle(string), KcScriptGlobal::global_string, KcScriptGlobal::access_writable);
    KcScriptList list;
    // Three bad handles for a string global: zero, a number one above a real string's handle, and
    // the handle of a live object of another class. The last one shows that the object's class is
    // checked as well as its existence.
    for (KtQuillValue forged :
         {KtQuillValue::FromUnsigned(0), KtQuillValue::FromUnsigned(string.Handle() + 1), Handle(list)}) {
        G().Set("s", forged);
        // A refused Create must leave the old entry whole, so the handle has to be checked before
        // the present copy is released. Creating "t" covers the same refusal for a name that does
        // not exist yet.
        G().Create("s", forged, KcScriptGlobal::global_string, KcScriptGlobal::access_writable);
        G().Create("t", forged, KcScriptGlobal::global_string, KcScriptGlobal::access_writable);
    }
    EXPECT_EQ(Text(G(), "s"), "kept");
    EXPECT_FALSE(G().Exists("t"));
}

TEST_F(ScriptGlobalTest, SavingKeepsScalarsStringsAndLiveUnlockedStates)
{
    KcScriptString string("hello");
    KcScriptList list;
    KcScriptSet set;
    // The table refers to states by ID and does not own them, so the test deletes them itself at
    // the end.
    auto* state = new KcScriptState;
    state->SetInitialFunction("pkg.run");
    state->SetProgress(4);
    auto* locked = new KcScriptState;
    locked->Lock();
    auto* deleted = new KcScriptState;
    // The ID is read while the object still exists; after the delete it stands for a state that
    // can no longer be found at save time.
    const unsigned deleted_id = deleted->ID();
    delete deleted;

    G().Create("i", KtQuillValue::FromInt(-7), KcScriptGlobal::global_int, KcScriptGlobal::access_writable);
    G().Create("f", KtQuillValue::FromFloat(2.5f), KcScriptGlobal::global_float, KcScriptGlobal::access_fixed);
    G().Create("b", KtQuillValue::FromBool(true), KcScriptGlobal::global_bool, KcScriptGlobal::access_writable);
    G().Create("s", Handle(string), KcScriptGlobal::global_string, KcScriptGlobal::access_writable);
    G().Create("l", Handle(list), KcScriptGlobal::global_list, KcScriptGlobal::access_writable);
    G().Create("t", Handle(set), KcScriptGlobal::global_set, KcScriptGlobal::access_writable);
    G().Create("state", KtQuillValue::FromUnsigned(state->ID()), KcScriptGlobal::global_state,
               KcScriptGlobal::access_writable);
    G().Create("locked", KtQuillValue::FromUnsigned(locked->ID()), KcScriptGlobal::global_state,
               KcScriptGlobal::access_writable);
    G().Create("gone", KtQuillValue::FromUnsigned(deleted_id), KcScriptGlobal::global_state,
               KcScriptGlobal::access_writable);
    const std::string bytes = Saved(G());

    Globals loaded;
    // Loading merges into what is there: "other" is not in the saved bytes and must survive, while
    // "i" is in them and changes from 100 to -7 although it was created as fixed. The access check
    // of Create and Set therefore does not hold back a load.
    loaded.Create("other", KtQuillValue::FromInt(1), KcScriptGlobal::global_int, KcScriptGlobal::access_fixed);
    loaded.Create("i", KtQuillValue::FromInt(100), KcScriptGlobal::global_int, KcScriptGlobal::access_fixed);
    Load(loaded, bytes);
    EXPECT_TRUE(loaded.Exists("other"));
    EXPECT_EQ(loaded.Access("i").m_int, -7);
    EXPECT_EQ(loaded.Access("f").m_float, 2.5f);
    EXPECT_EQ(loaded.Access("b").m_unsigned, 1u);
    EXPECT_EQ(loaded.Type("f"), KcScriptGlobal::global_float);
    EXPECT_EQ(Text(loaded, "s"), "hello");
    // Lists and sets are left out of a save, as are a locked state and a state that was deleted
    // before saving.
    for (const char* dropped : {"l", "t", "locked", "gone"}) {
        EXPECT_FALSE(loaded.Exists(dropped)) << dropped;
    }
    // A saved state comes back as a new object of its own.
    const unsigned new_id = loaded.Access("state").m_id;
    // The original state is still alive here, so the loaded one must have another ID, and the
    // global must hold that new ID rather than the saved one.
    EXPECT_NE(new_id, state->ID());
    auto* restored = dynamic_cast<KcScriptState*>(KcRegistry::Instance().FindInstance(new_id));
    ASSERT_NE(restored, nullptr);
    EXPECT_EQ(std::string(restored->InitialFunction()), "pkg.run");
    EXPECT_EQ(restored->Progress(), 4);
    // Access survives the save: the loaded "f" is still fixed.
    loaded.Set("f", KtQuillValue::FromFloat(1.0f));
    EXPECT_EQ(loaded.Access("f").m_float, 2.5f);
    // Loading created this state, but the loaded table does not own it, so it is deleted here
    // along with the two made above.
    delete restored;
    delete state;
    delete locked;
}

TEST_F(ScriptGlobalTest, EachSavedEntryIsNameTypeAccessAndItsValue)
{
    KcScriptString string("hello");
    KcScriptList list;
    KcScriptState state;
    state.SetInitialFunction("pkg.run");
    state.SetProgress(4);
    const struct
    {
        const char* name;
        KtQuillValue value;
        // Plain numbers instead of the enum names, because these numbers are what lands in the
        // saved bytes. Renumbering the enum would change the format, and this table would show it.
        unsigned type;
        unsigned access;
        // Names the fields to decode in order, starting with the entry count. For "s" that is
        // count 1, name "s", type 4, access 2 and the text "hello". A state writes its contents
        // instead of its ID, beginning with progress 4 and function "pkg.run".
        const char* items;
        const char* decoded;
    } cases[] = {
        {"i", KtQuillValue::FromInt(-7), 0, 2, "u32 str u32 u32 i32", "1\ni\n0\n2\n-7\nrest 0\n"},
        {"f", KtQuillValue::FromFloat(2.5f), 1, 1, "u32 str u32 u32 f32", "1\nf\n1\n1\n2.5\nrest 0\n"},
        {"b", KtQuillValue::FromBool(true), 2, 2, "u32 str u32 u32 bool", "1\nb\n2\n2\ntrue\nrest 0\n"},
        {"s", Handle(string), 4, 2, "u32 str u32 u32 str", "1\ns\n4\n2\nhello\nrest 0\n"},
        {"st", KtQuillValue::FromUnsigned(state.ID()), 3, 2, "u32 str u32 u32 i32 str u32 str value",
         "1\nst\n3\n2\n4\npkg.run\n1\nname\n5 \nrest 0\n"},
        // A type of no known meaning is kept, with no value.
        {"x", KtQuillValue::FromInt(5), 9, 0, "u32 str u32 u32", "1\nx\n9\n0\nrest 0\n"},
        {"l", Handle(list), 5, 2, "u32", "0\nrest 0\n"},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        // A new table for each row keeps the leading count at 1. The list row gives 0 although the
        // global exists, so the count covers the entries written and not the size of the table.
        Globals globals;
        globals.Create(entry.name, entry.value, static_cast<Type>(entry.type), static_cast<Access>(entry.access));
        ASSERT_TRUE(globals.Exists(entry.name));
        EXPECT_EQ(DecodeFileArchive(Saved(globals), entry.items), entry.decoded);
    }
}

TEST_F(ScriptGlobalTest, LoadingSkipsEntriesOfTypesTheEngineNeverWrites)
{
    const std::string bytes = archive_testing::FileBytes([](KcArchive& archive) {
        // The count includes the three entries to be skipped. They carry name, type and access but
        // no value, so the loader must read exactly these fields and go on; consuming more or
        // fewer bytes would misread "kept" and its 42.
        unsigned count = 4;
        archive << count;
        for (unsigned type : {5u, 6u, 77u}) {
            KcString name;
            name.Format("t%u", type);
            unsigned access = 2;
            archive << name << type << access;
        }
        KcString name = "kept";
        unsigned type = 0;
        unsigned access = 2;
        int value = 42;
        archive << name << type << access << value;
    });
    Load(G(), bytes);
    EXPECT_FALSE(G().Exists("t5"));
    EXPECT_FALSE(G().Exists("t6"));
    EXPECT_FALSE(G().Exists("t77"));
    EXPECT_EQ(G().Access("kept").m_int, 42);
}

TEST_F(ScriptGlobalTest, ADamagedCountLoadsNothing)
{
    const std::string bytes = archive_testing::FileBytes([](KcArchive& archive) {
        // Claims 2147483647 entries with no data behind them. The load has to return without
        // working through that number, and the table must stay without entries.
        unsigned count = 0x7FFFFFFF;
        archive << count;
    });
    Load(G(), bytes);
    EXPECT_FALSE(G().Exists(""));
}

TEST(ScriptGlobal, TheProcessTableIsOne)
{
    // Comparing addresses shows that Instance returns a reference to the same object on both
    // calls, not a new table each time.
    EXPECT_EQ(&KcScriptGlobal::Instance(), &KcScriptGlobal::Instance());
}
