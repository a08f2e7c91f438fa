#pragma once

#include "engine/render/Particle.h"
#include "engine/utils/Array.h"
#include "engine/utils/Bounds.h"
#include "engine/utils/Matrix.h"

#include <vector>

class KcModel;

// Small lightning bolts that run along the edges of a sim's models. A bolt
// is three particles of one block (head, middle, tail): the head runs from
// the edge's start to its far vertex, the middle follows it, the tail stays
// on the far vertex, each jittered, so that a streak draw shows a crooked
// spark. Particles live in blocks of the global pool; nothing is allocated
// per bolt or per frame.
class qcDisruptorDynamics : public KiParticleDynamics
{
    KM_DECLARE_CLASS(qcDisruptorDynamics);
    KM_DECLARE_PROPERTIES();

public:
    typedef KcGenericVector<float> tVector;
    typedef KcGenericMatrix4x4<float> tMatrix4;

    // One edge of a model between two consecutive vertices of a surface.
    struct sEdge
    {
        tVector m_start;
        tVector m_normal;
        tVector m_cross;  // direction × normal
        tVector m_direction;  // unit, from the start to the other vertex
        float m_length;
    };

    // A run of bolts in one pool block; the memory is taken at the first
    // bolt and kept.
    struct sBlock
    {
        unsigned m_count = 0;
        KcParticleBasic* m_p_particles = nullptr;
    };

    static constexpr unsigned particles_per_bolt = 3;
    static constexpr unsigned jitter_table_size = 128;
    // Edges this short, or at least this share of the size long, are left out.
    static constexpr float shortest_edge = 0.001f;
    static constexpr float longest_edge_share = 0.2f;

    qcDisruptorDynamics();
    // Properties and edges: the copy starts idle, with no bolts.
    qcDisruptorDynamics(const qcDisruptorDynamics& other);
    qcDisruptorDynamics& operator=(const qcDisruptorDynamics&) = delete;
    ~qcDisruptorDynamics() override;

    qcDisruptorDynamics* Clone() const override { return new qcDisruptorDynamics(*this); }
    void OnPropertiesChanged() override;

    void Begin() override { m_emitting = true; }
    void End() override { m_emitting = false; }
    void Reset() override {}
    void Spawn() override;
    unsigned ActiveParticles() const override { return m_total; }
    void Update(float dt) override;
    float Radius() const override;
    void OnDisplay(const KiParticleDraw* draw) const override;
    bool IsActive() const override { return m_emitting || m_total != 0; }

    // Appends the model's usable edges through the transform; the jitter
    // grows with the size.
    void AddEdges(const KcModel& model, const tMatrix4& transform, float size);
    // Each call moves on to the next particle, through the blocks in turn;
    // where it stands, or the origin in an empty block.
    tVector SparkPoint();

    const std::vector<sEdge>& Edges() const { return m_edges; }
    const std::vector<sBlock>& Blocks() const { return m_blocks; }
    unsigned BlockCapacity() const { return m_block_capacity; }
    float JitterAmplitude() const { return m_jitter_amplitude; }
    float ProbJump() const { return m_prob_jump; }
    // The edge a particle runs on.
    static unsigned EdgeIndex(const KcParticleBasic& p);
    static const float* JitterTable();

private:
    bool MakeBolt(KcParticleBasic& head);
    unsigned NextEdge();
    void UpdateBlock(sBlock& block, float dt);
    bool TimeIsUp() const;
    void ReleaseBlocks();

    float m_min_birth_rate;
    float m_max_birth_rate;
    float m_min_death_age;
    float m_max_death_age;
    int m_max_particles;
    bool m_follow_edge;
    float m_prob_jump;

    std::vector<sEdge> m_edges;
    float m_jitter_amplitude;
    KcBounds m_bounds;
    std::vector<sBlock> m_blocks;
    unsigned m_block_capacity;
    bool m_emitting;
    float m_budget;
    float m_rate;
    float m_accumulator;
    float m_births;
    unsigned m_edge_cursor;
    unsigned m_total;
    unsigned m_light_block;
    unsigned m_light_particle;
};
