// The customisation screen's first levels below the root: the ship's
// systems by category and the choice of system for one mount, with what
// every mode shares: the lookups of mounts, fitted subsims and levels, and
// taking a fitted subsim off the loadout with everything that hangs on it.

#include <algorithm>
#include <cstdint>
#include <memory>

#include "engine/gui/ListBox.h"
#include "engine/gui/Window.h"
#include "engine/resources/LocalisedText.h"
#include "game/frontend/CustomisableWindowAvatar.h"
#include "game/player/Loadout.h"
#include "game/player/LoadoutCustomiseScreen.h"
#include "game/player/LoadoutCustomiseSupport.h"
#include "game/player/LoadoutSupport.h"
#include "game/systems/BeamProjector.h"
#include "game/systems/CPU.h"
#include "game/systems/Cannon.h"
#include "game/systems/Crew.h"
#include "game/systems/DockPort.h"
#include "game/systems/Magazine.h"
#include "game/systems/MissileLauncher.h"
#include "game/systems/MountPoint.h"
#include "game/systems/Reactor.h"
#include "game/systems/ShipSystem.h"
#include "game/systems/SlugThrower.h"
#include "game/systems/Turret.h"

namespace
{
using A = qcCustomisableWindowAvatar;

const char* const pylon_cannon_type = "pylon_cannon_mount";
const char* const turret_fighter_anchors[2] = {"turret_fighter_0", "turret_fighter_1"};
const char* const launchers[] = {"ini:/subsims/systems/player/missile_launcher_quadpack",
                                 "ini:/subsims/systems/player/missile_launcher_tripack",
                                 "ini:/subsims/systems/player/missile_launcher_twinpack"};

// Entry ids that stand for a special option are negative, so they cannot meet a subsim index or a
// position in an option list. They also keep clear of -1, which means no entry, and of back_entry
// and none_entry.
constexpr int fire_mode_entry = -2;
constexpr int reactor_entry = -3;
constexpr int capsule_drive_type = 512;
constexpr int cpu_type = 0x8000;
// Weapon mounts whose fitted system is said to sit on the mount.
const int named_weapon_hardpoints[] = {1, 51, 55, 56, pylon_hardpoint};

// The line is taken by value, so upper-casing it leaves the caller's string as it was.
void AddLine(KcString& text, KcString line, bool upper)
{
    if (upper) {
        line.MakeUpperCase();
    }
    text += line;
    text += "\n";
}

// "customise_on", a blank and the name, upper case.
void AddOnLine(KcString& text, KcString name)
{
    name.MakeUpperCase();
    AddLine(text, LocalisedKey("customise_on") + " " + name, false);
}

// The mount tests accept null and answer false, because TemplateMount has no mount to give for an
// extra subsim or for the reactor.
bool IsPylonMount(const qcMountPoint* mount)
{
    return mount && mount->IsHardPoint() && mount->Hardpoint() == pylon_hardpoint;
}

bool IsDockOnTurretMount(const qcMountPoint* mount)
{
    return mount && mount->Type() == dock_on_turret_type;
}

bool IsCountermeasureMount(const qcMountPoint* mount)
{
    return mount && mount->IsHardPoint() && mount->Hardpoint() == countermeasure_hardpoint;
}

bool NamesItsSystem(const qcMountPoint* mount)
{
    return mount && mount->IsHardPoint() &&
           std::find(std::begin(named_weapon_hardpoints), std::end(named_weapon_hardpoints), mount->Hardpoint()) !=
               std::end(named_weapon_hardpoints);
}

// A match here sends SelectSystemView on to the launcher's view. The whole URL must match, so an
// empty choice is no launcher.
bool IsLauncher(const KcString& url)
{
    return std::find(std::begin(launchers), std::end(launchers), url) != std::end(launchers);
}

// The kinds of weapon that let a pylon carry a second, cannon mount; SelectSystemView adds or
// removes that mount by this answer.
bool IsGun(const KcSubsim* system)
{
    return KObjectCast<qcCannon>(system) || KObjectCast<qcBeamProjector>(system) || KObjectCast<qcSlugThrower>(system);
}

const char* FireModeKey(int salvo_fire)
{
    return salvo_fire != 0 ? "E_SalvoFireMode" : "E_ChainFireMode";
}

KcString LocalisedName(const KcSubsim* subsim)
{
    return subsim ? LocalisedKey(subsim->Name()) : KcString();
}

// The index the removal of the extra subsim at `removed` leaves for `index`;
// -1 for that subsim itself.
int ShiftedIndex(int index, unsigned removed)
{
    // With 12 removed, 9 stays 9, 12 becomes -1 and 15 becomes 14. A negative index means none and
    // passes through; it has to be tested before the cast, which would turn it into a huge number.
    if (index < 0 || static_cast<unsigned>(index) < removed) {
        return index;
    }
    return static_cast<unsigned>(index) == removed ? -1 : index - 1;
}
}  // namespace

