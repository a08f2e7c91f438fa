#pragma once

#include "engine/gui/Geometry.h"
#include "engine/utils/Flags.h"
#include "engine/world/Subsim.h"

class KcFont;
class qcShip;

// A piece of equipment fitted to a ship. Every tick it draws power, repair
// and heat from its ship's budgets and turns what it got, and its health,
// into an efficiency that the concrete system works at.
class qiShipSystem : public KcSubsim
{
    KM_DECLARE_ABSTRACT_CLASS(qiShipSystem);
    KM_DECLARE_PROPERTIES()

    enum eType : unsigned
    {
        T_Propulsion,
        T_Offensive,
        T_Defensive,
        T_Unweighted,
        type_count
    };

    enum eFlag : unsigned
    {
        F_Destroyed = 0x1,
        F_Off = 0x2,
        F_Underpowered = 0x4,
        F_BelowZero = 0x8,
        F_Disrupted = 0x10,
        F_Switchable = 0x20,
        F_Connected = 0x40,
        F_NoSubTarget = 0x80,
        F_DestroyBelowZero = 0x100,
        F_Overheated = 0x200
    };
    static constexpr unsigned not_working_mask = 0x21f;

    qiShipSystem();
    // Starts unused, at full efficiency and without a failed shot.
    qiShipSystem(const qiShipSystem& other);
    qiShipSystem& operator=(const qiShipSystem& other) = default;

    bool Load(const KcINIFile& ini) override;

    virtual bool IsWorking() const { return m_flags.AreAllClear(not_working_mask); }
    virtual void TurnOff();
    // Back to on, the default of a switchable system.
    virtual void ResetOnOff();
    virtual float HeatRate() const { return m_heat_rate; }
    virtual void Connect(qcShip* ship);
    virtual void Disconnect(qcShip* ship);
    // Requires a connected ship; without one nothing happens.
    virtual void Simulate(float dt);
    // The developer line: the name, then bars of health, power drawn, usage
    // and efficiency. The point ends after them, where subclasses go on.
    virtual void DebugDisplay(KcFont* font, KcPoint<float>& point);

    const KcFlags& Flags() const { return m_flags; }
    KcFlags& Flags() { return m_flags; }
    bool IsDestroyed() const { return m_flags.IsSet(F_Destroyed); }
    bool IsSwitchable() const { return m_flags.IsSet(F_Switchable); }
    void TurnOn();
    bool IsOn() const { return m_flags.IsClear(F_Off); }
    void SetSwitchable(bool switchable) { m_flags.Set(F_Switchable, switchable); }
    void BeginDisrupt() { m_flags.Set(F_Disrupted); }
    void EndDisrupt() { m_flags.Clear(F_Disrupted); }

    float Power() const { return m_power; }
    float PowerDrain() const { return m_power_drain; }
    float MinimumEfficiency() const { return m_minimum_efficiency; }
    float MaxHeatRate() const { return m_heat_rate; }
    void SetHeatRate(float rate) { m_heat_rate = rate; }
    float HitPoints() const { return m_hit_points; }
    void SetHitPoints(float hit_points) { m_hit_points = hit_points; }
    float MaxHitPoints() const { return m_max_hit_points; }
    int CargoSpace() const { return m_cargo_space; }
    int Priority() const { return m_priority; }
    eType Type() const { return m_type; }
    bool IsLDSI() const { return m_ldsi; }
    bool IsAllowedInLDS() const { return m_ldsi; }
    void SetLDSi(bool ldsi) { m_ldsi = ldsi; }
    float Efficiency() const { return m_efficiency; }
    float Usage() const { return m_usage; }
    bool TriedAndFailedToFireLastTick() const { return m_tried_and_failed_to_fire; }
    void SetUsage(float usage);
    // The flag true does nothing; the game's callers pass false.
    void InflictDamage(float amount, bool flag);

    // The ship while connected, else null.
    qcShip* Ship() const;
    // With also_flown the ship the player flies by remote counts too.
    bool IsPlayer(bool also_flown) const;

    // ---- Power balance between the system types ----
    static float TRIPosition(eType type) { return m_tri_position[type]; }
    // Weights the player's systems by type; others have weight 1.
    float TRIWeight() const;
    static void SetTRIPosition(float propulsion, float offensive, float defensive);

protected:
    void SetPriority(int priority) { m_priority = priority; }
    void SetType(eType type) { m_type = type; }
    void SetTriedAndFailedToFire(bool failed) { m_tried_and_failed_to_fire = failed; }
    // A one-letter label and a bar of the share 0..1 in the colour, from the
    // point, which moves past them.
    static void DrawBar(KcFont* font, KcPoint<float>& point, const char* label, float share, float r, float g, float b);
    // The label and the room of a bar, without one.
    static void DrawBarLabel(KcFont* font, KcPoint<float>& point, const char* label, float r, float g, float b);
    // In white at the point, which stays.
    static void DrawText(KcFont* font, const KcPoint<float>& point, const KcString& text);
    // Marks the system destroyed and blows its avatar off the ship.
    void Destroy();

private:
    // The health 0..1; false when the system was destroyed on the way.
    bool Repair(float dt, float& health);
    // The share of the power demand granted.
    float DrawPower();
    void CapForHeat();
    void LogEvent(unsigned event) const;

    bool m_tried_and_failed_to_fire = false;
    float m_power = 0;
    float m_heat_rate = 0;
    float m_repair_rate = 0;
    float m_minimum_efficiency = 0;
    float m_hit_points = 0;
    float m_max_hit_points = 0;
    int m_cargo_space = 0;
    int m_priority = 0;
    eType m_type = T_Unweighted;
    KcFlags m_flags;
    qcShip* m_p_ship = nullptr;
    bool m_ldsi = false;
    float m_power_drain = 0;
    float m_usage = 0;
    float m_efficiency = 1;

    static float m_min_tri_weight;
    static float m_max_tri_weight;
    static float m_tri_position[type_count];
    static float m_tri_weights[type_count];
};
