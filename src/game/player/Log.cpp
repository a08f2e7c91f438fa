/*
 * Takes in game events, keeps them for the log panel, the message line and the caution display,
 * and builds their wording when it is read. The logging calls that are not filtered out end in
 * LogLocalisedEvent, which uses the event number as an index into event_table, so the rows must
 * stay in the order of the enum. The row's class picks the places written and its flags pick the
 * arguments kept. GetMessage and GetCaution use up what they return, while the log list can be
 * read again by index. The constructor has to run before an entry is worded, as it fills the
 * event_texts that sEntry::Message reads.
 */
#include "game/player/Log.h"

#include "engine/resources/LocalisedText.h"
#include "engine/utils/NativeTime.h"
#include "engine/world/World.h"
#include "game/core/Ship.h"
#include "game/player/PlayerPilot.h"

template<>
qcLog* qcSingleton<qcLog>::m_p_instance = nullptr;

KM_DEFINE_CLASS(qcLog, KcObject);

namespace
{
// Text key, argument flags, class, caution priority.
const qcLog::sEventInfo event_table[qcLog::event_count] = {
    {"E_AutopilotApproachEngaged", 0, 0, 0},
    {"E_AutopilotFormateEngaged", 0, 0, 0},
    {"E_AutopilotDockEngaged", 0, 0, 0},
    {"E_AutopilotPursuitEngaged", 0, 0, 0},
    {"E_NoPursuitProgram", 4, 0, 0},
    {"E_AutopilotDisengaged", 0, 0, 0},
    {"E_NoTargetForAutopilot", 4, 0, 0},
    {"E_NoDockportAvailable", 4, 0, 0},
    {"E_AutopilotTargetLost", 4, 0, 0},
    {"E_FlightAssistDisengaged", 0, 0, 0},
    {"E_FlightAssistEngaged", 0, 0, 0},
    {"E_ControlOverrideDocked", 4, 0, 0},
    {"E_Undocking", 0, 0, 0},
    {"E_NotDocked", 4, 0, 0},
    {"E_AlreadyDocked", 4, 0, 0},
    {"E_DockportNotReady", 4, 0, 0},
    {"E_NoCompatiblePorts", 4, 0, 0},
    {"E_LDSInhibited", 4, 0, 0},
    {"E_LDSRunning", 0, 0, 0},
    {"E_LDSDamaged", 4, 0, 0},
    {"E_LDSAvoidance", 1, 0, 0},
    {"E_NoCapsuleDrive", 4, 0, 0},
    {"E_CapsuleDriveDestroyed", 4, 0, 0},
    {"E_CapsuleDriveCharging", 0, 0, 0},
    {"E_CapsuleDriveCharged", 0, 0, 0},
    {"E_EnteringLagrangePoint", 0, 0, 0},
    {"E_ExitingLagrangePoint", 0, 0, 0},
    {"E_NoLPointRoute", 4, 0, 0},
    {"E_UsingLPRoute", 1, 0, 0},
    {"E_QueuingForLP", 1, 0, 0},
    {"E_WeaponDamaged", 4, 0, 0},
    {"E_WeaponEmpty", 4, 0, 0},
    {"E_CannotFireInLDS", 4, 0, 0},
    {"E_MissileAway", 0, 0, 0},
    {"E_RapidFireEnabled", 0, 0, 0},
    {"E_RapidFireDisabled", 0, 0, 0},
    {"E_AimAssistEnabled", 0, 0, 0},
    {"E_AimAssistDisabled", 0, 0, 0},
    {"E_ZoomEnabled", 0, 0, 0},
    {"E_ZoomDisabled", 0, 0, 0},
    {"E_NoZoomProgram", 4, 0, 0},
    {"E_SalvoFireMode", 0, 0, 0},
    {"E_ChainFireMode", 0, 0, 0},
    {"E_NoWeaponLink", 4, 0, 0},
    {"E_EnteringLDSIRegion", 0, 0, 0},
    {"E_LeavingLDSIRegion", 0, 0, 0},
    {"E_EnteringTrafficControlRegion", 2, 0, 0},
    {"E_LeavingTrafficControlRegion", 0, 0, 0},
    {"E_WarningIncomingMissile", 0, 1, 0},
    {"E_CounterMeasureLaunch", 0, 0, 0},
    {"E_NoREMTarget", 4, 0, 0},
    {"E_NoREMProtocol", 4, 0, 0},
    {"E_REMRangeWarning", 0, 0, 0},
    {"E_REMInterferenceWarning", 0, 0, 0},
    {"E_REMLinkAborted", 0, 0, 0},
    {"E_REMLinkCompleted", 0, 0, 0},
    {"E_REMLinkActive", 0, 1, 0},
    {"E_SystemDamaged", 1, 0, 0},
    {"E_SystemDestroyed", 1, 0, 0},
    {"E_SystemShutdown", 1, 0, 0},
    {"E_SystemShutdown", 4, 0, 0},
    {"E_SystemWorking", 1, 0, 0},
    {"E_EPSDischarging", 0, 0, 0},
    {"E_EPSNotCharged", 0, 0, 0},
    {"E_EPSCharging", 0, 0, 0},
    {"E_CPUOffline", 4, 0, 0},
    {"E_NoCPU", 4, 0, 0},
    {"hud_tri_offensive", 0, 0, 0},
    {"hud_tri_defensive", 0, 0, 0},
    {"hud_tri_propulsion", 0, 0, 0},
    {"hud_tri_centre", 0, 0, 0},
    {"E_IFFChanged", 1, 2, 0},
    {"E_VesselDocked", 1, 2, 0},
    {"E_VesselUndocked", 1, 2, 0},
    {"E_VesselEnteredLDS", 1, 2, 0},
    {"E_VesselLeftLDS", 1, 2, 0},
    {"E_VesselJumpedIn", 1, 0, 0},
    {"E_VesselJumpedOut", 1, 0, 0},
    {"E_VesselDestroyed", 1, 2, 0},
    {"E_VesselFiredLDSI", 1, 2, 0},
    {"E_CriticalVessel75", 1, 2, 0},
    {"E_CriticalVessel50", 1, 2, 0},
    {"E_CriticalVessel25", 1, 2, 0},
    {"E_CriticalVesselDestroyed", 1, 2, 0},
    {"E_NewUnknownContact", 0, 2, 0},
    {"E_NewHostileContact", 0, 2, 0},
    {"E_NewNeutralContact", 0, 2, 0},
    {"E_NewFriendlyContact", 0, 2, 0},
    {"E_WeaponDamage", 0, 1, 6},
    {"E_BlastDamage", 0, 1, 7},
    {"E_CollisionDamage", 0, 1, 8},
    {"E_HeatDamage", 0, 1, 9},
    {"E_CatastrophicDamage", 0, 1, 10},
    {"E_HullCritical", 0, 1, 5},
    {"E_TemperatureCritical", 0, 1, 4},
    {"E_PowerCritical", 0, 1, 3},
    {"E_BrightnessCritical", 0, 1, 2},
    {"E_ProximityWarning", 0, 1, 1},
    {"E_ExceedingPortSpeed", 0, 1, 0},
    {"E_CommsMessage", 1, 3, 0},
    {"E_NewObjective", 1, 4, 0},
    {"E_ObjectiveFailed", 1, 4, 0},
    {"E_ObjectiveSucceeded", 1, 4, 0},
    {"E_HyperSpaceTracker", 1, 2, 0},
    {"E_ScriptEvent", 1, 2, 0},
};

// Looked up once, when a log is made.
KcString event_texts[qcLog::event_count];

// The order matters at the front: the destructor takes out the table at index 0 and leaves the
// others.
const char* const log_text_tables[] = {"csv:/text/log", "csv:/text/log_addendum", "csv:/text/log_addendum_2",
                                       "csv:/text/log_addendum_3"};

// Belongs to the program and not to a log, so it stays set when one log is destroyed and another
// made.
qcLog::tListener listener = nullptr;

// The text of events without one, shared rather than made for each.
const KcString no_text;

// Both arrays start with room for what a world usually logs.
const unsigned log_capacity = 1024;
const unsigned message_capacity = 8;

// Ships farther than this on any axis, or in all, are not worth telling.
const float far_axis = 50000.0f;
// The square of 50000, so the distance test needs no square root.
const float far_squared = 2.5e9f;

// Asks for the instance at the time of the call, so the subscription never holds a pointer to a
// log that has gone; null while there is none.
qiWorldCueListener* LogListener()
{
    return qcLog::Instance();
}

// The comma expression gives the constant a value to hold, so that Subscribe runs during static
// initialisation, before any log exists.
const bool log_cues_subscribed = (qcWorldCues::Subscribe(qcWorldCues::L_Log, &LogListener), true);
}  // namespace

