/*
 * Checks streamed sounds, which play through a graph of their own instead of a shared static
 * buffer. The graph moves on as frames are rendered, but the sound learns of an end or a stop only
 * in the device's Tick, so IsPlaying lags behind what is heard. Most tests therefore alternate
 * Render and Tick in a fixed order. The last one drives the stream manager in step with a test
 * clock and measures its fade from the output.
 */
#include "DsaudioTesting.h"

#include "engine/app/SoundStreamManager.h"
#include "engine/utils/NativeTime.h"
#include "support/TestClock.h"

#include <cmath>

namespace
{

class StreamingSoundTest : public DsaudioTest
{
protected:
    void SetUp() override
    {
        DsaudioTest::SetUp();
        ASSERT_TRUE(Start());
    }

    int32_t Balance(kcStreamingSoundDA& sound)
    {
        int32_t balance = 0;
        EXPECT_EQ(sound.Graph()->GetBalance(balance), dsound::Result::Ok);
        return balance;
    }
};

}

TEST_F(StreamingSoundTest, PlaysTheMp3WhenThereIsNoWav)
{
    if (!HaveLame()) {
        GTEST_SKIP() << "lame is not installed";
    }
    Wav("source", 44100, 2, 22050, "sine 440 12000");
    m_folder.MakeFolder("music");
    // The source WAV lies outside the music folder, so the request finds only the MP3 there. The
    // file's capital T also shows that case does not matter.
    ASSERT_TRUE(MakeMp3(m_folder.Path("source.wav"), m_folder.Path("music/Theme.mp3")));
    kcStreamingSoundDA& music = Stream("stream:/music/theme");
    EXPECT_STREQ(music.Name().CString(), "stream:/music/theme");
    // The tolerance is wide because MP3 holds whole frames of 1152 samples, about 26 ms each here,
    // and encoders add padding.
    EXPECT_NEAR(music.Duration(), 0.5f, 0.06f);
    music.Play(0);
    EXPECT_NEAR(ZeroCrossingFrequency(Channel(Render(11025), 0), 44100), 440.0, 4.0);
}

TEST_F(StreamingSoundTest, AOneShotEndsAtTheTickAfterItsEnd)
{
    Wav("speech", 22050, 1, 2205, "sine 300 9000");
    kcStreamingSoundDA& speech = Stream("stream:/speech", KiSound::C_Speech);
    EXPECT_FLOAT_EQ(speech.Duration(), 0.1f);
    speech.Play(0);
    EXPECT_TRUE(m_device->Tick());
    EXPECT_TRUE(speech.IsPlaying());
    // 2205 frames at 22050 Hz last 0.1 s, which is 4410 frames of the 44100 Hz output; 64 more
    // carry it past the end.
    Render(4410 + 64);
    // The first tick after the end asks the graph to stop; it stops with the
    // next block and the tick after that sees it.
    EXPECT_TRUE(m_device->Tick());
    Render(64);
    EXPECT_TRUE(m_device->Tick());
    EXPECT_FALSE(speech.IsPlaying());
}

TEST_F(StreamingSoundTest, StopIsSeenAtTheNextTick)
{
    Wav("tune", 22050, 1, 22050, "sine 300 9000");
    kcStreamingSoundDA& tune = Stream("stream:/tune");
    tune.Play(1);
    Render(441);
    tune.Stop();
    // Silence comes at once, but the sound counts as playing until Tick has seen the stop.
    EXPECT_TRUE(tune.IsPlaying());
    EXPECT_EQ(Rms(Render(441)), 0.0);
    EXPECT_TRUE(tune.IsPlaying());
    EXPECT_TRUE(m_device->Tick());
    EXPECT_FALSE(tune.IsPlaying());
    // Stopped, another file loads.
    Wav("other", 22050, 1, 22050, "sine 300 9000");
    tune.Open(KcString("stream:/other"));
    EXPECT_STREQ(tune.Name().CString(), "stream:/other");
}

TEST_F(StreamingSoundTest, OpenWhileRunningDoesNothing)
{
    Wav("tune", 22050, 1, 22050, "sine 300 9000");
    Wav("other", 22050, 1, 2205, "sine 300 9000");
    kcStreamingSoundDA& tune = Stream("stream:/tune");
    tune.Play(0);
    tune.Open(KcString("stream:/other"));
    EXPECT_STREQ(tune.Name().CString(), "stream:/tune");
    // Still the 1 s of the first file; the other would give 0.1 s.
    EXPECT_FLOAT_EQ(tune.Duration(), 1.0f);
}

