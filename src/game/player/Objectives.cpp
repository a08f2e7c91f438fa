/*
 * Keeps the player's objectives, one per key, and tells the event log when one is added or changes
 * state. Each gets a rising sequence number, and the list is kept in that order: removal fills the
 * gap with the last entry, so the public removers sort afterwards. Saving and loading share one
 * routine, and a loaded list replaces the current one only once the archive reports itself whole.
 */
#include "game/player/Objectives.h"

#include "engine/resources/LocalisedText.h"
#include "engine/script/ScriptGlobal.h"
#include "engine/utils/Archive.h"
#include "game/player/Log.h"

#include <algorithm>
#include <memory>
#include <utility>

template<>
qcObjectives* qcSingleton<qcObjectives>::m_p_instance = nullptr;

KM_DEFINE_CLASS(qcObjectives, KcObject);

namespace
{
const char* const objectives_text = "csv:/text/objectives";
const char* const current_act = "g_current_act";

// A key, a sequence number and a state at the least.
constexpr unsigned least_objective_bits = 3 * 32;

qcLog::eEvent EventOf(qcObjectives::eState state)
{
    switch (state) {
    case qcObjectives::S_Succeeded: return qcLog::E_ObjectiveSucceeded;
    case qcObjectives::S_Failed: return qcLog::E_ObjectiveFailed;
    // Also takes a state outside the enum, which a loaded record can hold as its number is cast
    // unchecked.
    default: return qcLog::E_NewObjective;
    }
}

void Log(qcObjectives::eState state, const KcString& key)
{
    // Without a log the objective still changes; just the announcement is skipped.
    if (qcLog* log = qcLog::Instance()) {
        log->LogEvent(EventOf(state), key);
    }
}
}  // namespace

qcObjectives::qcObjectives() : m_objectives(32)
{
    KcLocalisedText::Instance().Add(objectives_text);
}

qcObjectives::~qcObjectives()
{
    KcLocalisedText::Instance().Remove(objectives_text);
}

// The pointer leads into the array, so it must not be used after an objective is added or removed.
qcObjectives::sObjective* qcObjectives::Find(const KcString& key)
{
    for (sObjective& objective : m_objectives) {
        if (objective.m_key == key) {
            return &objective;
        }
    }
    return nullptr;
}

const qcObjectives::sObjective* qcObjectives::Find(const KcString& key) const
{
    return const_cast<qcObjectives*>(this)->Find(key);
}

void qcObjectives::Add(const KcString& key)
{
    // A known key is left as it is, so adding a completed objective again neither makes it current
    // nor logs it.
    if (Find(key)) {
        return;
    }
    sObjective objective;
    objective.m_key = key;
    // The counter does not go back on removal, so a new objective sorts after those already there.
    objective.m_sequence = m_next_sequence++;
    m_objectives.Add(objective);
    Log(S_Current, key);
}

void qcObjectives::SetState(const KcString& key, eState state)
{
    sObjective* objective = Find(key);
    // Setting the same state twice logs it once; an unknown key does nothing.
    if (!objective || objective->m_state == state) {
        return;
    }
    objective->m_state = state;
    Log(state, key);
}

// Needs an index within the list, as the count of an empty one would wrap below zero. The order is
// broken until SortObjectives runs: removing the second of 1, 2, 3, 4 leaves 1, 4, 3.
void qcObjectives::RemoveAt(unsigned index)
{
    const unsigned last = m_objectives.Count() - 1;
    if (index != last) {
        m_objectives[index] = m_objectives[last];
    }
    m_objectives.RemoveAt(last);
}

void qcObjectives::Remove(const KcString& key)
{
    const sObjective* objective = Find(key);
    if (!objective) {
        return;
    }
    // The distance from the first element is the index; it is taken before the array changes.
    RemoveAt(static_cast<unsigned>(objective - &m_objectives[0]));
    SortObjectives();
}

void qcObjectives::RemoveCompleted()
{
    for (unsigned i = 0; i < m_objectives.Count();) {
        if (m_objectives[i].m_state != S_Current) {
            // The index stays put because the last entry has moved here and has yet to be checked.
            // Stepping on would skip it, and a completed one could stay.
            RemoveAt(i);
        } else {
            ++i;
        }
    }
    SortObjectives();
}

// Stable, as the order of equal sequence numbers (a damaged record's) is
// the list's own.
void qcObjectives::SortObjectives()
{
    // Also keeps an empty list from being asked for its first element below.
    if (m_objectives.Count() < 2) {
        return;
    }
    sObjective* first = &m_objectives[0];
    std::stable_sort(first, first + m_objectives.Count(),
                     [](const sObjective& a, const sObjective& b) { return a.m_sequence < b.m_sequence; });
}

bool qcObjectives::GetObjective(unsigned index, KcString& key, eState& state) const
{
    if (index >= m_objectives.Count()) {
        return false;
    }
    key = m_objectives[index].m_key;
    state = m_objectives[index].m_state;
    return true;
}

void qcObjectives::AddToLog() const
{
    for (const sObjective& objective : m_objectives) {
        // Announces each objective again under its present state, without changing any.
        Log(objective.m_state, objective.m_key);
    }
}

void qcObjectives::Serialise(KcArchive& archive)
{
    if (archive.IsStoring()) {
        SerialiseRecord(archive, m_objectives, m_next_sequence);
        return;
    }
    // Loading fills a separate list, so a record that breaks off leaves the present objectives
    // alone. The swap runs later through `this`, so the object must still exist then.
    auto loaded = std::make_unique<KcArray<sObjective>>();
    unsigned next_sequence = m_next_sequence;
    SerialiseRecord(archive, *loaded, next_sequence);
    archive.WhenWhole([this, loaded = std::move(loaded), next_sequence] {
        std::swap(m_objectives, *loaded);
        m_next_sequence = next_sequence;
    });
}

void qcObjectives::SerialiseRecord(KcArchive& archive, KcArray<sObjective>& objectives, unsigned& next_sequence)
{
    unsigned count = objectives.Count();
    archive << count;
    if (archive.IsLoading()) {
        // The count is checked against the least size of an entry before memory is set aside for
        // it. On refusal the list stays empty and next_sequence keeps the value it came with.
        if (!archive.IsCountPlausible(count, least_objective_bits, KcArchive::largest_count)) {
            return;
        }
        objectives.SetSize(count);
    }
    for (sObjective& objective : objectives) {
        // The state passes through an unsigned in both directions, so the record does not depend
        // on the enum's own size.
        unsigned state = objective.m_state;
        archive << objective.m_key << objective.m_sequence << state;
        objective.m_state = static_cast<eState>(state);
    }
    // Comes after the entries, so the order of the record is count, entries, counter; changing it
    // would misread existing records.
    archive << next_sequence;
}

bool qcObjectives::CurrentAct(int& act)
{
    const KcScriptGlobal& globals = KcScriptGlobal::Instance();
    // Reading an object global would hand over a copy of its object.
    if (!globals.Exists(current_act) || globals.HoldsObject(current_act)) {
        // The caller's act is left untouched on failure.
        return false;
    }
    act = globals.Access(current_act).m_int;
    return true;
}
