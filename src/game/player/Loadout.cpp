/*
 * Keeps the record of the player's fitted ship, empties it back into the inventory, and saves and
 * loads it. SetShip and CalculateLoadout both go through EmptyShip, which returns the items while
 * the template and the fitted subsims can still be read, and only then clears them. Most of the
 * lists here are tied to the fitted subsims by index, so the template's order of subsims matters
 * throughout. The subsims themselves are not saved: a load fills a second, bare record, checks it,
 * takes over its fields and builds the subsims again from the loaded template.
 */
#include "game/player/Loadout.h"

#include <memory>
#include <utility>

#include "engine/utils/Archive.h"
#include "engine/utils/NativeFileSystem.h"
#include "engine/world/ObjectTemplate.h"
#include "engine/world/Sim.h"
#include "engine/world/Subsim.h"
#include "game/core/DebugFont.h"
#include "game/player/Inventory.h"
#include "game/player/LoadoutCustomiseScreen.h"
#include "game/player/LoadoutSupport.h"
#include "game/systems/Drive.h"
#include "game/systems/HeatSink.h"
#include "game/systems/LDSDrive.h"
#include "game/systems/Sensor.h"
#include "game/systems/Thrusters.h"

template<>
qcLoadout* qcSingleton<qcLoadout>::m_p_instance = nullptr;

// Indexed by eShip, as are m_template_names and ship_names; the three must keep the order of the
// enum.
const KcString qcLoadout::m_template_ini[ship_count] = {
    "ini:/sims/ships/player/keelpod", "ini:/sims/ships/player/tug", "ini:/sims/ships/player/fast_attack",
    "ini:/sims/ships/player/heavy_corvette", "ini:/sims/ships/player/sea_wren"};
const KcString qcLoadout::m_template_names[ship_count] = {"ship_type_command_section", "ship_type_tug",
                                                          "name_advanced_warden", "ship_type_heavy_corvette",
                                                          "ship_type_sea_wren"};
// Indexed by eLoadout, so L_Stealth, which is 3, reads the fourth entry.
const KcString qcLoadout::m_system_priority_ini[loadout_count] = {
    "", "ini:/loadouts/standard", "ini:/loadouts/assault", "ini:/loadouts/stealth", "ini:/loadouts/ecm", ""};
KcString qcLoadout::m_turret_fighter_names[2] = {"name_ysolde", "name_odrik"};
const KcString qcLoadout::m_missile_categories[7] = {"dogfight", "ldsi",  "rocket", "disruptor",
                                                     "mine",     "flare", "remote"};

