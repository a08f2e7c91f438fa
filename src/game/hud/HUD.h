#pragma once

#include "game/core/Singleton.h"

#include "engine/utils/Vector.h"

// The head-up display as the simulation reaches it.
class qcHUD : public qcSingleton<qcHUD>
{
public:
    // A point in the camera's frame where the player's ship was hit.
    void SetCollisionMarker(const KcGenericVector<float>& point);
    bool HasCollisionMarker() const { return m_collision_marker; }
    const KcGenericVector<float>& CollisionPoint() const { return m_collision_point; }
    bool CollisionMarkerShown() const { return m_collision_marker_shown; }
    // Set while the player's capsule jump runs.
    void SetCapsuleJump(bool jumping) { m_capsule_jump = jumping; }
    bool IsCapsuleJump() const { return m_capsule_jump; }
    // While a menu is open the fire trigger is not taken.
    bool IsMenuOpen() const { return m_menu_open; }
    void SetMenuOpen(bool open) { m_menu_open = open; }
    // 1 flying the own ship, 2 flying another by remote link.
    unsigned Mode() const { return m_mode; }
    void SetMode(unsigned mode) { m_mode = mode; }
    // No panel opens yet, the score sheet among them.
    bool IsScoreSheetOpen() const { return false; }

private:
    bool m_collision_marker = false;
    KcGenericVector<float> m_collision_point{0, 0, 0};
    bool m_collision_marker_shown = false;
    bool m_capsule_jump = false;
    bool m_menu_open = false;
    unsigned m_mode = 1;
};

// Opens the score sheet panel; there is none yet.
inline void QHUDChangeToScoreSheet() {}
