// The customisation screen's modes for what hangs outside the hull: a pylon
// carries a turret fighter or a weapon; each turret fighter has a cannon and
// two magazine slots; the dock-on mount carries the auto turret or the remote
// fighter.

#include <memory>

#include "engine/gui/Window.h"
#include "engine/world/Subsim.h"
#include "game/frontend/CustomisableWindowAvatar.h"
#include "game/player/Loadout.h"
#include "game/player/LoadoutCustomiseScreen.h"
#include "game/player/LoadoutCustomiseSupport.h"
#include "game/player/LoadoutSupport.h"
#include "game/systems/DockPort.h"
#include "game/systems/MountPoint.h"
#include "game/systems/Turret.h"

namespace
{
using A = qcCustomisableWindowAvatar;

// In a fighter template this value stands for no cannon. The views compare against it to tell an
// empty mount from a fitted one, and removing a cannon writes it back.
const char* const cannon_mount = "ini:/subsims/mountpoints/turret_fighter_cannon_mount";
const char* const dock_on_turret = "ini:/subsims/systems/player/dock_on_turret";
// Written into a template entry just for the length of SelectTurretFighterMagazine, to show which
// magazine is to go. It must not equal any real template.
const char* const magazine_marker = "DELETE ME LATER ON THIS";
constexpr int dock_on_turret_cargo = 234;
// Each view has its own set of ids, so the same number may appear twice: 1 is the turret fighter
// in the pylon view and the remote fighter in the dock-on view.
constexpr int turret_fighter_entry = 1;
constexpr int hardpoint_entry = 2;
constexpr int turret_entry = 0;
constexpr int remote_fighter_entry = 1;
// Negative, because 0 and 1 are the fighter's two magazine slots in the same view.
constexpr int cannon_entry = -1;

// Fighter 0 gives turret_fighter_0. The cannon's manifest line uses the same tag with _gun
// appended.
KcString FighterTag(int fighter)
{
    KcString tag;
    tag.Format("turret_fighter_%d", fighter);
    return tag;
}

// The localised name of the template's subsim: a mount point by its mount
// type, anything else by its name key; empty when it makes none.
KcString TemplateTitle(const KcString& url)
{
    std::unique_ptr<KcSubsim> owned;
    const KcSubsim* subsim = TemplateSubsimToRead(url, owned);
    if (const auto* mount = KObjectCast<qcMountPoint>(subsim)) {
        return mount->LocalisedMountPointName();
    }
    return subsim ? LocalisedKey(subsim->Name()) : KcString();
}

KcString TemplateNameKey(const KcString& url)
{
    std::unique_ptr<KcSubsim> owned;
    const KcSubsim* subsim = TemplateSubsimToRead(url, owned);
    return subsim ? subsim->Name() : KcString();
}

int IntegerProperty(const KcString& url, const char* name)
{
    std::unique_ptr<KcSubsim> owned;
    return IntegerProperty(TemplateSubsimToRead(url, owned), name);
}

// The text of "customise_on" and the place, as the explanations end.
KcString OnLine(const KcString& place)
{
    return LocalisedKey("customise_on") + " " + UpperCased(place);
}
}  // namespace

// ---- the pylon view ----

void qcLoadoutCustomiseScreen::CreatePylonOptions()
{
    UpdateCustomisationSplitterWindow(LocalisedKey("customise_pylon"));
    // What sits at the pylon's index tells its state: a dock port means a turret fighter, anything
    // else the hardpoint. A docked fighter is listed even when the inventory holds no other.
    const bool docked = KObjectCast<qcDockPort>(FittedSubsim(CustomisationLevelIndex(0))) != nullptr;
    if (docked) {
        AddCustomisedLoadoutButton(turret_fighter_entry, LocalisedKey("customise_turretfighter"), A::I_Occupied);
    } else if (Held(qcLoadout::turret_fighter_cargo) > 0) {
        AddCustomisedLoadoutButton(turret_fighter_entry, LocalisedKey("customise_turretfighter"), A::I_Empty);
    }
    AddCustomisedLoadoutButton(hardpoint_entry, LocalisedKey("customise_pylonhardpoint"),
                               docked ? A::I_Empty : A::I_Occupied);
}

