/*
 * Runs script tasks in time slices and keeps the saved states tied to them. Starting a task puts
 * it in m_tasks, and Tick then gives the tasks turns in rotation until the time budget is spent or
 * a full round does nothing. m_links holds each task's place in that array and in its family tree,
 * so destroying a task takes its descendants with it. States live in m_states, while m_task_states
 * maps a task id to its state, so a state can outlast its task. After loading, RestoreAllStates
 * must be called to start tasks for the states that came back.
 */
#include "engine/script/ScriptEngine.h"

#include <algorithm>
#include <climits>
#include <cstdint>

#include "engine/script/Args.h"
#include "engine/script/ScriptState.h"
#include "engine/script/ScriptTask.h"
#include "engine/utils/Archive.h"
#include "engine/utils/Debug.h"
#include "engine/utils/DeveloperMode.h"
#include "engine/utils/NativeTime.h"
#include "engine/utils/Registry.h"
#include "engine/utils/Statistic.h"
#include "engine/utils/Timer.h"

namespace
{
// Objects in one file are constructed in the order they are defined, so the composite has to stay
// above the statistics that are handed its address.
KcStatisticComposite g_scripting("Scripting", KcStatisticRegistry::Instance().UserStatistics());
KcStatistic g_total_tasks("Total tasks", &g_scripting);
KcStatistic g_active_tasks("Active tasks", &g_scripting);
KcStatistic g_instructions("Instructions", &g_scripting);
KcStatistic g_instructions_per_second("Instructions per second", &g_scripting);
KcStatisticTimer g_execution_time("Scripting: Execution time", KcStatisticRegistry::Instance().UserTimer());

// Statistics hold an int; larger counts show as the largest.
int StatisticValue(std::uint64_t value)
{
    // The comparison is made in 64 bits and only the result is narrowed; narrowing first could
    // turn a large count negative.
    return static_cast<int>(std::min<std::uint64_t>(value, INT_MAX));
}
}  // namespace

// Both slices are in milliseconds. With 5 overall and 2 per task, three busy tasks that use their
// whole turns get 2, 2 and 1 in one tick.
int KcScriptEngine::m_overall_timeslice = 5;
int KcScriptEngine::m_task_timeslice = 2;
int KcScriptEngine::m_max_tasks = 16384;
// Under a second of interpretation, far past any real hook.
int KcScriptEngine::m_call_instructions = 500000000;

KM_DEFINE_CLASS(KcScriptEngine, KcObject);
// These values can be changed as properties, which is why RunTurns and IsBelowTaskLimit clamp
// negative ones to zero before converting them to unsigned.
KM_BEGIN_PROPERTIES(KcScriptEngine)
KM_STATIC_PROPERTY(KcScriptEngine::m_overall_timeslice, "overall_timeslice", KtInt),
    KM_STATIC_PROPERTY(KcScriptEngine::m_task_timeslice, "task_timeslice", KtInt),
    KM_STATIC_PROPERTY(KcScriptEngine::m_max_tasks, "max_tasks", KtInt),
    KM_STATIC_PROPERTY(KcScriptEngine::m_call_instructions, "call_instructions", KtInt),
    KM_END_PROPERTIES(KcScriptEngine, KcObject);

KcScriptEngine& KcScriptEngine::Instance()
{
    static KcScriptEngine engine;
    return engine;
}

// The atomic task serves CallFunction and is kept out of m_tasks, so ticks give it no turns and it
// does not count towards max_tasks.
KcScriptEngine::KcScriptEngine()
    : m_running(true), m_cursor(0), m_tick_nesting(0), m_p_atomic_task(new KcScriptTask(0)), m_running_task_count(0)
{}

KcScriptEngine::~KcScriptEngine()
{
    Destroy();
}

// May run more than once, as the destructor calls it again: the lists are left empty and the
// atomic task pointer null. CallFunction makes a new atomic task when it finds none.
void KcScriptEngine::Destroy()
{
    HaltAllTasks();
    DestroyAllStates();
    delete m_p_atomic_task;
    m_p_atomic_task = nullptr;
}

// Stops only the turns given by Tick. CallFunction does not look at this flag, and tasks can still
// be started while paused.
void KcScriptEngine::Pause()
{
    m_running = false;
}

void KcScriptEngine::Resume()
{
    m_running = true;
}

// Execute is given this clock and SleepTask computes wake times from it, so the two must keep
// using the same source. 2500 ms gives 2.5.
float KcScriptEngine::ApplicationSeconds() const
{
    return static_cast<float>(static_cast<float>(KnTimeWin32::AppTime()) * 0.001);
}

