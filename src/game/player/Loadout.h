#pragma once

#include <memory>
#include <vector>

#include "engine/resources/INIFile.h"
#include "engine/utils/Array.h"
#include "engine/utils/List.h"
#include "engine/utils/Map.h"
#include "engine/utils/Value.h"
#include "game/core/Singleton.h"
#include "game/systems/WeaponLink.h"

class KcFont;
class KcSubsim;
class qcMountPoint;
class qcCPU;
class qcLoadoutCustomiseScreen;
class qcMissileLauncher;
class qcShip;

// The single record of how the player's ship is fitted out: which of the five
// player ship types is flown, the loadout chosen for each, and the current
// ship's loadout template (a copy of the ship type's template whose subsims
// name what sits on every mount point) with what was fitted to it. Fitting
// takes items out of the inventory; emptying the ship puts them all back.
class qcLoadout : public qcSingleton<qcLoadout>
{
    // The screen refits the record entry by entry, as the preset
    // calculation does.
    friend class qcLoadoutCustomiseScreen;

public:
    enum eShip : unsigned
    {
        S_CommandSection = 0,
        S_Tug = 1,
        S_FastAttackShip = 2,
        S_HeavyCorvette = 3,
        S_SeaWren = 4,
        ship_count = 5
    };

    enum eLoadout : int
    {
        L_None = 0,
        L_Standard = 1,
        L_Assault = 2,
        L_Stealth = 3,
        L_ECM = 4,
        L_Custom = 5,
        loadout_count = 6
    };

    // The systems without which the ship may not launch, one bit each.
    enum eVitalSystem : int
    {
        VS_HeatSink = 1,
        VS_Drive = 2,
        VS_Thrusters = 4,
        VS_PassiveSensors = 8,
        VS_LDSDrive = 16,
        all_vital_systems = 31
    };

    // Cargo types with a fixed role in the loadout.
    static constexpr int turret_fighter_cargo = 474;
    static constexpr int remote_fighter_cargo = 475;
    static constexpr int weapon_link_cargo = 555;

    struct sIdName
    {
        int m_id = L_Standard;
        KcString m_name;
    };

    struct sPropertyOverride
    {
        KcString m_name;
        KcValue m_value;
    };

    using tSubsims = KcArray<KcSubsim*>;

    static const KcString m_template_ini[ship_count];
    static const KcString m_template_names[ship_count];
    static const KcString m_system_priority_ini[loadout_count];
    // Exchanged every time the ship is emptied.
    static KcString m_turret_fighter_names[2];
    static const KcString m_missile_categories[7];
    static constexpr int m_turret_fighter_cannon_index = 0;
    static constexpr int m_turret_fighter_launcher_index = 8;
    static constexpr int m_turret_fighter_num_subsims = 9;

    // Builds the template subsims of every ship type, without avatars.
    qcLoadout();
    virtual ~qcLoadout();
    qcLoadout(const qcLoadout&) = delete;
    qcLoadout& operator=(const qcLoadout&) = delete;

    eShip Ship() const { return m_ship; }
    bool LoadoutActive() const { return m_loadout_active; }
    unsigned UnusedInternalCargoSlots() const { return static_cast<unsigned>(m_unused_internal_cargo_slots); }
    bool RemoteFighterMounted() const { return m_remote_fighter_mounted; }
    // Nothing goes back to the inventory.
    void RemoveRemoteFighter() { m_remote_fighter_mounted = false; }
    int Cargo() const { return m_cargo; }
    void SetCargo(int type) { m_cargo = type; }
    // None when the current ship has no entry (a loaded record may lack it).
    eLoadout CurrentLoadout() const;
    // Both empty outside the five ship types.
    const KcString& ShipName(eShip ship) const;
    KcString ShipTypeName(eShip ship) const;

    // True at once for the current ship, even one no longer owned; false,
    // changing nothing, for a ship type that does not exist or is not owned.
    // Otherwise empties the ship and applies the choice recorded for the new
    // one.
    bool SetShip(eShip ship);
    // Empties the ship, records the choice for the current ship and, for
    // one of the four presets, fits the ship from it.
    void CalculateLoadout(eLoadout preset);
    // All five vital systems fitted, by the recorded bits or, failing them,
    // by the classes of the fitted subsims.
    bool GoodToGo() const;

    // The customisation screen over this record, made on first use and
    // gone with the record, so the scripts' screen never outlives it.
    qcLoadoutCustomiseScreen& CustomiseScreen();

