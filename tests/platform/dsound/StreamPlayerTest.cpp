/*
 * Tests file playback through a filter graph by rendering sine tones into memory and measuring
 * their level, frequency and position. Load builds the chain from a source filter to the output;
 * Run, Pause and StopWhenReady then change the state, and Render takes the output that results.
 * Graph times are in units of 100 ns, so 5,000,000 is half a second, while rendered output has
 * 44,100 frames a second.
 */
#include "LayerTesting.h"

#include "platform/dsound/FilterGraph.h"

#include <cmath>

using dsound::FilterGraph;
using dsound::GraphState;
using dsound::Ref;
using dsound::Result;

namespace
{

// Adds a graph to the device fixture. The graph is created after the base has set up the device
// and released before the base tears it down, so the two overrides call the base in opposite
// order.
class StreamPlayerTest : public DsoundTest
{
protected:
    void SetUp() override
    {
        DsoundTest::SetUp();
        ASSERT_EQ(FilterGraph::Create(m_graph), Result::Ok);
    }
    void TearDown() override
    {
        m_graph = Ref<FilterGraph>();
        DsoundTest::TearDown();
    }

    // Stops at the first step that fails and returns its result, so a test sees one value whether
    // the source, the pin or the rendering was refused.
    Result Load(const std::string& path)
    {
        Ref<dsound::Filter> source;
        Result result = m_graph->AddSourceFilter(path, path, source);
        if (!dsound::Succeeded(result)) {
            return result;
        }
        Ref<dsound::Pin> pin;
        result = source->FindPin("Output", pin);
        return dsound::Succeeded(result) ? m_graph->Render(pin.Get()) : result;
    }

    int64_t Position()
    {
        int64_t position = -1;
        EXPECT_EQ(m_graph->GetCurrentPosition(position), Result::Ok);
        return position;
    }

    Ref<FilterGraph> m_graph;
};

}

TEST_F(StreamPlayerTest, PlaysAWavFileInBlocksToItsEnd)
{
    // 0.5 s at 22,050 Hz: 22,050 output frames, several blocks.
    const std::string wav = Wav("tune.wav", 22050, 2, 11025, "sine 500 10000");
    ASSERT_EQ(Load(wav), Result::Ok);
    int64_t duration = 0;
    ASSERT_EQ(m_graph->GetDuration(duration), Result::Ok);
    EXPECT_EQ(duration, 5000000);
    ASSERT_EQ(m_graph->Run(), Result::Ok);
    const std::vector<int16_t> first = Render(11025);
    // 11,025 frames at 44,100 Hz are a quarter of a second, or 2,500,000 units; the tolerance of
    // 1000 units is 0.1 ms, about four frames.
    EXPECT_NEAR(Position(), 2500000, 1000);
    EXPECT_NEAR(ZeroCrossingFrequency(Channel(first, 1), 44100), 500.0, 2.0);
    // A sine with peak 10,000 has an RMS near 7,071, so 5,000 separates the tone from silence.
    // This second render uses up the last of the 22,050 output frames.
    EXPECT_GT(Rms(Render(11025)), 5000.0);
    // Past the end: silence, and the position stays at the stop position.
    EXPECT_EQ(Rms(Render(4410)), 0.0);
    int64_t stop = 0;
    ASSERT_EQ(m_graph->GetStopPosition(stop), Result::Ok);
    EXPECT_EQ(Position(), stop);
    // Rewinding plays it again.
    ASSERT_EQ(m_graph->SetCurrentPosition(0), Result::Ok);
    EXPECT_EQ(Position(), 0);
    // Run is not called again: reaching the end left the graph running, so moving the position is
    // enough to bring the sound back.
    EXPECT_GT(Rms(Render(4410)), 5000.0);
}

TEST_F(StreamPlayerTest, StopWhenReadyPassesThroughATransition)
{
    const std::string wav = Wav("tune.wav", 44100, 1, 44100, "sine 500 10000");
    ASSERT_EQ(Load(wav), Result::Ok);
    ASSERT_EQ(m_graph->Run(), Result::Ok);
    Render(441);
    ASSERT_EQ(m_graph->StopWhenReady(), Result::Ok);
    // Starts as the opposite of the expected value, so the check for Running proves that GetState
    // fills it in even when it answers Intermediate.
    GraphState state = GraphState::Stopped;
    EXPECT_EQ(m_graph->GetState(1, state), Result::Intermediate);
    EXPECT_EQ(state, GraphState::Running);
    // The stop completes as output is rendered: this block is silent, and the state reads Stopped
    // after it.
    EXPECT_EQ(Rms(Render(441)), 0.0);
    EXPECT_EQ(m_graph->GetState(1, state), Result::Ok);
    EXPECT_EQ(state, GraphState::Stopped);
    // Paused, the graph stops at once.
    ASSERT_EQ(m_graph->Run(), Result::Ok);
    ASSERT_EQ(m_graph->Pause(), Result::Ok);
    EXPECT_EQ(Rms(Render(441)), 0.0);
    ASSERT_EQ(m_graph->StopWhenReady(), Result::Ok);
    EXPECT_EQ(m_graph->GetState(1, state), Result::Ok);
    EXPECT_EQ(state, GraphState::Stopped);
}

