/*
 * Checks KcMemory's plain allocation and how the reserve of KcNewHandler is spent when memory runs
 * out. A request that no heap can meet forces the exhaustion, after which the reserve must be gone
 * and the global pool purged. The fixture installs a known handler first, so a test can tell by
 * address whether Begin and End changed or restored it.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <new>

#include "engine/utils/Memory.h"
#include "engine/utils/NewHandler.h"
#include "engine/utils/Pool.h"
#include "engine/utils/Statistic.h"

namespace
{
// No heap can supply this: it is beyond any address space.
constexpr std::size_t impossible_size = std::size_t(1) << 62;

// Only its address matters. It neither frees memory nor throws, so a failing operator new would
// call it again without end.
void PreviousHandler() {}

// Looks for the pool by name among the direct children of the user statistics. A missing entry
// fails the test and gives 0.
int GlobalPoolBytes()
{
    KcStatisticComposite* user = KcStatisticRegistry::Instance().UserStatistics();
    for (unsigned i = 0; i < user->ChildrenCount(); ++i) {
        if (std::strcmp(user->NthChild(i)->Name(), "Global memory pool") == 0) {
            return user->NthChild(i)->Value();
        }
    }
    ADD_FAILURE() << "no \"Global memory pool\" statistic";
    return 0;
}

// Every test leaves the handler as it found it: not installed, no reserve.
class NewHandlerTest : public ::testing::Test
{
protected:
    void SetUp() override { m_saved = std::set_new_handler(&PreviousHandler); }
    void TearDown() override
    {
        // End goes first because it may put PreviousHandler back; in the other order that handler
        // would outlive the test.
        KcNewHandler::End();
        std::set_new_handler(m_saved);
    }

private:
    std::new_handler m_saved = nullptr;
};
}  // namespace

TEST(Memory, AllocatesAndFrees)
{
    void* p = KcMemory::Allocate(100);
    ASSERT_NE(p, nullptr);
    std::memset(p, 0, 100);
    KcMemory::Deallocate(p);
    KcMemory::Deallocate(nullptr);
}

TEST(Memory, DebugEntriesTrackNothing)
{
    EXPECT_EQ(KcMemory::DebugAllocate(16, "file", 1), nullptr);
    KcMemory::DebugDeallocate(nullptr, "file", 1);
    KcMemory::Dump();
}

TEST_F(NewHandlerTest, ExhaustionWithTheReserveHeldReleasesItPurgesAndFails)
{
    KcNewHandler::Begin(false);
    ASSERT_TRUE(KcNewHandler::IsSet());
    EXPECT_EQ(std::get_new_handler(), &PreviousHandler);

    KcAllocatorGlobalPool& global = KcAllocatorGlobalPool::Instance();
    // Purging and then returning one allocation leaves the pool holding free memory that nobody
    // uses, so there is something for the failing request to give back.
    global.Purge();
    global.Deallocate(global.Allocate());
    const int held = GlobalPoolBytes();

    EXPECT_EQ(KcMemory::Allocate(impossible_size), nullptr);
    EXPECT_FALSE(KcNewHandler::IsSet());
    EXPECT_LE(GlobalPoolBytes(), held - 4096);
}

TEST_F(NewHandlerTest, ExhaustionAfterTheReserveIsGoneFailsAtOnce)
{
    KcNewHandler::Begin(false);
    EXPECT_EQ(KcMemory::Allocate(impossible_size), nullptr);
    // With the reserve already spent, this must come back null rather than retry for ever, and
    // small requests must still succeed.
    EXPECT_EQ(KcMemory::Allocate(impossible_size), nullptr);
    EXPECT_FALSE(KcNewHandler::IsSet());
    void* p = KcMemory::Allocate(64);
    EXPECT_NE(p, nullptr);
    KcMemory::Deallocate(p);
}

TEST_F(NewHandlerTest, ExhaustionWithoutAReserveFailsAtOnce)
{
    ASSERT_FALSE(KcNewHandler::IsSet());
    EXPECT_EQ(KcMemory::Allocate(impossible_size), nullptr);
}

TEST_F(NewHandlerTest, HandlerReleasesTheReserveOnce)
{
    KcNewHandler::Begin(false);
    EXPECT_TRUE(KcNewHandler::Handler());
    EXPECT_FALSE(KcNewHandler::IsSet());
    EXPECT_FALSE(KcNewHandler::Handler());
}

TEST_F(NewHandlerTest, InstalledHandlerAllowsOneRetryThenRaisesTheFailure)
{
    KcNewHandler::Begin(true);
    std::new_handler installed = std::get_new_handler();
    ASSERT_NE(installed, &PreviousHandler);
    ASSERT_NE(installed, nullptr);
    // Called by hand as operator new would call it. Returning means "try again", which the
    // released reserve justifies once; after that only an exception ends the retries.
    installed();
    EXPECT_FALSE(KcNewHandler::IsSet());
    EXPECT_THROW(installed(), std::bad_alloc);
}

TEST_F(NewHandlerTest, EndRestoresThePreviousHandlerAndFreesTheReserve)
{
    KcNewHandler::Begin(true);
    // A second Begin must not take its own handler for the previous one, or End would restore that
    // instead of PreviousHandler.
    KcNewHandler::Begin(true);
    EXPECT_TRUE(KcNewHandler::IsSet());
    KcNewHandler::End();
    EXPECT_EQ(std::get_new_handler(), &PreviousHandler);
    EXPECT_FALSE(KcNewHandler::IsSet());
}

TEST_F(NewHandlerTest, EndWithoutInstallLeavesTheHandlerAlone)
{
    // Without installation there is a reserve to free but no handler to put back.
    KcNewHandler::Begin(false);
    KcNewHandler::End();
    EXPECT_EQ(std::get_new_handler(), &PreviousHandler);
    EXPECT_FALSE(KcNewHandler::IsSet());
}
