#include "engine/gui/StaticWindow.h"

KM_DEFINE_CLASS(KcStaticWindow, KcWindow);
KM_DEFINE_CLASS(KcStaticWindowAvatar, KcWindowAvatar);

KcStaticWindow* KcStaticWindow::Clone() const
{
    return new KcStaticWindow(*this);
}
