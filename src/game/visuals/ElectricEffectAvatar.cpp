#include "game/visuals/ElectricEffectAvatar.h"

#include "engine/render/LightNode.h"

KM_DEFINE_CLASS(qcElectricEffectAvatar, KiSceneNode);

void qcElectricEffectAvatar::Attach(KiSim* sim, float seconds)
{
    m_p_sim = sim;
    m_duration = seconds;
}

void qcElectricEffectAvatar::CreateLight()
{
    AddChild(new KcLightNode());
}
