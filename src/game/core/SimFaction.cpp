/*
 * Holds a sim's faction and carries it over the network by name, together with three of the sim's
 * flags. SetFaction logs a cue when the player's ship changes sides, while a create packet goes
 * through SetFactionQuietly, which logs nothing.
 */
#include <cmath>

#include "engine/utils/BitArchive.h"
#include "game/core/LogEvents.h"
#include "game/core/Sim.h"
#include "game/core/WorldCues.h"
#include "game/universe/Factions.h"

qcFaction* qiSim::DefaultFaction()
{
    qcFactions* factions = qcFactions::Instance();
    return factions ? &factions->NeutralFaction() : nullptr;
}

qcFaction* qiSim::Faction() const
{
    return m_p_faction;
}

void qiSim::SetFaction(qcFaction* faction)
{
    // Null is ignored, so a sim cannot lose its faction here, and setting the same one again logs
    // no cue.
    if (!faction || faction == m_p_faction)
        return;
    m_p_faction = faction;
    if (IsPlayerShip())
        qcWorldCues::Log(qsLogEvent::E_IFFChanged, faction->Name());
}

// ---- Network ----

void qiSim::WriteCreatePacket(KcBitArchive& archive)
{
    KiSim::WriteCreatePacket(archive);
    KcString faction = m_p_faction ? m_p_faction->Name() : KcString();
    archive << faction << m_indestructible << m_visible_to_sensor << m_mission_critical;
}

// A faction this machine does not know leaves the sim's own.
void qiSim::ReadCreatePacket(KcBitArchive& archive)
{
    KiSim::ReadCreatePacket(archive);
    KcString faction;
    // Must read the fields in the order WriteCreatePacket writes them.
    archive << faction << m_indestructible << m_visible_to_sensor << m_mission_critical;
    if (qcFactions* factions = qcFactions::Instance())
        SetFactionQuietly(factions->FindFaction(faction));
}

void qiSim::SetFactionQuietly(qcFaction* faction)
{
    if (faction)
        m_p_faction = faction;
}
