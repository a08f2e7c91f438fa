// The customisation screen's launcher modes: a launcher's magazine slots with
// its built-in magazine and fill all, the missile categories the inventory
// can still fill, and the magazine types of one category.

#include <algorithm>
#include <memory>

#include "engine/gui/Window.h"
#include "engine/world/Subsim.h"
#include "game/frontend/CustomisableWindowAvatar.h"
#include "game/player/Loadout.h"
#include "game/player/LoadoutCustomiseScreen.h"
#include "game/player/LoadoutCustomiseSupport.h"
#include "game/player/LoadoutSupport.h"
#include "game/systems/CPU.h"
#include "game/systems/MissileLauncher.h"
#include "game/systems/MountPoint.h"
#include "game/systems/ShipSystem.h"

namespace
{
using A = qcCustomisableWindowAvatar;

// The special entries share one range of ids with the slot buttons, which count up from 0, so they
// have to stay negative.
constexpr int internal_magazine_entry = -1;
// This id is also handed on as the magazine index of the next level, where SelectMissileMagazine
// tells it from a real subsim index (0 and up) and from an empty slot (-1). It has to differ from
// both.
constexpr int fill_all_entry = -2;
constexpr int empty_slot = -1;
// A launcher above this capacity already carries its built-in magazine.
constexpr int largest_plain_capacity = 4;

// The launcher view and FillLauncher both take their limit from here, so filling a launcher cannot
// add more magazines than the view shows slots for.
unsigned SlotCount(const qcMissileLauncher& launcher)
{
    return std::min(launcher.Capacity(), static_cast<unsigned>(largest_missile_capacity));
}

// The magazine subsim index of the launcher's slot; -1 for an empty slot.
int MagazineOfSlot(const KcArray<KcList<int>>& launcher_magazines, int launcher, int slot)
{
    // Negative values are turned away before the casts to unsigned, which would make them huge.
    // The special entries -1 and -2 may therefore be passed as a slot and come back as empty.
    if (launcher < 0 || slot < 0 || static_cast<unsigned>(launcher) >= launcher_magazines.Count()) {
        return empty_slot;
    }
    int k = 0;
    // The position in the list is the slot number. For a list of 17 and 23, slot 1 gives 23, while
    // slot 2 runs past the end and gives -1.
    for (const int magazine : launcher_magazines[static_cast<unsigned>(launcher)]) {
        if (k++ == slot) {
            return magazine;
        }
    }
    return empty_slot;
}
}  // namespace

// ---- magazine types, shared with the turret fighters' magazines ----

void qcLoadoutCustomiseScreen::DetermineMissileInfo(sMissile& missile, const KcString& magazine_template,
                                                    const KcString& category) const
{
    // The pointer may refer to a subsim held by owned, so owned has to stay in scope until the
    // last read through magazine.
    std::unique_ptr<KcSubsim> owned;
    const KcSubsim* magazine = TemplateSubsimToRead(magazine_template, owned);
    missile.m_category = category;
    missile.m_template = magazine_template;
    // A template that yields no subsim gets an empty name but keeps its category and template, so
    // comparisons by template still work.
    missile.m_name = magazine ? UpperCased(LocalisedKey(magazine->Name())) : KcString();
}

// The position of a category in the result serves as its button id. CreateMissileMagazineOptions
// calls this again and looks the id up in the new result, so both calls have to produce the same
// order.
KcArray<KcString> qcLoadoutCustomiseScreen::AvailableMissileCategories() const
{
    KcArray<KcString> available;
    for (const KcString& category : qcLoadout::m_missile_categories) {
        for (const KcString& url : m_loadout.Priorities("Priority", category)) {
            if (m_loadout.AvailableAmmo(url) > 0) {
                // One magazine type with ammunition is enough. Without the break a category would
                // be added once for each such type and the later positions would shift.
                available.Add(category);
                break;
            }
        }
    }
    return available;
}

// Appends to m_missile_options without clearing it, so a caller clears the list first and may then
// add several categories in a row. If the first adds three types with ids 0 to 2, the next one
// starts at 3.
void qcLoadoutCustomiseScreen::AddMissileOptions(const KcString& category, const KcString& current)
{
    for (const KcString& url : m_loadout.Priorities("Priority", category)) {
        sMissile missile;
        DetermineMissileInfo(missile, url, category);
        if (m_loadout.AvailableAmmo(url) > 0) {
            // The count is read before the type is added, which makes the button id equal to the
            // type's index in m_missile_options. The selection methods rely on that.
            AddCustomisedLoadoutButton(static_cast<int>(m_missile_options.Count()), missile.m_name,
                                       url == current ? A::I_Chosen : A::I_NotChosen);
            m_missile_options.Add(missile);
        }
    }
}

