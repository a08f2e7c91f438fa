#pragma once

#include "engine/resources/INIFile.h"
#include "engine/utils/Array.h"
#include "engine/utils/List.h"
#include "engine/utils/Value.h"
#include "game/core/Singleton.h"

// The player's ship loadout: which ship, its loadout template and what the
// customisation changed on it. So far what a saved game keeps of it.
class qcLoadout : public qcSingleton<qcLoadout>
{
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

    struct sIdName
    {
        int m_id = 1;
        KcString m_name;
    };

    struct sPropertyOverride
    {
        KcString m_name;
        KcValue m_value;
    };

    qcLoadout();
    virtual ~qcLoadout() = default;
    qcLoadout(const qcLoadout&) = delete;
    qcLoadout& operator=(const qcLoadout&) = delete;

    eShip Ship() const { return m_ship; }
    int Cargo() const { return m_cargo; }
    void SetCargo(int type) { m_cargo = type; }
    // Empty for a ship the loadouts do not list.
    const KcString& ShipName(eShip ship) const;

    // The saved game's record; loading empties every container and refills
    // it with exactly what is stored.
    void Serialise(KcArchive& archive);

private:
    eShip m_ship = S_CommandSection;
    KcINIFile m_loadout_template;
    KcINIFile m_turret_fighter_templates[2];
    KcArray<KcList<sPropertyOverride>> m_property_overrides;
    KcArray<KcList<KcString>> m_system_upgrades;
    int m_cargo = -1;
    KcArray<sIdName> m_ship_loadouts;
    int m_vital_systems = 0;
    KcList<KcString> m_programs;
    KcArray<KcList<int>> m_launcher_magazines;
    int m_unused_internal_cargo_slots = 0;
    int m_salvo_fire = 0;
    int m_pylon_mountpoints[2] = {-1, -1};
    KcArray<KcString> m_subsim_avatars;
    bool m_loadout_active = false;
    bool m_remote_fighter_mounted = false;
    bool m_turret_fighter_present[2] = {false, false};
};