namespace
{
const char* const ship_names[qcLoadout::ship_count] = {"ship_type_command_section", "ship_type_tug",
                                                       "ship_type_fast_attack_ship", "ship_type_heavy_corvette",
                                                       "ship_type_sea_wren"};

// The default also turns away numbers outside the enum, which keeps SetShip from making a ship
// without a template current.
bool OwnsShip(const qcInventory& inventory, qcLoadout::eShip ship)
{
    switch (ship) {
    case qcLoadout::S_CommandSection: return inventory.GotCommandSection();
    case qcLoadout::S_Tug: return inventory.GotTug();
    case qcLoadout::S_FastAttackShip: return inventory.GotFastAttackShip();
    case qcLoadout::S_HeavyCorvette: return inventory.GotHeavyCorvette();
    case qcLoadout::S_SeaWren: return inventory.GotSeaWren();
    default: return false;
    }
}

// The vital system a subsim is, tested from the most derived class up:
// an LDS drive before a plain drive.
struct sVitalClass
{
    const KcClass* m_class;
    int m_bit;
};

// Every stored item begins with at least a 32-bit word.
constexpr unsigned least_item_bits = 32;

// The count of a container; false when a loading archive cannot hold that
// many items, the container then staying empty.
bool SerialiseCount(KcArchive& archive, unsigned& count)
{
    archive << count;
    // Checked before a single item is added, so a damaged count cannot make the container grow out
    // of bounds.
    return archive.IsStoring() || archive.IsCountPlausible(count, least_item_bits, KcArchive::largest_count);
}

void SerialiseItem(KcArchive& archive, KcString& text)
{
    archive << text;
}

void SerialiseItem(KcArchive& archive, int& number)
{
    archive << number;
}

void SerialiseItem(KcArchive& archive, qcLoadout::sPropertyOverride& entry)
{
    archive << entry.m_name << entry.m_value;
}

void SerialiseItem(KcArchive& archive, qcLoadout::sIdName& entry)
{
    // The id travels as an unsigned word and is copied back afterwards; when storing, that puts
    // back the value it already had.
    unsigned id = static_cast<unsigned>(entry.m_id);
    archive << id << entry.m_name;
    entry.m_id = static_cast<int>(id);
}

// Declared ahead because the array version below is also used for arrays of lists and must find
// this overload.
template<class T>
void SerialiseItem(KcArchive& archive, KcList<T>& list);

template<class T>
void SerialiseItem(KcArchive& archive, KcArray<T>& array)
{
    unsigned count = array.Count();
    if (archive.IsLoading()) {
        array.Clear(false);
    }
    if (!SerialiseCount(archive, count)) {
        return;
    }
    if (archive.IsLoading()) {
        for (unsigned i = 0; i < count; ++i) {
            array.Add(T());
        }
    }
    // The array has its final length by now, so one loop serves both directions: it writes the
    // items when storing and fills the default ones when loading.
    for (T& item : array) {
        SerialiseItem(archive, item);
    }
}

template<class T>
void SerialiseItem(KcArchive& archive, KcList<T>& list)
{
    unsigned count = list.Count();
    if (archive.IsLoading()) {
        list.RemoveAll();
    }
    if (!SerialiseCount(archive, count)) {
        return;
    }
    if (archive.IsLoading()) {
        for (unsigned i = 0; i < count; ++i) {
            list.AddTail(T());
        }
    }
    for (T& item : list) {
        SerialiseItem(archive, item);
    }
}

// -1 (none) or one of the count subsims.
bool IsSubsimIndex(int index, unsigned count, bool none_allowed)
{
    // With a count of 10, indices 0 to 9 pass and 10 fails; -1 passes only where none is allowed.
    return (none_allowed && index == -1) || (index >= 0 && static_cast<unsigned>(index) < count);
}
}  // namespace

qcLoadout::qcLoadout(sBare)
{
    // The entries follow the order of eShip, because m_ship indexes them, and each starts with
    // L_Standard from the default of sIdName.
    for (const char* name : ship_names) {
        sIdName entry;
        entry.m_name = name;
        m_ship_loadouts.Add(entry);
    }
}

qcLoadout::qcLoadout() : qcLoadout(sBare())
{
    {
        // The inner block ends this guard as soon as the template subsims are built.
        cAvatarsOff avatars_off;
        for (unsigned ship = 0; ship < ship_count; ++ship) {
            CreateSubsimsArray(m_template_subsims[ship], m_template_ini[ship]);
        }
    }
    // The names are static and EmptyShip exchanges them, so a new record has to put them back in
    // their starting order.
    m_turret_fighter_names[0] = "name_ysolde";
    m_turret_fighter_names[1] = "name_odrik";
    bool found = false;
    KLoadObjectTemplate(m_system_priority_ini[L_Standard], m_priority_ini, found);
    m_p_debug_font = QLoadDebugFont("Font:/fonts/ocrb_8pt");
}

qcLoadout::~qcLoadout()
{
    // Only the objects are freed; fitted items go back to the inventory through EmptyShip, not
    // here.
    DeleteSubsims(m_fitted_subsims);
    for (tSubsims& subsims : m_template_subsims) {
        DeleteSubsims(subsims);
    }
    QReleaseDebugFont(m_p_debug_font);
}

qcLoadoutCustomiseScreen& qcLoadout::CustomiseScreen()
{
    if (!m_p_customise_screen) {
        m_p_customise_screen = std::make_unique<qcLoadoutCustomiseScreen>(*this);
    }
    return *m_p_customise_screen;
}

void qcLoadout::DeleteSubsims(tSubsims& subsims)
{
    for (KcSubsim* subsim : subsims) {
        delete subsim;
    }
    subsims.Clear(true);
}

void qcLoadout::CreateSubsimsArray(tSubsims& subsims, const KcINIFile& ini)
{
    DeleteSubsims(subsims);
    for (const KcString& url : ini.StringKeys("Subsims", "template")) {
        // A null result is kept rather than skipped, so that an index in the array remains the
        // position of the value in the template. Magazines, pylons and upgrades are found by that
        // index.
        subsims.Add(KcSubsim::Create(url));
    }
}