// The upgrade fitted counts even where its template does not set the flag,
// so that it is never fitted twice.
bool qcLoadoutCustomiseScreen::InternalMagazineFitted(unsigned launcher, const qcMissileLauncher& made) const
{
    return made.InternalMagazine() || (launcher < m_loadout.m_system_upgrades.Count() &&
                                       m_loadout.m_system_upgrades[launcher].Contains(internal_magazine_template));
}

void qcLoadoutCustomiseScreen::CreateMissileLauncherOptions()
{
    // The launcher is built from the loadout for this call and deleted on return. If the subsim is
    // not a launcher, the title is still set but no buttons are added.
    const int launcher_index = CustomisationLevelIndex(0);
    const std::unique_ptr<KcSubsim> made(
        launcher_index >= 0 ? m_loadout.CreateShipSubsim(static_cast<unsigned>(launcher_index)) : nullptr);
    UpdateCustomisationSplitterWindow(made ? LocalisedKey(made->Name()) : KcString());
    const auto* launcher = KObjectCast<qcMissileLauncher>(made.get());
    if (!launcher) {
        return;
    }
    const unsigned index = static_cast<unsigned>(launcher_index);
    const KcList<int> magazines =
        index < m_loadout.m_launcher_magazines.Count() ? m_loadout.m_launcher_magazines[index] : KcList<int>();
    auto* node = magazines.Head();
    for (unsigned slot = 0; slot < SlotCount(*launcher); ++slot, node = decltype(magazines)::Next(node)) {
        // A slot with no list node, or whose magazine cannot be found, is shown as empty.
        const KcSubsim* magazine = node ? FittedSubsim(node->m_value) : nullptr;
        if (magazine) {
            AddCustomisedLoadoutButton(static_cast<int>(slot), LocalisedKey(magazine->Name()), A::I_Occupied);
        } else {
            AddCustomisedLoadoutButton(static_cast<int>(slot), LocalisedKey("customise_emptymagazine"), A::I_Empty);
        }
    }
    // A fitted internal magazine is listed whatever the inventory holds, so that it can be taken
    // out again. One that is not fitted is listed just when the inventory has one.
    if (InternalMagazineFitted(index, *launcher)) {
        AddCustomisedLoadoutButton(internal_magazine_entry, LocalisedKey("Cargo_InternalMissileMagazine"), A::I_Fitted);
    } else if (qcLoadout::NumberOfCargoInInventory(internal_magazine_template) != 0) {
        AddCustomisedLoadoutButton(internal_magazine_entry, LocalisedKey("Cargo_InternalMissileMagazine"),
                                   A::I_NotFitted);
    }
    AddCustomisedLoadoutButton(fill_all_entry, LocalisedKey("customise_fillall"), A::I_Occupied);
}

void qcLoadoutCustomiseScreen::CreateMissileLauncherText(int id)
{
    const int launcher_index = CustomisationLevelIndex(0);
    const KcSubsim* launcher = FittedSubsim(launcher_index);
    const int launcher_id = launcher ? static_cast<int>(launcher->ID()) : -1;
    // For the special entries the slot lookup gives -1. The branches below test the id as well, so
    // they do not depend on the magazine alone.
    const KcSubsim* magazine = FittedSubsim(MagazineOfSlot(m_loadout.m_launcher_magazines, launcher_index, id));
    KcString text;
    if (id == internal_magazine_entry) {
        AddLocalisedKey(text, "Cargo_InternalMissileMagazine", true);
        const std::unique_ptr<KcSubsim> made(
            launcher_index >= 0 ? m_loadout.CreateShipSubsim(static_cast<unsigned>(launcher_index)) : nullptr);
        // Here the fitted state comes from the built launcher's capacity and not from
        // InternalMagazineFitted. A capacity of 5 reads as cargo space used, while 4 goes on to
        // the check for a free cargo slot.
        if (IntegerProperty(made.get(), "missile_capacity") > largest_plain_capacity) {
            text += LocalisedKey("customise_usedcargospace") + " 1\n";
        } else if (m_loadout.m_unused_internal_cargo_slots <= 0) {
            AddRedLine(text, UpperCased(LocalisedKey("customise_insufficientcargospace")));
            SetCargoSpaceWarning(true);
        } else {
            text += LocalisedKey("customise_requiredcargospace") + " 1\n";
        }
        ScrollManifest(launcher_id);
    } else if (id >= 0 && magazine) {
        AddLocalisedKey(text, magazine->Name(), true);
        text += LocalisedKey("customise_maximumcapacity") +
                KcString::Decimal(IntegerProperty(magazine, "max_ammo_count")) + "\n";
        ScrollManifest(qcLoadout::MakeMissileTag(static_cast<unsigned>(launcher_id), magazine->Name()));
    } else {
        // Fill all has no description, so the text set below is empty for it.
        if (id != fill_all_entry) {
            AddLocalisedKey(text, "customise_emptymagazine", true);
        }
        ScrollManifest(launcher_id);
    }
    SetCustomisationText(text);
}

