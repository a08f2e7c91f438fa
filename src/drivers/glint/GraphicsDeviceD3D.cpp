/*
 * Takes a DirectDraw and Direct3D 7 device through its life: binding to a window, choice of driver
 * and mode, building, drawing frames, recovery and teardown. Binding fills the driver list, a
 * selection is stored as indices into it, and Initialise turns that selection into surfaces, a
 * device and vertex queues. BeginFrame and EndFrame then bracket the drawing, and EndFrame
 * presents the back buffer by blit in a window or by flip in full screen. Whenever Direct3D
 * objects go or come, messages tell textures, shaders and the movie device to drop or reload
 * theirs, so releases and broadcasts must keep their order.
 */
#include "drivers/glint/GraphicsDeviceD3D.h"

#include "drivers/glint/Settings.h"
#include "drivers/glint/Trace.h"
#include "drivers/glintmessages/Messages.h"
#include "engine/app/InputMapper.h"
#include "engine/app/InputMessages.h"
#include "engine/utils/Debug.h"
#include "engine/utils/DeveloperMode.h"
#include "engine/utils/Registry.h"
#include "platform/d3d7/Presenter.h"
#include "platform/window/Window.h"

#include <algorithm>
#include <cstdio>

using glint::ResultText;
using glint::Trace;

// Set by the constructor and cleared by the destructor if it still points to that instance.
kcGraphicsDeviceD3D* g_p_gd = nullptr;

KM_DEFINE_CLASS(kcGraphicsDeviceD3D, KiGraphicsDevice);
// The values live in the glint settings variables, not in the device. OnPropertiesChanged finds
// out what changed by comparing them with the m_cached_ copies.
KM_BEGIN_PROPERTIES(kcGraphicsDeviceD3D)
KM_STATIC_PROPERTY(glint::use_compressed_textures, "use_compressed_textures", KtBool),
    KM_STATIC_PROPERTY(glint::texture_quality, "texture_quality", KtInt),
    KM_STATIC_PROPERTY(glint::texture_size, "texture_size", KtInt),
    KM_STATIC_PROPERTY(glint::z_depth, "z_depth", KtInt),
    KM_STATIC_PROPERTY(glint::use_hardware_tnl, "use_hardware_tnl", KtBool),
    KM_STATIC_PROPERTY(glint::vsync, "vsync", KtBool),
    KM_STATIC_PROPERTY(glint::max_simultaneous_lights, "max_simultaneous_lights", KtInt),
    KM_STATIC_PROPERTY(glint::use_multitexture, "use_multitexture", KtBool),
    KM_STATIC_PROPERTY(glint::override_pixel_texel_offsets, "override_pixel_texel_offsets", KtBool),
    KM_STATIC_PROPERTY(glint::pixel_offset_x, "pixel_offset_x", KtFloat),
    KM_STATIC_PROPERTY(glint::pixel_offset_y, "pixel_offset_y", KtFloat),
    KM_STATIC_PROPERTY(glint::texel_offset_x, "texel_offset_x", KtFloat),
    KM_STATIC_PROPERTY(glint::texel_offset_y, "texel_offset_y", KtFloat),
    KM_STATIC_PROPERTY(glint::attenuation, "attenuation", KtFloat),
    KM_STATIC_PROPERTY(glint::use_static_buffers, "use_static_buffers", KtBool),
    KM_STATIC_PROPERTY(glint::use_trilinear, "use_trilinear", KtBool),
    KM_STATIC_PROPERTY(glint::use_mipmaps, "use_mipmaps", KtBool),
    KM_STATIC_PROPERTY(glint::use_alpha_test, "use_alpha_test", KtBool),
    KM_STATIC_PROPERTY(glint::use_w_buffer, "use_w_buffer", KtBool),
    KM_STATIC_PROPERTY(glint::use_fog, "use_fog", KtBool),
    KM_STATIC_PROPERTY(glint::use_anisotropic_filtering, "use_anisotropic_filtering", KtBool),
    KM_STATIC_PROPERTY(glint::use_modulate_2x, "use_modulate_2x", KtBool),
    KM_STATIC_PROPERTY(glint::brightness, "brightness", KtFloat),
    KM_END_PROPERTIES(kcGraphicsDeviceD3D, KiGraphicsDevice);

