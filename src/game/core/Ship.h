#pragma once

#include "engine/gui/Geometry.h"
#include "engine/utils/Random.h"
#include "game/ai/Pilot.h"
#include "game/core/ThrusterSim.h"

class KcFont;
class qcActiveSensor;
class qcAutorepair;
class qcCapsuleDrive;
class qcCPU;
class qcSensor;
class qcSensorDisruptor;
class qiContactList;
class qcDrive;
class qcReactor;
class qcThrusters;
class qcAIPilot;
class qcShipMemento;
class qiShipSystem;

// A ship: a thruster sim flown by a pilot through its yoke, carrying ship
// systems that share its per-tick budgets of power, repair and heat.
class qcShip : public qiThrusterSim
{
    KM_DECLARE_CLASS(qcShip);
    KM_DECLARE_PROPERTIES()

public:
    // How a weapon link fires: one weapon after another, or all at once.
    enum eLinkingMode : unsigned
    {
        LM_Unlinked,
        LM_Salvo
    };

    // The avatar's animation channels that show the thrusters at work.
    static const char* const channel_names[8];

    qcShip();
    // The properties and the linking set-up; everything else as in a new
    // ship, with the systems set up.
    qcShip(const qcShip& other);
    // Everything but the pilot, which each ship keeps (it owns an AI pilot).
    qcShip& operator=(const qcShip& other);
    ~qcShip() override;

    KcObject* Clone() const override { return new qcShip(*this); }
    bool Load(const KcINIFile& ini) override;
    void Think(float dt) override;
    // Carried on an AI leader's LDS trolley: loosely, adding nothing to it.
    bool IsWeaklyParented() const override;
    void Simulate(float dt) override;
    float Brightness() const override;
    void SetupSystems() override;

    virtual KcRandom& RandomGenerator() { return m_random; }

    // ---- Network (ShipNetwork.cpp) ----
    // The memento carries the yoke besides the engine's state.
    KiSimMemento* CreateMemento() const override;
    void UpdateMemento(KiSimMemento& memento) const override;
    void RecallMemento(const KiSimMemento& memento) override;
    // The pilot, its skill and the weapons power-ups added.
    void WriteCreatePacket(KcBitArchive& archive) override;
    void ReadCreatePacket(KcBitArchive& archive) override;
    // The yoke as it changed since the memento, and the pilots' orders.
    unsigned WriteUpdatePacket(KcBitArchive& archive, KiSimMemento& sent, bool& complete) const override;
    void ReadUpdatePacket(KcBitArchive& archive, float time) override;

    // ---- Pilot and yoke ----
    qiPilot* Pilot() const { return m_p_pilot; }
    // The pilot when the AI flies the ship, else null.
    qiPilot* AIPilot() const;
    // The pilot when it is the game's AI pilot class, else null; kept as
    // the pilot changes.
    qcAIPilot* GameAIPilot() const { return m_p_ai_pilot; }
    // The AI pilot's steering; null without one.
    qcAITarget* AITarget() override;
    const qcAITarget* AITarget() const override;
    // Records in the steering the most urgent predicted collision with the
    // other sim, at `offset` from this ship.
    void OnPotentialCollision(const KiSim& other, const tVector& offset) override;
    // Detaches the current pilot first; the ship owns an AI pilot.
    void AttachPilot(qiPilot* pilot);
    void DetachPilot();
    const qiPilot::sYoke& Yoke() const { return m_yoke; }
    qiPilot::sYoke& Yoke() { return m_yoke; }
    // The player's list while the player flies the ship, else the ship's own
    // while a pilot does; null without a pilot.
    qiContactList* ContactList() const { return m_p_contact_list; }
    bool IsAIDisabled() const { return m_ai_disabled; }
    void SetAIDisabled(bool disabled) { m_ai_disabled = disabled; }
    void EnableDrift(bool drift) { m_drifting = drift; }
    bool IsDrifting() const { return m_drifting; }
    // A list the ship does not own, for a ship flown without a pilot.
    void SetContactList(qiContactList* list) { m_p_contact_list = list; }

    // ---- Plain state ----
    float Threat() const;
    bool HasRemoteProtocols() const { return m_remote_protocols; }
    void SetRemoteProtocols(bool offered) { m_remote_protocols = offered; }
    int CargoSpace() const { return m_cargo_space; }
    float MinimumBrightness() const { return m_min_brightness; }
    // The share of the thrust that brightens the ship; none do.
    float ThrusterRatio() const { return 0; }
    unsigned LastFireTarget(bool clear);
    void SetLastFireTarget(unsigned id);
    bool HasFired(bool clear);
    eLinkingMode WeaponLinkingMode() const { return m_linking_mode; }
    // Only with weapon-linking hardware.
    void SetWeaponLinkMode(eLinkingMode mode);
    bool WeaponLinkingHardware() const { return m_linking_hardware; }
    // Weapons of one class that share a name are linked; every link goes.
    void LinkWeapons();
    void UnlinkWeapons();
    // Rounds of missile magazines, and the other weapons.
    void CountWeapons(unsigned& missiles, unsigned& weapons);
    void SetWeaponLinkingHardware(bool fitted) { m_linking_hardware = fitted; }

