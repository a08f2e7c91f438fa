/*
 * Checks how a conversation's queue of phrases drives the shared comms state: which phrase plays,
 * who speaks it and when the conversation stops being the current one. Most tests take a begun
 * conversation or a shout, queue lines on it, let the playing phrase run out through RunPhrase and
 * move time on with Tick. The phrase being played is the head of the queue, so queue size and
 * phrase key are read together. Two tests also build conversations that never become current, to
 * look at the queue's rules alone.
 */
#include "CommsTesting.h"

using ConversationTest = CommsTest;

// The first of two said lines starts at once, the second when it stops.
TEST_F(ConversationTest, TwoSaysPlayOneAfterTheOther)
{
    qcConversation& conversation = Begun();
    conversation.Say(0, "name_dunn", "letters", true);
    conversation.Say(0, "name_harrow", "later", true);
    EXPECT_STREQ(Comms().PhraseKey().CString(), "letters");
    // The playing phrase leaves the queue when it stops, not when it starts, so both lines still
    // count here.
    EXPECT_EQ(conversation.Queue().size(), 2u);
    ASSERT_GT(RunPhrase(), 0);
    EXPECT_STREQ(Comms().PhraseKey().CString(), "later");
    EXPECT_TRUE(Comms().IsPhraseInProgress());
    EXPECT_EQ(Comms().SpeakerIndex(), qcComms::S_Harrow);
    ASSERT_GT(RunPhrase(), 0);
    EXPECT_TRUE(conversation.Queue().empty());
    // Ten ticks plus the one in which the phrase stopped make eleven, and 0.55 / 11 is 0.05 per
    // tick; the tolerance is about half a tick.
    Tick(10);
    // Idle from the tick in which its last phrase stopped.
    EXPECT_NEAR(conversation.IdleTime(), 0.55f, 0.026f) << "an ordinary conversation idles";
    EXPECT_EQ(Comms().CurrentConversation(0), &conversation);
}

// The question stays at the head once it stopped; the player's answer
// replaces the line queued behind it.
TEST_F(ConversationTest, TheAnswerClearsTheLinesQueuedBehindTheQuestion)
{
    qcConversation& conversation = Begun();
    conversation.AddResponse("answer_yes", "yes", 1);
    conversation.Ask(0, "name_dunn", "question");
    conversation.Say(0, "name_dunn", "later", true);
    ASSERT_GT(RunPhrase(), 0);
    ASSERT_TRUE(Comms().IsResponding());
    // Unlike a said line, the stopped question is not taken off the queue: it waits there for the
    // answer, with "later" behind it.
    ASSERT_EQ(conversation.Queue().size(), 2u);
    EXPECT_TRUE(conversation.Queue().front().m_question);
    Press(qcComms::CMD_SayResponse);
    // Two entries become one: the question and "later" are both gone and the answer stands alone.
    ASSERT_EQ(conversation.Queue().size(), 1u);
    EXPECT_STREQ(conversation.Queue().front().m_phrase_key.CString(), "yes");
    EXPECT_EQ(conversation.Queue().front().m_speaker, 0u);
    Tick();
    EXPECT_STREQ(Comms().PhraseKey().CString(), "yes");
    ASSERT_GT(RunPhrase(), 0);
    // These extra ticks give a wrongly kept line time to start. The key still reads "yes" although
    // that phrase has already stopped.
    Tick(5);
    EXPECT_FALSE(conversation.IsSaying(0, "name_dunn", "later"));
    EXPECT_STREQ(Comms().PhraseKey().CString(), "yes") << "the queued line never played";
}

