#include "game/hud/Director.h"

#include "game/core/Sim.h"

void qcDirector::Cue(unsigned event, const qiSim* sim, const qiSim* other)
{
    m_cues.Add(sCue{event, sim ? sim->ID() : 0, other ? other->ID() : 0});
}

void qcDirector::ShakeCamera(float amplitude, float duration, const KcGenericVector<float>& position, float radius)
{
    m_shakes.Add(sShake{amplitude, duration, position, radius});
}

bool qcDirector::ChangeMode(unsigned mode, bool /*flag*/)
{
    m_mode = mode;
    return true;
}
