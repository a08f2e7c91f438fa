#pragma once

#include <string>
#include <vector>

#include "engine/render/GraphicsDevice.h"
#include "support/RecordingGraphicsResources.h"

// A graphics device that records the calls and primitives it receives,
// registered by class name as a real device is. It keeps the selection,
// light and fog state a device keeps, and its resources are the recording
// shader, surface, primitive and texture image.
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
        bool m_fog;  // the device's fog when it was drawn
    };

    // A surface drawn by RenderSurfaces and the shader it was drawn with.
    struct sSurfaceDraw
    {
        KiSurface* m_p_surface;
        KiShader* m_p_shader;
    };

    // A device light: the record and whether it is on.
    struct sDeviceLight
    {
        E::sLight m_light;
        bool m_enabled = false;
    };

    // Takes the drivers set for devices made from now on. The life-cycle
    // calls also go to the shared call log ("graphics.Initialise"), where a
    // test can make binding and initialising fail, or initialising in one
    // full-screen mode ("graphics.Initialise 800x600x16").
    KcRecordingGraphicsDevice();
    ~KcRecordingGraphicsDevice() override;

    // Creates the current device by class name, as the game does, with a
    // frame buffer and a window client area of the size; null when that
    // failed.
    static KcRecordingGraphicsDevice* Create(unsigned width = 640, unsigned height = 480);
    // What BindToWindow of devices made from now on finds.
    static KcList<Driver>& DriversOfNewDevices();

    void SetMinimumDisplayMode(const DisplayMode& mode) override;
    void SetMaximumDisplayMode(const DisplayMode& mode) override;
    KcList<Driver> Drivers() override;
    bool SetDriver(const Driver& driver) override;
    bool SetDisplayMode(const DisplayMode& mode) override;
    bool SetWindowed() override;
    KcString CurrentDriverName() override;
    Driver CurrentDriver() override;
    unsigned Width() override { return m_width; }
    unsigned Height() override { return m_height; }
    unsigned BitDepth() override { return m_full_screen ? m_mode.m_bit_depth : 32; }
    bool BindToWindow(tWindowHandle window) override;
    bool UnbindFromWindow() override;
    bool IsBound() override { return m_p_window != nullptr; }
    tWindowHandle Window() override { return m_p_window; }
    bool Initialise() override;
    bool Terminate() override;
    bool IsInitialised() override { return m_initialised; }
    bool Suspend() override;
    bool Restore() override;
    bool BeginFrame() override;
    bool EndFrame() override;
    bool OnWindowMoved() override;
    bool FlipToGDISurface() override;
    void SetBackgroundColour(const KcColour& colour) override;
    KiSurface* CreateSurface() override;
    KiShader* CreateShader() override;
    // Through the resource manager, which must be initialised.
    KiTextureImage* CreateTextureImage(const KcString& name, const KcString& alpha_name, E::eTextureType type,
                                       E::eTextureQuality quality, bool mipmaps) override;
    unsigned MaxActiveLights() override { return static_cast<unsigned>(m_lights.size()); }
    void SetLights(const KcCompactArray<E::sLight>& lights) override;
    void SetTransform(unsigned kind, const E::tMatrix& matrix) override;
    void SetViewport(const E::sViewport& viewport, bool clear_depth) override;
    void SetAddressPixels(bool address_pixels) override;
    void SetCull(E::eCull cull) override;
    void SetBlend(E::eBlend blend) override;
    void SetZTest(E::eZTest test) override;
    void SetZWrite(bool write) override;
    void SetUseTextureAlpha(bool use) override;
    void SetTextureImage(KiTextureImage* image) override;
    void SetTextureAddress(E::eTextureAddress u, E::eTextureAddress v) override;
    void SetTextureFilter(E::eTextureFilter filter) override;
    void ResetSceneState() override;
    void EnableFog(bool enable) override;
    bool FogEnabled() override { return m_fog; }
    void SetFogParameters(const E::sFogParameters& fog) override;
    void DrawImmediate(E::ePrimitiveType type, const KcArray<E::sVertex>& vertices) override;
    KiPrimitive* Capture(E::ePrimitiveType type, const KcArray<E::sVertex>& vertices) override;
    unsigned RenderSurfaces(KiSurface** surfaces, unsigned count) override;
    unsigned RenderPrimitive(KiPrimitive& primitive) override;
    void SetPointFill() override;
    void SetSolidFill() override;
    void SetWireframeFill() override;
    bool SupportsCapability(unsigned capability) override;
    // Control messages are recorded as "Control code".
    void OnMessage(KcPtr<KmBase> message) override;

    // What BindToWindow will find, and the device's light limit.
    void SetAvailableDrivers(const KcList<Driver>& drivers) { m_available = drivers; }
    void SetMaxActiveLights(unsigned n) { m_lights.assign(n, sDeviceLight()); }
    // The client size of the window a windowed device draws into: a test's
    // window handle is no real window that could be asked.
    void SetWindowSize(unsigned width, unsigned height);
    // Whether SupportsCapability(CAP_BumpMappedLayers) answers true.
    void SetBumpMapping(bool supported) { m_bump_mapping = supported; }

    // Every command in order as "name arguments", e.g. "SetCull 2" or
    // "DrawImmediate 5 4" (type and vertex count), "SetTextureImage null" or
    // "SetTextureImage texture:/images/x" (the image's name). Queries are
    // not recorded.
    const std::vector<std::string>& Calls() const { return m_calls; }
    const std::vector<sPrimitive>& Primitives() const { return m_primitives; }
    const std::vector<sSurfaceDraw>& SurfaceDraws() const { return m_surface_draws; }
    const std::vector<sDeviceLight>& DeviceLights() const { return m_lights; }
    const E::tMatrix& Transform(unsigned kind) const;
    const E::sViewport& ViewportSet() const { return m_viewport; }
    void Forget();

private:
    void Record(const std::string& call);
    // Records the call in both logs; false when the test makes it fail.
    bool RecordLifeCycle(const std::string& call);
    bool Fail(unsigned code);
    // The selected driver, null when none.
    const Driver* Selected() const;

    unsigned m_width = 0;
    unsigned m_height = 0;
    unsigned m_window_width = 640;
    unsigned m_window_height = 480;
    DisplayMode m_minimum{320, 200, 16};
    DisplayMode m_maximum{1600, 1200, 32};
    KcList<Driver> m_available;
    KcList<Driver> m_drivers;
    int m_selected = -1;
    DisplayMode m_mode;
    bool m_full_screen = false;
    bool m_windowed = false;
    tWindowHandle m_p_window = nullptr;
    bool m_initialised = false;
    bool m_in_frame = false;
    bool m_lost = false;
    E::eBlend m_blend = E::B_None;
    std::string m_texture;
    bool m_fog = false;
    bool m_bump_mapping = false;
    std::vector<sDeviceLight> m_lights = std::vector<sDeviceLight>(8);
    E::tMatrix m_transforms[3] = {E::tMatrix(KIdentity), E::tMatrix(KIdentity), E::tMatrix(KIdentity)};
    E::sViewport m_viewport;
    std::vector<std::string> m_calls;
    std::vector<sPrimitive> m_primitives;
    std::vector<sSurfaceDraw> m_surface_draws;
};
