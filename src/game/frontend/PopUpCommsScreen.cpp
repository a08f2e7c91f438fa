#include "game/frontend/PopUpCommsScreen.h"

void qcPopUpCommsScreen::Open()
{
    m_open = true;
    ++m_open_count;
}

void qcPopUpCommsScreen::Close()
{
    m_open = false;
    ++m_close_count;
}

void qcPopUpCommsScreen::ResetCounts()
{
    m_open = false;
    m_open_count = 0;
    m_close_count = 0;
}
