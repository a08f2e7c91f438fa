// The game's library loaded by name, as the launcher loads it, and a library
// loaded after it over it, as a script package is: what the game keeps once
// for the process, the later library sees and changes in the same place.
#include <gtest/gtest.h>

#include "engine/utils/NativeDynamicLibrary.h"

namespace
{
TEST(GameLibraryTest, ALibraryLoadedAfterTheGameSharesTheWorldsCueTable)
{
    KnDynamicLibraryWin32 game;
    ASSERT_TRUE(game.Load("orrery2"));
    KnDynamicLibraryWin32 relay;
    ASSERT_TRUE(relay.Load("cuerelay"));
    auto subscribed = reinterpret_cast<unsigned (*)()>(relay.GetFunctionAddress("QCueRelaySubscribedKinds"));
    auto hear_shot = reinterpret_cast<unsigned (*)(unsigned)>(relay.GetFunctionAddress("QCueRelayHearShot"));
    ASSERT_NE(subscribed, nullptr);
    ASSERT_NE(hear_shot, nullptr);
    EXPECT_EQ(subscribed(), 5u) << "the director, the HUD, the visual effects, the log and the scores, as the game "
                                   "subscribed them";
    for (const unsigned shooter : {7u, 0x1234u}) {
        EXPECT_EQ(hear_shot(shooter), shooter) << "the game raised the shot to the later library's listener";
    }
    EXPECT_EQ(subscribed(), 5u) << "the game's own listener given back";
    relay.Unload();
}
}  // namespace
