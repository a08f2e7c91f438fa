#pragma once

#include <filesystem>

#include "engine/resources/INIFile.h"
#include "engine/resources/ResourceManager.h"
#include "engine/world/Sim.h"
#include "game/player/Inventory.h"
#include "game/player/Loadout.h"
#include "support/SimTesting.h"

// What the tests set up of a loadout that only fitting (preset calculation,
// the customisation screen) would otherwise make.
class LoadoutProbe : public qcLoadout
{
public:
    using qcLoadout::CreateShipFromINIFiles;
    using qcLoadout::EmptyShip;
    using qcLoadout::m_fitted_subsims;
    using qcLoadout::m_launcher_magazines;
    using qcLoadout::m_loadout_active;
    using qcLoadout::m_loadout_template;
    using qcLoadout::m_programs;
    using qcLoadout::m_property_overrides;
    using qcLoadout::m_pylon_mountpoints;
    using qcLoadout::m_remote_fighter_mounted;
    using qcLoadout::m_salvo_fire;
    using qcLoadout::m_ship;
    using qcLoadout::m_ship_loadouts;
    using qcLoadout::m_subsim_avatars;
    using qcLoadout::m_system_upgrades;
    using qcLoadout::m_template_subsims;
    using qcLoadout::m_turret_fighter_present;
    using qcLoadout::m_turret_fighter_templates;
    using qcLoadout::m_unused_internal_cargo_slots;
    using qcLoadout::m_vital_systems;

    // The system goes on mount index i; the fitted subsims follow the
    // template.
    void Fit(unsigned i, const char* system)
    {
        m_loadout_template.SetValue("Subsims", "template", i, system);
        CreateSubsimsArray(m_fitted_subsims, m_loadout_template);
    }
    void AddUpgrade(unsigned i, const char* upgrade)
    {
        while (m_system_upgrades.Count() <= i) {
            m_system_upgrades.Add(KcList<KcString>());
        }
        m_system_upgrades[i].AddTail(upgrade);
    }
    void AddShipUpgrade(const char* upgrade)
    {
        m_loadout_template.SetValue("Modifiers", "template", m_loadout_template.CountNumber("Modifiers", "template"),
                                    upgrade);
    }
    void CarryTurretFighter(unsigned fighter, const char* cannon, bool present)
    {
        m_turret_fighter_templates[fighter].SetValue("Subsims", "template", 0u, cannon);
        m_turret_fighter_present[fighter] = present;
    }
};

// The sample universe's resources in a folder of their own, where a test
// may add or replace templates, and the caches emptied after it.
class LoadoutContentTest : public ::testing::Test
{
protected:
    LoadoutContentTest()
    {
        KiSim::DestroyCache();
        std::filesystem::copy(std::filesystem::path(TARN_UNIVERSE_CONTENT) / "resource", m_templates.Folder().Path(),
                              std::filesystem::copy_options::recursive);
    }
    // The inventory's fonts go with it.
    ~LoadoutContentTest() override
    {
        qcInventory::Destroy();
        KcResourceManager::Instance().PurgeUnreferencedResources();
        KiSim::DestroyCache();
        KiSim::SetAvatarLoading(true);
    }

    KcTemplateFolder m_templates;
};
