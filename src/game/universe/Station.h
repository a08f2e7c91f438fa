#pragma once

#include "engine/resources/INIFile.h"
#include "game/universe/Geography.h"
#include "game/universe/SolarSystem.h"

// A fixed habitat of a star system, made from the template its location
// type names. So far what the star system's loader needs: the scene, the
// record's habitat fields, and destruction that the saved game remembers.
class qcStation : public qcGeography
{
    KM_DECLARE_CLASS(qcStation);

public:
    // Location types with a meaning of their own.
    enum eScene : unsigned
    {
        S_LDSObstacle = 28
    };

    enum eHabitatType : unsigned
    {
        HT_Destroyed = 1
    };

    qcStation();

    KcObject* Clone() const override { return new qcStation(*this); }
    // The station stays in its world, killed, and its system's saved game
    // remembers it.
    void Destroy() override;

    // The habitat fields of its location record.
    void Load(const qcSolarSystem::sEntity& record, qiSim* parent);

    // The template of the location type: value n of "Scene" in section
    // "Stations" of "ini:/station_creation", empty past the list.
    static KcString Scene(unsigned n);
    static void LoadSceneINI();
    KcString Scene() const { return Scene(m_scene); }
    unsigned SceneIndex() const { return m_scene; }
    void SetScene(unsigned scene) { m_scene = static_cast<unsigned char>(scene); }
    unsigned HabitatType() const { return m_habitat_type; }
    unsigned Population() const { return m_population_class * PopulationMultiplier(); }
    float RadiusOfInfluence() const { return static_cast<float>(Population()) * m_population_to_influence_factor; }
    static unsigned PopulationMultiplier() { return m_population_multiplier; }

    static KcINIFile m_scene_ini;
    static bool m_ini_loaded;
    static const unsigned m_population_multiplier;
    static const float m_population_to_influence_factor;

private:
    unsigned m_habitat_type = 0;
    unsigned char m_scene = 0;
    unsigned char m_population_class = 0;
};
