// The sample universe's disc: the tracks in its "cdaudio" folder, played by
// the CD-audio device its configuration names from a run folder that holds
// them as the universe does. Without them the game's device finds no drive.
#include "drivers/mcicdaudio/CDAudioDeviceMCI.h"
#include "platform/dsound/StreamReader.h"
#include "support/DiscTesting.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>

namespace
{

class CDAudioContentTest : public DiscTest
{
protected:
    static constexpr int ok = KiCDAudioDevice::S_Success;

    void SetUp() override
    {
        DiscTest::SetUp();
        const std::filesystem::path universe = TARN_UNIVERSE_CONTENT;
        std::filesystem::copy(universe / "cdaudio", m_folder.Path("cdaudio"));
        std::filesystem::copy_file(universe / "tarn.ini", m_folder.Path("tarn.ini"));
        const std::string config = m_folder.ReadBytes("tarn.ini");
        const std::string key = "cdaudio_device = ";
        const std::size_t at = config.find(key);
        ASSERT_NE(at, std::string::npos);
        m_class = config.substr(at + key.size(), config.find('\r', at) - at - key.size());
    }
    void TearDown() override
    {
        KiCDAudioDevice::Destroy();
        DiscTest::TearDown();
    }
    // Every sample of a track, read by the layer's own reader.
    std::vector<int16_t> Samples(unsigned track) const
    {
        const std::unique_ptr<dsound::StreamReader> reader = dsound::OpenWavReader(m_folder.Path(TrackName(track)));
        if (!reader) {
            return {};
        }
        std::vector<int16_t> samples(static_cast<std::size_t>(reader->Frames()) * reader->Channels());
        samples.resize(reader->Read(samples.data(), static_cast<uint32_t>(reader->Frames())) * reader->Channels());
        return samples;
    }

    std::string m_class;
};

// A few tracks, each some seconds long, each heard from its start when
// played, the disc's current track following it.
TEST_F(CDAudioContentTest, TheGamesDeviceFindsTheDiscAndPlaysEveryTrack)
{
    ASSERT_TRUE(KiCDAudioDevice::Create(m_class.c_str())) << m_class;
    KiCDAudioDevice& device = *KiCDAudioDevice::Instance();
    ASSERT_TRUE(device.IsOpen());
    int tracks = 0;
    ASSERT_EQ(device.NumberOfTracks(tracks), ok);
    EXPECT_GE(tracks, 3);
    for (int track = 1; track <= tracks; ++track) {
        float length = 0.0f;
        ASSERT_EQ(device.TrackLength(track, length), ok) << track;
        EXPECT_GE(length, 5.0f) << track;
        EXPECT_LE(length, 60.0f) << track;
        ASSERT_EQ(device.PlayTrack(track), ok) << track;
        EXPECT_GT(Rms(Render(1.0)), 1000.0) << track;
        int current = 0;
        EXPECT_EQ(device.CurrentTrack(current), ok);
        EXPECT_EQ(current, track);
        float into = 0.0f;
        EXPECT_EQ(device.TrackPosition(into), ok);
        EXPECT_NEAR(into, 1.0f, 0.01f) << track;
    }
}

// A track's last sample leads into its first about as steeply as the music
// moves on either side of the join, so a track played again joins without a
// click, and no sample is at the limits, where the music would have clipped.
TEST_F(CDAudioContentTest, EveryTrackLoopsWithoutAClickAndNeverClips)
{
    for (unsigned track = 1; std::filesystem::exists(m_folder.Path(TrackName(track))); ++track) {
        const std::vector<int16_t> s = Samples(track);
        ASSERT_GT(s.size(), 2u) << track;
        const std::size_t n = s.size();
        const int join = std::abs(s[0] - s[n - 1]);
        const int beside = std::max(std::abs(s[1] - s[0]), std::abs(s[n - 1] - s[n - 2]));
        EXPECT_LE(join, 2 * beside + 16) << track;
        const auto [low, high] = std::minmax_element(s.begin(), s.end());
        EXPECT_GT(*low, -32768) << track;
        EXPECT_LT(*high, 32767) << track;
    }
}

}
