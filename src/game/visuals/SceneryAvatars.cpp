#include "game/visuals/SceneryAvatars.h"

KM_DEFINE_CLASS(qcPlanetAvatar, KiSceneNode);
KM_DEFINE_CLASS(qcSunAvatar, KiSceneNode);
KM_DEFINE_CLASS(qcPlanetsAvatar, KiSceneNode);
KM_DEFINE_CLASS(qcCockpitAvatar, KiSceneNode);
KM_DEFINE_CLASS(qcCloudAvatar, KiSceneNode);
KM_DEFINE_CLASS(qcNebulaAvatar, KiSceneNode);
KM_DEFINE_CLASS(qcStarfieldAvatar, KiSceneNode);

void qcCloudAvatar::SetNebula(float far_distance, const KcString& texture, const KcColour& colour)
{
    m_far_distance = far_distance;
    m_texture = texture;
    m_colour = colour;
}