namespace
{

// Must match the name the input mapper is given in the constructor. OnMessage answers it when the
// button message carries command 0.
const char* const screenshot_command = "kcGraphicsDeviceD3D.TakeScreenShot";

const char* const no_driver_text =
    "Unable to find a suitable driver to run the game.This means the game will not run.\n\nIn some cases a reboot "
    "of you machine may solve the problem.\nOtherwise, you should try to find the latest drivers for your graphics "
    "card.\n";

// Falls back to stderr when the error box cannot be shown, so the text is not lost.
void ShowNoDriverMessage()
{
    if (!KnWindow::ShowError("ORRERY2:VOR", no_driver_text)) {
        std::fputs(no_driver_text, stderr);
    }
}

// Maps brightness to a gamma factor in two straight pieces that meet at 0.5, where both give 1.0.
// For example 0.25 gives 0.75, 0.75 gives 1.5, and anything from 1.0 up stays at 2.0.
float GammaOf(float brightness)
{
    const float gamma = brightness < 0.5f ? brightness + 0.5f : 2.0f * brightness;
    return std::clamp(gamma, 0.5f, 2.0f);
}

}

// Leaves the device unbound and creates no Direct3D object; BindToWindow and Initialise do that
// later.
kcGraphicsDeviceD3D::kcGraphicsDeviceD3D()
{
    // The offsets are shared variables that outlive a device, so values from an earlier instance
    // are cleared here.
    glint::pixel_offset_x = glint::pixel_offset_y = glint::texel_offset_x = glint::texel_offset_y = 0.0f;
    g_p_gd = this;
    kmGlint::SetSender(ID());
    // Starting copies for OnPropertiesChanged. Without them its first call would compare against
    // uninitialised members.
    m_cached_compressed = glint::use_compressed_textures;
    m_cached_tnl = glint::use_hardware_tnl;
    m_cached_mipmaps = glint::use_mipmaps;
    m_cached_quality = glint::texture_quality;
    m_cached_size = glint::texture_size;
    KcInputMapper::Instance().Register(ID(), screenshot_command, 0, 1);
}

// Terminate refuses an unbound device, so it has to run before the unbinding.
kcGraphicsDeviceD3D::~kcGraphicsDeviceD3D()
{
    KcInputMapper::Instance().UnregisterRecipient(ID());
    if (m_initialised) {
        Terminate();
    }
    if (m_bound) {
        UnbindFromWindow();
    }
    // If a newer device has taken over the global pointer, its pointer and message sender are left
    // alone.
    if (g_p_gd == this) {
        g_p_gd = nullptr;
        kmGlint::SetSender(0);
    }
}

// Returns a copy of the list that BindToWindow found, so changes the caller makes to it do not
// reach the device.
KcList<KiGraphicsDevice::Driver> kcGraphicsDeviceD3D::Drivers()
{
    KcList<Driver> list;
    if (!m_bound) {
        KDebugSignalError(E_NotBound);
        return list;
    }
    for (const Driver& driver : m_drivers) {
        list.AddTail(driver);
    }
    return list;
}

// Finds the driver by equality and stores its index. Nothing is built here; Initialise reads the
// index later.
bool kcGraphicsDeviceD3D::SetDriver(const Driver& driver)
{
    if (!m_bound) {
        KDebugSignalError(E_NotBound);
        return false;
    }
    for (size_t i = 0; i < m_drivers.size(); ++i) {
        if (m_drivers[i] == driver) {
            if (static_cast<int>(i) != m_current_driver) {
                // A mode index counts into one driver's own mode list, so it means nothing for
                // another driver. Choosing the same driver again keeps the mode.
                m_current_mode = -1;
            }
            m_current_driver = static_cast<int>(i);
            return true;
        }
    }
    KDebugSignalError(E_UnknownDriver);
    return false;
}

