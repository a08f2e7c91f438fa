#pragma once

#include "engine/utils/Colour.h"
#include "game/universe/Geography.h"
#include "game/universe/SolarSystem.h"

// What a body is to the game: 1 to 6 stand in the way of LDS travel, 2 to 4
// are drawn and collided with, 5 and 8 give no heat.
enum QeBodyType : unsigned
{
    BT_None = 0,
    BT_Default = 9
};

// A planet or moon of a star system, heating ships that come too close.
class qcPlanet : public qcGeography
{
    KM_DECLARE_CLASS(qcPlanet);

public:
    enum eType : unsigned
    {
        T_Untextured,
        T_Rocky,
        T_Gassy
    };

    qcPlanet();

    void Think(float dt) override;
    void CreateAvatar() override;
    void DestroyAvatar() override;

    // The body's fields from its record; the parent is not needed.
    void Load(const qcSolarSystem::sEntity& record, qiSim* parent);

    eType Type() const { return m_kind; }
    unsigned SurfaceType(unsigned i) const { return m_surface_types[i]; }
    const KcColour& SurfaceTint(unsigned i) const { return m_surface_tints[i]; }
    int AtmosphereTextureIndex() const { return m_atmosphere_texture; }
    const KcColour& AtmosphereTint() const { return m_atmosphere_tint; }
    float AtmosphereIntensity() const { return m_atmosphere_intensity; }
    unsigned NumberOfRings() const { return m_rings; }
    QeBodyType BodyType() const { return m_body_type; }
    void SetBodyType(QeBodyType type) { m_body_type = type; }
    // Types 1 to 6.
    bool IsLDSObstacle() const;

    // The direct children that are stations, and those that are planets.
    KcSet<unsigned int> OrbitingStations() const;
    KcSet<unsigned int> OrbitingPlanets() const;

    static float HeatDistanceAsRadiusMultiplier() { return m_heat_radius_multiplier; }
    static float HeatMultiplierForDistance() { return m_heat_multiplier; }
    // The heat a body of the radius gives the player's ship this step, times
    // the scale, when the body is in the active world with the ship.
    static void HeatPlayerShip(const qiSim& body, float dt, float scale);

    static float m_heat_radius_multiplier;
    static float m_heat_multiplier;

private:
    static KcColour ReadColour(const qcSolarSystem::sEntity& record, unsigned offset);

    eType m_kind = T_Untextured;
    unsigned char m_surface_types[2] = {0, 0};
    KcColour m_surface_tints[2] = {KcColour(1.0f, 0.0f, 0.0f), KcColour(0.0f, 0.0f, 1.0f)};
    signed char m_atmosphere_texture = 0;
    KcColour m_atmosphere_tint{0.0f, 1.0f, 0.0f};
    float m_atmosphere_intensity = 0;
    unsigned char m_rings = 0;
    QeBodyType m_body_type = BT_Default;
};
