#pragma once

#include "engine/render/ParticleDynamics.h"

#include <vector>

// Motionless dust in a sphere round the graphics focus, so that the player
// feels the ship move: particles appear ahead along the direction of travel,
// stream past as the focus moves and go when they leave the sphere or come
// too close. A jump clears the dust and fills the sphere anew. Particles live
// in whole blocks of the global pool, taken once and kept.
class qcTeleportDynamics : public KiParticleDynamics
{
    KM_DECLARE_CLASS(qcTeleportDynamics);
    KM_DECLARE_PROPERTIES();

public:
    typedef KcGenericVector<float> tVector;
    typedef KcParticleDynamics::sBlock sBlock;

    // Closer than this to the focus a particle goes.
    static constexpr float nearest = 5;
    // A focus move of more than this (squared) is a jump that spawns nothing.
    static constexpr float jump_squared = 4000000;
    // Turning faster than this (radians a second) refills a share of the sphere.
    static constexpr float fast_turn = 1.5707963f;
    static constexpr float turn_refill = 0.4f;

    qcTeleportDynamics();
    // Properties only: the copy starts without particles, not emitting.
    qcTeleportDynamics(const qcTeleportDynamics& other);
    qcTeleportDynamics& operator=(const qcTeleportDynamics&) = delete;
    ~qcTeleportDynamics() override;

    qcTeleportDynamics* Clone() const override { return new qcTeleportDynamics(*this); }
    void OnPropertiesChanged() override;

    void Begin() override;
    void End() override { m_emitting = false; }
    void Reset() override {}
    void Spawn() override;
    unsigned ActiveParticles() const override;
    void Update(float dt) override;
    float Radius() const override { return m_radius; }
    void OnDisplay(const KiParticleDraw* draw) const override;
    bool IsActive() const override { return m_emitting; }

    // Whole blocks: the request rounded up.
    unsigned MaxParticles() const { return static_cast<unsigned>(m_max_particles); }
    unsigned BlockCapacity() const { return m_block_capacity; }
    const std::vector<sBlock>& Blocks() const { return m_blocks; }

    // Where a new particle goes for the spawn speed and direction (the
    // focus's motion) in a sphere of the radius.
    static tVector SpawnPosition(float speed, const tVector& direction, float radius);

private:
    void SpawnOwed(const tVector& direction, float speed, const tVector& delta);
    void EmptyBlocks();
    void ReleaseBlocks();

    float m_min_birth_rate;
    float m_max_birth_rate;
    int m_max_particles;
    bool m_emitting;
    float m_budget;
    float m_births;
    float m_accumulator;
    float m_rate;
    tVector m_motion;
    tVector m_previous_forward;
    float m_radius;
    std::vector<sBlock> m_blocks;
    unsigned m_block_capacity;
};
