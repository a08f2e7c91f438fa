#pragma once

#include "game/frontend/SPGUIScreen.h"

// The first screen the game shows; its menu comes from the front end's
// script. A developer key goes straight into a single-player session.
class qcMainMenuScreen : public qiSPGUIScreen
{
    KM_DECLARE_CLASS(qcMainMenuScreen);

public:
    void OnActivate() override;
    void OnMessage(KcPtr<KmBase> message) override;

protected:
    bool Initialise() override;
};

// Where the front end's menus lead before their screens are there.
class qcNotYetImplementedScreen : public qiSPGUIScreen
{
    KM_DECLARE_CLASS(qcNotYetImplementedScreen);

protected:
    bool Initialise() override;
};
