#pragma once

#include "engine/utils/Array.h"
#include "engine/utils/Debug.h"
#include "engine/utils/List.h"
#include "engine/utils/Map.h"
#include "engine/utils/Object.h"

class KcArgs;
class KcPackage;
class KcScriptState;
class KcScriptTask;

// Script error codes (module 6).
enum eScriptEngineError : unsigned
{
    error_script_package_failed = 0x600C9,
    error_script_function_not_exported = 0x600CA,
    error_script_call_over_budget = 0x600CB,
    error_script_state_unnamed_task = 0x6012D
};

// Runs Quill: shares a budget of milliseconds per frame among the tasks in
// turn, runs functions synchronously on its atomic task, and keeps the script
// states that a saved game restarts.
class KcScriptEngine : public KcObject
{
    KM_DECLARE_CLASS(KcScriptEngine);
    KM_DECLARE_PROPERTIES()

    static KcScriptEngine& Instance();

    KcScriptEngine();
    ~KcScriptEngine() override;
    KcScriptEngine(const KcScriptEngine&) = delete;
    KcScriptEngine& operator=(const KcScriptEngine&) = delete;

    void Serialise(KcArchive& archive) override;
    virtual void Tick();
    virtual void Pause();
    virtual void Resume();

    // Runs a function named "package.function" to completion; true when it
    // ran. Only a native's return value comes back in the arguments.
    bool CallFunction(const KcString& name, KcArgs& args);
    // The new task's object id, or 0.
    unsigned StartTask(const KcString& name, KcArgs& args);
    // A child of the starter unless that is null or the atomic task.
    unsigned StartTask(KcPackage* package, unsigned offset, KcArgs& args, KcScriptTask* starter);

    void HaltTask(unsigned id);
    void SuspendTask(unsigned id);
    void ResumeTask(unsigned id);
    void DetachTask(unsigned id);
    // Wakes once the application time passes now plus the seconds; a negative
    // duration counts as 0.
    void SleepTask(unsigned id, float seconds);
    void HaltAllTasks();
    void SuspendAllTasks();
    void ResumeAllTasks();

    KcScriptState* CreateState(unsigned task_id, int progress);
    KcScriptState* FindState(unsigned task_id) const;
    KcScriptTask* FindTaskForState(const KcScriptState* state) const;
    void DestroyState(unsigned task_id);
    void DestroyAllStates();
    void RestoreState(KcScriptState* state);
    void PushState(KcScriptState* state);
    void RestoreAllStates();
    const KcList<KcScriptState*>& States() const { return m_states; }

    // Deletes every task and state and the atomic task; the engine takes no
    // more calls afterwards.
    void Destroy();

    // "%5i : %s" with each task's id and name.
    void RunningTasks(KcArray<KcString>& out) const;
    unsigned TaskCount() const { return m_tasks.Count(); }
    unsigned RunningTaskCount() const { return m_running_task_count; }

    static int m_overall_timeslice;
    static int m_task_timeslice;
    // Live tasks at most; a start past it fails, and 0 or less lets none start.
    static int m_max_tasks;
    // Instructions a synchronous call of a compiled function may run; past
    // them it is halted and fails. 0 or less lets none run.
    static int m_call_instructions;

protected:
    // The index of the task with the id, or -1.
    int FindTask(unsigned id) const;
    // A new halted task, a child of the parent when that is a live task;
    // null when as many tasks live as may.
    KcScriptTask* CreateTask(KcScriptTask* p_parent);
    // Destroys the task's children first, unless detached.
    void DestroyTask(KcScriptTask* p_task);

private:
    // A live task's place in m_tasks and its links into its family.
    struct sTaskLinks
    {
        unsigned m_index = 0;
        KcScriptTask* m_p_parent = nullptr;
        KcScriptTask* m_p_first_child = nullptr;
        KcScriptTask* m_p_next_sibling = nullptr;
        KcScriptTask* m_p_previous_sibling = nullptr;
    };

    // False when as many tasks live as may; the first refusal of a run traces.
    bool IsBelowTaskLimit();
    void Unlink(KcScriptTask* p_task);
    void RemoveTask(KcScriptTask* p_task);
    KcScriptTask* TaskWithID(unsigned id) const;
    bool IsStateMapped(const KcScriptState* state) const;
    void RemoveState(KcScriptState* state);
    float ApplicationSeconds() const;
    void RunTurns(unsigned& instructions);
    void UpdateStatistics(unsigned instructions);
    void StoreStates(KcArchive& archive);
    void LoadStates(KcArchive& archive);

    KcArray<KcScriptTask*> m_tasks;
    KcMap<KcScriptTask*, sTaskLinks> m_links;
    bool m_running;
    // Starts the limit refused, so that a run of refusals traces once.
    KcRefusalRun m_limit_refusals;
    unsigned m_cursor;
    unsigned m_tick_nesting;
    KcScriptTask* m_p_atomic_task;
    unsigned m_running_task_count;
    KcList<KcScriptState*> m_states;
    KcMap<unsigned, KcScriptState*> m_task_states;
};
