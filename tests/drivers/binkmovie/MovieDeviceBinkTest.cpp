/*
 * Plays small generated movies through the movie device and compares the back buffer and the
 * rendered sound with what the fixtures should give. The movies are written once for the suite,
 * while each test gets its own started display device, movie device and clock. Tests open a movie,
 * step the clock with UpdateAt and check the picture with Shows. A frame lasts 100 milliseconds,
 * so frame k is due at k * 100.
 */
#include "drivers/binkmovie/MovieDeviceBink.h"
#include "drivers/glint/GlintTesting.h"
#include "engine/resources/ResourceManager.h"
#include "platform/dsound/DirectSound.h"
#include "support/MovieTesting.h"
#include "support/SoundTesting.h"
#include "support/TempFolder.h"
#include "support/TestClock.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

namespace
{

// Movies of make_movie.py in a search folder of the resource manager, played
// by the movie device over a started glint device of 320 x 240.
class MovieDeviceBinkTest : public GlintTest
{
protected:
    static void SetUpTestSuite()
    {
        s_folder = new KcTempFolder();
        KcResourceManager::Instance().AddSearchPath(s_folder->Path("").c_str());
        MovieFixture sounding;
        sounding.sound_rate = 8000;
        sounding.channels = 1;
        MovieFixture diff;
        diff.difference = true;
        MovieFixture damaged;
        // Frame 3 is the damaged one, so frames 0 to 2 still play.
        damaged.damaged = 3;
        const std::pair<const char*, MovieFixture> movies[] = {
            {"whole.bik", MovieFixture()}, {"diff.bik", diff}, {"sound.bik", sounding}, {"damaged.bik", damaged}};
        for (const auto& [name, fixture] : movies) {
            ASSERT_EQ(WriteMovie(s_folder->Path(name), fixture), "") << name;
        }
        // A bare container header with no movie data in it. The length is given because the text
        // holds zero bytes, at which the string would otherwise end.
        s_folder->Write("header.bik", std::string("FORM\0\0\0\4MOVI", 12));
    }
    static void TearDownTestSuite()
    {
        delete s_folder;
        s_folder = nullptr;
    }

    void SetUp() override
    {
        GlintTest::SetUp();
        // The display device must be running before the movie device is created over it.
        ASSERT_TRUE(Start());
        ASSERT_TRUE(KiMovieDevice::Create("binkmovie.kcMovieDeviceBink"));
        m_movie = KiMovieDevice::Instance();
    }
    void TearDown() override
    {
        // The volume is read through a static function, so the value a test sets is put back to 1
        // for the next one. This needs the movie device and so comes before Destroy; the sound
        // device is released only after the movie device is gone.
        SetMovieProperty("volume", KcValue(1.0f));
        KiMovieDevice::Destroy();
        m_sound = dsound::Ref<dsound::Device>();
        dsound::Layer::Reset();
        GlintTest::TearDown();
    }

    void SetMovieProperty(const char* name, const KcValue& value)
    {
        // Null when SetUp stopped early, since TearDown runs even then.
        if (m_movie) {
            m_movie->DynamicClass()->SetProperty(name, value);
            m_movie->OnPropertiesChanged();
        }
    }
    // A sound device on the memory output for movies to play through.
    void MakeSoundDevice()
    {
        // Chosen before the device is created, so that the tests can read back what it plays.
        dsound::Layer::UseMemoryOutput(true);
        ASSERT_EQ(dsound::Device::Create(m_sound), dsound::Result::Ok);
    }

    // Update t milliseconds after the movie opened (m_now is set to 0 at each open).
    bool UpdateAt(unsigned t)
    {
        // The difference is unsigned, so t must not be less than at the previous call. After a
        // second open in one test, m_now has to be set to 0 by hand.
        m_clock.Advance(t - m_now);
        m_now = t;
        return m_movie->Update();
    }

    // Whether the back buffer shows frame k of the fixture stretched onto the
    // rectangle, compared at the centre of each movie pixel (within the back
    // buffer's colour depth).
    ::testing::AssertionResult Shows(uint32_t k, const KcRect<int>& rect)
    {
        // Movie pixels are 64 x 48. On the 320 x 240 screen each covers 5 x 5, and movie pixel 7
        // is looked up at column 37, the middle of its block.
        const double sx = rect.Width() / 64.0, sy = rect.Height() / 48.0;
        std::vector<uint8_t> rgb;
        Glint().BackBuffer()->ReadRgb(&rgb);
        // Steps of 5 and 7 check 10 rows of 10 pixels, spread over the whole picture.
        for (uint32_t y = 0; y < 48; y += 5) {
            for (uint32_t x = 0; x < 64; x += 7) {
                const int px = rect.left + static_cast<int>((x + 0.5) * sx);
                const int py = rect.top + static_cast<int>((y + 0.5) * sy);
                const uint8_t* seen = &rgb[(static_cast<size_t>(py) * m_device->Width() + px) * 3];
                const auto want = MovieColour(k, x, y);
                for (int c = 0; c < 3; ++c) {
                    if (std::abs(int(seen[c]) - int(want[c])) > 8) {
                        return ::testing::AssertionFailure()
                               << "frame " << k << " pixel " << x << "," << y << " at " << px << "," << py
                               << " channel " << c << ": " << int(seen[c]) << " not " << int(want[c]);
                    }
                }
            }
        }
        return ::testing::AssertionSuccess();
    }
    // Asks the device each time, so it follows a change of window size.
    KcRect<int> Screen() const { return KcRect<int>(0, 0, int(m_device->Width()), int(m_device->Height())); }

