#include "HUDPanelStandIns.h"

KM_DEFINE_ABSTRACT_CLASS(qcHUDStandInPanel, qcTestHUDPanel);
KM_DEFINE_CLASS(qcHUDLog, qcHUDStandInPanel);
KM_DEFINE_CLASS(qcHUDObjectives, qcHUDStandInPanel);
KM_DEFINE_CLASS(qcHUDScore, qcHUDStandInPanel);
KM_DEFINE_CLASS(qcHUDStarmap, qcHUDStandInPanel);
KM_DEFINE_CLASS(qcHUDEngineering, qcHUDStandInPanel);

void qcHUDStandInPanel::Input(unsigned command)
{
    qcTestHUDPanel::Input(command);
    if (command == qcHUD::CMD_MenuCancel) {
        Back();
    }
}
