#pragma once

#include "game/frontend/BaseScreens.h"

// The PDA's main menu and the demo's, with the shady bars while they exist.
class qcSPMainPDAScreen : public qiSPGUIScreen
{
    KM_DECLARE_CLASS(qcSPMainPDAScreen);

public:
    qcSPMainPDAScreen();
    ~qcSPMainPDAScreen() override;

protected:
    bool Initialise() override;
};

class qcSPDemoMainScreen : public qiSPGUIScreen
{
    KM_DECLARE_CLASS(qcSPDemoMainScreen);

public:
    qcSPDemoMainScreen();
    ~qcSPDemoMainScreen() override;

protected:
    bool Initialise() override;
};

// The PDA at the base: the base's scripts wait while it is open.
class qcSPBasePDAScreen : public qiSPGUIScreen
{
    KM_DECLARE_CLASS(qcSPBasePDAScreen);

public:
    qcSPBasePDAScreen();
    ~qcSPBasePDAScreen() override;

protected:
    bool Initialise() override;
};

// The PDA over flight: the player's controls are off (a counted disable)
// and comms paused while it is open; a network game's client keeps talking
// to its server.
class qcSPFlightPDAScreen : public qiSPGUIScreen
{
    KM_DECLARE_CLASS(qcSPFlightPDAScreen);

public:
    qcSPFlightPDAScreen();
    ~qcSPFlightPDAScreen() override;

    void Tick() override;

protected:
    bool Initialise() override;
};

// The options pages: the options registry lives exactly as long as the screen.
class qcSPPDAOptionsScreen : public qiSPGUIScreen
{
    KM_DECLARE_CLASS(qcSPPDAOptionsScreen);

public:
    qcSPPDAOptionsScreen();
    ~qcSPPDAOptionsScreen() override;

protected:
    bool Initialise() override;
};

Q_DECLARE_SCRIPT_SCREEN(qcSPPDALoadScreen);
Q_DECLARE_SCRIPT_SCREEN(qcSPPDASaveScreen);
Q_DECLARE_SCRIPT_SCREEN(qcSPPDAControlsScreen);
Q_DECLARE_SCRIPT_SCREEN(qcSPPDADeviceScreen);
Q_DECLARE_SCRIPT_SCREEN(qcSPPDAGraphicsScreen);
Q_DECLARE_SCRIPT_SCREEN(qcSPPDAResolutionScreen);
Q_DECLARE_SCRIPT_SCREEN(qcSPPDASoundScreen);
Q_DECLARE_SCRIPT_SCREEN(qcControlScreen);
Q_DECLARE_SCRIPT_SCREEN(qcFlightConfirmScreen);
Q_DECLARE_SCRIPT_SCREEN(qcInstantActionShipChoiceScreen);
Q_DECLARE_SCRIPT_SCREEN(qcMoviesScreen);
Q_DECLARE_SCRIPT_SCREEN(qcPDAConfirmScreen);

// A script screen that holds flight paused, without the pause screen, while
// it is open over it.
class qcRestartScreen : public qiSPGUIScreen
{
    KM_DECLARE_CLASS(qcRestartScreen);

public:
    qcRestartScreen();
    ~qcRestartScreen() override;

protected:
    bool Initialise() override;
};