void qcLoadoutCustomiseScreen::CreatePylonText(int id)
{
    const int index = CustomisationLevelIndex(0);
    const KcSubsim* fitted = FittedSubsim(index);
    if (!fitted) {
        return;
    }
    const bool docked = KObjectCast<qcDockPort>(fitted) != nullptr;
    // A bare mount point means that nothing is mounted. A subsim that is neither a dock port nor a
    // mount point is taken for the mounted system and supplies the name and id used below.
    const bool empty = KObjectCast<qcMountPoint>(fitted) != nullptr;
    if (docked) {
        ScrollManifest(FighterTag(PylonOfIndex(static_cast<unsigned>(index)) == 0 ? 0 : 1));
    } else if (empty) {
        ScrollManifest(KcString("offensive"));
    } else {
        ScrollManifest(static_cast<int>(fitted->ID()));
    }
    KcString text;
    if (id == turret_fighter_entry) {
        AddLocalisedKey(text, "customise_turretfighter", true);
    } else if (id == hardpoint_entry && empty) {
        AddLocalisedKey(text, "customise_nosystemmounted", true);
    } else if (id == hardpoint_entry && !docked) {
        AddLocalisedKey(text, fitted->Name(), true);
        text += OnLine(LocalisedKey("customise_pylonhardpoint")) + "\n";
    }
    SetCustomisationText(text);
}

void qcLoadoutCustomiseScreen::SelectPylon(int id)
{
    const int index = CustomisationLevelIndex(0);
    if (index < 0 || (id != turret_fighter_entry && id != hardpoint_entry)) {
        return;
    }
    const unsigned i = static_cast<unsigned>(index);
    const int slot = PylonOfIndex(i);
    // Picking the other kind swaps the pylon's contents first and then opens the matching view.
    // Picking the current kind goes straight to its view and changes nothing.
    const int current = KObjectCast<qcDockPort>(FittedSubsim(index)) ? turret_fighter_entry : hardpoint_entry;
    // A pylon of no slot has no fighter to carry.
    if (slot < 0 && id == turret_fighter_entry) {
        return;
    }
    if (id != current) {
        KcWindow::QueueSound(CS_Changed);
        if (current == turret_fighter_entry) {
            UndoTurretFighter(i, slot);
        } else {
            RemoveSubsim(i);
            // A pylon slot can have a second subsim recorded as its mount point, which has to go
            // with the weapon. Resetting the index to -1 keeps a later swap from removing whatever
            // holds that index by then.
            if (slot >= 0 && m_loadout.m_pylon_mountpoints[slot] >= 0) {
                RemoveSubsim(static_cast<unsigned>(m_loadout.m_pylon_mountpoints[slot]));
                m_loadout.m_pylon_mountpoints[slot] = -1;
            }
        }
        if (id == turret_fighter_entry) {
            m_loadout.SetLoadoutSubsim(i, general_port, KcString());
            TakeFromInventory(qcLoadout::turret_fighter_cargo);
            m_loadout.m_turret_fighter_present[slot] = true;
            // A fresh template replaces whatever the slot held before, so the name has to be set
            // again after loading.
            m_loadout.m_turret_fighter_templates[slot] = LoadTemplate(turret_fighter_template);
            m_loadout.m_turret_fighter_templates[slot].SetValue("Properties", "name",
                                                                qcLoadout::m_turret_fighter_names[slot]);
            // The manifest is rebuilt before scrolling, so that the new fighter's tag is there to
            // scroll to.
            UpdateManifest();
            ScrollManifest(FighterTag(slot));
            ChangeCustomisationMode(slot, CM_TurretFighterView);
            return;
        }
        UpdateManifest();
        ScrollManifest(KcString("offensive"));
    }
    if (id == turret_fighter_entry) {
        // The two views expect different numbers. The fighter view takes the pylon slot, 0 or 1,
        // which indexes the fighter arrays, while the system view takes the subsim index.
        ChangeCustomisationMode(slot, CM_TurretFighterView);
    } else {
        ChangeCustomisationMode(index, CM_SystemView);
    }
}

