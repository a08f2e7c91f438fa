#include "game/visuals/AlienSwarmAvatar.h"

#include "game/visuals/AlienSwarmDynamics.h"

#include <algorithm>

KM_DEFINE_CLASS(qcAlienSwarmAvatar, KcParticleEmitterNode);

qcAlienSwarmAvatar::qcAlienSwarmAvatar()
{
    SetRenderPosition(swarm_render_position);
    SetRadius(1.0f);
}

// The emitter node may delete itself while it prepares; it keeps its
// emitter only while it stays.
void qcAlienSwarmAvatar::Prepare()
{
    KiParticleEmitter* emitter = Emitter();
    const bool stays = !emitter || IsActive();
    KcParticleEmitterNode::Prepare();
    if (!stays || !emitter) {
        return;
    }
    if (auto* dynamics = dynamic_cast<qcAlienSwarmDynamics*>(emitter->Dynamics())) {
        const tVector& scale = WorldScale();
        dynamics->SetScale(scale_per_world_scale * std::max({scale.x, scale.y, scale.z}));
    }
}
