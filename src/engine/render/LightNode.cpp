/*
 * Prepare works out the light from the envelope and the node's transform, and Build hands it to
 * the engine, so Prepare has to run first in a frame.
 */
#include "engine/render/LightNode.h"

#include "engine/utils/Class.h"
#include "engine/utils/NativeTime.h"

KM_DEFINE_CLASS(KcLightNode, KiSceneNode);

KcLightNode::KcLightNode() : m_colour(1.0f, 1.0f, 1.0f), m_age(0), m_enabled(true), m_active(false) {}

KcLightNode::KcLightNode(const KcLightNode& other)
    : KiSceneNode(other), m_light(other.m_light), m_intensity(other.m_intensity), m_colour(other.m_colour), m_age(0),
      m_enabled(other.m_enabled), m_active(false)
{}

KcLightNode* KcLightNode::Clone() const
{
    return new KcLightNode(*this);
}

void KcLightNode::Prepare()
{
    KiSceneNode::Prepare();
    m_age += KnTimeWin32::GameDeltaTimeSeconds();
    const float intensity = m_intensity.GetValue(m_age);
    m_active = m_enabled && intensity > 0;
    // An inactive light keeps the values of its last active Prepare.
    if (!m_active) {
        return;
    }
    // Starts from m_colour each time, as scaling the light's own colour would compound from frame
    // to frame.
    m_light.m_colour = m_colour;
    m_light.m_colour *= intensity;
    m_light.m_position = WorldPosition();
    const tMatrix& axes = WorldOrientation();
    m_light.m_direction = tVector(axes.m20, axes.m21, axes.m22);
}

void KcLightNode::Build(KcSceneGraph& graph)
{
    KiSceneNode::Build(graph);
    if (m_active) {
        KcGraphicsEngine::Instance().AddLight(m_light);
    }
}
