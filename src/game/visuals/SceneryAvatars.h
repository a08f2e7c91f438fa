#pragma once

#include "engine/render/SceneNode.h"
#include "engine/utils/Colour.h"
#include "game/core/Singleton.h"

class qcPlanet;
class qcSun;

// The scenery avatars a star system hands its bodies, clouds and backdrop
// to. They draw nothing yet; they keep what they are given so that the
// system's work can be seen.

// One planet's node.
class qcPlanetAvatar : public KiSceneNode
{
    KM_DECLARE_CLASS(qcPlanetAvatar);

public:
    explicit qcPlanetAvatar(qcPlanet* planet = nullptr) : m_p_planet(planet) {}
    qcPlanetAvatar* Clone() const override { return new qcPlanetAvatar(*this); }

    qcPlanet* Planet() const { return m_p_planet; }

private:
    qcPlanet* m_p_planet;
};

// One sun's body, placed each frame at the sun's position relative to the
// graphics focus.
class qcSunAvatar : public KiSceneNode
{
    KM_DECLARE_CLASS(qcSunAvatar);

public:
    explicit qcSunAvatar(qcSun* sun = nullptr) : m_p_sun(sun) {}
    qcSunAvatar* Clone() const override { return new qcSunAvatar(*this); }

    qcSun* Sun() const { return m_p_sun; }

private:
    qcSun* m_p_sun;
};

// The one node through which distant bodies are drawn.
class qcPlanetsAvatar : public KiSceneNode, public qcSingleton<qcPlanetsAvatar>
{
    KM_DECLARE_CLASS(qcPlanetsAvatar);

public:
    using qcSingleton::Create;
    qcPlanetsAvatar* Clone() const override { return new qcPlanetsAvatar(*this); }
};

// The cockpit's node.
class qcCockpitAvatar : public KiSceneNode, public qcSingleton<qcCockpitAvatar>
{
    KM_DECLARE_CLASS(qcCockpitAvatar);

public:
    using qcSingleton::Create;
    qcCockpitAvatar* Clone() const override { return new qcCockpitAvatar(*this); }
};

// The cloud drawn around the camera inside a nebula.
class qcCloudAvatar : public KiSceneNode, public qcSingleton<qcCloudAvatar>
{
    KM_DECLARE_CLASS(qcCloudAvatar);

public:
    using qcSingleton::Create;
    qcCloudAvatar* Clone() const override { return new qcCloudAvatar(*this); }

    void SetNebula(float far_distance, const KcString& texture, const KcColour& colour);
    void SetDensity(float density) { m_density = density; }

    float FarDistance() const { return m_far_distance; }
    const KcString& Texture() const { return m_texture; }
    const KcColour& NebulaColour() const { return m_colour; }
    float Density() const { return m_density; }

private:
    float m_far_distance = 10000;
    KcString m_texture;
    KcColour m_colour{1.0f, 1.0f, 1.0f};
    float m_density = 0;
};

// Backdrop nodes that keep the render position their scene gives them.
class qcNebulaAvatar : public KiSceneNode
{
    KM_DECLARE_CLASS(qcNebulaAvatar);

public:
    qcNebulaAvatar() = default;
    qcNebulaAvatar* Clone() const override { return new qcNebulaAvatar(*this); }
};

class qcStarfieldAvatar : public KiSceneNode
{
    KM_DECLARE_CLASS(qcStarfieldAvatar);

public:
    qcStarfieldAvatar() = default;
    qcStarfieldAvatar* Clone() const override { return new qcStarfieldAvatar(*this); }
};