void qcLoadoutCustomiseScreen::SelectMissileLauncher(int id)
{
    const int launcher_index = CustomisationLevelIndex(0);
    if (launcher_index < 0) {
        return;
    }
    // The first argument becomes index 0 of the new level and moves one deeper with each further
    // level. In the magazine view index 0 is thus the category, 1 the magazine and 2 the launcher.
    // A slot holding subsim 23 passes 23, an empty one -1 and fill all -2.
    if (id == fill_all_entry) {
        ChangeCustomisationMode(fill_all_entry, CM_MissileCategoriesView);
        return;
    }
    if (id != internal_magazine_entry) {
        ChangeCustomisationMode(MagazineOfSlot(m_loadout.m_launcher_magazines, launcher_index, id),
                                CM_MissileCategoriesView);
        return;
    }
    const unsigned index = static_cast<unsigned>(launcher_index);
    const std::unique_ptr<KcSubsim> made(m_loadout.CreateShipSubsim(index));
    const auto* launcher = KObjectCast<qcMissileLauncher>(made.get());
    // Removal is tested before the free cargo slots, so a fitted internal magazine can be taken
    // out even when no slot is left.
    if (launcher && InternalMagazineFitted(index, *launcher)) {
        KcWindow::QueueSound(CS_UpgradeRemoved);
        RemoveCustomisedSystemUpgrade(index, internal_magazine_template);
    } else if (m_loadout.m_unused_internal_cargo_slots <= 0) {
        KcWindow::QueueSound(CS_Refused);
        return;
    } else {
        KcWindow::QueueSound(CS_UpgradeFitted);
        AddCustomisedSystemUpgrade(index, internal_magazine_template);
    }
    // Fitting or removing the upgrade changes what the launcher view has to list, so it is
    // rebuilt. The refused case has returned above, as nothing changed.
    RefreshMissileLauncherView(index);
}

// The level below keeps the entry it will focus when the screen comes back
// to it.
void qcLoadoutCustomiseScreen::RefreshMissileLauncherView(unsigned launcher)
{
    // The current level is dropped first, so that the mode change puts a fresh one in its place.
    // Otherwise the launcher view would be stacked twice, and going back would lead to its old
    // copy.
    m_customise_levels.RemoveHead();
    auto* below = m_customise_levels.Head();
    const int kept = below ? below->m_value.m_focused_entry : -1;
    ChangeCustomisationMode(static_cast<int>(launcher), CM_MissileLauncherView);
    if (below) {
        below->m_value.m_focused_entry = kept;
    }
}

// ---- the category view ----

void qcLoadoutCustomiseScreen::CreateMissileCategoriesOptions()
{
    UpdateCustomisationSplitterWindow(LocalisedKey("customise_category"));
    // Index 0 is the magazine being replaced, so the launcher is one level further down.
    const int launcher = CustomisationLevelIndex(1);
    const qcMountPoint* mount = launcher >= 0 ? TemplateMount(static_cast<unsigned>(launcher)) : nullptr;
    const bool flares_only = mount && mount->IsHardPoint() && mount->Hardpoint() == countermeasure_hardpoint;
    const KcArray<KcString> available = AvailableMissileCategories();
    for (unsigned k = 0; k < available.Count(); ++k) {
        // The filter skips buttons but leaves k as the index in the full list. If that list is
        // rocket and flare, a countermeasure mount shows flare alone with id 1, and the magazine
        // view finds flare at 1 again.
        if (!flares_only || available[k] == KcString("flare")) {
            AddCustomisedLoadoutButton(static_cast<int>(k), LocalisedKey(available[k]), A::I_Occupied);
        }
    }
    AddCustomisedNoneButton(true);
}

void qcLoadoutCustomiseScreen::CreateMissileCategoriesText(int)
{
    if (const KcSubsim* launcher = FittedSubsim(CustomisationLevelIndex(1))) {
        ScrollManifest(static_cast<int>(launcher->ID()));
    }
}

void qcLoadoutCustomiseScreen::SelectMissileCategories(int id)
{
    // The mode changes even for the none entry, because SelectMissileMagazine expects the magazine
    // view on top when it reads its level indices. It then steps back twice and so ends in the
    // launcher view.
    ChangeCustomisationMode(id, CM_MissileMagazineView);
    if (id == none_entry) {
        SelectMissileMagazine(none_entry);
    }
}

// ---- the magazine view ----

