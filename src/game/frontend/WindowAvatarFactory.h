#pragma once

#include "engine/gui/WindowAvatar.h"

// The game's window-avatar factory: four style names pick the fancy
// border, scroll bar and splitter and the back button; otherwise the window's
// class, or the nearest class it derives from, picks the game's avatar of
// that control.
class qcWindowAvatarFactory : public KiWindowAvatarFactory
{
    KM_DECLARE_CLASS(qcWindowAvatarFactory);

public:
    // Null (0xD001D) without a window.
    KcWindowAvatar* CreateAvatar(KcWindow* window, const KcString& style) override;
};