void KcScriptEngine::Tick()
{
    // A script running in a turn may end up calling Tick again; the nesting flag turns that call
    // away. HaltAllTasks reads the same flag to learn that a task may be on the stack.
    if (!m_running || m_tick_nesting != 0 || m_tasks.Count() == 0) {
        return;
    }
    m_tick_nesting = 1;
    g_execution_time.Start();
    unsigned instructions = 0;
    RunTurns(instructions);
    if (KcDeveloperMode::IsEnabled()) {
        UpdateStatistics(instructions);
    }
    g_execution_time.Stop();
    m_tick_nesting = 0;
}

// The stopwatch takes differences modulo 2^32, so the budget holds across the
// wrap of the millisecond clock. A whole round of turns that runs nothing
// ends the tick too: no task wakes before the application's time moves, and
// a clock stepped once a frame would hold the budget open for ever.
void KcScriptEngine::RunTurns(unsigned& instructions)
{
    const unsigned overall = static_cast<unsigned>(std::max(m_overall_timeslice, 0));
    const unsigned per_task = static_cast<unsigned>(std::max(m_task_timeslice, 0));
    KcTimer stopwatch;
    stopwatch.Start();
    unsigned idle_turns = 0;
    for (unsigned elapsed = 0; (elapsed = stopwatch.ElapsedMilliseconds()) < overall && idle_turns < m_tasks.Count();) {
        // The cursor moves before the turn, so a new tick carries on after the task served last.
        // The comparison also covers a list that has shrunk: with the cursor at 7 and 3 tasks
        // left, the next index is 0.
        m_cursor = m_cursor + 1 >= m_tasks.Count() ? 0 : m_cursor + 1;
        KcScriptTask* task = m_tasks[m_cursor];
        // A turn never gets more than what is left of the tick: with 4 of 5 ms gone, a 2 ms slice
        // is cut to 1.
        const unsigned ran = task->Execute(ApplicationSeconds(), std::min(overall - elapsed, per_task));
        instructions += ran;
        // Checked after Execute, because the task may have been halted during its own turn and can
        // be deleted only once that call has returned. Its descendants go too, so the count may
        // drop by more than one.
        if (task->IsHalted()) {
            DestroyTask(task);
            if (m_tasks.Count() == 0) {
                return;
            }
            continue;
        }
        // Any instruction run resets the count, so the loop ends early only after as many idle
        // turns in a row as there are tasks.
        idle_turns = ran == 0 ? idle_turns + 1 : 0;
    }
}

void KcScriptEngine::UpdateStatistics(unsigned instructions)
{
    // Counted afresh from the tasks themselves, replacing the running total that the other methods
    // adjust.
    m_running_task_count = 0;
    for (unsigned i = 0; i < m_tasks.Count(); ++i) {
        m_running_task_count += m_tasks[i]->IsRunning() ? 1 : 0;
    }
    g_total_tasks.SetValue(static_cast<int>(m_tasks.Count()));
    g_active_tasks.SetValue(static_cast<int>(m_running_task_count));
    g_instructions.SetValue(StatisticValue(instructions));
    // A tick runs millions of instructions: scaled by 1000 they need 64 bits.
    if (m_overall_timeslice > 0) {
        // The rate is taken over the configured slice, not the measured time: 5,000,000
        // instructions in a 5 ms slice make 5,000,000,000 after scaling, then 1,000,000,000 per
        // second.
        g_instructions_per_second.SetValue(
            StatisticValue(std::uint64_t{instructions} * 1000u / unsigned(m_overall_timeslice)));
    }
}

bool KcScriptEngine::CallFunction(const KcString& name, KcArgs& args)
{
    // A game that ended destroyed the task; the next one in the process calls again.
    if (!m_p_atomic_task) {
        m_p_atomic_task = new KcScriptTask(0);
    }
    m_p_atomic_task->SetName(name);
    return m_p_atomic_task->Call(name, args);
}

// Returns the new task's id, or 0 when the task limit is reached or the function cannot be
// started. A task that fails to start is destroyed here, which also undoes its entry in the lists
// and the running count.
unsigned KcScriptEngine::StartTask(const KcString& name, KcArgs& args)
{
    KcScriptTask* task = CreateTask(nullptr);
    if (!task) {
        return 0;
    }
    if (!task->Start(name, args)) {
        DestroyTask(task);
        return 0;
    }
    task->SetName(name);
    return task->ID();
}

