#pragma once

#include "drivers/glint/Discovery.h"
#include "drivers/glint/Immediate.h"
#include "drivers/glint/Statistics.h"
#include "drivers/glint/VertexQueue.h"
#include "engine/render/GraphicsDevice.h"
#include "platform/d3d7/Device.h"
#include "platform/d3d7/Direct3D.h"
#include "platform/d3d7/DirectDraw.h"

#include <map>
#include <memory>
#include <vector>

// The graphics device over DirectDraw and Direct3D: one instance, made by
// class name "glint.kcGraphicsDeviceD3D".
class kcGraphicsDeviceD3D : public KiGraphicsDevice
{
    KM_DECLARE_CLASS(kcGraphicsDeviceD3D);
    KM_DECLARE_PROPERTIES()

public:
    // Render-state table entries (engine value to Direct3D value).
    static constexpr unsigned RS_Primitive = 0, RS_MagFilter = 6, RS_MinFilter = 8, RS_MipFilter = 10, RS_ZFunc = 12,
                              RS_SourceBlend = 17, RS_DestBlend = 21, RS_Cull = 25, RS_DepthKind = 28, RS_Count = 29;
    // Texture formats the device looks for, and the choice per use.
    enum eTextureFormat
    {
        TF_RGB16_555,
        TF_RGB16_565,
        TF_RGB24_888,
        TF_RGB32_888,
        TF_RGBA16_4444,
        TF_RGBA32_8888,
        TF_DXT1,
        TF_Count
    };

    kcGraphicsDeviceD3D();
    ~kcGraphicsDeviceD3D() override;

    void OnMessage(KcPtr<KmBase> message) override;
    void OnPropertiesChanged() override;

    void SetMinimumDisplayMode(const DisplayMode& mode) override { m_minimum_mode = mode; }
    void SetMaximumDisplayMode(const DisplayMode& mode) override { m_maximum_mode = mode; }
    KcList<Driver> Drivers() override;
    bool SetDriver(const Driver& driver) override;
    bool SetDisplayMode(const DisplayMode& mode) override;
    bool SetWindowed() override;
    KcString CurrentDriverName() override;
    Driver CurrentDriver() override;
    unsigned Width() override { return m_initialised ? m_width : 0; }
    unsigned Height() override { return m_initialised ? m_height : 0; }
    unsigned BitDepth() override { return m_initialised ? m_bit_depth : 0; }

    bool BindToWindow(tWindowHandle window) override;
    bool UnbindFromWindow() override;
    bool IsBound() override { return m_bound; }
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
    KiTextureImage* CreateTextureImage(const KcString& name, const KcString& alpha_name, E::eTextureType type,
                                       E::eTextureQuality quality, bool mipmaps) override;

    unsigned MaxActiveLights() override;
    void SetLights(const KcCompactArray<E::sLight>& lights) override;
    void SetTransform(unsigned kind, const E::tMatrix& matrix) override;
    void SetViewport(const E::sViewport& viewport, bool clear_depth) override;
    void SetAddressPixels(bool address_pixels) override { m_address_pixels = address_pixels; }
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
    bool FogEnabled() override;
    void SetFogParameters(const E::sFogParameters& fog) override;

    void DrawImmediate(E::ePrimitiveType type, const KcArray<E::sVertex>& vertices) override;
    KiPrimitive* Capture(E::ePrimitiveType type, const KcArray<E::sVertex>& vertices) override;
    unsigned RenderSurfaces(KiSurface** surfaces, unsigned count) override;
    unsigned RenderPrimitive(KiPrimitive& primitive) override;

    void SetPreSceneBeginFunc(tPreSceneBeginFunc function, void* data) override;
    void* PreSceneBeginData() override { return m_p_pre_scene_data; }
    tPreSceneBeginFunc StoredPreSceneBeginFunc() const { return m_pre_scene_func; }

    void SetPointFill() override;
    void SetSolidFill() override;
    void SetWireframeFill() override;
    bool SupportsCapability(unsigned) override { return false; }

    // Asks for a screenshot of the next finished frame (the screenshot command).
    void RequestScreenShot() { m_screenshot_pending = true; }

