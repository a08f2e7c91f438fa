#pragma once

#include "tools/chartpress/BodyAppearance.h"
#include "tools/chartpress/MapEntity.h"

// A celestial body: planet, moon, asteroid; stars, nebulae and belts become
// their own kinds in the second pass.
class cMapBody : public cMapEntity
{
public:
    explicit cMapBody(sChartState& state) : cMapEntity(state, map_kind_body) {}

    void Parse(cMapFields& fields, int index, int parent_index) override;
    void Place(int index, int pass) override;
    void Write(KcIFFFile& iff) const override;
    void SetPhase(float degrees) override { m_phase = degrees; }

    int BodyType() const { return m_columns.m_body_type; }
    const sBodyAppearance& Appearance() const { return m_look; }

private:
    void PlaceFirst();
    void PlaceSpecial();
    // The star-class table's code, 6 for a class it lacks.
    int StarClass() const;

    sAppearanceColumns m_columns;
    float m_distance = 0;
    float m_tilt = 0;
    float m_eccentricity = 0;
    float m_period = 0;
    float m_hours = 0;
    KcString m_star_class;
    float m_inclination = 0;
    float m_phase = 0;
    sBodyAppearance m_look;
};
