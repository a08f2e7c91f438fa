#include "game/frontend/SpaceFlightScreenOverlay.h"

#include "engine/app/Game.h"
#include "engine/utils/Debug.h"

void qcSpaceFlightScreenOverlay::QuitToPDA()
{
    ++m_quits;
    KTrace(1, "Space flight: quit to the PDA\n");
    if (KcGame* game = dynamic_cast<KcGame*>(KcApp::Instance())) {
        game->RequestQuit();
    }
}
