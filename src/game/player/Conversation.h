#pragma once

#include <deque>

#include "engine/utils/Object.h"
#include "engine/utils/String.h"

class qcComms;

// What a script says to the player through comms: a queue of said lines and
// questions that comms plays one after another, the head being the current
// one. Comms owns the current conversation and deletes it when it ends; a
// shouting conversation ends by itself once its queue runs dry.
class qcConversation : public KcObject
{
    KM_DECLARE_CLASS(qcConversation);

public:
    struct sPhrase
    {
        // 0 for the player.
        unsigned m_speaker = 0;
        KcString m_name_key;
        KcString m_phrase_key;
        bool m_interruptible = false;
        bool m_question = false;
    };

    qcConversation();
    qcConversation(const qcConversation& other);
    qcConversation& operator=(const qcConversation& other);
    ~qcConversation() override = default;

    bool Begin();
    void End();
    void Lock() { m_locked = true; }
    void Unlock() { m_locked = false; }
    bool IsLocked() const { return m_locked; }
    void SetShouting(bool shouting) { m_shouting = shouting; }
    bool IsShoutingConversation() const { return m_shouting; }
    void SetTaskID(unsigned id) { m_owner = id; }
    unsigned Owner() const { return m_owner; }

    void Say(unsigned speaker, const KcString& name_key, const KcString& phrase_key, bool interruptible);
    void Ask(unsigned speaker, const KcString& name_key, const KcString& phrase_key);
    // The player's answer to the question at the head.
    void OnSelect(unsigned speaker, const KcString& name_key, const KcString& phrase_key);
    void OnPhraseStopped();
    void Tick();

    void ClearResponses();
    void AddResponse(const KcString& text_key, const KcString& phrase_key, int id);
    void EndPhraseAudio();
    unsigned Response() const;

    bool CanInterrupt() const;
    bool CanAbort() const;
    bool IsSaying(unsigned speaker, const KcString& name_key, const KcString& phrase_key) const;

    const std::deque<sPhrase>& Queue() const { return m_queue; }
    float IdleTime() const { return m_idle_time; }
    const sPhrase& CurrentPhrase() const { return m_current; }

private:
    void DoSay(unsigned speaker, const KcString& name_key, const KcString& phrase_key, bool interruptible,
               bool question, bool queue);
    void HandToComms(const sPhrase& phrase);
    void RemoveHead();

    qcComms* m_p_comms;
    float m_idle_time = 0;
    std::deque<sPhrase> m_queue;
    unsigned m_owner = 0;
    bool m_locked = false;
    bool m_shouting = false;
    sPhrase m_current;
};
