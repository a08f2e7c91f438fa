/*
 * Checks a CD audio drive whose disc is a folder of WAV tracks, from opening and status queries to
 * the sound that playing gives. A test writes its tracks first, opens the drive for an id, and
 * passes that id to the later calls. Playback moves on as sound is rendered, so positions follow
 * the rendered amount exactly and need no waiting. Positions and lengths are in milliseconds,
 * counted from the start of the disc unless a track is named.
 */
#include "support/DiscTesting.h"

#include <cstring>

using cdaudio::Item;
using cdaudio::Result;

namespace
{

class CDAudioTest : public DiscTest
{
protected:
    // The helpers that return a value use EXPECT because gtest's ASSERT macros only work in void
    // functions. After a failure the test therefore goes on with whatever the variable holds.
    uint32_t OpenDrive()
    {
        uint32_t id = 0;
        EXPECT_EQ(cdaudio::Open(true, id), Result::Ok);
        return id;
    }
    uint32_t Status(uint32_t id, Item item)
    {
        // A start value no test expects, so a call that reports Ok without writing its result is
        // noticed, which a start at 0 could hide.
        uint32_t value = 12345;
        EXPECT_EQ(cdaudio::Status(id, item, value), Result::Ok);
        return value;
    }
    uint32_t TrackStatus(uint32_t id, Item item, uint32_t track)
    {
        uint32_t value = 12345;
        EXPECT_EQ(cdaudio::TrackStatus(id, item, track, value), Result::Ok);
        return value;
    }
    // The 16-bit samples of a track as Python's wave wrote them (a 44-byte header).
    std::vector<int16_t> Samples(unsigned track)
    {
        const std::string bytes = m_folder.ReadBytes(TrackName(track));
        // The file must hold at least the 44 header bytes, as the unsigned subtraction would wrap
        // below that.
        std::vector<int16_t> samples((bytes.size() - 44) / 2);
        std::memcpy(samples.data(), bytes.data() + 44, samples.size() * 2);
        return samples;
    }
};

TEST_F(CDAudioTest, NoFolderIsNoDrive)
{
    uint32_t id = 99;
    EXPECT_EQ(cdaudio::Open(true, id), Result::NoDrive);
    // A failed call leaves its output alone: the id keeps its 99 and, below, the value its 7.
    EXPECT_EQ(id, 99u);
    uint32_t value = 7;
    EXPECT_EQ(cdaudio::Status(1, Item::Ready, value), Result::BadDevice);
    EXPECT_EQ(cdaudio::Play(1, 0, 0), Result::BadDevice);
    EXPECT_EQ(value, 7u);
}

TEST_F(CDAudioTest, EmptyFolderIsADriveWithoutDisc)
{
    m_folder.MakeFolder("cdaudio");
    const uint32_t id = OpenDrive();
    EXPECT_EQ(Status(id, Item::Ready), 0u);
    uint32_t value = 0;
    EXPECT_EQ(cdaudio::Status(id, Item::NumberOfTracks, value), Result::NotReady);
    EXPECT_EQ(cdaudio::Play(id, 0, 0), Result::NotReady);
    EXPECT_EQ(cdaudio::Stop(id), Result::NotReady);
}

TEST_F(CDAudioTest, TracksFollowEachOtherWithoutGaps)
{
    Tracks({8000, 12000, 4004});  // 1 s, 1.5 s, 0.5005 s
    const uint32_t id = OpenDrive();
    EXPECT_EQ(Status(id, Item::Ready), 1u);
    EXPECT_EQ(Status(id, Item::NumberOfTracks), 3u);
    // The disc holds 24004 frames, which at 8000 per second make 3000.5 ms and are reported as
    // 3001. The last track's 500.5 ms likewise become 501, while the starts fall on whole
    // milliseconds.
    EXPECT_EQ(Status(id, Item::Length), 3001u);
    const uint32_t starts[] = {0, 1000, 2500}, lengths[] = {1000, 1500, 501};
    for (uint32_t track = 1; track <= 3; ++track) {
        EXPECT_EQ(TrackStatus(id, Item::Position, track), starts[track - 1]) << track;
        EXPECT_EQ(TrackStatus(id, Item::Length, track), lengths[track - 1]) << track;
    }
    uint32_t value = 5;
    // Tracks count from 1, so 0 and 4 are the nearest numbers outside a disc of three.
    EXPECT_EQ(cdaudio::TrackStatus(id, Item::Position, 0, value), Result::OutOfRange);
    EXPECT_EQ(cdaudio::TrackStatus(id, Item::Length, 4, value), Result::OutOfRange);
    EXPECT_EQ(value, 5u);
}

TEST_F(CDAudioTest, DamagedOrMismatchedTrackEndsTheDiscBeforeIt)
{
    struct Case
    {
        const char* what;
        std::string third;  // replaces track 3; empty: a 16 kHz track
    };
    // The explicit length keeps the zero bytes; without it the string would end at the first of
    // them, after 5 bytes instead of 16.
    const Case cases[] = {{"truncated header", std::string("RIFF\x10\0\0\0WAVEfmt ", 16)},
                          {"not a wave", std::string(64, 'x')},
                          {"other rate", ""}};
    Tracks({800, 800, 800, 800});
    const std::string good_third = m_folder.ReadBytes(TrackName(3));
    for (const Case& c : cases) {
        if (c.third.empty()) {
            ASSERT_EQ(MakeWav(m_folder.Path(TrackName(3)), 16000, 1, 16, 800, "noise 3 100"), "");
        } else {
            m_folder.WriteBytes(TrackName(3), c.third);
        }
        const uint32_t id = OpenDrive();
        // Track 4 is intact but lies behind the bad one, so only tracks 1 and 2 count: 2 x 800
        // frames at 8000 Hz are 200 ms.
        EXPECT_EQ(Status(id, Item::NumberOfTracks), 2u) << c.what;
        EXPECT_EQ(Status(id, Item::Length), 200u) << c.what;
        cdaudio::CloseAll();
        // Putting the good file back and finding four tracks again shows that the bad third track
        // alone cut the disc short, and that nothing of it outlasts CloseAll.
        m_folder.WriteBytes(TrackName(3), good_third);
        EXPECT_EQ(Status(OpenDrive(), Item::NumberOfTracks), 4u) << c.what;
        cdaudio::CloseAll();
    }
}

TEST_F(CDAudioTest, AGapEndsTheDisc)
{
    Tracks({800, 800, 800});
    std::filesystem::remove(m_folder.Path(TrackName(2)));
    EXPECT_EQ(Status(OpenDrive(), Item::NumberOfTracks), 1u);
}

TEST_F(CDAudioTest, PlayAcrossTracksSoundsTheirSamplesInOrder)
{
    // At the output's own rate the mixer passes samples through unchanged.
    Tracks({3000, 2000}, dsound::output_rate);
    const uint32_t id = OpenDrive();
    ASSERT_EQ(cdaudio::Play(id, 0, Status(id, Item::Length)), Result::Ok);
    // The tracks hold 5000 frames, so the last 1000 of the 6000 rendered must be silence; expected
    // is padded with zeros to match.
    const std::vector<int16_t> heard = Channel(dsound::Layer::Memory()->Render(6000), 0);
    std::vector<int16_t> expected = Samples(1);
    const std::vector<int16_t> second = Samples(2);
    expected.insert(expected.end(), second.begin(), second.end());
    expected.resize(6000, 0);
    EXPECT_EQ(MaxDifference(heard, expected), 0);
    // The end of the disc still belongs to the last track, as no track starts there.
    EXPECT_EQ(Status(id, Item::CurrentTrack), 2u);
    EXPECT_EQ(Status(id, Item::Position), Status(id, Item::Length));
}

TEST_F(CDAudioTest, PlayStartsAtItsPositionAndStopsAtItsEnd)
{
    Tracks({8000, 8000, 8000});
    const uint32_t id = OpenDrive();
    EXPECT_EQ(Status(id, Item::Position), 0u);
    EXPECT_EQ(Status(id, Item::CurrentTrack), 1u);
    ASSERT_EQ(cdaudio::Play(id, 1250, 2000), Result::Ok);
    EXPECT_EQ(Status(id, Item::Position), 1250u);
    EXPECT_EQ(Status(id, Item::CurrentTrack), 2u);
    Render(0.5);
    EXPECT_EQ(Status(id, Item::Position), 1750u);
    // Only 250 ms of the range are left, so the position stops at 2000 instead of reaching 2750.
    // That is also where track 3 starts, which makes it the current track although none of it is
    // played.
    Render(1.0);
    EXPECT_EQ(Status(id, Item::Position), 2000u);
    EXPECT_EQ(Status(id, Item::CurrentTrack), 3u);
    EXPECT_EQ(Rms(Render(0.1)), 0.0);
}

TEST_F(CDAudioTest, StopHoldsThePosition)
{
    Tracks({8000, 8000});
    const uint32_t id = OpenDrive();
    ASSERT_EQ(cdaudio::Play(id, 0, 2000), Result::Ok);
    Render(0.5);
    ASSERT_EQ(cdaudio::Stop(id), Result::Ok);
    EXPECT_EQ(Rms(Render(0.5)), 0.0);
    EXPECT_EQ(Status(id, Item::Position), 500u);
}

TEST_F(CDAudioTest, PlayOutsideTheDiscIsRefused)
{
    Tracks({8000});
    const uint32_t id = OpenDrive();
    // The disc is 1000 ms long. The pairs have an end past it, an end before the start, and an
    // empty range that lies past it; an empty range exactly at the end is accepted below.
    const uint32_t ranges[][2] = {{0, 1001}, {600, 500}, {1001, 1001}};
    for (const auto& range : ranges) {
        EXPECT_EQ(cdaudio::Play(id, range[0], range[1]), Result::OutOfRange) << range[0] << ".." << range[1];
    }
    EXPECT_EQ(cdaudio::Play(id, 1000, 1000), Result::Ok);
}

TEST_F(CDAudioTest, WithoutASoundDeviceNothingPlays)
{
    Tracks({8000});
    const uint32_t id = OpenDrive();
    // Drops the device after the drive was opened, so the refusal comes from Play and not from
    // Open.
    m_sound = dsound::Ref<dsound::Device>();
    EXPECT_EQ(cdaudio::Play(id, 0, 500), Result::CannotPlay);
}

TEST_F(CDAudioTest, SharingAndClosing)
{
    Tracks({800});
    uint32_t first = 0, second = 0, third = 0;
    ASSERT_EQ(cdaudio::Open(true, first), Result::Ok);
    ASSERT_EQ(cdaudio::Open(true, second), Result::Ok);
    EXPECT_NE(first, second);
    // An unshared open fails while shared ones exist, and further down a shared one fails while an
    // unshared one exists. CloseAll in between ends both shared ids at once.
    EXPECT_EQ(cdaudio::Open(false, third), Result::Busy);
    ASSERT_EQ(cdaudio::CloseAll(), Result::Ok);
    EXPECT_EQ(cdaudio::Stop(first), Result::BadDevice);
    ASSERT_EQ(cdaudio::Open(false, third), Result::Ok);
    EXPECT_EQ(cdaudio::Open(true, first), Result::Busy);
}

TEST_F(CDAudioTest, OnlyMillisecondsAreOffered)
{
    Tracks({800});
    const uint32_t id = OpenDrive();
    EXPECT_EQ(cdaudio::SetTimeFormat(id, cdaudio::TimeFormat::Milliseconds), Result::Ok);
    EXPECT_EQ(cdaudio::SetTimeFormat(id, cdaudio::TimeFormat::MinuteSecondFrame), Result::BadTimeFormat);
}

}
