#pragma once

#include "engine/app/Game.h"

// A game whose devices are taken as started and that runs once Run is
// called: screens tick and render without a window. Run suspended, it ticks
// only a joined client, as a game in the background does.
class KcRunningGame : public KcGame
{
    KM_DECLARE_CLASS(KcRunningGame);

public:
    void Run(bool suspended = false)
    {
        m_initialised = true;
        m_suspended = suspended;
    }

    static KcRunningGame& Instance() { return *static_cast<KcRunningGame*>(KcApp::Instance()); }
};
