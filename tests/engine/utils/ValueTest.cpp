/*
 * Checks KcValue, which holds one value of a type chosen at run time. Int, float, bool and object
 * id share one inline word, while strings, vectors, colours, lists and the like are payloads that
 * each value owns for itself. One table of sample values drives both the Cast and the Assign
 * tests, crossing its rows with the target types. The remaining tests cover raw reads of the
 * payload word, independence of copies, changes of type, and what reading the wrong type gives.
 */
#include "engine/utils/Value.h"

#include <gtest/gtest.h>

#include <bit>
#include <climits>
#include <cmath>
#include <initializer_list>
#include <optional>
#include <type_traits>
#include <vector>

// Text must not quietly become a boolean value.
static_assert(!std::is_constructible_v<KcValue, const char*>);

namespace
{

using Vector = KcGenericVector<float>;
using DoubleVector = KcGenericVector<double>;
using GenericQuaternion = KcGenericQuaternion<float>;
using OIDList = KcList<unsigned>;

const float kNaN = std::nanf("");

OIDList MakeList(std::initializer_list<unsigned> items)
{
    OIDList list;
    for (unsigned item : items)
        list.AddTail(item);
    return list;
}

std::vector<unsigned> Items(const OIDList& list)
{
    std::vector<unsigned> items;
    for (auto* node = list.Head(); node; node = OIDList::Next(node))
        items.push_back(OIDList::Value(node));
    return items;
}

KcValue ValueOfType(KeType type)
{
    // Goes through BecomeType because the array types in the table have no sample payload here;
    // the result is a fresh value of that type.
    KcValue value;
    value.BecomeType(type);
    return value;
}

bool SamePayload(const KcString& a, const KcString& b)
{
    return a == b;
}
bool SamePayload(const Vector& a, const Vector& b)
{
    return a == b;
}
bool SamePayload(const DoubleVector& a, const DoubleVector& b)
{
    return a == b;
}
bool SamePayload(const GenericQuaternion& a, const GenericQuaternion& b)
{
    return a == b;
}
bool SamePayload(const KcColour& a, const KcColour& b)
{
    return a == b;
}
// Lists are compared element by element and in order, so two separately built lists can match.
bool SamePayload(const OIDList& a, const OIDList& b)
{
    return Items(a) == Items(b);
}

// Same type and same payload; inline payloads compare bit for bit, so a NaN
// matches itself.
void ExpectSameValue(const KcValue& actual, const KcValue& expected)
{
    // A failed ASSERT leaves this function, so the payload readers below run only when both types
    // agree.
    ASSERT_EQ(actual.Type(), expected.Type());
    switch (expected.Type()) {
    case KtInt:
    case KtFloat:
    case KtBool:
    // Reads the shared word without conversion for the four inline types, which makes this a
    // comparison of bits.
    case KtOID: EXPECT_EQ(actual.OID(), expected.OID()); break;
    case KtString: EXPECT_EQ(actual.String(), expected.String()); break;
    case KtVector: EXPECT_TRUE(SamePayload(actual.Vector(), expected.Vector())); break;
    case KtColour: EXPECT_TRUE(SamePayload(actual.Colour(), expected.Colour())); break;
    case KtDoubleVector: EXPECT_TRUE(SamePayload(actual.DoubleVector(), expected.DoubleVector())); break;
    case KtQuaternion: EXPECT_TRUE(SamePayload(actual.Quaternion(), expected.Quaternion())); break;
    case KtOIDArray: EXPECT_EQ(Items(actual.List()), Items(expected.List())); break;
    // Empty values and the array types other than the object-id list are compared by type alone.
    default: break;
    }
}

const Vector kZero(KZero);
const KcColour kBlack;

// One sample value of every kind, with what Cast makes of it for each target
// that converts, and what Assign writes into the scalar targets (nullopt:
// the target is left alone).
struct sConversion
{
    const char* label;
    KcValue source;
    KeType type;
    // What Cast should leave behind for each target. The type counts as well as the payload, so
    // these are whole values and not plain numbers.
    KcValue to_int, to_float, to_bool, to_oid, to_vector, to_colour;
    std::optional<int> int_out;
    std::optional<float> float_out;
    std::optional<bool> bool_out;
};

const std::vector<sConversion>& Conversions()
{
    const Vector v123(1, 2, 3);
    const KcColour rgb(0.1f, 0.2f, 0.3f);
    const Vector rgb_vector(0.1f, 0.2f, 0.3f);
    // Built once, on the first call, so the returned reference stays valid. The literal picks the
    // type: 0 makes an int value and 0u an object id. Floats are cut towards zero, so -2.9 gives
    // -2, which as an object id is 0xFFFFFFFE. NaN and 3e9 do not fit an int and give INT_MIN, or
    // 0x80000000 as an object id. NaN also counts as false. An object id does not convert to a
    // number: 5u cast to int gives 0, not 5.
    static const std::vector<sConversion> table = {
        {"empty", KcValue(), KtEmpty, 0, 0.0f, false, 0u, kZero, kBlack, {}, {}, {}},
        {"int 7", 7, KtInt, 7, 7.0f, true, 7u, kZero, kBlack, 7, 7.0f, true},
        {"int -3", -3, KtInt, -3, -3.0f, true, 0xFFFFFFFDu, kZero, kBlack, -3, -3.0f, true},
        {"int 0", 0, KtInt, 0, 0.0f, false, 0u, kZero, kBlack, 0, 0.0f, false},
        {"float 2.9", 2.9f, KtFloat, 2, 2.9f, true, 2u, kZero, kBlack, 2, 2.9f, true},
        {"float -2.9", -2.9f, KtFloat, -2, -2.9f, true, 0xFFFFFFFEu, kZero, kBlack, -2, -2.9f, true},
        {"float 0", 0.0f, KtFloat, 0, 0.0f, false, 0u, kZero, kBlack, 0, 0.0f, false},
        {"float NaN", kNaN, KtFloat, INT_MIN, kNaN, false, 0x80000000u, kZero, kBlack, INT_MIN, kNaN, false},
        {"float 3e9", 3e9f, KtFloat, INT_MIN, 3e9f, true, 0x80000000u, kZero, kBlack, INT_MIN, 3e9f, true},
        {"bool true", true, KtBool, 1, 1.0f, true, 1u, kZero, kBlack, 1, 1.0f, true},
        {"bool false", false, KtBool, 0, 0.0f, false, 0u, kZero, kBlack, 0, 0.0f, false},
        {"object id", 5u, KtOID, 0, 0.0f, false, 5u, kZero, kBlack, {}, {}, {}},
        {"string", KcString("12"), KtString, 0, 0.0f, false, 0u, kZero, kBlack, {}, {}, {}},
        {"vector", v123, KtVector, 0, 0.0f, false, 0u, v123, KcColour(1.0f, 2.0f, 3.0f), {}, {}, {}},
        {"colour", rgb, KtColour, 0, 0.0f, false, 0u, rgb_vector, rgb, {}, {}, {}},
        {"double vector", DoubleVector(1, 2, 3), KtDoubleVector, 0, 0.0f, false, 0u, kZero, kBlack, {}, {}, {}},
        {"quaternion", GenericQuaternion(1, 2, 3, 4), KtQuaternion, 0, 0.0f, false, 0u, kZero, kBlack, {}, {}, {}},
        {"object-id list", MakeList({1, 2}), KtOIDArray, 0, 0.0f, false, 0u, kZero, kBlack, {}, {}, {}},
        {"int array", ValueOfType(KtIntArray), KtIntArray, 0, 0.0f, false, 0u, kZero, kBlack, {}, {}, {}},
        {"float array", ValueOfType(KtFloatArray), KtFloatArray, 0, 0.0f, false, 0u, kZero, kBlack, {}, {}, {}},
        {"bool array", ValueOfType(KtBoolArray), KtBoolArray, 0, 0.0f, false, 0u, kZero, kBlack, {}, {}, {}},
        {"string array", ValueOfType(KtStringArray), KtStringArray, 0, 0.0f, false, 0u, kZero, kBlack, {}, {}, {}},
        {"vector array", ValueOfType(KtVectorArray), KtVectorArray, 0, 0.0f, false, 0u, kZero, kBlack, {}, {}, {}},
        {"colour array", ValueOfType(KtColourArray), KtColourArray, 0, 0.0f, false, 0u, kZero, kBlack, {}, {}, {}},
        {"double-vector array",
         ValueOfType(KtDoubleVectorArray),
         KtDoubleVectorArray,
         0,
         0.0f,
         false,
         0u,
         kZero,
         kBlack,
         {},
         {},
         {}},
        {"quaternion array",
         ValueOfType(KtQuaternionArray),
         KtQuaternionArray,
         0,
         0.0f,
         false,
         0u,
         kZero,
         kBlack,
         {},
         {},
         {}},
    };
    return table;
}

// Targets with no conversion: the value keeps its type and payload.
const KeType kKeepingTargets[] = {
    KtEmpty,    KtString,      KtDoubleVector, KtQuaternion,  KtIntArray,          KtFloatArray,     KtBoolArray,
    KtOIDArray, KtStringArray, KtVectorArray,  KtColourArray, KtDoubleVectorArray, KtQuaternionArray};

KcValue CastCopy(const KcValue& source, KeType target)
{
    // Cast changes the value in place, so it works on a copy and the table row stays intact for
    // the next target.
    KcValue value(source);
    value.Cast(target);
    return value;
}

template<class T>
void ExpectScalarAssign(const KcValue& source, const std::optional<T>& expected, T sentinel)
{
    // Starts from a value that differs from the expected one, so a missing write cannot pass: for
    // 7 the target begins at 0, for 0 at 1, and for NaN at 0. Where no write is expected, it
    // begins at the sentinel and must still hold it.
    T target = expected ? T(!*expected) : sentinel;
    source.Assign(target);
    const T want = expected ? *expected : sentinel;
    using Bits = std::conditional_t<sizeof(T) == 4, unsigned, unsigned char>;
    // Comparing bits lets a NaN equal itself; the one-byte case serves bool.
    EXPECT_EQ(std::bit_cast<Bits>(target), std::bit_cast<Bits>(want));
}

// Only a value of the target's own type writes an owned target.
template<class T>
void ExpectOwnedAssign(const KcValue& source, KeType type, const T& sentinel)
{
    T target = sentinel;
    source.Assign(target);
    // The source is read as a T only when its type matches; otherwise the target must still equal
    // the sentinel.
    EXPECT_TRUE(SamePayload(target, source.Type() == type ? static_cast<const T&>(source) : sentinel));
}

}  // namespace

