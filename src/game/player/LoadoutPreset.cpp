/*
 * Chooses a whole loadout for a preset from what the inventory holds. CalculatePresetLoadout loads
 * the ship's template, collects its mount points and then fills them in a fixed order, picking
 * from the preset's lists what is held and fits. The steps share the inventory,
 * m_unused_internal_cargo_slots, the fitted subsims and the lists kept per fitted index, so an
 * earlier step has first claim on whatever is scarce. Rounds are claimed not by removing them but
 * by fitting what holds them, which raises the drain that AvailableAmmo subtracts.
 */
#include <memory>

#include "engine/utils/Registry.h"
#include "engine/world/ObjectTemplate.h"
#include "engine/world/Subsim.h"
#include "game/player/Inventory.h"
#include "game/player/Loadout.h"
#include "game/player/LoadoutSupport.h"
#include "game/systems/CPU.h"
#include "game/systems/Magazine.h"
#include "game/systems/MissileLauncher.h"
#include "game/systems/MountPoint.h"
#include "game/systems/Reactor.h"
#include "game/systems/SlugThrower.h"

namespace
{
const char* const turret_fighter_cannon_mount = "ini:/subsims/mountpoints/turret_fighter_cannon_mount";
const char* const turret_fighter_launcher = "ini:/subsims/systems/player/missile_launcher_twinpack";

// Mount types and hardpoints the calculation tells apart.
constexpr int reactor_mount = 2;
constexpr int aggressor_shield_mount = 2048;
constexpr int point_defence_turret_mount = 0x10000;
constexpr int magazine_hardpoint_bit = 0x20;
constexpr int missile_hardpoint_bit = 0x10;
const int external_hardpoints[] = {48, 55, pylon_hardpoint};

struct sVitalMount
{
    int m_type;
    int m_bit;
};
const sVitalMount vital_mount_table[] = {{1, qcLoadout::VS_HeatSink},
                                         {256, qcLoadout::VS_Drive},
                                         {8, qcLoadout::VS_Thrusters},
                                         {32, qcLoadout::VS_PassiveSensors},
                                         {64, qcLoadout::VS_LDSDrive}};

// The cargo type of the template when the inventory holds one; -1 else.
int HeldCargoType(const KcString& url)
{
    const int type = LoadoutCargoType(url);
    return Held(type) > 0 ? type : -1;
}

bool HoldsAmmunition(const KcSubsim* subsim)
{
    return KObjectCast<qcMagazine>(subsim) || KObjectCast<qcSlugThrower>(subsim);
}

bool IsPylon(const qcMountPoint* mount)
{
    // Takes null, which is how AttachTFighters marks a pylon it has used up.
    return mount && mount->IsHardPoint() && mount->Hardpoint() == pylon_hardpoint;
}

bool IsExternalWeaponMount(const qcMountPoint& mount)
{
    if (mount.Type() == dock_on_turret_type) {
        return true;
    }
    if (!mount.IsHardPoint()) {
        return false;
    }
    for (int hardpoint : external_hardpoints) {
        if (mount.Hardpoint() == hardpoint) {
            return true;
        }
    }
    return false;
}

bool IsWeaponOrSpecialMount(int type)
{
    // Decides the list in OrganiseMountPoints: these types are filled with the weapons, all others
    // with the ship's systems.
    return type == aggressor_shield_mount || type == qcMountPoint::hardpoint_type ||
           type == point_defence_turret_mount || type == dock_on_turret_type;
}

// The turret fighter slot a pylon's null names; -1 for another name.
int PylonSlot(const KcString& null_name)
{
    for (int slot = 0; slot < 2; ++slot) {
        if (null_name == KcString(pylon_nulls[slot])) {
            return slot;
        }
    }
    return -1;
}

template<class T>
T& Grown(KcArray<T>& array, unsigned index)
{
    // Lists kept per fitted index grow only when something is added, so readers must check the
    // index against Count first. With 2 entries, index 5 adds 4 more. The reference lasts until
    // the array grows again.
    while (array.Count() <= index) {
        array.Add(T());
    }
    return array[index];
}

// Deals out categories from the front, each going to the back once taken.
class cMix
{
public:
    explicit cMix(const KcArray<KcString>& categories)
    {
        for (const KcString& category : categories) {
            m_queue.AddTail(category);
        }
    }
    unsigned Count() const { return m_queue.Count(); }
    KcString Next()
    {
        // The queue must not be empty here; callers test Count before they ask for a category.
        const KcString category = m_queue.Head()->m_value;
        m_queue.RemoveHead();
        m_queue.AddTail(category);
        return category;
    }

private:
    KcList<KcString> m_queue;
};
}  // namespace

