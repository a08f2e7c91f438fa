/*
 * Checks the qGame natives, whose effects mostly land in static members of the master screen, the
 * flight overlay and qcGame rather than in an object. A test calls a native and reads those
 * statics directly, so TearDown has to put them back or one test's choices would leak into the
 * next. Acts are loaded as packages from a temporary folder that SetUp adds to the resource search
 * path. Natives that need a client are tried both without one and while one exists.
 */
#include <gtest/gtest.h>

#include "engine/resources/ResourceManager.h"
#include "game/core/CoreTesting.h"
#include "game/core/Game.h"
#include "game/frontend/Client.h"
#include "game/frontend/SPMasterScreen.h"
#include "game/frontend/SpaceFlightScreenOverlay.h"
#include "support/PackageTesting.h"
#include "support/QuillAssembler.h"
#include "support/TempFolder.h"
#include "support/TextPatterns.h"

namespace
{
using C = cNativeCaller;
using S = qcSPMasterScreen;

class GamePackageTest : public ::testing::Test
{
protected:
    void SetUp() override { KcResourceManager::Instance().AddSearchPath(m_folder.Path().c_str()); }
    void TearDown() override
    {
        KcResourceManager::Instance().OnPropertiesChanged();
        // The start settings, the network settings below and the movie flag are static and outlive
        // the fixture, so each is returned to its empty value here.
        S::m_saved_game = S::m_start_system = S::m_start_waypoint = S::m_act_package = KcString();
        qcSpaceFlightScreenOverlay::m_game_type = 0;
        qcSpaceFlightScreenOverlay::m_network_lobbied = false;
        qcSpaceFlightScreenOverlay::m_network_session_index = 0;
        qcGame::m_keelpod_discovery = false;
    }

