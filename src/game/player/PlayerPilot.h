#pragma once

#include "game/core/PlayerSeat.h"
#include "game/core/Singleton.h"

#include "engine/app/InputMapper.h"
#include "engine/utils/Array.h"
#include "engine/utils/Message.h"
#include "game/ai/Pilot.h"
#include "game/player/Log.h"
#include "game/player/PlayerWeaponSelection.h"

class KmInputAxis;
class KmInputButton;
class qcAIPilot;
class qcAITargetData;
class qcLDSIRegion;
class qcMissile;

// The pilot of the ship the player flies: the player's named input commands
// become the yoke and the cockpit's actions; each tick it keeps the cockpit
// cautions, the incoming-missile range and the zoom up to date. It can hand
// the ship to an embedded autopilot or fly another ship by a remote link.
// There is one at a time.
class qcPlayerPilot : public qiPilot, public qcSingleton<qcPlayerPilot>, public qiPlayerSeat
{
    KM_DECLARE_CLASS(qcPlayerPilot);
    KM_DECLARE_PROPERTIES()

public:
    using qcSingleton::Create;

    enum eAutopilot : unsigned
    {
        AP_Off,
        AP_Formate,
        AP_Approach,
        AP_Dock,
        // Reported as pursuit.
        AP_MatchVelocity,
        AP_NoOrder,
        AP_OrbitingTest
    };

    // The axis commands; the buttons number a space of their own.
    enum eAxisCommand : unsigned
    {
        AC_Roll,
        AC_Pitch,
        AC_Yaw,
        AC_Throttle,
        AC_ThrottleDelta,
        AC_LateralX,
        AC_LateralY,
        AC_LateralZ
    };

    enum eButtonCommand : unsigned
    {
        BC_FreeHold = 0,
        BC_FreeToggle = 1,
        BC_ToggleLDS = 2,
        BC_Undock = 3,
        BC_CurrentWeaponFire = 4,
        BC_CycleContactUp = 5,
        BC_CycleContactDown = 6,
        BC_TargetNearestEnemy = 7,
        BC_TargetNearestShipToDirection = 8,
        BC_CycleEnemy = 9,
        BC_TargetLastAggressor = 10,
        BC_NextContactFilter = 11,
        BC_PreviousContactFilter = 12,
        BC_SubTarget = 15,
        BC_RemotePilot = 16,
        BC_PowerToOffensive = 17,
        BC_PowerToDefensive = 18,
        BC_PowerToDrive = 19,
        BC_BalancePower = 20,
        BC_Skip = 21,
        BC_NextWeapon = 22,
        BC_NextPrimaryWeapon = 23,
        BC_NextSecondaryWeapon = 24,
        BC_ToggleAimAssist = 25,
        BC_ToggleZoom = 26,
        BC_ToggleWeaponLinkingMode = 27,
        BC_AutopilotFormate = 28,
        BC_AutopilotApproach = 29,
        BC_AutopilotOff = 30,
        BC_AutopilotDock = 31,
        BC_AutopilotMatchVelocity = 32,
        BC_DevAutopilotOrbitingTest = 33,
        BC_DevShowAllContacts = 34,
        BC_DevShowPlayerContact = 35,
        BC_DevIndestructable = 36,
        BC_DevKillCurrentTarget = 37,
        BC_DevJumpToCurrentTarget = 38,
        BC_DevDamageSelf = 39,
        BC_DevStopGameClock = 40,
        BC_DevFreezeAI = 41
    };

    // The pilot's commands as it registers them with the input mapper.
    typedef KcInputMapper::sRegistration sCommand;
    static constexpr unsigned command_count = 48;
    static const sCommand m_commands[command_count];

    // ---- Tunables ----
    static bool m_toggle_roll_yaw;
    static float m_max_zoom_factor;
    static float m_zoom_time;
    static float m_sniper_zoom_delay;
    static constexpr float m_ai_inform_update_time = 4.0f;

    qcPlayerPilot();
    ~qcPlayerPilot() override;
    qcPlayerPilot(const qcPlayerPilot&) = delete;
    qcPlayerPilot& operator=(const qcPlayerPilot&) = delete;

    // ---- The pilot ----
    void OnMessage(KcPtr<KmBase> message) override;
    void SetShip(qcShip* ship) override;
    void Think(float seconds) override;
    void OnLDSDriveInhibition() override;
    void OnLDSDriveScrambled() override;
    void ClearLDSFlag() override { m_lds_requested = false; }
    const sYoke& Yoke() const override { return m_yoke; }
    bool LDSEngaged() const override;
    const qiPilot& SeatedPilot() const override { return *this; }

