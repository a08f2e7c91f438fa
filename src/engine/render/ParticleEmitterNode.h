#pragma once

#include "engine/render/SceneNode.h"

class KiParticleEmitter;

// Puts a particle system into a scene graph: assembles the emitter, dynamics
// and draw objects from three templates, moves the emitter with the node and
// deletes itself, during Prepare, once a finite emitter has died out.
class KcParticleEmitterNode : public KiSceneNode
{
    KM_DECLARE_CLASS(KcParticleEmitterNode);
    KM_DECLARE_PROPERTIES();

public:
    // The smallest apparent size, relative to the tangent of half the field
    // of view, at which the emitter is drawn.
    static float m_cull_detail;

    KcParticleEmitterNode();
    // The URLs and a begun clone of the emitter.
    KcParticleEmitterNode(const KcParticleEmitterNode& other);
    ~KcParticleEmitterNode() override;

    KcParticleEmitterNode* Clone() const override { return new KcParticleEmitterNode(*this); }
    void OnPropertiesChanged() override;
    void Prepare() override;
    void Build(KcSceneGraph& graph) override;
    void Render(KcGraphicsEngine& engine) override;

    // Null for a template that yields no emitter node (which is destroyed).
    static KcParticleEmitterNode* Create(const KcString& url);

    // Whether the node stays after the next Prepare.
    bool IsActive() const;
    KiParticleEmitter* Emitter() const { return m_p_emitter; }

private:
    void DeleteEmitter();

    KcString m_emitter_url;
    KcString m_dynamics_url;
    KcString m_draw_url;
    KiParticleEmitter* m_p_emitter;
};

// A node kind kept for force-feedback effects: its properties are kept and
// every operation of its own does nothing; its children are built but never
// prepared.
class KcFeedbackNode : public KiSceneNode
{
    KM_DECLARE_CLASS(KcFeedbackNode);
    KM_DECLARE_PROPERTIES();

public:
    KcFeedbackNode() = default;
    KcFeedbackNode(const KcFeedbackNode& other);
    KcFeedbackNode* Clone() const override { return new KcFeedbackNode(*this); }
    void OnPropertiesChanged() override {}
    void Prepare() override {}

    void SetGain(float) {}
    void SetDirection(const tVector&) {}

private:
    KcString m_url;
    float m_gain = 0.0f;
    tVector m_direction{0, 0, 0};
    bool m_eternal = false;
};