    KcTempFolder m_folder;
    cNativeCaller m_natives{"qGame"};
};

TEST_F(GamePackageTest, ANewGameSetsItsStartAndLoadingAGameClearsIt)
{
    // Planted so that the empty check below proves StartNewGame cleared it, rather than finding it
    // empty already.
    S::m_saved_game = KcString("old");
    m_natives.Call("StartNewGame", {m_natives.Text("fellmarch"), m_natives.Text("qsampleact")});
    EXPECT_TRUE(S::m_saved_game.IsEmpty());
    EXPECT_EQ(S::m_start_system, "fellmarch");
    EXPECT_EQ(S::m_act_package, "qsampleact");
    // Set by hand so that LoadGame has a waypoint to clear along with the system and the act.
    S::m_start_waypoint = KcString("dock");
    m_natives.Call("LoadGame", {m_natives.Text("slot2")});
    EXPECT_EQ(S::m_saved_game, "slot2");
    EXPECT_TRUE(S::m_start_system.IsEmpty());
    EXPECT_TRUE(S::m_start_waypoint.IsEmpty());
    EXPECT_TRUE(S::m_act_package.IsEmpty());
    m_natives.Call("MovePlayerBase", {m_natives.Text("tarsis")});
    EXPECT_EQ(S::m_start_system, "tarsis");
}

// Either join makes the next flight a network game; only the lobby's sets
// the lobby flag, only the other names a session.
TEST_F(GamePackageTest, JoiningANetworkGameSetsTheFlightsGameTypeAndWhatItJoins)
{
    m_natives.Call("JoinNetworkGame", {C::Int(4)});
    EXPECT_TRUE(qcSpaceFlightScreenOverlay::IsNetworkGame());
    EXPECT_EQ(qcSpaceFlightScreenOverlay::m_network_session_index, 4u);
    EXPECT_FALSE(qcSpaceFlightScreenOverlay::m_network_lobbied);
    // The first join already made this a network game; resetting the type lets the next check
    // prove that the lobby's join sets it by itself.
    qcSpaceFlightScreenOverlay::m_game_type = 0;
    m_natives.Call("JoinNetworkGameFromLobby", {C::Int(9)});
    EXPECT_TRUE(qcSpaceFlightScreenOverlay::IsNetworkGame());
    EXPECT_TRUE(qcSpaceFlightScreenOverlay::m_network_lobbied);
    // Still the 4 of the first join: the 9 given to the lobby's native does not become the session
    // index.
    EXPECT_EQ(qcSpaceFlightScreenOverlay::m_network_session_index, 4u);
    m_natives.Call("JoinNetworkGame", {C::Int(2)});
    EXPECT_FALSE(qcSpaceFlightScreenOverlay::m_network_lobbied) << "the session chosen after a lobby's is joined";
    EXPECT_EQ(qcSpaceFlightScreenOverlay::m_network_session_index, 2u);
}

TEST_F(GamePackageTest, OnlyTheExactPreludeUrlEarnsItsMovie)
{
    // Differs from the accepted path only by a capital letter, so the comparison is case
    // sensitive.
    m_natives.Call("PlayMovie", {m_natives.Text("/movies/Prelude")});
    EXPECT_FALSE(qcGame::m_keelpod_discovery);
    m_natives.Call("PlayMovie", {m_natives.Text("/movies/prelude")});
    EXPECT_TRUE(qcGame::m_keelpod_discovery);
    EXPECT_EQ(m_natives.Call("GotEarnedMovie", {C::Int(0)}).m_unsigned, 0u) << "the application is no game";
}

TEST_F(GamePackageTest, ClocksReadGameSecondsAndTheLocalTime)
{
    {
        // Game time moves in smoothed steps: the native reads the clock in
        // seconds, whatever it reached.
        GameClock clock;
        for (int step = 0; step < 20; ++step) {
            clock.Advance();
        }
        // More than 1000 ms must have passed, so the comparison is made on a value above one
        // second and a native returning zero or milliseconds would fail it.
        ASSERT_GT(KnTimeWin32::GameTime(), 1000u);
        EXPECT_FLOAT_EQ(m_natives.Call("GameTime").m_float, KnTimeWin32::GameTime() * 0.001f);
    }
    KnTimeWin32::sRealTime before;
    KnTimeWin32::ReadRealTime(before);
    const KcScriptString* p_time = m_natives.CallForString("RealTime");
    ASSERT_NE(p_time, nullptr);
    const std::string text = p_time->String().CString();
    std::vector<std::string> parts;
    // parts[0] is the whole match, so groups 1 to 3 are the time and 4 to 6 are day, month and
    // year. Only the date is compared, since the clock may move on between the two readings.
    ASSERT_TRUE(MatchesPattern(text, R"((\d\d):(\d\d):(\d\d) (\d\d)/(\d\d)/(\d{4,}))", &parts)) << text;
    EXPECT_EQ(std::stoul(parts[4]), before.m_day) << text;
    EXPECT_EQ(std::stoul(parts[5]), before.m_month) << text;
    EXPECT_EQ(std::stoul(parts[6]), before.m_year) << "the year in full: " << text;
}

TEST_F(GamePackageTest, TheNextActRunsItsMainOnlyWithAClientAndBlackoutNeedsOne)
{
    // The act's Main does nothing but set the game type to 7, which makes the type a visible sign
    // of whether Main ran.
    m_folder.WriteBytes("packages/acttwo.pkg",
                        AssembleQuillFile("package acttwo\nexport Main\n LoadImmediate8I 7\n call qGame.SetGameType 1\n"
                                          " Return\n"));
    m_natives.Call("NextAct", {m_natives.Text("acttwo")});
    // The act's name is recorded even without a client; it is only the running of Main that waits
    // for one.
    EXPECT_EQ(S::m_act_package, "acttwo");
    EXPECT_EQ(m_natives.Call("GameType").m_unsigned, 0u) << "no client, no act";
    m_natives.Call("EnableBlackout", {C::Int(1)});
    {
        // Lives only to the end of this block, and the same NextAct call that did nothing above
        // now runs the act.
        qcClient client;
        m_natives.Call("NextAct", {m_natives.Text("acttwo")});
        EXPECT_EQ(m_natives.Call("GameType").m_unsigned, 7u);
        // 257 is 0x101 and 256 is 0x100. Only the low byte counts, so the first turns the blackout
        // on and the second, though nonzero, turns it off.
        m_natives.Call("EnableBlackout", {C::Int(257)});
        EXPECT_TRUE(client.Blackout());
        m_natives.Call("EnableBlackout", {C::Int(256)});
        EXPECT_FALSE(client.Blackout());
    }
}

TEST_F(GamePackageTest, AnEmptySlotHasAnEmptyName)
{
    EXPECT_GT(m_natives.Call("NumberOfSavedGameSlots").m_unsigned, 0u);
    const KcScriptString* p_name = m_natives.CallForString("NameOfSaveInSlot", {C::Int(0)});
    // The slot without a save still yields a string object, so a script gets an empty text and not
    // a missing one.
    ASSERT_NE(p_name, nullptr);
    EXPECT_TRUE(p_name->String().IsEmpty());
}
}  // namespace