// The fighter's ship is not needed to give back its hull and cannon, so
// none is built for it.
void qcLoadoutCustomiseScreen::UndoTurretFighter(unsigned index, int slot)
{
    // The fighter is emptied before its template is loaded anew, because the old template is what
    // names the fitted cannon. The presence flag keeps an absent fighter from being given back.
    if (slot >= 0 && m_loadout.m_turret_fighter_present[slot]) {
        m_loadout.EmptyTurretFighter(nullptr, static_cast<unsigned>(slot));
        m_loadout.m_turret_fighter_present[slot] = false;
        m_loadout.m_turret_fighter_templates[slot] = LoadTemplate(turret_fighter_template);
    }
    // Done for a pylon without a slot as well. It puts the bare mount back in place of the dock
    // port, and the pylon then reads as an empty hardpoint.
    m_loadout.SetLoadoutSubsim(index, pylon_mount, KcString());
}

// ---- the turret fighter view ----

KcString qcLoadoutCustomiseScreen::FighterCannon(int fighter) const
{
    // A template with no cannon entry falls back to the bare mount and so reads as no cannon. The
    // index is not checked here, so callers have to pass 0 or 1.
    return m_loadout.m_turret_fighter_templates[fighter].NumberedString(
        "Subsims", "template", qcLoadout::m_turret_fighter_cannon_index, KcString(cannon_mount));
}

void qcLoadoutCustomiseScreen::CreateTurretFighterOptions()
{
    UpdateCustomisationSplitterWindow(LocalisedKey("customise_turretfighter"));
    const int fighter = CustomisationLevelIndex(0);
    if (fighter < 0 || fighter > 1) {
        return;
    }
    const KcINIFile& ini = m_loadout.m_turret_fighter_templates[fighter];
    const KcString cannon = FighterCannon(fighter);
    AddCustomisedLoadoutButton(cannon_entry, TemplateTitle(cannon),
                               cannon == KcString(cannon_mount) ? A::I_Empty : A::I_Occupied);
    // The template numbers its fixed subsims first and the magazines after them. If there were 5
    // fixed ones, a count of 6 would mean that slot 0 uses entry 5 and is occupied, while slot 1
    // would need entry 6 and is empty.
    const unsigned count = ini.CountNumber("Subsims", "template");
    for (unsigned slot = 0; slot < 2; ++slot) {
        const unsigned entry = qcLoadout::m_turret_fighter_num_subsims + slot;
        if (entry < count) {
            AddCustomisedLoadoutButton(static_cast<int>(slot),
                                       TemplateTitle(ini.NumberedString("Subsims", "template", entry, KcString())),
                                       A::I_Occupied);
        } else {
            AddCustomisedLoadoutButton(static_cast<int>(slot), LocalisedKey("customise_emptymagazine"), A::I_Empty);
        }
    }
}

void qcLoadoutCustomiseScreen::CreateTurretFighterText(int id)
{
    const int fighter = CustomisationLevelIndex(0);
    if (fighter < 0 || fighter > 1) {
        return;
    }
    const KcINIFile& ini = m_loadout.m_turret_fighter_templates[fighter];
    KcString text;
    if (id == cannon_entry) {
        const KcString cannon = FighterCannon(fighter);
        text = UpperCased(TemplateTitle(cannon));
        if (cannon == KcString(cannon_mount)) {
            ScrollManifest(FighterTag(fighter));
        } else {
            text += "\n" + OnLine(LocalisedKey("mountpoint_turret_fighter_cannon_mount", 1));
            ScrollManifest(FighterTag(fighter) + "_gun");
        }
    } else {
        // A negative id wraps round in the cast, so the test for id >= 0 is needed beside the one
        // against the count.
        const unsigned entry = qcLoadout::m_turret_fighter_num_subsims + static_cast<unsigned>(id);
        if (id >= 0 && entry < ini.CountNumber("Subsims", "template")) {
            ScrollManifest(qcLoadout::MakeFighterMissileTag(
                fighter, TemplateNameKey(ini.NumberedString("Subsims", "template", entry, KcString()))));
        } else {
            ScrollManifest(FighterTag(fighter));
        }
    }
    SetCustomisationText(text);
}

