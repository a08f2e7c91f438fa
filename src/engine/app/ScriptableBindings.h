#pragma once

#include <vector>

#include "engine/utils/Object.h"

// Script functions bound to input commands: a press of a bound command calls
// its function through the script engine. One object for the process; while
// suspended, presses are dropped.
class KcScriptableBindings : public KcObject
{
    KM_DECLARE_CLASS(KcScriptableBindings);

public:
    static KcScriptableBindings& Instance();

    ~KcScriptableBindings() override;

    // True without change for a function bound already (to any command).
    // False for a command no scheme named, and for a command this object is
    // registered for already: the mapper would keep the earlier number, so
    // the new function could never run.
    bool BindKey(const KcString& command, const KcString& function);
    void PurgeBindings();
    void Suspend() { m_suspended = true; }
    void Resume() { m_suspended = false; }
    bool Suspended() const { return m_suspended; }
    void OnMessage(KcPtr<KmBase> message) override;

protected:
    KcScriptableBindings() = default;

private:
    // By the command number they were registered under.
    std::vector<KcString> m_functions;
    bool m_suspended = false;
};
