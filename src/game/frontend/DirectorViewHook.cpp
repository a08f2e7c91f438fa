/*
 * Registers two callbacks with qcDirectorView during static initialisation, through which the
 * director's camera state is read and its camera shaken; both report false while there is no
 * director.
 */
#include "game/hud/Director.h"
#include "game/visuals/DirectorView.h"

// The scenery's view of the director, installed once when the game loads.
namespace
{
bool DirectorView(qsDirectorView& view)
{
    const qcDirector* director = qcDirector::Instance();
    if (!director) {
        return false;
    }
    view.m_camera_changed = director->CameraChanged();
    view.m_camera_flags = director->CameraFlags();
    return true;
}

bool ShakeAmbient(float amount)
{
    qcDirector* director = qcDirector::Instance();
    if (director) {
        director->ShakeCameraAmbient(amount);
    }
    return director != nullptr;
}

// The comma expression makes both calls for their effect and yields true.
[[maybe_unused]] const bool director_view_installed =
    (qcDirectorView::SetLookup(DirectorView), qcDirectorView::SetShake(ShakeAmbient), true);
}  // namespace
