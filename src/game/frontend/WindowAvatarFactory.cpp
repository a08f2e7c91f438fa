#include "game/frontend/WindowAvatarFactory.h"

#include "engine/gui/StaticWindow.h"
#include "game/frontend/CustomisableWindowAvatar.h"

KM_DEFINE_CLASS(qcWindowAvatarFactory, KiWindowAvatarFactory);

KcWindowAvatar* qcWindowAvatarFactory::CreateAvatar(KcWindow* window, const KcString& style)
{
    if (window && window->IsKindOf(KcStaticWindow::StaticClass())) {
        return new qcCustomisableWindowAvatar(window);
    }
    return m_engine_factory.CreateAvatar(window, style);
}