// ---- the ship's subsims ----

const KcSubsim* qcLoadoutCustomiseScreen::TemplateSubsim(unsigned index) const
{
    // The ship is checked first because it selects the template array whose count is then read.
    return m_loadout.m_ship < qcLoadout::ship_count && index < m_loadout.m_template_subsims[m_loadout.m_ship].Count()
               ? m_loadout.m_template_subsims[m_loadout.m_ship][index]
               : nullptr;
}

const qcMountPoint* qcLoadoutCustomiseScreen::TemplateMount(unsigned index) const
{
    return KObjectCast<qcMountPoint>(TemplateSubsim(index));
}

const KcSubsim* qcLoadoutCustomiseScreen::FittedSubsim(int index) const
{
    // The callers rely on null for an index out of range: HeadSubsimIndex returns the subsim count
    // when the level has no index, and that lands here as null.
    return index >= 0 && static_cast<unsigned>(index) < m_loadout.m_fitted_subsims.Count()
               ? m_loadout.m_fitted_subsims[static_cast<unsigned>(index)]
               : nullptr;
}

bool qcLoadoutCustomiseScreen::IsExtraSubsim(unsigned index) const
{
    // Extra means past the ship's template, not that such a subsim exists: an index beyond the
    // loadout is extra too, so callers that go on to use the subsim check the count themselves.
    // Without a valid ship, each index counts as extra.
    return m_loadout.m_ship >= qcLoadout::ship_count || index >= m_loadout.m_template_subsims[m_loadout.m_ship].Count();
}

KcString qcLoadoutCustomiseScreen::MountTypeName(unsigned index) const
{
    // Extra subsims are settled first since they have no template entry to ask. The reactor is no
    // mount point, so it gets a fixed key instead of a mount's type name.
    if (IsExtraSubsim(index)) {
        return pylon_cannon_type;
    }
    if (KObjectCast<qcReactor>(TemplateSubsim(index))) {
        return "reactor";
    }
    const qcMountPoint* mount = TemplateMount(index);
    return mount ? mount->MountPointTypeName() : KcString();
}

KcString qcLoadoutCustomiseScreen::CurrentSystem(unsigned index) const
{
    const KcSubsim* fitted = FittedSubsim(index);
    // An empty mount is held in the fitted array as the mount point itself, so a fitted
    // qcMountPoint means that nothing is mounted. The empty string then compares equal to the none
    // choice in SelectSystemView.
    return fitted && !KObjectCast<qcMountPoint>(fitted) ? fitted->TemplateName() : KcString();
}

int qcLoadoutCustomiseScreen::CustomisationLevelIndex(unsigned depth) const
{
    // Depth 0 is the level on show and depth 1 the one it was opened from. What the index means
    // depends on the level's mode: a category in the category view, a subsim in the system view.
    auto* node = m_customise_levels.Head();
    for (unsigned k = 0; node && k < depth; ++k) {
        node = decltype(m_customise_levels)::Next(node);
    }
    return node ? node->m_value.m_index : -1;
}

unsigned qcLoadoutCustomiseScreen::HeadSubsimIndex() const
{
    const int index = CustomisationLevelIndex(0);
    return index >= 0 ? static_cast<unsigned>(index) : m_loadout.m_fitted_subsims.Count();
}

KcArray<KcString> qcLoadoutCustomiseScreen::PlayersSystemUpgrades(unsigned index) const
{
    const KcList<KcString>* fitted =
        index < m_loadout.m_system_upgrades.Count() ? &m_loadout.m_system_upgrades[index] : nullptr;
    KcArray<KcString> options;
    for (const KcString& url : m_loadout.Priorities("Upgrades", MountTypeName(index))) {
        // A fitted upgrade has left the inventory, so the inventory alone would hide it and the
        // player could not take it off again.
        if (qcLoadout::NumberOfCargoInInventory(url) != 0 || (fitted && fitted->Contains(url))) {
            options.Add(url);
        }
    }
    return options;
}

unsigned qcLoadoutCustomiseScreen::SystemUpgradeCount(unsigned index) const
{
    const KcArray<KcString> options = PlayersSystemUpgrades(index);
    // SelectSystemView opens the upgrade view by this count, so a mount whose one upgrade is the
    // internal magazine counts 0 and does not lead there.
    return static_cast<unsigned>(std::count_if(options.begin(), options.end(),
                                               [](const KcString& url) { return url != internal_magazine_template; }));
}