TEST(ValueTest, CastEveryTypeToEveryTarget)
{
    for (const sConversion& row : Conversions()) {
        SCOPED_TRACE(row.label);
        // Confirms that the literal in the row picked the intended constructor before any cast is
        // judged.
        ASSERT_EQ(row.source.Type(), row.type);
        ExpectSameValue(CastCopy(row.source, KtInt), row.to_int);
        ExpectSameValue(CastCopy(row.source, KtFloat), row.to_float);
        ExpectSameValue(CastCopy(row.source, KtBool), row.to_bool);
        ExpectSameValue(CastCopy(row.source, KtOID), row.to_oid);
        ExpectSameValue(CastCopy(row.source, KtVector), row.to_vector);
        ExpectSameValue(CastCopy(row.source, KtColour), row.to_colour);
        for (KeType target : kKeepingTargets) {
            // Names the target type in a failure, since one row runs through the whole list of
            // targets.
            SCOPED_TRACE(target);
            ExpectSameValue(CastCopy(row.source, target), row.source);
        }
    }
}

TEST(ValueTest, AssignEveryTypeToEveryTarget)
{
    for (const sConversion& row : Conversions()) {
        SCOPED_TRACE(row.label);
        // The sentinel matters only in rows where nothing should be written, such as the string
        // "12", which is not parsed into a number.
        ExpectScalarAssign(row.source, row.int_out, 12345);
        ExpectScalarAssign(row.source, row.float_out, 123.5f);
        // A boolean target is tried from both states, so "left alone" shows.
        ExpectScalarAssign(row.source, row.bool_out, false);
        ExpectScalarAssign(row.source, row.bool_out, true);
        ExpectOwnedAssign(row.source, KtString, KcString("sentinel"));
        ExpectOwnedAssign(row.source, KtOIDArray, MakeList({99}));
        ExpectOwnedAssign(row.source, KtVector, Vector(9, 9, 9));
        ExpectOwnedAssign(row.source, KtDoubleVector, DoubleVector(9, 9, 9));
        ExpectOwnedAssign(row.source, KtQuaternion, GenericQuaternion(9, 9, 9, 9));
        ExpectOwnedAssign(row.source, KtColour, KcColour(0.9f, 0.9f, 0.9f));
    }
}

