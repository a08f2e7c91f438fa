/*
 * Plays a generated five-track disc through the CD-audio device and checks the times it reports,
 * the sound it makes and how it fails. The disc is built once for the suite and copied into a
 * test's run folder before the device is created, because creation already opens it. Render moves
 * the playback on by a number of seconds and Rms of its result tells sound from silence. A play
 * request outside the disc closes the device, and Open must succeed before it can be used again.
 */
#include "drivers/mcicdaudio/CDAudioDeviceMCI.h"
#include "support/DiscTesting.h"

#include <cmath>
#include <filesystem>
#include <functional>
#include <limits>

namespace
{

constexpr int ok = KiCDAudioDevice::S_Success, failed = KiCDAudioDevice::S_Failure;
// The low rate keeps the files small: 2000 * 5 = 10000 mono samples for a track.
constexpr unsigned rate = 2000, track_seconds = 5;

// Five tracks of five seconds each, copied into every test's run folder.
class CDAudioDeviceTest : public DiscTest
{
protected:
    // Runs once before the first test. The files are only copied from afterwards, so one test
    // cannot spoil the disc for another.
    static void SetUpTestSuite()
    {
        s_disc = new KcTempFolder();
        s_disc->MakeFolder("cdaudio");
        // One generated track copied four times: what the tests hear is the disc's timing.
        ASSERT_EQ(MakeWav(s_disc->Path(TrackName(1)), rate, 1, 16, rate * track_seconds, "noise 1 8000"), "");
        for (unsigned i = 2; i <= 5; ++i) {
            std::filesystem::copy_file(s_disc->Path(TrackName(1)), s_disc->Path(TrackName(i)));
        }
    }
    static void TearDownTestSuite()
    {
        delete s_disc;
        s_disc = nullptr;
    }
    void TearDown() override
    {
        // The device is one shared instance. It goes before the base class takes down what it
        // plays through, and the next test can then create its own.
        KiCDAudioDevice::Destroy();
        DiscTest::TearDown();
    }

    // Puts the disc in place first and then creates the device, in that order because creation
    // looks for the tracks. Tests that prepare the folder themselves, or want none, pass false.
    KiCDAudioDevice& Make(bool with_disc = true)
    {
        if (with_disc) {
            std::filesystem::copy(s_disc->Path("cdaudio"), m_folder.Path("cdaudio"));
        }
        // EXPECT rather than ASSERT, because ASSERT returns without a value and so cannot be used
        // in a function that returns one.
        EXPECT_TRUE(KiCDAudioDevice::Create("mcicdaudio.kcCDAudioDeviceMCI"));
        return *KiCDAudioDevice::Instance();
    }
    static float PositionOf(KiCDAudioDevice& device)
    {
        // No real position is negative, so -1 stands out if the call fails and leaves the value
        // alone.
        float seconds = -1.0f;
        EXPECT_EQ(device.Position(seconds), ok);
        return seconds;
    }

