#include "game/frontend/WindowAvatarFactory.h"

#include "engine/gui/Border.h"
#include "engine/gui/Button.h"
#include "engine/gui/CheckBox.h"
#include "engine/gui/ComboBox.h"
#include "engine/gui/EditBox.h"
#include "engine/gui/ListBox.h"
#include "engine/gui/Scrollbar.h"
#include "engine/gui/ShaderWindow.h"
#include "engine/gui/SliderControl.h"
#include "engine/gui/SplitterWindow.h"
#include "engine/gui/StaticWindow.h"
#include "engine/gui/TextWindow.h"
#include "engine/utils/Debug.h"
#include "game/frontend/ControlAvatars.h"

#include <cstring>

KM_DEFINE_CLASS(qcWindowAvatarFactory, KiWindowAvatarFactory);

namespace
{
struct sStyle
{
    const char* m_p_name;
    KcWindowAvatarFactory::AvatarMaker m_p_make;
};

const sStyle styles[] = {{"FancyBorder", &KMakeWindowAvatar<qcFancyBorderAvatar>},
                         {"FancyVerticalScrollbar", &KMakeWindowAvatar<qcFancyVerticalScrollbarAvatar>},
                         {"FancySplitterWindow", &KMakeWindowAvatar<qcFancySplitterWindowAvatar>},
                         {"BackButton", &KMakeWindowAvatar<qcBackButtonAvatar>}};

struct sKind
{
    KcClass* (*m_p_class)();
    KcWindowAvatarFactory::AvatarMaker m_p_make;
};

// First match wins, so a class comes before the classes it derives from.
const sKind kinds[] = {{&KcStaticWindow::StaticClass, &KMakeWindowAvatar<qcCustomisableWindowAvatar>},
                       {&KcButton::StaticClass, &KMakeWindowAvatar<qcCustomisableWindowAvatar>},
                       {&KcCheckBox::StaticClass, &KMakeWindowAvatar<qcCheckBoxAvatar>},
                       {&KcRadioButton::StaticClass, &KMakeWindowAvatar<qcCustomisableWindowAvatar>},
                       {&KcBorder::StaticClass, &KMakeWindowAvatar<qcBorderAvatar>},
                       {&KcVerticalScrollbar::StaticClass, &KMakeWindowAvatar<qcVerticalScrollbarAvatar>},
                       {&KcHorizontalScrollbar::StaticClass, &KMakeWindowAvatar<qcHorizontalScrollbarAvatar>},
                       {&KcDualScrollbars::StaticClass, &KMakeWindowAvatar<qcDualScrollbarsAvatar>},
                       {&KcTextWindow::StaticClass, &KMakeWindowAvatar<qcTextWindowAvatar>},
                       {&KcEditBox::StaticClass, &KMakeWindowAvatar<qcEditBoxAvatar>},
                       {&KcListBox::StaticClass, &KMakeWindowAvatar<qcListBoxAvatar>},
                       {&KcDropDownListBox::StaticClass, &KMakeWindowAvatar<qcDropDownListBoxAvatar>},
                       {&KcComboBox::StaticClass, &KMakeWindowAvatar<qcComboBoxAvatar>},
                       {&KcSplitterWindow::StaticClass, &KMakeWindowAvatar<qcSplitterWindowAvatar>},
                       {&KcShaderWindow::StaticClass, &KMakeWindowAvatar<KcShaderWindowAvatar>},
                       {&KcSliderControl::StaticClass, &KMakeWindowAvatar<qcSliderControlAvatar>},
                       {&KcWindow::StaticClass, &KMakeWindowAvatar<qcWindowAvatar>}};
}  // namespace

KcWindowAvatar* qcWindowAvatarFactory::CreateAvatar(KcWindow* window, const KcString& style)
{
    if (!window) {
        KDebugSignalError(error_window_no_avatar);
        return nullptr;
    }
    for (const sStyle& s : styles) {
        if (std::strcmp(style.CString(), s.m_p_name) == 0) {
            return s.m_p_make(window);
        }
    }
    for (const sKind& kind : kinds) {
        if (window->IsKindOf(kind.m_p_class())) {
            return kind.m_p_make(window);
        }
    }
    KDebugSignalError(error_window_no_avatar);
    return nullptr;
}