int qcLoadoutCustomiseScreen::PylonOfIndex(unsigned index) const
{
    const KcString null_name = m_loadout.m_loadout_template.NumberedString("Subsims", "null", index, KcString());
    for (int pylon = 0; pylon < 2; ++pylon) {
        if (null_name == pylon_nulls[pylon]) {
            return pylon;
        }
    }
    return -1;
}

int qcLoadoutCustomiseScreen::PylonOfCannonMount(unsigned index) const
{
    for (int pylon = 0; pylon < 2; ++pylon) {
        // The sign is tested before the cast, since -1 marks a pylon without a cannon mount.
        if (m_loadout.m_pylon_mountpoints[pylon] >= 0 &&
            static_cast<unsigned>(m_loadout.m_pylon_mountpoints[pylon]) == index) {
            return pylon;
        }
    }
    return -1;
}

const KcSubsim* qcLoadoutCustomiseScreen::PylonSubsim(int pylon) const
{
    // The null names are listed by subsim index, so the position of the pylon's name is the index
    // of what is fitted there. A pylon outside 0 and 1 never enters the loop and gives null.
    const KcINIFile::Values& nulls = m_loadout.m_loadout_template.StringKeys("Subsims", "null");
    for (unsigned i = 0; pylon >= 0 && pylon < 2 && i < nulls.Count(); ++i) {
        if (nulls[i] == pylon_nulls[pylon]) {
            return FittedSubsim(i);
        }
    }
    return nullptr;
}

unsigned qcLoadoutCustomiseScreen::AppendPylonCannonMount(int pylon)
{
    // The mount goes in at the end, where it counts as an extra subsim and moves no other index.
    // The pylon must be 0 or 1; it is not checked here.
    const unsigned index = m_loadout.m_fitted_subsims.Count();
    KcString null_name = pylon_nulls[pylon];
    // The suffix keeps the name apart from the pylon's own null, so PylonOfIndex does not take the
    // cannon mount for the pylon.
    null_name += "_missile";
    m_loadout.SetLoadoutSubsim(index, pylon_cannon_mount, null_name);
    m_loadout.m_pylon_mountpoints[pylon] = static_cast<int>(index);
    return index;
}

void qcLoadoutCustomiseScreen::RemovePylonCannonMount(int pylon)
{
    if (pylon < 0 || pylon > 1 || m_loadout.m_pylon_mountpoints[pylon] < 0) {
        return;
    }
    RemoveSubsim(static_cast<unsigned>(m_loadout.m_pylon_mountpoints[pylon]));
    m_loadout.m_pylon_mountpoints[pylon] = -1;
}

// ---- taking a subsim off ----

void qcLoadoutCustomiseScreen::RemoveSubsim(unsigned index)
{
    if (index >= m_loadout.m_fitted_subsims.Count()) {
        return;
    }
    // A separate instance, owned here, answers the questions about the system's class, properties
    // and template name. It stays readable while the loadout's own arrays are changed below.
    const std::unique_ptr<KcSubsim> system(m_loadout.CreateShipSubsim(index));
    if (KObjectCast<qiShipSystem>(system.get())) {
        m_loadout.m_unused_internal_cargo_slots += IntegerProperty(system.get(), "cargo_space");
        // Magazines are subsims of their own, and dropping one that lies before the launcher moves
        // the launcher down. The index has to be replaced by the returned one, or the rest would
        // clear another subsim's records.
        index = RemoveLauncherMagazines(index);
        if (KObjectCast<qcCPU>(system.get())) {
            m_loadout.m_programs.RemoveAll();
        }
        // The upgrades go back to the inventory while their list is still filled; it is emptied
        // further down.
        if (index < m_loadout.m_system_upgrades.Count()) {
            for (const KcString& upgrade : m_loadout.m_system_upgrades[index]) {
                ReturnToInventory(upgrade);
            }
        }
        // The ship type's own systems and the magazines were never taken.
        if (m_loadout.CameFromInventory(index)) {
            ReturnToInventory(system->TemplateName());
        }
    }
    // The records kept by subsim index are cleared for whatever was fitted, ship system or not,
    // because a template index lives on and would pass them to the next system. Each array is
    // checked against its own count.
    if (index < m_loadout.m_system_upgrades.Count()) {
        m_loadout.m_system_upgrades[index].RemoveAll();
    }
    if (index < m_loadout.m_property_overrides.Count()) {
        m_loadout.m_property_overrides[index].RemoveAll();
    }
    if (index < m_loadout.m_subsim_avatars.Count()) {
        m_loadout.m_subsim_avatars[index].MakeEmpty();
    }
    if (index < m_loadout.m_launcher_magazines.Count()) {
        m_loadout.m_launcher_magazines[index].RemoveAll();
    }
    if (IsExtraSubsim(index)) {
        EraseExtraSubsim(index);
    } else {
        // A template index must stay occupied, since the ship's later subsims are found by their
        // position. The template's own entry is put back, not a gap.
        const KcSubsim* own = TemplateSubsim(index);
        m_loadout.SetLoadoutSubsim(index, own ? own->TemplateName() : KcString(), KcString());
    }
}

