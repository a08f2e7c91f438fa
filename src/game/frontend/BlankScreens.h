#pragma once

#include "engine/app/Screen.h"

// A screen that is on the stack for what it makes and frees, and draws
// nothing.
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
