#pragma once

#include "engine/utils/Array.h"
#include "engine/utils/Object.h"
#include "game/core/Singleton.h"

// The player's mission objectives: text keys of "csv:/text/objectives",
// each current, succeeded or failed, in order of addition. Every addition
// and change of state goes into the event log.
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

    qcObjectives();
    ~qcObjectives() override;
    qcObjectives(const qcObjectives&) = delete;
    qcObjectives& operator=(const qcObjectives&) = delete;

    // A key already listed is not added again.
    void Add(const KcString& key);
    void Remove(const KcString& key);
    // Nothing for a key not listed or already in the state.
    void SetState(const KcString& key, eState state);
    // Drops every objective that is no longer current.
    void RemoveCompleted();

    unsigned Count() const { return m_objectives.Count(); }
    bool Contains(const KcString& key) const { return Find(key) != nullptr; }
    // False for an index not below Count().
    bool GetObjective(unsigned index, KcString& key, eState& state) const;

    // Every objective into the event log, in list order.
    void AddToLog() const;

    // The story's act, from the script global "g_current_act"; false, with
    // act untouched, when the global is missing or holds no number.
    static bool CurrentAct(int& act);

    // The saved game's record; loading replaces the whole list.
    void Serialise(KcArchive& archive) override;

private:
    sObjective* Find(const KcString& key);
    const sObjective* Find(const KcString& key) const;
    // The last objective fills the place; the sort restores the order.
    void RemoveAt(unsigned index);
    void SortObjectives();
    static void SerialiseRecord(KcArchive& archive, KcArray<sObjective>& objectives, unsigned& next_sequence);

    KcArray<sObjective> m_objectives;
    unsigned m_next_sequence = 0;
};

template<>
qcObjectives* qcSingleton<qcObjectives>::m_p_instance;
