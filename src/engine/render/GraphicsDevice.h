#pragma once

#include "engine/render/GraphicsEngine.h"
#include "engine/utils/List.h"
#include "engine/utils/Message.h"
#include "engine/utils/String.h"

class KiPrimitive;
class KiShader;
class KiSurface;
class KiTextureImage;

// The abstract rendering device behind the graphics engine, implemented by a
// plug-in and created by class name. Exactly one exists at a time; the
// engine is its only client during a frame and sends it changed state only.
// A new device is written against this interface alone.
class KiGraphicsDevice : public KcObject
{
    KM_DECLARE_ABSTRACT_CLASS(KiGraphicsDevice);

public:
    typedef KcGraphicsEngine E;
    // The platform's window: an SDL window in this build.
    typedef void* tWindowHandle;
    typedef bool (*tPreSceneBeginFunc)(void* data);

    // Transform kinds of SetTransform.
    enum eTransform : unsigned
    {
        T_LocalToWorld = 1,
        T_WorldToCamera = 2,
        T_Projection = 4
    };

    // Capability numbers of SupportsCapability.
    enum eCapability : unsigned
    {
        CAP_BumpMappedLayers = 0
    };

    // Error codes a device records.
    enum eError : unsigned
    {
        E_NotBound = 0x90001,
        E_AlreadyBound = 0x90002,
        E_NotInitialised = 0x90003,
        E_AlreadyInitialised = 0x90004,
        E_UnknownDriver = 0x90005,
        E_UnknownDisplayMode = 0x90006,
        E_NoDriver = 0x90007,
        E_NoDisplayMode = 0x90008
    };

    struct DisplayMode
    {
        unsigned m_width = 0;
        unsigned m_height = 0;
        unsigned m_bit_depth = 0;

        DisplayMode() = default;
        DisplayMode(unsigned width, unsigned height, unsigned bit_depth)
            : m_width(width), m_height(height), m_bit_depth(bit_depth)
        {}

        bool operator==(const DisplayMode&) const = default;
        // No ordering: each tests whether any one field is below (above) the
        // other's, so both a < b and b < a can hold. They serve as limit tests.
        bool operator<(const DisplayMode& o) const
        {
            return m_width < o.m_width || m_height < o.m_height || m_bit_depth < o.m_bit_depth;
        }
        bool operator>(const DisplayMode& o) const { return o < *this; }
    };

    struct Driver
    {
        KcString m_name;
        bool m_window_capable = false;
        // Set by the device for what it lists; nothing reads it.
        bool m_accelerated = false;
        KcList<DisplayMode> m_modes;

        Driver() = default;
        Driver(const KcString& name, bool window_capable, bool accelerated, const KcList<DisplayMode>& modes)
            : m_name(name), m_window_capable(window_capable), m_accelerated(accelerated), m_modes(modes)
        {}

        // The accelerated flag is not compared.
        bool operator==(const Driver& o) const;
    };

    // Broadcast to the device class to switch what a device shows; a device
    // may ignore every code.
    class mControl : public KmBase
    {
        KM_DECLARE_MESSAGE(mControl);

        mControl();
        mControl(unsigned control, const void* data);

        unsigned Control() const { return m_control; }
        const void* Data() const { return m_p_data; }

    private:
        unsigned m_control;
        const void* m_p_data;
    };

    // Makes the device of the named class (a qualified "extension.Class"
    // loads the extension first); false leaves no device and no extension.
    static bool Create(const KcString& class_name);
    static void Destroy();
    static KiGraphicsDevice* Instance() { return m_p_instance; }
    // Moves whenever a device is made or rebuilds its objects: whoever sent
    // state to the device sends all of it again when it moved.
    static unsigned Generation() { return m_generation; }

    ~KiGraphicsDevice() override;

