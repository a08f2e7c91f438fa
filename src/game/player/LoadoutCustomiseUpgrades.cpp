// The customisation screen's upgrade and program modes: a system's upgrades,
// the ship's own upgrades, the computer's choice between its upgrades and
// its programs, and the programs. Every toggle keeps the inventory, the free
// cargo slots and the computer's memory in step.

#include <bit>
#include <memory>

#include "engine/gui/ListBox.h"
#include "engine/gui/Window.h"
#include "engine/resources/LocalisedText.h"
#include "game/frontend/CustomisableWindowAvatar.h"
#include "game/player/Loadout.h"
#include "game/player/LoadoutCustomiseScreen.h"
#include "game/player/LoadoutCustomiseSupport.h"
#include "game/player/LoadoutSupport.h"
#include "game/systems/CPU.h"
#include "game/systems/Magazine.h"
#include "game/systems/MissileLauncher.h"
#include "game/systems/MountPoint.h"
#include "game/systems/Reactor.h"

namespace
{
typedef qcCustomisableWindowAvatar A;

// RemoveCustomisedSystemUpgrade compares against this url, because taking off a memory module can
// leave a computer with more programs than it has slots for.
const char* const memory_module = "ini:/subsims/systems/player/subsystems/memory_module";

// These are the ids of the two buttons that CreateCPUOptionsOptions makes. The text and select
// methods test for the programs id and treat every other id as the upgrades entry.
constexpr int cpu_upgrades_entry = 0;
constexpr int cpu_programs_entry = 1;

// Programs of the other bits (0, 1, 3, 4) need no memory.
constexpr unsigned memory_programs = 0x4u | 0x1FE0u;

// Each loaded program inside the mask costs one slot. With 4 slots and programs 0x2C (bits 2, 3
// and 5), the mask leaves 0x24, two bits, so 2 slots remain. The result goes below zero when slots
// have been lost under loaded programs, and RemoveCustomisedSystemUpgrade relies on that, so don't
// clamp it.
int RemainingMemory(const qcCPU& computer)
{
    return computer.MemorySlots() - std::popcount(computer.Programs() & memory_programs);
}

bool Holds(const KcArray<KcString>& urls, const KcString& url)
{
    for (const KcString& held : urls) {
        if (held == url) {
            return true;
        }
    }
    return false;
}

// Only the first of equal values goes.
void RemoveFirst(KcList<KcString>& list, const KcString& value)
{
    for (auto* node = list.Head(); node; node = KcList<KcString>::Next(node)) {
        if (node->m_value == value) {
            // The return has to follow at once, since the loop's step would otherwise ask a
            // removed node for its successor.
            list.Remove(node);
            return;
        }
    }
}

int FittedIcon(bool fitted)
{
    return fitted ? A::I_Fitted : A::I_NotFitted;
}

// The computer at an index and the program of an entry of its list.
struct sProgramEntry
{
    // This owns the object that m_computer points into, so m_computer must not be used after the
    // entry has gone.
    std::unique_ptr<KcSubsim> m_system;
    const qcCPU* m_computer = nullptr;
    KcString m_url;
    qcLoadout::sCacheInfo m_info;
    // This is a mask to be combined with the computer's programs, not a bit number; the id from
    // the INI is taken over as it is. Zero means the program has no bit, and m_loaded then stays
    // false.
    unsigned m_bit = 0;
    bool m_loaded = false;
};

// False when the index holds no computer or the id names no program.
bool ProgramEntry(const qcLoadout& loadout, unsigned index, int id, sProgramEntry& entry)
{
    const KcArray<KcString> programs = loadout.Priorities("Priority", "program");
    entry.m_system.reset(loadout.CreateShipSubsim(index));
    entry.m_computer = KObjectCast<qcCPU>(entry.m_system.get());
    // The sign is tested before the cast, because -1 as an unsigned would become a huge index. On
    // failure the entry may already hold a system, but its url, info and bit are still at their
    // defaults, so callers must leave at once.
    if (id < 0 || static_cast<unsigned>(id) >= programs.Count() || !entry.m_computer) {
        return false;
    }
    entry.m_url = programs[static_cast<unsigned>(id)];
    entry.m_info = loadout.InfoFromINI(entry.m_url);
    entry.m_bit = static_cast<unsigned>(entry.m_info.m_program_id);
    entry.m_loaded = entry.m_bit != 0 && entry.m_computer->IsInstalled(entry.m_bit);
    return true;
}
}  // namespace

