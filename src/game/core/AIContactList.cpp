#include "game/core/AIContactList.h"

#include "engine/utils/Registry.h"
#include "game/core/Ship.h"
#include "game/systems/Sensor.h"
#include "game/universe/Factions.h"

namespace
{
// Hostile vessels and stations, nearer being better.
constexpr unsigned target_criteria = 0x414;

// Never a target, whatever its contact says.
bool IsExcluded(const qiSim* sim, const qcContact& contact)
{
    return !sim || sim->IsGeographyBased() || (contact.m_flags & qcSensor::CF_NotIdentified) != 0 ||
           sim->IsSimFlagSet(KiSim::sim_hidden) || sim->IsKilled();
}
}  // namespace

qcAIContactList::qcAIContactList()
{
    m_contact.m_disposition = qcFactions::FT_Neutral;
}

void qcAIContactList::PreProcess()
{
    m_best_score = 0;
    m_contact.m_id = 0;
}

void qcAIContactList::Process(const qcContact& contact)
{
    if (Owner() && contact.m_id == Owner()->ID())
        return;
    // Scored first: only a contact that would be kept is worth looking up.
    float score = m_best_score;
    unsigned best_id = m_contact.m_id;
    contact.ScoreAsTarget(target_criteria, score, best_id);
    if (best_id != contact.m_id)
        return;
    const qiSim* sim = dynamic_cast<const qiSim*>(KcRegistry::Instance().FindInstance(contact.m_id));
    if (IsExcluded(sim, contact))
        return;
    m_best_score = score;
    m_contact = contact;
}
