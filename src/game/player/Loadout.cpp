#include "game/player/Loadout.h"

#include "engine/utils/Archive.h"

namespace
{
const char* const ship_names[qcLoadout::ship_count] = {"ship_type_command_section", "ship_type_tug",
                                                       "ship_type_fast_attack_ship", "ship_type_heavy_corvette",
                                                       "ship_type_sea_wren"};

// Every stored item begins with at least a 32-bit word.
constexpr unsigned least_item_bits = 32;

// The count of a container; false when a loading archive cannot hold that
// many items, the container then staying empty.
bool SerialiseCount(KcArchive& archive, unsigned& count)
{
    archive << count;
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
    unsigned id = static_cast<unsigned>(entry.m_id);
    archive << id << entry.m_name;
    entry.m_id = static_cast<int>(id);
}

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
}  // namespace

qcLoadout::qcLoadout()
{
    for (const char* name : ship_names) {
        sIdName entry;
        entry.m_name = name;
        m_ship_loadouts.Add(entry);
    }
}

const KcString& qcLoadout::ShipName(eShip ship) const
{
    static const KcString none;
    return ship < m_ship_loadouts.Count() ? m_ship_loadouts[ship].m_name : none;
}

void qcLoadout::Serialise(KcArchive& archive)
{
    unsigned ship = m_ship;
    archive << ship;
    m_ship = static_cast<eShip>(ship);
    m_loadout_template.Serialise(archive);
    m_turret_fighter_templates[0].Serialise(archive);
    m_turret_fighter_templates[1].Serialise(archive);
    SerialiseItem(archive, m_property_overrides);
    SerialiseItem(archive, m_system_upgrades);
    archive << m_cargo;
    SerialiseItem(archive, m_ship_loadouts);
    archive << m_vital_systems;
    unsigned reserved[2] = {0, 0};
    archive << reserved[0] << reserved[1];
    SerialiseItem(archive, m_programs);
    SerialiseItem(archive, m_launcher_magazines);
    archive << m_unused_internal_cargo_slots;
    bool salvo_fire = m_salvo_fire == 1;
    archive << salvo_fire;
    m_salvo_fire = salvo_fire ? 1 : 0;
    archive << m_pylon_mountpoints[0] << m_pylon_mountpoints[1];
    SerialiseItem(archive, m_subsim_avatars);
    archive << m_loadout_active << m_remote_fighter_mounted << m_turret_fighter_present[0]
            << m_turret_fighter_present[1];
}
