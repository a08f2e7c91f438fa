#pragma once

#include "engine/app/Screen.h"

// The first screen the game shows. Its menu is built by the front end's
// scripts; until they exist it shows nothing.
class qcMainMenuScreen : public KiScreen
{
    KM_DECLARE_CLASS(qcMainMenuScreen);

public:
    void OnActivate() override {}
    void OnDeactivate() override {}
    void OnSuspend() override {}
    void OnResume() override {}
    void Tick() override {}
    void Render() override {}
};