// Stores the mode's position in the current driver's list, which TargetSize later walks to again.
// A driver must be selected first, and a mode that is not in its list leaves the selection as it
// was.
bool kcGraphicsDeviceD3D::SetDisplayMode(const DisplayMode& mode)
{
    if (!m_bound) {
        KDebugSignalError(E_NotBound);
        return false;
    }
    if (m_current_driver < 0) {
        KDebugSignalError(E_NoDriver);
        return false;
    }
    const KcList<DisplayMode>& modes = m_drivers[m_current_driver].m_modes;
    int index = 0;
    for (auto* node = modes.Head(); node; node = KcList<DisplayMode>::Next(node), ++index) {
        if (KcList<DisplayMode>::Value(node) == mode) {
            m_current_mode = index;
            m_windowed = false;
            return true;
        }
    }
    KDebugSignalError(E_UnknownDisplayMode);
    return false;
}

// Fails without signalling an error when no driver is selected or the driver cannot run in a
// window.
bool kcGraphicsDeviceD3D::SetWindowed()
{
    if (m_current_driver < 0 || !m_drivers[m_current_driver].m_window_capable) {
        return false;
    }
    // Initialise accepts a mode index of -1 as long as m_windowed is set.
    m_current_mode = -1;
    m_windowed = true;
    return true;
}

// An empty string stands for no selection here, and no error is signalled, unlike in
// CurrentDriver.
KcString kcGraphicsDeviceD3D::CurrentDriverName()
{
    return m_current_driver < 0 ? KcString() : m_drivers[m_current_driver].m_name;
}

// Without a selection: an empty driver, and 0x90007.
KiGraphicsDevice::Driver kcGraphicsDeviceD3D::CurrentDriver()
{
    if (m_current_driver < 0) {
        KDebugSignalError(E_NoDriver);
        return Driver();
    }
    return m_drivers[m_current_driver];
}

// Discovers the usable drivers and starts with none selected, so SetDriver and then SetDisplayMode
// or SetWindowed must follow before Initialise.
bool kcGraphicsDeviceD3D::BindToWindow(tWindowHandle window)
{
    if (m_bound) {
        KDebugSignalError(E_AlreadyBound);
        return false;
    }
    Trace(3, "******** Binding kcGraphicsDeviceD3D to window...\n");
    if (!window) {
        Trace(0, "Window handle was NULL\n");
        KDebugSignalError(0x650008);
        return false;
    }
    m_p_window = window;
    // Must come before discovery, which is passed the use_hardware_tnl setting.
    DynamicClass()->LoadConfiguration();
    Trace(3, "Looking for compatible display drivers...\n");
    KcList<Driver> found;
    std::map<KcString, glint::DriverRecord> records;
    glint::DiscoverDrivers(m_minimum_mode, glint::use_hardware_tnl, found, records);
    if (found.Count() == 0) {
        // m_bound is still false at this point, so clearing the window leaves the device ready for
        // another attempt to bind.
        m_p_window = nullptr;
        ShowNoDriverMessage();
        return false;
    }
    m_drivers.clear();
    for (auto* node = found.Head(); node; node = KcList<Driver>::Next(node)) {
        m_drivers.push_back(KcList<Driver>::Value(node));
    }
    // Keyed by driver name; Initialise uses the name to get back the identifiers of the chosen
    // driver.
    m_records = std::move(records);
    m_bound = true;
    m_current_driver = m_current_mode = -1;
    Trace(3, "******** Device bound OK\n");
    return true;
}

// Also drops the driver list and the selection, so both have to be made again after the next
// binding.
bool kcGraphicsDeviceD3D::UnbindFromWindow()
{
    if (!m_bound) {
        KDebugSignalError(E_NotBound);
        return false;
    }
    Trace(3, "**** Unbinding device from window\n");
    // Terminate checks m_bound, so it runs before that flag is cleared.
    if (m_initialised) {
        Terminate();
    }
    m_drivers.clear();
    m_records.clear();
    m_current_driver = m_current_mode = -1;
    m_bound = false;
    m_p_window = nullptr;
    return true;
}

// The bound handle is cast to KnWindow, so callers of BindToWindow must pass a pointer to one.
void* kcGraphicsDeviceD3D::LayerWindow() const
{
    return m_p_window ? static_cast<KnWindow*>(m_p_window)->Handle() : nullptr;
}