    // The saved game's record. Loading reads into a fresh record and takes it
    // only when it is whole and consistent (a known ship type, magazines and
    // pylons among the fitted subsims), then rebuilds the fitted subsims from
    // the loaded template; otherwise nothing changes.
    void Serialise(KcArchive& archive);

    // Deletes the array's subsims and makes one per "Subsims"/"template"
    // value of the template, null where a value names nothing.
    static void CreateSubsimsArray(tSubsims& subsims, const KcINIFile& ini);
    // The same from the template at the URL; a missing file leaves the array
    // as it was.
    static void CreateSubsimsArray(tSubsims& subsims, const KcString& url);

    // ---- preset loadout calculation ----
    enum eCheckAmmoConstraint : int
    {
        CAC_WholeCapacity = 0,
        CAC_OneRound = 1
    };

    // A mount of the ship while a loadout is calculated: a copy of its mount
    // point, null once the mount went to a turret fighter, and its subsim
    // index in the loadout template.
    struct sMountPoint
    {
        const qcMountPoint* m_mount_point = nullptr;
        unsigned m_index = 0;
    };

    // The values of the key in the standard preset, whatever preset the ship
    // has; empty when the section or the key is missing.
    KcArray<KcString> Priorities(const KcString& section, const KcString& key) const;
    // Units held of the cargo type the template is.
    static unsigned NumberOfCargoInInventory(const KcString& url);
    // Fits the system on the mount, taking one of the cargo type from the
    // inventory and cost cargo slots; always true.
    bool AddShipSystem(const sMountPoint& entry, int cargo_type, const KcString& url, int cost);
    void AddSystemUpgrade(const sMountPoint& entry, int cargo_type, const KcString& url, int cost);
    void AddShipUpgrade(int cargo_type, const KcString& url);
    // Rounds available for a slug thrower or magazine of the template: all
    // its capacity, or one round; any other subsim (or none) passes.
    bool CheckAmmo(const KcString& url, const KcSubsim* subsim, eCheckAmmoConstraint constraint) const;
    // Whether the free cargo slots take what the system, or the upgrade on
    // the system (a temporary it changes), needs; cost becomes that need.
    bool CheckSystemCargoSpaceRequirement(const KcSubsim* subsim, int& cost) const;
    bool CheckUpgradeCargoSpaceRequirement(KcSubsim* system, const KcString& upgrade, int& cost) const;
    // The upgrade names the system's class or one it derives from.
    bool CheckUpgradeCompatibleWithSystem(const KcSubsim* system, const KcString& upgrade) const;

protected:
    using tMountPoints = KcList<sMountPoint>;
    using tMountPointCopies = std::vector<std::unique_ptr<qcMountPoint>>;

    // Fits the current, emptied ship from the preset and the inventory.
    void CalculatePresetLoadout(eLoadout preset);
    // The mount points among the fitted subsims, as copies the lists' owner
    // keeps: systems, and weapon and special mounts.
    void OrganiseMountPoints(tMountPoints& systems, tMountPoints& weapons, tMountPointCopies& copies) const;
    void AttachTFighters(tMountPoints& weapons);
    void UpgradeReactor(const KcINIFile& preset);
    void CalculateBestSystemsAndUpgrades(const tMountPoints& mounts, const KcINIFile& preset);
    void CalculateBestSystems(const tMountPoints& mounts, const KcINIFile& preset);
    void CalculateBestUpgrades(const tMountPoints& mounts, const KcINIFile& preset);
    void CalculateShipUpgrades(const KcINIFile& preset);
    void GeneratePylonMountpoints(const tMountPoints& weapons, tMountPoints& pylons, const KcINIFile& preset,
                                  tMountPointCopies& copies);
    void AddMissiles(const tMountPoints& mounts, const KcINIFile& preset);
    bool AddMissileMagazine(const KcString& url, unsigned launcher);
    // The first of the magazines that AddMissileMagazine takes.
    bool AddFirstMagazine(const KcArray<KcString>& magazines, unsigned launcher);
    void LoadComputerPrograms(const KcINIFile& preset);
    // At most one remote fighter, and only one the inventory gave.
    void LoadoutRemoteFighter();
    void LoadoutTurretFighters(const KcINIFile& preset);
    void LoadoutTurretFighterCannon(const KcINIFile& preset, unsigned fighter, unsigned index);
    bool AddTurretFighterCannonAmmo(unsigned fighter, const KcString& url, int index) const;
    void LoadoutTurretFighterMissiles(const KcINIFile& preset, unsigned fighter, unsigned index);
    bool AddTurretFighterMissileMagazine(unsigned fighter, const KcString& url);