void qcLoadoutCustomiseScreen::ScrollManifestToFitted(unsigned index)
{
    // The index may lie past the end of the list, or name a mount with nothing fitted; in both
    // cases the manifest stays where it is.
    if (index < m_loadout.m_fitted_subsims.Count() && m_loadout.m_fitted_subsims[index]) {
        ScrollManifest(static_cast<int>(m_loadout.m_fitted_subsims[index]->ID()));
    }
}

// ---- the upgrades of one system ----

void qcLoadoutCustomiseScreen::CreateUpgradeViewOptions()
{
    // Button ids are indices into PlayersSystemUpgrades, and the text and select methods build
    // that list again to turn an id back into a url. The internal magazine is skipped without
    // renumbering: if it stands at index 1 of three, the buttons carry 0 and 2.
    UpdateCustomisationSplitterWindow(LocalisedKey("customise_upgrades"));
    if (KcListBox* list = CustomiseList()) {
        list->SetSelectionType(KcListBox::SELECT_MULTIPLE);
    }
    const unsigned index = HeadSubsimIndex();
    const KcArray<KcString> upgrades = PlayersSystemUpgrades(index);
    for (unsigned k = 0; k < upgrades.Count(); ++k) {
        if (upgrades[k] == internal_magazine_template) {
            continue;
        }
        // The per-system lists may be shorter than the ship's list of systems, so an index past
        // the end counts as having no upgrades.
        const bool fitted =
            index < m_loadout.m_system_upgrades.Count() && m_loadout.m_system_upgrades[index].Contains(upgrades[k]);
        AddCustomisedLoadoutButton(static_cast<int>(k), LocalisedKey(m_loadout.InfoFromINI(upgrades[k]).m_name),
                                   FittedIcon(fitted));
    }
}

// Finds what an upgrade costs or gives by reading the system's properties before and after the
// cargo check. This relies on the check leaving the upgrade applied to the system passed in, which
// is a temporary one made for this text and thrown away afterwards.
void qcLoadoutCustomiseScreen::CreateUpgradeViewText(int id)
{
    const unsigned index = HeadSubsimIndex();
    const KcArray<KcString> upgrades = PlayersSystemUpgrades(index);
    if (id < 0 || static_cast<unsigned>(id) >= upgrades.Count()) {
        return;
    }
    const KcString& url = upgrades[static_cast<unsigned>(id)];
    const std::unique_ptr<KcSubsim> system(m_loadout.CreateShipSubsim(index));
    const int cargo_before = IntegerProperty(system.get(), "cargo_space");
    const int memory_before = IntegerProperty(system.get(), "memory_slots");
    int growth = 0;
    const bool fits = m_loadout.CheckUpgradeCargoSpaceRequirement(system.get(), url, growth);
    KcString text;
    AddLocalisedKey(text, m_loadout.InfoFromINI(url).m_name, true);
    // Cargo lines appear just for upgrades that make the system take more cargo space. One that is
    // already fitted is reported as using space, and is tested first so that a full hold raises no
    // warning about it.
    if (IntegerProperty(system.get(), "cargo_space") > cargo_before) {
        if (index < m_loadout.m_system_upgrades.Count() && m_loadout.m_system_upgrades[index].Contains(url)) {
            text += LocalisedKey("customise_usedcargospace") + " 1\n";
        } else if (!fits) {
            AddRedLine(text, UpperCased(LocalisedKey("customise_insufficientcargospace")));
            SetCargoSpaceWarning(true);
        } else {
            text += LocalisedKey("customise_requiredcargospace") + " 1\n";
        }
    }
    // A computer gets this line for each of its upgrades, even one that adds no memory. Going from
    // 4 slots to 6 gives "+2", and no change gives "+0".
    if (KObjectCast<qcCPU>(system.get())) {
        text += LocalisedKey("customise_memoryslots");
        text.AppendFormat("+%d\n", IntegerProperty(system.get(), "memory_slots") - memory_before);
    }
    SetCustomisationText(text);
    // The upgrade's own manifest line is tried first, under a tag made from the fitted system's ID
    // and the url. If that scroll reports failure, as for an upgrade with no line yet, the
    // system's line is shown instead.
    const bool anchored = index < m_loadout.m_fitted_subsims.Count() && m_loadout.m_fitted_subsims[index] &&
                          ScrollManifest(qcLoadout::MakeUpgradeTag(m_loadout.m_fitted_subsims[index]->ID(), url));
    if (!anchored) {
        ScrollManifestToFitted(index);
    }
}