    static KcTempFolder* s_disc;
};

KcTempFolder* CDAudioDeviceTest::s_disc = nullptr;

TEST_F(CDAudioDeviceTest, OpensTheDiscWhenMade)
{
    KiCDAudioDevice& device = Make();
    EXPECT_TRUE(device.IsOpen());
    EXPECT_TRUE(device.HasCurrentTrack());
    int tracks = 0;
    float length = 0.0f, start = 0.0f, end = 0.0f, track_length = 0.0f;
    EXPECT_EQ(device.NumberOfTracks(tracks), ok);
    EXPECT_EQ(tracks, 5);
    EXPECT_EQ(device.Length(length), ok);
    EXPECT_FLOAT_EQ(length, 25.0f);
    // Track numbers begin at 1, so track 4 has three tracks of five seconds before it: it runs
    // from 15 to 20.
    EXPECT_EQ(device.TrackStart(4, start), ok);
    EXPECT_EQ(device.TrackLength(4, track_length), ok);
    EXPECT_EQ(device.TrackEnd(4, end), ok);
    EXPECT_FLOAT_EQ(start, 15.0f);
    EXPECT_FLOAT_EQ(track_length, 5.0f);
    EXPECT_FLOAT_EQ(end, 20.0f);
}

TEST_F(CDAudioDeviceTest, PlayTrackOfTheLastTrackPlaysItToItsEnd)
{
    KiCDAudioDevice& device = Make();
    ASSERT_EQ(device.PlayTrack(5), ok);
    EXPECT_FLOAT_EQ(PositionOf(device), 20.0f);
    // The track is heard in two parts, so that the last tenth of a second is shown to have sound
    // of its own.
    EXPECT_GT(Rms(Render(track_seconds - 0.1)), 1000.0);
    EXPECT_GT(Rms(Render(0.1)), 1000.0);
    EXPECT_FLOAT_EQ(PositionOf(device), 25.0f);
    int track = 0;
    EXPECT_EQ(device.CurrentTrack(track), ok);
    // At 25 seconds, the very end of the disc, the current track is still the last one and not a
    // sixth.
    EXPECT_EQ(track, 5);
    Render(0.01);  // the last frame, faded into by the resampler
    EXPECT_EQ(Rms(Render(0.1)), 0.0);
    EXPECT_TRUE(device.IsOpen());
}

TEST_F(CDAudioDeviceTest, TracksOutsideTheDiscFailAndLeaveTheDeviceUnusable)
{
    KiCDAudioDevice& device = Make();
    for (int track : {6, 0, -1}) {
        // Opened again for every number, since the failed play before it closed the device. In the
        // first round the device is already open and Open still succeeds.
        ASSERT_EQ(device.Open(), ok);
        EXPECT_EQ(device.PlayTrack(track), failed) << track;
        EXPECT_FALSE(device.IsOpen()) << track;
    }
    float seconds = 0.0f;
    EXPECT_EQ(device.Position(seconds), failed);
    // Track 1 exists, but a closed device refuses it until Open is called.
    EXPECT_EQ(device.PlayTrack(1), failed);
    ASSERT_EQ(device.Open(), ok);
    EXPECT_EQ(device.PlayTrack(1), ok);
}

TEST_F(CDAudioDeviceTest, TrackPositionIsTheTimeIntoTheCurrentTrack)
{
    KiCDAudioDevice& device = Make();
    ASSERT_EQ(device.PlayTrack(3), ok);
    Render(2.5);
    float seconds = 0.0f;
    ASSERT_EQ(device.TrackPosition(seconds), ok);
    EXPECT_FLOAT_EQ(seconds, 2.5f);
    // The position counts from the start of the disc: tracks 1 and 2 take 10 seconds, plus 2.5
    // into track 3.
    EXPECT_FLOAT_EQ(PositionOf(device), 12.5f);
}

TEST_F(CDAudioDeviceTest, PlayRangeTruncatesToWholeMilliseconds)
{
    KiCDAudioDevice& device = Make();
    // 10.9999 seconds are 10999.9 milliseconds, cut to 10999; rounding would have started at 11.0.
    ASSERT_EQ(device.PlayRange(10.9999f, 20.0f), ok);
    EXPECT_FLOAT_EQ(PositionOf(device), 10.999f);
    // Longer than the 9.001 seconds of the range, so the position has to stop at its end.
    Render(10.0);
    EXPECT_FLOAT_EQ(PositionOf(device), 20.0f);
    int track = 0;
    EXPECT_EQ(device.CurrentTrack(track), ok);
    // Track 4 ends and track 5 starts at 20 seconds; the shared moment counts as the later track.
    EXPECT_EQ(track, 5);
}

TEST_F(CDAudioDeviceTest, ImpossibleRangesFailAndLeaveTheDeviceUnusable)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // In order: a start before the disc, a start that is not a number, an end too large to hold in
    // milliseconds, an end before the start, and an end half a second past the 25 of the disc.
    const float ranges[][2] = {{-1.0f, 2.0f}, {nan, 2.0f}, {0.0f, 1e30f}, {3.0f, 2.0f}, {0.0f, 25.5f}};
    KiCDAudioDevice& device = Make();
    for (const auto& range : ranges) {
        ASSERT_EQ(device.Open(), ok);
        EXPECT_EQ(device.PlayRange(range[0], range[1]), failed) << range[0] << ".." << range[1];
        EXPECT_FALSE(device.IsOpen());
    }
}

TEST_F(CDAudioDeviceTest, StopAndPauseHoldThePosition)
{
    KiCDAudioDevice& device = Make();
    // Stop and Pause must behave alike: one second from 1.0 leads to 2.0, and rendering on is
    // silent and does not move the position. PlayRange works again after a halt without Open.
    for (auto halt : {&KiCDAudioDevice::Stop, &KiCDAudioDevice::Pause}) {
        ASSERT_EQ(device.PlayRange(1.0f, 4.0f), ok);
        Render(1.0);
        EXPECT_EQ((device.*halt)(), ok);
        EXPECT_EQ(Rms(Render(0.5)), 0.0);
        EXPECT_FLOAT_EQ(PositionOf(device), 2.0f);
    }
}

TEST_F(CDAudioDeviceTest, PlayFromZeroToZeroIsAnEmptyPlay)
{
    KiCDAudioDevice& device = Make();
    ASSERT_EQ(device.PlayTrack(2), ok);
    Render(0.5);
    // Play does not resume track 2 at 5.5 seconds: the position goes to 0 and nothing sounds,
    // while the device stays open.
    EXPECT_EQ(device.Play(), ok);
    EXPECT_TRUE(device.IsOpen());
    EXPECT_EQ(Rms(Render(0.5)), 0.0);
    EXPECT_FLOAT_EQ(PositionOf(device), 0.0f);
}

