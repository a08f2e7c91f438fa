#pragma once

#include "game/hud/HUDElementBases.h"

#include "engine/utils/Array.h"

class KcSubsim;
class qcShip;
class qiShipSystem;

// The panel in which the pilot looks after the ship's power: the systems,
// the selected one's state and switch, the TRI balance between propulsion,
// offence and defence, and the reactor's output. All of it is read every
// frame from the player's ship.
class qcHUDEngineering : public qiHUDMenuElement
{
    KM_DECLARE_CLASS(qcHUDEngineering);

public:
    enum eLine : int
    {
        L_Systems,
        L_FirstTRI,
        L_LastTRI = 3,
        L_ResetTRI,
        L_Reactor
    };

    static constexpr unsigned tri_count = 3;
    static constexpr unsigned text_count = 11;

    // What the right-hand column shows of a system.
    struct sColumn
    {
        unsigned m_rows = 0;
        bool m_has_power = false;
        bool m_has_charge = false;
        bool m_has_ammo = false;
        bool m_has_switch = false;
        bool m_has_heat = false;
        float m_health = 1;
        float m_power_use = 0;
        float m_power_demand = 0;
        float m_power_used = 0;
        float m_charge = 0;
        float m_ammo = 0;
        float m_ammo_count = 0;
        float m_heat = 0;
        bool m_on = false;
        KcString m_switch_label;
    };

    qcHUDEngineering();

    void Open() override;
    void Close() override {}
    void Input(unsigned command) override;
    void RenderPanel() override;

    int Line() const { return m_line; }
    const KcArray<KcSubsim*>& Systems() const { return m_systems; }
    KcSubsim* Selected() const { return m_p_selected; }
    const float* TRIShown() const { return m_tri_shown; }
    const float* TRIFast() const { return m_tri_fast; }
    // A negative x or y: not placed yet.
    const float* Marker() const { return m_marker; }
    const sColumn& Column() const { return m_column; }
    float Hull() const { return m_hull; }

    // Shifts component k of the balance by at most rate: down, the two
    // others gaining half each; up, the others losing in proportion.
    static void ShiftTRI(float (&tri)[tri_count], unsigned k, bool up, float rate);
    // Each shown value moves towards its target by its share of the step.
    static void FollowTRI(float (&shown)[tri_count], const float (&target)[tri_count], float step);
    // The marker's point on the triangle for a balance.
    static void TrianglePoint(const float (&tri)[tri_count], float& x, float& y);
    // Where on screen the marker at (x, y) is drawn.
    static void ScreenPoint(float x, float y, float& screen_x, float& screen_y);

private:
    void StepSelection(unsigned command);
    void UpdateModel(qcShip& ship, float dt);
    void UpdateColumn(const qiShipSystem& system);
    void DrawHeader(const qcShip& ship) const;
    void DrawStatusIcons() const;
    void DrawSystemLine(bool left_held, bool right_held) const;
    void DrawColumn();
    void DrawColumnRows() const;
    void DrawTRILines(bool left_held, bool right_held, float time);
    void DrawTriangle(float dt, float time);
    void DrawReactorLine(qcShip& ship, bool left_held, bool right_held, float dt, float time);
    void DrawBottomStrip(qcShip& ship) const;
    float DrawSystemsRow(qcShip& ship, float x0, float y, float width, float height) const;
    // The entry as a system of the player's ship, or null.
    qiShipSystem* SystemOf(const KcSubsim* subsim) const;

    KcString m_texts[text_count];
    int m_line = L_Reactor;
    float m_fade = 0;
    KcArray<KcSubsim*> m_systems;
    unsigned m_system_index = 0;
    KcSubsim* m_p_selected = nullptr;
    qcShip* m_p_ship = nullptr;
    float m_hull = 1;
    float m_heat = 0;
    float m_reactor_setting = 0;
    float m_power_available = 0;
    float m_reactor_output = 1000;
    float m_tri[tri_count] = {1.0f / 3, 1.0f / 3, 1.0f / 3};
    float m_tri_shown[tri_count] = {1.0f / 3, 1.0f / 3, 1.0f / 3};
    bool m_reactor_settled = false;
    bool m_tri_near[tri_count] = {};
    float m_tri_fast[tri_count] = {1.0f / 3, 1.0f / 3, 1.0f / 3};
    float m_marker[3] = {-1, -1, 0};
    KcSubsim* m_p_shown = nullptr;
    float m_column_alpha = 0;
    sColumn m_column;
};
