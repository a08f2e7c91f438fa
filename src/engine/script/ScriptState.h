#pragma once

#include "engine/utils/Object.h"

// What a saved game keeps of a task: the qualified name of the function it
// runs and how far it has come. A locked state keeps its progress and is not
// saved.
class KcScriptState : public KcObject
{
    KM_DECLARE_CLASS(KcScriptState);

    KcScriptState();

    void Serialise(KcArchive& archive) override;
    KcObject* Clone() const override { return nullptr; }

    void SetProgress(int progress);
    int Progress() const { return m_progress; }
    void SetInitialFunction(const KcString& name) { m_initial_function = name; }
    const KcString& InitialFunction() const { return m_initial_function; }
    void Lock() { m_locked = true; }
    void Unlock() { m_locked = false; }
    bool IsLocked() const { return m_locked; }

private:
    void StoreProperties(KcArchive& archive);
    void LoadProperties(KcArchive& archive);

    int m_progress;
    KcString m_initial_function;
    bool m_locked;
};
