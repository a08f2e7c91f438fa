#include "CommsTesting.h"

#include <memory>

#include "engine/app/SoundStreamManager.h"
#include "engine/script/ScriptGlobal.h"
#include "game/LogRecord.h"
#include "game/player/Log.h"
#include "game/player/PlayerPilot.h"
#include "support/RecordingSoundDevice.h"

namespace
{
// The stream manager over a recording sound device while it lives.
class RecordedStreams
{
public:
    RecordedStreams()
    {
        KiSoundDevice::Create("KcRecordingSoundDevice");
        KcSoundStreamManager::Create();
    }
    ~RecordedStreams()
    {
        KcSoundStreamManager::Destroy();
        KiSoundDevice::Destroy();
    }
    RecordedStreams(const RecordedStreams&) = delete;
    RecordedStreams& operator=(const RecordedStreams&) = delete;

    static KcRecordingSound& Speech()
    {
        return *static_cast<KcRecordingSound*>(KcSoundStreamManager::Instance()->Sound(3));
    }
};

// The whole text of the phrase has been typed.
bool TypedAll()
{
    return qcComms::Instance()->Line(0) == std::string("Dunn: ") + qcComms::Instance()->PhraseText().CString();
}
}  // namespace

// Without speech a phrase types in 0.05 s a character unit, the weights of
// its characters scaled to its length; it lasts until half a second after
// its text is typed out.
TEST_F(CommsTest, APhraseWithoutSpeechIsTimedByItsCharacters)
{
    const struct
    {
        const char* key;
        float per_unit;
        float duration;
        // Within a step; the end delay starts once the text is typed out,
        // which rounding may leave a step late.
        float lasts_within;
    } cases[] = {
        {"letters", 0.05f, 1.0f, 0.051f},
        // The full stop weighs 3: twelve units in the time of ten.
        {"stopped", 0.05f * 10 / 12, 10 * 0.05f * 10 / 12 + 0.5f, 0.101f},
        // A character of 128 or more weighs 1.
        {"high", 0.05f, 1.0f, 0.051f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        qcConversation& conversation = Begun();
        conversation.Say(0, "name_dunn", c.key, true);
        EXPECT_TRUE(Comms().IsStarting());
        float typed_at = -1, seconds = 0;
        for (int i = 0; i < 100 && Comms().IsPhraseInProgress(); ++i) {
            Tick();
            seconds += GameClock::Step();
            if (typed_at < 0 && TypedAll()) {
                typed_at = seconds;
            }
            if (i == 0) {
                EXPECT_NEAR(Comms().TimePerUnit(), c.per_unit, 1e-6f);
                EXPECT_NEAR(Comms().Duration(), c.duration, 1e-5f);
            }
        }
        EXPECT_NEAR(typed_at, 0.5f, 0.051f);
        EXPECT_NEAR(seconds, 1.0f, c.lasts_within);
        EXPECT_FALSE(Comms().IsPhraseInProgress());
        conversation.End();
    }
}

// A key with "+" has no speech; any other plays in the speech slot and the
// phrase waits while the stream is only queued.
TEST_F(CommsTest, SpeechPlaysInItsSlotAndAQueuedOneIsAwaited)
{
    RecordedStreams streams;
    qcConversation& conversation = Begun();
    conversation.Say(0, "name_dunn", "letters+", true);
    EXPECT_TRUE(Comms().SpeechURL().IsEmpty());
    Tick();
    EXPECT_TRUE(Comms().IsRunning()) << "nothing to wait for";
    EXPECT_FLOAT_EQ(Comms().TimePerUnit(), 0.05f);
    KcSoundStreamManager::Instance()->Tick();
    EXPECT_TRUE(RecordedStreams::Speech().m_log.empty());
    Press(qcComms::CMD_SkipPhrase);
    Press(qcComms::CMD_SkipPhrase);

    conversation.Say(0, "name_dunn", "letters", true);
    EXPECT_STREQ(Comms().SpeechURL().CString(), "sound:/audio/speech/letters");
    Tick(3);
    EXPECT_TRUE(Comms().IsStarting()) << "the stream is still queued";
    EXPECT_STREQ(Comms().Line(0), "Dunn: ");
    KcSoundStreamManager::Instance()->Tick();
    ASSERT_FALSE(RecordedStreams::Speech().m_log.empty());
    EXPECT_EQ(RecordedStreams::Speech().m_log[0], "open sound:/audio/speech/letters");
    // The recording stream tells no length: the phrase goes by its characters.
    Tick();
    EXPECT_TRUE(Comms().IsRunning());
    EXPECT_FLOAT_EQ(Comms().TimePerUnit(), 0.05f);
}

// One skip types the rest at once; a second stops the phrase.
TEST_F(CommsTest, ASecondSkipStopsThePhrase)
{
    Begun().Say(0, "name_dunn", "letters", true);
    Tick(2);
    EXPECT_STREQ(Comms().Line(0), "Dunn: ab");
    Press(qcComms::CMD_SkipPhrase);
    Tick();
    EXPECT_TRUE(TypedAll());
    EXPECT_TRUE(Comms().IsPhraseInProgress());
    Press(qcComms::CMD_SkipPhrase);
    EXPECT_FALSE(Comms().IsPhraseInProgress());
}

// A question offers its responses with the first selected; without input the
// first is said after 30 s, in the player's voice.
TEST_F(CommsTest, AnUnansweredQuestionSaysTheFirstResponseAfterThirtySeconds)
{
    qcConversation& conversation = Begun();
    conversation.AddResponse("answer_yes", "yes", 7);
    conversation.AddResponse("answer_no", "no", -1);
    conversation.Ask(0, "name_dunn", "question");
    EXPECT_TRUE(Comms().IsAsking());
    ASSERT_GT(RunPhrase(), 0);
    ASSERT_TRUE(Comms().IsResponding());
    EXPECT_EQ(Comms().SelectedResponse(), 0);
    EXPECT_EQ(Comms().Responses()[1].m_id, 8) << "the automatic id follows the last";
    Tick(590);
    EXPECT_TRUE(Comms().IsResponding());
    Tick(20);
    EXPECT_FALSE(Comms().IsResponding());
    EXPECT_EQ(conversation.Response(), 7u);
    EXPECT_STREQ(Comms().PhraseKey().CString(), "yes");
    EXPECT_STREQ(Comms().Speaker().CString(), "Bryn");
}

// Keys move the selection within the responses and say the selected one.
TEST_F(CommsTest, KeysMoveTheSelectionAndSayIt)
{
    qcConversation& conversation = Begun();
    conversation.AddResponse("answer_yes", "yes", 1);
    conversation.AddResponse("answer_no", "no", 2);
    conversation.Ask(0, "name_dunn", "question");
    Press(qcComms::CMD_NextResponse);
    EXPECT_EQ(Comms().SelectedResponse(), 0) << "not while the question is asked";
    Press(qcComms::CMD_SkipPhrase);
    Press(qcComms::CMD_SkipPhrase);
    ASSERT_TRUE(Comms().IsResponding());
    const struct
    {
        unsigned command;
        int selected;
    } steps[] = {{qcComms::CMD_NextResponse, 1}, {qcComms::CMD_NextResponse, 1}, {qcComms::CMD_PrevResponse, 0},
                 {qcComms::CMD_PrevResponse, 0}, {qcComms::CMD_SkipPhrase, 0},   {qcComms::CMD_NextResponse, 1}};
    for (const auto& step : steps) {
        Press(step.command);
        EXPECT_EQ(Comms().SelectedResponse(), step.selected) << step.command;
    }
    // A release is not a press.
    Comms().OnMessage(KcPtr<KmBase>(new KmInputButton(qcComms::CMD_SayResponse, KcInputMapper::event_released)));
    EXPECT_TRUE(Comms().IsResponding());
    Press(qcComms::CMD_SayResponse);
    EXPECT_FALSE(Comms().IsResponding());
    EXPECT_EQ(conversation.Response(), 2u);
    EXPECT_STREQ(Comms().PhraseKey().CString(), "no");
}

// Asked without responses, a question is a said line.
TEST_F(CommsTest, AQuestionWithoutResponsesIsSaid)
{
    qcConversation& conversation = Begun();
    conversation.Ask(0, "name_dunn", "question");
    EXPECT_FALSE(Comms().IsAsking());
    EXPECT_TRUE(Comms().IsStarting());
    EXPECT_GT(RunPhrase(), 0);
    EXPECT_FALSE(Comms().IsResponding());
}

// A shout needs comms free of ordinary conversations; a new ordinary one ends
// a shout.
TEST_F(CommsTest, ShoutsGiveWayToOrdinaryConversations)
{
    qcConversation& ordinary = Begun(0);
    Comms().Shout(0, 0, "name_harrow", "letters");
    EXPECT_EQ(Comms().CurrentConversation(0), &ordinary);
    EXPECT_FALSE(Comms().IsPhraseInProgress());
    ordinary.End();
    EXPECT_EQ(Comms().CurrentConversation(0), nullptr);

    Comms().Shout(0, 0, "name_harrow", "letters");
    qcConversation* shout = Comms().CurrentConversation(0);
    ASSERT_NE(shout, nullptr);
    EXPECT_TRUE(shout->IsShoutingConversation());
    EXPECT_TRUE(Comms().IsStarting());
    EXPECT_EQ(Comms().SpeakerIndex(), qcComms::S_Harrow);
    qcConversation* ordinary_again = Comms().CreateConversation(0, false);
    EXPECT_EQ(ordinary_again, Comms().CurrentConversation(0));
    EXPECT_FALSE(Comms().CurrentConversation(0)->IsShoutingConversation());
    EXPECT_FALSE(Comms().IsPhraseInProgress()) << "the shout ended";
}

// Locked down, comms starts nothing and takes no response.
TEST_F(CommsTest, LockDownRefusesEverything)
{
    Begun().Say(0, "name_dunn", "letters", true);
    ASSERT_TRUE(Comms().IsPhraseInProgress());
    Comms().SetLockedDown(true);
    EXPECT_EQ(Comms().CurrentConversation(0), nullptr);
    EXPECT_FALSE(Comms().IsPhraseInProgress());

    qcConversation* conversation = Comms().CreateConversation(0, false);
    ASSERT_NE(conversation, nullptr);
    EXPECT_FALSE(conversation->Begin());
    conversation->AddResponse("answer_yes", "yes", 1);
    conversation->Say(0, "name_dunn", "letters", true);
    EXPECT_TRUE(Comms().Responses().Count() == 0);
    EXPECT_FALSE(Comms().IsPhraseInProgress());
    conversation->End();
    Comms().Shout(0, 0, "name_dunn", "letters");
    EXPECT_FALSE(Comms().IsPhraseInProgress());

    Comms().SetLockedDown(false);
    Begun().Say(0, "name_dunn", "letters", true);
    EXPECT_TRUE(Comms().IsPhraseInProgress());
}

// An abort that keeps comms blocks every conversation until AbortEnd.
TEST_F(CommsTest, AKeptAbortBlocksUntilAbortEnd)
{
    Begun().Say(0, "name_dunn", "letters", true);
    Comms().Abort(true);
    EXPECT_FALSE(Comms().IsPhraseInProgress());
    qcConversation* blocker = Comms().CurrentConversation(0);
    ASSERT_NE(blocker, nullptr);
    EXPECT_TRUE(blocker->IsLocked());
    EXPECT_EQ(Comms().CreateConversation(0, false), nullptr);
    Comms().Shout(0, 0, "name_dunn", "letters");
    EXPECT_FALSE(Comms().IsPhraseInProgress());
    blocker->End();
    EXPECT_EQ(Comms().CurrentConversation(0), blocker) << "locked";
    Comms().AbortEnd();
    EXPECT_EQ(Comms().CurrentConversation(0), nullptr);
    EXPECT_NE(Comms().CreateConversation(0, false), nullptr);

    Comms().Abort(false);
    EXPECT_EQ(Comms().CurrentConversation(0), nullptr);
}

// The conversation ends when its speaker is gone, no sim or out of the
// player's world, and when its owner is gone.
TEST_F(CommsTest, ASpeakerLeavingOrAVanishedOwnerEndsTheConversation)
{
    GameWorld world;
    KcWorld elsewhere;
    qcPlayerPilot* pilot = qcPlayerPilot::Create();
    qcShip* player = world.Add(new qcShip());
    player->AttachPilot(pilot);
    enum eFate
    {
        stays,
        deleted,
        moved,
        not_a_sim
    };
    const struct
    {
        const char* name;
        eFate fate;
        bool ends;
    } cases[] = {{"stays", stays, false},
                 {"deleted", deleted, true},
                 {"in another world", moved, true},
                 {"not a sim", not_a_sim, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<KcObject> other;
        qiSim* speaker = world.Add(MakeTarget());
        unsigned id = speaker->ID();
        if (c.fate == not_a_sim) {
            other = std::make_unique<qcConversation>();
            id = other->ID();
        }
        Begun().Say(id, "name_dunn", "letters", true);
        Tick();
        if (c.fate == deleted) {
            world.World().RemoveSim(speaker);
            delete speaker;
        } else if (c.fate == moved) {
            world.World().RemoveSim(speaker);
            elsewhere.PlaceSim(speaker, KcGenericVector<double>(0, 0, 0));
        }
        Tick();
        EXPECT_EQ(Comms().CurrentConversation(0) == nullptr, c.ends);
        if (Comms().CurrentConversation(0)) {
            Comms().CurrentConversation(0)->End();
        }
    }

    auto owner = std::make_unique<qcConversation>();
    Begun(owner->ID());
    Tick();
    EXPECT_NE(Comms().CurrentConversation(0), nullptr);
    owner.reset();
    Tick();
    EXPECT_EQ(Comms().CurrentConversation(0), nullptr);
    player->DetachPilot();
    qcPlayerPilot::Destroy();
}

// The player's lines are young Bryn's while the act global is 0.
TEST_F(CommsTest, ThePlayersNameFollowsTheCurrentAct)
{
    KcScriptGlobal& globals = KcScriptGlobal::Instance();
    const KcString act = "g_current_act";
    const struct
    {
        const char* name;
        bool exists;
        unsigned value;
        const char* key;
    } cases[] = {
        {"no act", false, 0, "name_bryn"}, {"act 0", true, 0, "name_young_bryn"}, {"act 2", true, 2, "name_bryn"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        globals.Destroy(act);
        if (c.exists) {
            KtQuillValue value;
            value.m_unsigned = c.value;
            globals.Create(act, value, KcScriptGlobal::global_int, KcScriptGlobal::access_writable);
        }
        qcConversation& conversation = Begun();
        conversation.AddResponse("answer_yes", "yes", 1);
        conversation.Ask(0, "name_dunn", "question");
        Press(qcComms::CMD_SkipPhrase);
        Press(qcComms::CMD_SkipPhrase);
        Press(qcComms::CMD_SayResponse);
        EXPECT_STREQ(Comms().PlayerNameKey().CString(), c.key);
        EXPECT_TRUE(conversation.IsSaying(0, c.key, "yes"));
        conversation.End();
    }
    globals.Destroy(act);
}

// Each phrase goes into the event log as a comms line, as typed out.
TEST_F(CommsTest, PhrasesAreLoggedAsCommsLines)
{
    LogRecord record;
    qcLog::Create();
    Begun().Say(0, "name_dunn", "letters", true);
    ASSERT_EQ(LogRecord::Entries().Count(), 1u);
    EXPECT_EQ(LogRecord::Entries()[0].m_event, qcLog::E_CommsMessage);
    EXPECT_STREQ(LogRecord::Entries()[0].m_text.CString(), "Dunn: abcdefghij");
    qcLog::Destroy();
}
