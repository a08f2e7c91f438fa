/*
 * Turns the player's chosen loadout into flyable ships and settles the inventory afterwards. Each
 * record of the loadout (template entry, property overrides, upgrades, avatars, launcher
 * magazines) shares one subsim index, so a ship is loaded from an INI copy and its subsims are
 * matched back to those indices before anything is removed. Rounds then move from the inventory
 * into the systems, breaking pods when loose rounds run short, and weapon links are added last.
 * Stripping reverses this: the rounds left on a ship go back to the inventory, and the loadout
 * must be active for the player's ship to be stripped.
 */
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <memory>

#include "engine/resources/ResourceManager.h"
#include "engine/utils/Debug.h"
#include "engine/utils/NativeFileSystem.h"
#include "engine/world/ObjectTemplate.h"
#include "engine/world/Subsim.h"
#include "game/core/Ship.h"
#include "game/player/Inventory.h"
#include "game/player/Loadout.h"
#include "game/player/LoadoutSupport.h"
#include "game/systems/BeamProjector.h"
#include "game/systems/Cannon.h"
#include "game/systems/Magazine.h"
#include "game/systems/MissileLauncher.h"
#include "game/systems/MountPoint.h"
#include "game/systems/SlugThrower.h"
#include "game/systems/TurretShip.h"

