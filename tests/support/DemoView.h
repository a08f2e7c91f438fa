#pragma once

#include "engine/render/GraphicsEngine.h"
#include "engine/render/LightNode.h"
#include "engine/utils/Quaternion.h"

// The scene demo screen's view of a scene: its camera on the engine, and a
// white directional light shining along (0, -1, -1).
inline void KSetDemoView(KcLightNode& light)
{
    KcGraphicsEngine& engine = KcGraphicsEngine::Instance();
    engine.SetViewportToWindow();
    engine.SetClipPlanes(0.1f, 100000.0f);
    engine.SetPinholeCamera({0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, 1.1f);
    light.SetType(KcGraphicsEngine::sLight::LT_Directional2);
    light.Enable(true);
    light.SetColour(KcColour(1.0f, 1.0f, 1.0f));
    KcEnvelope intensity;
    intensity.AddKeyframe(0.0f, 1.0f, false);
    light.SetIntensity(intensity);
    KcGenericVector<float> direction(0.0f, -1.0f, -1.0f);
    direction.Normalise();
    light.SetOrientation(KRotationBetween(KcGenericVector<float>(0.0f, 0.0f, 1.0f), direction));
}