qcLog::tListener qcLog::SetListener(tListener replacement)
{
    const tListener previous = listener;
    listener = replacement;
    return previous;
}

const qcLog::sEventInfo* qcLog::EventInfo(unsigned event)
{
    // The event is unsigned, so this one comparison also turns away a negative number that was
    // converted.
    return event < event_count ? &event_table[event] : nullptr;
}

qcLog::qcLog() : m_log(log_capacity), m_messages(message_capacity)
{
    // The tables must be added before the loop below looks up the keys, as the texts are fetched
    // here once and not again for each event.
    KcLocalisedText& texts = KcLocalisedText::Instance();
    for (const char* table : log_text_tables)
        texts.Add(table);
    for (unsigned i = 0; i < event_count; ++i)
        event_texts[i] = texts.Field(event_table[i].m_key, 0);
}

// The addenda stay: other tables may have taken keys from them.
qcLog::~qcLog()
{
    KcLocalisedText::Instance().Remove(log_text_tables[0]);
}

void qcLog::LogEvent(eEvent event, const KcString& key, int value)
{
    LogLocalisedEvent(event, KcLocalisedText::Instance().Field(key, 0), value);
}

void qcLog::LogEvent(eEvent event, const qiSim& sim, int value)
{
    const qcPlayerPilot* pilot = qcPlayerPilot::Instance();
    const qcShip* ship = pilot ? pilot->Ship() : nullptr;
    // The distance limit needs a player ship to measure from and a sim that is a qiThrusterSim;
    // without either the event is logged however far away it is.
    if (ship && dynamic_cast<const qiThrusterSim*>(&sim)) {
        // The positions are subtracted first and only the difference is narrowed to float, so
        // large world coordinates do not cost the short distance its precision.
        const KiSim::tPosition d = ship->Position() - sim.Position();
        const float dx = static_cast<float>(d.x);
        const float dy = static_cast<float>(d.y);
        const float dz = static_cast<float>(d.z);
        if (dx > far_axis || dx < -far_axis || dy > far_axis || dy < -far_axis || dz > far_axis || dz < -far_axis)
            return;
        // The axis test leaves a cube, and this cuts it down to a sphere. A ship 40000 away on
        // both x and y passes the first test, but 1.6e9 + 1.6e9 = 3.2e9 is over 2.5e9, so it is
        // not logged.
        if (dx * dx + dy * dy + dz * dz > far_squared)
            return;
    }
    LogEvent(event, sim.Name(), value);
}