TEST_F(CDAudioDeviceTest, ADamagedTrackEndsTheDiscBeforeIt)
{
    std::filesystem::copy(s_disc->Path("cdaudio"), m_folder.Path("cdaudio"));
    // Four bytes are too few for a playable file. Tracks 4 and 5 are still intact, but the disc is
    // counted only up to the first damaged track, which leaves 2.
    m_folder.WriteBytes(TrackName(3), "RIFF");
    // The disc is already in place and one track replaced, so Make must not copy it again.
    KiCDAudioDevice& device = Make(false);
    int tracks = 0;
    EXPECT_EQ(device.NumberOfTracks(tracks), ok);
    EXPECT_EQ(tracks, 2);
    EXPECT_EQ(device.PlayTrack(3), failed);
}

// Each operation with what it answers with and without a disc; out values
// must be left alone on failure.
struct Operation
{
    const char* name;
    std::function<int(KiCDAudioDevice&)> call;
};

std::vector<Operation> Operations()
{
    // Static, so that the values outlive this function and the functions returned can use them
    // without capturing anything. The calls set -7 first, a value no successful call gives, and
    // the last entry looks for it. That entry must stay last and returns failed for untouched
    // values, so that one loop can compare every result with a single code.
    static float seconds;
    static int number;
    return {{"Open", [](KiCDAudioDevice& d) { return d.Open(); }},
            {"PlayRange", [](KiCDAudioDevice& d) { return d.PlayRange(1.0f, 2.0f); }},
            {"PlayTrack", [](KiCDAudioDevice& d) { return d.PlayTrack(1); }},
            {"Play", [](KiCDAudioDevice& d) { return d.Play(); }},
            {"Stop", [](KiCDAudioDevice& d) { return d.Stop(); }},
            {"Pause", [](KiCDAudioDevice& d) { return d.Pause(); }},
            {"CurrentTrack", [](KiCDAudioDevice& d) { return d.CurrentTrack(number = -7); }},
            {"Position", [](KiCDAudioDevice& d) { return d.Position(seconds = -7.0f); }},
            {"TrackPosition", [](KiCDAudioDevice& d) { return d.TrackPosition(seconds = -7.0f); }},
            {"NumberOfTracks", [](KiCDAudioDevice& d) { return d.NumberOfTracks(number = -7); }},
            {"Length", [](KiCDAudioDevice& d) { return d.Length(seconds = -7.0f); }},
            {"TrackLength", [](KiCDAudioDevice& d) { return d.TrackLength(1, seconds = -7.0f); }},
            {"TrackStart", [](KiCDAudioDevice& d) { return d.TrackStart(1, seconds = -7.0f); }},
            {"TrackEnd", [](KiCDAudioDevice& d) { return d.TrackEnd(1, seconds = -7.0f); }},
            {"untouched", [](KiCDAudioDevice&) { return seconds == -7.0f && number == -7 ? failed : ok; }}};
}

TEST_F(CDAudioDeviceTest, WithoutTheFolderEveryOperationFails)
{
    // The device object is still created without a folder; it is just not open, and its own Open,
    // first in the list, fails too.
    KiCDAudioDevice& device = Make(false);
    EXPECT_FALSE(device.IsOpen());
    EXPECT_FALSE(device.HasCurrentTrack());
    for (const Operation& operation : Operations()) {
        EXPECT_EQ(operation.call(device), failed) << operation.name;
    }
    EXPECT_FALSE(device.IsOpen());
    // The reserved calls answer unsupported with or without a disc, so they are kept out of the
    // list.
    EXPECT_EQ(device.Reserved1(), KiCDAudioDevice::S_Unsupported);
    EXPECT_EQ(device.Reserved2(), KiCDAudioDevice::S_Unsupported);
}

TEST_F(CDAudioDeviceTest, WithTheDiscEveryOperationSucceeds)
{
    KiCDAudioDevice& device = Make();
    for (const Operation& operation : Operations()) {
        EXPECT_EQ(operation.call(device), ok) << operation.name;
    }
    EXPECT_EQ(device.Reserved1(), KiCDAudioDevice::S_Unsupported);
    EXPECT_EQ(device.Reserved2(), KiCDAudioDevice::S_Unsupported);
}

TEST_F(CDAudioDeviceTest, AnEmptyFolderIsADriveWithoutDisc)
{
    m_folder.MakeFolder("cdaudio");
    KiCDAudioDevice& device = Make(false);
    // An empty folder differs from a missing one: the device opens, but there is no track to be
    // current, to play or to stop.
    EXPECT_TRUE(device.IsOpen());
    EXPECT_FALSE(device.HasCurrentTrack());
    EXPECT_EQ(device.PlayTrack(1), failed);
    EXPECT_EQ(device.Stop(), failed);
}

}
