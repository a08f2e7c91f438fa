#include "CommsTesting.h"

#include <map>
#include <string>
#include <vector>

#include "engine/app/SoundDevice.h"
#include "engine/app/SoundStreamManager.h"
#include "game/LogRecord.h"
#include "game/player/Log.h"
#include "platform/dsound/DirectSound.h"
#include "support/SoundTesting.h"

namespace
{
// Speech streamed by the dsaudio device over the memory output, which plays
// as far as the test renders it.
class CommsSpeechTest : public CommsTest
{
protected:
    explicit CommsSpeechTest(unsigned step_milliseconds = 50)
        : CommsTest(step_milliseconds), m_samples_a_step(44100 * step_milliseconds / 1000)
    {}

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
        dsound::Layer::Memory()->Render(m_samples_a_step);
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

    unsigned m_samples_a_step;
    int m_window = 0;
};

// A hail as flight plays it, a step of 33 ms a frame: Harrow's question with
// its 2-second speech, two responses, and the player's keys pressed on the
// frames of the hail's event script.
class CommsHailTest : public CommsSpeechTest
{
protected:
    static constexpr const char* hail_table = "csv:/text/hail";

    CommsHailTest() : CommsSpeechTest(33)
    {
        m_folder.Write("text/hail.csv", "hail,\"Fighter, this is Harrow at the post. Do you read?\"\r\n"
                                        "response_clear,Loud and clear\r\nreply_clear,\"Loud and clear, Harrow.\"\r\n"
                                        "response_later,Not now\r\nreply_later,\"Not now, Harrow.\"\r\n");
        KcLocalisedText::Instance().Add(hail_table);
    }
    ~CommsHailTest() override { KcLocalisedText::Instance().Remove(hail_table); }
    CommsHailTest(const CommsHailTest&) = delete;
    CommsHailTest& operator=(const CommsHailTest&) = delete;

    // What the frames showed: the first frame of each, or -1.
    struct sSeen
    {
        float per_unit = -1;
        long responding = -1;
        int selected_at_responding = -2;
        long reselected = -1;
        long replying = -1;
        int reply_speaker = -1;
        long ended = -1;
    };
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

// The question types at its speech's pace: 2 s over the weights of its 49
// characters (9 spaces weigh 1.5, the comma 2, the full stop and the question
// mark 3 each). Skipped twice it offers the responses, the first selected;
// the next one is selected and said on their keys in the player's voice, the
// reply skipped twice, and comms is free by frame 84 with the second
// response's id as the answer; both lines are in the event log.
TEST_F(CommsHailTest, TheHailIsAnsweredOnTheKeysAtItsSpeechsPace)
{
    ASSERT_EQ(MakeWav(m_folder.Path("audio/speech/hail.wav"), 22050, 1, 16, 44100, "sine 300 9000"), "");
    LogRecord record;
    qcLog::Create();
    const std::map<long, unsigned> keys = {{50, qcComms::CMD_SkipPhrase},   {52, qcComms::CMD_SkipPhrase},
                                           {60, qcComms::CMD_NextResponse}, {64, qcComms::CMD_SayResponse},
                                           {80, qcComms::CMD_SkipPhrase},   {82, qcComms::CMD_SkipPhrase}};
    qcConversation* hail = nullptr;
    sSeen seen;
    for (long frame = 0; frame < 100 && seen.ended < 0; ++frame) {
        if (frame == 10) {
            hail = Comms().CreateConversation(0, false);
            ASSERT_TRUE(hail && hail->Begin());
            hail->AddResponse("response_clear", "reply_clear", -1);
            hail->AddResponse("response_later", "reply_later", -1);
            hail->Ask(0, "name_harrow", "hail");
        }
        if (const auto key = keys.find(frame); key != keys.end()) {
            Press(key->second);
        }
        Step();
        if (!hail) {
            continue;
        }
        const std::string phrase = Comms().PhraseKey().CString();
        if (seen.per_unit < 0 && phrase == "hail" && Comms().IsRunning()) {
            seen.per_unit = Comms().TimePerUnit();
        }
        if (seen.responding < 0 && Comms().IsResponding()) {
            seen.responding = frame;
            seen.selected_at_responding = Comms().SelectedResponse();
        }
        if (seen.reselected < 0 && seen.responding > 0 && Comms().SelectedResponse() == 1) {
            seen.reselected = frame;
        }
        if (seen.replying < 0 && phrase == "reply_later") {
            seen.replying = frame;
            seen.reply_speaker = Comms().SpeakerIndex();
        }
        if (hail->Response() != 0 && hail->Queue().empty() && !Comms().IsBusy()) {
            seen.ended = frame;
        }
    }
    ASSERT_NE(hail, nullptr);
    EXPECT_NEAR(seen.per_unit, 2.0 / 58.5, 1e-4);
    EXPECT_GE(seen.responding, 52) << "the second skip ends the question";
    EXPECT_LE(seen.responding, 54);
    EXPECT_EQ(seen.selected_at_responding, 0);
    EXPECT_GE(seen.reselected, 60);
    EXPECT_GE(seen.replying, 64);
    EXPECT_LE(seen.replying, 67);
    EXPECT_EQ(seen.reply_speaker, qcComms::S_Bryn);
    EXPECT_GE(seen.ended, 82) << "the reply's second skip frees comms";
    EXPECT_LE(seen.ended, 84);
    EXPECT_EQ(hail->Response(), 2u) << "the second response's id";
    std::vector<std::string> lines;
    for (unsigned i = 0; i < LogRecord::Entries().Count(); ++i) {
        EXPECT_EQ(LogRecord::Entries()[i].m_event, qcLog::E_CommsMessage);
        lines.push_back(LogRecord::Entries()[i].m_text.CString());
    }
    EXPECT_EQ(lines, (std::vector<std::string>{"Harrow: Fighter, this is Harrow at the post. Do you read?",
                                               "Bryn: Not now, Harrow."}));
    hail->End();
    qcLog::Destroy();
}