TEST_F(StreamPlayerTest, VolumeAndBalanceFollowTheLaw)
{
    const std::string wav = Wav("tune.wav", 44100, 1, 44100, "sine 500 10000");
    ASSERT_EQ(Load(wav), Result::Ok);
    // Volume goes no higher than 0 and balance no lower than -10,000, so both values lie one step
    // outside the range.
    EXPECT_EQ(m_graph->SetVolume(1), Result::InvalidParam);
    EXPECT_EQ(m_graph->SetBalance(-10001), Result::InvalidParam);
    ASSERT_EQ(m_graph->SetVolume(-2000), Result::Ok);
    ASSERT_EQ(m_graph->SetBalance(10000), Result::Ok);
    ASSERT_EQ(m_graph->Run(), Result::Ok);
    const std::vector<int16_t> out = Render(4410);
    // A volume of -2000 is -20 dB, a factor of 0.1, so the RMS falls from about 7,071 to 707. Full
    // right balance leaves this channel alone and silences the left one.
    EXPECT_NEAR(Rms(Channel(out, 1)), 10000.0 / std::sqrt(2.0) * 0.1, 5.0);
    EXPECT_EQ(Rms(Channel(out, 0)), 0.0);
}

TEST_F(StreamPlayerTest, ReplacingTheSourceDisconnectsTheOldChain)
{
    const std::string first = Wav("first.wav", 44100, 1, 44100, "sine 500 10000");
    ASSERT_EQ(Load(first), Result::Ok);
    std::vector<Ref<dsound::Filter>> filters;
    ASSERT_EQ(m_graph->EnumFilters(filters), Result::Ok);
    ASSERT_EQ(filters.size(), 2u);
    EXPECT_EQ(filters[1]->Name(), "Audio Renderer");
    // The source is listed before the renderer, so index 0 is the filter that feeds the chain.
    ASSERT_EQ(m_graph->RemoveFilter(filters[0].Get()), Result::Ok);
    ASSERT_EQ(m_graph->Run(), Result::Ok);
    EXPECT_EQ(Rms(Render(441)), 0.0);
    // The vector still holds a reference, so the pointer stays valid although the graph has given
    // the filter up.
    EXPECT_EQ(m_graph->RemoveFilter(filters[0].Get()), Result::InvalidParam);
}

TEST_F(StreamPlayerTest, DamagedAndMissingFilesRenderNothing)
{
    const std::string good = Wav("good.wav", 22050, 1, 2205, "sine 500 10000");
    std::string bytes = m_folder.ReadBytes("good.wav");
    // The patches rely on the plain 44-byte WAV header: format chunk size at offset 16, channels
    // at 22, bits per sample at 34, data tag at 36 and data size at 40, all numbers little-endian.
    // The last case keeps good WAV bytes under another extension, so it is refused for its name
    // alone.
    const struct
    {
        const char* what;
        std::string content;
        const char* name;
    } cases[] = {
        {"empty", "", "empty.wav"},
        {"not RIFF", "RIFX" + bytes.substr(4), "rifx.wav"},
        {"format chunk longer than the file",
         bytes.substr(0, 16) + std::string("\xff\xff\xff\x7f", 4) + bytes.substr(20), "format.wav"},
        {"three channels", bytes.substr(0, 22) + std::string("\x03\x00", 2) + bytes.substr(24), "channels.wav"},
        {"32-bit samples", bytes.substr(0, 34) + std::string("\x20\x00", 2) + bytes.substr(36), "bits.wav"},
        {"no data chunk", bytes.substr(0, 36), "nodata.wav"},
        {"random bytes as MP3", std::string(4000, '\x5a'), "noise.mp3"},
        {"unknown kind", bytes, "wave.ogg"},
    };
    for (const auto& c : cases) {
        m_folder.WriteBytes(c.name, c.content);
        EXPECT_EQ(Load(m_folder.Path(c.name)), Result::CannotRender) << c.what;
    }
    Ref<dsound::Filter> none;
    EXPECT_EQ(m_graph->AddSourceFilter(m_folder.Path("missing.wav"), "missing", none), Result::FileNotFound);
    // A data chunk that claims more than the file holds plays what is there.
    m_folder.WriteBytes("long.wav", bytes.substr(0, 40) + std::string("\x00\x00\x00\x7f", 4) + bytes.substr(44));
    ASSERT_EQ(Load(m_folder.Path("long.wav")), Result::Ok);
    int64_t duration = 0;
    ASSERT_EQ(m_graph->GetDuration(duration), Result::Ok);
    // The length comes from the 2,205 frames present, 0.1 s at 22,050 Hz, and not from the size
    // the chunk claims.
    EXPECT_EQ(duration, 1000000);
    (void)good;
}

TEST_F(StreamPlayerTest, PlaysMp3ThroughTheDecoder)
{
    if (!HaveLame()) {
        GTEST_SKIP() << "lame is not installed";
    }
    const std::string wav = Wav("tune.wav", 44100, 2, 44100, "sine 440 12000");
    ASSERT_TRUE(MakeMp3(wav, m_folder.Path("tune.mp3")));
    ASSERT_EQ(Load(m_folder.Path("tune.mp3")), Result::Ok);
    int64_t duration = 0;
    ASSERT_EQ(m_graph->GetDuration(duration), Result::Ok);
    // The encoder adds its padding to the length.
    EXPECT_NEAR(duration, 10000000, 700000);
    ASSERT_EQ(m_graph->Run(), Result::Ok);
    // The first 0.1 s is thrown away, which keeps the encoder's leading padding out of the
    // frequency measurement.
    Render(4410);
    const std::vector<int16_t> out = Render(22050);
    EXPECT_NEAR(ZeroCrossingFrequency(Channel(out, 0), 44100), 440.0, 3.0);
    // Brings the total to 70,560 frames, 1.6 s, which is past the end even with the padding
    // allowed for above.
    Render(44100);
    int64_t stop = 0;
    ASSERT_EQ(m_graph->GetStopPosition(stop), Result::Ok);
    EXPECT_EQ(Position(), stop);
}
