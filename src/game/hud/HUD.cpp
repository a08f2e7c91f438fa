#include "game/hud/HUD.h"

void qcHUD::SetCollisionMarker(const KcGenericVector<float>& point)
{
    m_collision_marker = true;
    m_collision_point = point;
    m_collision_marker_shown = false;
}
