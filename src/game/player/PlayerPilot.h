#pragma once

#include "game/core/Singleton.h"

#include "game/ai/Pilot.h"

class qcLDSIRegion;

// The player's pilot. Its driver sets the yoke and the fire trigger; there
// is one at a time.
class qcPlayerPilot : public qiPilot, public qcSingleton<qcPlayerPilot>
{
    KM_DECLARE_CLASS(qcPlayerPilot);

public:
    using qcSingleton::Create;

    void Think(float /*seconds*/) override {}
    void OnLDSDriveInhibition() override { m_lds_requested = false; }
    void OnLDSDriveScrambled() override {}
    void ClearLDSFlag() override { m_lds_requested = false; }
    const sYoke& Yoke() const override { return m_yoke; }
    bool LDSEngaged() const override { return m_lds_requested; }
    // The player's LDS command: asks for the drive, or lets it go. An
    // inhibited or docked ship is never asked, and the log says why.
    void ToggleLDS();

    void SetYoke(const sYoke& yoke) { m_yoke = yoke; }
    bool CurrentWeaponFire() const { return m_fire_held; }
    void SetWeaponFire(bool held) { m_fire_held = held; }
    // Nothing the driver demanded carries over.
    void ClearControlInputs()
    {
        m_yoke.Clear();
        m_fire_held = false;
    }
    // The id of the selected weapon or weapon link, 0 for none.
    unsigned SelectedWeapon() const { return m_selected_weapon; }
    void SelectWeapon(unsigned id) { m_selected_weapon = id; }
    // Off, the player's guns fire straight ahead.
    bool AimAssist() const { return m_aim_assist; }
    void SetAimAssist(bool on) { m_aim_assist = on; }
    // 1 while the view is not zoomed.
    float ZoomFactor() const { return m_zoom_factor; }
    void SetZoomFactor(float factor) { m_zoom_factor = factor; }

    // The autopilot's mode (0 off), and whether it changed since the ship
    // last told the server.
    unsigned AutopilotMode() const { return m_autopilot_mode; }
    void SetAutopilotMode(unsigned mode) { m_autopilot_mode = mode; }
    bool AutopilotChanged() const { return m_autopilot_changed; }
    void SetAutopilotChanged(bool changed) { m_autopilot_changed = changed; }

    // The ship the player sits in; the ship flown while no remote link exists.
    qcShip* TrueShip() const;
    bool IsRemotePiloting() const { return m_remote_link; }
    // Flies a ship that takes remote protocols from the ship the player sits
    // in, or ends the active link; whether a link is active afterwards.
    bool RemoteLink(qcShip* ship);
    // The player's own ship is flown again.
    void SeverRemoteLink();

    const qcLDSIRegion* LDSInhibitionRegion() const { return m_p_ldsi_region; }
    void SetLDSInhibitionRegion(const qcLDSIRegion* region) { m_p_ldsi_region = region; }
    // The developer's switch that makes the player's sensor report every sim.
    bool IsSeeingAll() const { return m_see_all; }
    void SetSeeAll(bool see_all) { m_see_all = see_all; }
    // The developer's switch that brings every AI ship to rest.
    bool AIFrozen() const { return m_ai_frozen; }
    void SetAIFrozen(bool frozen) { m_ai_frozen = frozen; }

private:
    sYoke m_yoke;
    bool m_remote_link = false;
    // By id: the own ship may go while a link flies another.
    unsigned m_own_ship = 0;
    bool m_fire_held = false;
    unsigned m_selected_weapon = 0;
    bool m_aim_assist = true;
    float m_zoom_factor = 1;
    unsigned m_autopilot_mode = 0;
    bool m_autopilot_changed = false;
    const qcLDSIRegion* m_p_ldsi_region = nullptr;
    bool m_ai_frozen = false;
    bool m_see_all = false;
    bool m_lds_requested = false;
};