    // Limits of the modes BindToWindow lists.
    virtual void SetMinimumDisplayMode(const DisplayMode& mode) = 0;
    virtual void SetMaximumDisplayMode(const DisplayMode& mode) = 0;
    virtual KcList<Driver> Drivers() = 0;
    // Selects the listed driver equal to this one; another driver than
    // before forgets the selected mode.
    virtual bool SetDriver(const Driver& driver) = 0;
    virtual bool SetDisplayMode(const DisplayMode& mode) = 0;
    virtual bool SetWindowed() = 0;
    virtual KcString CurrentDriverName() = 0;
    virtual Driver CurrentDriver() = 0;
    // Frame-buffer size in pixels.
    virtual unsigned Width() = 0;
    virtual unsigned Height() = 0;
    virtual unsigned BitDepth() = 0;

    virtual bool BindToWindow(tWindowHandle window) = 0;
    virtual bool UnbindFromWindow() = 0;
    virtual bool IsBound() = 0;
    virtual tWindowHandle Window() = 0;
    // Selections take effect here; a failure leaves the device bound.
    virtual bool Initialise() = 0;
    virtual bool Terminate() = 0;
    virtual bool IsInitialised() = 0;
    virtual bool Suspend() = 0;
    virtual bool Restore() = 0;

    virtual bool BeginFrame() = 0;
    virtual bool EndFrame() = 0;
    virtual bool OnWindowMoved() = 0;
    virtual bool FlipToGDISurface() = 0;
    virtual void SetBackgroundColour(const KcColour& colour) = 0;

    // New resources owned by the caller, who deletes them before the device.
    virtual KiSurface* CreateSurface() = 0;
    virtual KiShader* CreateShader() = 0;
    // The "texture" resource of that request, through the resource manager,
    // which hands back the cached image for a request seen before. No
    // reference is added: the caller counts its own. Null when it cannot be
    // made.
    virtual KiTextureImage* CreateTextureImage(const KcString& name, const KcString& alpha_name, E::eTextureType type,
                                               E::eTextureQuality quality, bool mipmaps) = 0;

    virtual unsigned MaxActiveLights() = 0;
    // Device lights 0 to n-1 from the first n records, n at most
    // MaxActiveLights; every further device light off.
    virtual void SetLights(const KcCompactArray<E::sLight>& lights) = 0;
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
    virtual void SetTextureAddress(E::eTextureAddress u, E::eTextureAddress v) = 0;
    virtual void SetTextureFilter(E::eTextureFilter filter) = 0;
    // Back to plain immediate-mode set-up after the frame began or surfaces
    // changed the device's state behind the engine's back.
    virtual void ResetSceneState() = 0;
    virtual void EnableFog(bool enable) = 0;
    virtual bool FogEnabled() = 0;
    virtual void SetFogParameters(const E::sFogParameters& fog) = 0;

    virtual void DrawImmediate(E::ePrimitiveType type, const KcArray<E::sVertex>& vertices) = 0;
    // A device copy of the vertices, owned by the caller.
    virtual KiPrimitive* Capture(E::ePrimitiveType type, const KcArray<E::sVertex>& vertices) = 0;
    // Each surface with its own shader (or the global surface shader), cut
    // by the engine's user clip plane when it is on; the triangles drawn.
    virtual unsigned RenderSurfaces(KiSurface** surfaces, unsigned count) = 0;
    virtual unsigned RenderPrimitive(KiPrimitive& primitive) = 0;

    // Called by BeginFrame after clearing, before the scene begins.
    virtual void SetPreSceneBeginFunc(tPreSceneBeginFunc function, void* data);
    virtual tPreSceneBeginFunc PreSceneBeginFunc();
    virtual void* PreSceneBeginData();

    virtual void SetPointFill() = 0;
    virtual void SetSolidFill() = 0;
    virtual void SetWireframeFill() = 0;
    virtual bool SupportsCapability(unsigned capability) = 0;

protected:
    KiGraphicsDevice() { ForgetSentState(); }
    // The objects that held the state sent to the device were made anew.
    static void ForgetSentState() { ++m_generation; }

private:
    // The current device, null when there is none.
    static KiGraphicsDevice* m_p_instance;
    static inline unsigned m_generation = 0;
};