// Toggles one upgrade. Removal is decided first and needs no cargo check; fitting goes ahead only
// if the check on a temporary system succeeds. The fitted flag is read before the change and so
// still describes the old state at the end, where it chooses the scroll target.
void qcLoadoutCustomiseScreen::SelectUpgradeView(int id)
{
    const unsigned index = HeadSubsimIndex();
    const KcArray<KcString> upgrades = PlayersSystemUpgrades(index);
    if (id < 0 || static_cast<unsigned>(id) >= upgrades.Count()) {
        return;
    }
    const KcString url = upgrades[static_cast<unsigned>(id)];
    const bool fitted = index < m_loadout.m_system_upgrades.Count() && m_loadout.m_system_upgrades[index].Contains(url);
    const std::unique_ptr<KcSubsim> system(m_loadout.CreateShipSubsim(index));
    int growth = 0;
    if (fitted) {
        KcWindow::QueueSound(CS_UpgradeRemoved);
        RemoveCustomisedSystemUpgrade(index, url);
        ChangeButtonIcon(id, A::I_NotFitted);
    } else if (!m_loadout.CheckUpgradeCargoSpaceRequirement(system.get(), url, growth)) {
        KcWindow::QueueSound(CS_Refused);
    } else {
        KcWindow::QueueSound(CS_UpgradeFitted);
        AddCustomisedSystemUpgrade(index, url);
        ChangeButtonIcon(id, A::I_Fitted);
    }
    // The manifest is rebuilt before scrolling, so that a newly fitted upgrade has a line to
    // scroll to. After a removal that line is gone, and the view goes to the system itself.
    UpdateManifest();
    if (fitted || index >= m_loadout.m_fitted_subsims.Count() || !m_loadout.m_fitted_subsims[index]) {
        ScrollManifestToFitted(index);
    } else {
        ScrollManifest(qcLoadout::MakeUpgradeTag(m_loadout.m_fitted_subsims[index]->ID(), url));
    }
}

void qcLoadoutCustomiseScreen::AddCustomisedSystemUpgrade(unsigned index, const KcString& url)
{
    // A fresh system is built here because the one SelectUpgradeView checked may already carry the
    // upgrade. The check is run again for the growth it reports, which AddSystemUpgrade needs; its
    // yes or no is ignored, so callers must have asked beforehand.
    const std::unique_ptr<KcSubsim> system(m_loadout.CreateShipSubsim(index));
    int growth = 0;
    m_loadout.CheckUpgradeCargoSpaceRequirement(system.get(), url, growth);
    m_loadout.AddSystemUpgrade(qcLoadout::sMountPoint{TemplateMount(index), index}, LoadoutCargoType(url), url, growth);
}