// Sets the size, depth and window position that the surfaces are built from. In full screen they
// come from the selected mode, in a window from the window and the desktop. Needs a valid
// selection, as it indexes the driver and mode lists unchecked.
void kcGraphicsDeviceD3D::TargetSize()
{
    if (!m_windowed) {
        auto* node = m_drivers[m_current_driver].m_modes.Head();
        // The list has no random access, so the index is walked: mode 2 is two steps from the
        // head.
        for (int i = 0; i < m_current_mode; ++i) {
            node = KcList<DisplayMode>::Next(node);
        }
        const DisplayMode& mode = KcList<DisplayMode>::Value(node);
        m_width = mode.m_width;
        m_height = mode.m_height;
        m_bit_depth = mode.m_bit_depth;
        m_window_x = m_window_y = 0;
        return;
    }
    int width = 0, height = 0;
    d3d7::Presenter::WindowSize(LayerWindow(), &width, &height);
    // A window with no area counts as 1 by 1, so the size never becomes zero.
    m_width = static_cast<unsigned>(std::max(width, 1));
    m_height = static_cast<unsigned>(std::max(height, 1));
    if (m_p_window) {
        static_cast<KnWindow*>(m_p_window)->Position(m_window_x, m_window_y);
    }
    // The desktop's depth, from the primary surface of a temporary DirectDraw object.
    m_bit_depth = 0;
    d3d7::DirectDraw* raw = nullptr;
    if (d3d7::Succeeded(d3d7::CreateDirectDraw(nullptr, &raw))) {
        // Declared before the surface's holder, so it is destroyed after it and the surface is let
        // go first. If creating either object fails, the depth stays 0.
        const d3d7::Ref<d3d7::DirectDraw> ddraw(raw);
        d3d7::SurfaceDesc desc;
        desc.caps = d3d7::kCapsPrimary;
        d3d7::Surface* primary = nullptr;
        if (d3d7::Succeeded(ddraw->CreateSurface(desc, &primary))) {
            const d3d7::Ref<d3d7::Surface> hold(primary);
            d3d7::SurfaceDesc read;
            primary->GetSurfaceDesc(&read);
            m_bit_depth = read.pixelFormat.bitCount;
        }
    }
}

// Builds everything for the stored selection. A failure drops what has been built and leaves the
// device bound with its selection intact, so the call can be repeated.
bool kcGraphicsDeviceD3D::Initialise()
{
    if (!m_bound || m_initialised || m_current_driver < 0 || (m_current_mode < 0 && !m_windowed)) {
        // Reports the first condition that fails, in the order bound, initialised, driver, mode.
        KDebugSignalError(!m_bound               ? E_NotBound
                          : m_initialised        ? E_AlreadyInitialised
                          : m_current_driver < 0 ? E_NoDriver
                                                 : E_NoDisplayMode);
        return false;
    }
    Trace(3, "******** kcGraphicsDeviceD3D initialising...\n");
    // CreateSurfaces takes no size arguments, so the size members must be set before it runs.
    TargetSize();
    const Driver& driver = m_drivers[m_current_driver];
    const glint::DriverRecord& record = m_records[driver.m_name];
    d3d7::DirectDraw* raw = nullptr;
    // A null identifier asks for the default display driver. Only a driver that is neither window
    // capable nor primary is opened by its own identifier.
    const d3d7::Result result =
        d3d7::CreateDirectDraw(driver.m_window_capable || record.primary ? nullptr : &record.ddraw, &raw);
    if (!d3d7::Succeeded(result)) {
        Trace(0, "Couldn't create DirectDraw interface (%s)\n", ResultText(result));
        KDebugSignalError(0x650001);
        return false;
    }
    m_ddraw = d3d7::Ref<d3d7::DirectDraw>(raw);
    if (!CreateSurfaces()) {
        m_ddraw = {};
        return false;
    }
    d3d7::Direct3D* d3d = nullptr;
    const d3d7::Result query = m_ddraw->QueryDirect3D(&d3d);
    if (!d3d7::Succeeded(query)) {
        Trace(0, "Couldn't obtain IDirect3D7 COM interface from DirectDraw (%s)\n", ResultText(query));
        ReleaseSurfaces();
        m_ddraw = {};
        KDebugSignalError(0x650002);
        return false;
    }
    m_d3d = d3d7::Ref<d3d7::Direct3D>(d3d);
    if (!CreateDeviceAndDepth()) {
        ReleaseSurfaces();
        Abandon();
        return false;
    }
    if (!CreateImmediateQueue() || !Configure()) {
        // The vertex queues go before the device they were made for, and Abandon comes last
        // because it drops DirectDraw itself.
        ReleaseQueues();
        ReleaseDeviceAndDepth();
        ReleaseSurfaces();
        Abandon();
        return false;
    }
    m_frame_open = m_lost = false;
    // Set before the broadcasts because Width, Height and BitDepth return 0 until then, and a
    // receiver may ask for them.
    m_initialised = true;
    Broadcast(new kmJustCreatedD3D(m_ddraw.Get(), m_primary.Get()));
    AnnounceNewDevice();
    Trace(3, "******** Device initialised OK\n");
    return true;
}

