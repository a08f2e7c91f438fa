#include "game/player/Objectives.h"

#include "engine/utils/Archive.h"
#include "game/player/Log.h"

KM_DEFINE_CLASS(qcObjectives, KcObject);

namespace
{
// A key, a sequence number and a state at the least.
constexpr unsigned least_objective_bits = 3 * 32;
}  // namespace

const qcObjectives::sObjective* qcObjectives::Find(const KcString& key) const
{
    for (const sObjective& objective : m_objectives) {
        if (objective.m_key == key) {
            return &objective;
        }
    }
    return nullptr;
}

void qcObjectives::Add(const KcString& key)
{
    if (Find(key)) {
        return;
    }
    sObjective objective;
    objective.m_key = key;
    objective.m_sequence = m_next_sequence++;
    m_objectives.Add(objective);
    if (qcLog* log = qcLog::Instance()) {
        log->LogEvent(qcLog::E_NewObjective, key);
    }
}

void qcObjectives::Serialise(KcArchive& archive)
{
    unsigned count = m_objectives.Count();
    archive << count;
    if (archive.IsLoading()) {
        m_objectives.Clear(false);
        if (!archive.IsCountPlausible(count, least_objective_bits, KcArchive::largest_count)) {
            return;
        }
        m_objectives.SetSize(count);
    }
    for (sObjective& objective : m_objectives) {
        unsigned state = objective.m_state;
        archive << objective.m_key << objective.m_sequence << state;
        objective.m_state = static_cast<eState>(state);
    }
    archive << m_next_sequence;
}
