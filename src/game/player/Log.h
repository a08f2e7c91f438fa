#pragma once

#include "engine/utils/Array.h"
#include "engine/utils/Object.h"
#include "game/core/Singleton.h"

class qiSim;

// The player's event log: everything the player should be told in flight,
// one of 105 fixed kinds of event. Each kind goes to the log list (the log
// panel), the message line, or the single pending caution, as its class
// says. Every part of the game logs through the instance, which exists while
// a world does.
class qcLog : public KcObject, public qcSingleton<qcLog>
{
    KM_DECLARE_CLASS(qcLog);

public:
    using qcSingleton::Create;

    // The kinds named after their text keys; 60 (a weapon shut down) shares
    // the text of 59.
    enum eEvent : unsigned
    {
        E_AutopilotApproachEngaged = 0,
        E_AutopilotFormateEngaged = 1,
        E_AutopilotDockEngaged = 2,
        E_AutopilotPursuitEngaged = 3,
        E_NoPursuitProgram = 4,
        E_AutopilotDisengaged = 5,
        E_NoTargetForAutopilot = 6,
        E_NoDockportAvailable = 7,
        E_AutopilotTargetLost = 8,
        E_FlightAssistDisengaged = 9,
        E_FlightAssistEngaged = 10,
        E_ControlOverrideDocked = 11,
        E_Undocking = 12,
        E_NotDocked = 13,
        E_AlreadyDocked = 14,
        E_DockportNotReady = 15,
        E_NoCompatiblePorts = 16,
        E_LDSInhibited = 17,
        E_LDSRunning = 18,
        E_LDSDamaged = 19,
        E_LDSAvoidance = 20,
        E_NoCapsuleDrive = 21,
        E_CapsuleDriveDestroyed = 22,
        E_CapsuleDriveCharging = 23,
        E_CapsuleDriveCharged = 24,
        E_EnteringLagrangePoint = 25,
        E_ExitingLagrangePoint = 26,
        E_NoLPointRoute = 27,
        E_UsingLPRoute = 28,
        E_QueuingForLP = 29,
        E_WeaponDamaged = 30,
        E_WeaponEmpty = 31,
        E_CannotFireInLDS = 32,
        E_MissileAway = 33,
        E_RapidFireEnabled = 34,
        E_RapidFireDisabled = 35,
        E_AimAssistEnabled = 36,
        E_AimAssistDisabled = 37,
        E_ZoomEnabled = 38,
        E_ZoomDisabled = 39,
        E_NoZoomProgram = 40,
        E_SalvoFireMode = 41,
        E_ChainFireMode = 42,
        E_NoWeaponLink = 43,
        E_EnteringLDSIRegion = 44,
        E_LeavingLDSIRegion = 45,
        E_EnteringTrafficControlRegion = 46,
        E_LeavingTrafficControlRegion = 47,
        E_WarningIncomingMissile = 48,
        E_CounterMeasureLaunch = 49,
        E_NoREMTarget = 50,
        E_NoREMProtocol = 51,
        E_REMRangeWarning = 52,
        E_REMInterferenceWarning = 53,
        E_REMLinkAborted = 54,
        E_REMLinkCompleted = 55,
        E_REMLinkActive = 56,
        E_SystemDamaged = 57,
        E_SystemDestroyed = 58,
        E_SystemShutdown = 59,
        // A weapon shut down; shown with the text of E_SystemShutdown.
        E_WeaponShutdown = 60,
        E_SystemWorking = 61,
        E_EPSDischarging = 62,
        E_EPSNotCharged = 63,
        E_EPSCharging = 64,
        E_CPUOffline = 65,
        E_NoCPU = 66,
        // The power balance, told with the HUD's own texts.
        E_TRIOffensive = 67,
        E_TRIDefensive = 68,
        E_TRIPropulsion = 69,
        E_TRICentre = 70,
        E_IFFChanged = 71,
        E_VesselDocked = 72,
        E_VesselUndocked = 73,
        E_VesselEnteredLDS = 74,
        E_VesselLeftLDS = 75,
        E_VesselJumpedIn = 76,
        E_VesselJumpedOut = 77,
        E_VesselDestroyed = 78,
        E_VesselFiredLDSI = 79,
        E_CriticalVessel75 = 80,
        E_CriticalVessel50 = 81,
        E_CriticalVessel25 = 82,
        E_CriticalVesselDestroyed = 83,
        E_NewUnknownContact = 84,
        E_NewHostileContact = 85,
        E_NewNeutralContact = 86,
        E_NewFriendlyContact = 87,
        E_WeaponDamage = 88,
        E_BlastDamage = 89,
        E_CollisionDamage = 90,
        E_HeatDamage = 91,
        E_CatastrophicDamage = 92,
        E_HullCritical = 93,
        E_TemperatureCritical = 94,
        E_PowerCritical = 95,
        E_BrightnessCritical = 96,
        E_ProximityWarning = 97,
        E_ExceedingPortSpeed = 98,
        E_CommsMessage = 99,
        E_NewObjective = 100,
        E_ObjectiveFailed = 101,
        E_ObjectiveSucceeded = 102,
        E_HyperSpaceTracker = 103,
        E_ScriptEvent = 104,
        event_count = 105
    };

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
    // harness's trace); null for none. Returns the one it replaces.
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