KcArray<KcString> qcLoadout::Priorities(const KcString& section, const KcString& key) const
{
    return m_priority_ini.StringKeys(section, key);
}

unsigned qcLoadout::NumberOfCargoInInventory(const KcString& url)
{
    const qcInventory* inventory = qcInventory::Instance();
    if (!inventory) {
        return 0;
    }
    const int held = inventory->NumberOfCargoType(inventory->CargoTypeFromShipSystemTemplate(url));
    return held > 0 ? static_cast<unsigned>(held) : 0;
}

void qcLoadout::CalculatePresetLoadout(eLoadout preset)
{
    // An invalid ship or preset is turned away before anything changes, since both are used as
    // array indices below.
    if (m_ship >= ship_count || preset < L_None || preset >= loadout_count) {
        return;
    }
    m_loadout_template = LoadTemplate(m_template_ini[m_ship]);
    CreateSubsimsArray(m_fitted_subsims, m_loadout_template);
    const KcINIFile preset_ini = LoadTemplate(m_system_priority_ini[preset]);
    m_unused_internal_cargo_slots = m_loadout_template.Integer("Properties", "cargo_space", 0);

    tMountPointCopies copies;
    tMountPoints systems;
    tMountPoints weapons;
    tMountPoints pylons;
    // The mounts are copied before anything is fitted, as fitting deletes the originals. The lists
    // point into copies, which therefore has to live until the last step that uses them.
    OrganiseMountPoints(systems, weapons, copies);
    AttachTFighters(weapons);
    // Reactor upgrades and ship systems come before the weapons, so they have first claim on the
    // cargo space.
    UpgradeReactor(preset_ini);
    CalculateBestSystemsAndUpgrades(systems, preset_ini);
    CalculateBestSystemsAndUpgrades(weapons, preset_ini);
    // The extra pylon mounts depend on which weapons were fitted, so they are generated and filled
    // only after those.
    GeneratePylonMountpoints(weapons, pylons, preset_ini, copies);
    CalculateBestSystemsAndUpgrades(pylons, preset_ini);
    CalculateShipUpgrades(preset_ini);
    // Launchers and their upgrades are settled by now, and both can bear on missile_capacity.
    AddMissiles(weapons, preset_ini);
    AddMissiles(pylons, preset_ini);
    LoadoutTurretFighters(preset_ini);
    LoadComputerPrograms(preset_ini);
    // Comes last, because it uses a mount only if no step above has fitted anything to it.
    LoadoutRemoteFighter();
}

void qcLoadout::OrganiseMountPoints(tMountPoints& systems, tMountPoints& weapons, tMountPointCopies& copies) const
{
    systems.RemoveAll();
    weapons.RemoveAll();
    for (unsigned i = 0; i < m_fitted_subsims.Count(); ++i) {
        const auto* mount = KObjectCast<qcMountPoint>(m_fitted_subsims[i]);
        if (!mount) {
            continue;
        }
        copies.push_back(std::make_unique<qcMountPoint>(*mount));
        const sMountPoint entry{copies.back().get(), i};
        (IsWeaponOrSpecialMount(mount->Type()) ? weapons : systems).AddTail(entry);
    }
}

