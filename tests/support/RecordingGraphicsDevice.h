#pragma once

#include <string>
#include <vector>

#include "engine/render/GraphicsDevice.h"

// A graphics device that records the state calls and primitives it receives,
// registered by class name as a real device is.
class KcRecordingGraphicsDevice : public KiGraphicsDevice
{
    KM_DECLARE_CLASS(KcRecordingGraphicsDevice);

public:
    struct sPrimitive
    {
        E::ePrimitiveType m_type;
        std::vector<E::sVertex> m_vertices;
        E::eBlend m_blend;  // the device's blend mode when it was drawn
    };

    // Creates the current device by class name, as the game does; null when
    // that failed.
    static KcRecordingGraphicsDevice* Create(unsigned width = 640, unsigned height = 480);

    unsigned Width() override { return m_width; }
    unsigned Height() override { return m_height; }
    void SetTransform(unsigned kind, const E::tMatrix& matrix) override;
    void SetViewport(const E::sViewport& viewport, bool clear_depth) override;
    void SetAddressPixels(bool address_pixels) override;
    void SetCull(E::eCull cull) override;
    void SetBlend(E::eBlend blend) override;
    void SetZTest(E::eZTest test) override;
    void SetZWrite(bool write) override;
    void SetUseTextureAlpha(bool use) override;
    void ResetSceneState() override;
    void DrawImmediate(E::ePrimitiveType type, const KcArray<E::sVertex>& vertices) override;

    // Every call in order as "name arguments", e.g. "SetCull 2" or
    // "DrawImmediate 5 4" (type and vertex count).
    const std::vector<std::string>& Calls() const { return m_calls; }
    const std::vector<sPrimitive>& Primitives() const { return m_primitives; }
    const E::tMatrix& Transform(unsigned kind) const;
    const E::sViewport& ViewportSet() const { return m_viewport; }
    void Forget();

private:
    void Record(const std::string& call);

    unsigned m_width = 0;
    unsigned m_height = 0;
    E::eBlend m_blend = E::B_None;
    E::tMatrix m_transforms[3] = {E::tMatrix(KIdentity), E::tMatrix(KIdentity), E::tMatrix(KIdentity)};
    E::sViewport m_viewport;
    std::vector<std::string> m_calls;
    std::vector<sPrimitive> m_primitives;
};
