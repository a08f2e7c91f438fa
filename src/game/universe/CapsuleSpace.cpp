#include "game/universe/CapsuleSpace.h"

#include "game/core/Sim.h"

KM_DEFINE_CLASS(qcCapsuleSpace, KcObject);
KM_DEFINE_CLASS(qcCapsuleSpaceSystem, qcSolarSystem);

void qcCapsuleSpace::RegisterJump(qiSim& sim, const qiSim& destination)
{
    const int existing = FindJump(sim.ID());
    if (existing >= 0) {
        m_jumps[static_cast<unsigned>(existing)].destination = destination.ID();
        return;
    }
    m_jumps.Add(sJump{sim.ID(), destination.ID()});
}

bool qcCapsuleSpace::IsJumping(const qiSim* sim) const
{
    return sim && FindJump(sim->ID()) >= 0;
}

int qcCapsuleSpace::FindJump(unsigned sim) const
{
    for (unsigned i = 0; i < m_jumps.Count(); ++i) {
        if (m_jumps[i].sim == sim) {
            return static_cast<int>(i);
        }
    }
    return -1;
}
