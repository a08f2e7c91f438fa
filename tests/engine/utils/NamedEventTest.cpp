// The named event between processes of one run folder: made unset, set by
// one side, seen once by the other, and never reaching outside the folder.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/utils/NamedEvent.h"
#include "support/TempFolder.h"

namespace
{
// An event shows up under its name in the current directory, so each test enters a temporary
// folder where names left by others cannot interfere.
class NamedEventTest : public ::testing::Test
{
protected:
    NamedEventTest() { m_folder.Enter(); }
    KcTempFolder m_folder;
};

TEST_F(NamedEventTest, ASetIsSeenByOneWaitAndTheOpenerIsKnown)
{
    KnNamedEventWin32 maker;
    KnNamedEventWin32 opener;
    EXPECT_FALSE(opener.Open("stop_event")) << "nothing to open before it is made";
    ASSERT_TRUE(maker.Create("stop_event"));
    EXPECT_FALSE(maker.IsOpenedElsewhere());
    ASSERT_TRUE(opener.Open("stop_event"));
    EXPECT_TRUE(maker.IsOpenedElsewhere());
    // Nothing is set yet, and Wait reports that by returning false instead of blocking.
    EXPECT_FALSE(opener.Wait());
    ASSERT_TRUE(maker.Set());
    EXPECT_TRUE(opener.Wait());
    EXPECT_FALSE(opener.Wait()) << "auto-reset";
    // Set and closed before the opener looks. The name disappears with the maker, but the opener's
    // handle still delivers the pending set.
    maker.Set();
    maker.Close();
    EXPECT_FALSE(m_folder.Exists("stop_event"));
    EXPECT_TRUE(opener.Wait()) << "what was opened stays";
}

TEST_F(NamedEventTest, AnEventLeftBehindIsMadeAfreshUnset)
{
    KnNamedEventWin32 first;
    ASSERT_TRUE(first.Create("left"));
    first.Set();
    KnNamedEventWin32 opener;
    ASSERT_TRUE(opener.Open("left"));
    KnNamedEventWin32 second;
    // The first maker is still open and its event set. Create must replace it rather than join it,
    // so whoever opens the name now finds an unset event.
    ASSERT_TRUE(second.Create("left"));
    KnNamedEventWin32 again;
    ASSERT_TRUE(again.Open("left"));
    EXPECT_FALSE(again.Wait());
}

TEST_F(NamedEventTest, NamesThatCouldReachAnotherPathAreRefused)
{
    m_folder.MakeFolder("sub");
    // The link's target does not exist. Following the link while creating would make sub/target,
    // which is looked for below.
    std::filesystem::create_symlink(m_folder.Path() / "sub" / "target", m_folder.Path() / "linked");
    KnNamedEventWin32 event;
    for (const char* name : {"", "sub/event", "../event", "a.b", "/tmp/event"}) {
        EXPECT_FALSE(event.Create(name)) << name;
        EXPECT_FALSE(event.Open(name)) << name;
    }
    EXPECT_FALSE(event.Open("linked"));
    ASSERT_TRUE(event.Create("linked")) << "the link is replaced, never followed";
    EXPECT_FALSE(m_folder.Exists("sub/target"));
    EXPECT_FALSE(event.Set() && std::filesystem::is_symlink(m_folder.Path() / "linked"));
}
}  // namespace
