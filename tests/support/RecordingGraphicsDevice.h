#pragma once

#include <string>
#include <vector>

#include "engine/render/GraphicsDevice.h"
#include "engine/render/TextureImage.h"

// The recording device's texture image, the handler of "texture" requests
// while it is linked in. It reads nothing: a missing file is as good as any.
class KcRecordingTextureImage : public KiTextureImage
{
    KM_DECLARE_CLASS(KcRecordingTextureImage);

public:
    bool Load(KiFile* file) override;
    void Default() override {}
};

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
        std::string m_texture;  // the bound image's name, empty when none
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
    void SetTextureImage(KiTextureImage* image) override;
    void ResetSceneState() override;
    void DrawImmediate(E::ePrimitiveType type, const KcArray<E::sVertex>& vertices) override;
    // Through the resource manager, which must be initialised.
    KiTextureImage* CreateTextureImage(const KcString& name, const KcString& alpha_name, E::eTextureType type,
                                       E::eTextureQuality quality, bool mipmaps) override;

    // Every call in order as "name arguments", e.g. "SetCull 2" or
    // "DrawImmediate 5 4" (type and vertex count), "SetTextureImage null" or
    // "SetTextureImage texture:/images/x" (the image's name).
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
    std::string m_texture;
    E::tMatrix m_transforms[3] = {E::tMatrix(KIdentity), E::tMatrix(KIdentity), E::tMatrix(KIdentity)};
    E::sViewport m_viewport;
    std::vector<std::string> m_calls;
    std::vector<sPrimitive> m_primitives;
};