unsigned qcLoadoutCustomiseScreen::RemoveLauncherMagazines(unsigned launcher)
{
    // The loop ends because each DropMagazine shortens the list. For a launcher at 20 with
    // magazines 21 and 22, dropping 21 renumbers the other to 21, which is dropped next, and the
    // launcher stays at 20.
    while (launcher < m_loadout.m_launcher_magazines.Count() && m_loadout.m_launcher_magazines[launcher].Count() > 0) {
        launcher = DropMagazine(launcher, true);
    }
    return launcher;
}

// An entry naming no extra subsim of its own (the launcher, a template
// index) is only dropped from the list, so that every call shortens it.
unsigned qcLoadoutCustomiseScreen::DropMagazine(unsigned launcher, bool first)
{
    // The list must hold an entry, as its head or tail is read at once. The reference is not used
    // after RemoveSubsim, which moves the lists within their array.
    KcList<int>& magazines = m_loadout.m_launcher_magazines[launcher];
    const int magazine = first ? magazines.Head()->m_value : magazines.Tail()->m_value;
    const unsigned at = static_cast<unsigned>(magazine);
    if (magazine < 0 || at == launcher || !IsExtraSubsim(at) || at >= m_loadout.m_fitted_subsims.Count()) {
        magazines.Remove(first ? magazines.Head() : magazines.Tail());
        return launcher;
    }
    // Its removal takes it out of every launcher's list.
    RemoveSubsim(at);
    // A magazine before the launcher pulls it down by one: with magazine 18 gone, launcher 20 is
    // now 19.
    return at < launcher ? launcher - 1 : launcher;
}

void qcLoadoutCustomiseScreen::EraseExtraSubsim(unsigned index)
{
    // The array holds plain pointers, so the object is deleted before the next pointer is copied
    // over its place. The index must be in range, which RemoveSubsim has checked.
    delete m_loadout.m_fitted_subsims[index];
    RemoveInOrder(m_loadout.m_fitted_subsims, index);
    // The template's numbered entries have to keep step with the arrays, because PylonOfIndex and
    // PylonSubsim match null names to subsims by number.
    m_loadout.m_loadout_template.RemoveNumbered("Subsims", "template", index);
    m_loadout.m_loadout_template.RemoveNumbered("Subsims", "null", index);
    RemoveInOrder(m_loadout.m_property_overrides, index);
    RemoveInOrder(m_loadout.m_system_upgrades, index);
    RemoveInOrder(m_loadout.m_subsim_avatars, index);
    RemoveInOrder(m_loadout.m_launcher_magazines, index);
    // A pylon whose cannon mount is the one erased ends at -1, and one that lies later follows its
    // mount down. With 20 erased, mounts 20 and 23 become -1 and 22.
    for (int& mount : m_loadout.m_pylon_mountpoints) {
        mount = ShiftedIndex(mount, index);
    }
    // The erased launcher's own row is already gone; now the indices inside the remaining rows are
    // renumbered. With 21 erased, a list of 21, 22, 23 becomes 21, 22: the erased entry is left
    // out, not kept as -1.
    for (KcList<int>& magazines : m_loadout.m_launcher_magazines) {
        KcList<int> kept;
        for (const int magazine : magazines) {
            if (magazine < 0 || static_cast<unsigned>(magazine) != index) {
                kept.AddTail(ShiftedIndex(magazine, index));
            }
        }
        magazines = kept;
    }
}

// ---- the category view ----

bool qcLoadoutCustomiseScreen::CategoryShows(unsigned index, int category) const
{
    const KcSubsim* fitted = FittedSubsim(index);
    // The dock port test looks at the template, not at what is fitted. A port built into the ship
    // is hidden, while a pylon on which a dock port has been fitted still shows.
    if (!fitted || KObjectCast<qcMagazine>(fitted) || KObjectCast<qcCrew>(fitted) ||
        KObjectCast<qcDockPort>(TemplateSubsim(index))) {
        return false;
    }
    if (!IsExtraSubsim(index)) {
        return SubsimCategory(index) == category;
    }
    // Of the extra subsims only the pylons' cannon mounts are listed, and under the offensive
    // systems; they have no template entry from which to take a category.
    return category == CC_Offensive && PylonOfCannonMount(index) != -1;
}