namespace
{
// LoadShip appends this after the template's own entries, so it never shifts the index of a
// loadout record.
const char* const extra_weapon_mount = "ini:/subsims/mountpoints/medium_internal_weapon_mount";
const char* const universal_port = "ini:/subsims/dockports/universal_port";
const char* const universal_port_null = "lower_dockport";

// Counts come from templates and saved games: sums stay within an int.
int ClampedInt(std::int64_t value)
{
    return static_cast<int>(std::clamp<std::int64_t>(value, INT_MIN, INT_MAX));
}

int IntProperty(const KcObject& object, const char* name)
{
    return object.Property(name).Int(true);
}

// A test of class, where HasAmmoCounts is a test of properties. Emptying fighters, counting drain
// and returning rounds go by class; rearming goes by the properties.
bool HoldsRounds(const KcSubsim& subsim)
{
    return KObjectCast<qcSlugThrower>(&subsim) || KObjectCast<qcMagazine>(&subsim);
}

// Both properties are needed, because rearming works out the shortage as the maximum less the
// current count.
bool HasAmmoCounts(const KcSubsim& subsim)
{
    return subsim.IsProperty("ammo_count") && subsim.IsProperty("max_ammo_count");
}

KcString ProjectileTemplate(const KcSubsim& subsim)
{
    return subsim.IsProperty("projectile_template") ? subsim.Property("projectile_template").String() : KcString();
}

// The name is compared as written first, and only on a mismatch in its normalised form, so a
// template that spells a URL differently still matches. A URL that cannot be normalised counts as
// no match.
bool MadeFrom(const KcSubsim& subsim, const KcString& url)
{
    if (subsim.TemplateName() == url) {
        return true;
    }
    KcString normalised;
    return KcResourceManager::NormaliseRequest(url, normalised) && subsim.TemplateName() == normalised;
}

// The sim's subsim made from each of the first count entries of its
// template, null where an entry made none. The loader skips an entry that
// makes no subsim and stops at the first empty one, so the subsims after
// such an entry do not sit at its index; the records of that index are
// then not applied to them.
qcLoadout::tSubsims SubsimsByIndex(KiSim& sim, const KcINIFile& ini, unsigned count)
{
    qcLoadout::tSubsims by_index;
    const KiSim::tSubsimArray& subsims = sim.SubsimArray();
    // next moves on only when an entry matches. With entries A, B, C where B made nothing, the
    // ship holds A and C: A matches at 0, B is compared with C and gives null, then C is compared
    // with C and lands at index 2.
    unsigned next = 0;
    bool stopped = false;
    for (unsigned i = 0; i < count; ++i) {
        const KcString url = ini.NumberedString("Subsims", "template", i, KcString());
        // Once an empty entry is seen, the later ones get null too, even if they name a template,
        // since the loader never reached them.
        stopped = stopped || url.IsEmpty();
        KcSubsim* subsim = !stopped && next < subsims.Count() ? subsims[next] : nullptr;
        if (subsim && MadeFrom(*subsim, url)) {
            by_index.Add(subsim);
            ++next;
            continue;
        }
        // The null keeps the result exactly count entries long, so callers can index it with any
        // loadout index below count.
        by_index.Add(nullptr);
        KTrace(1, "Loadout: entry %u (\"%s\") made no subsim of the ship; its records are skipped\n", i,
               static_cast<const char*>(url));
    }
    return by_index;
}

// The ship's subsims of the class, removed and deleted.
template<class T>
void DeleteSubsimsOfClass(KiSim& sim)
{
    // The matches are gathered first because RemoveSubsim changes the array that the loop walks.
    KcArray<KcSubsim*> doomed;
    for (KcSubsim* subsim : sim.SubsimArray()) {
        if (KObjectCast<T>(subsim)) {
            doomed.Add(subsim);
        }
    }
    for (KcSubsim* subsim : doomed) {
        sim.RemoveSubsim(subsim);
        delete subsim;
    }
}

// A template loaded into a ship of the class, with the extra weapon mount
// appended; null when it does not load. n is the template's own count.
template<class T>
T* LoadShip(const KcINIFile& loadout_template, KcINIFile& ini, unsigned& n)
{
    // The caller's ini receives the copy and keeps it after loading: SubsimsByIndex needs the same
    // entries to match subsims to indices. The stored loadout template itself is not changed.
    ini = loadout_template;
    n = ini.CountNumber("Subsims", "template");
    // Entries count from 0, so n is the first free index: a template with 12 entries uses 0 to 11
    // and the extra mount goes in at 12. Callers loop up to n and so pass over it.
    ini.SetValue("Subsims", "template", n, extra_weapon_mount);
    T* ship = new T();
    if (!ship->Load(ini)) {
        delete ship;
        return nullptr;
    }
    return ship;
}

// The result after one system that lacked rounds got some of them (none,
// part or all).
void RecordSupply(qcLoadout::eRearmSuccess& result, int given, int lacking)
{
    // The result so far decides what a new outcome means. Full then none gives Complete, then
    // Partial; none then full gives Nothing, then Partial. Only a run of full supplies stays
    // Complete, and only a run of empty ones stays Nothing.
    if (given <= 0) {
        if (result == qcLoadout::RS_Complete) {
            result = qcLoadout::RS_Partial;
        } else if (result == qcLoadout::RS_NoneLacking) {
            result = qcLoadout::RS_Nothing;
        }
    } else if (given < lacking) {
        result = qcLoadout::RS_Partial;
    } else if (result == qcLoadout::RS_Nothing) {
        result = qcLoadout::RS_Partial;
    } else if (result == qcLoadout::RS_NoneLacking) {
        result = qcLoadout::RS_Complete;
    }
}

// Every system of the ship that keeps count of its rounds and lacks some
// gets what the supply gives it.
template<class Supply>
qcLoadout::eRearmSuccess RearmLacking(qcShip* ship, Supply supply)
{
    if (!ship) {
        return qcLoadout::RS_Nothing;
    }
    // Stays NoneLacking when no system was short, which tells a full ship apart from one that
    // could not be supplied.
    qcLoadout::eRearmSuccess result = qcLoadout::RS_NoneLacking;
    for (KcSubsim* subsim : ship->SubsimArray()) {
        if (!HasAmmoCounts(*subsim)) {
            continue;
        }
        const int max = IntProperty(*subsim, "max_ammo_count");
        const int ammo = IntProperty(*subsim, "ammo_count");
        // Worked out in 64 bits because a negative ammo_count would push the difference past an
        // int.
        const int lacking = ClampedInt(std::int64_t{max} - ammo);
        if (lacking > 0) {
            // The supply records its own outcome in result and returns the rounds to add; the
            // count on the subsim is written here and not by the supply.
            const int given = supply(*subsim, max, lacking, result);
            subsim->SetProperty("ammo_count", KcValue(ClampedInt(std::int64_t{ammo} + given)));
        }
    }
    return result;
}
}  // namespace

// ---- The loadout's subsims ----