// Sends its message while the DirectDraw and Direct3D objects still exist. Initialise can get here
// before it has announced any creation, so receivers must cope with this message without an
// earlier kmJustCreatedD3D. The binding and selection are kept.
void kcGraphicsDeviceD3D::Abandon()
{
    Broadcast(new kmAboutToDestroyD3D);
    m_d3d = {};
    m_ddraw = {};
    m_initialised = false;
}

// Tears down in dependency order: queues, device and depth buffer, Direct3D, surfaces, display
// mode and lastly DirectDraw. The binding and the selection survive, which lets
// OnPropertiesChanged call Initialise straight afterwards.
bool kcGraphicsDeviceD3D::Terminate()
{
    if (!m_bound || !m_initialised) {
        KDebugSignalError(m_bound ? E_NotInitialised : E_NotBound);
        return false;
    }
    Trace(3, "**** Terminating kcGraphicsDeviceD3D...\n");
    Trace(3, "Cleaning up D3D COM objects...\n");
    // Both messages go out before the first release, so receivers can let go of their objects
    // while the device still exists.
    Broadcast(new kmAboutToDestroyDevice);
    Broadcast(new kmAboutToDestroyD3D);
    ReleaseQueues();
    ReleaseDeviceAndDepth();
    m_d3d = {};
    Trace(3, "D3D cleanup complete\n");
    Trace(3, "Cleaning up DirectDraw buffers...\n");
    ReleaseSurfaces();
    Trace(3, "DirectDraw buffer cleanup complete...\n");
    if (!m_windowed) {
        Trace(3, "Attempting to restore original display mode...\n");
        // Needs the DirectDraw object, so it comes before that is dropped. A failure is signalled
        // but does not stop the teardown.
        const d3d7::Result result = m_ddraw->RestoreDisplayMode();
        if (d3d7::Succeeded(result)) {
            Trace(3, "Mode restored OK\n");
        } else {
            Trace(0, "Failed to restore display mode (%s)\n", ResultText(result));
            KDebugSignalError(0x65000E);
        }
    }
    Trace(3, "Cleaning up DirectDraw COM object...\n");
    m_ddraw = {};
    Trace(3, "DirectDraw cleanup complete\n");
    m_width = m_height = m_bit_depth = 0;
    m_window_x = m_window_y = 0;
    m_frame_open = false;
    m_initialised = false;
    Trace(3, "**** Device terminated OK\n");
    return true;
}

// Only marks the device as lost and releases nothing; Restore does the work.
bool kcGraphicsDeviceD3D::Suspend()
{
    if (m_initialised) {
        m_lost = true;
    }
    return true;
}

// The caller must have released the old objects and set the size members. It also sends the
// messages, and calls Abandon when this fails.
bool kcGraphicsDeviceD3D::Rebuild()
{
    if (!CreateSurfaces()) {
        return false;
    }
    if (!CreateDeviceAndDepth()) {
        ReleaseSurfaces();
        return false;
    }
    if (!CreateImmediateQueue() || !Configure()) {
        ReleaseQueues();
        ReleaseDeviceAndDepth();
        ReleaseSurfaces();
        return false;
    }
    return true;
}