// A pylon takes a fighter only for a slot its null names that is still free,
// so that every fighter taken is one that emptying the ship gives back.
void qcLoadout::AttachTFighters(tMountPoints& weapons)
{
    qcInventory* inventory = qcInventory::Instance();
    for (sMountPoint& entry : weapons) {
        if (!inventory || inventory->NumberOfCargoType(turret_fighter_cargo) <= 0) {
            return;
        }
        if (!IsPylon(entry.m_mount_point)) {
            continue;
        }
        const int slot = PylonSlot(m_loadout_template.NumberedString("Subsims", "null", entry.m_index, KcString()));
        if (slot == -1 || m_turret_fighter_present[slot]) {
            continue;
        }
        SetLoadoutSubsim(entry.m_index, general_port, KcString());
        inventory->Remove(turret_fighter_cargo, 1);
        m_turret_fighter_present[slot] = true;
        // Later passes over the weapons skip an entry without a mount, so the pylon is not given a
        // weapon as well.
        entry.m_mount_point = nullptr;
    }
}

void qcLoadout::UpgradeReactor(const KcINIFile& preset)
{
    for (unsigned i = 0; i < m_fitted_subsims.Count(); ++i) {
        if (KObjectCast<qcReactor>(m_fitted_subsims[i])) {
            // The reactor is already fitted as such and not as a mount point, so it is in neither
            // list. This temporary mount only supplies the type name under which the preset lists
            // its upgrades, and nothing keeps a pointer to it after the call.
            const qcMountPoint mount(reactor_mount, 0);
            tMountPoints reactor;
            reactor.AddTail(sMountPoint{&mount, i});
            CalculateBestUpgrades(reactor, preset);
            return;
        }
    }
}

void qcLoadout::CalculateBestSystemsAndUpgrades(const tMountPoints& mounts, const KcINIFile& preset)
{
    CalculateBestSystems(mounts, preset);
    CalculateBestUpgrades(mounts, preset);
}

void qcLoadout::CalculateBestSystems(const tMountPoints& mounts, const KcINIFile& preset)
{
    for (const sMountPoint& entry : mounts) {
        if (!entry.m_mount_point) {
            continue;
        }
        // The list is in order of preference: the first candidate that is held, has a full load of
        // rounds and fits the cargo space is fitted, and the rest are ignored. AddShipSystem
        // stands last in the condition because it changes the loadout.
        for (const KcString& candidate : preset.StringKeys("Priority", entry.m_mount_point->MountPointTypeName())) {
            const int type = HeldCargoType(candidate);
            if (type == -1) {
                continue;
            }
            const std::unique_ptr<KcSubsim> subsim(KcSubsim::Create(candidate));
            int cost = 0;
            if (subsim && CheckAmmo(candidate, subsim.get(), CAC_WholeCapacity) &&
                CheckSystemCargoSpaceRequirement(subsim.get(), cost) && AddShipSystem(entry, type, candidate, cost)) {
                break;
            }
        }
    }
}

void qcLoadout::CalculateBestUpgrades(const tMountPoints& mounts, const KcINIFile& preset)
{
    for (const sMountPoint& entry : mounts) {
        if (!entry.m_mount_point) {
            continue;
        }
        // There is no break in this loop: a system takes every listed upgrade that is held, suits
        // its class and fits.
        for (const KcString& upgrade : preset.StringKeys("Upgrades", entry.m_mount_point->MountPointTypeName())) {
            const int type = HeldCargoType(upgrade);
            if (type == -1) {
                continue;
            }
            // Built anew for each upgrade, with those already added applied, so that the cost is
            // the difference this one makes. The space check also alters the system, so it cannot
            // be reused.
            const std::unique_ptr<KcSubsim> system(CreateShipSubsim(entry.m_index));
            int cost = 0;
            // The class check has to come first: it turns away a null system, which the space
            // check would let through.
            if (CheckUpgradeCompatibleWithSystem(system.get(), upgrade) &&
                CheckUpgradeCargoSpaceRequirement(system.get(), upgrade, cost)) {
                AddSystemUpgrade(entry, type, upgrade, cost);
            }
        }
    }
}

