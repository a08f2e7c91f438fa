#pragma once

#include "engine/app/Screen.h"

// The screens flight leaves for and pauses under, by class name, before they
// have faces of their own: each is on the stack or among the overlays where
// the game puts it, and draws nothing.
class qiBlankScreen : public KiScreen
{
    KM_DECLARE_ABSTRACT_CLASS(qiBlankScreen);

public:
    void OnActivate() override {}
    void OnDeactivate() override {}
    void OnSuspend() override {}
    void OnResume() override {}
    void Tick() override {}
    void Render() override {}
};

class qcNetworkScreen : public qiBlankScreen
{
    KM_DECLARE_CLASS(qcNetworkScreen);
};
