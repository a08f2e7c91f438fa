#pragma once

#include "engine/utils/Array.h"
#include "engine/utils/Object.h"
#include "game/core/LogEvents.h"
#include "game/core/Singleton.h"
#include "game/core/WorldCues.h"

class qiSim;

// The player's event log: everything the player should be told in flight,
// one of 105 fixed kinds of event. Each kind goes to the log list (the log
// panel), the message line, or the single pending caution, as its class
// says. Every part of the game logs through the instance, which exists while
// a world does.
class qcLog : public KcObject, public qcSingleton<qcLog>, public qiWorldCueListener
{
    KM_DECLARE_CLASS(qcLog);

public:
    using qcSingleton::Create;

    // The kinds named after their text keys (core/LogEvents.h).
    using eEvent = qsLogEvent::eEvent;
    using enum qsLogEvent::eEvent;

    // Argument flags of an event.
    enum eFlags : unsigned
    {
        F_Text = 1,
        F_Value = 2,
        // The message line shows it as a warning.
        F_Alert = 4
    };

    // Where an event goes: 0 message line, 1 caution, 2 message line and
    // log list, 3 log list, 4 message line and log list (objectives).
    enum eClass : unsigned
    {
        C_Message = 0,
        C_Caution = 1,
        C_Vessel = 2,
        C_Comms = 3,
        C_Objective = 4
    };

    // One row of the event table.
    struct sEventInfo
    {
        const char* m_key;
        unsigned m_flags;
        unsigned m_class;
        // Among cautions the higher wins.
        unsigned m_priority;
    };

    // One logged event.
    struct sEntry
    {
        // Game milliseconds, plus the events logged before it in the frame.
        unsigned m_time = 0;
        eEvent m_event = E_AutopilotApproachEngaged;
        KcString m_text;
        int m_value = 0;

        // The text the player reads: the event's text with the arguments
        // its row carries.
        KcString Message() const;
        // "hh:mm:ss.cc: ", hours not wrapped at a day.
        KcString TimeStamp() const;
    };

    // Sees every event logged, whatever its class (a test's record, a
    // flight's trace); null for none. Returns the one it replaces.
    using tListener = void (*)(const sEntry& entry);
    static tListener SetListener(tListener listener);

    qcLog();
    ~qcLog() override;
    qcLog(const qcLog&) = delete;
    qcLog& operator=(const qcLog&) = delete;

    // The row of an event; null outside the table.
    static const sEventInfo* EventInfo(unsigned event);

    void LogEvent(eEvent event);
    void LogEvent(eEvent event, int value);
    // The text argument is the localised text of the key (a key of parts
    // joined by '+' is localised part by part).
    void LogEvent(eEvent event, const KcString& key, int value = 0);
    // About a sim, named by its name's text; ships beyond 50 km of the
    // player's are not worth telling.
    void LogEvent(eEvent event, const qiSim& sim, int value);
    // About a sim, as "name (world)"; nothing when it is in no world.
    void LogEventWithWorld(eEvent event, const qiSim& sim, int value);

    // ---- The world's cues ----
    void OnLogEvent(unsigned event) override { LogEvent(static_cast<eEvent>(event)); }
    void OnLogKeyEvent(unsigned event, const KcString& key, int value) override
    {
        LogEvent(static_cast<eEvent>(event), key, value);
    }
    void OnLogSimEvent(unsigned event, const qiSim& sim, int value) override
    {
        LogEvent(static_cast<eEvent>(event), sim, value);
    }
    // A comms line, already localised.
    void LogComms(const KcString& text);

    // Takes the next message for the message line; false when none waits.
    bool GetMessage(KcString& text, bool& alert);
    // Takes the pending caution; false when none is pending.
    bool GetCaution(KcString& text, eEvent& event);

    // The log list keeps the newest this many events; the oldest go.
    static constexpr unsigned largest_log = 4096;

    // The log list, oldest first.
    unsigned MessageCount() const { return m_log.Count(); }
    // How many events have gone from the front of the list.
    unsigned Dropped() const { return m_dropped; }
    KcString Message(unsigned index) const;
    KcString TimeStamp(unsigned index) const;

    // A new frame: its events are stamped from its own game time.
    void Tick() { m_frame_sequence = 0; }

private:
    void LogLocalisedEvent(eEvent event, const KcString& text, int value);
    // Writes the event into a place of the log: the text and value the
    // row keeps, nothing of what the place held before.
    static void Fill(sEntry& entry, unsigned time, eEvent event, const KcString& text, int value);
    sEntry& NextListPlace();
    const sEntry& Listed(unsigned index) const;

    unsigned m_log_classes = 28;
    unsigned m_message_classes = 23;
    unsigned m_frame_sequence = 0;
    KcArray<sEntry> m_log;
    // Where the oldest entry of a full list is.
    unsigned m_oldest = 0;
    unsigned m_dropped = 0;
    KcArray<sEntry> m_messages;
    sEntry m_caution;
    bool m_caution_pending = false;
};

template<>
qcLog* qcSingleton<qcLog>::m_p_instance;
