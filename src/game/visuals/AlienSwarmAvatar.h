#pragma once

#include "engine/render/ParticleEmitterNode.h"

// The scene node of an alien swarm: an emitter node whose motes spread with
// the node's world scale.
class qcAlienSwarmAvatar : public KcParticleEmitterNode
{
    KM_DECLARE_CLASS(qcAlienSwarmAvatar);

public:
    static constexpr unsigned swarm_render_position = 29;
    // The motes' scale per unit of the node's largest world scale.
    static constexpr float scale_per_world_scale = 0.05f;

    qcAlienSwarmAvatar();
    qcAlienSwarmAvatar(const qcAlienSwarmAvatar& other) = default;

    qcAlienSwarmAvatar* Clone() const override { return new qcAlienSwarmAvatar(*this); }
    void Prepare() override;
};
