/*
 * Exercises the argument block through which callers and native functions exchange a list of cells
 * and one return value. The first tests look at blocks on their own: growth, copying and the bits
 * of the return value. Later ones pass a block to natives held in a package's table and read the
 * result back from it. The registration test changes a static pointer of the package class, so it
 * has to leave that pointer null again.
 */
#include "engine/script/Args.h"

#include <gtest/gtest.h>

#include "engine/script/Package.h"
#include "engine/script/ScriptObject.h"
#include "engine/script/ScriptTask.h"

TEST(ArgsTest, NewBlockIsEmpty)
{
    const KcArgs args;
    EXPECT_EQ(args.Count(), 0u);
    EXPECT_EQ(args.Capacity(), 0u);
    EXPECT_EQ(args.ReturnValue().m_unsigned, 0u);
    EXPECT_EQ(args.Arg(0).m_unsigned, 0u);
}

TEST(ArgsTest, ArgumentsKeepTheirOrderAndBits)
{
    KcArgs args;
    args.AddInt(-5);
    args.Add(0xFFFFFFFFu);
    args.AddFloat(2.5f);
    ASSERT_EQ(args.Count(), 3u);
    EXPECT_EQ(args.Arg(0).m_int, -5);
    EXPECT_EQ(args(1).m_unsigned, 0xFFFFFFFFu);
    EXPECT_EQ(args.Arg(2).m_float, 2.5f);
    // Absent arguments read as 0.
    EXPECT_EQ(args.Arg(3).m_unsigned, 0u);
    // A bounds check that added 1 to the index before comparing would wrap to 0 here and accept
    // it.
    EXPECT_EQ(args(UINT32_MAX).m_unsigned, 0u);
}

// When argument n no longer fits, the new capacity is n + n / 2 + 1 in whole numbers: 3 + 1 + 1 =
// 5, 6 + 3 + 1 = 10, 11 + 5 + 1 = 17.
TEST(ArgsTest, BlockGrowsByHalfAgain)
{
    // Capacity after the nth argument.
    const struct
    {
        unsigned argument;
        unsigned capacity;
    } steps[] = {{1, 2}, {2, 2}, {3, 5}, {5, 5}, {6, 10}, {10, 10}, {11, 17}};
    KcArgs args;
    unsigned added = 0;
    for (const auto& step : steps) {
        while (added < step.argument) {
            args.AddInt(static_cast<int>(added++));
        }
        EXPECT_EQ(args.Capacity(), step.capacity) << "after argument " << step.argument;
    }
    for (unsigned i = 0; i < added; ++i) {
        EXPECT_EQ(args.Arg(i).m_int, static_cast<int>(i));
    }
}

TEST(ArgsTest, CopiesAreIndependent)
{
    KcArgs args;
    args.AddInt(1);
    args.AddInt(2);
    args.AddInt(3);
    args.SetReturnValue(9);
    KcArgs copy(args);
    EXPECT_EQ(copy.Capacity(), args.Capacity());
    // The copy took capacity 5 along, so a fourth argument fits without growing, and growth cannot
    // be what separates the two blocks.
    copy.AddInt(4);
    EXPECT_EQ(args.Count(), 3u);
    EXPECT_EQ(copy.Arg(2).m_int, 3);
    EXPECT_EQ(copy.ReturnValue().m_int, 9);

    KcArgs assigned;
    assigned.AddInt(7);
    assigned = copy;
    EXPECT_EQ(assigned.Count(), 4u);
    EXPECT_EQ(assigned.Arg(3).m_int, 4);
    // Assigning through a second name gives a self-assignment, in which the old cells must not be
    // released before they are read.
    const KcArgs& same = assigned;
    assigned = same;
    EXPECT_EQ(assigned.Arg(0).m_int, 1);
}

// The upper bytes keep what an earlier result left there. 256 is 0x100, whose lowest byte is
// already 0, so false leaves 256; in 0x1FF the FF becomes 01, which gives 0x101. A reader of a
// boolean result must therefore look at the lowest byte alone.
TEST(ArgsTest, BooleanReturnWritesTheLowestByteOnly)
{
    KcArgs args;
    args.SetReturnValue(5);
    args.SetReturnValue(true);
    EXPECT_EQ(args.ReturnValue().m_int, 1);
    args.SetReturnValue(256);
    args.SetReturnValue(false);
    EXPECT_EQ(args.ReturnValue().m_int, 256);
    args.SetReturnValue(0x1FF);
    args.SetReturnValue(true);
    EXPECT_EQ(args.ReturnValue().m_int, 0x101);
}

