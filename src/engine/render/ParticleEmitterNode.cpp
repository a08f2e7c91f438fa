/*
 * Ties a particle emitter to a scene node, from its templates to its last particle.
 * OnPropertiesChanged builds the emitter with its dynamics and draw objects and begins it. In a
 * frame, Prepare moves and ticks the emitter and refreshes the node's radius, Build uses that
 * radius to decide whether the node goes onto the display list, and Render draws the emitter. A
 * node without an emitter passes through all of this without drawing. The feedback node merely
 * carries its properties along when copied.
 */
#include "engine/render/ParticleEmitterNode.h"

#include "engine/render/GraphicsEngine.h"
#include "engine/render/Particle.h"
#include "engine/render/SceneGraph.h"

#include <cmath>

KM_DEFINE_CLASS(KcParticleEmitterNode, KiSceneNode);
KM_DEFINE_CLASS(KcFeedbackNode, KiSceneNode);

KM_BEGIN_PROPERTIES(KcParticleEmitterNode)
KM_PROPERTY(KcParticleEmitterNode, m_emitter_url, "emitter", KtString, 3),
    KM_PROPERTY(KcParticleEmitterNode, m_dynamics_url, "dynamics", KtString, 3),
    KM_PROPERTY(KcParticleEmitterNode, m_draw_url, "draw", KtString, 3),
    KM_END_PROPERTIES(KcParticleEmitterNode, KcObject);

KM_BEGIN_PROPERTIES(KcFeedbackNode)
KM_PROPERTY(KcFeedbackNode, m_url, "url", KtString, 3), KM_PROPERTY(KcFeedbackNode, m_gain, "gain", KtFloat, 3),
    KM_PROPERTY(KcFeedbackNode, m_direction, "direction", KtVector, 3),
    KM_PROPERTY(KcFeedbackNode, m_eternal, "eternal", KtBool, 3), KM_END_PROPERTIES(KcFeedbackNode, KcObject);

float KcParticleEmitterNode::m_cull_detail = 0.001f;

KcParticleEmitterNode::KcParticleEmitterNode() : m_p_emitter(nullptr)
{
    SetRenderPosition(KiParticleDraw::default_render_order);
    SetRadius(1.0f);
}

KcParticleEmitterNode::KcParticleEmitterNode(const KcParticleEmitterNode& other)
    : KiSceneNode(other), m_emitter_url(other.m_emitter_url), m_dynamics_url(other.m_dynamics_url),
      m_draw_url(other.m_draw_url), m_p_emitter(nullptr)
{
    if (other.m_p_emitter) {
        m_p_emitter = dynamic_cast<KiParticleEmitter*>(other.m_p_emitter->Clone());
    }
    if (!m_p_emitter) {
        return;
    }
    if (KiParticleDynamics* dynamics = m_p_emitter->Dynamics()) {
        // The cloned dynamics must name this node as owner before it begins, because it reads its
        // channel from its owner.
        dynamics->SetOwner(this);
        m_p_emitter->Begin();
    } else {
        DeleteEmitter();
    }
}

KcParticleEmitterNode::~KcParticleEmitterNode()
{
    DeleteEmitter();
}

void KcParticleEmitterNode::DeleteEmitter()
{
    delete m_p_emitter;
    m_p_emitter = nullptr;
}

KcParticleEmitterNode* KcParticleEmitterNode::Create(const KcString& url)
{
    // A template may yield an object of another class, so the kind is checked before the static
    // cast. A null result passes straight through.
    KcObject* object = KcObject::Create(url);
    if (object && !object->IsKindOf(StaticClass())) {
        delete object;
        return nullptr;
    }
    return static_cast<KcParticleEmitterNode*>(object);
}

// Missing or wrong templates leave the node without an emitter; an emitter
// cannot run without dynamics, so it goes too and the node stays inert.
void KcParticleEmitterNode::OnPropertiesChanged()
{
    // The old emitter goes first, so a repeated change does not leak it and a blank URL leaves the
    // node without one.
    DeleteEmitter();
    if (m_emitter_url.Length() == 0 || m_dynamics_url.Length() == 0 || m_draw_url.Length() == 0) {
        return;
    }
    m_p_emitter = KiParticleEmitter::Create(m_emitter_url);
    if (!m_p_emitter) {
        return;
    }
    KiParticleDynamics* dynamics = KiParticleDynamics::Create(m_dynamics_url);
    if (!dynamics) {
        DeleteEmitter();
        return;
    }
    dynamics->SetOwner(this);
    m_p_emitter->SetDynamics(dynamics);
    // The draw object is optional: without it the emitter still begins, and the node keeps the
    // render position it had.
    if (KiParticleDraw* draw = KiParticleDraw::Create(m_draw_url)) {
        m_p_emitter->SetDraw(draw);
        SetRenderPosition(draw->RenderOrder());
    }
    m_p_emitter->Begin();
}

bool KcParticleEmitterNode::IsActive() const
{
    return m_p_emitter && m_p_emitter->IsActive();
}

void KcParticleEmitterNode::Prepare()
{
    KiSceneNode::Prepare();
    if (!m_p_emitter) {
        return;
    }
    if (!m_p_emitter->IsActive()) {
        // The node is gone after this, so no member may be touched and the method returns at once.
        // A caller must not use the node after Prepare without knowing that it survived.
        delete this;
        return;
    }
    tVector velocity;
    FindWorldVelocity(velocity);
    const tVector& scale = WorldScale();
    const tMatrix& orientation = WorldOrientation();
    // The transform is set before the tick so that the emitter runs at this frame's place, and the
    // radius is read after it so that it covers the particles as they now stand.
    m_p_emitter->SetTransform(WorldPosition(), orientation, scale, velocity);
    m_p_emitter->OnTick();
    SetRadius(m_p_emitter->Radius());
}

void KcParticleEmitterNode::Build(KcSceneGraph& graph)
{
    const float radius = WorldRadius();
    if (DoIsVisible(radius)) {
        KcGraphicsEngine& engine = KcGraphicsEngine::Instance();
        const float z = engine.TransformWorldToCameraZ(WorldPosition());
        // Compares the apparent size with the threshold: a radius of 1 at depth 500 gives 0.002
        // and passes 0.001 at a half-angle tangent of 1, while at depth 2000 it gives 0.0005 and
        // is dropped. The children are built either way.
        if (std::fabs(radius / z) > m_cull_detail * engine.Camera().m_tan_half_fov) {
            graph.PushOntoDisplayList(this);
        }
    }
    KiSceneNode::Build(graph);
}

void KcParticleEmitterNode::Render(KcGraphicsEngine&)
{
    if (m_p_emitter) {
        m_p_emitter->OnDisplay();
    }
}

KcFeedbackNode::KcFeedbackNode(const KcFeedbackNode& other)
    : KiSceneNode(other), m_url(other.m_url), m_gain(other.m_gain), m_direction(other.m_direction),
      m_eternal(other.m_eternal)
{}
