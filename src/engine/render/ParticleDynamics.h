#pragma once

#include "engine/render/ChannelEvaluator.h"
#include "engine/render/Particle.h"
#include "engine/utils/Bounds.h"

#include <vector>

// The standard dynamics: spawns particles at a rate into a cone, moves and
// ages them, and keeps them dense in blocks of the global pool so that no
// particle is allocated on its own.
class KcParticleDynamics : public KiParticleDynamics
{
    KM_DECLARE_CLASS(KcParticleDynamics);
    KM_DECLARE_PROPERTIES();

public:
    typedef KcGenericVector<float> tVector;

    // No request for particles takes more blocks than this.
    static constexpr unsigned max_blocks = 1024;

    // A run of live particles in one pool block.
    struct sBlock
    {
        unsigned m_count = 0;
        unsigned m_capacity = 0;
        KcParticleBasic* m_p_particles = nullptr;
    };

    // How far this frame moved the rendering origin, which world-relative
    // particles follow. The world layer installs its active world's when the
    // library loads; without one nothing is shifted.
    typedef tVector (*tFocusShift)();
    // Returns the one it replaces; null goes back to none.
    static tFocusShift SetFocusShift(tFocusShift shift);

    KcParticleDynamics();
    // Properties only: the copy starts inactive, with no particles.
    KcParticleDynamics(const KcParticleDynamics& other);
    // Everything, the particles included.
    KcParticleDynamics& operator=(const KcParticleDynamics& other);
    ~KcParticleDynamics() override;

    KcParticleDynamics* Clone() const override { return new KcParticleDynamics(*this); }
    void OnPropertiesChanged() override;

    void Begin() override;
    void End() override { m_active = false; }
    void Reset() override;
    void Spawn() override;
    unsigned ActiveParticles() const override;
    void Update(float dt) override;
    float Radius() const override;
    void OnDisplay(const KiParticleDraw* draw) const override;
    bool IsActive() const override { return m_active; }

    unsigned Capacity() const { return static_cast<unsigned>(m_blocks.size()) * m_particles_per_block; }
    const std::vector<sBlock>& Blocks() const { return m_blocks; }
    float Accumulator() const { return m_accumulator; }
    unsigned Spawned() const { return m_spawned; }
    // In radians.
    float ConeAngle() const { return m_cone_radians; }
    float AngularVelocity() const { return m_angular_radians; }
    bool MotionBlurred() const { return m_motion_blurred; }
    const KcBounds& Bounds() const { return m_bounds; }

    // Which of the eight update loops the emitter's state selects.
    unsigned UpdateLoop() const;

private:
    template<bool world_relative, bool blurred, bool spinning>
    void UpdateBlocks(float dt, const tVector& shift);
    float ChannelRate();
    void SpawnInto(sBlock& block, float scale);
    void ResizeBlocks(unsigned count);
    void ReleaseBlock(sBlock& block);
    void ReleaseBlocks();

    KcString m_channel;
    float m_min_birth_rate;
    float m_max_birth_rate;
    float m_min_lifetime;
    float m_max_lifetime;
    float m_cone_angle;  // degrees, as set
    float m_min_speed;
    float m_max_speed;
    float m_angular_velocity;  // degrees per second, as set
    int m_max_particles;
    bool m_once;
    bool m_motion_blurred;
    bool m_active;
    float m_accumulator;
    unsigned m_spawned;
    std::vector<sBlock> m_blocks;
    unsigned m_particles_per_block;
    KcChannelEvaluator m_evaluator;
    KcBounds m_bounds;
    // Derived from the degree properties whenever they change, so a second
    // change never converts them twice.
    float m_cone_radians;
    float m_angular_radians;
};