void qcLoadout::SetLoadoutSubsim(unsigned index, const KcString& system_template, const KcString& null_name)
{
    m_loadout_template.SetValue("Subsims", "template", index, system_template);
    // With no null name given, the entry already stored for this index stays as it was.
    if (!null_name.IsEmpty()) {
        m_loadout_template.SetValue("Subsims", "null", index, null_name);
    }
    // Pads with nulls up to the index, so gaps read as "nothing fitted". Fitting index 5 into an
    // empty array leaves 0 to 4 null.
    while (m_fitted_subsims.Count() <= index) {
        m_fitted_subsims.Add(nullptr);
    }
    // The array owns its subsims, so the old one is freed here. A caller that needs its template
    // name must read it beforehand, as RestorePylon does.
    delete m_fitted_subsims[index];
    m_fitted_subsims[index] = KcSubsim::Create(system_template);
}

// Builds a fresh subsim as it would be on the ship, with overrides first and upgrades second, the
// same order as CreateShipFromINIFiles. The caller owns it; null means that nothing is fitted at
// the index or that its template made no subsim.
KcSubsim* qcLoadout::CreateShipSubsim(unsigned index) const
{
    if (index >= m_fitted_subsims.Count() || !m_fitted_subsims[index]) {
        return nullptr;
    }
    KcSubsim* subsim = KcSubsim::Create(m_fitted_subsims[index]->TemplateName());
    if (subsim) {
        ApplySubsimPropertyOverrides(*subsim, index);
        ApplySubsimModifiers(*subsim, index);
    }
    return subsim;
}

// A subsim with overrides or upgrades differs from its template, so one is built for the caller
// and held by owned; a plain one is read through TemplateSubsimToRead. The caller must keep owned
// alive while it uses the pointer. An index with nothing fitted gives null.
const KcSubsim* qcLoadout::ShipSubsimToRead(unsigned index, std::unique_ptr<KcSubsim>& owned) const
{
    const bool overridden = index < m_property_overrides.Count() && m_property_overrides[index].Count() != 0;
    const bool upgraded = index < m_system_upgrades.Count() && m_system_upgrades[index].Count() != 0;
    if (overridden || upgraded || index >= m_fitted_subsims.Count() || !m_fitted_subsims[index]) {
        owned.reset(CreateShipSubsim(index));
        return owned.get();
    }
    return TemplateSubsimToRead(m_fitted_subsims[index]->TemplateName(), owned);
}

void qcLoadout::ApplySubsimPropertyOverrides(KcSubsim& subsim, unsigned index) const
{
    if (index >= m_property_overrides.Count()) {
        return;
    }
    for (const sPropertyOverride& entry : m_property_overrides[index]) {
        subsim.SetProperty(entry.m_name, entry.m_value);
    }
}

void qcLoadout::ApplySubsimModifiers(KcSubsim& subsim, unsigned index) const
{
    if (index >= m_system_upgrades.Count()) {
        return;
    }
    // Upgrades are applied in list order, each reading its modifiers from its own template.
    for (const KcString& upgrade : m_system_upgrades[index]) {
        subsim.ReadModifiers(LoadTemplate(upgrade), "Properties");
    }
}

// ---- The player's ship ----

// The ship's parts come from a few folders, each listed once for the ship.
qcShip* qcLoadout::CreatePlayerShip()
{
    const KnFileSystemWin32::KcLookupScope lookup;
    qcShip* ship = CreateShipFromINIFiles();
    if (!ship) {
        return nullptr;
    }
    // Supplies the ship from the inventory before the weapon links join its subsims.
    RearmFromRusk(ship);
    const int fighters = (m_turret_fighter_present[0] ? 1 : 0) + (m_turret_fighter_present[1] ? 1 : 0);
    ship->AddUserProperty("turret_fighters", KcValue(fighters));
    CreateWeaponLinks(ship);
    // Arms StripShip, which does nothing until a ship has been built and clears this again.
    m_loadout_active = true;
    return ship;
}