void qcLoadout::CreateSubsimsArray(tSubsims& subsims, const KcString& url)
{
    KcINIFile ini;
    bool found = false;
    if (KLoadObjectTemplate(url, ini, found)) {
        CreateSubsimsArray(subsims, ini);
    }
}

qcLoadout::eLoadout qcLoadout::CurrentLoadout() const
{
    return m_ship < m_ship_loadouts.Count() ? static_cast<eLoadout>(m_ship_loadouts[m_ship].m_id) : L_None;
}

const KcString& qcLoadout::ShipName(eShip ship) const
{
    // The function returns a reference, so the empty name must outlive the call.
    static const KcString none;
    return ship < ship_count && ship < m_ship_loadouts.Count() ? m_ship_loadouts[ship].m_name : none;
}

KcString qcLoadout::ShipTypeName(eShip ship) const
{
    return ship < ship_count ? m_template_names[ship] : KcString();
}

bool qcLoadout::SetShip(eShip ship)
{
    if (ship == m_ship) {
        return true;
    }
    const qcInventory* inventory = qcInventory::Instance();
    if (!inventory || !OwnsShip(*inventory, ship)) {
        return false;
    }
    // Must run while m_ship still names the old ship: CameFromInventory compares the fitted
    // subsims with that ship type's own, and the recorded choice that is reset is the old ship's.
    EmptyShip();
    m_ship = ship;
    // The choice is read before the call empties the ship again. If the new ship has L_Stealth
    // recorded, 3 is passed on, EmptyShip resets the entry to L_Standard, and CalculateLoadout
    // then writes the 3 back.
    CalculateLoadout(CurrentLoadout());
    return true;
}

// Each candidate tried is a part made from its template, most from a few
// folders: those are listed once for the whole calculation.
void qcLoadout::CalculateLoadout(eLoadout preset)
{
    const KnFileSystemWin32::KcLookupScope lookup;
    cAvatarsOff avatars_off;
    EmptyShip();
    if (m_ship < m_ship_loadouts.Count()) {
        // Must follow EmptyShip, which sets this same entry to L_Standard. L_None and L_Custom are
        // recorded too, but leave the ship empty.
        m_ship_loadouts[m_ship].m_id = preset;
    }
    if (preset >= L_Standard && preset <= L_ECM) {
        CalculatePresetLoadout(preset);
    }
}

bool qcLoadout::GoodToGo() const
{
    if (m_vital_systems == all_vital_systems) {
        return true;
    }
    const sVitalClass vital_classes[] = {{qcHeatSink::StaticClass(), VS_HeatSink},
                                         {qcThrusters::StaticClass(), VS_Thrusters},
                                         {qcSensor::StaticClass(), VS_PassiveSensors},
                                         {qcLDSDrive::StaticClass(), VS_LDSDrive},
                                         {qcDrive::StaticClass(), VS_Drive}};
    int found = 0;
    for (const KcSubsim* subsim : m_fitted_subsims) {
        if (!subsim) {
            continue;
        }
        // Each subsim gives one bit, that of the first class it matches. With the plain drive
        // listed before the LDS drive, an LDS drive would count as VS_Drive and its own bit would
        // never be set.
        for (const sVitalClass& vital : vital_classes) {
            if (subsim->IsKindOf(vital.m_class)) {
                found |= vital.m_bit;
                break;
            }
        }
    }
    // A ship that lacks only the plain drive ends at 1 + 4 + 8 + 16 = 29 and is refused; all five
    // make 31.
    return found == all_vital_systems;
}