// Builds the system once with the upgrade and once without it, and gives the difference in cargo
// space back to the free slots. A system that took 3 with the upgrade and takes 2 without it frees
// 1. The first build must come before RemoveFirst and the second after it, or the difference would
// be lost.
void qcLoadoutCustomiseScreen::RemoveCustomisedSystemUpgrade(unsigned index, const KcString& url)
{
    // Without this test, a url that isn't fitted would still be handed to the inventory.
    if (index >= m_loadout.m_system_upgrades.Count() || !m_loadout.m_system_upgrades[index].Contains(url)) {
        return;
    }
    const std::unique_ptr<KcSubsim> with(m_loadout.CreateShipSubsim(index));
    RemoveFirst(m_loadout.m_system_upgrades[index], url);
    const std::unique_ptr<KcSubsim> without(m_loadout.CreateShipSubsim(index));
    ReturnToInventory(url);
    m_loadout.m_unused_internal_cargo_slots +=
        IntegerProperty(with.get(), "cargo_space") - IntegerProperty(without.get(), "cargo_space");

    // Losing the internal magazine can lower the launcher's capacity. Magazines beyond it are
    // dropped from the tail, so a capacity of 1 with three magazines takes two passes.
    if (url == internal_magazine_template) {
        const int capacity = IntegerProperty(without.get(), "missile_capacity");
        while (index < m_loadout.m_launcher_magazines.Count() &&
               static_cast<int>(m_loadout.m_launcher_magazines[index].Count()) > capacity) {
            // The rounds are counted and returned before DropMagazine, while the tail still names
            // the magazine. A negative number stands for no ship system, so there is nothing to
            // build and no rounds to return.
            const int magazine = m_loadout.m_launcher_magazines[index].Tail()->m_value;
            const std::unique_ptr<KcSubsim> made(
                magazine >= 0 ? m_loadout.CreateShipSubsim(static_cast<unsigned>(magazine)) : nullptr);
            if (const auto* rounds = KObjectCast<qcMagazine>(made.get()); rounds && rounds->AmmoCount() > 0) {
                AddToInventory(LoadoutCargoType(rounds->ProjectileTemplate()), rounds->AmmoCount());
            }
            // The next pass must use the index that DropMagazine returns rather than the old one.
            index = DropMagazine(index, false);
        }
    }
    const auto* computer = KObjectCast<qcCPU>(without.get());
    // Zero means the memory is exactly full, which is allowed. Three slots left under four memory
    // programs give -1, and then a program has to go.
    if (url != memory_module || !computer || RemainingMemory(*computer) >= 0) {
        return;
    }
    // The lowest in priority among the loaded programs goes.
    const KcArray<KcString> programs = m_loadout.Priorities("Priority", "program");
    // Priorities are walked from the back. Testing k before lowering it lets the unsigned counter
    // reach index 0 and stop there, and an empty list runs no pass.
    for (unsigned k = programs.Count(); k-- > 0;) {
        const qcLoadout::sCacheInfo info = m_loadout.InfoFromINI(programs[k]);
        const auto bit = static_cast<unsigned>(info.m_program_id);
        if (bit != 0 && computer->IsInstalled(bit)) {
            SetComputerProgram(index, programs[k], bit, false);
            return;
        }
    }
}

// ---- the computer ----

void qcLoadoutCustomiseScreen::SetComputerProgram(unsigned index, const KcString& url, unsigned bit, bool load)
{
    // Keeps two records in step: the list of program urls and the "programs" override that holds
    // the mask. The current mask is read from a computer built from the loadout, so 0x24 becomes
    // 0x20 when 0x4 is unloaded and 0x64 when 0x40 is loaded. Memory is not checked here;
    // SelectCPUPrograms does that before loading.
    const std::unique_ptr<KcSubsim> system(m_loadout.CreateShipSubsim(index));
    const auto* computer = KObjectCast<qcCPU>(system.get());
    if (!computer) {
        return;
    }
    unsigned programs = computer->Programs();
    if (load) {
        programs |= bit;
        m_loadout.m_programs.AddTail(url);
    } else {
        programs &= ~bit;
        RemoveFirst(m_loadout.m_programs, url);
    }
    // Missing lists are filled in up to the index: with 2 present and index 5, four empty ones are
    // added. The reference below can only be taken once its slot exists.
    while (m_loadout.m_property_overrides.Count() <= index) {
        m_loadout.m_property_overrides.Add(KcList<qcLoadout::sPropertyOverride>());
    }
    KcList<qcLoadout::sPropertyOverride>& overrides = m_loadout.m_property_overrides[index];
    for (auto* node = overrides.Head(); node;) {
        // The successor is fetched first because the node may be removed in this pass. Old
        // "programs" overrides are all cleared, which leaves the one added below as the only mask.
        auto* next = KcList<qcLoadout::sPropertyOverride>::Next(node);
        if (node->m_value.m_name == "programs") {
            overrides.Remove(node);
        }
        node = next;
    }
    overrides.AddTail(qcLoadout::sPropertyOverride{"programs", KcValue(static_cast<int>(programs))});
}

void qcLoadoutCustomiseScreen::CreateCPUOptionsOptions()
{
    UpdateCustomisationSplitterWindow(LocalisedKey("customise_cpuoptions"));
    AddCustomisedLoadoutButton(cpu_upgrades_entry, LocalisedKey("customise_upgrades"), A::I_Occupied);
    AddCustomisedLoadoutButton(cpu_programs_entry, LocalisedKey("customise_programs"), A::I_Occupied);
}

