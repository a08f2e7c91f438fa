#pragma once

#include <functional>

#include "engine/app/Screen.h"

// A screen that logs every screen event it receives in the call log as
// "<class>.<event>", and its deletion as "~<class>". A test may hang an action
// on its events. Registered by class name in four classes, so stacks of
// distinct screens can be built by name.
class KcRecordingScreen : public KiScreen
{
    KM_DECLARE_CLASS(KcRecordingScreen);

public:
    KcRecordingScreen();
    ~KcRecordingScreen() override = default;
    KcRecordingScreen(const KcRecordingScreen&) = delete;
    KcRecordingScreen& operator=(const KcRecordingScreen&) = delete;

    void OnActivate() override { Log("OnActivate"); }
    void OnDeactivate() override { Log("OnDeactivate"); }
    void OnSuspend() override { Log("OnSuspend"); }
    void OnResume() override { Log("OnResume"); }
    void Tick() override { Log("Tick"); }
    void Render() override { Log("Render"); }

    // Run by the next construction of a recording screen, then forgotten.
    static std::function<void()>& OnNextConstruction();
    // Run after every event is logged, with the event's name, while set.
    static std::function<void(KcRecordingScreen&, const char*)>& OnEveryEvent();

protected:
    // From the most derived destructor, while the class name is still its own.
    void LogDeletion();

private:
    void Log(const char* event);
};

class KcScreenA : public KcRecordingScreen
{
    KM_DECLARE_CLASS(KcScreenA);

public:
    KcScreenA() = default;
    ~KcScreenA() override { LogDeletion(); }
};

class KcScreenB : public KcRecordingScreen
{
    KM_DECLARE_CLASS(KcScreenB);

public:
    KcScreenB() = default;
    ~KcScreenB() override { LogDeletion(); }
};

class KcScreenC : public KcRecordingScreen
{
    KM_DECLARE_CLASS(KcScreenC);

public:
    KcScreenC() = default;
    ~KcScreenC() override { LogDeletion(); }
};

class KcScreenX : public KcRecordingScreen
{
    KM_DECLARE_CLASS(KcScreenX);

public:
    KcScreenX() = default;
    ~KcScreenX() override { LogDeletion(); }
};