void qcLoadoutCustomiseScreen::CategoryEntry(unsigned index, KcString& text, int& icon) const
{
    const KcSubsim* fitted = FittedSubsim(index);
    const qcMountPoint* mount = TemplateMount(index);
    const bool empty = KObjectCast<qcMountPoint>(fitted) != nullptr;
    text = CustomisationSubsimTitle(fitted);
    icon = empty ? A::I_Empty : A::I_Occupied;
    if (IsCountermeasureMount(mount)) {
        text = LocalisedKey("mountpoint_internal_countermeasure_mount", 1);
    } else if (IsPylonMount(mount) && KObjectCast<qcDockPort>(fitted)) {
        text = LocalisedKey("customise_turretfighter");
    } else if (IsDockOnTurretMount(mount) && empty) {
        // The remote fighter is recorded by a flag and leaves the mount itself empty, so the flag
        // decides both the name and the icon.
        text = LocalisedKey(m_loadout.m_remote_fighter_mounted ? "Cargo_RemoteFighter" : "customise_dockedarmaments");
        icon = m_loadout.m_remote_fighter_mounted ? A::I_Occupied : A::I_Empty;
    }
}

void qcLoadoutCustomiseScreen::CreateCategoryViewOptions()
{
    // In this mode the level's index is a category, not a subsim. The range check protects the
    // array of four names, which has none for CC_None.
    const int category = CustomisationLevelIndex(0);
    const bool known = category >= CC_Propulsion && category <= CC_General;
    UpdateCustomisationSplitterWindow(known ? LocalisedKey(m_customisation_category_names[category]) : KcString());
    for (unsigned index = 0; index < m_loadout.m_fitted_subsims.Count(); ++index) {
        if (CategoryShows(index, category)) {
            KcString text;
            int icon = A::I_None;
            CategoryEntry(index, text, icon);
            // The button's id is the subsim index, which SelectCategoryView hands on as the index
            // of the next level.
            AddCustomisedLoadoutButton(static_cast<int>(index), text, icon);
        }
    }
    if (category == CC_Offensive && Held(qcLoadout::weapon_link_cargo) > 0) {
        AddCustomisedLoadoutButton(fire_mode_entry, LocalisedKey(FireModeKey(m_loadout.m_salvo_fire)), A::I_Fitted);
    }
}

void qcLoadoutCustomiseScreen::CreateCategoryViewText(int id)
{
    KcString text;
    if (id == fire_mode_entry) {
        ScrollManifest(KcString("offensive"));
        AddLocalisedKey(text, FireModeKey(m_loadout.m_salvo_fire), false);
        SetCustomisationText(text);
        return;
    }
    const unsigned index = static_cast<unsigned>(id);
    const KcSubsim* fitted = id >= 0 ? FittedSubsim(index) : nullptr;
    if (!fitted) {
        return;
    }
    const qcMountPoint* mount = TemplateMount(index);
    const bool turret_fighter = IsPylonMount(mount) && KObjectCast<qcDockPort>(fitted);
    const bool dock_on = IsDockOnTurretMount(mount);
    const bool empty = KObjectCast<qcMountPoint>(fitted) != nullptr;
    const int pylon = PylonOfCannonMount(index);

    if (turret_fighter) {
        AddLocalisedKey(text, "customise_turretfighter", true);
    } else if (dock_on) {
        AddLocalisedKey(text, "customise_dockedarmaments", true);
    } else if (IsCountermeasureMount(mount)) {
        AddLine(text, LocalisedKey("mountpoint_internal_countermeasure_mount", 1), true);
    } else if (!fitted->Name().IsEmpty()) {
        AddLocalisedKey(text, fitted->Name(), true);
    }

    // The remote fighter has no fitted subsim to scroll to, so the manifest is moved by a tag. The
    // turret fighter is likewise found by the anchor of its pylon.
    if (dock_on && m_loadout.m_remote_fighter_mounted) {
        ScrollManifest(KcString("remote_fighter"));
    } else if (pylon != -1) {
        // The cannon shares a pylon with another system, and the line names that system to tell
        // the two pylons' cannon mounts apart.
        AddOnLine(text, LocalisedName(PylonSubsim(pylon)));
        ScrollManifestToSubsim(fitted, CurrentCategory());
    } else if (turret_fighter) {
        const int slot = PylonOfIndex(index);
        if (slot != -1) {
            ScrollManifest(KcString(turret_fighter_anchors[slot]));
        }
    } else {
        ScrollManifestToSubsim(fitted, CurrentCategory());
    }

    // The dock-on mount is described first because it can look empty while the remote fighter is
    // on it; the general test for an empty mount would then report no system.
    if (dock_on) {
        if (m_loadout.m_remote_fighter_mounted) {
            AddLocalisedKey(text, "Cargo_RemoteFighter", false);
        } else if (KObjectCast<qcTurret>(fitted)) {
            AddLocalisedKey(text, "Cargo_DockOnAutoTurret", false);
        } else {
            AddLocalisedKey(text, "customise_nosystemmounted", true);
        }
    } else if (empty) {
        AddLocalisedKey(text, "customise_nosystemmounted", true);
        if (MountPointOfVitalSystem(fitted)) {
            AddRedLine(text, UpperCased(LocalisedKey("customise_cannotflywithoutsystem")));
        }
    } else if (NamesItsSystem(mount)) {
        AddOnLine(text, mount->LocalisedMountPointName());
    }
    SetCustomisationText(text);
}

