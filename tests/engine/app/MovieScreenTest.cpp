/*
 * Plays movies inside a running game and checks, mostly from a shared call log, what the movie
 * screen takes over and gives back. Play queues a screen; the next frame deactivates the screen
 * beneath, suspends the sound, stops the game timer and opens the movie. When the movie ends or is
 * skipped, one frame notices it and the following one removes the screen and restores everything.
 * Reading the log through Logged also empties it, so each check covers only the calls since the
 * last one.
 */
#include <gtest/gtest.h>

#include "engine/app/Game.h"
#include "engine/app/InputMapper.h"
#include "engine/app/Movie.h"
#include "engine/app/MovieDevice.h"
#include "engine/app/SoundDevice.h"
#include "engine/render/GraphicsEngine.h"
#include "engine/utils/NativeTime.h"
#include "support/CallLog.h"
#include "support/GraphicsTesting.h"
#include "support/RecordingMovieDevice.h"
#include "support/RunningGame.h"
#include "support/ScriptedInputDevice.h"
#include "support/TempFolder.h"
#include "support/TestClock.h"

#include <algorithm>
#include <string>
#include <vector>

namespace
{

using Calls = std::vector<std::string>;

// A running game at 60 frames a second over recording graphics (its viewport
// the whole 640 x 480 window), sound and movie devices, with "Game.MovieSkip" on the A key of the scripted keyboard.
class MovieScreenTest : public ::testing::Test
{
protected:
    MovieScreenTest()
    {
        m_folder.Enter();
        m_folder.Write("configs/movie.ini", "[Game.MovieSkip]\r\nKeyboard , A\r\n");
        KcInputMapper::Instance().LoadScheme("configs/movie.ini");
        m_keys = KcScriptedInputDevice::Create();
        KcApp::m_class_name = "KcRunningGame";
        KcApp::Create();
        Game().Run();
        Game().SetFrameRateLimit(60.0f);
        KiSoundDevice::Create("KcRecordingSoundDevice");
        KiMovieDevice::Create("KcRecordingMovieDevice");
        KcGraphicsEngine::Instance().SetViewportToWindow();
        Game().PushScreen("KcScreenA");
        Frame();
        // Calls made during the set-up are dropped, so each test starts with an empty log.
        KcCallLog::Clear();
    }
    ~MovieScreenTest() override
    {
        // The application goes first, while the sound and movie devices its screens call still
        // exist.
        KcApp::Destroy();
        KcApp::m_class_name = "";
        KiMovieDevice::Destroy();
        KiSoundDevice::Destroy();
        KiInputDevice::Destroy();
        // A movie stops the game timer while it plays, so the timer is started again for whatever
        // runs next.
        KnTimeWin32::GameTimerStart();
        KcCallLog::Clear();
    }
    static KcRunningGame& Game() { return KcRunningGame::Instance(); }
    static KcRecordingMovieDevice& Movie() { return *KcRecordingMovieDevice::Instance(); }
    void Frame()
    {
        // 20 ms is longer than one frame at the limit of 60 per second, about 16.7 ms, so the
        // limit does not hold a tick back.
        m_clock.Advance(20);
        Game().Tick();
    }
    // The calls since the last look, without the sound device's ticks and the
    // screens' own frames.
    static Calls Logged()
    {
        Calls calls;
        for (const std::string& call : KcCallLog::Calls()) {
            if (call != "sound.Tick" && call != "KcScreenA.Tick" && call != "KcScreenA.Render") {
                calls.push_back(call);
            }
        }
        KcCallLog::Clear();
        return calls;
    }
    size_t FramesOfGraphics() const
    {
        // These calls come from the graphics device's own list, which Logged does not clear. The
        // count is therefore cumulative and tests compare the difference.
        const Calls& calls = m_graphics->Calls();
        return static_cast<size_t>(std::count(calls.begin(), calls.end(), "BeginFrame"));
    }

    KcTempFolder m_folder;
    KcTestClock m_clock;
    KcRecordingDeviceScope m_graphics;
    KcScriptedInputDevice* m_keys = nullptr;
};

}  // namespace

TEST_F(MovieScreenTest, HoldsTheGameWhileItPlaysAndGivesEverythingBackAfter)
{
    KcMovie::Play("intro", false);
    EXPECT_EQ(Logged(), Calls{});
    const size_t frames_before = FramesOfGraphics();
    Frame();
    EXPECT_EQ(Logged(), (Calls{"KcScreenA.OnDeactivate", "sound.Suspend", "movie.Open intro"}));
    EXPECT_FLOAT_EQ(Game().FrameRateLimit(), 150.0f);
    EXPECT_FALSE(KnTimeWin32::IsGameTimerRunning());
    EXPECT_EQ(Movie().Viewport(), KcRect<int>(0, 0, 640, 480));
    // The empty frame at the opening and the frame of the screen step.
    EXPECT_EQ(FramesOfGraphics() - frames_before, 2u);
    // Two frames remain after the opening one, so the next two calls of Frame play the movie to
    // its end.
    EXPECT_EQ(Movie().m_frames_left, 2);
    // The id is kept because the screen no longer exists when its registration is checked at the
    // end.
    const unsigned id = Game().CurrentScreen()->ID();
    EXPECT_TRUE(KcInputMapper::Instance().IsRegistered(id, "Game.MovieSkip"));
    Frame();
    Frame();
    EXPECT_FALSE(Movie().IsPlaying());
    Frame();  // the screen sees the end and pops itself
    EXPECT_EQ(Logged(), Calls{});
    Frame();
    // Closing the movie gives the first restore; the suspend and restore pair after it comes from
    // the screen's destructor.
    EXPECT_EQ(Logged(),
              (Calls{"movie.Close", "sound.Restore", "sound.Suspend", "sound.Restore", "KcScreenA.OnActivate"}));
    EXPECT_FLOAT_EQ(Game().FrameRateLimit(), 60.0f);
    EXPECT_TRUE(KnTimeWin32::IsGameTimerRunning());
    EXPECT_FALSE(KcInputMapper::Instance().IsRegistered(id, "Game.MovieSkip"));
}