    // The ship the player sits in; the ship flown while no remote link exists.
    qcShip* TrueShip() const override;
    // Every demand to 0; the three flags stay.
    void ResetYoke();
    // The yoke, the throttle and the fire trigger to rest, and the flown ship
    // stopped dead; the throttle axis must move before it counts again.
    void Reset();
    // The throttle keeps its setting until the throttle axis next moves.
    void ResetThrottle() { m_throttle_axis_unread = true; }
    // The player's own throttle setting, 0..1, whatever the autopilot or the
    // LDS curve make of it.
    float Throttle() const { return m_throttle; }
    void RequestUndock() { m_yoke.m_undock = true; }
    // Counted: input stays off until every disabling caller enables it.
    void DisableInput(bool disable);
    bool IsInputDisabled() const { return m_input_disabled != 0; }
    // Releases every queued message.
    void PurgeMessageQueue();
    unsigned QueuedMessageCount() const { return m_queue.Count(); }
    // A missile was launched at the flown ship.
    void OnIncomingMissile(const qcMissile& missile);

    // The player's LDS command: asks for the drive, or lets it go. An
    // inhibited or docked ship is never asked, and the log says why.
    void ToggleLDS();
    // Sets the whole yoke, as a tool driving the ship directly does.
    void SetYoke(const sYoke& yoke) { m_yoke = yoke; }
    // Nothing the driver demanded carries over.
    void ClearControlInputs() override
    {
        m_yoke.Clear();
        m_fire_held = false;
    }

    bool CurrentWeaponFire() const override { return m_fire_held; }
    void SetWeaponFire(bool held) { m_fire_held = held; }
    // The id of the selected weapon or weapon link, 0 for none: the entry
    // the player chose from the ship's list, or one a tool selects directly.
    unsigned SelectedWeapon() const override { return m_selected_weapon; }
    void SelectWeapon(unsigned id) { m_selected_weapon = id; }

    // ---- Weapon selection ----
    const KcArray<unsigned>& Weapons() const { return m_weapon_selection.Weapons(); }
    bool HasSelectedWeapon() const { return m_weapon_selection.HasSelectedWeapon(); }
    unsigned CurrentWeapon() const { return m_weapon_selection.CurrentWeapon(); }
    // The id of the selected primary entry, 0 for none.
    unsigned PrimaryWeapon() const
    {
        const int primary = m_weapon_selection.PrimaryIndex();
        return primary >= 0 && static_cast<unsigned>(primary) < Weapons().Count()
                   ? Weapons()[static_cast<unsigned>(primary)]
                   : 0u;
    }
    void RecacheWeapons();
    void StoreWeapon() override { m_weapon_selection.StoreWeapon(); }
    void CycleWeapon();
    void CyclePrimaryWeapon();
    void CycleSecondaryWeapon();
    void CycleToBestWeapon() override;
    qiGun* CurrentGun() const { return m_weapon_selection.CurrentGun(); }
    void ToggleWeaponLinking() const { qcPlayerWeaponSelection::ToggleWeaponLinking(Ship()); }

    // Off, the player's guns fire straight ahead.
    bool AimAssist() const override { return m_aim_assist; }
    void EnableAimAssist(bool on);
    // 1 while the view is not zoomed.
    float ZoomFactor() const override { return m_zoom_factor; }
    bool IsZoomed() const { return m_zoom_factor != 1.0f; }
    void EnableZoom(bool on);
    // Sets the ship systems' power balance for a power command.
    void DistributePower(eButtonCommand command);
    // Developer cheats; nothing in a client session.
    void DestroyCurrentTarget() const;
    void JumpToCurrentTarget() const;

    bool IsRemotePiloting() const override { return m_remote_link; }
    bool ShowAllContacts() const override { return m_show_all_contacts; }
    bool ShowPlayerContact() const { return m_show_player_contact; }
    bool IsSkipping() const { return m_skipping; }
    unsigned IncomingMissileCount() const { return m_incoming_missiles.Count(); }
    float NearestMissileRange() const { return m_nearest_missile_range; }
    void SetLDSIRegion(const qcLDSIRegion* region) override { m_p_ldsi_region = region; }
    const qcLDSIRegion* LDSIRegion() const { return m_p_ldsi_region; }
    // The developer's switch that makes every AI ship brake.
    bool AIFrozen() const override { return m_ai_frozen; }
    void SetAIFrozen(bool frozen) { m_ai_frozen = frozen; }
    // The square of the farthest a remotely flown ship may be from the own.
    float RemoteDistanceSquared() const { return m_rem_distance_squared; }

