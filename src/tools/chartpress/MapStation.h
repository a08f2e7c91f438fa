#pragma once

#include "tools/chartpress/MapEntity.h"

// A station: orbiting, fixed in place or on a surface (dropped unless an
// asteroid takes it over); gunstar arrays become their own kind.
class cMapStation : public cMapEntity
{
public:
    explicit cMapStation(sChartState& state) : cMapEntity(state, map_kind_station) {}
    cMapStation(const cMapStation&) = default;

    void Parse(cMapFields& fields, int index, int parent_index) override;
    void Place(int index, int pass) override;
    void Write(KcIFFFile& iff) const override;
    void SetPhase(float degrees) override { m_phase = degrees; }

    bool HasOrbit() const { return m_orbit != 0; }
    int Habitat() const { return m_habitat; }
    int Population() const { return m_population; }
    // Takes an orbit and a habitat code drawn by its population.
    void BecomeAsteroidBase(KcRandom& random);
    // Orbiting stations other than habitat 28 are pushed apart.
    bool TakesPartInSpacing() const { return HasOrbit() && m_habitat != 28; }

private:
    void CheckAllegiance();
    int HabitatFromType() const;
    int HabitatFromScene() const;
    void PlaceInOrbit(int pass);
    void PlaceGunstar();

    int m_allegiance = 0;
    int m_max_population = 0;
    int m_location_type = 0;
    int m_pass_through = 0;
    KcString m_scene;
    int m_population = 0;
    int m_orbit = 0;
    float m_offset = 0;
    float m_tilt = 0;
    float m_eccentricity = 0;
    float m_period = 0;
    float m_hours = 0;
    float m_inclination = 0;
    float m_phase = 0;
    tMapVector m_fixed{0, 0, 0};
    int m_habitat = 0;
};

// Units of the game's station population multiplier, rounded up; 0 for none.
unsigned KPopulationUnits(int population);
