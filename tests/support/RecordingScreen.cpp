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
    action.swap(OnNextConstruction());
    if (action) {
        action();
    }
}

void KcRecordingScreen::LogDeletion()
{
    KcCallLog::Add(std::string("~") + ClassName());
}

void KcRecordingScreen::OnActivate()
{
    Log("OnActivate");
    if (OnEveryActivation()) {
        OnEveryActivation()(*this);
    }
}

std::function<void()>& KcRecordingScreen::OnNextConstruction()
{
    static std::function<void()> action;
    return action;
}

std::function<void(KcRecordingScreen&)>& KcRecordingScreen::OnEveryActivation()
{
    static std::function<void(KcRecordingScreen&)> action;
    return action;
}

void KcRecordingScreen::Log(const char* event)
{
    KcCallLog::Add(std::string(ClassName()) + "." + event);
}