// The upper half returns items and reads the template, the subsims and the lists that the lower
// half clears, so the two must not be mixed. A second call finds nothing left to return.
void qcLoadout::EmptyShip()
{
    for (unsigned i = 0; i < m_fitted_subsims.Count(); ++i) {
        const KcSubsim* subsim = m_fitted_subsims[i];
        if (subsim && CameFromInventory(i)) {
            ReturnToInventory(subsim->TemplateName());
        }
        // The upgrade lists may be fewer than the subsims. Upgrades go back even when the system
        // that carries them is the ship's own and stays out of the inventory.
        if (i < m_system_upgrades.Count()) {
            for (const KcString& upgrade : m_system_upgrades[i]) {
                ReturnToInventory(upgrade);
            }
        }
    }
    for (const KcString& ship_upgrade : m_loadout_template.StringKeys("Modifiers", "template")) {
        ReturnToInventory(ship_upgrade);
    }
    // Reads the present flags, so they are cleared only afterwards.
    EmptyTurretFighters();
    m_turret_fighter_present[0] = m_turret_fighter_present[1] = false;

    m_loadout_template = KcINIFile();
    DeleteSubsims(m_fitted_subsims);
    m_property_overrides.Clear(true);
    m_system_upgrades.Clear(true);
    m_programs.RemoveAll();
    m_launcher_magazines.Clear(true);
    m_subsim_avatars.Clear(true);

    if (m_ship < m_ship_loadouts.Count()) {
        m_ship_loadouts[m_ship].m_id = L_Standard;
    }
    m_vital_systems = 0;
    m_pylon_mountpoints[0] = m_pylon_mountpoints[1] = -1;
    std::swap(m_turret_fighter_names[0], m_turret_fighter_names[1]);
    if (m_remote_fighter_mounted) {
        AddToInventory(remote_fighter_cargo);
        // Clearing the flag keeps the next emptying from returning the same fighter again.
        m_remote_fighter_mounted = false;
    }
}

// The ship type's own systems and the magazines were never taken out of the
// inventory, so emptying must not make items of them.
bool qcLoadout::CameFromInventory(unsigned index) const
{
    // The launchers' lists hold subsim indices, so a fitted subsim whose index appears in one of
    // them is a magazine.
    for (const KcList<int>& magazines : m_launcher_magazines) {
        for (int magazine : magazines) {
            if (magazine >= 0 && static_cast<unsigned>(magazine) == index) {
                return false;
            }
        }
    }
    // Past the ship type's own subsims there is nothing to compare with, so the subsim must have
    // been added: with 12 of its own, index 14 came from the inventory.
    if (m_ship >= ship_count || index >= m_template_subsims[m_ship].Count()) {
        return true;
    }
    const KcSubsim* own = m_template_subsims[m_ship][index];
    // An own entry that is null was an empty place, so whatever sits there was fitted. The fitted
    // entry itself must not be null; EmptyShip tests that before asking.
    return !own || own->TemplateName() != m_fitted_subsims[index]->TemplateName();
}

// A built fighter is named after its slot, so each present fighter gives
// back the hull and cannon of its own slot; no ship needs building for it.
void qcLoadout::EmptyTurretFighters()
{
    for (unsigned fighter = 0; fighter < 2; ++fighter) {
        if (m_turret_fighter_present[fighter]) {
            EmptyTurretFighter(nullptr, fighter);
        }
    }
    // Cleared last, because EmptyTurretFighter reads each cannon from these templates.
    m_turret_fighter_templates[0] = KcINIFile();
    m_turret_fighter_templates[1] = KcINIFile();
}

void qcLoadout::EmptyTurretFighter(qcShip*, unsigned fighter)
{
    AddToInventory(turret_fighter_cargo);
    // The hull goes back whatever the slot number, the cannon only for the two slots that have a
    // template.
    if (fighter < 2) {
        ReturnToInventory(m_turret_fighter_templates[fighter].NumberedString(
            "Subsims", "template", m_turret_fighter_cannon_index, KcString()));
    }
}

void qcLoadout::Serialise(KcArchive& archive)
{
    if (archive.IsStoring()) {
        SerialiseRecord(archive);
        return;
    }
    // A bare record skips building the template subsims, which a load does not need. Plain new is
    // used because make_unique cannot reach the private constructor.
    std::unique_ptr<qcLoadout> loaded(new qcLoadout(sBare()));
    loaded->SerialiseRecord(archive);
    // Returning here drops the loaded record and leaves this one untouched.
    if (archive.HasFailed() || !loaded->IsConsistent()) {
        return;
    }
    // The lambda owns the loaded record, which therefore lives as long as the callback does. It
    // also holds this, so the loadout must still exist when it runs.
    archive.WhenWhole([this, loaded = std::move(loaded)] {
        TakeRecord(*loaded);
        // Must come after TakeRecord, as it reads the template just taken over; it also deletes
        // the subsims fitted before the load.
        CreateSubsimsArray(m_fitted_subsims, m_loadout_template);
    });
}