TEST_F(StreamingSoundTest, ALoopRestartsAfterItsEnd)
{
    Wav("loop", 44100, 1, 4410, "sine 500 9000");
    kcStreamingSoundDA& loop = Stream("stream:/loop");
    loop.Play(1);
    Render(4410 + 100);
    // A stream does not loop without a gap: it stays silent from its end until a Tick rewinds it.
    EXPECT_EQ(Rms(Render(441)), 0.0);
    EXPECT_TRUE(m_device->Tick());
    EXPECT_TRUE(loop.IsPlaying());
    // Starts at -1, so a failed read cannot pass for the rewound position.
    int64_t position = -1;
    loop.Graph()->GetCurrentPosition(position);
    EXPECT_EQ(position, 0);
    // The full level is 9000 / sqrt(2), about 6364, so the loop has to sound through nearly all of
    // these frames.
    EXPECT_GT(Rms(Render(2205)), 5000.0);
}

TEST_F(StreamingSoundTest, PanIsTheFullBalance)
{
    Wav("tune", 22050, 1, 2205, "sine 300 9000");
    kcStreamingSoundDA& tune = Stream("stream:/tune");
    // Pan is held to -1..1 and then scaled by 10000: -0.25 gives -2500, and 3 is treated as 1.
    const struct
    {
        float pan;
        int32_t balance;
    } cases[] = {{1.0f, 10000}, {-0.25f, -2500}, {3.0f, 10000}, {-7.0f, -10000}};
    for (const auto& c : cases) {
        tune.SetPan(c.pan);
        EXPECT_EQ(Balance(tune), c.balance) << c.pan;
    }
}

TEST_F(StreamingSoundTest, AStreamWithoutAGraphIsNotCounted)
{
    const unsigned before = Device().SoundCount();
    dsound::Layer::FailGraphCreation(true);
    kcStreamingSoundDA& inert = Stream("stream:/tune");
    EXPECT_EQ(Device().SoundCount(), before);
    // Without a graph even a loop is refused, and the calls that follow must leave the sound
    // inert.
    EXPECT_TRUE(inert.Play(1) == false);
    EXPECT_FALSE(inert.IsPlaying());
    EXPECT_EQ(inert.Duration(), 0.0f);
    EXPECT_EQ(inert.Volume(), 1.0f);
    inert.SetVolume(0.5f);
    inert.Stop();
    EXPECT_TRUE(m_device->Tick());
}

TEST_F(StreamingSoundTest, DamagedFilesPlayNothing)
{
    m_folder.WriteBytes("bad.wav", "RIFF\x10\x00\x00\x00WAVEfmt \xff\xff\xff\xff");
    // An MP3 frame begins with the byte 0xFF, which never occurs here, so no frame can be found.
    m_folder.WriteBytes("noise.mp3", std::string(5000, '\x33'));
    for (const char* request : {"stream:/bad", "stream:/noise", "stream:/missing"}) {
        kcStreamingSoundDA& sound = Stream(request);
        EXPECT_EQ(sound.Duration(), 0.0f) << request;
        sound.Play(0);
        EXPECT_EQ(Rms(Render(441)), 0.0) << request;
        // The sound may still count as playing at first; it has two ticks to be over.
        EXPECT_TRUE(m_device->Tick());
        EXPECT_TRUE(m_device->Tick());
        EXPECT_FALSE(sound.IsPlaying()) << request;
    }
}

// The manager's one-second fade-in over ten frames of 100 ms.
TEST_F(StreamingSoundTest, TheStreamManagersFadeInRises)
{
    // Three seconds outlast the 14 frames of 0.1 s rendered below, so the end of the file plays no
    // part.
    Wav("music", 44100, 1, 44100 * 3, "sine 440 16000");
    KcTestClock clock;
    KnTimeWin32::AppTimerStart();
    for (int i = 0; i < 8; ++i) {
        clock.Advance(100);
        KnTimeWin32::Tick();
    }
    KcSoundStreamManager manager;
    manager.Play(0, KcString("stream:/music"), true, false);
    std::vector<double> levels;
    for (int frame = 0; frame < 14; ++frame) {
        clock.Advance(100);
        KnTimeWin32::Tick();
        m_device->Tick();
        manager.Tick();
        // 4410 frames are 0.1 s, the same step as the clock's, so each level belongs to one frame
        // of the fade.
        levels.push_back(Rms(Render(4410)));
    }
    for (size_t i = 2; i < 10; ++i) {
        EXPECT_GT(levels[i], levels[i - 1] * 1.02) << "frame " << i;
    }
    // By frame 12 the one-second fade is over, and a sine of peak 16000 has an RMS of about 11314.
    EXPECT_NEAR(levels[12], 16000.0 / std::sqrt(2.0), 200.0) << "full volume";
    EXPECT_LT(levels[2], levels[12] / 4);
}
