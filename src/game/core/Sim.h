#pragma once

#include "engine/utils/Array.h"
#include "engine/utils/Matrix.h"
#include "engine/utils/Rect.h"
#include "engine/world/Sim.h"
#include "game/core/CountedFeedback.h"

class KcFont;
class KcForceFeedback;
class KcModel;
class KiSurface;
class qcDockPort;
class qcFaction;

// The game's base of everything that lives in a world: a sim type, sensor
// visibility, a faction, hit points with armour, the kill and explosion
// sequence, contact damage and the sim's side of docking.
class qiSim : public KiSim
{
    KM_DECLARE_CLASS(qiSim);
    KM_DECLARE_PROPERTIES()

    enum eSensorType : unsigned
    {
        ST_Default = 4
    };

    enum eType : unsigned
    {
        T_None,
        T_Star,
        T_Planet,
        T_Nebula,
        T_Waypoint,
        T_LagrangePoint,
        T_Probe,
        T_Weapon,
        T_Missile,
        T_Mine,
        T_Dolly,
        T_Asteroid,
        T_CargoPod,
        T_Gunstar,
        T_Station,
        T_Sporeship,
        T_Drone,
        T_Grapnel,
        T_CommandSection,
        T_Utility,
        T_Passenger,
        T_Fighter,
        T_Tug,
        T_Warden,
        T_Interceptor,
        T_Corvette,
        T_Freighter,
        T_Destroyer,
        T_Cruiser,
        T_Carrier,
        T_Alien,
        T_PowerUp,
        T_Count
    };

    enum eDamageSource : unsigned
    {
        DS_Weapon,
        DS_WeaponBypassingShields,
        DS_Blast,
        DS_Heat,
        DS_Collision,
        DS_Catastrophic
    };

    enum eExplosion : unsigned
    {
        E_Normal
    };

    // One model node of the avatar's tree, for surface points.
    struct sModelData
    {
        KcModel* m_p_model = nullptr;
        KcGenericMatrix4x4<float> m_world_transform{KIdentity};
        KcGenericMatrix3x3<float> m_world_orientation{KIdentity};
    };

    typedef KcCompactArray<qcDockPort*> tDockPortArray;
    typedef KcCompactArray<sModelData> tModelArray;

    qiSim();
    qiSim(const qiSim& other);
    qiSim& operator=(const qiSim& other) = default;
    ~qiSim() override;

    KcObject* Clone() const override { return new qiSim(*this); }
    bool Load(const KcINIFile& ini) override;
    void Destroy() override;
    void Simulate(float dt) override;
    bool ProcessContact(KiSim& other, const tPosition& point, const tVector& normal) override;
    void OnCollision(KiSim& other, const tPosition& point, const tVector& normal) override;
    KiSimMemento* CreateMemento() const override;
    void WriteCreatePacket(KcBitArchive& archive) override;
    void ReadCreatePacket(KcBitArchive& archive) override;

    virtual float Brightness() const { return m_brightness; }
    // The damage taken after armour.
    virtual float ApplyWeaponDamage(float damage, float penetration, const tPosition& point, const tVector& direction,
                                    const qiSim& weapon, unsigned attacker, eDamageSource source);
    virtual void ApplyDamage(float amount, eDamageSource source);
    virtual void OnKilled();
    // True when the sim is to be destroyed at once.
    virtual bool OnExplode();
    virtual bool IsAntimatterBasedWeapon() const { return false; }
    virtual qcDockPort* FindFreeDockPort(qcDockPort* port);
    virtual bool DockedTo(const qcDockPort* port);
    virtual bool IsDockedTo(const qiSim* other, bool root);
    virtual void OnDock(qiSim* other);
    virtual void OnFree(qiSim* other);
    // The next sub-target after the index among the children (and, once ship
    // systems exist, the systems); 0 with the index -1 past the last.
    virtual unsigned CycleSubTarget(int& index);
    // Developer pages, in developer mode: the sim's state from the point
    // (which is left below it), and its ship systems with the hull.
    virtual void DrawDebugInfo(KcFont* font, KcPoint<float>& point, unsigned page) const;
    void DrawSystemsInfo(KcFont* font);