void qcLoadoutCustomiseScreen::CreateCPUOptionsText(int id)
{
    // The key is only a stem; the loop adds "_1" and "_2" to fetch the two parts of the
    // instructions.
    const char* const key =
        id == cpu_programs_entry ? "customise_cpuprogramsinstructions" : "customise_cpuupgradesinstructions";
    KcString text;
    for (const char* part : {"_1", "_2"}) {
        AddLocalisedKey(text, KcString(key) + part, false);
    }
    SetCustomisationText(text);
    ScrollManifestToFitted(HeadSubsimIndex());
}

void qcLoadoutCustomiseScreen::SelectCPUOptions(int id)
{
    // Both choices stay on the same system; only the mode changes.
    const int index = static_cast<int>(HeadSubsimIndex());
    ChangeCustomisationMode(index, id == cpu_programs_entry ? CM_CPUPrograms : CM_UpgradeView);
}

void qcLoadoutCustomiseScreen::CreateCPUProgramsOptions()
{
    UpdateCustomisationSplitterWindow(LocalisedKey("customise_programs"));
    if (KcListBox* list = CustomiseList()) {
        list->SetSelectionType(KcListBox::SELECT_MULTIPLE);
    }
    const std::unique_ptr<KcSubsim> system(m_loadout.CreateShipSubsim(HeadSubsimIndex()));
    const auto* computer = KObjectCast<qcCPU>(system.get());
    const KcArray<KcString> programs = m_loadout.Priorities("Priority", "program");
    bool shown = false;
    for (unsigned k = 0; k < programs.Count(); ++k) {
        const qcLoadout::sCacheInfo info = m_loadout.InfoFromINI(programs[k]);
        // A missing computer or a zero id counts as not loaded.
        const bool loaded =
            computer && info.m_program_id != 0 && computer->IsInstalled(static_cast<unsigned>(info.m_program_id));
        // A loaded program stays listed even when the inventory holds none, since otherwise it
        // could not be unloaded from here. The button id is again the index in the priority list,
        // which ProgramEntry looks up.
        if (info.m_class_id == qcProgram::StaticClass()->ID() &&
            (loaded || qcLoadout::NumberOfCargoInInventory(programs[k]) != 0)) {
            AddCustomisedLoadoutButton(static_cast<int>(k), LocalisedKey(info.m_name), FittedIcon(loaded));
            shown = true;
        }
    }
    // An empty list still gets one button, and SelectCPUPrograms treats it as a way back.
    if (!shown) {
        AddCustomisedNoneButton(true);
    }
}

void qcLoadoutCustomiseScreen::CreateCPUProgramsText(int id)
{
    const unsigned index = HeadSubsimIndex();
    sProgramEntry entry;
    if (!ProgramEntry(m_loadout, index, id, entry)) {
        return;
    }
    const int remaining = RemainingMemory(*entry.m_computer);
    KcString text;
    AddLocalisedKey(text, entry.m_info.m_name, true);
    text += LocalisedKey("customise_remainingmemoryslots");
    text.AppendFormat("%d\n", remaining);
    // This is the same condition under which SelectCPUPrograms refuses, so the red line announces
    // what a click would do. A loaded program is exempt because clicking it unloads it.
    if (!entry.m_loaded && remaining < 1) {
        AddRedLine(text, UpperCased(LocalisedKey("customise_cannotloadprogram")));
    }
    SetCustomisationText(text);
    if (entry.m_loaded) {
        ScrollManifest(qcLoadout::MakeProgramTag(entry.m_info.m_program_id));
    } else {
        ScrollManifestToFitted(index);
    }
}