bool qcLoadout::CheckAmmo(const KcString& url, const KcSubsim* subsim, eCheckAmmoConstraint constraint) const
{
    if (!HoldsAmmunition(subsim)) {
        return true;
    }
    // Asked before the candidate is fitted, so its own capacity is not yet in the drain. The wider
    // signed type keeps the unsigned count from being compared directly with a signed property.
    const long long available = AvailableAmmo(url);
    return constraint == CAC_OneRound ? available > 0 : available >= IntegerProperty(subsim, "max_ammo_count");
}

bool qcLoadout::CheckSystemCargoSpaceRequirement(const KcSubsim* subsim, int& cost) const
{
    if (!subsim || !subsim->IsProperty("cargo_space")) {
        return true;
    }
    // With 3 slots free a cost of 3 still fits and one of 4 does not. A subsim without the
    // property leaves cost at the caller's 0.
    cost = IntegerProperty(subsim, "cargo_space");
    return m_unused_internal_cargo_slots >= cost;
}

bool qcLoadout::CheckUpgradeCargoSpaceRequirement(KcSubsim* system, const KcString& upgrade, int& cost) const
{
    if (!system) {
        return true;
    }
    const int base = IntegerProperty(system, "cargo_space");
    // The modifiers are applied to the system itself, and its cargo_space before and after gives
    // the cost: 2 before and 3 after cost 1. A negative cost is possible and gives slots back when
    // the upgrade is added.
    system->ReadModifiers(LoadTemplate(upgrade), "Properties");
    if (!system->IsProperty("cargo_space")) {
        return true;
    }
    cost = IntegerProperty(system, "cargo_space") - base;
    return m_unused_internal_cargo_slots >= cost;
}

bool qcLoadout::CheckUpgradeCompatibleWithSystem(const KcSubsim* system, const KcString& upgrade) const
{
    if (!system) {
        return false;
    }
    // The upgrade's template names the class it is meant for, and classes derived from that one
    // match too. A name the registry does not find makes the upgrade incompatible.
    const KcClass* upgraded = KcRegistry::Instance().FindClass(LoadTemplate(upgrade).String("Class", "name", ""));
    return upgraded && system->IsKindOf(upgraded);
}

bool qcLoadout::AddShipSystem(const sMountPoint& entry, int cargo_type, const KcString& url, int cost)
{
    const int mount_type = entry.m_mount_point ? entry.m_mount_point->Type() : 0;
    for (const sVitalMount& vital : vital_mount_table) {
        if (mount_type == vital.m_type) {
            m_vital_systems |= vital.m_bit;
        }
    }
    TakeFromInventory(cargo_type);
    SetLoadoutSubsim(entry.m_index, url, KcString());
    const KcSubsim* fitted = m_fitted_subsims[entry.m_index];
    if (HoldsAmmunition(fitted)) {
        // The stored override makes CreateShipSubsim build the weapon with an ammo_count of 0. Its
        // rounds are accounted for by its capacity in AmmoDrain.
        Grown(m_property_overrides, entry.m_index).AddTail(sPropertyOverride{"ammo_count", KcValue(0)});
    }
    m_unused_internal_cargo_slots -= cost;
    if (entry.m_mount_point && IsExternalWeaponMount(*entry.m_mount_point)) {
        const KcString avatar = LoadTemplate(url).String("Avatar", "name", "");
        // The model is the avatar name up to "_effects": "gun_effects" gives "gun", or "gun_tug"
        // for a missile launcher on a tug's pylon. A name without that part sets no model.
        const int effects = avatar.Find("_effects");
        if (effects >= 0) {
            KcString model = avatar.Left(static_cast<unsigned>(effects));
            if (m_ship == S_Tug && IsPylon(entry.m_mount_point) && KObjectCast<qcMissileLauncher>(fitted)) {
                model += "_tug";
            }
            Grown(m_subsim_avatars, entry.m_index) = model;
        }
    }
    return true;
}