// Does nothing and returns true unless an initialised device was marked as lost.
bool kcGraphicsDeviceD3D::Restore()
{
    if (!m_initialised || !m_lost) {
        return true;
    }
    // When DirectDraw reports the cooperative level as good, the surfaces are restored in place;
    // the device and queues stay and no messages are sent. Otherwise everything above DirectDraw
    // is built anew.
    if (d3d7::Succeeded(m_ddraw->TestCooperativeLevel())) {
        m_ddraw->RestoreAllSurfaces();
        m_lost = false;
        return true;
    }
    Broadcast(new kmAboutToDestroyDevice);
    ReleaseQueues();
    ReleaseDeviceAndDepth();
    ReleaseSurfaces();
    if (!Rebuild()) {
        Abandon();
        return false;
    }
    AnnounceNewDevice();
    m_lost = false;
    return true;
}

// Matters only in windowed mode, where the picture is blitted to the window's place on the
// desktop.
bool kcGraphicsDeviceD3D::OnWindowMoved()
{
    if (!m_initialised || !m_windowed) {
        return true;
    }
    const unsigned width = m_width, height = m_height;
    TargetSize();
    // A plain move needs no new surfaces: TargetSize has already updated the position that
    // EndFrame blits to.
    if (width == m_width && height == m_height) {
        return true;
    }
    Broadcast(new kmAboutToDestroyDevice);
    ReleaseQueues();
    ReleaseDeviceAndDepth();
    ReleaseSurfaces();
    // An open scene goes with the old device, so the next BeginFrame must be allowed to start
    // afresh.
    m_frame_open = false;
    if (!Rebuild()) {
        Abandon();
        return false;
    }
    // The DirectDraw object is the same, but the message also carries the primary surface, which
    // is new.
    Broadcast(new kmJustCreatedD3D(m_ddraw.Get(), m_primary.Get()));
    AnnounceNewDevice();
    return true;
}

// Clears the back buffer and depth buffer and opens the scene. A second call before EndFrame
// returns false without signalling an error.
bool kcGraphicsDeviceD3D::BeginFrame()
{
    if (!m_bound || !m_initialised) {
        KDebugSignalError(m_bound ? E_NotInitialised : E_NotBound);
        return false;
    }
    if (m_frame_open) {
        return false;
    }
    if (KcDeveloperMode::IsEnabled()) {
        glint::CloseFrameStatistics(m_counters);
    }
    const d3d7::Rect all{0, 0, static_cast<int32_t>(m_width), static_cast<int32_t>(m_height)};
    // A depth of 1.0 is the far end of the range, so the first thing drawn at a pixel passes a
    // nearer-wins test.
    m_device->Clear(1, &all, d3d7::kClearTarget | d3d7::kClearZBuffer, m_background, 1.0f, 0);
    // The callback runs after the clear but before BeginScene, so what it draws is not wiped, and
    // it is called outside a scene.
    if (m_pre_scene_func) {
        m_pre_scene_func(m_p_pre_scene_data);
    }
    m_device->BeginScene();
    m_frame_open = true;
    return true;
}

bool kcGraphicsDeviceD3D::EndFrame()
{
    if (!m_bound || !m_initialised) {
        KDebugSignalError(m_bound ? E_NotInitialised : E_NotBound);
        return false;
    }
    if (!m_frame_open) {
        return false;
    }
    // Cleared before presenting, so a failed blit or flip does not block the next BeginFrame.
    m_frame_open = false;
    m_device->EndScene();
    // Taken while the finished frame is still in the back buffer, before the blit or flip. The
    // request is cleared afterwards, so one request gives one screenshot.
    if (m_screenshot_pending) {
        TakeScreenShot();
        m_screenshot_pending = false;
    }
    if (m_windowed) {
        // The primary surface covers the desktop, so the target is in screen coordinates. A 640 by
        // 480 picture in a window at (100, 50) goes to the rectangle from (100, 50) to (740, 530).
        const d3d7::Rect target{m_window_x, m_window_y, m_window_x + static_cast<int32_t>(m_width),
                                m_window_y + static_cast<int32_t>(m_height)};
        const d3d7::Result result = m_primary->Blt(&target, m_back.Get(), nullptr, d3d7::kBltWait);
        if (!d3d7::Succeeded(result)) {
            Trace(2, "Failed to blit the back buffer to the primary surface (%s)\n", ResultText(result));
            return false;
        }
        return true;
    }
    const d3d7::Result result = m_primary->Flip(glint::vsync ? 0u : 0x8u);
    if (!d3d7::Succeeded(result)) {
        Trace(2, "Failed to flip the primary surface (%s)\n", ResultText(result));
        return false;
    }
    return true;
}