    // ---- Type ----
    // 0 for an empty or unknown name; one pair of enclosing quotes is dropped.
    static eType Type(const KcString& name);
    static const char* TypeName(eType type);
    eType Type() const { return m_type; }
    void SetType(eType type) { m_type = type; }
    eSensorType SensorType() const { return m_sensor_type; }
    void SetSensorType(eSensorType type) { m_sensor_type = type; }
    const KcString& TypeName() const { return m_type_name; }

    // ---- Plain state ----
    bool VisibleToSensor() const { return m_visible_to_sensor; }
    void SetSensorVisibility(bool visible) { m_visible_to_sensor = visible; }
    // Visible to sensor, and always seen by the player's sensor while on.
    void ForceFullSensorVisibility(bool on);
    void SetBrightness(float brightness) { m_brightness = brightness; }
    bool IsMissionCritical() const { return m_mission_critical; }
    void SetMissionCritical(bool critical) { m_mission_critical = critical; }
    float HitPoints() const { return m_hit_points; }
    void SetHitPoints(float hit_points) { m_hit_points = hit_points; }
    float MaxHitPoints() const { return m_max_hit_points; }
    void SetMaxHitPoints(float hit_points) { m_max_hit_points = hit_points; }
    void AddHitPoints(float x);
    float Armour() const { return m_armour; }
    void SetArmour(float armour) { m_armour = armour; }
    bool IsIndestructible() const { return m_indestructible; }
    void SetIndestructible(bool indestructible) { m_indestructible = indestructible; }
    bool IsKilled() const { return m_killed; }
    void SetKilled(bool killed) { m_killed = killed; }
    bool IsSelfKilled() const { return m_self_killed; }
    float DockingPriority() const { return m_docking_priority; }
    void SetDockingPriority(float priority) { m_docking_priority = priority; }
    const KcString& DeathScript() const { return m_death_script; }
    bool IsCapsuleJumping() const { return m_capsule_jumping; }
    void SetCapsuleJumping(bool jumping) { m_capsule_jumping = jumping; }
    bool IsExploding() const { return m_explosion_time_left > 0; }
    float ExplosionTimeLeft() const { return m_explosion_time_left; }

    void SetLastAggressor(unsigned id);
    unsigned LastAggressor(bool clear);
    bool WasAttacked(bool clear);

    // The neutral faction of the table that existed when the sim was made,
    // until another is set; null when no table existed.
    qcFaction* Faction() const;
    // Null and the current faction are ignored.
    void SetFaction(qcFaction* faction);

    void Kill();
    // A planet, star or other fixed object of a star system.
    bool IsGeographyBased() const;
    // True when the player's pilot flies this sim.
    bool IsPlayerShip() const;
    // True when the player sits in this sim.
    bool IsPlayerTrueShip() const;
    void ConfigureWeaponsForAI(qiSim* target) { ConfigureWeapons(true, target, false); }
    void ConfigureWeaponsForPlayer() { ConfigureWeapons(false, nullptr, false); }
    void LockDownWeapons() { ConfigureWeapons(false, nullptr, true); }
    // Between world axes and this sim's own.
    tVector ToBodyFrame(const tVector& v) const;
    tVector ToWorldFrame(const tVector& v) const;

    // ---- Explosions ----
    void StartExplosion();
    void StopExplosion(eExplosion kind, bool destroy);
    // Of kind chosen by size, moving with this sim; also the blasts of its parts.
    void AddExplosion(float radius, const tPosition& position, const tQuaternion& orientation);
    // A new sim where this one is, at the velocity, in this sim's world; one
    // made by a sim in no world is deleted.
    void PlaceHere(KiSim* sim, const tVector& velocity) const;

    // ---- Surface points ----
    bool FindSurfacePoint(tVector& point, tVector& normal) const;
    bool FindSurfacePointNear(const tVector& near, float tolerance, tVector& point, tVector& normal) const;
    static void FindModels(const KiSceneNode& node, tModelArray& models);

