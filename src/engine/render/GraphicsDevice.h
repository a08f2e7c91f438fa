#pragma once

#include "engine/render/GraphicsEngine.h"
#include "engine/utils/String.h"

class KiTextureImage;

// The abstract rendering device behind the graphics engine, implemented by a
// plug-in and created by class name. Exactly one exists at a time; the
// engine is its only client during a frame and sends it changed state only.
class KiGraphicsDevice : public KcObject
{
    KM_DECLARE_ABSTRACT_CLASS(KiGraphicsDevice);

public:
    typedef KcGraphicsEngine E;

    // Transform kinds of SetTransform.
    enum eTransform : unsigned
    {
        T_LocalToWorld = 1,
        T_WorldToCamera = 2,
        T_Projection = 4
    };

    // Makes the device of the named class (a qualified "extension.Class"
    // loads the extension first); false leaves no device and no extension.
    static bool Create(const KcString& class_name);
    static void Destroy();
    static KiGraphicsDevice* Instance();

    ~KiGraphicsDevice() override;

    // Frame-buffer size in pixels.
    virtual unsigned Width() = 0;
    virtual unsigned Height() = 0;

    virtual void SetTransform(unsigned kind, const E::tMatrix& matrix) = 0;
    virtual void SetViewport(const E::sViewport& viewport, bool clear_depth) = 0;
    virtual void SetAddressPixels(bool address_pixels) = 0;
    virtual void SetCull(E::eCull cull) = 0;
    virtual void SetBlend(E::eBlend blend) = 0;
    virtual void SetZTest(E::eZTest test) = 0;
    virtual void SetZWrite(bool write) = 0;
    virtual void SetUseTextureAlpha(bool use) = 0;
    // The texture of immediate-mode drawing; null draws untextured.
    virtual void SetTextureImage(KiTextureImage* image) = 0;
    // Back to plain immediate-mode set-up after the frame began or surfaces
    // changed the device's state behind the engine's back.
    virtual void ResetSceneState() = 0;
    virtual void DrawImmediate(E::ePrimitiveType type, const KcArray<E::sVertex>& vertices) = 0;

    // The "texture" resource of that request, through the resource manager,
    // which hands back the cached image for a request seen before. No
    // reference is added: the caller counts its own. Null when it cannot be
    // made.
    virtual KiTextureImage* CreateTextureImage(const KcString& name, const KcString& alpha_name, E::eTextureType type,
                                               E::eTextureQuality quality, bool mipmaps) = 0;

protected:
    KiGraphicsDevice() = default;
};
