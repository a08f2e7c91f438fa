/*
 * Exercises script objects from creation to deletion, then the bit layout of a single script cell.
 * Objects are found through numeric handles shared by the whole process, so the tests compare the
 * live count with a value read beforehand and let owning pointers free what they make. Contents
 * can be copied, compared and assigned between objects, while a handle stays with its own object.
 * Small helpers build the inputs so that a case fits on one line.
 */
#include <gtest/gtest.h>

#include <memory>

#include "engine/script/QuillValue.h"
#include "engine/script/ScriptObject.h"

namespace
{
// The returned pointer owns the object, so its handle goes stale as soon as the pointer is reset
// or leaves scope.
std::unique_ptr<KiScriptObject> Make(unsigned type)
{
    return std::unique_ptr<KiScriptObject>(KiScriptObject::Create(type));
}

KcList<unsigned> ListOf(std::initializer_list<unsigned> values)
{
    KcList<unsigned> list;
    for (unsigned value : values) {
        list.AddTail(value);
    }
    return list;
}

// The default of 17 buckets is what Create gives a new set; cases pass another count to show
// whether it is copied or ignored.
KcSet<unsigned> SetOf(std::initializer_list<unsigned> values, unsigned buckets = 17)
{
    KcSet<unsigned> set(buckets);
    for (unsigned value : values) {
        set.Add(value);
    }
    return set;
}
}  // namespace

TEST(ScriptObject, TypeFromNameKnowsOnlyTheExactClassNames)
{
    const std::pair<const char*, unsigned> cases[] = {
        {"KcScriptString", 1}, {"KcScriptList", 2},   {"KcScriptSet", 3},  {"kcscriptstring", 0},
        {"KCSCRIPTSET", 0},    {"KiScriptObject", 0}, {"KcScriptSet ", 0}, {"", 0},
    };
    // A name must match in case and in full length: a lower-case spelling, the base class and a
    // trailing blank all give 0, the value for no type.
    for (const auto& [name, type] : cases) {
        EXPECT_EQ(KiScriptObject::TypeFromName(name), type) << name;
    }
}

TEST(ScriptObject, CreateMakesEmptyObjectsOfTheThreeTypesOnly)
{
    // 0 and 4 lie just outside the valid range of 1 to 3.
    EXPECT_EQ(KiScriptObject::Create(0), nullptr);
    EXPECT_EQ(KiScriptObject::Create(4), nullptr);
    EXPECT_EQ(KiScriptObject::Create(0xFFFFFFFF), nullptr);
    auto string = Make(1);
    auto list = Make(2);
    auto set = Make(3);
    ASSERT_NE(dynamic_cast<KcScriptString*>(string.get()), nullptr);
    ASSERT_NE(dynamic_cast<KcScriptList*>(list.get()), nullptr);
    ASSERT_NE(dynamic_cast<KcScriptSet*>(set.get()), nullptr);
    EXPECT_TRUE(static_cast<KcScriptString*>(string.get())->String().IsEmpty());
    EXPECT_EQ(static_cast<KcScriptList*>(list.get())->List().Count(), 0u);
    EXPECT_EQ(static_cast<KcScriptSet*>(set.get())->Set().Count(), 0u);
    EXPECT_EQ(static_cast<KcScriptSet*>(set.get())->Set().BucketCount(), 17u);
    EXPECT_EQ(string->Type(), KiScriptObject::type_string);
    EXPECT_EQ(list->Type(), KiScriptObject::type_list);
    EXPECT_EQ(set->Type(), KiScriptObject::type_set);
}

TEST(ScriptObjectHandle, FindsALiveObjectAndRefusesForgedOrStaleHandles)
{
    // Other objects may be alive already, so only the difference from this count means anything.
    const unsigned live_before = KiScriptObject::LiveCount();
    auto string = Make(1);
    const unsigned handle = string->Handle();
    ASSERT_NE(handle, 0u);
    EXPECT_EQ(KiScriptObject::LiveCount(), live_before + 1);
    EXPECT_EQ(KiScriptObject::Find(handle), string.get());
    EXPECT_EQ(KcScriptString::Find(handle), string.get());
    // The right slot with the wrong type, or a neighbouring or made-up slot.
    EXPECT_EQ(KcScriptList::Find(handle), nullptr);
    EXPECT_EQ(KcScriptSet::Find(handle), nullptr);
    // The low 20 bits of a handle are its slot. These forgeries try the null handle, the next
    // slot, the right slot with its top bit flipped, the slot number with the upper bits cleared,
    // and the highest slot number.
    for (unsigned forged : {0u, handle + 1, handle ^ 0x80000000u, handle & 0xFFFFFu, 0xFFFFFFFFu, 0x000FFFFFu}) {
        EXPECT_EQ(KiScriptObject::Find(forged), nullptr) << std::hex << forged;
    }
    string.reset();
    EXPECT_EQ(KiScriptObject::Find(handle), nullptr);
    EXPECT_EQ(KiScriptObject::LiveCount(), live_before);
}