void qcLoadoutCustomiseScreen::SelectTurretFighter(int id)
{
    if (id == cannon_entry) {
        // The 0 is just a filler, as the cannon view reads the fighter from index 1 and does not
        // use its own index. The magazine view does use its own, as the slot number.
        ChangeCustomisationMode(0, CM_TurretFighterCannonView);
    } else if (id == 0 || id == 1) {
        ChangeCustomisationMode(id, CM_TurretFighterMagazineView);
    }
}

// ---- the turret fighter's cannon ----

void qcLoadoutCustomiseScreen::CreateTurretFighterCannonOptions()
{
    UpdateCustomisationSplitterWindow(LocalisedKey("mountpoint_turret_fighter_cannon_mount"));
    const int fighter = CustomisationLevelIndex(1);
    if (fighter < 0 || fighter > 1) {
        return;
    }
    const KcString current = FighterCannon(fighter);
    const KcArray<KcString> cannons = m_loadout.Priorities("Priority", "turret_fighter_cannon_mount");
    for (unsigned k = 0; k < cannons.Count(); ++k) {
        // The fitted cannon is listed even if the inventory has no more of it, since fitting took
        // it from there. Button ids are positions in the priority list and may have gaps: if the
        // second cannon is not held, the ids shown are 0 and 2. SelectTurretFighterCannon fetches
        // the same list to resolve them.
        if (cannons[k] == current || qcLoadout::NumberOfCargoInInventory(cannons[k]) != 0) {
            AddCustomisedLoadoutButton(static_cast<int>(k), TemplateTitle(cannons[k]),
                                       cannons[k] == current ? A::I_Chosen : A::I_NotChosen);
        }
    }
    AddCustomisedNoneButton(current == KcString(cannon_mount));
}

void qcLoadoutCustomiseScreen::CreateTurretFighterCannonText(int)
{
    const int fighter = CustomisationLevelIndex(1);
    if (fighter < 0 || fighter > 1) {
        return;
    }
    const KcString current = FighterCannon(fighter);
    ScrollManifest(current == KcString(cannon_mount) ? FighterTag(fighter) : FighterTag(fighter) + "_gun");
}

void qcLoadoutCustomiseScreen::SelectTurretFighterCannon(int id)
{
    const int fighter = CustomisationLevelIndex(1);
    const KcArray<KcString> cannons = m_loadout.Priorities("Priority", "turret_fighter_cannon_mount");
    const bool option = id >= 0 && static_cast<unsigned>(id) < cannons.Count();
    if (fighter < 0 || fighter > 1 || (!option && id != none_entry)) {
        return;
    }
    KcINIFile& ini = m_loadout.m_turret_fighter_templates[fighter];
    const KcString current = FighterCannon(fighter);
    // The none entry is turned into the bare mount's template, so one comparison with the current
    // value covers fitting, swapping and removing.
    const KcString chosen = option ? cannons[static_cast<unsigned>(id)] : KcString(cannon_mount);
    if (chosen != current) {
        KcWindow::QueueSound(CS_Changed);
        // The bare mount is not a cargo item, so nothing goes back to the inventory for it. A real
        // cannon is returned before the new one is taken.
        if (current != KcString(cannon_mount)) {
            ReturnToInventory(current);
            ini.SetValue("Subsims", "template", qcLoadout::m_turret_fighter_cannon_index, cannon_mount);
        }
        if (option) {
            ini.SetValue("Subsims", "template", qcLoadout::m_turret_fighter_cannon_index, chosen);
            TakeFromInventory(LoadoutCargoType(chosen));
        }
        UpdateManifest();
    }
    // Leaves the view even when the choice was the cannon already fitted.
    OnCustomiseScreenBack();
}

// ---- the turret fighter's magazines ----

namespace
{
// The fighter template's entry that magazine slot 1 uses once slot 0 holds
// one; slot 0's otherwise.
unsigned FighterMagazineEntry(const KcINIFile& ini, int slot, unsigned first)
{
    // Keeps the magazine entries free of gaps. If first were 5, slot 1 would use entry 6 once the
    // count is 6 or more. With a count of 5 both slots are empty and slot 1 uses entry 5, so its
    // magazine then appears in slot 0.
    return slot == 1 && ini.CountNumber("Subsims", "template") >= first + 1 ? first + 1 : first;
}
}  // namespace