// Builds the hull and systems without drawing on the inventory. The order matters: records are
// applied while by_index still matches the ship, then magazines are merged, the turret dock is
// replaced and the leftover mount points are deleted.
qcShip* qcLoadout::CreateShipFromINIFiles() const
{
    if (m_fitted_subsims.Count() == 0) {
        return nullptr;
    }
    KcINIFile ini;
    unsigned n = 0;
    qcShip* ship = LoadShip<qcShip>(m_loadout_template, ini, n);
    if (!ship) {
        return nullptr;
    }
    // Taken before any subsim is removed, since its pointers are what tie the loadout's indices to
    // the ship.
    const tSubsims by_index = SubsimsByIndex(*ship, ini, n);
    for (unsigned i = 0; i < n; ++i) {
        KcSubsim* subsim = by_index[i];
        if (!subsim) {
            continue;
        }
        ApplySubsimPropertyOverrides(*subsim, i);
        ApplySubsimModifiers(*subsim, i);
        qiWeapon* weapon = KObjectCast<qiWeapon>(subsim);
        if (weapon && i < m_subsim_avatars.Count() && !m_subsim_avatars[i].IsEmpty()) {
            weapon->MakeVisible(m_subsim_avatars[i]);
        }
        qcMissileLauncher* launcher = KObjectCast<qcMissileLauncher>(subsim);
        if (launcher && i < m_launcher_magazines.Count()) {
            for (int m : m_launcher_magazines[i]) {
                // Magazine indices refer to the same template entries, so those outside 0 to n - 1
                // are passed over.
                if (m >= 0 && static_cast<unsigned>(m) < n) {
                    launcher->AddMagazine(KObjectCast<qcMagazine>(by_index[m]));
                }
            }
        }
    }
    // Deletes merged magazines, so by_index may hold stale pointers after this call and must not
    // be read again.
    CollapseShipMagazines(ship, by_index);
    // Must come before the mount points are deleted, or the turret mount to be replaced would
    // already be gone.
    ChangeEmptyTurretMountpointsToDockPorts(ship);
    DeleteSubsimsOfClass<qcMountPoint>(*ship);
    if (Held(weapon_link_cargo) > 0) {
        ship->SetWeaponLinkingHardware(true);
        // m_salvo_fire holds the linking mode that StripShip saved from the last ship; a value
        // other than 1 starts the ship unlinked.
        ship->SetWeaponLinkMode(m_salvo_fire == 1 ? qcShip::LM_Salvo : qcShip::LM_Unlinked);
    }
    ship->SetupSystems();
    return ship;
}

// Merges magazines of the same template within one launcher's list into the first of them. Two
// magazines holding 8 of 8 become one with 16 of 16, and the second is deleted; a magazine of
// another template stays separate.
void qcLoadout::CollapseShipMagazines(qcShip* ship, const tSubsims& by_index) const
{
    KcArray<qcMagazine*> grouped;
    KcArray<qcMagazine*> set_aside;
    for (const KcList<int>& magazines : m_launcher_magazines) {
        // A new map for each launcher, so equal magazines that belong to different launchers are
        // not merged.
        KcMap<KcString, qcMagazine*> firsts;
        for (int m : magazines) {
            const unsigned index = static_cast<unsigned>(m);
            qcMagazine* magazine =
                m >= 0 && index < by_index.Count() ? KObjectCast<qcMagazine>(by_index[index]) : nullptr;
            const KcSubsim* fitted = index < m_fitted_subsims.Count() ? m_fitted_subsims[index] : nullptr;
            // A magazine listed twice counts once.
            if (!magazine || !fitted || std::find(grouped.begin(), grouped.end(), magazine) != grouped.end()) {
                continue;
            }
            grouped.Add(magazine);
            // Keyed by the loadout's fitted template. A new key starts out null, which marks the
            // first magazine of its kind.
            qcMagazine*& first = firsts[fitted->TemplateName()];
            if (!first) {
                first = magazine;
                continue;
            }
            first->SetAmmoCount(ClampedInt(std::int64_t{first->AmmoCount()} + magazine->AmmoCount()));
            first->SetProperty("max_ammo_count",
                               KcValue(ClampedInt(std::int64_t{IntProperty(*first, "max_ammo_count")} +
                                                  IntProperty(*magazine, "max_ammo_count"))));
            set_aside.Add(magazine);
        }
    }
    // Deletion waits until all lists are read, because by_index and grouped still hold these
    // pointers during the loop.
    for (qcMagazine* magazine : set_aside) {
        ship->RemoveSubsim(magazine);
        delete magazine;
    }
}

void qcLoadout::ChangeEmptyTurretMountpointsToDockPorts(qcShip* ship) const
{
    const KiSim::tSubsimArray& subsims = ship->SubsimArray();
    for (unsigned i = 0; i < subsims.Count(); ++i) {
        const qcMountPoint* mount = KObjectCast<qcMountPoint>(subsims[i]);
        if (mount && mount->Type() == dock_on_turret_type) {
            // Replaced in place at the same position, and only the first such mount; a ship
            // without one is left unchanged.
            ship->SetSubsim(i, universal_port, universal_port_null);
            return;
        }
    }
}