void qcLoadoutCustomiseScreen::SelectCategoryView(int id)
{
    if (id == fire_mode_entry) {
        // The fire mode is switched on the spot and opens no further level, so only the focused
        // button's title is renewed and the list stays as it is.
        m_loadout.m_salvo_fire = m_loadout.m_salvo_fire != 0 ? 0 : 1;
        const KcListBox* list = CustomiseList();
        KcWindow* button = list && list->FocusedEntry() >= 0
                               ? KcWindow::FindWindow(list->Entry(static_cast<unsigned>(list->FocusedEntry())))
                               : nullptr;
        if (button) {
            button->SetTitle(LocalisedKey(FireModeKey(m_loadout.m_salvo_fire)));
        }
        return;
    }
    // The fire mode entry is negative too, so it has to be handled before this test turns away the
    // ids that are no subsim index.
    if (id < 0) {
        return;
    }
    const qcMountPoint* mount = TemplateMount(static_cast<unsigned>(id));
    if (IsPylonMount(mount)) {
        ChangeCustomisationMode(id, CM_PylonView);
    } else if (IsDockOnTurretMount(mount)) {
        ChangeCustomisationMode(id, CM_DockOnArms);
    } else {
        ChangeCustomisationMode(id, CM_SystemView);
    }
}

// ---- the system view ----

void qcLoadoutCustomiseScreen::CreateSystemViewOptions()
{
    const unsigned index = HeadSubsimIndex();
    const KcSubsim* fitted = FittedSubsim(index);
    if (KObjectCast<qcReactor>(fitted)) {
        UpdateCustomisationSplitterWindow(LocalisedKey("mountpoint_reactor", 1));
        // The reactor is the view's one entry: it cannot be exchanged, and there is no none entry.
        // Choosing it leads on to its upgrades.
        AddCustomisedLoadoutButton(reactor_entry, LocalisedName(fitted),
                                   PlayersSystemUpgrades(index).Count() > 0 ? A::I_Occupied : A::I_Chosen);
        return;
    }
    const qcMountPoint* mount = TemplateMount(index);
    UpdateCustomisationSplitterWindow(IsExtraSubsim(index) ? LocalisedKey("customise_pyloncannonmountpoint")
                                                           : CustomisationSubsimTitle(TemplateSubsim(index)));
    const KcString current = CurrentSystem(index);
    const bool upgrades = SystemUpgradeCount(index) > 0;
    const KcArray<KcString> options = m_loadout.Priorities("Priority", MountTypeName(index));
    unsigned shown = 0;
    bool current_shown = false;
    for (unsigned j = 0; j < options.Count(); ++j) {
        const bool is_current = !current.IsEmpty() && options[j] == current;
        // The fitted system is listed even when the inventory holds no other of its kind.
        if (!is_current && qcLoadout::NumberOfCargoInInventory(options[j]) == 0) {
            continue;
        }
        std::unique_ptr<KcSubsim> owned;
        const KcSubsim* system = TemplateSubsimToRead(options[j], owned);
        // The icon tells whether an option leads to a further view, as launchers, computers and
        // mounts with upgrades do, or ends the choice here.
        int icon = upgrades || KObjectCast<qcMissileLauncher>(system) || KObjectCast<qcCPU>(system) ? A::I_Empty
                                                                                                    : A::I_NotChosen;
        SetIconSelection(icon, is_current);
        // The id is the place in the full priority list, not among the shown buttons: if only
        // options 1 and 3 are owned, the ids are 1 and 3. The text and select functions read the
        // same list again and rely on this.
        AddCustomisedLoadoutButton(static_cast<int>(j), LocalisedName(system), icon);
        ++shown;
        current_shown = current_shown || is_current;
    }
    const bool capsule_drive = mount && mount->Type() == capsule_drive_type;
    // A vital mount offers no way to leave it empty. The capsule drive's mount withholds the none
    // entry only while some drive is listed, so the list is not left without a choice.
    if (!MountPointOfVitalSystem(mount) && !(capsule_drive && shown > 0)) {
        AddCustomisedNoneButton(!current_shown);
    }
}