unsigned KcScriptEngine::StartTask(KcPackage* package, unsigned offset, KcArgs& args, KcScriptTask* starter)
{
    // The atomic task is reused for every CallFunction, so it is not recorded as a parent; tasks
    // it starts get parent id 0 and stand on their own.
    KcScriptTask* task = CreateTask(starter != m_p_atomic_task ? starter : nullptr);
    if (!task) {
        return 0;
    }
    if (!task->Start(package, offset, args)) {
        DestroyTask(task);
        return 0;
    }
    return task->ID();
}

// A linear search giving the position in m_tasks, or -1. Positions change when RemoveTask moves
// the last task, so keep the id rather than the index.
int KcScriptEngine::FindTask(unsigned id) const
{
    for (unsigned i = 0; i < m_tasks.Count(); ++i) {
        if (m_tasks[i]->ID() == id) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

KcScriptTask* KcScriptEngine::TaskWithID(unsigned id) const
{
    const int index = FindTask(id);
    return index < 0 ? nullptr : m_tasks[static_cast<unsigned>(index)];
}

bool KcScriptEngine::IsBelowTaskLimit()
{
    const unsigned limit = static_cast<unsigned>(std::max(m_max_tasks, 0));
    // Halted tasks that no turn has reached yet are still in m_tasks and count towards the limit.
    if (m_tasks.Count() < limit) {
        m_limit_refusals.End();
        return true;
    }
    if (m_limit_refusals.Refuse()) {
        KTrace(3, "Task not started: %u tasks are live, as many as max_tasks allows\n", m_tasks.Count());
    }
    return false;
}

// Children are linked first in their parent's list. An outside starter (a
// task the engine does not run) gives only its id.
KcScriptTask* KcScriptEngine::CreateTask(KcScriptTask* p_parent)
{
    if (!IsBelowTaskLimit()) {
        return nullptr;
    }
    KcScriptTask* task = new KcScriptTask(p_parent ? p_parent->ID() : 0);
    // The entry is added before the parent is looked up; the later lookups insert nothing, so both
    // references refer to entries already in the map.
    sTaskLinks& links = m_links[task];
    links.m_index = m_tasks.Count();
    if (p_parent && m_links.Contains(p_parent)) {
        sTaskLinks& parent = m_links.Lookup(p_parent);
        links.m_p_parent = p_parent;
        links.m_p_next_sibling = parent.m_p_first_child;
        if (parent.m_p_first_child) {
            m_links.Lookup(parent.m_p_first_child).m_p_previous_sibling = task;
        }
        parent.m_p_first_child = task;
    }
    ++m_running_task_count;
    m_tasks.Add(task);
    return task;
}

// The family is gathered breadth first and destroyed from its far end, so
// children go before their parents, and no walk recurses.
void KcScriptEngine::DestroyTask(KcScriptTask* p_task)
{
    Unlink(p_task);
    KcArray<KcScriptTask*> family;
    family.Add(p_task);
    // The array grows while it is walked. If A has children B and C, and B has child D, it becomes
    // A, B, C, D and is destroyed as D, C, B, A.
    for (unsigned i = 0; i < family.Count(); ++i) {
        for (KcScriptTask* child = m_links.Lookup(family[i]).m_p_first_child; child;
             child = m_links.Lookup(child).m_p_next_sibling) {
            family.Add(child);
        }
    }
    for (unsigned i = family.Count(); i-- != 0;) {
        RemoveTask(family[i]);
    }
}

// Takes the task out of its parent's child list but leaves its own first child alone, so its
// descendants stay attached to it. DestroyTask relies on this to find them afterwards.
void KcScriptEngine::Unlink(KcScriptTask* p_task)
{
    sTaskLinks& links = m_links.Lookup(p_task);
    if (links.m_p_previous_sibling) {
        m_links.Lookup(links.m_p_previous_sibling).m_p_next_sibling = links.m_p_next_sibling;
    } else if (links.m_p_parent) {
        // With no previous sibling the task heads its parent's list, so the parent must point to
        // the next one.
        m_links.Lookup(links.m_p_parent).m_p_first_child = links.m_p_next_sibling;
    }
    if (links.m_p_next_sibling) {
        m_links.Lookup(links.m_p_next_sibling).m_p_previous_sibling = links.m_p_previous_sibling;
    }
    links.m_p_parent = nullptr;
    links.m_p_next_sibling = nullptr;
    links.m_p_previous_sibling = nullptr;
}

// The last task fills the hole.
void KcScriptEngine::RemoveTask(KcScriptTask* p_task)
{
    // The index has to be read before the links entry is removed. The state mapping goes as well,
    // but the state itself stays in m_states.
    const unsigned index = m_links.Lookup(p_task).m_index;
    m_links.Remove(p_task);
    m_task_states.Remove(p_task->ID());
    if (!p_task->IsSuspended() && m_running_task_count != 0) {
        --m_running_task_count;
    }
    const unsigned last = m_tasks.Count() - 1;
    if (index != last) {
        // Removing index 1 of 4 moves the task at 3 into slot 1, and its stored index must follow
        // or its own removal would later take out the wrong task.
        m_tasks[index] = m_tasks[last];
        m_links.Lookup(m_tasks[index]).m_index = index;
    }
    m_tasks.RemoveAt(last);
    delete p_task;
}

// Only marks the task, which may be the one now running; RunTurns destroys it after its next turn.
// The state is unmapped at once, so RestoreState can start it in a new task.
void KcScriptEngine::HaltTask(unsigned id)
{
    if (KcScriptTask* task = TaskWithID(id)) {
        m_task_states.Remove(id);
        task->Halt();
    }
}

void KcScriptEngine::SuspendTask(unsigned id)
{
    if (KcScriptTask* task = TaskWithID(id)) {
        task->Suspend();
        m_running_task_count -= m_running_task_count != 0 ? 1 : 0;
    }
}

void KcScriptEngine::SleepTask(unsigned id, float seconds)
{
    if (KcScriptTask* task = TaskWithID(id)) {
        // The wake time is absolute: at 12.5 seconds, a sleep of 2 ends at 14.5. A negative
        // duration counts as zero.
        task->Sleep(ApplicationSeconds() + std::max(seconds, 0.0f));
        m_running_task_count -= m_running_task_count != 0 ? 1 : 0;
    }
}

void KcScriptEngine::ResumeTask(unsigned id)
{
    if (KcScriptTask* task = TaskWithID(id)) {
        task->Resume();
        m_running_task_count += task->IsSuspended() ? 0 : 1;
    }
}

// Both steps are needed: Reparent changes the parent id held by the task, while Unlink keeps it
// from being destroyed with its former parent. Its own children stay with it.
void KcScriptEngine::DetachTask(unsigned id)
{
    if (KcScriptTask* task = TaskWithID(id)) {
        task->Reparent(0);
        Unlink(task);
    }
}

// Inside a tick the running task may be the one that asked, and its Execute
// is still on the stack: the tasks are only halted then, and the tick
// destroys them as its turns reach them.
void KcScriptEngine::HaltAllTasks()
{
    for (unsigned i = 0; i < m_tasks.Count(); ++i) {
        if (m_tick_nesting != 0) {
            m_tasks[i]->Halt();
        } else {
            delete m_tasks[i];
        }
    }
    if (m_tick_nesting == 0) {
        m_tasks.Clear(true);
        m_links.RemoveAll();
    }
    m_running_task_count = 0;
    m_task_states.RemoveAll();
}

void KcScriptEngine::SuspendAllTasks()
{
    for (unsigned i = 0; i < m_tasks.Count(); ++i) {
        m_tasks[i]->Suspend();
    }
    m_running_task_count = 0;
}

void KcScriptEngine::ResumeAllTasks()
{
    for (unsigned i = 0; i < m_tasks.Count(); ++i) {
        m_tasks[i]->Resume();
        m_running_task_count += m_tasks[i]->IsSuspended() ? 0 : 1;
    }
}

void KcScriptEngine::RunningTasks(KcArray<KcString>& out) const
{
    out.SetSize(m_tasks.Count());
    for (unsigned i = 0; i < m_tasks.Count(); ++i) {
        out[i].Format("%5i : %s", static_cast<int>(m_tasks[i]->ID()), m_tasks[i]->Name().CString());
    }
}

// A task has at most one state, so a second request returns null. The name is required because
// RestoreState later uses it as the function to start. The engine keeps ownership of the returned
// state.
KcScriptState* KcScriptEngine::CreateState(unsigned task_id, int progress)
{
    if (m_task_states.Contains(task_id)) {
        return nullptr;
    }
    const KcScriptTask* task = dynamic_cast<KcScriptTask*>(KcRegistry::Instance().FindInstance(task_id));
    if (!task) {
        return nullptr;
    }
    if (task->Name().IsEmpty()) {
        KDebugSignalError(error_script_state_unnamed_task);
        return nullptr;
    }
    KcScriptState* state = new KcScriptState;
    state->SetInitialFunction(task->Name());
    state->SetProgress(progress);
    m_states.AddTail(state);
    m_task_states[task_id] = state;
    return state;
}

KcScriptState* KcScriptEngine::FindState(unsigned task_id) const
{
    KcScriptState* state = nullptr;
    return m_task_states.Find(task_id, state) ? state : nullptr;
}

// Null can mean that the state is unmapped or that its task is no longer in the list;
// IsStateMapped tells the two apart.
KcScriptTask* KcScriptEngine::FindTaskForState(const KcScriptState* state) const
{
    for (auto* node = m_task_states.FirstNode(); node; node = m_task_states.NextNode(node)) {
        if (node->m_value == state) {
            return TaskWithID(node->m_key);
        }
    }
    return nullptr;
}

bool KcScriptEngine::IsStateMapped(const KcScriptState* state) const
{
    for (auto* node = m_task_states.FirstNode(); node; node = m_task_states.NextNode(node)) {
        if (node->m_value == state) {
            return true;
        }
    }
    return false;
}

// Rebuilds the list without the state, keeping the others in order. It does not delete the state
// or touch m_task_states; DestroyState does both.
void KcScriptEngine::RemoveState(KcScriptState* state)
{
    KcList<KcScriptState*> kept;
    for (auto* node = m_states.Head(); node; node = node->m_p_next) {
        if (node->m_value != state) {
            kept.AddTail(node->m_value);
        }
    }
    m_states = kept;
}

void KcScriptEngine::DestroyState(unsigned task_id)
{
    KcScriptState* state = FindState(task_id);
    if (!state) {
        return;
    }
    RemoveState(state);
    m_task_states.Remove(task_id);
    delete state;
}

void KcScriptEngine::DestroyAllStates()
{
    for (auto* node = m_states.Head(); node; node = node->m_p_next) {
        delete node->m_value;
    }
    m_states.RemoveAll();
    m_task_states.RemoveAll();
}

// Starts the state's initial function from the beginning, without arguments, under a new task id.
// A state that already has a task is left alone, so repeated calls do not start a second one.
void KcScriptEngine::RestoreState(KcScriptState* state)
{
    if (IsStateMapped(state)) {
        return;
    }
    KcArgs args;
    m_task_states[StartTask(state->InitialFunction(), args)] = state;
}

void KcScriptEngine::PushState(KcScriptState* state)
{
    if (!IsStateMapped(state)) {
        m_states.AddHead(state);
    }
}

void KcScriptEngine::RestoreAllStates()
{
    for (auto* node = m_states.Head(); node; node = node->m_p_next) {
        RestoreState(node->m_value);
    }
}

void KcScriptEngine::Serialise(KcArchive& archive)
{
    if (archive.IsStoring()) {
        StoreStates(archive);
    } else {
        LoadStates(archive);
    }
}

void KcScriptEngine::StoreStates(KcArchive& archive)
{
    // The count precedes the states in the archive, so locked ones must be left out of it by the
    // same test as in the second loop. Five states with two locked are written as 3 followed by
    // three states.
    unsigned count = 0;
    for (auto* node = m_states.Head(); node; node = node->m_p_next) {
        if (node->m_value->IsLocked()) {
            KTrace(3, "State locked on serialise: %s\n", node->m_value->Name().CString());
        } else {
            ++count;
        }
    }
    archive << count;
    for (auto* node = m_states.Head(); node; node = node->m_p_next) {
        if (!node->m_value->IsLocked()) {
            node->m_value->Serialise(archive);
        }
    }
}

// The states come back in reverse order; none runs before RestoreAllStates.
void KcScriptEngine::LoadStates(KcArchive& archive)
{
    unsigned count = 0;
    // The same operator reads when the archive is loading, so this fills the count.
    archive << count;
    // A progress, a function name and a property count take at least nine
    // bytes.
    if (!archive.IsCountPlausible(count, 72, KcArchive::largest_count)) {
        return;
    }
    KcArray<KcScriptState*> loaded;
    for (unsigned i = 0; i < count; ++i) {
        KcScriptState* state = new KcScriptState;
        state->Serialise(archive);
        loaded.Add(state);
    }
    // The first callback hands the states to the engine and the second deletes them. Each captures
    // its own copy of the array, since the local one ends with this function. Pushing A, B, C to
    // the head leaves C, B, A.
    archive.WhenWhole(
        [this, loaded] {
            for (KcScriptState* state : loaded) {
                PushState(state);
            }
        },
        [loaded] {
            for (KcScriptState* state : loaded) {
                delete state;
            }
        });
}