void qcLoadout::AddSystemUpgrade(const sMountPoint& entry, int cargo_type, const KcString& url, int cost)
{
    Grown(m_system_upgrades, entry.m_index).AddTail(url);
    TakeFromInventory(cargo_type);
    m_unused_internal_cargo_slots -= cost;
}

void qcLoadout::CalculateShipUpgrades(const KcINIFile& preset)
{
    for (const KcString& upgrade : preset.StringKeys("Upgrades", "ship")) {
        const int type = HeldCargoType(upgrade);
        if (type != -1) {
            AddShipUpgrade(type, upgrade);
        }
    }
}

void qcLoadout::AddShipUpgrade(int cargo_type, const KcString& url)
{
    // CountNumber gives the next free number: with entries 0 and 1 present the upgrade goes in as
    // 2.
    m_loadout_template.SetValue("Modifiers", "template", m_loadout_template.CountNumber("Modifiers", "template"), url);
    TakeFromInventory(cargo_type);
}

void qcLoadout::GeneratePylonMountpoints(const tMountPoints& weapons, tMountPoints& pylons, const KcINIFile& preset,
                                         tMountPointCopies& copies)
{
    for (const sMountPoint& entry : weapons) {
        // Pylons taken by a fighter no longer have a mount in the list and drop out here.
        if (!IsPylon(entry.m_mount_point) || entry.m_index >= m_fitted_subsims.Count() ||
            !m_fitted_subsims[entry.m_index]) {
            continue;
        }
        const KcString fitted = m_fitted_subsims[entry.m_index]->TemplateName();
        bool mountable = false;
        for (const KcString& weapon : preset.StringKeys("Pylon", "mountable_weapons")) {
            mountable = mountable || (!fitted.IsEmpty() && weapon == fitted);
        }
        const KcString null_name = m_loadout_template.NumberedString("Subsims", "null", entry.m_index, KcString());
        if (!mountable || null_name.IsEmpty()) {
            continue;
        }
        // A mount that could not be made would leave an index no subsim
        // fills, so none is recorded.
        std::unique_ptr<KcSubsim> made(KcSubsim::Create(pylon_cannon_mount));
        auto* mount = KObjectCast<qcMountPoint>(made.get());
        if (!mount) {
            continue;
        }
        made.release();
        // From here on copies owns this mount, while SetLoadoutSubsim makes a second one for the
        // fitted array, which is deleted when a weapon takes its slot.
        copies.emplace_back(mount);
        // One past the end, so that SetLoadoutSubsim appends; the count has to be read before that
        // call.
        const unsigned k = m_fitted_subsims.Count();
        KcString cannon_null = null_name;
        cannon_null += "_missile";
        SetLoadoutSubsim(k, pylon_cannon_mount, cannon_null);
        pylons.AddTail(sMountPoint{mount, k});
        const int slot = PylonSlot(null_name);
        if (slot != -1) {
            m_pylon_mountpoints[slot] = static_cast<int>(k);
        }
    }
}