void qcLoadoutCustomiseScreen::CreateSystemViewText(int id)
{
    const unsigned index = HeadSubsimIndex();
    const KcSubsim* fitted = FittedSubsim(index);
    ScrollManifestToSubsim(fitted, CurrentCategory());
    std::unique_ptr<KcSubsim> owned;
    const KcSubsim* option = nullptr;
    KcString url;
    if (id == reactor_entry) {
        url = CurrentSystem(index);
        option = m_loadout.ShipSubsimToRead(index, owned);
    } else {
        const KcArray<KcString> options = m_loadout.Priorities("Priority", MountTypeName(index));
        // The back and none entries are negative and end here, with only the manifest scrolled.
        if (id < 0 || static_cast<unsigned>(id) >= options.Count()) {
            return;
        }
        url = options[static_cast<unsigned>(id)];
        option = TemplateSubsimToRead(url, owned);
    }
    if (!option) {
        return;
    }
    const bool is_fitted = !url.IsEmpty() && url == CurrentSystem(index);
    KcString text;
    AddLine(text, LocalisedName(option), true);
    if (KObjectCast<qiShipSystem>(option) && IntegerProperty(option, "cargo_space") > 0) {
        if (is_fitted) {
            text += LocalisedKey("customise_usedcargospace") + " 1\n";
        } else if (m_loadout.m_unused_internal_cargo_slots < 1) {
            AddRedLine(text, UpperCased(LocalisedKey("customise_insufficientcargospace")));
            SetCargoSpaceWarning(true);
        } else {
            text += LocalisedKey("customise_requiredcargospace") + "1\n";
        }
    }
    if (KObjectCast<qcCPU>(option)) {
        KcString slots;
        slots.Format("%d", IntegerProperty(option, "memory_slots"));
        text += LocalisedKey("customise_memoryslots") + slots;
    } else if (KObjectCast<qcSlugThrower>(option)) {
        AddSlugThrowerAmmunition(text, url, *option, is_fitted);
    }
    SetCustomisationText(text);
}

// The rounds the thrower would carry: what the inventory holds beyond the
// fitted systems' capacity, its own capacity counted back when it is fitted.
void qcLoadoutCustomiseScreen::AddSlugThrowerAmmunition(KcString& text, const KcString& url, const KcSubsim& thrower,
                                                        bool fitted)
{
    // The type is registered before the lookup so that its pod and round types can be found.
    // Without an entry only the drain and the thrower's own capacity count.
    m_loadout.RegisterAmmoType(url);
    const qcLoadout::sAmmoType* ammo = m_loadout.m_ammo_types.FindValue(url);
    const int capacity = std::max(IntegerProperty(&thrower, "max_ammo_count"), 0);
    // With a fitted thrower of capacity 100, a drain of 100, one pod holding 60 and 20 loose
    // rounds, this gives -100 + 100 + 60 + 20 = 80, shown in red as less than 100. The sum is 64
    // bits wide because pods times rounds could overflow an int.
    std::int64_t available = -std::int64_t{m_loadout.AmmoDrain(url)} + (fitted ? capacity : 0);
    if (ammo) {
        available += std::int64_t{Held(ammo->m_pod_type)} * std::max(ammo->m_holds, 0) + Held(ammo->m_ammo_type);
    }
    available = std::max<std::int64_t>(available, 0);
    KcString count;
    // The count is capped at the capacity, which also makes the cast back to int lose nothing.
    count.Format("%d", static_cast<int>(std::min<std::int64_t>(available, capacity)));
    text += LocalisedKey("customise_ammunition");
    if (available < capacity) {
        AddRedLine(text, count);
    } else {
        AddLine(text, count, false);
    }
}

void qcLoadoutCustomiseScreen::FitSystem(unsigned index, const KcString& url, int cargo_type, int cargo_space)
{
    const qcMountPoint* mount = TemplateMount(index);
    std::unique_ptr<KcSubsim> temporary;
    if (IsExtraSubsim(index)) {
        // An extra subsim has no template mount to describe it, so a cannon mount is created for
        // the call and destroyed when this function returns.
        temporary.reset(KcSubsim::Create(pylon_cannon_mount));
        mount = KObjectCast<qcMountPoint>(temporary.get());
    }
    m_loadout.AddShipSystem(qcLoadout::sMountPoint{mount, index}, cargo_type, url, cargo_space);
}