    // ---- Docking ----
    unsigned DockPortCount() const { return m_dock_ports.Count(); }
    KcCompactArrayIterator<qcDockPort*> DockPorts() { return KcCompactArrayIterator<qcDockPort*>(m_dock_ports); }
    bool FindFreeDockPorts(const qiSim& other, qcDockPort** mine, qcDockPort** theirs, bool& compatible);
    bool IsDocked() const;
    bool IsDocking() const;
    bool IsDockingTo(const qiSim* other) const;
    bool Dock(qiSim* other);
    bool Undock(qiSim* other, bool flag, bool force);
    void Undock(bool flag, bool keep);

    static constexpr float m_min_radius_for_dramatic_explosion = 25.0f;
    static constexpr float m_explosion_length_scale = 1.0f / 30.0f;
    static constexpr float m_min_time_before_subexplosion = 0.2f;
    static constexpr float m_max_time_before_subexplosion = 0.8f;
    static constexpr float m_min_subexplosion_scale = 0.01f;
    static constexpr float m_max_subexplosion_scale = 0.12f;
    static const char* const m_type_names[T_Count];

protected:
    // Chooses each weapon's mode: locked, the player's for forward-facing
    // weapons of a player-configured sim, else automatic at the target.
    virtual void ConfigureWeapons(bool for_ai, qiSim* target, bool lock_down);
    void Integrate(float dt) override;
    void OnAttachSubsim(KcSubsim& subsim) override;
    void OnDetachSubsim(KcSubsim& subsim) override;
    void OnDetachChild(KiSim* child) override;
    void OnDetachFromParent(KiSim* parent) override;

    // Replaced by the extents of a hull collider's box when there is one.
    bool CheckDimensions(float& length, float& width, float& height) const;
    static float CalculateRadius(float a, float b, float c);

    // The shared hit effect, played for the player's ship; it lives while
    // any sim does.
    static KcForceFeedback* HitEffect() { return m_hit_effect.Effect(); }
    // False, with the error recorded, when a loaded number is not finite.
    bool RequireFinite(bool finite) const;
    // The principal moments of a solid box about its centre.
    static tVector BoxInertia(float mass, float length, float width, float height);
    // False, with the error recorded, when the sim's radius or the box's mass
    // or moments overflow single precision: such a box has no usable mass.
    bool RequireUsableBox(float mass, const tVector& inertia) const;

private:
    bool IsRamTaken(KiSim& other, const tPosition& point, const tVector& normal);
    void SetSensorOverride(bool on);
    void FindDockingPorts();
    void SetFactionQuietly(qcFaction* faction);
    static qcFaction* DefaultFaction();
    void LogDamageThresholds(float amount) const;
    void StepExplosion(float dt);
    void SubExplosion();
    void DoFinalExplosion(eExplosion kind, bool destroy);
    void DetachAndFlingChild(KiSim& child);
    void AddReactorShockwave();
    // Into the shared model array; false when there are none.
    bool CollectModels() const;
    static bool FindVertexNear(const sModelData& model, KiSurface& mesh, const tVector& local, float tolerance,
                               tVector& point, tVector& normal);
    bool FindDockport(const qcDockPort* port) const;
    void DrawNetworkLines(KcFont* font, KcPoint<float>& point) const;
    void DrawStateLines(KcFont* font, KcPoint<float>& point) const;
    static unsigned ScorePorts(const qcDockPort& a, const qcDockPort& b);
    static unsigned CountBits(unsigned bits);

    eSensorType m_sensor_type = ST_Default;
    eType m_type = T_Waypoint;
    bool m_visible_to_sensor = false;
    bool m_mission_critical = false;
    bool m_indestructible = false;
    bool m_killed = false;
    bool m_self_killed = false;
    bool m_attacked = false;
    bool m_no_explode_fling_child = false;
    bool m_capsule_jumping = false;
    bool m_no_shockwave = false;
    unsigned m_last_aggressor = 0;
    float m_explosion_time_left = 0;
    float m_time_to_next_subexplosion = 0;
    float m_hit_points = 0;
    float m_max_hit_points = 0;
    float m_armour = 0;
    float m_brightness = 0;
    KcString m_type_name;
    float m_docking_priority = 0;
    KcString m_death_script;
    qcFaction* m_p_faction = nullptr;
    tDockPortArray m_dock_ports;

    static tModelArray m_models;
    // The hit rumble, held by every sim alive, copies too.
    static qcCountedFeedback m_hit_effect;
};
