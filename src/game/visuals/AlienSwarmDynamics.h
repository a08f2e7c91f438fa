#pragma once

#include "engine/render/ChannelEvaluator.h"
#include "engine/render/Particle.h"
#include "engine/utils/Bounds.h"

// The motes of an alien swarm: each follows a Lorenz trajectory of its own
// from a start in a cone, with a twin mirrored through the centre. The motes
// and their twins each fill one block of the global pool, so a swarm never
// holds more than one block's worth and allocates nothing per frame. Motes
// never die.
class qcAlienSwarmDynamics : public KiParticleDynamics
{
    KM_DECLARE_CLASS(qcAlienSwarmDynamics);
    KM_DECLARE_PROPERTIES();

public:
    typedef KcGenericVector<float> tVector;

    // A state component beyond this restarts the trajectory.
    static constexpr float state_limit = 60.0f;
    // The restart lies in [0, this]^3.
    static constexpr float restart_extent = 0.7f;
    // The Euler step per second of frame time; frames of five seconds or
    // more step as one second does.
    static constexpr float step_per_second = 0.0253f;
    static constexpr float longest_step_frame = 5.0f;
    // Each frame moves a trajectory until its squared steps, each counted
    // with this extra, reach the arc.
    static constexpr float step_extra = 0.015f;
    static constexpr float frame_arc = 0.5f;

    qcAlienSwarmDynamics();
    // Properties only: the copy starts idle, with no motes.
    qcAlienSwarmDynamics(const qcAlienSwarmDynamics& other);
    qcAlienSwarmDynamics& operator=(const qcAlienSwarmDynamics&) = delete;
    ~qcAlienSwarmDynamics() override;

    qcAlienSwarmDynamics* Clone() const override { return new qcAlienSwarmDynamics(*this); }
    void OnPropertiesChanged() override;
    void Serialise(KcArchive&) override {}

    void Begin() override { m_emitting = true; }
    void End() override { m_emitting = false; }
    void Reset() override {}
    void Spawn() override;
    unsigned ActiveParticles() const override { return m_count; }
    void Update(float dt) override;
    float Radius() const override;
    void OnDisplay(const KiParticleDraw* draw) const override;
    bool IsActive() const override { return m_emitting || m_count != 0; }

    // Set by the avatar from its world scale.
    void SetScale(float scale) { m_scale = scale; }
    float Scale() const { return m_scale; }
    unsigned Capacity() const { return m_capacity; }
    float Budget() const { return m_budget; }
    // The motes, to read or to place, and their twins, which follow them at
    // every update.
    const KcParticleBasic* Particles() const { return m_p_particles; }
    KcParticleBasic* Particles() { return m_p_particles; }
    const KcParticleBasic* Mirrors() const { return m_p_mirrors; }

    // What a mote's record words mean here.
    static float SizeFactor(const KcParticleBasic& p) { return p.m_age; }
    static float Phase(const KcParticleBasic& p) { return p.m_previous_position.x; }
    static float PhaseSpeed(const KcParticleBasic& p) { return p.m_spin; }
    static const tVector& State(const KcParticleBasic& p) { return p.m_velocity; }
    static float AxisVariant(const KcParticleBasic& p) { return p.m_angle; }

    // One frame of a mote's trajectory, phase and position at the scale.
    static void Advance(KcParticleBasic& p, float step, float scale);

private:
    bool TakeBlocks();
    void ReleaseBlocks();
    void MakeParticle();
    float ChannelScale();

    float m_min_birth_rate;
    float m_max_birth_rate;
    float m_min_death_age;
    float m_max_death_age;
    float m_cone_angle;  // degrees, as set
    float m_speed;
    float m_angular_velocity;
    int m_max_particles;
    KcString m_channel;
    int m_time;

    float m_scale;
    KcBounds m_bounds;
    bool m_emitting;
    float m_budget;
    float m_rate;
    float m_accumulator;
    KcChannelEvaluator m_evaluator;
    unsigned m_capacity;
    float m_cone_radians;
    float m_phase_speed_bound;
    unsigned m_count;
    KcParticleBasic* m_p_particles;
    KcParticleBasic* m_p_mirrors;
};