KcString qcLoadoutCustomiseScreen::FighterMagazine(int fighter) const
{
    const KcINIFile& ini = m_loadout.m_turret_fighter_templates[fighter];
    // Index 0 is the magazine slot here, so this works just while the magazine view is on top. For
    // an empty slot the entry equals the count, and the result is an empty string.
    const unsigned entry =
        FighterMagazineEntry(ini, CustomisationLevelIndex(0), qcLoadout::m_turret_fighter_num_subsims);
    return ini.NumberedString("Subsims", "template", entry, KcString());
}

void qcLoadoutCustomiseScreen::CreateTurretFighterMagazineOptions()
{
    // Cleared before the range check, so that a return there leaves no options from an earlier
    // view to pick.
    m_missile_options.Clear(false);
    UpdateCustomisationSplitterWindow(LocalisedKey("customise_magazine"));
    const int fighter = CustomisationLevelIndex(1);
    if (fighter < 0 || fighter > 1) {
        return;
    }
    const KcString current = FighterMagazine(fighter);
    // Both categories go into one list with ids running on, so the selection needs no category to
    // find the type.
    AddMissileOptions("rocket", current);
    AddMissileOptions("dogfight", current);
    AddCustomisedNoneButton(current.IsEmpty());
}

void qcLoadoutCustomiseScreen::CreateTurretFighterMagazineText(int)
{
    const int fighter = CustomisationLevelIndex(1);
    if (fighter < 0 || fighter > 1) {
        return;
    }
    const KcString current = FighterMagazine(fighter);
    ScrollManifest(current.IsEmpty() ? FighterTag(fighter)
                                     : qcLoadout::MakeFighterMissileTag(fighter, TemplateNameKey(current)));
}

// A removed magazine is marked first and the two slots compacted after, so
// that slot 1's magazine moves up into slot 0's entry.
void qcLoadoutCustomiseScreen::SelectTurretFighterMagazine(int id)
{
    const int fighter = CustomisationLevelIndex(1);
    const bool option = id >= 0 && static_cast<unsigned>(id) < m_missile_options.Count();
    if (fighter < 0 || fighter > 1 || (!option && id != none_entry)) {
        return;
    }
    KcINIFile& ini = m_loadout.m_turret_fighter_templates[fighter];
    const unsigned first = qcLoadout::m_turret_fighter_num_subsims;
    const unsigned count = ini.CountNumber("Subsims", "template");
    // A fighter template without its own subsims has no magazine entries.
    if (count < first) {
        OnCustomiseScreenBack();
        return;
    }
    const unsigned entry = FighterMagazineEntry(ini, CustomisationLevelIndex(0), first);
    // An entry equal to the count does not exist yet. It is left unmarked, and an option chosen
    // for it is written as a new entry at the end.
    if (entry < count) {
        ini.SetValue("Subsims", "template", entry, magazine_marker);
    }
    if (option) {
        // Overwrites the marker, so that after a swap or an addition the steps below find nothing
        // to remove.
        ini.SetValue("Subsims", "template", entry, m_missile_options[static_cast<unsigned>(id)].m_template);
    }
    const KcString marker(magazine_marker);
    // The first entry is unmarked, so at most the second one has to go. If first were 5, choosing
    // none for slot 1 with both slots filled marks entry 6 and removes it. Choosing none for an
    // empty slot finds no marker and removes nothing.
    if (ini.NumberedString("Subsims", "template", first, KcString()) != marker) {
        if (ini.NumberedString("Subsims", "template", first + 1, KcString()) == marker) {
            ini.RemoveNumbered("Subsims", "template", first + 1);
        }
    } else if (count == first + 2) {
        // Both slots were filled and slot 0 is being emptied. With first at 5 and a count of 7,
        // entry 6 is copied over the marker in entry 5 and then removed, which leaves a count of
        // 6. The count read at the start still holds, since a marker left in place means that no
        // entry was added.
        ini.SetValue("Subsims", "template", first, ini.NumberedString("Subsims", "template", first + 1, KcString()));
        ini.RemoveNumbered("Subsims", "template", first + 1);
    } else {
        // The marked magazine was the sole one, so there is nothing to move up.
        ini.RemoveNumbered("Subsims", "template", first);
    }
    KcWindow::QueueSound(CS_Changed);
    UpdateManifest();
    OnCustomiseScreenBack();
}

