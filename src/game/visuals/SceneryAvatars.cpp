#include "game/visuals/SceneryAvatars.h"

KM_DEFINE_CLASS(qcCloudAvatar, KiSceneNode);

void qcCloudAvatar::SetNebula(float far_distance, const KcString& texture, const KcColour& colour)
{
    m_far_distance = far_distance;
    m_texture = texture;
    m_colour = colour;
}