// ---- Weapon links ----

void qcLoadout::CreateWeaponLinks(qcShip* ship)
{
    // Groups weapons by name within three families (guns, beams, magazines) and links the groups
    // of two or more. Links are added only after the walk over the subsims, as adding them changes
    // that array.
    if (!ship) {
        return;
    }
    tWeaponGroups guns;
    tWeaponGroups beams;
    tWeaponGroups magazines;
    for (KcSubsim* subsim : ship->SubsimArray()) {
        qiWeapon* weapon = KObjectCast<qiWeapon>(subsim);
        tWeaponGroups* groups = nullptr;
        // Countermeasure magazines are turned away before the class tests below, so they never
        // join a magazine link.
        if (!weapon || KObjectCast<qcCounterMeasureMagazine>(weapon)) {
            continue;
        }
        if (KObjectCast<qcCannon>(weapon) || KObjectCast<qcSlugThrower>(weapon)) {
            groups = &guns;
        } else if (KObjectCast<qcMagazine>(weapon)) {
            groups = &magazines;
        } else if (KObjectCast<qcBeamProjector>(weapon)) {
            groups = &beams;
        } else {
            continue;
        }
        (*groups)[weapon->Name()].m_weapons.Add(weapon);
    }
    RemoveSingleInstancesOfWeapon(guns);
    RemoveSingleInstancesOfWeapon(beams);
    RemoveSingleInstancesOfWeapon(magazines);
    if (guns.Count() + beams.Count() + magazines.Count() == 0) {
        return;
    }
    DoLinkWeapons(ship, guns, qcWeaponLink::LT_Guns);
    DoLinkWeapons(ship, beams, qcWeaponLink::LT_Beams);
    DoLinkWeapons(ship, magazines, qcWeaponLink::LT_Magazines);
}

// A link needs at least two weapons: of two cannons with one name and a third with another, only
// the pair is linked. Keys are collected first so that the map is not changed while it is walked.
void qcLoadout::RemoveSingleInstancesOfWeapon(tWeaponGroups& groups) const
{
    KcArray<KcString> singles;
    for (const auto& group : groups) {
        if (group.m_value.m_weapons.Count() == 1) {
            singles.Add(group.m_key);
        }
    }
    for (const KcString& name : singles) {
        groups.Remove(name);
    }
}

void qcLoadout::DoLinkWeapons(qcShip* ship, tWeaponGroups& groups, qcWeaponLink::eLinkType link_type) const
{
    for (const auto& group : groups) {
        qcWeaponLink* link = new qcWeaponLink();
        link->SetLinkType(link_type);
        for (qiWeapon* weapon : group.m_value.m_weapons) {
            link->AddWeapon(*weapon);
        }
        // The link becomes one of the ship's subsims, which is how StripShip later finds the gun
        // links and returns their cargo.
        ship->AddSubsim(link);
    }
}

// ---- Turret fighters ----

qcLoadout::tShips qcLoadout::CreateTurretFighters()
{
    // The fighters are built with no rounds and then filled from the inventory, so the rounds they
    // carry have been taken out of stock.
    const tShips fighters = CreateTurretFightersFromINIs();
    ArmTurretFighters(fighters);
    return fighters;
}

// The list leaves out absent fighters and those that fail to load, so a position in it is not a
// slot number; TurretFighterSlot recovers the slot from the name.
qcLoadout::tShips qcLoadout::CreateTurretFightersFromINIs() const
{
    tShips fighters;
    for (unsigned fighter = 0; fighter < 2; ++fighter) {
        if (!m_turret_fighter_present[fighter]) {
            continue;
        }
        if (qcShip* ship = CreateTurretFighterFromINI(fighter)) {
            fighters.AddTail(ship);
        }
    }
    return fighters;
}

