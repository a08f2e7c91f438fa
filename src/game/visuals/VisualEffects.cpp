#include "game/visuals/VisualEffects.h"

#include "engine/render/SceneNode.h"
#include "engine/world/World.h"
#include "game/core/Sim.h"

namespace
{
qiWorldCueListener* EffectsListener()
{
    return qcVisualEffects::Instance();
}

const bool cues_subscribed = (qcWorldCues::Subscribe(qcWorldCues::L_VisualEffects, &EffectsListener), true);
}  // namespace

void qcVisualEffects::AddEffect(unsigned kind, qiSim& sim, const KcGenericVector<float>& position,
                                const KcGenericUnitQuaternion<float>& rotation, float scale)
{
    if (!sim.World() || sim.World() != KcWorld::ActiveWorld())
        return;
    KiSceneNode* node = new KcSceneNode();
    node->SetTransform(position, rotation, KcGenericVector<float>(scale, scale, scale));
    if (sim.Avatar())
        sim.Avatar()->AddChild(node);
    else
        sim.AttachAvatar(node);
    m_effects.Add(sEffect{kind, sim.ID(), scale});
}