void qcLoadoutCustomiseScreen::SelectCPUPrograms(int id)
{
    // The none button names no program, so it is dealt with before the id is used as an index.
    if (id == none_entry) {
        OnCustomiseScreenBack();
        return;
    }
    const unsigned index = HeadSubsimIndex();
    sProgramEntry entry;
    if (!ProgramEntry(m_loadout, index, id, entry)) {
        return;
    }
    // Unloading comes before the memory test, so a full computer can still give up a program. The
    // entry describes the state before the toggle and isn't refreshed; what is used after it, the
    // program id, doesn't change.
    if (entry.m_loaded) {
        KcWindow::QueueSound(CS_ProgramUnloaded);
        SetComputerProgram(index, entry.m_url, entry.m_bit, false);
        ChangeButtonIcon(id, A::I_NotFitted);
        UpdateManifest();
        ScrollManifestToFitted(index);
    } else if (RemainingMemory(*entry.m_computer) < 1) {
        KcWindow::QueueSound(CS_Refused);
    } else {
        KcWindow::QueueSound(CS_ProgramLoaded);
        SetComputerProgram(index, entry.m_url, entry.m_bit, true);
        ChangeButtonIcon(id, A::I_Fitted);
        UpdateManifest();
        ScrollManifest(qcLoadout::MakeProgramTag(entry.m_info.m_program_id));
    }
}

// ---- the ship's own upgrades ----

void qcLoadoutCustomiseScreen::CreateShipUpgradesOptions()
{
    UpdateCustomisationSplitterWindow(LocalisedKey("customise_shipupgrades"));
    if (KcListBox* list = CustomiseList()) {
        list->SetSelectionType(KcListBox::SELECT_MULTIPLE);
    }
    // Ship upgrades are kept as numbered "template" keys in the loadout's own INI, not in the
    // lists per system.
    const KcArray<KcString>& fitted = m_loadout.m_loadout_template.StringKeys("Modifiers", "template");
    const KcArray<KcString> upgrades = m_loadout.Priorities("Upgrades", "ship");
    for (unsigned k = 0; k < upgrades.Count(); ++k) {
        const bool on = Holds(fitted, upgrades[k]);
        // A fitted upgrade is shown even with none left in the inventory, so that it can be taken
        // off again.
        if (on || qcLoadout::NumberOfCargoInInventory(upgrades[k]) != 0) {
            AddCustomisedLoadoutButton(static_cast<int>(k), LocalisedKey(m_loadout.InfoFromINI(upgrades[k]).m_name),
                                       FittedIcon(on));
        }
    }
}

void qcLoadoutCustomiseScreen::CreateShipUpgradesText(int id)
{
    const KcArray<KcString> upgrades = m_loadout.Priorities("Upgrades", "ship");
    if (id < 0 || static_cast<unsigned>(id) >= upgrades.Count()) {
        return;
    }
    const KcString& url = upgrades[static_cast<unsigned>(id)];
    KcString text;
    AddLocalisedKey(text, m_loadout.InfoFromINI(url).m_name, true);
    SetCustomisationText(text);
    // A fitted upgrade has its url as its manifest tag; one that isn't fitted falls back to the
    // "upgrades" tag.
    ScrollManifest(Holds(m_loadout.m_loadout_template.StringKeys("Modifiers", "template"), url) ? url
                                                                                                : KcString("upgrades"));
}

void qcLoadoutCustomiseScreen::SelectShipUpgrades(int id)
{
    const KcArray<KcString> upgrades = m_loadout.Priorities("Upgrades", "ship");
    if (id < 0 || static_cast<unsigned>(id) >= upgrades.Count()) {
        return;
    }
    const KcString url = upgrades[static_cast<unsigned>(id)];
    const KcArray<KcString>& fitted = m_loadout.m_loadout_template.StringKeys("Modifiers", "template");
    bool removed = false;
    // The loop ends at the first match, so one click takes off one copy even if the template lists
    // the url twice. The position n doubles as the number of the key to remove.
    for (unsigned n = 0; n < fitted.Count() && !removed; ++n) {
        if (fitted[n] == url) {
            KcWindow::QueueSound(CS_UpgradeRemoved);
            m_loadout.m_loadout_template.RemoveNumbered("Modifiers", "template", n);
            ChangeButtonIcon(id, A::I_NotFitted);
            ReturnToInventory(url);
            removed = true;
        }
    }
    // Reaching this with nothing removed means the upgrade wasn't fitted, so the same click fits
    // it.
    if (!removed) {
        KcWindow::QueueSound(CS_UpgradeFitted);
        m_loadout.AddShipUpgrade(LoadoutCargoType(url), url);
        ChangeButtonIcon(id, A::I_Fitted);
    }
    UpdateManifest();
    ScrollManifest(removed ? KcString("upgrades") : url);
}