void qcLoadout::AddMissiles(const tMountPoints& mounts, const KcINIFile& preset)
{
    // One mix serves all mounts of the call, so the rotation carries on from launcher to launcher:
    // if the first launcher is filled from categories A and B, the next starts with C.
    cMix mix(preset.StringKeys("Mix", "player_missiles"));
    for (const sMountPoint& entry : mounts) {
        const qcMountPoint* mount = entry.m_mount_point;
        // Bit 0x20 marks a hardpoint that takes magazines, and 0x10 decides between missiles and
        // flares: 48 is 0x30 and has both bits, while 0x20 alone draws on the flare list.
        if (!mount || !mount->IsHardPoint() || (mount->Hardpoint() & magazine_hardpoint_bit) == 0) {
            continue;
        }
        // Built with its upgrades applied, so a modifier of missile_capacity counts.
        const std::unique_ptr<KcSubsim> launcher(CreateShipSubsim(entry.m_index));
        int capacity = IntegerProperty(launcher.get(), "missile_capacity");
        capacity = capacity < largest_missile_capacity ? capacity : largest_missile_capacity;
        const bool missiles = (mount->Hardpoint() & missile_hardpoint_bit) != 0;
        // A slot that nothing fills leaves the rest empty too (rounds only
        // dwindle, and a full turn of the mix leaves it where it was).
        bool filled = true;
        for (int slot = 0; slot < capacity && filled; ++slot) {
            filled = false;
            for (unsigned tries = 0; missiles && !filled && tries < mix.Count(); ++tries) {
                filled = AddFirstMagazine(preset.StringKeys("Priority", mix.Next()), entry.m_index);
            }
            if (!missiles) {
                filled = AddFirstMagazine(preset.StringKeys("Priority", "flare"), entry.m_index);
            }
        }
    }
}

bool qcLoadout::AddFirstMagazine(const KcArray<KcString>& magazines, unsigned launcher)
{
    for (const KcString& magazine : magazines) {
        if (AddMissileMagazine(magazine, launcher)) {
            return true;
        }
    }
    return false;
}

bool qcLoadout::AddMissileMagazine(const KcString& url, unsigned launcher)
{
    // One round is enough here, where CheckAmmo can ask for a full load. With 5 rounds left a
    // magazine of 8 is fitted, and its drain then brings the next answer down to 0.
    if (AvailableAmmo(url) == 0) {
        return false;
    }
    const unsigned k = m_fitted_subsims.Count();
    SetLoadoutSubsim(k, url, KcString());
    Grown(m_property_overrides, k).AddTail(sPropertyOverride{"ammo_count", KcValue(0)});
    // AddMissileDescription finds the launcher's magazines through these indices into the fitted
    // array.
    Grown(m_launcher_magazines, launcher).AddTail(static_cast<int>(k));
    return true;
}

void qcLoadout::LoadComputerPrograms(const KcINIFile& preset)
{
    for (unsigned i = 0; i < m_fitted_subsims.Count(); ++i) {
        if (!KObjectCast<qcCPU>(m_fitted_subsims[i])) {
            continue;
        }
        const std::unique_ptr<KcSubsim> computer(CreateShipSubsim(i));
        // memory_slots is read with the computer's upgrades applied, and each program uses up one
        // slot.
        int slots = IntegerProperty(computer.get(), "memory_slots");
        unsigned mask = 0;
        for (const KcString& url : preset.StringKeys("Priority", "program")) {
            if (slots <= 0) {
                break;
            }
            if (HeldCargoType(url) == -1) {
                continue;
            }
            const std::unique_ptr<KcSubsim> made(KcSubsim::Create(url));
            if (const auto* program = KObjectCast<qcProgram>(made.get())) {
                // Program IDs are combined as bits, so 1 and 4 make 5. The mask goes to the first
                // computer found as its programs property, even when it is 0.
                mask |= program->ProgramID();
                m_programs.AddTail(url);
                --slots;
            }
        }
        Grown(m_property_overrides, i).AddTail(sPropertyOverride{"programs", KcValue(static_cast<int>(mask))});
        return;
    }
}

void qcLoadout::LoadoutRemoteFighter()
{
    qcInventory* inventory = qcInventory::Instance();
    if (!inventory || m_ship >= ship_count) {
        return;
    }
    const tSubsims& mounts = m_template_subsims[m_ship];
    for (unsigned i = 0; i < mounts.Count() && i < m_fitted_subsims.Count(); ++i) {
        const auto* mount = KObjectCast<qcMountPoint>(mounts[i]);
        // The ship's template tells what the mount was, and a mount still in the fitted slot tells
        // that nothing was put there. Remove stands last so that a fighter leaves the inventory
        // only when there is a place for it.
        if (mount && mount->Type() == dock_on_turret_type && KObjectCast<qcMountPoint>(m_fitted_subsims[i]) &&
            inventory->Remove(remote_fighter_cargo, 1)) {
            m_remote_fighter_mounted = true;
            SetLoadoutSubsim(i, dock_on_turret_mount, KcString());
            return;
        }
    }
}