    // ---- Budgets ----
    // Power and repair stay within 0..max_budget; a request grants at most
    // what is left.
    void AddPower(float x);
    float UsePower(float x);
    void AddRepairRate(float x);
    float UseRepairRate(float x);
    void AddHeatRate(float x) { m_heat_rate += x; }
    void AddHeat(float x) { m_internal_heat += x; }
    void AddExternalHeat(float x) { m_external_heat += x; }
    void ResetHeat();
    float PowerLeft() const { return m_power; }
    float RepairRateLeft() const { return m_repair_rate; }
    float HeatRate() const { return m_heat_rate; }
    float InternalHeat() const { return m_internal_heat; }
    float ExternalHeat() const { return m_external_heat; }
    float TotalHeat() const { return m_internal_heat + m_external_heat; }

    // ---- Systems: the first of each kind among the subsims, or null ----
    qcThrusters* Thrusters() const { return m_p_thrusters; }
    qcDrive* Drive() const { return m_p_drive; }
    qcCapsuleDrive* CapsuleDrive() const { return m_p_capsule_drive; }
    qcReactor* Reactor() const { return m_p_reactor; }
    qcCPU* CPU() const { return m_p_cpu; }
    qcAutorepair* Autorepair() const { return m_p_autorepair; }
    qcSensor* Sensor() const { return m_p_sensor; }
    qcActiveSensor* ActiveSensor() const { return m_p_active_sensor; }
    qcSensorDisruptor* SensorDisruptor() const { return m_p_sensor_disruptor; }
    // A computer is fitted with the program installed, working or not.
    bool HasProgram(unsigned program) const;

    static float HeatDamageThreshold() { return m_heat_damage_threshold; }
    // What efficiency e leaves of three axes that fail one after another:
    // the first fades as e falls from 13/16 to 5/8, the second to 7/16, the
    // last to 1/4.
    static void Degrade(float e, float& first, float& second, float& last);

    // ---- Developer pages ----
    // How each faction feels about each other, as coloured dots.
    static void DrawFactionInfo(KcFont* font);
    // Name, class and id of a live object, else "None (0)".
    static void DrawOID(KcFont* font, const KcPoint<float>& point, unsigned id);

    static constexpr float max_budget = 100000.0f;
    static constexpr float m_proximity_warning_time = 4.0f;
    // By sim type: whether an AI ship steers clear of such sims.
    static const bool m_should_avoid[qiSim::T_Count];

    // ---- Damage, heat and disruption (ShipDamage.cpp) ----
    // Friendly attackers are not recorded; a point-defence system may stop
    // an ordinary hit, and a hit may strike the systems near it and others
    // at random.
    float ApplyWeaponDamage(float damage, float penetration, const tPosition& point, const tVector& direction,
                            const qiSim& weapon, unsigned attacker, eDamageSource source) override;
    void OnKilled() override;
    bool IsFriendly(qiSim& other) const;
    // Can only lengthen a disruption; without an avatar only the timer runs.
    void Disrupt(float time, bool lda_only);
    void EndDisruption();
    bool IsDisrupted() const { return m_disruption_time > 0; }
    float DisruptionTime() const { return m_disruption_time; }
    virtual void OnBeginDisruption(bool lda_only);
    virtual void OnEndDisruption();

protected:
    // The pilot's demands turned into thrust, as far as the systems allow.
    void Fly(float dt);
    // Body-frame force and torque, degraded by the efficiencies of the
    // thrusters and drive, then applied and shown on the avatar.
    void ApplyThrusterBurns(tVector force, tVector torque);
    // Resets the budgets, simulates the systems in subsim order, repairs
    // the hull and moves the heat stores, once a tick.
    void SimulateSystems(float dt);
    bool FollowSubsim(KcSubsim& subsim, bool fitted) override;

private:
    bool IsFlownByHand() const;
    void ShapeHandThrust(tVector& force, bool velocity_control) const;
    void ApplyDirectThrustFloor(tVector& force, float limit) const;
    void SetAvatarChannels(const tVector& force, const tVector& torque);
    float SpeedChannel() const;
    void AttachAIPilot();
    void AttachPlayerPilot();
    void AddThrusterStandIn();
    // How ordering moved the systems: not at all, only one (from an index
    // to another), or more.
    struct sReorder
    {
        enum eKind
        {
            RK_None,
            RK_One,
            RK_Many
        };
        eKind m_kind = RK_None;
        unsigned m_from = 0;
        unsigned m_to = 0;
    };