    // ---- Autopilot and remote link ----
    // Engages the mode on the contact list's target, or disengages with off.
    void SetAutopilot(eAutopilot mode);
    void RemoveAutopilot() { DisengageAutopilot(AP_Off, nullptr); }
    bool AutopilotEngaged() const { return m_autopilot != AP_Off; }
    eAutopilot Autopilot() const { return m_autopilot; }
    unsigned AutopilotMode() const override { return m_autopilot; }
    qiPilot* EngagedAutopilot() override;
    qcAIPilot& AutopilotAI() { return *m_p_autopilot_ai; }
    const qcAIPilot& AutopilotAI() const { return *m_p_autopilot_ai; }
    bool AutoPilotCommandInitiated() const override { return m_command_initiated; }
    void ClearAutoPilotCommandInitiated() override { m_command_initiated = false; }
    // The autopilot carries the ship under LDS towards the sim.
    bool IsAutopilotLDSTarget(const qiSim* sim) const;
    // Flies a ship that takes remote protocols from the ship the player sits
    // in, or ends the active link; whether a link is active afterwards.
    bool RemoteLink(qcShip* ship) override;
    // The player's own ship is flown again.
    void SeverRemoteLink() override;

    // A cheap distance: the largest component plus shares of the others.
    static float ApproximateDistance(const KcGenericVector<float>& v);

protected:
    bool DisengageAutopilot(eAutopilot mode, const qiSim* target);
    void EngageAutopilotApproach(const qiSim* target);
    void EngageAutopilotFormate(const qiSim* target);
    void EngageAutopilotDock(const qiSim* target);
    void EngageAutopilotMatchVelocity(const qiSim* target);
    void EngageAutopilotOrbitingTest(const qiSim* target);

private:
    void RegisterCommands();
    void HandleMessages();
    void OnAxis(const KmInputAxis& axis);
    void OnButton(const KmInputButton& button);
    void OnTargetingButton(unsigned command);
    void OnDeveloperButton(unsigned command);
    void UpdateBlocks();
    void UpdateMissiles(qcShip& ship);
    void LogCaution(const qcShip& ship);
    void FollowCPU(const qcShip& ship);
    void RampZoom();
    // The autopilot's steps of the tick.
    void ReportAutopilot(float seconds);
    void CheckRemoteRange();
    void ThinkAutopilot(float seconds);
    void TakeAutopilotYoke();
    void LinkTo(qcShip& ship);
    void AddToAutopilot(const KcString& name, unsigned agent, const qcAITargetData& data);
    static void Log(qcLog::eEvent event);
    // The contact list's target when it is a ship.
    static qcShip* TargetShip();
    // The selection's entry becomes the one the ship fires.
    void TakeSelection() { m_selected_weapon = m_weapon_selection.CurrentWeapon(); }

    KcArray<KcPtr<KmBase>> m_queue;
    bool m_free_hold = false;
    unsigned m_menu_block = 0;
    unsigned m_comms_block = 0;
    sYoke m_yoke;
    // The lateral axes as the player last set them.
    KcGenericVector<float> m_player_lateral{0, 0, 0};
    float m_throttle = 0;
    float m_last_throttle_axis = 0;
    bool m_throttle_axis_unread = true;
    bool m_remote_link = false;
    // By id: the own ship may go while a link flies another.
    unsigned m_own_ship = 0;
    float m_rem_distance_squared = 1e10f;
    bool m_lds_requested = false;
    bool m_fire_held = false;
    unsigned m_selected_weapon = 0;
    qcPlayerWeaponSelection m_weapon_selection;
    bool m_aim_assist = true;
    bool m_aim_assist_wanted = true;
    float m_zoom_factor = 1;
    float m_target_zoom_factor = 1;
    KcArray<unsigned> m_incoming_missiles;
    float m_nearest_missile_range = 3.40282347e+38f;
    const qcLDSIRegion* m_p_ldsi_region = nullptr;
    // Owned.
    qcAIPilot* m_p_autopilot_ai;
    eAutopilot m_autopilot = AP_Off;
    bool m_command_initiated = false;
    float m_report_timer = 0;
    unsigned m_report_step = 0;
    bool m_show_all_contacts = false;
    bool m_show_player_contact = false;
    unsigned m_input_disabled = 0;
    bool m_skipping = false;
    bool m_ai_frozen = false;
};

template<>
qcPlayerPilot* qcSingleton<qcPlayerPilot>::m_p_instance;