TEST(ScriptObjectHandle, AReusedSlotGetsANewHandle)
{
    // The temporary object dies at the end of this statement, so the handle is stale from the next
    // line on.
    const unsigned stale = Make(2)->Handle();
    const unsigned slot_mask = 0xFFFFFu;
    // Freed slots come back oldest first; keep making objects until the slot
    // of the stale handle is in use again.
    std::vector<std::unique_ptr<KiScriptObject>> objects;
    // The vector keeps the new objects alive, so their slots are not given back and the search
    // moves on to other ones. The empty test comes first because back() needs an element.
    while (objects.empty() || (objects.back()->Handle() & slot_mask) != (stale & slot_mask)) {
        objects.push_back(Make(2));
        ASSERT_LT(objects.size(), 100000u);
    }
    // Both handles have the same low 20 bits here, so the difference must lie in the bits above
    // the slot.
    EXPECT_NE(objects.back()->Handle(), stale);
    EXPECT_EQ(KiScriptObject::Find(stale), nullptr);
    EXPECT_EQ(KiScriptObject::Find(objects.back()->Handle()), objects.back().get());
}

TEST(ScriptObject, ACopyIsAnotherObjectWithTheSameContents)
{
    KcScriptString string("Text");
    std::unique_ptr<KiScriptObject> copy(string.Copy());
    EXPECT_NE(copy->Handle(), string.Handle());
    EXPECT_EQ(KiScriptObject::Find(copy->Handle()), copy.get());
    EXPECT_EQ(std::string(static_cast<KcScriptString*>(copy.get())->String()), "Text");

    // 5 buckets instead of the default 17 show that Copy takes over the bucket count as well as
    // the values.
    KcScriptSet set(SetOf({4, 5}, 5));
    std::unique_ptr<KiScriptObject> set_copy(set.Copy());
    EXPECT_TRUE(set_copy->IsEqual(set));
    EXPECT_EQ(static_cast<KcScriptSet*>(set_copy.get())->Set().BucketCount(), 5u);
}

TEST(ScriptObject, EqualityFollowsEachType)
{
    EXPECT_TRUE(KcScriptString("abc").IsEqual(KcScriptString("abc")));
    EXPECT_FALSE(KcScriptString("abc").IsEqual(KcScriptString("ABC")));
    EXPECT_TRUE(KcScriptList(ListOf({1, 2})).IsEqual(KcScriptList(ListOf({1, 2}))));
    EXPECT_FALSE(KcScriptList(ListOf({1, 2})).IsEqual(KcScriptList(ListOf({2, 1}))));
    EXPECT_FALSE(KcScriptList(ListOf({1, 2})).IsEqual(KcScriptList(ListOf({1, 2, 3}))));
    // Neither insertion order nor bucket count matters to sets, whereas the lists above differ by
    // order alone.
    EXPECT_TRUE(KcScriptSet(SetOf({1, 2})).IsEqual(KcScriptSet(SetOf({2, 1}, 3))));
    // A subset is tried from both sides, because a check that only looks for the left values in
    // the right set would accept this pair.
    EXPECT_FALSE(KcScriptSet(SetOf({1})).IsEqual(KcScriptSet(SetOf({1, 2}))));
    EXPECT_FALSE(KcScriptSet(SetOf({1, 2})).IsEqual(KcScriptSet(SetOf({1}))));
    EXPECT_FALSE(KcScriptSet(SetOf({1, 3})).IsEqual(KcScriptSet(SetOf({1, 2}))));
    // Bytecode may pair objects of different types: they are never equal.
    EXPECT_FALSE(KcScriptList().IsEqual(KcScriptSet()));
    EXPECT_FALSE(KcScriptString().IsEqual(KcScriptList()));
}

TEST(ScriptObject, AssignTakesTheContentsOfTheSameTypeOnly)
{
    KcScriptList list(ListOf({7}));
    list.AssignObject(KcScriptList(ListOf({3, 4})));
    EXPECT_TRUE(list.IsEqual(KcScriptList(ListOf({3, 4}))));
    // Objects of another type are ignored without an error and leave the old contents in place.
    list.AssignObject(KcScriptSet(SetOf({9})));
    list.AssignObject(KcScriptString("x"));
    EXPECT_TRUE(list.IsEqual(KcScriptList(ListOf({3, 4}))));

    KcScriptSet set;
    set.AssignObject(KcScriptSet(SetOf({1, 2}, 7)));
    EXPECT_EQ(set.Set().BucketCount(), 7u);
    EXPECT_TRUE(set.Set().Contains(2));

    KcScriptString string("keep");
    const unsigned handle = string.Handle();
    // Assignment replaces the text but not the identity, so handles already held by a script still
    // lead to this object.
    string = KcScriptString("new");
    EXPECT_EQ(std::string(string.String()), "new");
    EXPECT_EQ(string.Handle(), handle);
}

TEST(QuillValue, BooleanLivesInTheLowestByte)
{
    // 256 is 0x100, whose lowest byte is 0, so the cell reads as false although the integer is not
    // zero. SetBool writes that byte alone: 256 becomes 257 and then 256 again.
    KtQuillValue cell = KtQuillValue::FromInt(256);
    EXPECT_FALSE(cell.Bool());
    cell.SetBool(true);
    EXPECT_EQ(cell.m_unsigned, 257u);
    cell.SetBool(false);
    EXPECT_EQ(cell.m_unsigned, 256u);
    // Unlike SetBool, FromBool starts from a zero cell, so the whole value is exactly 1.
    EXPECT_EQ(KtQuillValue::FromBool(true).m_unsigned, 1u);
    EXPECT_EQ(KtQuillValue::FromFloat(1.0f).m_unsigned, 0x3F800000u);
    EXPECT_EQ(KtQuillValue().m_unsigned, 0u);
}
