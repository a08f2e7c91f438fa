/*
 * Holds a queue of phrases and feeds its head to comms. Say and Ask append through DoSay, which
 * hands a phrase over at once if nothing was waiting. When comms reports the end of a phrase,
 * OnPhraseStopped drops the head and Tick hands over the next, while a question waits for OnSelect
 * to put the answer in its place. Once locked, the conversation takes no more phrases and Tick
 * does nothing. The comms pointer may be null, so it is tested before use.
 */
#include "game/player/Conversation.h"

#include "engine/utils/NativeTime.h"
#include "game/player/Comms.h"

KM_DEFINE_CLASS(qcConversation, KcObject);

qcConversation::qcConversation() : m_p_comms(qcComms::Instance()) {}

// Each field is copied by name here and in the assignment below, so a new field has to be added to
// both.
qcConversation::qcConversation(const qcConversation& other)
    : KcObject(other), m_p_comms(other.m_p_comms), m_idle_time(other.m_idle_time), m_queue(other.m_queue),
      m_owner(other.m_owner), m_locked(other.m_locked), m_shouting(other.m_shouting), m_current(other.m_current)
{}

qcConversation& qcConversation::operator=(const qcConversation& other)
{
    if (this != &other) {
        KcObject::operator=(other);
        m_p_comms = other.m_p_comms;
        m_idle_time = other.m_idle_time;
        m_queue = other.m_queue;
        m_owner = other.m_owner;
        m_locked = other.m_locked;
        m_shouting = other.m_shouting;
        m_current = other.m_current;
    }
    return *this;
}

bool qcConversation::Begin()
{
    return m_p_comms && m_p_comms->exBeginConversation();
}

// Comms deletes this conversation when it is the current one: nothing of it
// may be touched afterwards. Another one (made by class name) only ends
// itself, leaving comms and its current conversation alone.
void qcConversation::End()
{
    if (m_locked || !m_p_comms) {
        return;
    }
    // Locked before comms is called, so that an End, Tick or Say arriving from inside those calls
    // returns at once.
    m_locked = true;
    const bool current = m_p_comms->CurrentConversation(m_owner) == this;
    if (current) {
        m_p_comms->exEndConversation();
    }
    // The queue is emptied while this object still exists; after OnConversationDelete only the
    // local flag would be usable.
    m_queue.clear();
    if (current) {
        m_p_comms->OnConversationDelete();
    }
}

void qcConversation::Say(unsigned speaker, const KcString& name_key, const KcString& phrase_key, bool interruptible)
{
    DoSay(speaker, name_key, phrase_key, interruptible, false, true);
}

void qcConversation::Ask(unsigned speaker, const KcString& name_key, const KcString& phrase_key)
{
    DoSay(speaker, name_key, phrase_key, false, true, true);
}

// The answer replaces whatever else was queued behind the question.
void qcConversation::OnSelect(unsigned speaker, const KcString& name_key, const KcString& phrase_key)
{
    // If the question was alone, this leaves the queue empty and DoSay hands the answer over at
    // once. Otherwise DoSay clears the rest and the answer waits at the head for the next Tick.
    RemoveHead();
    DoSay(speaker, name_key, phrase_key, false, false, false);
}

void qcConversation::DoSay(unsigned speaker, const KcString& name_key, const KcString& phrase_key, bool interruptible,
                           bool question, bool queue)
{
    if (m_locked || !m_p_comms) {
        return;
    }
    m_idle_time = 0;
    // Read before the queue is cleared: it tells whether a phrase was still waiting at the head,
    // in which case the new one is not handed over here.
    const bool was_empty = m_queue.empty();
    if (!queue) {
        m_queue.clear();
    }
    m_queue.push_back(sPhrase{speaker, name_key, phrase_key, interruptible, question});
    if (was_empty) {
        HandToComms(m_queue.back());
    }
}

// Comms starts the phrase only when it is free.
void qcConversation::HandToComms(const sPhrase& phrase)
{
    if (phrase.m_question) {
        m_p_comms->exAsk(phrase.m_speaker, phrase.m_name_key, phrase.m_phrase_key);
    } else {
        m_p_comms->exSay(phrase.m_speaker, phrase.m_name_key, phrase.m_phrase_key);
    }
    // A copy, so the current phrase can still be read after its entry has left the queue.
    m_current = phrase;
}

void qcConversation::RemoveHead()
{
    if (!m_queue.empty()) {
        m_queue.pop_front();
    }
}

// A question stays at the head until it is answered.
void qcConversation::OnPhraseStopped()
{
    // Tick follows at once so the next phrase need not wait for a frame. It may end a shouting
    // conversation and so delete this object; nothing may be touched after it.
    if (!m_queue.empty() && !m_queue.front().m_question) {
        RemoveHead();
        Tick();
    }
}

// Offers the head to comms again on each call for as long as it is queued. Idle time grows only
// while the queue is empty and the conversation is unlocked.
void qcConversation::Tick()
{
    if (m_locked) {
        return;
    }
    if (!m_queue.empty()) {
        if (m_p_comms) {
            HandToComms(m_queue.front());
        }
        m_idle_time = 0;
    } else if (m_shouting) {
        End();
    } else {
        m_idle_time += KnTimeWin32::GameDeltaTimeSeconds();
    }
}

void qcConversation::ClearResponses()
{
    if (m_p_comms) {
        m_p_comms->exClearResponses();
    }
}

void qcConversation::AddResponse(const KcString& text_key, const KcString& phrase_key, int id)
{
    if (m_p_comms && !m_locked) {
        m_p_comms->exAddResponse(text_key, phrase_key, id);
    }
}

void qcConversation::EndPhraseAudio()
{
    if (m_p_comms) {
        m_p_comms->exEndPhraseAudio();
    }
}

unsigned qcConversation::Response() const
{
    return m_p_comms ? m_p_comms->exResponse() : 0;
}

// Looks at the head alone, whereas CanAbort needs the whole queue to be interruptible. A question
// or an answer is queued as not interruptible and so blocks both.
bool qcConversation::CanInterrupt() const
{
    return m_queue.empty() || m_queue.front().m_interruptible;
}

bool qcConversation::CanAbort() const
{
    for (const sPhrase& phrase : m_queue) {
        if (!phrase.m_interruptible) {
            return false;
        }
    }
    return true;
}

// Finds a phrase that is waiting as well as the one at the head; the two flags are not compared.
bool qcConversation::IsSaying(unsigned speaker, const KcString& name_key, const KcString& phrase_key) const
{
    for (const sPhrase& phrase : m_queue) {
        if (phrase.m_speaker == speaker && phrase.m_name_key == name_key && phrase.m_phrase_key == phrase_key) {
            return true;
        }
    }
    return false;
}
