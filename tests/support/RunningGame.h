#pragma once

#include "engine/app/Game.h"

// A game whose devices are taken as started and that runs, unsuspended, once
// Run is called: screens tick and render without a window.
class KcRunningGame : public KcGame
{
    KM_DECLARE_CLASS(KcRunningGame);

public:
    void Run()
    {
        m_initialised = true;
        m_suspended = false;
    }

    static KcRunningGame& Instance() { return *static_cast<KcRunningGame*>(KcApp::Instance()); }
};