void qcLoadout::LoadoutTurretFighters(const KcINIFile& preset)
{
    for (unsigned fighter = 0; fighter < 2; ++fighter) {
        if (!m_turret_fighter_present[fighter]) {
            continue;
        }
        KcINIFile& fighter_ini = m_turret_fighter_templates[fighter];
        fighter_ini = LoadTemplate(turret_fighter_template);
        fighter_ini.SetValue("Properties", "name", m_turret_fighter_names[fighter]);
        // Taken before the loop, because loading missiles appends entries that must not be
        // visited.
        const unsigned count = fighter_ini.CountNumber("Subsims", "template");
        for (unsigned i = 0; i < count; ++i) {
            const KcString url = fighter_ini.NumberedString("Subsims", "template", i, KcString());
            if (url == KcString(turret_fighter_cannon_mount)) {
                LoadoutTurretFighterCannon(preset, fighter, i);
            } else if (url == KcString(turret_fighter_launcher)) {
                LoadoutTurretFighterMissiles(preset, fighter, i);
            }
        }
    }
}

void qcLoadout::LoadoutTurretFighterCannon(const KcINIFile& preset, unsigned fighter, unsigned index)
{
    for (const KcString& cannon : preset.StringKeys("Priority", "turret_fighter_cannon_mount")) {
        const int type = HeldCargoType(cannon);
        // The rounds are checked before the cannon is written to the template; once it is there,
        // AmmoDrain counts it and it would compete with itself.
        if (type != -1 && AddTurretFighterCannonAmmo(fighter, cannon, static_cast<int>(index))) {
            TakeFromInventory(type);
            m_turret_fighter_templates[fighter].SetValue("Subsims", "template", index, cannon);
            return;
        }
    }
}

bool qcLoadout::AddTurretFighterCannonAmmo(unsigned, const KcString& url, int) const
{
    // Only tests and takes nothing: the rounds are claimed when the cannon enters the fighter's
    // template. A cannon without max_ammo_count passes without the test.
    const std::unique_ptr<KcSubsim> cannon(KcSubsim::Create(url));
    if (!cannon) {
        return false;
    }
    return !cannon->IsProperty("max_ammo_count") ||
           static_cast<long long>(AvailableAmmo(url)) >= IntegerProperty(cannon.get(), "max_ammo_count");
}

// Unlike the ship's launchers, a category that gives nothing leaves its
// magazine slot empty.
void qcLoadout::LoadoutTurretFighterMissiles(const KcINIFile& preset, unsigned fighter, unsigned)
{
    cMix mix(preset.StringKeys("Mix", "fighter_missiles"));
    // The mix is made per fighter, so each starts from the front. The Count test keeps Next from
    // being called on an empty queue.
    for (int slot = 0; slot < 2 && mix.Count() > 0; ++slot) {
        for (const KcString& magazine : preset.StringKeys("Priority", mix.Next())) {
            if (AddTurretFighterMissileMagazine(fighter, magazine)) {
                break;
            }
        }
    }
}

bool qcLoadout::AddTurretFighterMissileMagazine(unsigned fighter, const KcString& url)
{
    if (AvailableAmmo(url) == 0) {
        return false;
    }
    KcINIFile& fighter_ini = m_turret_fighter_templates[fighter];
    // Appended after the last entry, where AmmoDrain counts it for the next choice and the
    // manifest looks for the fighter's magazines.
    fighter_ini.SetValue("Subsims", "template", fighter_ini.CountNumber("Subsims", "template"), url);
    return true;
}
