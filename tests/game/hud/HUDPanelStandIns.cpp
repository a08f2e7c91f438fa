#include "HUDPanelStandIns.h"

KM_DEFINE_ABSTRACT_CLASS(qcHUDStandInPanel, qcTestHUDPanel);

// As an empty list: cancel goes back, anything else is refused.
void qcHUDStandInPanel::Input(unsigned command)
{
    qcTestHUDPanel::Input(command);
    const bool back = command == qcHUD::CMD_MenuCancel;
    PlayAudioCue(back ? AC_ValidInput : AC_InvalidInput, 1, 1);
    if (back) {
        Back();
    }
}
