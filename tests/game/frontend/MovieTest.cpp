// Movies with their scrolling pages, the PDA's talking heads and the
// credits, on the recording movie device.
#include "game/frontend/Movie.h"
#include "game/frontend/CreditScreen.h"
#include "game/frontend/ShadyBar.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/app/InputMessages.h"
#include "engine/render/GraphicsEngine.h"
#include "engine/resources/Config.h"
#include "engine/resources/ResourceManager.h"
#include "engine/utils/NativeTime.h"
#include "support/CallLog.h"
#include "support/GraphicsTesting.h"
#include "support/RecordingMovieDevice.h"
#include "support/RunningGame.h"
#include "support/TempFolder.h"
#include "support/TestClock.h"

namespace
{
typedef KcGraphicsEngine E;
typedef std::vector<std::string> tLog;

// Forty lines of text.
std::string Page()
{
    // Forty lines make the page taller than the text areas it is shown in, so a test can watch it
    // scroll.
    std::string page = "<html><body>";
    for (int line = 0; line < 40; ++line) {
        page += "Line " + std::to_string(line) + "<br>";
    }
    return page + "</body></html>";
}

// Runs a whole game on a hand-driven clock and a movie device that logs its calls. The clock,
// device scope and folder are members, so they exist before the constructor body creates the
// application and outlive its destruction.
class MovieTest : public ::testing::Test
{
protected:
    MovieTest()
    {
        m_folder.Write("html/credits/credits.html", Page());
        m_folder.Write("html/test/page.html", Page());
        // Set before Create, so that the application made is the KcRunningGame fetched through
        // Instance just below.
        KcApp::m_class_name = "KcRunningGame";
        KcGame::m_full_screen = false;
        KcApp::Create();
        KcRunningGame::Instance().Run();
        KcResourceManager::Instance().AddSearchPath(m_folder.Path("").c_str());
        EXPECT_TRUE(KiMovieDevice::Create("KcRecordingMovieDevice"));
        Viewport(640, 480);
        KnTimeWin32::AppTimerStart();
        // Forty even steps let 4 seconds pass before a test starts; the expected scroll distances
        // count 0.1 s a frame.
        for (int i = 0; i < 40; ++i) {
            Step();
        }
        // This edge is static and only ever shrinks while movies are placed, so a narrow bar from
        // one test would hold in the next. The huge value lets the first bar a test sets become
        // the narrowest.
        qcMovie::m_narrowest_bar_edge = 100000;
        qcShadyBar::Vertical() = qcShadyBar();
        // Drops the calls logged during start-up, so Opened counts only what the test itself
        // causes.
        KcCallLog::Clear();
    }
    ~MovieTest() override
    {
        KcApp::Destroy();
        KcApp::m_class_name = "";
        KcGame::m_full_screen = true;
        KiMovieDevice::Destroy();
        qcShadyBar::Vertical() = qcShadyBar();
        KcResourceManager::Instance().OnPropertiesChanged();
        KcCallLog::Clear();
        KPurgeTestResources();
    }
    void Step()
    {
        // The clock moves first, so the tick that follows measures the 100 ms.
        m_clock.Advance(100);
        KnTimeWin32::Tick();
    }
    static void Viewport(int width, int height) { E::Instance().SetViewport(E::sViewport{0, 0, width, height}, false); }
    static void BarEdge(int right_edge)
    {
        // The bar starts at x = 15, so its width is the wanted edge less 15: an edge of 115 gives
        // a width of 100.
        qcShadyBar::Vertical().SetOrigin(15, 0);
        qcShadyBar::Vertical().SetTargetWidth(right_edge - 15);
    }
    static KcRecordingMovieDevice& Device() { return *KcRecordingMovieDevice::Instance(); }
    static int Opened(const std::string& movie)
    {
        // Counts log entries that match the whole text, since the log was last cleared.
        const tLog& calls = KcCallLog::Calls();
        return static_cast<int>(std::count(calls.begin(), calls.end(), "movie.Open " + movie));
    }
    static KcGame& Game() { return KcRunningGame::Instance(); }

