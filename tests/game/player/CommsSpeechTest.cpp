#include "CommsTesting.h"

#include "engine/app/SoundDevice.h"
#include "engine/app/SoundStreamManager.h"
#include "platform/dsound/DirectSound.h"
#include "support/SoundTesting.h"

namespace
{
// Speech streamed by the dsaudio device over the memory output, which plays
// as far as the test renders it.
class CommsSpeechTest : public CommsTest
{
protected:
    void SetUp() override
    {
        dsound::Layer::Reset();
        dsound::Layer::UseMemoryOutput(true);
        m_folder.MakeFolder("audio/speech");
        ASSERT_TRUE(KiSoundDevice::Create("dsaudio.kcSoundDeviceDA"));
        ASSERT_TRUE(KiSoundDevice::Instance()->Initialise(&m_window) && KiSoundDevice::Instance()->Restore());
        KcSoundStreamManager::Create();
    }
    void TearDown() override
    {
        KcSoundStreamManager::Destroy();
        KiSoundDevice::Destroy();
        dsound::Layer::Reset();
    }

    // A step of game time with the sound it plays.
    void Step()
    {
        dsound::Layer::Memory()->Render(2205);
        KiSoundDevice::Instance()->Tick();
        KcSoundStreamManager::Instance()->Tick();
        Tick();
    }
    // Steps until the phrase stops; the seconds it ran, or -1 after 20 s.
    float RunSpoken()
    {
        float seconds = 0;
        for (int i = 0; i < 400 && Comms().IsPhraseInProgress(); ++i) {
            Step();
            seconds += GameClock::Step();
        }
        return Comms().IsPhraseInProgress() ? -1.0f : seconds;
    }

    int m_window = 0;
};
}  // namespace

// The speech's length, read from its WAV, sets the pace: 10 letters of a
// 2-second speech type in 2 s and the phrase ends half a second later.
TEST_F(CommsSpeechTest, TheSpeechLengthSetsTheTimePerUnit)
{
    ASSERT_EQ(MakeWav(m_folder.Path("audio/speech/letters.wav"), 22050, 1, 16, 44100, "sine 300 9000"), "");
    Begun().Say(0, "name_dunn", "letters", true);
    Step();
    EXPECT_TRUE(Comms().IsRunning());
    EXPECT_NEAR(Comms().TimePerUnit(), 0.2f, 1e-4f);
    EXPECT_NEAR(Comms().Duration(), 2.5f, 1e-3f);
    EXPECT_NEAR(RunSpoken(), 2.5f, 0.11f);
}

// A speech file whose header is damaged cannot tell its length: the phrase
// is timed by its characters and still ends.
TEST_F(CommsSpeechTest, ADamagedSpeechHeaderTimesThePhraseByCharacters)
{
    const struct
    {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"cut short", std::string("RIFF\x24\x00\x00\x00WAVEfmt ", 16)},
        {"no format", std::string("RIFF\x24\x00\x00\x00WAVEdata\x10\x00\x00\x00", 20) + std::string(16, '\x01')},
        {"zero rate", std::string("RIFF\x34\x00\x00\x00WAVEfmt \x10\x00\x00\x00\x01\x00\x01\x00", 24) +
                          std::string(8, '\0') + std::string("\x02\x00\x10\x00", 4) + "data" +
                          std::string("\x08\x00\x00\x00", 4) + std::string(8, '\x01')},
        {"not a WAV", "hello"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_folder.WriteBytes("audio/speech/letters.wav", c.bytes);
        qcConversation& conversation = Begun();
        conversation.Say(0, "name_dunn", "letters", true);
        Step();
        EXPECT_TRUE(Comms().IsRunning());
        EXPECT_FLOAT_EQ(Comms().TimePerUnit(), 0.05f);
        const float seconds = RunSpoken();
        EXPECT_GT(seconds, 0.9f);
        EXPECT_LT(seconds, 1.3f);
        conversation.End();
        KcResourceManager::Instance().PurgeUnreferencedResources();
    }
}