TEST_F(MovieScreenTest, SkipEndsALoopedMovieOnReleaseOnly)
{
    KcMovie::Play("loop", true);
    Frame();
    // 29 is the key the fixture's scheme binds to Game.MovieSkip. Holding it for five frames must
    // not stop the movie; a movie that does not loop would have ended by then anyway, so Play is
    // given true.
    m_keys->Frame().Key(29, true);
    for (int i = 0; i < 5; ++i) {
        Frame();
    }
    EXPECT_TRUE(Movie().IsPlaying());
    m_keys->Frame().Key(29, false);
    Frame();
    EXPECT_FALSE(Movie().IsPlaying());
    Frame();
    Frame();
    EXPECT_EQ(Game().CurrentScreen()->ClassName(), std::string("KcScreenA"));
}

// The name itself has an effect: after "pop" the screen under the movie, KcScreenB, goes too,
// leaving only KcScreenA. Six frames cover the opening, the playing and the removal.
TEST_F(MovieScreenTest, AMovieNamedPopAlsoPopsTheScreenBeneath)
{
    Game().PushScreen("KcScreenB");
    Frame();
    KcMovie::Play("pop", false);
    for (int i = 0; i < 6; ++i) {
        Frame();
    }
    ASSERT_EQ(Game().Screens().Count(), 1u);
    EXPECT_EQ(Game().CurrentScreen()->ClassName(), std::string("KcScreenA"));
}

TEST_F(MovieScreenTest, AMovieThatCannotOpenPopsAtTheFirstFrameAndRestoresEverything)
{
    // The recording device fails to open an empty name. The frame count is then 1 instead of 2,
    // and the movie is closed and the sound restored as after a normal end.
    KcMovie::Play("", false);
    const size_t frames_before = FramesOfGraphics();
    Frame();
    EXPECT_EQ(Logged(), (Calls{"KcScreenA.OnDeactivate", "sound.Suspend", "movie.Open "}));
    EXPECT_EQ(FramesOfGraphics() - frames_before, 1u);
    Frame();
    EXPECT_EQ(Logged(),
              (Calls{"movie.Close", "sound.Restore", "sound.Suspend", "sound.Restore", "KcScreenA.OnActivate"}));
    EXPECT_FLOAT_EQ(Game().FrameRateLimit(), 60.0f);
    EXPECT_TRUE(KnTimeWin32::IsGameTimerRunning());
}

// Both screens are queued before a frame runs, and the one pushed last lies on top. The first
// movie opens only once the second has finished and its screen is gone; twelve frames are enough
// for both.
TEST_F(MovieScreenTest, TwoPlaysInOneFramePlayTheSecondFirst)
{
    KcMovie::Play("first", false);
    KcMovie::Play("second", false);
    for (int i = 0; i < 12; ++i) {
        Frame();
    }
    Calls opened;
    for (const std::string& call : Logged()) {
        // rfind with position 0 matches only at the start of the string, so this is a prefix test.
        if (call.rfind("movie.Open", 0) == 0) {
            opened.push_back(call);
        }
    }
    EXPECT_EQ(opened, (Calls{"movie.Open second", "movie.Open first"}));
    EXPECT_EQ(Game().CurrentScreen()->ClassName(), std::string("KcScreenA"));
}

TEST_F(MovieScreenTest, WithoutAMovieDeviceThereIsNoScreen)
{
    KiMovieDevice::Destroy();
    // Removes whatever destroying the device logged, so that the empty log below speaks for Play
    // and the frame alone.
    KcCallLog::Clear();
    KcMovie::Play("intro", false);
    Frame();
    EXPECT_EQ(Game().Screens().Count(), 1u);
    EXPECT_EQ(Logged(), Calls{});
}

TEST_F(MovieScreenTest, OutsideAGameTheScreenIsMadeAndDiscarded)
{
    // With the application gone there is no screen stack to take the movie screen, though both
    // devices still exist.
    KcApp::Destroy();
    KcCallLog::Clear();
    KcMovie::Play("intro", false);
    // Only the screen's destructor is heard: no movie opens.
    EXPECT_EQ(Logged(), (Calls{"sound.Suspend", "sound.Restore"}));
}