void qcLog::LogEventWithWorld(eEvent event, const qiSim& sim, int value)
{
    const KcWorld* world = sim.World();
    if (!world)
        return;
    // The plus signs inside the quotes are separators of the key, not text. Names "a" and "b" give
    // "a+ (+b+)", whose parts are "a", " (", "b" and ")". This takes the overload for keys, so the
    // distance limit does not apply.
    LogEvent(event, sim.Name() + "+ (+" + world->Name() + "+)", value);
}

void qcLog::LogComms(const KcString& text)
{
    // Goes straight to the last step because the text is already localised; LogEvent would look it
    // up as a key.
    LogLocalisedEvent(E_CommsMessage, text, 0);
}

void qcLog::LogEvent(eEvent event)
{
    LogLocalisedEvent(event, no_text, 0);
}

void qcLog::LogEvent(eEvent event, int value)
{
    LogLocalisedEvent(event, no_text, value);
}

// Each place is written where it stays, so that an event costs no string
// copies beyond its text.
void qcLog::LogLocalisedEvent(eEvent event, const KcString& text, int value)
{
    // The world's cues cast a plain number to eEvent, so one outside the table can arrive here. It
    // is dropped before it indexes the table, and the listener does not hear of it.
    if (event >= event_count)
        return;
    const sEventInfo& info = event_table[event];
    // The sequence keeps events of one frame apart and in order: three logged at 5000 ms are
    // stamped 5000, 5001 and 5002. It advances even for an event that is stored nowhere.
    const unsigned time = KnTimeWin32::GameTime() + m_frame_sequence++;
    const unsigned class_bit = 1u << info.m_class;
    const sEntry* written = nullptr;
    // Bit n of a mask stands for class n. The list's 28 is 4 + 8 + 16, classes 2, 3 and 4; the
    // message mask's 23 is 1 + 2 + 4 + 16, classes 0, 1, 2 and 4. Classes 2 and 4 are therefore
    // written twice, and comms go to the list alone.
    if (m_log_classes & class_bit) {
        sEntry& listed = NextListPlace();
        Fill(listed, time, event, text, value);
        written = &listed;
    }
    if (m_message_classes & class_bit) {
        if (info.m_class != C_Caution) {
            // Indexing at the count is what adds a place to the end of the array.
            sEntry& queued = m_messages[m_messages.Count()];
            Fill(queued, time, event, text, value);
            // Replaces the pointer to the list entry when there was one; both hold the same event,
            // and the listener must be called once.
            written = &queued;
        } else if (!m_caution_pending || info.m_priority > event_table[m_caution.m_event].m_priority) {
            Fill(m_caution, time, event, text, value);
            m_caution_pending = true;
            written = &m_caution;
        }
    }
    if (!listener)
        return;
    if (written) {
        listener(*written);
        return;
    }
    // Reached by a caution that lost to the pending one, which the listener is still to see. The
    // entry lives on the stack, so its address must not be kept.
    sEntry dropped;
    Fill(dropped, time, event, text, value);
    listener(dropped);
}

