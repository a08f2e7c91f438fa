#pragma once

#include "engine/render/Envelope.h"
#include "engine/render/GraphicsEngine.h"
#include "engine/render/SceneNode.h"
#include "engine/utils/Colour.h"

// Adds a light to the engine's light list for every frame in which it is
// enabled and its intensity over its age is above 0; the light stands at the
// node's world position and shines along its world z axis.
class KcLightNode : public KiSceneNode
{
    KM_DECLARE_CLASS(KcLightNode);

public:
    typedef KcGraphicsEngine::sLight sLight;

    KcLightNode();
    // Starts at age 0, not active.
    KcLightNode(const KcLightNode& other);

    KcLightNode* Clone() const override;
    void Prepare() override;
    void Build(KcSceneGraph& graph) override;

    void Enable(bool enable) { m_enabled = enable; }
    void SetType(sLight::eType type) { m_light.m_type = type; }
    void SetColour(const KcColour& colour) { m_colour = colour; }
    void SetIntensity(const KcEnvelope& intensity) { m_intensity = intensity; }
    void SetRange(float range) { m_light.m_range = range; }
    sLight::eType Type() const { return m_light.m_type; }
    const KcColour& Colour() const { return m_colour; }
    const KcEnvelope& Intensity() const { return m_intensity; }
    // Colour, position and direction as of the last Prepare.
    const sLight& Light() const { return m_light; }
    bool IsActive() const { return m_active; }

private:
    sLight m_light;
    KcEnvelope m_intensity;
    KcColour m_colour;
    float m_age;
    bool m_enabled;
    bool m_active;
};
