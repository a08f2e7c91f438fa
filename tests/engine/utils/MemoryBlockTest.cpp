/*
 * Exercises KcMemoryBlock through its size, pointer and bytes: allocation at both ends of the size
 * range, deep copies, and moves that hand the same pointer on. Blocks are filled from strings and
 * compared as strings, and an empty block must show both a zero size and a null pointer.
 */
#include "engine/utils/MemoryBlock.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>

namespace
{
KcMemoryBlock BlockOf(const std::string& text)
{
    KcMemoryBlock block;
    EXPECT_TRUE(block.Allocate(text.size()));
    // An empty text leaves Data() null, and memcpy must not be given a null pointer even for zero
    // bytes.
    if (!text.empty()) {
        std::memcpy(block.Data(), text.data(), text.size());
    }
    return block;
}

std::string TextOf(const KcMemoryBlock& block)
{
    return block.Data() ? std::string(reinterpret_cast<const char*>(block.Data()), block.Size()) : std::string();
}

void ExpectEmpty(const KcMemoryBlock& block)
{
    EXPECT_EQ(block.Size(), 0u);
    EXPECT_EQ(block.Data(), nullptr);
}
}  // namespace

TEST(MemoryBlock, ZeroBytesIsAnEmptyBlockAndSucceeds)
{
    KcMemoryBlock block = BlockOf("old");
    EXPECT_TRUE(block.Allocate(0));
    ExpectEmpty(block);
}

TEST(MemoryBlock, SizesBeyond32BitsAreRefusedAndLeaveTheBlockEmpty)
{
    // A filled block shows that a refused request also drops the old contents. The sum is done in
    // 64 bits; in 32 bits it would wrap to 0 and ask for the empty block instead.
    KcMemoryBlock block = BlockOf("old");
    EXPECT_FALSE(block.Allocate(std::uint64_t(UINT32_MAX) + 1));
    ExpectEmpty(block);
}

TEST(MemoryBlock, CopiesArePrivateAndReplaceWhatWasHeld)
{
    const KcMemoryBlock source = BlockOf("pixels");
    KcMemoryBlock copy = BlockOf("a longer block of samples");
    ASSERT_TRUE(copy.CopyFrom(source));
    EXPECT_EQ(TextOf(copy), "pixels");
    EXPECT_NE(copy.Data(), source.Data());
    copy.Data()[0] = 'P';
    EXPECT_EQ(TextOf(source), "pixels");

    // Freeing the held bytes before reading the source would lose them here, where both are one
    // block.
    EXPECT_TRUE(copy.CopyFrom(copy));
    EXPECT_EQ(TextOf(copy), "Pixels");

    ASSERT_TRUE(copy.CopyFrom(KcMemoryBlock()));
    ExpectEmpty(copy);
}

TEST(MemoryBlock, MovesHandTheBlockOver)
{
    KcMemoryBlock source = BlockOf("samples");
    const std::uint8_t* data = source.Data();
    KcMemoryBlock moved(std::move(source));
    EXPECT_EQ(moved.Data(), data);
    ExpectEmpty(source);

    KcMemoryBlock target = BlockOf("old");
    target = std::move(moved);
    EXPECT_EQ(target.Data(), data);
    EXPECT_EQ(TextOf(target), "samples");
    ExpectEmpty(moved);

    // Moving a block onto itself must keep its bytes; releasing the target first would leave
    // nothing to take.
    KcMemoryBlock& self = target;
    target = std::move(self);
    EXPECT_EQ(TextOf(target), "samples");
    target.Release();
    ExpectEmpty(target);
}
