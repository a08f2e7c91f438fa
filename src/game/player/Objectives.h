#pragma once

#include "engine/utils/Array.h"
#include "engine/utils/Object.h"
#include "game/core/Singleton.h"

// The player's mission objectives: text keys of "csv:/text/objectives",
// each current, succeeded or failed, in order of addition.
class qcObjectives : public KcObject, public qcSingleton<qcObjectives>
{
    KM_DECLARE_CLASS(qcObjectives);

public:
    using qcSingleton::Create;

    enum eState : unsigned
    {
        S_Current = 0,
        S_Succeeded = 1,
        S_Failed = 2
    };

    struct sObjective
    {
        KcString m_key;
        eState m_state = S_Current;
        unsigned m_sequence = 0;
    };

    qcObjectives() : m_objectives(32) {}

    // A key already listed is not added again. The log hears of it.
    void Add(const KcString& key);
    const KcArray<sObjective>& Objectives() const { return m_objectives; }

    // The saved game's record; loading replaces the whole list.
    void Serialise(KcArchive& archive) override;

private:
    const sObjective* Find(const KcString& key) const;

    KcArray<sObjective> m_objectives;
    unsigned m_next_sequence = 0;
};