    void FindSystems(bool& all_systems);
    // Each slot with the first system, in the present order, that could
    // fill it.
    template<class F>
    void ForEachSlot(F each);
    void FindFirstCandidates();
    void NoteFirstCandidates(const sReorder& reorder);
    void FollowFitted(KcSubsim& subsim);
    void FollowRemoved(const KcSubsim& subsim);
    void LinkActiveSensor();
    // What the sensor systems and a stealthy computer change.
    float SystemsBrightness() const;
    sReorder OrderSystems();
    sReorder PlaceMisplaced(unsigned placed);
    void NoteLastSubsim();
    void ClampSessionVelocity();
    // Counts the disruption down and ends it when its time runs out.
    void CountDownDisruption(float dt);

    // ShipNetwork.cpp.
    void WriteYoke(KcBitArchive& archive, qiPilot::sYoke& sent, bool complete) const;
    // False when a value is no number; the values read go into yoke.
    bool ReadYoke(KcBitArchive& archive, qiPilot::sYoke& yoke) const;
    // The server's copy of a client's ship takes the client's packet whole
    // or not at all.
    void ReadClientUpdate(KcBitArchive& archive, float time, float brightness);
    void WriteAIStatus(KcBitArchive& archive) const;
    void WriteProxyAIStatus(KcBitArchive& archive, const qcAIPilot& pilot) const;
    void ReadAIStatus(KcBitArchive& archive);
    void ApplyAIStatus(unsigned mode, qiSim* target);
    void WriteAIBotStatus(KcBitArchive& archive, const qcAIPilot& pilot) const;
    void ReadAIBotStatus(KcBitArchive& archive);
    qcAIPilot& EnsureAIPilot() const;
    void ReadPowerUps(KcBitArchive& archive);
    void MarkPowerUpMounts(KcSubsim*& first, KcSubsim*& second);
    bool ReadsPlayerShipPosition() const;

    void CheckReaction(qiSim* attacker);
    void RecordAttacker(unsigned attacker);
    // False when a point-defence system stops the shot.
    bool PassesPointDefence(const tPosition& point, const tVector& direction, const qiSim& weapon);
    void StrikeSystems(float damage, float taken, const tPosition& point, const tVector& direction,
                       const qiSim& weapon);
    unsigned NearestSubsim(const tVector& body_point, unsigned start);
    // The share of the system's maximum dealt; 0 when it was not struck.
    float Strike(KcSubsim* subsim, float scale, float taken);
    void ShowSystemDamage(float worst_share, const tVector& body_point, const tVector& direction, const qiSim& weapon);
    void RepairHull(float dt);
    void ExchangeHeat(float dt);
    void DamageByHeat();

    float m_threat = 0;
    bool m_drifting = false;
    bool m_remote_protocols = false;
    int m_cargo_space = 0;
    KcRandom m_random;
    qiPilot* m_p_pilot = nullptr;
    // The pilot as the AI's, or null: looked up once when it comes aboard,
    // as every update packet asks.
    qcAIPilot* m_p_ai_pilot = nullptr;
    qiContactList* m_p_contact_list = nullptr;
    bool m_ai_disabled = false;
    float m_power = 0;
    float m_repair_rate = 0;
    float m_heat_rate = 0;
    float m_internal_heat = 0;
    float m_external_heat = 0;
    qcThrusters* m_p_thrusters = nullptr;
    qcDrive* m_p_drive = nullptr;
    qcCapsuleDrive* m_p_capsule_drive = nullptr;
    qcCPU* m_p_cpu = nullptr;
    qcReactor* m_p_reactor = nullptr;
    qcAutorepair* m_p_autorepair = nullptr;
    qcSensor* m_p_sensor = nullptr;
    qcActiveSensor* m_p_active_sensor = nullptr;
    qcSensorDisruptor* m_p_sensor_disruptor = nullptr;
    // A slot takes the first system that could fill it when the set-up
    // starts, before the systems are put in order.
    qiShipSystem* m_first_candidates[9] = {};
    // The last subsim when the set-up ended: a removal puts it in the
    // place of the one removed.
    KcSubsim* m_p_last_subsim = nullptr;
    // Subsims that are no ship systems: while there are any, the systems
    // keep the order they were fitted in.
    unsigned m_foreign_subsims = 0;
    float m_disruption_time = 0;
    qiPilot::sYoke m_yoke;
    unsigned m_last_fire_target = 0;
    bool m_has_fired = false;
    eLinkingMode m_linking_mode = LM_Unlinked;
    bool m_linking_hardware = false;
    float m_min_brightness = 0;

    static float m_heat_gain_factor;
    static float m_heat_loss_factor;
    static float m_heat_damage_threshold;
    static float m_heat_damage_rate;
    static float m_critical_chance_scale;
    static float m_critical_damage_scale;
    static float m_criticals_per_impact;
};
