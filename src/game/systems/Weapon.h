#pragma once

#include "engine/utils/Quaternion.h"
#include "game/systems/ShipSystem.h"

class KcObject;
class qcWeaponLink;

// A ship system that fires. It owns the whole firing sequence: who may fire
// it, at what, the common refusals, the firing solution, the shot and what
// follows it; subclasses supply readiness, the solution and the shot.
class qiWeapon : public qiShipSystem
{
    KM_DECLARE_ABSTRACT_CLASS(qiWeapon);
    KM_DECLARE_PROPERTIES()

    typedef KcGenericVector<float> tVector;
    typedef KcGenericVector<double> tPosition;
    typedef KcGenericUnitQuaternion<float> tQuaternion;

    enum eMode : unsigned
    {
        M_Locked,
        M_Player,
        M_Automatic
    };

    enum eFireChannel : unsigned
    {
        FC_Primary = 1,
        FC_Secondary,
        // Never takes its target from the ship's contact list.
        FC_Autonomous
    };

    enum eFireResult : unsigned
    {
        FR_Fired,
        FR_NotSelected,
        FR_Overheated,
        FR_NoPower,
        FR_NoEnergy,
        FR_Damaged,
        FR_Disrupted,
        FR_SwitchedOff,
        FR_Empty,
        FR_NoTarget,
        FR_Docked,
        FR_InLDS,
        FR_Locked,
        FR_NotReady
    };

    qiWeapon();
    // The muzzle and channel; the copy is the player's, unlinked and aimless.
    qiWeapon(const qiWeapon& other);
    qiWeapon& operator=(const qiWeapon& other) = default;

    bool Load(const KcINIFile& ini) override;
    void Simulate(float dt) override;

    virtual eFireResult AttemptToActivateWeapon(float dt);
    // Overrides call this first.
    virtual eFireResult IsReadyToFire() const;
    virtual float Range() const = 0;
    // Either a percentage of charge or a count of rounds.
    virtual void GetHUDInfo(bool& is_percentage, unsigned& value) const = 0;
    virtual tQuaternion InternalOrientation() const { return tQuaternion(1, 0, 0, 0); }
    virtual void SetExplicitNetworkFiring() { m_explicit_network_firing = true; }
    // The direction is in the muzzle's frame.
    virtual void Fire(const tVector& direction, const unsigned& target) = 0;
    // False refuses the shot.
    virtual bool ComputeFiringSolution(const KcObject* target, tVector& direction) const = 0;

    void SetMode(eMode mode) { m_mode = mode; }
    eMode Mode() const { return m_mode; }
    void SetTarget(unsigned id) { m_target = id; }
    eFireChannel FireChannel() const { return m_fire_channel; }
    void SetFireChannel(eFireChannel channel) { m_fire_channel = channel; }
    const tVector& FirePositionTranslation() const { return m_fire_translation; }
    void SetFirePositionTranslation(const tVector& translation) { m_fire_translation = translation; }
    // Euler angles in radians.
    const tVector& FirePositionRotation() const { return m_fire_rotation; }
    void SetFirePositionRotation(const tVector& rotation) { m_fire_rotation = rotation; }
    bool UseFirePositionTransformation() const { return m_use_fire_transformation; }
    void SetUseFirePositionTransformation(bool use) { m_use_fire_transformation = use; }
    bool IsLinked() const { return m_p_link != nullptr; }
    qcWeaponLink* Link() const { return m_p_link; }
    void SetLink(qcWeaponLink* link) { m_p_link = link; }
    bool ExplicitNetworkFiring() const { return m_explicit_network_firing; }

    // The object's place and motion relative to the muzzle, in its frame;
    // anything but a sim or subsim lies straight ahead.
    void FindLocalTarget(const KcObject* object, tVector& position, tVector& velocity) const;
    void FindWorldMuzzle(tPosition& position, tQuaternion& orientation) const;
    // An empty name or a model that does not load changes nothing.
    void MakeVisible(const KcString& model);
    void SwitchOffFireChannel();
    // Only the first failure of a run on the player's ship reaches the log.
    static void LogFireResult(qiShipSystem* system, eFireResult result);
    // The rotation of Euler angles (yaw about y, then x, then z), radians.
    static tQuaternion EulerRotation(const tVector& angles);

protected:
    // The avatar channel that shows the weapon firing.
    static constexpr const char* fire_channel = "fire";

    unsigned Target() const { return m_target; }
    // Stored energy as a percentage of the capacity, 0 without one.
    static unsigned EnergyPercentage(float energy, float capacity);
    // The player pilot's ship owns this system.
    bool IsOnPlayerPilotShip() const;
    // False while no class of the name is registered.
    bool IsKindOfClass(const char* class_name) const;
    // What a networked sim launches is its own on the wire too.
    static void ShareNetRole(const KiSim& own, KiSim& launched);

private:
    // Steps 2 and 3 of an attempt: the candidate target, null for none.
    eFireResult ChooseTarget(KcObject*& object);
    KcObject* ContactTarget() const;
    // Decoys and point defence leave the ship's last fire target alone.
    bool RecordsLastFireTarget() const;
    eFireResult Refusal() const;
    // False when an automatic weapon must not fire without a target.
    bool AimAt(KcObject*& object, tVector& direction);
    void RecordShot(const KcObject* object, unsigned target, bool from_network);
    void SendFireMessage(const KcObject* object, unsigned target) const;

    eMode m_mode = M_Player;
    eFireChannel m_fire_channel = FC_Primary;
    unsigned m_target = 0;
    tVector m_fire_translation{0, 0, 0};
    tVector m_fire_rotation{0, 0, 0};
    bool m_use_fire_transformation = false;
    qcWeaponLink* m_p_link = nullptr;
    bool m_explicit_network_firing = false;
};
