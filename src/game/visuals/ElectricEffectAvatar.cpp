/*
 * Runs bolts along the edges of a sim's models and moves one point light among them. AddTo makes
 * the node from a template, lets Attach fill the emitter's dynamics with edges in the avatar's
 * axes, starts the clock with SetTime and only then hangs the node under the avatar. From then on
 * Prepare counts the age, and Build compares it with the duration to switch the light and place it
 * on the next spark. The light is a child node that is also held by pointer, so it is replaced and
 * deleted only through CreateLight and RemoveLight.
 */
#include "game/visuals/ElectricEffectAvatar.h"

#include "engine/render/LightNode.h"
#include "engine/render/Model.h"
#include "engine/render/ModelNode.h"
#include "engine/utils/NativeTime.h"
#include "game/core/Sim.h"
#include "game/visuals/DisruptorDynamics.h"

#include <algorithm>
#include <cmath>

KM_DEFINE_CLASS(qcElectricEffectAvatar, KcParticleEmitterNode);

namespace
{
const KcColour light_colour(0.0f, 0.0f, 1.0f);
const float light_intensity = 10.0f;
}  // namespace

qcElectricEffectAvatar::qcElectricEffectAvatar() : m_age(0), m_duration(0), m_p_light(nullptr)
{
    CreateLight();
}

// The tree's copy holds a clone of the original's light, which this copy
// replaces with its own.
qcElectricEffectAvatar::qcElectricEffectAvatar(const qcElectricEffectAvatar& other)
    : KcParticleEmitterNode(other), m_age(0), m_duration(other.m_duration), m_p_light(nullptr)
{
    // Walks both child lists in step, so the copied children must stand in the original's order.
    // The clone found here is deleted by CreateLight below; without the search the copy would
    // carry two lights.
    KiSceneNode* mine = FirstChildNode();
    for (const KiSceneNode* theirs = other.FirstChildNode(); mine && theirs && !m_p_light;
         theirs = theirs->NextSiblingNode(), mine = mine->NextSiblingNode()) {
        if (theirs == other.m_p_light) {
            m_p_light = dynamic_cast<KcLightNode*>(mine);
        }
    }
    CreateLight();
}

qcElectricEffectAvatar::~qcElectricEffectAvatar()
{
    if (m_p_light) {
        m_p_light->Enable(false);
    }
    RemoveLight();
}

qcDisruptorDynamics* qcElectricEffectAvatar::Dynamics() const
{
    // Null without an emitter, and also when the emitter runs dynamics of another class, so
    // callers test the result.
    KiParticleEmitter* emitter = Emitter();
    return emitter ? dynamic_cast<qcDisruptorDynamics*>(emitter->Dynamics()) : nullptr;
}

void qcElectricEffectAvatar::CreateLight()
{
    // Dropping the old light first means repeated calls still leave one light.
    RemoveLight();
    m_p_light = new KcLightNode();
    m_p_light->SetType(KcLightNode::sLight::LT_Point);
    m_p_light->SetColour(light_colour);
    KcEnvelope intensity;
    intensity.AddKeyframe(0.0f, light_intensity, false);
    m_p_light->SetIntensity(intensity);
    AddChild(m_p_light);
}

void qcElectricEffectAvatar::RemoveLight()
{
    delete m_p_light;
    m_p_light = nullptr;
}

void qcElectricEffectAvatar::SetTime(float seconds)
{
    m_duration = seconds;
    m_age = 0;
    if (KiParticleEmitter* emitter = Emitter()) {
        emitter->SetTime(seconds);
    }
}