    KcTestClock m_clock;
    KcRecordingDeviceScope m_device;
    KcTempFolder m_folder;
};

// The square sits halfway between the bar's edge and the right border, never
// past that border, and never further right than the narrowest bar put it.
TEST_F(MovieTest, TheMovieSitsBesideTheNarrowestBarEdge)
{
    qcMovie movie;
    KcRect<int> rect;
    // The rows run in order and build on each other, because the narrowest edge is kept between
    // them. In a 640 wide view a 400 pixel square can start at 240 at most.
    const struct
    {
        int edge;
        int left;
    } cases[] = {
        {315, 240},  // (315 + 240) / 2 = 277 would end at 677
        {115, 177},  // (115 + 240) / 2
        {315, 177},  // a wider bar moves nothing
        {25, 132},
    };
    for (const auto& c : cases) {
        BarEdge(c.edge);
        movie.MovieView(rect);
        EXPECT_EQ(rect, KcRect<int>(c.left, 0, c.left + 400, 400)) << c.edge;
        EXPECT_EQ(movie.MovieBottom(), rect);
    }
    movie.TextView(rect);
    // Follows from the last row, whose square spans 132 to 532: the text is inset 24 pixels on
    // each side, giving 156 to 508, and starts 2 pixels below the square.
    EXPECT_EQ(rect, KcRect<int>(156, 402, 508, 480));
}

// The page scrolls 18 pixels a second; a new display mode starts the movie
// and its page again, at the new place.
TEST_F(MovieTest, ADisplayChangeRestartsTheMovieAndItsTextWhereTheyNowBelong)
{
    BarEdge(115);
    qcMovie movie;
    movie.Play("/movies/talk", "html:/html/test/page");
    EXPECT_EQ(Opened("/movies/talk"), 1);
    EXPECT_TRUE(Device().m_looped);
    Step();
    movie.Tick();
    EXPECT_EQ(Opened("/movies/talk"), 2) << "the first tick sees a new display";
    for (int frame = 0; frame < 10; ++frame) {
        Step();
        movie.Tick();
    }
    // The tick that reopened the movie scrolled too, so eleven ticks of 1.8 pixels give 19.8.
    EXPECT_NEAR(movie.Position(), 11 * 0.1f * 18.0f, 1e-3f);
    EXPECT_EQ(Device().m_viewport.left, 177);

    Viewport(800, 600);
    Step();
    movie.Tick();
    EXPECT_EQ(Opened("/movies/talk"), 3);
    // Without the restart this would be twelve ticks, or 21.6. The restart and the first 1.8
    // pixels fall in the same tick.
    EXPECT_NEAR(movie.Position(), 0.1f * 18.0f, 1e-4f) << "from the top";
    EXPECT_EQ(Device().m_viewport.left, 257) << "(115 + 400) / 2";
}

TEST_F(MovieTest, OneTalkingHeadLoopsAloneAndNoneShowsNothing)
{
    for (bool rusk : {true, false}) {
        // Set before qcGUIMovie is constructed, as the entries it ends up with depend on this
        // value.
        KcConfig::Instance().SetValue("qcGUIMovie", "rusk", rusk);
        KcCallLog::Clear();
        {
            qcGUIMovie heads;
            for (int frame = 0; frame < 30; ++frame) {
                Step();
                heads.Tick();
            }
            // Thirty ticks with a single entry add no further opens, so the movie repeats by
            // looping and not by being chosen again.
            EXPECT_EQ(heads.EntryCount(), rusk ? 1u : 0u);
            EXPECT_EQ(Opened("/movies/rusk"), rusk ? 2 : 0) << "opened when chosen and once for the new display";
            EXPECT_EQ(Device().IsPlaying(), rusk);
            // An index of -1 means that no entry is chosen.
            EXPECT_EQ(heads.Index(), rusk ? 0 : -1);
        }
    }
    KcConfig::Instance().SetValue("qcGUIMovie", "rusk", false);
}

// The page scrolls 50 pixels a second; the screen leaves only when both the
// page and the movie are through, or at once on the skip command.
TEST_F(MovieTest, TheCreditsEndWithTheirTextAndMovieOrAtOnceWhenSkipped)
{
    // Long enough for the movie to outlast the page, so that the end of the text can be checked on
    // its own.
    Device().m_frames = 2000;
    // The main menu lies beneath the credits, which gives the screen something to return to when
    // it leaves.
    Game().SetScreen("qcMainMenuScreen");
    Game().PushScreen("qcCreditScreen");
    m_clock.Advance(100);
    Game().Tick();
    auto* credits = KObjectCast<qcCreditScreen>(Game().CurrentScreen());
    ASSERT_NE(credits, nullptr);
    EXPECT_EQ(Opened("/movies/credits"), 1);
    EXPECT_FALSE(Device().m_looped);
    const float end = credits->Scroller().End();
    ASSERT_GT(end, 352.0f) << "the page starts below the credits' area";
    float before = credits->Position();
    m_clock.Advance(100);
    Game().Tick();
    EXPECT_NEAR(credits->Position() - before, 5.0f, 1e-3f);
    // The frame limit stops the loop if the page never reaches its end; at 5 pixels a frame it
    // allows 10000 pixels.
    for (int frame = 0; frame < 2000 && credits->Position() < end; ++frame) {
        m_clock.Advance(100);
        Game().Tick();
    }
    // One more tick with the text already through, which would close the screen if the text alone
    // decided.
    m_clock.Advance(100);
    Game().Tick();
    EXPECT_EQ(Game().CurrentScreen(), credits) << "the movie still plays";
    // Cuts the movie down to its last frame. Text and movie are then both finished, and three
    // ticks are enough for the screen to leave.
    Device().m_frames_left = 1;
    for (int frame = 0; frame < 3; ++frame) {
        m_clock.Advance(100);
        Game().Tick();
    }
    EXPECT_STREQ(Game().CurrentScreen()->ClassName(), "qcMainMenuScreen");

    Game().PushScreen("qcCreditScreen");
    m_clock.Advance(100);
    Game().Tick();
    EXPECT_TRUE(Device().IsPlaying());
    Game().CurrentScreen()->OnMessage(new KmInputButton(0, 0x1));
    // The movie stops while the message is handled, before the next tick brings back the menu.
    EXPECT_FALSE(Device().IsPlaying());
    m_clock.Advance(100);
    Game().Tick();
    EXPECT_STREQ(Game().CurrentScreen()->ClassName(), "qcMainMenuScreen") << "one pop only";
    // Empties the screen stack and lets the game tick once more before the fixture destroys the
    // application.
    Game().ClearAllScreens();
    Game().Tick();
}
}  // namespace