    // The standard preset, source of Priorities.
    KcINIFile m_priority_ini;
    // ---- end of preset loadout calculation ----

    // Puts every fitted item back into the inventory and clears the loadout.
    void EmptyShip();
    // Whether the fitted subsim at the index was taken out of the inventory.
    bool CameFromInventory(unsigned index) const;
    void EmptyTurretFighters();
    // The ship is not read: the fighter's hull and cannon come from its slot.
    void EmptyTurretFighter(qcShip* ship, unsigned fighter);

    tSubsims m_template_subsims[ship_count];
    KcArray<sIdName> m_ship_loadouts;
    eShip m_ship = S_CommandSection;
    KcINIFile m_loadout_template;
    tSubsims m_fitted_subsims;
    KcArray<KcList<sPropertyOverride>> m_property_overrides;
    KcArray<KcList<KcString>> m_system_upgrades;
    KcArray<KcString> m_subsim_avatars;
    int m_cargo = -1;
    bool m_turret_fighter_present[2] = {false, false};
    KcINIFile m_turret_fighter_templates[2];
    KcList<KcString> m_programs;
    KcArray<KcList<int>> m_launcher_magazines;
    bool m_loadout_active = false;
    int m_vital_systems = 0;
    int m_unused_internal_cargo_slots = 0;
    int m_pylon_mountpoints[2] = {-1, -1};
    bool m_remote_fighter_mounted = false;
    int m_salvo_fire = 0;

    // ---- Building ships, rearming and stripping (LoadoutBuild.cpp) ----
public:
    // How complete a rearm was; 2 is never given.
    enum eRearmSuccess : int
    {
        RS_Complete = 0,
        RS_Partial = 1,
        RS_Nothing = 3,
        RS_NoneLacking = 4
    };

    // The cargo that holds a system template's rounds.
    struct sAmmoType
    {
        int m_ammo_type = -1;
        int m_pod_type = -1;
        int m_holds = 0;
    };

    // The weapons of one ship that share a name, in subsim order.
    struct sWeaponGroup
    {
        KcArray<qiWeapon*> m_weapons;
    };
    using tWeaponGroups = KcMap<KcString, sWeaponGroup>;
    using tShips = KcList<qcShip*>;

    // Rearmed, its weapons linked, the loadout active; null for an empty
    // loadout. The caller owns the ship.
    qcShip* CreatePlayerShip();
    // The turret fighters present, rearmed; the caller owns them.
    tShips CreateTurretFighters();

    // Changes the template entry and the fitted subsim together; an empty
    // null name keeps the entry's null.
    void SetLoadoutSubsim(unsigned index, const KcString& system_template, const KcString& null_name);
    // The fitted system at the index made afresh with its overrides and
    // upgrades; null past the fitted subsims. The caller owns it.
    KcSubsim* CreateShipSubsim(unsigned index) const;
    // The same system only to be read: the template's shared prototype when
    // nothing is applied to it, else one made afresh and held by `owned`.
    const KcSubsim* ShipSubsimToRead(unsigned index, std::unique_ptr<KcSubsim>& owned) const;
    void ApplySubsimPropertyOverrides(KcSubsim& subsim, unsigned index) const;
    void ApplySubsimModifiers(KcSubsim& subsim, unsigned index) const;
    // Same-named guns, beams and missile magazines fire together; nothing
    // for a null ship.
    void CreateWeaponLinks(qcShip* ship);

