#include "game/frontend/FrontEndOverlayManager.h"

#include "game/frontend/ShadyBar.h"

KM_DEFINE_CLASS(qcFrontEndOverlayManager, qiGUIOverlayManager);

namespace
{
// How far each bar reaches in from its edge: clear of the menus' columns in
// the middle of the smallest screen.
constexpr int bar_width = 200;
}  // namespace

void qcFrontEndOverlayManager::OnActivate()
{
    qiGUIOverlayManager::OnActivate();
    qcShadyBar::Vertical().SetTargetWidth(bar_width);
    qcShadyBar::RHS().SetTargetWidth(bar_width);
    if (!Top()) {
        if (KiScreen* menu = KiScreen::CreateScreenInstance("qcMainMenuScreen")) {
            Push(menu);
        }
    }
}
