#include "game/player/LoadoutCustomiseTesting.h"

#include "engine/gui/Button.h"
#include "engine/resources/LocalisedText.h"
#include "engine/resources/ResourceManager.h"
#include "game/core/Cargo.h"
#include "game/frontend/CustomisableWindowAvatar.h"
#include "game/player/LoadoutSupport.h"
#include "game/systems/MountPoint.h"

namespace
{
const char* const fitting_texts = "customise_emptymagazine,Empty\ncustomise_fillall,Fill all\n"
                                  "Cargo_InternalMissileMagazine,Internal magazine\ncustomise_none,None\n"
                                  "encyclopaedia_back,Back\ndogfight,Dogfight\nrocket,Rockets\nflare,Flares\n"
                                  "customise_maximumcapacity,Capacity \ncustomise_pylonhardpoint,Hardpoint\n"
                                  "player_rocket_magazine,Rocket pods\n";
}  // namespace

// Guns find their rounds among the sim prototypes.
FittingScreenTest::FittingScreenTest()
{
    KiSim::DestroyCache();
    KiSim::CreateCache();
    std::filesystem::copy(std::filesystem::path(TARN_UNIVERSE_CONTENT) / "resource", m_templates.Folder().Path(),
                          std::filesystem::copy_options::recursive | std::filesystem::copy_options::skip_existing);
    m_templates.Write("text/customise_fitting.csv", fitting_texts);
    for (const char* table : {"csv:/text/customise_fitting", "csv:/text/player_systems"}) {
        KcLocalisedText::Instance().Add(table);
    }
    qcInventory* inventory = qcInventory::Create();
    const struct
    {
        int m_type;
        const char* m_template;
    } cargo[] = {{C_Twinpack, "ini:/subsims/systems/player/missile_launcher_twinpack"},
                 {C_Quadpack, "ini:/subsims/systems/player/missile_launcher_quadpack"},
                 {C_Countermeasures, "ini:/subsims/systems/player/countermeasure_launcher"},
                 {C_InternalMagazine, "ini:/subsims/systems/player/subsystems/internal_magasine"},
                 {C_Seekers, "ini:/sims/munitions/seeker"},
                 {C_Rockets, "ini:/sims/munitions/rocket"},
                 {C_Flares, "ini:/sims/munitions/flare"},
                 {C_FighterCannon, "ini:/subsims/systems/player/turret_fighter_cannon"},
                 {C_LightCannon, "ini:/subsims/systems/player/light_cannon"},
                 {C_AutoTurret, "ini:/subsims/systems/player/dock_on_turret"},
                 {C_TurretFighter, ""},
                 {C_RemoteFighter, ""}};
    for (const auto& item : cargo) {
        inventory->AddCargoType(*new qcCargo(item.m_type, "cargo_name", true, 1, false, 0, true, 1, item.m_template, "",
                                             *item.m_template != '\0'));
    }
    m_loadout = std::make_unique<FittingProbe>();
    qcLoadout::SetInstance(m_loadout.get());
    m_loadout->m_ship = qcLoadout::S_HeavyCorvette;
    m_loadout->m_loadout_template = LoadTemplate(qcLoadout::m_template_ini[qcLoadout::S_HeavyCorvette]);
    qcLoadout::CreateSubsimsArray(m_loadout->m_fitted_subsims, m_loadout->m_loadout_template);
    m_loadout->m_unused_internal_cargo_slots = m_loadout->m_loadout_template.Integer("Properties", "cargo_space", 0);
    OpenWindows(*m_loadout);
}

FittingScreenTest::~FittingScreenTest()
{
    qcLoadout::SetInstance(nullptr);
    m_loadout.reset();
    for (const char* table : {"csv:/text/customise_fitting", "csv:/text/player_systems"}) {
        KcLocalisedText::Instance().Remove(table);
    }
    KiSim::DestroyCache();
}

void FittingScreenTest::Fit(unsigned index, const char* system, int cargo)
{
    const auto* mount = KObjectCast<qcMountPoint>(m_loadout->m_template_subsims[m_loadout->m_ship][index]);
    ASSERT_NE(mount, nullptr) << index;
    m_loadout->AddShipSystem({mount, index}, cargo, system, 0);
}

std::vector<int> FittingScreenTest::Ids() const
{
    std::vector<int> ids;
    for (const int id : m_loadout->m_customise_entry_ids) {
        ids.push_back(id);
    }
    return ids;
}

std::vector<int> FittingScreenTest::Icons() const
{
    std::vector<int> icons;
    for (unsigned i = 0; List() && i < List()->NumEntries(); ++i) {
        using A = qcCustomisableWindowAvatar;
        A::sIcon icon;
        const A* avatar = A::Of(Entry(i));
        int shown = A::I_None;
        // An icon is known by the cell of the alpha map it shows.
        for (int k = A::I_Chosen;
             avatar && avatar->AlphaMappedIcon(icon, 0) && icon.m_area.Width() > 0 && k < A::icon_count; ++k) {
            if (icon.m_area.left == A::m_icons[k].x && icon.m_area.top == A::m_icons[k].y) {
                shown = k;
            }
        }
        icons.push_back(shown);
    }
    return icons;
}

bool FittingScreenTest::Choose(int id)
{
    const std::vector<int> ids = Ids();
    for (unsigned position = 0; position < ids.size(); ++position) {
        if (ids[position] == id) {
            Focus(static_cast<int>(position));
            m_loadout->OnCustomiseScreenSelect();
            return true;
        }
    }
    return false;
}

std::vector<std::string> FittingScreenTest::Magazines(unsigned launcher) const
{
    std::vector<std::string> urls;
    if (launcher < m_loadout->m_launcher_magazines.Count()) {
        for (const int k : m_loadout->m_launcher_magazines[launcher]) {
            urls.push_back(At(static_cast<unsigned>(k)));
        }
    }
    return urls;
}