// Returns true when there is nothing to flip, that is in windowed mode or before Initialise. A
// driver without the windowed-rendering capability gets false and no flip is tried.
bool kcGraphicsDeviceD3D::FlipToGDISurface()
{
    if (!m_initialised || m_windowed) {
        return true;
    }
    if (!m_ddraw) {
        return false;
    }
    if (!(m_ddraw->Driver().caps & d3d7::kDrawCapsCanRenderWindowed)) {
        return false;
    }
    const d3d7::Result result = m_ddraw->FlipToGDISurface();
    if (!d3d7::Succeeded(result)) {
        Trace(2, "Failed to flip to GDI surface (%s)\n", ResultText(result));
        return false;
    }
    return true;
}

// Only stored here; it shows from the next BeginFrame, which clears to it.
void kcGraphicsDeviceD3D::SetBackgroundColour(const KcColour& colour)
{
    m_background = glint::PackColour(colour.r, colour.g, colour.b);
}

// The data pointer is passed to the function at each BeginFrame, so it must stay valid as long as
// the function is set. A null function turns the call off.
void kcGraphicsDeviceD3D::SetPreSceneBeginFunc(tPreSceneBeginFunc function, void* data)
{
    m_pre_scene_func = function;
    m_p_pre_scene_data = data;
}

// The smaller of the device's limit and the setting. A negative setting counts as 0, because the
// cast to unsigned would otherwise turn -1 into a huge number.
unsigned kcGraphicsDeviceD3D::MaxActiveLights()
{
    return std::min<unsigned>(m_desc.maxActiveLights,
                              static_cast<unsigned>(std::max(glint::max_simultaneous_lights, 0)));
}

void kcGraphicsDeviceD3D::Broadcast(KmBase* message, bool texture_images_only)
{
    // Takes over the message first, so callers can pass a fresh object and need not delete it,
    // even if no receiver class is registered.
    const KcPtr<KmBase> held(message);
    static const char* const groups[] = {"kcTextureImageD3D", "kcShaderD3D", "KiMovieDevice"};
    // Texture images stand first in the list, so a count of 1 reaches them alone.
    const unsigned count = texture_images_only ? 1 : 3;
    for (unsigned i = 0; i < count; ++i) {
        const KcClass* cls = KcRegistry::Instance().FindClass(groups[i]);
        if (cls) {
            const_cast<KcClass*>(cls)->BroadcastMessage(held, i == 2);
        }
    }
}

// The new device has none of the states sent to the old one, so the record of sent state is
// dropped after the receivers have reloaded.
void kcGraphicsDeviceD3D::AnnounceNewDevice()
{
    Broadcast(new kmJustCreatedDevice);
    ForgetSentState();
}

// A screenshot command only sets a flag that the next EndFrame serves. A kmGlint message is
// answered by broadcasting the current DirectDraw object and surfaces, whose pointers are null
// while none exist.
void kcGraphicsDeviceD3D::OnMessage(KcPtr<KmBase> message)
{
    if (message && message->IsKindOf(KmInputButton::m_KmInputButton_id)) {
        if (static_cast<const KmInputButton*>(message.Get())->Command() == 0) {
            RequestScreenShot();
        }
    } else if (message && message->IsKindOf(kmGlint::m_kmGlint_id)) {
        Broadcast(new kmQueryDevice(m_ddraw.Get(), m_primary.Get(), m_back.Get()));
    }
}