qcShip* qcLoadout::CreateTurretFighterFromINI(unsigned fighter) const
{
    if (fighter >= 2) {
        return nullptr;
    }
    KcINIFile ini;
    unsigned n = 0;
    qcTurretShip* ship = LoadShip<qcTurretShip>(m_turret_fighter_templates[fighter], ini, n);
    if (!ship) {
        return nullptr;
    }
    // This name is the only link from the ship back to its slot when it is stripped.
    ship->SetName(m_turret_fighter_names[fighter]);
    for (KcSubsim* subsim : SubsimsByIndex(*ship, ini, n)) {
        if (subsim && HoldsRounds(*subsim)) {
            // Drops the rounds the template supplies, so arming sees the full capacity as lacking
            // and charges it to the inventory.
            subsim->SetProperty("ammo_count", KcValue(0));
        }
    }
    DeleteSubsimsOfClass<qcMountPoint>(*ship);
    return ship;
}

void qcLoadout::ArmTurretFighters(const tShips& fighters)
{
    for (qcShip* fighter : fighters) {
        RearmFromRusk(fighter);
    }
}

// The first matching name wins, so the two stored names must differ. Gives -1 for a ship that is
// neither fighter.
int qcLoadout::TurretFighterSlot(const qcShip& fighter)
{
    for (int slot = 0; slot < 2; ++slot) {
        if (fighter.Name() == m_turret_fighter_names[slot]) {
            return slot;
        }
    }
    return -1;
}

void qcLoadout::StripTurretFighters(const tShips& fighters)
{
    bool returned[2] = {false, false};
    for (qcShip* fighter : fighters) {
        // The scripts pass null for a handle that is no ship.
        if (!fighter) {
            continue;
        }
        const int slot = TurretFighterSlot(*fighter);
        if (slot < 0) {
            return;
        }
        returned[slot] = true;
        ReturnRounds(*fighter);
    }
    KcArray<unsigned> pylons;
    // A ship number outside the known range falls back to the first ship's template.
    const tSubsims& template_subsims = m_template_subsims[m_ship < ship_count ? static_cast<unsigned>(m_ship) : 0u];
    for (unsigned i = 0; i < template_subsims.Count(); ++i) {
        const qcMountPoint* mount = KObjectCast<qcMountPoint>(template_subsims[i]);
        if (mount && mount->IsHardPoint() && mount->Hardpoint() == pylon_hardpoint) {
            pylons.Add(i);
        }
    }
    for (unsigned fighter = 0; fighter < 2; ++fighter) {
        if (!m_turret_fighter_present[fighter] || returned[fighter]) {
            continue;
        }
        // Read before the slot's template is blanked below, as the cannon's name is stored only
        // there.
        ReturnToInventory(m_turret_fighter_templates[fighter].NumberedString(
            "Subsims", "template", m_turret_fighter_cannon_index, KcString()));
        m_turret_fighter_present[fighter] = false;
        m_turret_fighter_templates[fighter] = KcINIFile();
        // Pylons are paired with fighters in template order, the first with fighter 0; a hull with
        // fewer pylons has nothing to restore for the other.
        if (fighter < pylons.Count()) {
            RestorePylon(pylons[fighter], pylon_nulls[fighter]);
        }
    }
}

// The ship argument of EmptyTurretFighter is not read, so no fighter needs
// building to give its hull and cannon back.
void qcLoadout::RemoveTurretFighters()
{
    for (unsigned fighter = 0; fighter < 2; ++fighter) {
        if (!m_turret_fighter_present[fighter]) {
            continue;
        }
        // Looked up again for each fighter, because RestorePylon writes to the same template.
        const KcINIFile::Values& nulls = m_loadout_template.StringKeys("Subsims", "null");
        int pylon = -1;
        for (unsigned i = 0; i < nulls.Count() && pylon < 0; ++i) {
            // The null name marks the pylon where this fighter docks; its position is also its
            // subsim index.
            if (nulls[i] == pylon_nulls[fighter]) {
                pylon = static_cast<int>(i);
            }
        }
        // Called while the slot still has its template and is marked present; both are reset just
        // after.
        EmptyTurretFighter(nullptr, fighter);
        m_turret_fighter_present[fighter] = false;
        m_turret_fighter_templates[fighter] = LoadTemplate(turret_fighter_template);
        if (pylon >= 0) {
            RestorePylon(static_cast<unsigned>(pylon), KcString());
        }
    }
}

