/*
 * Runs the base start-up, then queues the demo screen for the next tick.
 */
#include "engine/app/DemoApp.h"

KM_DEFINE_CLASS(KcDemoApp, KcGame);

bool KcDemoApp::Initialise(void* window)
{
    if (!KcGame::Initialise(window)) {
        return false;
    }
    PushScreen("KcSceneDemoScreen");
    return true;
}

void KcDemoApp::Terminate()
{
    KcGame::Terminate();
}