    static KcTempFolder* s_folder;
    KcTestClock m_clock;
    unsigned m_now = 0;
    KiMovieDevice* m_movie = nullptr;
    dsound::Ref<dsound::Device> m_sound;
};

KcTempFolder* MovieDeviceBinkTest::s_folder = nullptr;

TEST_F(MovieDeviceBinkTest, PlaysEachFrameFullScreenAndClosesWhenTheLastIsDue)
{
    // Names are given without the extension, and the second also differs in case from the file.
    for (const char* name : {"/whole", "/DIFF"}) {
        ASSERT_EQ(m_movie->Open(name, false, false), 0) << name;
        m_now = 0;
        EXPECT_EQ(m_movie->Name(), KcString(name));
        EXPECT_EQ(m_movie->Width(), 64u);
        EXPECT_EQ(m_movie->Viewport(), Screen());
        for (unsigned k = 0; k < 9; ++k) {
            EXPECT_TRUE(UpdateAt(k * 100)) << name << " " << k;
            EXPECT_TRUE(Shows(k, Screen())) << name;
            // Between frames the same frame is drawn again.
            EXPECT_TRUE(UpdateAt(k * 100 + 50));
            EXPECT_TRUE(Shows(k, Screen())) << name;
        }
        // The movie has ten frames, but the tenth is not drawn without looping: when it falls due
        // the movie closes and the ninth stays on screen.
        EXPECT_FALSE(UpdateAt(900));
        EXPECT_FALSE(m_movie->IsPlaying());
        EXPECT_TRUE(Shows(8, Screen())) << name;
        EXPECT_EQ(m_movie->Width(), 0u);
        EXPECT_EQ(m_movie->FrameWidth(), 0u);
    }
}

TEST_F(MovieDeviceBinkTest, ALoopedMovieWrapsAndOpenWhilePlayingLeavesItAlone)
{
    ASSERT_EQ(m_movie->Open("/diff", true, false), 0);
    for (unsigned k = 0; k < 10; ++k) {
        ASSERT_TRUE(UpdateAt(k * 100));
    }
    // With looping on, the last frame is shown too.
    EXPECT_TRUE(Shows(9, Screen()));
    EXPECT_EQ(m_movie->Open("/whole", false, false), 1);
    EXPECT_EQ(m_movie->Name(), KcString("/diff"));
    // The open that failed recorded its loop flag: the movie now ends.
    EXPECT_TRUE(UpdateAt(1000));
    // The last frame was already drawn, so the movie still wraps to frame 0. It ends when frame 9
    // falls due again, at 1900.
    EXPECT_TRUE(Shows(0, Screen()));
    for (unsigned k = 1; k < 9; ++k) {
        ASSERT_TRUE(UpdateAt(1000 + k * 100));
    }
    EXPECT_FALSE(UpdateAt(1900));
}

TEST_F(MovieDeviceBinkTest, MissingAndDamagedMoviesFailToOpenAndADamagedFrameCloses)
{
    // In turn: no such file, a header without a movie, an empty name, a path leading out of the
    // folder, and a name without its leading slash.
    for (const char* name : {"/missing", "/header", "", "/../whole", "whole"}) {
        EXPECT_EQ(m_movie->Open(name, false, true), 1) << name;
        EXPECT_FALSE(m_movie->IsPlaying());
        EXPECT_EQ(m_movie->Name(), KcString());
    }
    ASSERT_EQ(m_movie->Open("/damaged", true, false), 0);
    for (unsigned k = 0; k < 3; ++k) {
        ASSERT_TRUE(UpdateAt(k * 100));
    }
    // Looping is on, yet the bad frame closes the movie instead of starting it over; the last good
    // frame stays on screen.
    EXPECT_FALSE(UpdateAt(300));
    EXPECT_FALSE(m_movie->IsPlaying());
    EXPECT_TRUE(Shows(2, Screen()));
}

TEST_F(MovieDeviceBinkTest, AnInWindowMovieDrawsIntoItsRectangleOnly)
{
    ASSERT_EQ(m_movie->Open("/whole", true, false), 0);
    m_movie->FitViewport(10, 20);
    // The rectangle takes the movie's own size, 64 x 48, from the given corner. Its right and
    // bottom edges lie outside, so column 74 must stay black, like column 9.
    EXPECT_EQ(m_movie->Viewport(), KcRect<int>(10, 20, 74, 68));
    ASSERT_TRUE(UpdateAt(0));
    EXPECT_TRUE(Shows(0, KcRect<int>(10, 20, 74, 68)));
    EXPECT_EQ(Pixel(9, 67), (Rgb{0, 0, 0}));
    EXPECT_EQ(Pixel(74, 67), (Rgb{0, 0, 0}));
    // A rectangle of another size: the next frame comes whole, stretched.
    const KcRect<int> wide(100, 50, 228, 146);
    m_movie->SetViewport(wide);
    ASSERT_TRUE(UpdateAt(100));
    EXPECT_TRUE(Shows(1, wide));
    // No movie: the viewport is left alone.
    m_movie->Close();
    m_movie->FitViewport(10, 20);
    EXPECT_EQ(m_movie->Viewport(), wide);
}

TEST_F(MovieDeviceBinkTest, TheSoundTrackIsHeardOnlyWithSoundAtTheSetVolume)
{
    MakeSoundDevice();
    struct sCase
    {
        bool with_sound;
        float volume;
        int heard;  // frame 1's samples are 100
        int32_t bink_volume;
    };
    // Full volume, half volume, which halves the samples from 100 to 50, and a movie opened
    // without sound, which stays silent although a sound device exists.
    const sCase cases[] = {{true, 1.0f, 100, 32768}, {true, 0.5f, 50, 16384}, {false, 1.0f, 0, 32768}};
    for (const sCase& c : cases) {
        SetMovieProperty("volume", KcValue(c.volume));
        ASSERT_EQ(m_movie->Open("/sound", false, c.with_sound), 0);
        EXPECT_EQ(KiMovieDevice::Volume(), c.volume);
        m_now = 0;
        for (unsigned k = 0; k < 3; ++k) {
            ASSERT_TRUE(UpdateAt(k * 100));
        }
        // Frame 0's silence, then half of frame 1.
        const std::vector<int16_t> sound = dsound::Layer::Memory()->Render(dsound::output_rate * 15 / 100);
        int loudest = 0;
        for (int16_t s : sound) {
            loudest = std::max(loudest, std::abs(int(s)));
        }
        EXPECT_EQ(loudest, c.heard) << c.with_sound << " " << c.volume;
        m_movie->Close();
        // Nothing more once closed.
        EXPECT_EQ(Rms(dsound::Layer::Memory()->Render(1000)), 0.0);
    }
}

TEST_F(MovieDeviceBinkTest, ANewPrimarySurfaceIsTakenAtOnceAndTheMovieGoesOnFullScreen)
{
    ASSERT_EQ(m_movie->Open("/whole", false, false), 0);
    ASSERT_TRUE(UpdateAt(0));
    SDL_SetWindowSize(m_window->Handle(), 160, 120);
    ASSERT_TRUE(m_device->OnWindowMoved());
    // The viewport has to follow the resize before any further update.
    EXPECT_EQ(m_movie->Viewport(), KcRect<int>(0, 0, 160, 120));
    ASSERT_TRUE(UpdateAt(100));
    EXPECT_TRUE(Shows(1, Screen()));
}

TEST_F(MovieDeviceBinkTest, AfterARestoreOfTheDeviceAFrameDrawsNothingAndAsksAgain)
{
    ASSERT_EQ(m_movie->Open("/whole", false, false), 0);
    ASSERT_TRUE(UpdateAt(0));
    // A lost device whose surfaces cannot simply be restored is rebuilt: the
    // movie device lets go of the old surfaces and hears only that the device is back.
    m_device->Suspend();
    // The failure must be set up before Restore, to send it down the path that rebuilds the
    // surfaces.
    d3d7::Layer::InjectFailure(d3d7::Call::TestCooperativeLevel, d3d7::Result::Generic);
    ASSERT_TRUE(m_device->Restore());
    // The update reports that the movie goes on although nothing is drawn, which the black pixel
    // near the middle shows. The frame after it is drawn in full.
    EXPECT_TRUE(UpdateAt(100));
    EXPECT_EQ(Pixel(162, 122), (Rgb{0, 0, 0}));
    EXPECT_TRUE(UpdateAt(200));
    EXPECT_TRUE(Shows(2, Screen()));
}

TEST_F(MovieDeviceBinkTest, ALostSurfaceIsRestoredAFewTimesAtMostThenTheFrameIsSkipped)
{
    ASSERT_EQ(m_movie->Open("/diff", false, false), 0);
    ASSERT_TRUE(UpdateAt(0));
    // With exactly max_restores failures the last attempt still succeeds, so the frame appears in
    // the same update.
    d3d7::Layer::InjectFailure(d3d7::Call::Lock, d3d7::Result::SurfaceLost, kcMovieDeviceBink::max_restores);
    ASSERT_TRUE(UpdateAt(100));
    EXPECT_TRUE(Shows(1, Screen()));
    // One failure more uses up the attempts: the update still returns true, but frame 1 stays on
    // screen.
    d3d7::Layer::InjectFailure(d3d7::Call::Lock, d3d7::Result::SurfaceLost, kcMovieDeviceBink::max_restores + 1);
    ASSERT_TRUE(UpdateAt(200));
    EXPECT_TRUE(Shows(1, Screen()));
    // The next frame draws again.
    ASSERT_TRUE(UpdateAt(300));
    // Frame 3 must come out right although frame 2 was never shown.
    EXPECT_TRUE(Shows(3, Screen()));
}

}