// Works out how much must be rebuilt: the whole device for a T&L change, just the textures for a
// texture setting, or only the gamma ramp.
void kcGraphicsDeviceD3D::OnPropertiesChanged()
{
    // Clamped before the comparison below, so an out-of-range value such as 5 counts as 2 and
    // causes no reload if 2 was already in use.
    glint::texture_quality = std::clamp(glint::texture_quality, 0, 2);
    // Both comparisons must come before the cached copies are updated further down, or no change
    // would ever show.
    const bool restart = glint::use_hardware_tnl != m_cached_tnl;
    const bool textures = glint::use_compressed_textures != m_cached_compressed ||
                          glint::texture_quality != m_cached_quality || glint::use_mipmaps != m_cached_mipmaps ||
                          glint::texture_size != m_cached_size;
    // With the override off, the members keep the values they already have.
    if (glint::override_pixel_texel_offsets) {
        m_pixel_offset_x = glint::pixel_offset_x;
        m_pixel_offset_y = glint::pixel_offset_y;
        m_texel_offset_x = glint::texel_offset_x;
        m_texel_offset_y = glint::texel_offset_y;
    }
    m_cached_compressed = glint::use_compressed_textures;
    m_cached_tnl = glint::use_hardware_tnl;
    m_cached_mipmaps = glint::use_mipmaps;
    m_cached_quality = glint::texture_quality;
    m_cached_size = glint::texture_size;
    // The restart goes first and replaces the texture reload, since a new device makes the
    // receivers reload anyway.
    if (restart && m_initialised) {
        Terminate();
        Initialise();
    } else if (textures && m_initialised) {
        // The Direct3D device stays, so only texture images are told to let go and, once Configure
        // has chosen formats again, to reload.
        Broadcast(new kmAboutToDestroyDevice, true);
        Configure();
        Broadcast(new kmJustCreatedDevice, true);
    }
    const float gamma = GammaOf(glint::brightness);
    // Compares the resulting factor, not the brightness: going from 1.0 to 1.5 gives 2.0 both
    // times and sets no new ramp.
    if (gamma != m_cached_gamma) {
        m_cached_gamma = gamma;
        ApplyGamma();
    }
    // Keeps the setting between 1 and 8; MaxActiveLights lowers it further if the device supports
    // fewer.
    glint::max_simultaneous_lights = std::clamp(glint::max_simultaneous_lights, 1, 8);
}

// Gamma is optional: a missing surface or capability, or a failed call, is only traced and the
// picture stays as it is.
void kcGraphicsDeviceD3D::ApplyGamma()
{
    const float gamma = GammaOf(glint::brightness);
    Trace(3, "Setting gamma to %g\n", static_cast<double>(gamma));
    if (!m_ddraw || !m_primary) {
        Trace(3, "Unable to set gamma - no primary surface\n");
        return;
    }
    d3d7::DrawCapsDesc caps, emulation;
    const d3d7::Result result = m_ddraw->GetCaps(&caps, &emulation);
    if (!d3d7::Succeeded(result)) {
        Trace(3, "Failed to obtain DirectDraw caps (%s)\n", ResultText(result));
        return;
    }
    if (!(caps.caps & d3d7::kDrawCapsGammaControl)) {
        Trace(3, "Device doesn't support gamma control\n");
        return;
    }
    d3d7::GammaRamp ramp;
    // The ramp is a straight line scaled by the factor, not a power curve. With 0.5, entry 255
    // becomes 32767; with 2.0, entry 128 would pass 1.0 and is held at 65535, which keeps the
    // 16-bit value from overflowing.
    for (int i = 0; i < 256; ++i) {
        const float entry = std::clamp(static_cast<float>(i) * gamma / 255.0f, 0.0f, 1.0f);
        ramp.red[i] = ramp.green[i] = ramp.blue[i] = static_cast<uint16_t>(entry * 65535.0f);
    }
    const d3d7::Result set = m_ddraw->SetGammaRamp(0, ramp);
    if (!d3d7::Succeeded(set)) {
        Trace(3, "Unable to apply gamma ramp (%s)\n", ResultText(set));
    }
}