// The pylons are found by position, not by the fighter that docked there:
// a system fitted on one goes back rather than being lost.
void qcLoadout::RestorePylon(unsigned index, const KcString& null_name)
{
    if (index < m_fitted_subsims.Count() && m_fitted_subsims[index]) {
        // Must come before SetLoadoutSubsim, which deletes the fitted subsim and its name with it.
        ReturnToInventory(m_fitted_subsims[index]->TemplateName());
    }
    SetLoadoutSubsim(index, pylon_mount, null_name);
}

// ---- Ammunition ----

void qcLoadout::RegisterAmmoType(const KcString& system_template)
{
    if (m_ammo_types.Contains(system_template)) {
        return;
    }
    cAvatarsOff avatars_off;
    KcString projectile;
    if (const std::unique_ptr<KcSubsim> system(KcSubsim::Create(system_template)); system && HoldsRounds(*system)) {
        projectile = ProjectileTemplate(*system);
    }
    sAmmoType entry;
    entry.m_ammo_type = LoadoutCargoType(projectile);
    const KcString pod = LoadTemplate(projectile).String("Properties", "pod_template", KcString());
    entry.m_holds = LoadTemplate(pod).Integer("Properties", "holds", 0);
    entry.m_pod_type = LoadoutCargoType(pod);
    // Stored even when the system could not be made or holds no rounds, so the same template is
    // not loaded again.
    m_ammo_types[system_template] = entry;
}

// Rounds still free for one more system of this template. Two pods of 20 and 15 loose rounds make
// 55; with 40 already claimed by fitted systems, 15 are left. A template that RegisterAmmoType has
// not seen gives 0.
unsigned qcLoadout::AvailableAmmo(const KcString& system_template) const
{
    const sAmmoType* entry = m_ammo_types.FindValue(system_template);
    if (!entry) {
        return 0;
    }
    const std::int64_t total =
        std::int64_t{Held(entry->m_pod_type)} * std::max(entry->m_holds, 0) + Held(entry->m_ammo_type);
    const std::int64_t left = total - AmmoDrain(system_template);
    // More may be claimed than is held, and a negative rest would turn into a huge unsigned
    // number, so it stops at 0.
    return static_cast<unsigned>(std::clamp<std::int64_t>(left, 0, UINT_MAX));
}

// Counts full capacity and not current rounds: two fitted systems of 400 and one on a present
// fighter claim 1200. Only systems of this exact template count.
unsigned qcLoadout::AmmoDrain(const KcString& system_template) const
{
    std::int64_t drain = 0;
    for (const KcSubsim* subsim : m_fitted_subsims) {
        if (subsim && subsim->TemplateName() == system_template && HoldsRounds(*subsim)) {
            drain += std::max(IntProperty(*subsim, "max_ammo_count"), 0);
        }
    }
    unsigned on_fighters = 0;
    for (unsigned fighter = 0; fighter < 2; ++fighter) {
        if (m_turret_fighter_present[fighter]) {
            const KcINIFile::Values& entries = m_turret_fighter_templates[fighter].StringKeys("Subsims", "template");
            on_fighters += static_cast<unsigned>(std::count(entries.begin(), entries.end(), system_template));
        }
    }
    // One instance is enough to read the capacity, which is then multiplied by the number found on
    // the fighters.
    if (on_fighters > 0) {
        cAvatarsOff avatars_off;
        if (const std::unique_ptr<KcSubsim> system(KcSubsim::Create(system_template)); system) {
            drain += std::int64_t{std::max(IntProperty(*system, "max_ammo_count"), 0)} * on_fighters;
        }
    }
    return static_cast<unsigned>(std::min<std::int64_t>(drain, UINT_MAX));
}

// Turns pods into loose rounds until the inventory holds wanted of them, or as near as the pods
// allow. wanted is the total needed and not the shortage. Returns the rounds added, which can
// exceed the shortage, since pods are broken whole.
unsigned qcLoadout::BreakUpPod(const KcString& ammo_template, unsigned wanted)
{
    qcInventory* inventory = qcInventory::Instance();
    const int rounds_type = LoadoutCargoType(ammo_template);
    // Rounds of no cargo type could not be held: the pods stay whole.
    if (!inventory || rounds_type == -1) {
        return 0;
    }
    const KcString pod = LoadTemplate(ammo_template).String("Properties", "pod_template", KcString());
    const int pod_type = LoadoutCargoType(pod);
    const int holds = LoadTemplate(pod).Integer("Properties", "holds", 0);
    const std::int64_t short_by = std::int64_t{wanted} - Held(rounds_type);
    if (pod_type == -1 || holds <= 0 || short_by <= 0) {
        return 0;
    }
    // As many pods as breaking one at a time would take, at once.
    const std::int64_t pods = std::min<std::int64_t>((short_by + holds - 1) / holds, Held(pod_type));
    const std::int64_t rounds = pods * holds;
    // The rounds go in before the pods come out, so a refused Add leaves the stock as it was.
    if (pods <= 0 || rounds > INT_MAX || !inventory->Add(rounds_type, static_cast<int>(rounds), false)) {
        return 0;
    }
    inventory->Remove(pod_type, static_cast<int>(pods));
    return static_cast<unsigned>(rounds);
}

