#include "game/frontend/BlankScreens.h"

KM_DEFINE_ABSTRACT_CLASS(qiBlankScreen, KiScreen);
KM_DEFINE_CLASS(qcSPPlayerBaseScreen, qiBlankScreen);
KM_DEFINE_CLASS(qcNetworkScreen, qiBlankScreen);

qcSPPlayerBaseScreen::~qcSPPlayerBaseScreen()
{
    m_p_instance = nullptr;
}

void qcSPPlayerBaseScreen::NextDiorama()
{
    for (unsigned step = 1; step <= diorama_count; ++step) {
        const unsigned slot = (m_current + step) % diorama_count;
        if (m_dioramas[slot]) {
            m_current = slot;
            return;
        }
    }
}
