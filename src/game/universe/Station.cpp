#include "game/universe/Station.h"

#include "engine/world/ObjectTemplate.h"
#include "game/universe/Factions.h"

KM_DEFINE_CLASS(qcStation, qcGeography);

KcINIFile qcStation::m_scene_ini;
bool qcStation::m_ini_loaded = false;
const unsigned qcStation::m_population_multiplier = 200;
const float qcStation::m_population_to_influence_factor = 50;

namespace
{
constexpr unsigned station_sensor_type = 3;
}

qcStation::qcStation()
{
    SetSensorType(static_cast<eSensorType>(station_sensor_type));
    SetType(T_Station);
    SetIndestructible(true);
}

void qcStation::LoadSceneINI()
{
    bool found = false;
    m_scene_ini = KcINIFile();
    KLoadObjectTemplate("ini:/station_creation", m_scene_ini, found);
    m_ini_loaded = true;
}

KcString qcStation::Scene(unsigned n)
{
    if (!m_ini_loaded) {
        LoadSceneINI();
    }
    return m_scene_ini.NumberedString("Stations", "Scene", n, KcString());
}

void qcStation::Load(const qcSolarSystem::sEntity& record, qiSim* /*parent*/)
{
    using Entity = qcSolarSystem::sEntity;
    m_habitat_type = record.Byte(Entity::O_HabitatType);
    if (qcFactions* factions = qcFactions::Instance()) {
        SetFaction(factions->FindFactionByAllegiance(static_cast<QeAllegiance>(record.Byte(Entity::O_Allegiance))));
    }
    m_population_class = static_cast<unsigned char>(record.Byte(Entity::O_PopulationClass));
    SetSimFlag(sim_no_collision);
}

void qcStation::Destroy()
{
    qiSim::Destroy();
    SetDestroyed(true);
    m_habitat_type = HT_Destroyed;
    ClearSimFlag(sim_destroyed);
    SetKilled(true);
}