// Takes up to lacking rounds from the inventory and returns how many; RearmLacking adds them to
// the system. Lacking 30 with 10 loose and a pod of 50 breaks the pod, gives 30 and leaves 30
// loose.
int qcLoadout::AddExtraAmmoToSystem(int lacking, KcSubsim& system, eRearmSuccess& result)
{
    if (lacking <= 0) {
        return 0;
    }
    const KcString projectile = ProjectileTemplate(system);
    const int type = LoadoutCargoType(projectile);
    std::int64_t held = Held(type);
    if (held < lacking) {
        held += BreakUpPod(projectile, static_cast<unsigned>(lacking));
    }
    const int given = static_cast<int>(std::min<std::int64_t>(held, lacking));
    TakeFromInventory(type, given);
    // Recorded even when nothing was given, as that lowers Complete to Partial.
    RecordSupply(result, given, lacking);
    return given;
}

// Systems are served in subsim order, so when stock is short the earlier ones fill up first.
qcLoadout::eRearmSuccess qcLoadout::RearmFromRusk(qcShip* ship)
{
    return RearmLacking(ship, [](KcSubsim& system, int, int lacking, eRearmSuccess& result) {
        return AddExtraAmmoToSystem(lacking, system, result);
    });
}

// Supplies a fraction of each system's capacity, capped at what it lacks. At 0.25 a system of 100
// rounds is due 25: lacking 60 it gets 25 and counts as part supplied, lacking 10 it gets 10 and
// counts as full.
qcLoadout::eRearmSuccess qcLoadout::RearmFromThirdParty(qcShip* ship, float fraction)
{
    return RearmLacking(ship, [fraction](KcSubsim& system, int max, int lacking, eRearmSuccess& result) {
        // A share that is no number, or below none, supplies nothing.
        const double share = std::trunc(static_cast<double>(max) * fraction);
        // The cap is applied before the cast, so a large fraction cannot take the value past an
        // int.
        const int amount = std::isfinite(share) && share > 0 ? static_cast<int>(std::min<double>(share, lacking)) : 0;
        TakeFromInventory(LoadoutCargoType(ProjectileTemplate(system)), amount);
        RecordSupply(result, amount, lacking);
        return amount;
    });
}

// ---- Stripping ----

void qcLoadout::ReturnRounds(qcShip& ship)
{
    for (const KcSubsim* subsim : ship.SubsimArray()) {
        if (!subsim->IsProperty("ammo_count") || !HoldsRounds(*subsim)) {
            continue;
        }
        const int rounds = IntProperty(*subsim, "ammo_count");
        const int type = LoadoutCargoType(ProjectileTemplate(*subsim));
        // Rounds with no cargo type have no place in the inventory and are passed over.
        if (rounds > 0 && type != -1) {
            AddToInventory(type, rounds);
        }
    }
}

// Gives back the gun links' cargo and the remaining rounds, once for each ship built by
// CreatePlayerShip; a second call returns at once. Other systems stay part of the loadout.
void qcLoadout::StripShip(qcShip* ship)
{
    if (!m_loadout_active || !ship) {
        return;
    }
    for (const KcSubsim* subsim : ship->SubsimArray()) {
        const qcWeaponLink* link = KObjectCast<qcWeaponLink>(subsim);
        if (link && link->LinkType() == qcWeaponLink::LT_Guns) {
            AddToInventory(weapon_link_cargo);
        }
    }
    ReturnRounds(*ship);
    m_loadout_active = false;
    // Kept for the next build, where CreateShipFromINIFiles uses it to choose the linking mode.
    m_salvo_fire = static_cast<int>(ship->WeaponLinkingMode());
}