void qcLog::Fill(sEntry& entry, unsigned time, eEvent event, const KcString& text, int value)
{
    // Places are reused, so the text and the value are both set even when the row carries neither;
    // otherwise an old argument would remain in the new entry.
    const unsigned flags = event_table[event].m_flags;
    entry.m_time = time;
    entry.m_event = event;
    if (flags & F_Text)
        entry.m_text = text;
    else if (!entry.m_text.IsEmpty())
        entry.m_text = no_text;
    entry.m_value = flags & F_Value ? value : 0;
}

bool qcLog::GetMessage(KcString& text, bool& alert)
{
    if (m_messages.Count() == 0)
        return false;
    // The text and the alert flag must be read before the removal, which puts another message in
    // the first place. With A, B and C waiting, the calls return A, C and B.
    text = m_messages[0].Message();
    alert = (event_table[m_messages[0].m_event].m_flags & F_Alert) != 0;
    // The last queued takes the first place.
    m_messages.RemoveAt(0);
    return true;
}

bool qcLog::GetCaution(KcString& text, eEvent& event)
{
    if (!m_caution_pending)
        return false;
    text = m_caution.Message();
    event = m_caution.m_event;
    // Clearing the flag is enough: the old entry stays in m_caution, but its priority no longer
    // counts, so the next caution of any priority is taken.
    m_caution_pending = false;
    return true;
}

// Once the list is full its places are reused in turn, the oldest first.
qcLog::sEntry& qcLog::NextListPlace()
{
    if (m_log.Count() < largest_log) {
        return m_log[m_log.Count()];
    }
    // At 4096 entries m_oldest is still 0, so the next event overwrites place 0, m_oldest becomes
    // 1 and the entry at 1 is now the front of the list.
    sEntry& oldest = m_log[m_oldest];
    m_oldest = (m_oldest + 1) % largest_log;
    ++m_dropped;
    return oldest;
}

const qcLog::sEntry& qcLog::Listed(unsigned index) const
{
    // Turns an index counted from the oldest into a place in the array. Until the list is full
    // m_oldest is 0 and the two agree; in a full list with m_oldest 10, index 4090 is place 4100 %
    // 4096 = 4. Callers must check the index first, as an empty list would divide by zero.
    return m_log[(m_oldest + index) % m_log.Count()];
}

KcString qcLog::Message(unsigned index) const
{
    return index < m_log.Count() ? Listed(index).Message() : KcString();
}

KcString qcLog::TimeStamp(unsigned index) const
{
    return index < m_log.Count() ? Listed(index).TimeStamp() : KcString();
}

KcString qcLog::sEntry::Message() const
{
    // F_Alert is masked out because it does not change the wording; left in, it would send an
    // event with arguments to the default case.
    const unsigned flags = event_table[m_event].m_flags & (F_Text | F_Value);
    const KcString& event_text = event_texts[m_event];
    KcString text;
    switch (flags) {
    case F_Text | F_Value: text.Format("%s: %s (%d)", event_text.CString(), m_text.CString(), m_value); break;
    case F_Text:
        // Without a text for the event the argument stands alone, so that the line does not begin
        // with a bare colon.
        if (event_text.IsEmpty())
            return m_text;
        text.Format("%s: %s", event_text.CString(), m_text.CString());
        break;
    case F_Value: text.Format("%s: %d", event_text.CString(), m_value); break;
    default: return event_text;
    }
    return text;
}

KcString qcLog::sEntry::TimeStamp() const
{
    KcString text;
    // Each remainder drops the larger units before the division. 3725678 ms gives 1 hour, 2
    // minutes, 5 seconds and 67 hundredths, cut and not rounded: "01:02:05.67: ".
    text.Format("%02u:%02u:%02u.%02u: ", m_time / 3600000, m_time % 3600000 / 60000, m_time % 60000 / 1000,
                m_time % 1000 / 10);
    return text;
}
