/*
 * Checks the mask queries of KcFlags against a table of expected answers, then follows one value
 * through setting, clearing, assignment and copying.
 */
#include "engine/utils/Flags.h"

#include <gtest/gtest.h>

TEST(Flags, TestsAgainstMasks)
{
    const KcFlags flags(0x5);
    const struct
    {
        unsigned mask;
        // The flags hold bits 0 and 2. Mask 0x6 meets them only at bit 2, so both "any" answers
        // are true and both "all" answers false. An empty mask is the reverse: with no bits to
        // test, both "all" answers hold and neither "any" does.
        bool any_set, all_set, all_clear, any_clear;
    } cases[] = {
        {0x4, true, true, false, false},         {0x6, true, false, false, true}, {0x2, false, false, true, true},
        {0x5, true, true, false, false},         {0xA, false, false, true, true}, {0x0, false, true, true, false},
        {0xFFFFFFFFu, true, false, false, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(flags.IsSet(c.mask), c.any_set) << std::hex << c.mask;
        EXPECT_EQ(flags.AreAnySet(c.mask), c.any_set) << std::hex << c.mask;
        EXPECT_EQ(flags.AreAllSet(c.mask), c.all_set) << std::hex << c.mask;
        EXPECT_EQ(flags.IsClear(c.mask), c.all_clear) << std::hex << c.mask;
        EXPECT_EQ(flags.AreAllClear(c.mask), c.all_clear) << std::hex << c.mask;
        EXPECT_EQ(flags.AreAnyClear(c.mask), c.any_clear) << std::hex << c.mask;
    }
}

TEST(Flags, SetsAndClearsBits)
{
    KcFlags flags;
    EXPECT_TRUE(flags.IsClear());
    flags.Set(0x81);
    // Traced: 0x81 with 0x10 added is 0x91, and taking 0x81 away leaves 0x10. Clearing 0x30 then
    // removes that bit and passes over 0x20, which was not set.
    flags.Set(0x10, true);
    EXPECT_EQ(flags.Bits(), 0x91u);
    flags.Set(0x81, false);
    EXPECT_EQ(flags.Bits(), 0x10u);
    flags.Clear(0x30);
    EXPECT_TRUE(flags.IsClear());
    flags = 0x80000001u;
    EXPECT_EQ(static_cast<unsigned>(flags), 0x80000001u);
    const KcFlags copy(flags);
    flags.Clear();
    EXPECT_TRUE(flags.IsClear());
    EXPECT_EQ(copy.Bits(), 0x80000001u);
}
