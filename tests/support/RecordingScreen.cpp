/*
 * Turns screen events into call log entries and then runs the test's hook, if one is set. Both
 * hooks are shared by all the recording screen classes.
 */
#include "support/RecordingScreen.h"

#include <string>

#include "support/CallLog.h"

KM_DEFINE_CLASS(KcRecordingScreen, KiScreen);
KM_DEFINE_CLASS(KcScreenA, KcRecordingScreen);
KM_DEFINE_CLASS(KcScreenB, KcRecordingScreen);
KM_DEFINE_CLASS(KcScreenC, KcRecordingScreen);
KM_DEFINE_CLASS(KcScreenX, KcRecordingScreen);

KcRecordingScreen::KcRecordingScreen()
{
    std::function<void()> action;
    // Swapping empties the shared slot before the action runs, so a screen built by the action
    // itself doesn't run it again.
    action.swap(OnNextConstruction());
    if (action) {
        action();
    }
}

void KcRecordingScreen::LogDeletion()
{
    KcCallLog::Add(std::string("~") + ClassName());
}

std::function<void()>& KcRecordingScreen::OnNextConstruction()
{
    static std::function<void()> action;
    return action;
}

std::function<void(KcRecordingScreen&, const char*)>& KcRecordingScreen::OnEveryEvent()
{
    static std::function<void(KcRecordingScreen&, const char*)> action;
    return action;
}

void KcRecordingScreen::Log(const char* event)
{
    KcCallLog::Add(std::string(ClassName()) + "." + event);
    // The entry is already in the log, so whatever the hook logs follows it.
    if (OnEveryEvent()) {
        OnEveryEvent()(*this, event);
    }
}