TEST(ValueTest, ReadersWithoutConversionReadThePayloadWord)
{
    // The bits of 1.0f are 0x3F800000, or 1065353216 in decimal. Int() and the plain cast return
    // that word as it is, while Int(true) converts and gives 1. OID(true) still returns the bits
    // for a float.
    const KcValue one(1.0f);
    EXPECT_EQ(one.Int(), 1065353216);
    EXPECT_EQ(static_cast<int>(one), 1065353216);
    EXPECT_EQ(one.OID(true), 0x3F800000u);
    EXPECT_EQ(one.Int(true), 1);
    EXPECT_EQ(KcValue(2.9f).Int(true), 2);

    const KcValue bits(1065353216);
    // The same word read the other way: the int's bits are taken as a float, whereas Float(true)
    // turns 3 into 3.0.
    EXPECT_EQ(bits.Float(), 1.0f);
    EXPECT_EQ(static_cast<float>(bits), 1.0f);
    EXPECT_EQ(KcValue(3).Float(true), 3.0f);

    // 257 is nonzero and has 1 in its low byte. 256 is nonzero too, but its low byte is 0, so the
    // unconverted read below gives false.
    EXPECT_TRUE(KcValue(256 + 1).Bool(true));
    EXPECT_FALSE(static_cast<bool>(KcValue(256)));  // only the low byte counts
    EXPECT_EQ(static_cast<unsigned>(KcValue(-1)), 0xFFFFFFFFu);
}

