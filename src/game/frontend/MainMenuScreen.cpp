/*
 * Names the script function through which each of two front end screens is initialised, and gives
 * the main menu a developer command. OnActivate registers that command under the screen's ID, and
 * OnMessage answers it by switching the game to the single-player master screen.
 */
#include "game/frontend/MainMenuScreen.h"

#include "engine/app/Game.h"
#include "engine/app/InputMapper.h"
#include "engine/app/InputMessages.h"

KM_DEFINE_CLASS(qcMainMenuScreen, qiSPGUIScreen);
KM_DEFINE_CLASS(qcNotYetImplementedScreen, qiSPGUIScreen);

namespace
{
constexpr unsigned dev_bypass = 0;
}  // namespace

void qcMainMenuScreen::OnActivate()
{
    qiSPGUIScreen::OnActivate();
    KcInputMapper::Instance().Register(ID(), KcString("MainMenu.DevBypass"), dev_bypass, 0x1);
}

// The bypass only sets the master screen, which opens the session's first
// screen itself.
void qcMainMenuScreen::OnMessage(KcPtr<KmBase> message)
{
    // The ID is compared before the cast, which does no check of its own.
    if (message && message->ID() == KmInputButton::m_KmInputButton_id &&
        static_cast<const KmInputButton*>(message.Get())->Command() == dev_bypass) {
        if (KcGame* game = Game()) {
            game->SetScreen(KcString("qcSPMasterScreen"));
        }
        return;
    }
    KcObject::OnMessage(message);
}

bool qcMainMenuScreen::Initialise()
{
    return InitialiseThrough("qFrontendGUI.MainMenuScreen");
}

bool qcNotYetImplementedScreen::Initialise()
{
    return InitialiseThrough("qFrontendGUI.NotYetImplementedScreen");
}