void qcElectricEffectAvatar::Attach(KiSim& sim, float divisor)
{
    KiSceneNode* avatar = sim.Avatar();
    if (!avatar) {
        return;
    }
    // Into the avatar's axes about its own position.
    tVector position;
    avatar->FindWorldPosition(position);
    // The transpose undoes a pure rotation only; a scale would not be undone. The offset is turned
    // by it too: for an unturned avatar at (10, 0, 0) it is (-10, 0, 0), so a world point (12, 0,
    // 0) lands on (2, 0, 0).
    tMatrix inverse;
    avatar->FindWorldOrientation(inverse);
    inverse.Transpose();
    tVector offset = -position;
    offset *= inverse;
    tMatrix4 into_avatar;
    into_avatar.Set(offset, inverse);
    if (qcDisruptorDynamics* dynamics = Dynamics()) {
        // A hull scene of one object is its model node: the avatar's own
        // model counts with those below it.
        qiSim::tModelArray models;
        if (const auto* own = dynamic_cast<const KcModelNode*>(avatar); own && own->Model()) {
            qiSim::sModelData data;
            data.m_p_model = own->Model();
            own->FindWorldTransform(data.m_world_transform);
            models.Add(data);
        }
        qiSim::FindModels(*avatar, models);
        for (unsigned i = 0; i < models.Count(); ++i) {
            if (models[i].m_p_model->Surfaces().Count() != 0) {
                dynamics->AddEdges(*models[i].m_p_model, models[i].m_world_transform * into_avatar, sim.Radius());
            }
        }
    }
    // A radius of 60 over a divisor of 20 gives a width of 3. A radius of 10 gives 0.5, which is
    // raised to 1, as is the 0 from a divisor that is not positive.
    const float width = divisor > 0 ? sim.Radius() / divisor : 0.0f;
    SetScale(tVector(std::max(width, 1.0f), 1.0f, 1.0f));
    MarkTransformDirty();
    if (KiParticleEmitter* emitter = Emitter()) {
        emitter->SetProperty(KcString("time"), KcValue(m_duration));
    }
}

// The node may delete itself once its bolts have died out.
void qcElectricEffectAvatar::Prepare()
{
    // Counted before the base call, since no member may be touched once the node could be gone.
    m_age += KnTimeWin32::GameDeltaTimeSeconds();
    KcParticleEmitterNode::Prepare();
}

void qcElectricEffectAvatar::Build(KcSceneGraph& graph)
{
    if (m_p_light) {
        // With a duration of 5 the light goes out when the age reaches 5. A duration of 0 never
        // lights it.
        const bool lit = m_age < m_duration;
        m_p_light->Enable(lit);
        if (lit) {
            PlaceLight();
        }
    }
    KcParticleEmitterNode::Build(graph);
}

// On the next spark, where the draw shows it, in the colour of the bolts.
void qcElectricEffectAvatar::PlaceLight()
{
    KiParticleEmitter* emitter = Emitter();
    if (emitter && emitter->Draw()) {
        m_p_light->SetColour(emitter->Draw()->Colour());
    }
    m_p_light->SetRange(WorldRadius() / 2);
    qcDisruptorDynamics* dynamics = Dynamics();
    const tVector spark = dynamics ? dynamics->SparkPoint() : tVector(KZero);
    // Still a world position here, despite the name; the steps below bring it into this node's
    // axes.
    tVector local = emitter ? emitter->Transform(spark) : spark;
    tMatrix4 world;
    FindWorldTransform(world);
    const tMatrix axes = world.Rotation();
    const float determinant = axes.m00 * (axes.m11 * axes.m22 - axes.m12 * axes.m21) -
                              axes.m01 * (axes.m10 * axes.m22 - axes.m12 * axes.m20) +
                              axes.m02 * (axes.m10 * axes.m21 - axes.m11 * axes.m20);
    // A flattened or non-finite transform has no usable inverse, so the position then stays as it
    // is. Otherwise the full inverse also undoes the widening: with the node at (10, 0, 0) and an
    // x scale of 3, (16, 0, 0) becomes (6, 0, 0) and then (2, 0, 0).
    if (std::isfinite(determinant) && std::fabs(determinant) > 1e-12f) {
        local -= tVector(world.m30, world.m31, world.m32);
        local *= axes.Inverse();
    }
    m_p_light->SetTransform(local, tMatrix(KIdentity), tVector(1.0f, 1.0f, 1.0f));
    m_p_light->MarkTransformDirty();
}

qcElectricEffectAvatar* qcElectricEffectAvatar::Find(const KiSim& sim)
{
    KiSceneNode* avatar = sim.Avatar();
    return avatar ? dynamic_cast<qcElectricEffectAvatar*>(avatar->FindChildByClass(StaticClassID())) : nullptr;
}

qcElectricEffectAvatar* qcElectricEffectAvatar::AddTo(KiSim& sim, const char* url, float divisor, float seconds)
{
    if (!sim.Avatar()) {
        return nullptr;
    }
    KiSceneNode* node = KiSceneNode::Create(url);
    qcElectricEffectAvatar* effect = dynamic_cast<qcElectricEffectAvatar*>(node);
    if (!effect) {
        // The template may have made a node of another class, which nobody else holds yet.
        delete node;
        return nullptr;
    }
    // Works before the node has a parent, because Attach takes the avatar from the sim.
    effect->Attach(sim, divisor);
    effect->SetTime(seconds);
    if (seconds != 0) {
        effect->CreateLight();
    } else {
        effect->RemoveLight();
    }
    sim.Avatar()->AddChild(effect);
    return effect;
}