TEST(ArgsTest, ReturnValuesOfEveryKind)
{
    KcArgs args;
    args.SetReturnValue(-1.5f);
    EXPECT_EQ(args.ReturnValue().m_float, -1.5f);
    args.SetReturnValue(7u);
    EXPECT_EQ(args.ReturnValue().m_unsigned, 7u);
    args.SetReturnValue(KtQuillValue::FromInt(-8));
    EXPECT_EQ(args.ReturnValue().m_int, -8);

    // An object goes back as its handle.
    KcScriptString text("x");
    args.SetReturnValue(static_cast<KiScriptObject*>(&text));
    EXPECT_EQ(KcScriptString::Find(args.ReturnValue().m_handle), &text);
    args.SetReturnValue(static_cast<KiScriptObject*>(nullptr));
    EXPECT_EQ(args.ReturnValue().m_handle, 0u);
}

namespace
{
void ReturnOne(KcArgs& args, KcScriptTask&)
{
    args.SetReturnValue(1);
}

void ReturnTwo(KcArgs& args, KcScriptTask&)
{
    args.SetReturnValue(2);
}
}

TEST(ArgsTest, NativesRegisteredTwiceKeepBothButNameTheSecond)
{
    KcPackage package;
    package.RegisterNative("twice", &ReturnOne);
    package.RegisterNative("twice", &ReturnTwo);
    EXPECT_EQ(package.NativeCount(), 2u);
    std::uint32_t index = 0;
    bool native = false;
    ASSERT_TRUE(package.LookupFunction("twice", index, native));
    EXPECT_TRUE(native);
    EXPECT_EQ(index, 1u);

    KcScriptTask task;
    KcArgs args;
    EXPECT_TRUE(package.CallNative(0, args, &task));
    EXPECT_EQ(args.ReturnValue().m_int, 1);
    EXPECT_TRUE(package.CallNative(index, args, &task));
    EXPECT_EQ(args.ReturnValue().m_int, 2);
    args.SetReturnValue(5);
    // The table holds indexes 0 and 1, so 2 is one past its end: the call reports false and leaves
    // the earlier result alone.
    EXPECT_FALSE(package.CallNative(2, args, &task));
    EXPECT_EQ(args.ReturnValue().m_int, 5);
}

TEST(ArgsTest, StaticRegistrationNeedsARegistree)
{
    KcPackage package;
    ASSERT_EQ(KcPackage::m_p_native_registree, nullptr);
    // The registrar's constructor does the registering, into the package the static pointer names
    // at that moment; with a null pointer the function is dropped.
    const KcPackage::cNativeRegistrar nowhere("lost", &ReturnOne);
    EXPECT_EQ(package.NativeCount(), 0u);

    KcPackage::m_p_native_registree = &package;
    const KcPackage::cNativeRegistrar found("found", &ReturnTwo);
    // The package is a local, so the pointer must not outlive it, and the assertion above needs
    // null if the test runs again.
    KcPackage::m_p_native_registree = nullptr;
    std::uint32_t index = 0;
    bool native = false;
    EXPECT_TRUE(package.LookupFunction("found", index, native));
    EXPECT_FALSE(package.LookupFunction("lost", index, native));
}

// Blocks short enough to live inside the object and longer ones on the heap
// copy and assign into one another in every combination.
TEST(ArgsTest, ShortAndLongBlocksCopyIntoEachOther)
{
    // By the growth rule the sources have capacities 0, 5, 10, 10 and 28 and the targets 0, 2 and
    // 17, so assignment meets targets both smaller and larger than the source.
    for (const unsigned from_count : {0u, 3u, 8u, 9u, 20u}) {
        for (const unsigned to_count : {0u, 2u, 12u}) {
            KcArgs from;
            for (unsigned i = 0; i < from_count; ++i) {
                // Multiples of 7 never equal the -1, 99 or 5 used below, so a cell left over from
                // another block shows.
                from.AddInt(static_cast<int>(i * 7));
            }
            KcArgs to;
            for (unsigned i = 0; i < to_count; ++i) {
                to.AddInt(-1);
            }
            to = from;
            KcArgs copy(to);
            from.AddInt(99);
            ASSERT_EQ(to.Count(), from_count);
            ASSERT_EQ(copy.Capacity(), to.Capacity());
            for (unsigned i = 0; i < from_count; ++i) {
                EXPECT_EQ(to.Arg(i).m_int, static_cast<int>(i * 7));
                EXPECT_EQ(copy.Arg(i).m_int, static_cast<int>(i * 7));
            }
            copy.AddInt(5);
            EXPECT_EQ(copy.Arg(from_count).m_int, 5);
            EXPECT_EQ(to.Arg(from_count).m_int, 0);
        }
    }
}