// A shout ends itself once its last phrase stopped.
TEST_F(ConversationTest, AShoutEndsAfterItsLastPhrase)
{
    Comms().Shout(0, 0, "name_dunn", "letters");
    // The second shout joins the conversation the first one made, hence the single queue of two
    // below.
    Comms().Shout(0, 0, "name_dunn", "later");
    qcConversation* shout = Comms().CurrentConversation(0);
    ASSERT_NE(shout, nullptr);
    EXPECT_EQ(shout->Queue().size(), 2u);
    ASSERT_GT(RunPhrase(), 0);
    EXPECT_EQ(Comms().CurrentConversation(0), shout);
    EXPECT_STREQ(Comms().PhraseKey().CString(), "later");
    ASSERT_GT(RunPhrase(), 0);
    EXPECT_EQ(Comms().CurrentConversation(0), nullptr);
    EXPECT_FALSE(Comms().IsConversationBegun());
}

// A locked conversation ignores End, phrases and responses until unlocked.
TEST_F(ConversationTest, ALockedConversationSurvivesEnd)
{
    qcConversation& conversation = Begun();
    conversation.Lock();
    conversation.End();
    EXPECT_EQ(Comms().CurrentConversation(0), &conversation);
    conversation.Say(0, "name_dunn", "letters", true);
    conversation.AddResponse("answer_yes", "yes", 1);
    EXPECT_TRUE(conversation.Queue().empty());
    EXPECT_EQ(Comms().Responses().Count(), 0u);
    conversation.Unlock();
    conversation.End();
    EXPECT_EQ(Comms().CurrentConversation(0), nullptr);
    // One close in the whole test: the End made under the lock must not have closed the screen
    // already.
    EXPECT_EQ(qcPopUpCommsScreen::OpenCount(), 1u);
    EXPECT_EQ(qcPopUpCommsScreen::CloseCount(), 1u);
}

// Interrupting looks at the head only, aborting at every queued phrase.
TEST_F(ConversationTest, OneUninterruptiblePhraseForbidsAnAbort)
{
    const struct
    {
        const char* name;
        bool first, second;
        bool can_interrupt, can_abort;
    } cases[] = {{"both interruptible", true, true, true, true},
                 {"second not", true, false, true, false},
                 {"first not", false, true, false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        qcConversation conversation;
        // An empty queue has no phrase that could forbid either.
        EXPECT_TRUE(conversation.CanInterrupt());
        EXPECT_TRUE(conversation.CanAbort());
        conversation.Say(0, "name_dunn", "letters", c.first);
        conversation.Say(0, "name_dunn", "later", c.second);
        EXPECT_EQ(conversation.CanInterrupt(), c.can_interrupt);
        EXPECT_EQ(conversation.CanAbort(), c.can_abort);
        qcConversation copy(conversation);
        EXPECT_EQ(copy.CanAbort(), c.can_abort);
        // "later" is second in the queue, so IsSaying has to search past the head; it also
        // compares the speaker index, which is why 1 finds nothing.
        EXPECT_TRUE(copy.IsSaying(0, "name_dunn", "later"));
        EXPECT_FALSE(copy.IsSaying(1, "name_dunn", "later"));
    }
    qcConversation asked;
    asked.Ask(0, "name_dunn", "question");
    EXPECT_FALSE(asked.CanAbort()) << "a question cannot be interrupted";
}

// A conversation that is not the current one ends alone: the current one
// goes on with its phrase.
TEST_F(ConversationTest, EndingAnotherConversationLeavesTheCurrentOne)
{
    qcConversation& current = Begun();
    current.Say(0, "name_dunn", "letters", true);
    qcConversation other;
    other.Say(0, "name_harrow", "later", true);
    other.End();
    // End leaves the conversation locked as well as emptied, so lines said to it afterwards would
    // be ignored.
    EXPECT_TRUE(other.IsLocked());
    EXPECT_TRUE(other.Queue().empty());
    EXPECT_EQ(Comms().CurrentConversation(0), &current);
    EXPECT_TRUE(Comms().IsConversationBegun());
    EXPECT_TRUE(Comms().IsPhraseInProgress());
    EXPECT_STREQ(Comms().PhraseKey().CString(), "letters");
}
