#pragma once

#include "engine/render/SceneNode.h"
#include "engine/utils/Colour.h"
#include "game/core/Singleton.h"
#include "game/visuals/CockpitAvatar.h"
#include "game/visuals/NebulaAvatar.h"
#include "game/visuals/PlanetAvatar.h"
#include "game/visuals/PlanetsAvatar.h"
#include "game/visuals/StarfieldAvatar.h"
#include "game/visuals/SunAvatar.h"

// The scenery avatars a star system hands its bodies, clouds and backdrop
// to. The cloud draws nothing yet; it keeps what it is given so that the
// system's work can be seen.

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