// ---- the dock-on mount ----

void qcLoadoutCustomiseScreen::CreateDockOnArmsOptions()
{
    UpdateCustomisationSplitterWindow(LocalisedKey("customise_dockedarmaments"));
    // The two kinds are tracked differently: the turret is a subsim at the mount's index, the
    // remote fighter just a flag. What is mounted is listed even when the inventory holds no more
    // of it.
    const bool turret = KObjectCast<qcTurret>(FittedSubsim(CustomisationLevelIndex(0))) != nullptr;
    if (turret || Held(dock_on_turret_cargo) > 0) {
        AddCustomisedLoadoutButton(turret_entry, LocalisedKey("Cargo_DockOnAutoTurret"),
                                   turret ? A::I_Chosen : A::I_NotChosen);
    }
    if (m_loadout.m_remote_fighter_mounted || Held(qcLoadout::remote_fighter_cargo) > 0) {
        AddCustomisedLoadoutButton(remote_fighter_entry, LocalisedKey("Cargo_RemoteFighter"),
                                   m_loadout.m_remote_fighter_mounted ? A::I_Chosen : A::I_NotChosen);
    }
    AddCustomisedNoneButton(!turret && !m_loadout.m_remote_fighter_mounted);
}

void qcLoadoutCustomiseScreen::CreateDockOnArmsText(int)
{
    const KcSubsim* fitted = FittedSubsim(CustomisationLevelIndex(0));
    if (KObjectCast<qcTurret>(fitted)) {
        ScrollManifest(static_cast<int>(fitted->ID()));
    } else {
        ScrollManifest(KcString(m_loadout.m_remote_fighter_mounted ? "remote_fighter" : "offensive"));
    }
}

void qcLoadoutCustomiseScreen::SelectDockOnArms(int id)
{
    const int index = CustomisationLevelIndex(0);
    if (index < 0 || (id != turret_entry && id != remote_fighter_entry && id != none_entry)) {
        return;
    }
    const unsigned i = static_cast<unsigned>(index);
    const bool turret = KObjectCast<qcTurret>(FittedSubsim(index)) != nullptr;
    // Brings the mount's state down to one entry id, so that it can be compared with the id
    // picked. The turret is tested first and wins over the flag.
    const int current = turret ? turret_entry : m_loadout.m_remote_fighter_mounted ? remote_fighter_entry : none_entry;
    // A turret that cannot be made would take its item for nothing.
    std::unique_ptr<KcSubsim> owned;
    if (id == turret_entry && id != current && !KObjectCast<qcTurret>(TemplateSubsimToRead(dock_on_turret, owned))) {
        KcWindow::QueueSound(CS_Refused);
        return;
    }
    if (id != current) {
        KcWindow::QueueSound(CS_Changed);
        if (current == remote_fighter_entry) {
            m_loadout.m_remote_fighter_mounted = false;
            AddToInventory(qcLoadout::remote_fighter_cargo);
        } else if (current == turret_entry) {
            // The cargo space is read through the fitted turret's template, so this has to come
            // before SetLoadoutSubsim replaces the turret with the bare mount.
            m_loadout.m_unused_internal_cargo_slots +=
                IntegerProperty(FittedSubsim(index)->TemplateName(), "cargo_space");
            AddToInventory(dock_on_turret_cargo);
        }
        // Runs for each change, before anything new is fitted. For none and for the remote fighter
        // the bare mount is what stays at this index.
        m_loadout.SetLoadoutSubsim(i, dock_on_turret_mount, KcString());
        if (id == turret_entry) {
            // Passes the same cargo_space property that is given back when the turret is removed,
            // so the two amounts match.
            m_loadout.AddShipSystem(qcLoadout::sMountPoint{TemplateMount(i), i}, dock_on_turret_cargo, dock_on_turret,
                                    IntegerProperty(KcString(dock_on_turret), "cargo_space"));
        } else if (id == remote_fighter_entry) {
            m_loadout.m_remote_fighter_mounted = true;
            TakeFromInventory(qcLoadout::remote_fighter_cargo);
        }
        UpdateManifest();
    }
    OnCustomiseScreenBack();
}
