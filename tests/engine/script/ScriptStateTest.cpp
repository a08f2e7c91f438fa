/*
 * Checks the saved state of a script: a progress number that a lock can freeze, the name of a
 * first function, and the properties inherited from the engine's object class. Serialise handles
 * both directions, so the tests store a state to bytes, compare the decoded text, and load the
 * same bytes into a fresh state.
 */
#include "engine/script/ScriptState.h"

#include <gtest/gtest.h>

#include "engine/utils/Registry.h"
#include "support/ArchiveReader.h"
#include "support/ArchiveTesting.h"

TEST(ScriptState, ProgressChangesOnlyWhileUnlocked)
{
    KcScriptState state;
    EXPECT_EQ(state.Progress(), 0);
    EXPECT_TRUE(state.InitialFunction().IsEmpty());
    EXPECT_FALSE(state.IsLocked());
    state.SetProgress(3);
    state.Lock();
    // A write under the lock is dropped silently and is not caught up later: progress is still 3
    // after this.
    state.SetProgress(8);
    EXPECT_EQ(state.Progress(), 3);
    state.Unlock();
    state.SetProgress(8);
    EXPECT_EQ(state.Progress(), 8);
}

TEST(ScriptState, FactoryMakesAnEmptyStateThatDoesNotClone)
{
    // The registry hands out a base class pointer that the caller owns, hence the delete at the
    // end.
    KcObject* made = KcRegistry::Instance().CreateInstance(KcScriptState::StaticClass()->ID());
    auto* state = dynamic_cast<KcScriptState*>(made);
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state->Progress(), 0);
    EXPECT_EQ(state->Clone(), nullptr);
    delete made;
}

// Writable descriptions count, and user properties are among them, so each
// user property goes out twice.
TEST(ScriptState, StoresProgressFunctionAndWritablePropertiesWithUserOnesTwice)
{
    KcScriptState state;
    state.SetName("watch");
    state.SetProgress(-3);
    state.SetInitialFunction("pkg.run");
    state.AddUserProperty("chapter", KcValue(7));
    const std::string bytes = archive_testing::FileBytes([&](KcArchive& archive) { state.Serialise(archive); });
    // After progress and function comes the number of name and value pairs, here 3: name once and
    // chapter twice. The number before a value is its type, not its length, since an empty name is
    // stored with 5 too.
    EXPECT_EQ(DecodeFileArchive(bytes, "i32 str u32 str value str value str value"),
              "-3\npkg.run\n3\nname\n5 watch\nchapter\n1 7\nchapter\n1 7\nrest 0\n");

    KcScriptState loaded;
    archive_testing::ReadFile file(bytes);
    KcFileArchive archive(&file.File(), KcArchive::Load);
    loaded.Serialise(archive);
    EXPECT_EQ(loaded.Progress(), -3);
    EXPECT_EQ(loaded.InitialFunction(), "pkg.run");
    EXPECT_EQ(loaded.Name(), "watch");
    ASSERT_NE(loaded.UserProperties(), nullptr);
    // The second chapter in the stream lands on the property the first one made, so the count is 1
    // and not 2.
    EXPECT_EQ(loaded.UserProperties()->Count(), 1u);
    EXPECT_EQ(loaded.Property("chapter").Int(), 7);
}

TEST(ScriptState, ALockedStateIsStoredAllTheSame)
{
    KcScriptState state;
    state.SetInitialFunction("pkg.locked");
    state.SetProgress(2);
    state.Lock();
    const std::string bytes = archive_testing::FileBytes([&](KcArchive& archive) { state.Serialise(archive); });
    // The lock itself leaves no trace in the bytes: progress, function and the single name
    // property are all there is.
    EXPECT_EQ(DecodeFileArchive(bytes, "i32 str u32 str value"), "2\npkg.locked\n1\nname\n5 \nrest 0\n");
}