TEST(ValueTest, AssigningAStringOverAListLeavesAnIndependentString)
{
    // Begins with an owned payload of another kind, which the assignment has to replace with a
    // string.
    KcValue target(MakeList({1, 2, 3}));
    {
        KcValue source(KcString("abc"));
        target = source;
        // Changing the source and then destroying it at the end of the block would both show in
        // target if the two shared one string.
        source = KcString("xyz");
    }
    ASSERT_EQ(target.Type(), KtString);
    EXPECT_EQ(target.String(), "abc");
}

TEST(ValueTest, CopiesOwnTheirPayload)
{
    // Allocated on the heap so that it can be destroyed while its two copies live on.
    auto* original = new KcValue(MakeList({4, 5}));
    const KcValue copy(*original);
    KcValue assigned;
    assigned = *original;
    delete original;
    EXPECT_EQ(Items(copy.List()), (std::vector<unsigned>{4, 5}));
    EXPECT_EQ(Items(assigned.List()), (std::vector<unsigned>{4, 5}));

    KcValue self(KcString("same"));
    // Assigning to itself must not release the string before it has been copied.
    self = self;
    EXPECT_EQ(self.String(), "same");
}

TEST(ValueTest, AssignmentTakesEveryType)
{
    KcValue value(KcString("first"));
    const std::vector<KcValue> sequence = {7,
                                           2.5f,
                                           true,
                                           9u,
                                           KcString("s"),
                                           MakeList({1}),
                                           kZero,
                                           DoubleVector(1, 2, 3),
                                           GenericQuaternion(1, 0, 0, 0),
                                           KcColour(0.5f, 0.5f, 0.5f),
                                           KcValue()};
    // One value passes through the whole sequence, so each step replaces what the step before
    // left, from inline to owned payloads and back, and ends up empty.
    for (const KcValue& next : sequence) {
        value = next;
        ExpectSameValue(value, next);
    }
}

TEST(ValueTest, BecomeTypeGivesFreshPayloadsAndKeepsItsOwnType)
{
    KcValue value(KcString("keep"));
    // Asking for the type it already has changes nothing, so the text is not cleared.
    value.BecomeType(KtString);
    EXPECT_EQ(value.String(), "keep");

    // The payload each type starts with: an empty string or list, all-zero vectors and quaternion,
    // and the default colour.
    const std::vector<KcValue> fresh = {
        KcString(), MakeList({}), kZero, DoubleVector(0, 0, 0), GenericQuaternion(0, 0, 0, 0), kBlack};
    for (const KcValue& expected : fresh) {
        // From an inline type and from another owned type.
        for (KcValue changed : {KcValue(7), KcValue(GenericQuaternion(1, 2, 3, 4)), KcValue(KcString("old"))}) {
            // A value that already has the type would keep its payload: the string "old" would
            // stay "old" and not match the empty string expected here.
            if (changed.Type() == expected.Type())
                continue;
            changed.BecomeType(expected.Type());
            ExpectSameValue(changed, expected);
        }
    }
}

TEST(ValueTest, ReadingAnotherTypesPayloadGivesTheFreshPayload)
{
    // For owned payloads the type is checked on reading: the int 5 yields an empty string or a
    // zero vector, where the inline readers would hand out its raw word.
    const KcValue number(5);
    EXPECT_TRUE(number.String().IsEmpty());
    EXPECT_EQ(number.List().Count(), 0u);
    EXPECT_EQ(number.Vector(), kZero);
    EXPECT_EQ(number.DoubleVector(), DoubleVector(0, 0, 0));
    EXPECT_EQ(number.Quaternion(), GenericQuaternion(0, 0, 0, 0));
    // The same holds between two owned types, here a string read as a colour.
    EXPECT_EQ(KcValue(KcString("x")).Colour(), kBlack);
}