void qcLoadoutCustomiseScreen::SelectSystemView(int id)
{
    const int level = CustomisationLevelIndex(0);
    if (level < 0 || static_cast<unsigned>(level) >= m_loadout.m_fitted_subsims.Count()) {
        return;
    }
    unsigned index = static_cast<unsigned>(level);
    const KcString current = CurrentSystem(index);
    const int pylon = PylonOfIndex(index);
    const bool pylon_mount = IsPylonMount(TemplateMount(index));
    const bool cpu_mount = TemplateMount(index) && TemplateMount(index)->Type() == cpu_type;
    KcString chosen;
    if (id == reactor_entry) {
        // The reactor is never exchanged: equal to the current system, it skips the refit and goes
        // on to the step that opens the next view.
        chosen = current;
    } else if (id != none_entry) {
        const KcArray<KcString> options = m_loadout.Priorities("Priority", MountTypeName(index));
        if (id < 0 || static_cast<unsigned>(id) >= options.Count()) {
            return;
        }
        chosen = options[static_cast<unsigned>(id)];
    }

    // Choosing the system already fitted changes nothing on the loadout but still opens its next
    // view.
    if (chosen != current) {
        std::unique_ptr<KcSubsim> owned;
        const KcSubsim* system = chosen.IsEmpty() ? nullptr : TemplateSubsimToRead(chosen, owned);
        const int cargo_space = IntegerProperty(system, "cargo_space");
        // A system the inventory does not hold would be made from nothing.
        if (m_loadout.m_unused_internal_cargo_slots - cargo_space < 0 ||
            (!chosen.IsEmpty() && (!system || qcLoadout::NumberOfCargoInInventory(chosen) == 0))) {
            // The refusal comes before the first change, so the loadout and the level stay as they
            // were.
            KcWindow::QueueSound(CS_Refused);
            return;
        }
        KcWindow::QueueSound(CS_Changed);
        if (!current.IsEmpty()) {
            // The pylon is looked up before the removal, which resets its record to -1.
            const int cannon_of = PylonOfCannonMount(index);
            RemoveSubsim(index);
            if (cannon_of != -1) {
                // Removing an extra subsim erases its mount as well, so a new empty one is
                // appended for the chosen system. With 24 subsims and the mount at 20, it comes
                // back at 23, and the head level must be pointed there or the view would refit
                // another subsim.
                index = AppendPylonCannonMount(cannon_of);
                m_customise_levels.Head()->m_value.m_index = static_cast<int>(index);
            }
        }
        if (chosen.IsEmpty()) {
            // Emptying the pylon takes its cannon mount away too, along with any weapon on it.
            if (pylon_mount) {
                RemovePylonCannonMount(pylon);
            }
        } else {
            FitSystem(index, chosen, LoadoutCargoType(chosen), cargo_space);
            // Only a gun leaves room for the second mount. When one gun replaces another, the
            // existing cannon mount and its weapon are kept; a new mount is added only if the
            // pylon has none. The pylon's index stays valid throughout, since extra subsims lie
            // past the template.
            if (pylon_mount && !IsGun(system)) {
                RemovePylonCannonMount(pylon);
            } else if (pylon_mount && pylon != -1 && m_loadout.m_pylon_mountpoints[pylon] == -1) {
                AppendPylonCannonMount(pylon);
            }
        }
        UpdateManifest();
    }

    // Counted after the refit and with the index it may have changed, so that the next view suits
    // what is now fitted.
    const unsigned upgrades = SystemUpgradeCount(index);
    if (id == none_entry) {
        OnCustomiseScreenBack();
    } else if (cpu_mount) {
        // Without upgrades to choose from, the computer skips the choice between upgrades and
        // programs and opens its programs directly.
        ChangeCustomisationMode(static_cast<int>(index), upgrades >= 1 ? CM_CPUOptions : CM_CPUPrograms);
    } else if (IsLauncher(chosen)) {
        // A launcher goes to its own view even when its mount has upgrades, so this test comes
        // before the one on the count.
        ChangeCustomisationMode(static_cast<int>(index), CM_MissileLauncherView);
    } else if (upgrades > 0) {
        ChangeCustomisationMode(static_cast<int>(index), CM_UpgradeView);
    } else {
        OnCustomiseScreenBack();
        // A pylon's system view lies one level deeper, below the pylon view that
        // SelectCategoryView opens, so a second step back is needed to reach the category again.
        if (pylon_mount) {
            OnCustomiseScreenBack();
        }
    }
}