void qcLoadoutCustomiseScreen::CreateMissileMagazineOptions()
{
    // Cleared ahead of the early return, so that options from an earlier view cannot be picked
    // when this one has no category.
    m_missile_options.Clear(false);
    const int option = CustomisationLevelIndex(0);
    const KcArray<KcString> available = option >= 0 ? AvailableMissileCategories() : KcArray<KcString>();
    if (option < 0 || static_cast<unsigned>(option) >= available.Count()) {
        UpdateCustomisationSplitterWindow(KcString());
        return;
    }
    const KcString& category = available[static_cast<unsigned>(option)];
    UpdateCustomisationSplitterWindow(LocalisedKey(category));
    const KcSubsim* magazine = FittedSubsim(CustomisationLevelIndex(1));
    const KcString current = magazine ? magazine->TemplateName() : KcString();
    AddMissileOptions(category, current);
    bool chosen = false;
    // The none entry is marked as chosen whenever the current magazine is not among the types
    // listed. That covers an empty slot, fill all and a magazine that belongs to another category.
    for (const sMissile& missile : m_missile_options) {
        chosen = chosen || missile.m_template == current;
    }
    AddCustomisedNoneButton(!chosen);
}

void qcLoadoutCustomiseScreen::CreateMissileMagazineText(int id)
{
    if (id < 0 || static_cast<unsigned>(id) >= m_missile_options.Count()) {
        return;
    }
    const sMissile& missile = m_missile_options[static_cast<unsigned>(id)];
    std::unique_ptr<KcSubsim> owned;
    KcString text = missile.m_name + "\n";
    text += LocalisedKey("customise_maximumcapacity") +
            KcString::Decimal(IntegerProperty(TemplateSubsimToRead(missile.m_template, owned), "max_ammo_count")) +
            "\n";
    if (const KcSubsim* launcher = FittedSubsim(CustomisationLevelIndex(2))) {
        ScrollManifest(static_cast<int>(launcher->ID()));
    }
    SetCustomisationText(text);
}

void qcLoadoutCustomiseScreen::SelectMissileMagazine(int id)
{
    const int magazine = CustomisationLevelIndex(1);
    const int launcher = CustomisationLevelIndex(2);
    // The id is checked against m_missile_options once here. ReplaceMissileMagazine and
    // FillLauncher index that list without a check and take any negative option as none.
    const bool option = id >= 0 && static_cast<unsigned>(id) < m_missile_options.Count();
    if (launcher < 0 || (!option && id != none_entry)) {
        return;
    }
    if (magazine == fill_all_entry) {
        FillLauncher(id, static_cast<unsigned>(launcher));
    } else if (magazine >= 0) {
        const KcSubsim* fitted = FittedSubsim(magazine);
        // Picking the type already fitted leaves the loadout alone and plays no sound. The two
        // steps back pass the category view and end in the launcher view.
        if (option && fitted && fitted->TemplateName() == m_missile_options[static_cast<unsigned>(id)].m_template) {
            OnCustomiseScreenBack();
            OnCustomiseScreenBack();
            return;
        }
        ReplaceMissileMagazine(id, magazine, static_cast<unsigned>(launcher));
    } else if (option) {
        m_loadout.AddMissileMagazine(m_missile_options[static_cast<unsigned>(id)].m_template,
                                     static_cast<unsigned>(launcher));
    } else {
        // An empty slot stays empty: the view of no magazines stays.
        return;
    }
    UpdateManifest();
    KcWindow::QueueSound(CS_Changed);
    OnCustomiseScreenBack();
    OnCustomiseScreenBack();
}

void qcLoadoutCustomiseScreen::ReplaceMissileMagazine(int option, int magazine, unsigned launcher)
{
    // The old magazine goes first, so its slot is free when the new one is added. With the none
    // entry the removal is all that happens.
    RemoveSubsim(static_cast<unsigned>(magazine));
    if (option >= 0) {
        m_loadout.AddMissileMagazine(m_missile_options[static_cast<unsigned>(option)].m_template, launcher);
    }
}

void qcLoadoutCustomiseScreen::FillLauncher(int option, unsigned launcher)
{
    // The index returned replaces the one passed in, and everything below has to use it.
    launcher = RemoveLauncherMagazines(launcher);
    if (option < 0) {
        return;
    }
    const std::unique_ptr<KcSubsim> made(m_loadout.CreateShipSubsim(launcher));
    const auto* fitted = KObjectCast<qcMissileLauncher>(made.get());
    const KcString& url = m_missile_options[static_cast<unsigned>(option)].m_template;
    // Stops at the slot count or at the first magazine that cannot be added. If the third call
    // fails, the two before it stay fitted. Without a launcher the loop does not run.
    for (unsigned added = 0; fitted && added < SlotCount(*fitted) && m_loadout.AddMissileMagazine(url, launcher);
         ++added) {
    }
}