    // For tests and the benchmark: what configuration decided.
    const d3d7::DeviceDesc& DeviceDescription() const { return m_desc; }
    unsigned TableEntry(unsigned index) const { return m_table[index]; }
    unsigned AddressEntry(unsigned index) const { return m_address_table[index]; }
    int FormatChoice(unsigned entry) const { return m_format_choice[entry]; }
    float PixelOffsetX() const { return m_pixel_offset_x; }
    float PixelOffsetY() const { return m_pixel_offset_y; }
    float TexelOffsetX() const { return m_texel_offset_x; }
    float TexelOffsetY() const { return m_texel_offset_y; }
    // The pixel format found for a texture format.
    const d3d7::PixelFormat& TextureFormat(int format) const { return m_formats[format]; }
    float LightAttenuation() const { return m_light_attenuation; }
    unsigned Anisotropy() const { return m_anisotropy; }
    bool FogAvailable() const { return m_fog_available; }
    // The fog the engine sent last; draws that change the device's fog colour
    // put it back from here.
    const E::sFogParameters& FogParameters() const { return m_fog_parameters; }
    d3d7::Device* D3DDevice() const { return m_device.Get(); }
    d3d7::DirectDraw* DirectDrawObject() const { return m_ddraw.Get(); }
    d3d7::Surface* BackBuffer() const { return m_back.Get(); }
    d3d7::Surface* DepthSurface() const { return m_depth.Get(); }
    // The state cache: Direct3D hears only real changes.
    void RenderState(uint32_t state, uint32_t value);
    void StageState(uint32_t stage, uint32_t state, uint32_t value);
    // Any texture stage, as shader passes set them up.
    void BindTexture(unsigned stage, KiTextureImage* image);
    void SetStageAddress(unsigned stage, unsigned coordinate_set, E::eTextureAddress u, E::eTextureAddress v);
    void SetStageFilter(unsigned stage, E::eTextureFilter filter);
    bool AlphaTestInUse() const { return m_alpha_test; }
    // Vertex queue of a format, made on first use.
    kcVertexQueueD3D* Queue(uint32_t format);

private:
    // The SDL window of the bound platform window: the layer presents into it.
    void* LayerWindow() const;
    void TargetSize();
    bool CreateWindowedSurfaces();
    bool CreateFullScreenSurfaces();
    bool CreateSurfaces();
    void ReleaseSurfaces();
    bool CreateDeviceAndDepth();
    void ReleaseDeviceAndDepth();
    bool CreateImmediateQueue();
    void ReleaseQueues();
    // Surfaces, device, depth buffer, queue and configuration anew on the
    // existing DirectDraw object; false has released what it made.
    bool Rebuild();
    // Drops DirectDraw and Direct3D after a failed build, announcing it.
    void Abandon();
    void Broadcast(KmBase* message, bool texture_images_only = false);
    // After new Direct3D objects: receivers reload, and the engine sends its
    // whole state again.
    void AnnounceNewDevice();

    // Configuration.
    bool Configure();
    void SetDefaultStates();
    void ApplyVendorWorkarounds();
    bool BuildTextureFormats();
    bool BuildRenderStateTables();
    void ApplyGamma();

    void TakeScreenShot();

    // Immediate-mode vertex conversion and chunking.
    void WriteVertices(const E::sVertex* vertices, unsigned count, uint8_t* out) const;
    void WriteChunk(const E::sVertex* vertices, const glint::Chunk& chunk, uint8_t* out) const;
    // A captured primitive's vertices in a vertex buffer of its own.
    void CaptureIntoBuffer(kcPrimitiveD3D& primitive, const glint::ChunkRule& rule, const E::sVertex* vertices);

    void* m_p_window = nullptr;
    d3d7::Ref<d3d7::DirectDraw> m_ddraw;
    d3d7::Ref<d3d7::Surface> m_primary, m_back, m_depth;
    d3d7::Ref<d3d7::Direct3D> m_d3d;
    d3d7::Ref<d3d7::Device> m_device;
    bool m_bound = false, m_initialised = false, m_frame_open = false, m_lost = false;

    bool m_cached_compressed, m_cached_tnl, m_cached_mipmaps;
    int m_cached_quality, m_cached_size;
    float m_cached_gamma = 1.0f;

    float m_pixel_offset_x = 0, m_pixel_offset_y = 0, m_texel_offset_x = 0, m_texel_offset_y = 0;
    float m_light_attenuation = 1.0f;
    bool m_hardware_tnl = false;
    d3d7::DeviceDesc m_desc;
    d3d7::DeviceIdentifier m_identifier;
    bool m_format_found[TF_Count] = {};
    d3d7::PixelFormat m_formats[TF_Count];
    int m_format_choice[7] = {};
    unsigned m_address_table[3] = {};
    unsigned m_table[RS_Count] = {};
    bool m_alpha_test = false;
    bool m_fog_available = false, m_pixel_fog = false;
    E::sFogParameters m_fog_parameters;
    unsigned m_anisotropy = 0;

    std::vector<Driver> m_drivers;
    std::map<KcString, glint::DriverRecord> m_records;
    DisplayMode m_minimum_mode{320, 200, 16}, m_maximum_mode{1600, 1200, 32};
    int m_current_driver = -1;
    int m_current_mode = -1;
    bool m_windowed = false;
    unsigned m_width = 0, m_height = 0, m_bit_depth = 0;
    int m_window_x = 0, m_window_y = 0;
    uint32_t m_background = 0;
    bool m_address_pixels = false;

    std::map<uint32_t, std::unique_ptr<kcVertexQueueD3D>> m_queues;
    uint32_t m_render_states[d3d7::kRenderStateCount] = {};
    uint32_t m_stage_states[d3d7::kStageCount][d3d7::kStageStateCount] = {};
    KiTextureImage* m_stage_textures[d3d7::kStageCount] = {};
    d3d7::Surface* m_stage_surfaces[d3d7::kStageCount] = {};

    bool m_screenshot_pending = false;
    int m_screenshot_number = 0;
    tPreSceneBeginFunc m_pre_scene_func = nullptr;
    void* m_p_pre_scene_data = nullptr;

    glint::sFrameCounters m_counters;

    friend class kcPrimitiveD3D;
    friend class kcSurfaceD3D;
};

// The device instance, or null.
extern kcGraphicsDeviceD3D* g_p_gd;