    // A template already registered keeps its entry.
    void RegisterAmmoType(const KcString& system_template);
    // Rounds held for more systems of the template beyond the capacity of
    // those fitted; 0 for an unregistered template.
    unsigned AvailableAmmo(const KcString& system_template) const;
    unsigned AmmoDrain(const KcString& system_template) const;
    // Breaks up pods until the rounds held reach the number wanted; the
    // rounds gained.
    static unsigned BreakUpPod(const KcString& ammo_template, unsigned wanted);
    static int AddExtraAmmoToSystem(int lacking, KcSubsim& system, eRearmSuccess& result);
    eRearmSuccess RearmFromRusk(qcShip* ship);
    // The fraction of each capacity is supplied whether or not the
    // inventory holds it.
    eRearmSuccess RearmFromThirdParty(qcShip* ship, float fraction);
    // The rounds left and a linking hardware per gun link go back; the
    // loadout is no longer active.
    void StripShip(qcShip* ship);
    // The fighters that came back (null entries passed over); a present
    // fighter that did not gives back its cannon and its pylon.
    void StripTurretFighters(const tShips& fighters);
    void RemoveTurretFighters();

protected:
    qcShip* CreateShipFromINIFiles() const;
    // A launcher's magazines of one template become one of their summed
    // capacity; by_index holds the ship's subsim made from each entry.
    void CollapseShipMagazines(qcShip* ship, const tSubsims& by_index) const;
    void ChangeEmptyTurretMountpointsToDockPorts(qcShip* ship) const;
    void RemoveSingleInstancesOfWeapon(tWeaponGroups& groups) const;
    void DoLinkWeapons(qcShip* ship, tWeaponGroups& groups, qcWeaponLink::eLinkType link_type) const;
    tShips CreateTurretFightersFromINIs() const;
    qcShip* CreateTurretFighterFromINI(unsigned fighter) const;
    void ArmTurretFighters(const tShips& fighters);

    KcMap<KcString, sAmmoType> m_ammo_types;

private:
    // The slot whose name key the fighter bears; -1 for another name.
    static int TurretFighterSlot(const qcShip& fighter);
    static void ReturnRounds(qcShip& ship);
    // The pylon mount back at the index, whatever was fitted there returned.
    void RestorePylon(unsigned index, const KcString& null_name);
    // ---- The manifest and the debug table ----
public:
    // The manifest line of a template and the class its "Class"/"name"
    // names; also its name key and program id, so that a page made again
    // reads no template.
    struct sCacheInfo
    {
        KcString m_description;
        unsigned m_class_id = 0;
        KcString m_name;
        int m_program_id = 0;
    };

    // The HTML page of everything the loadout carries, every line anchored
    // (tarn_key) so that the customisation screen can scroll to it.
    KcString LoadoutDescription() const;
    // The developer's table of the record, drawn over the game.
    void RenderLoadoutDebugInfo() const;
    void VerifyLoadout() const {}
    // Set by the customisation screen while the focused choice lacks room.
    bool CargoSpaceWarning() const { return m_cargo_space_warning; }

    // Cached for the life of the loadout.
    sCacheInfo InfoFromINI(const KcString& ini) const;
    static bool INIRequiresCargoSpace(const KcString& ini);
    static KcString MakeUpgradeTag(unsigned subsim_id, const KcString& upgrade);
    static KcString MakeMissileTag(unsigned launcher_id, const KcString& magazine_name);
    static KcString MakeProgramTag(int program_id);
    static KcString MakeFighterMissileTag(int fighter, const KcString& magazine_name);
    static KcString RemoveSpaces(const KcString& text);

protected:
    void GenerateSystemDescriptions(KcString& propulsion, KcString& offensive, KcString& defensive,
                                    KcString& general) const;
    void GenerateSystemDescription(const KcSubsim& subsim, unsigned index, KcString& propulsion, KcString& offensive,
                                   KcString& defensive, KcString& general) const;
    void SystemDescription(const KcSubsim& subsim, unsigned index, KcString& out) const;
    void WeaponDescription(const KcSubsim& subsim, unsigned index, KcString& out) const;
    void AddMissileDescription(const qcMissileLauncher& launcher, unsigned index, KcString& out) const;
    void UpgradesDescription(unsigned index, KcString& out) const;
    // The loaded programs are the loadout's, whichever computer shows them.
    void CPUProgramDescription(const qcCPU& computer, KcString& out) const;
    void GenerateTurretFighterDescriptions(KcString& out) const;
    void GenerateShipUpgradeDescriptions(KcString& out) const;
    void GenerateCargoDescription(KcString& out) const;
    void RenderDebugLine(const KcString& text, unsigned& y) const;

    bool m_cargo_space_warning = false;
    mutable KcMap<KcString, sCacheInfo> m_info_cache{17};
    KcFont* m_p_debug_font = nullptr;
    // ---- end of the manifest and the debug table ----

private:
    struct sBare
    {};
    // The record alone, with no template subsims: what a load reads into.
    explicit qcLoadout(sBare);

    void SerialiseRecord(KcArchive& archive);
    bool IsConsistent() const;
    void TakeRecord(qcLoadout& loaded);
    static void DeleteSubsims(tSubsims& subsims);

    std::unique_ptr<qcLoadoutCustomiseScreen> m_p_customise_screen;
};

template<>
qcLoadout* qcSingleton<qcLoadout>::m_p_instance;
