/*
 * Checks a process-wide pool of temporary memory that hands out one buffer per nesting level.
 * Begin opens a level, Allocate returns that level's buffer, enlarged when a request is bigger
 * than it, and End closes the level but keeps the buffer for later use. Purge drops the open
 * levels as well.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/utils/ScratchMemory.h"

namespace
{
// The scratch memory is process-wide: each test starts and ends with it purged.
class ScratchMemory : public ::testing::Test
{
protected:
    void SetUp() override { Scratch().Purge(); }
    void TearDown() override { Scratch().Purge(); }

    static KcScratchMemory& Scratch() { return KcScratchMemory::Instance(); }
};
}  // namespace

TEST_F(ScratchMemory, OneBufferPerLevelGrowingToTheLargestRequest)
{
    Scratch().Begin();
    char* first = static_cast<char*>(Scratch().Allocate(100));
    ASSERT_NE(first, nullptr);
    std::memset(first, 1, 100);
    // A request that fits is served from the same block, so a second Allocate at one level shares
    // its bytes with the first.
    EXPECT_EQ(Scratch().Allocate(50), first);
    char* larger = static_cast<char*>(Scratch().Allocate(200));
    ASSERT_NE(larger, nullptr);
    std::memset(larger, 2, 200);
    EXPECT_EQ(Scratch().Allocate(150), larger);
    Scratch().End();
}

TEST_F(ScratchMemory, DeeperLevelsKeepTheLowerBuffersValid)
{
    std::vector<unsigned char*> buffers;
    for (unsigned level = 0; level < 4; ++level) {
        Scratch().Begin();
        auto* buffer = static_cast<unsigned char*>(Scratch().Allocate(64 + level));
        ASSERT_NE(buffer, nullptr);
        std::memset(buffer, static_cast<int>(level + 1), 64 + level);
        buffers.push_back(buffer);
    }
    for (unsigned level = 0; level < 4; ++level) {
        for (unsigned i = 0; i < 64 + level; ++i) {
            ASSERT_EQ(buffers[level][i], level + 1) << "level " << level;
        }
    }
    // Levels close innermost first. Each request for 10 bytes fits the 64 + level already there,
    // so the pointer tells which level is current.
    for (unsigned level = 4; level-- > 0;) {
        EXPECT_EQ(Scratch().Allocate(10), buffers[level]);
        Scratch().End();
    }
}

TEST_F(ScratchMemory, ClosedLevelsKeepTheirBuffersForTheNextUse)
{
    Scratch().Begin();
    void* p = Scratch().Allocate(300);
    Scratch().End();
    Scratch().Begin();
    EXPECT_EQ(Scratch().Allocate(300), p);
    Scratch().End();
}

TEST_F(ScratchMemory, NothingIsHandedOutWithoutAnOpenLevel)
{
    EXPECT_EQ(Scratch().Allocate(10), nullptr);
    Scratch().Begin();
    Scratch().End();
    EXPECT_EQ(Scratch().Allocate(10), nullptr);
}

TEST_F(ScratchMemory, PurgeClosesEveryOpenLevel)
{
    Scratch().Begin();
    Scratch().Begin();
    ASSERT_NE(Scratch().Allocate(32), nullptr);
    Scratch().Purge();
    EXPECT_EQ(Scratch().Allocate(32), nullptr);
    Scratch().Begin();
    EXPECT_NE(Scratch().Allocate(32), nullptr);
    Scratch().End();
}

TEST_F(ScratchMemory, EndsOfLevelsAPurgeClosedDoNotUnbalanceTheNextUser)
{
    Scratch().Begin();
    Scratch().Begin();
    Scratch().Purge();
    // These two Ends find no level open. If they pushed the depth below zero, the Begin that
    // follows would not open a usable level.
    Scratch().End();
    Scratch().End();
    Scratch().Begin();
    void* p = Scratch().Allocate(16);
    EXPECT_NE(p, nullptr);
    Scratch().Begin();
    // A nested level must not share the block of the level still open below it.
    EXPECT_NE(Scratch().Allocate(16), p);
    Scratch().End();
    Scratch().End();
}
