#include "game/visuals/ElectricEffectAvatar.h"

#include "engine/render/LightNode.h"
#include "engine/world/Sim.h"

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

qcElectricEffectAvatar* qcElectricEffectAvatar::Find(const KiSim& sim)
{
    KiSceneNode* avatar = sim.Avatar();
    return avatar ? dynamic_cast<qcElectricEffectAvatar*>(avatar->FindChildByClass(StaticClassID())) : nullptr;
}

qcElectricEffectAvatar* qcElectricEffectAvatar::AddTo(KiSim& sim, const char* url, float seconds, float time)
{
    if (!sim.Avatar())
        return nullptr;
    KiSceneNode* node = KiSceneNode::Create(url);
    qcElectricEffectAvatar* effect = dynamic_cast<qcElectricEffectAvatar*>(node);
    if (!effect) {
        delete node;
        return nullptr;
    }
    effect->Attach(&sim, seconds);
    effect->SetTime(time);
    effect->CreateLight();
    sim.Avatar()->AddChild(effect);
    return effect;
}