// The same statements store and load, so their order is the layout of the saved record: moving,
// adding or dropping one changes how existing saves are read.
void qcLoadout::SerialiseRecord(KcArchive& archive)
{
    unsigned ship = m_ship;
    archive << ship;
    // Any number is accepted at this point; IsConsistent refuses one outside the five ship types
    // before the record is used.
    m_ship = static_cast<eShip>(ship);
    m_loadout_template.Serialise(archive);
    m_turret_fighter_templates[0].Serialise(archive);
    m_turret_fighter_templates[1].Serialise(archive);
    SerialiseItem(archive, m_property_overrides);
    SerialiseItem(archive, m_system_upgrades);
    archive << m_cargo;
    SerialiseItem(archive, m_ship_loadouts);
    archive << m_vital_systems;
    // Two words that hold a place in the record: written as zero, and dropped when read, so that
    // the fields after them stay in position.
    unsigned reserved[2] = {0, 0};
    archive << reserved[0] << reserved[1];
    SerialiseItem(archive, m_programs);
    SerialiseItem(archive, m_launcher_magazines);
    archive << m_unused_internal_cargo_slots;
    // The int travels as a bool. Only 1 counts as set, and the field is 0 or 1 afterwards, when
    // storing as well.
    bool salvo_fire = m_salvo_fire == 1;
    archive << salvo_fire;
    m_salvo_fire = salvo_fire ? 1 : 0;
    archive << m_pylon_mountpoints[0] << m_pylon_mountpoints[1];
    SerialiseItem(archive, m_subsim_avatars);
    archive << m_loadout_active << m_remote_fighter_mounted << m_turret_fighter_present[0]
            << m_turret_fighter_present[1];
}

// The indices a loaded record keeps must address the subsims its template
// makes.
bool qcLoadout::IsConsistent() const
{
    if (m_ship >= ship_count) {
        return false;
    }
    // The record being checked has no subsims built yet, so the template values are counted
    // instead; CreateSubsimsArray makes one entry for each.
    const unsigned subsims = m_loadout_template.CountNumber("Subsims", "template");
    for (const KcList<int>& magazines : m_launcher_magazines) {
        for (int magazine : magazines) {
            if (!IsSubsimIndex(magazine, subsims, false)) {
                return false;
            }
        }
    }
    // A pylon may be -1 for none, whereas a listed magazine must be a real index.
    return IsSubsimIndex(m_pylon_mountpoints[0], subsims, true) && IsSubsimIndex(m_pylon_mountpoints[1], subsims, true);
}

// Must cover each field that SerialiseRecord reads, or the loaded value is lost. Swapped
// containers leave their old contents in the loaded record, to be freed with it. The fitted
// subsims are not taken, so the caller has to rebuild them.
void qcLoadout::TakeRecord(qcLoadout& loaded)
{
    m_ship = loaded.m_ship;
    std::swap(m_loadout_template, loaded.m_loadout_template);
    std::swap(m_turret_fighter_templates[0], loaded.m_turret_fighter_templates[0]);
    std::swap(m_turret_fighter_templates[1], loaded.m_turret_fighter_templates[1]);
    std::swap(m_property_overrides, loaded.m_property_overrides);
    std::swap(m_system_upgrades, loaded.m_system_upgrades);
    m_cargo = loaded.m_cargo;
    std::swap(m_ship_loadouts, loaded.m_ship_loadouts);
    m_vital_systems = loaded.m_vital_systems;
    std::swap(m_programs, loaded.m_programs);
    std::swap(m_launcher_magazines, loaded.m_launcher_magazines);
    m_unused_internal_cargo_slots = loaded.m_unused_internal_cargo_slots;
    m_salvo_fire = loaded.m_salvo_fire;
    m_pylon_mountpoints[0] = loaded.m_pylon_mountpoints[0];
    m_pylon_mountpoints[1] = loaded.m_pylon_mountpoints[1];
    std::swap(m_subsim_avatars, loaded.m_subsim_avatars);
    m_loadout_active = loaded.m_loadout_active;
    m_remote_fighter_mounted = loaded.m_remote_fighter_mounted;
    m_turret_fighter_present[0] = loaded.m_turret_fighter_present[0];
    m_turret_fighter_present[1] = loaded.m_turret_fighter_present[1];
}
